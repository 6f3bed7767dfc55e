#pragma once

#include "scene/baseitem.h"
#include "scene/ldialog.h"

#include <memory>

struct LibIOConnectorLoadData_t;

namespace Ui {
class LioDialog;
}

// Inside a block pack, the bar where the pack's signals enter (type 0, eight output
// pins) or leave (type 1, eight input pins). Each connection has a name that labels
// the pack block's pin elsewhere.
class LibraryIOConnector : public BaseItem
{
    Q_OBJECT
public:
    enum ConnectorType { InputConnector = 0, OutputConnector = 1 };
    static constexpr quint16 InputConnectorNumber = 0xFDE8;
    static constexpr quint16 OutputConnectorNumber = 0xFDE9;
    static constexpr int ConnectionCount = 8;

    LibraryIOConnector(int connectorType, EditorScene *scene);
    ~LibraryIOConnector() override;

    int type() const override { return ItemType::LibraryConnector; }
    // The connector's own record keeps its position too.
    void storePosition() override;
    QRectF boundingRect() const override { return QRectF(0, 0, 100, 500); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    int connectorType() const;
    QStringList connectionNames() const;
    void setConnectionName(int index, const QString &name);
    // The connected flags from the ports' links; returns the record for the model.
    LibIOConnectorLoadData_t *updateConnected();
    LibIOConnectorLoadData_t *connectorData() const { return m_connector; }
    // The connector owns its record until the diagram model takes it.
    LibIOConnectorLoadData_t *takeConnectorData();
    // Out of the model again: the connector deletes its record.
    void adoptConnectorData() { m_ownsConnector = true; }
    int connectedCount() const { return m_connectedCount; }
    LibIODialog *dialog() const { return m_dialog; }

public slots:
    void fillDialog();
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QList<class QLineEdit *> nameFields() const;

    LibIOConnectorLoadData_t *m_connector;
    bool m_ownsConnector = true;
    int m_connectedCount = 0;
    EditorScene *m_scene;
    LibIODialog *m_dialog = nullptr;
    std::unique_ptr<Ui::LioDialog> m_form;
};
