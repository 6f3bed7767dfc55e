#pragma once

#include "protocolpanels/twoleveltableform.h"

#include "iot/mqttrows.h"

class MqttTableData;
class QLabel;
class QProgressBar;
class QToolButton;

// "MQTT  Table": topics to publish and to subscribe to, each with its blocks below,
// exchanged with a workbook.
class MqttTableForm : public TwoLevelTableForm
{
    Q_OBJECT
public:
    explicit MqttTableForm(LumaflwProjectCore *project, QWidget *parent = nullptr);
    ~MqttTableForm() override;

    // Writes the four tables into a copy of the template; false (after a warning)
    // when the file could not be written.
    bool exportToExcel(const QString &fileName);
    // Replaces the four tables by the workbook's rows; a file that is no MQTT
    // workbook is refused with a warning and the tables stay.
    bool importFromExcel(const QString &fileName);

    QProgressBar *loadingBar() const { return m_bar; }

public slots:
    void on_toolButton_browseFolder_clicked();
    void on_toolButton_import_clicked();
    void insertPubTopicRow(pMQTT_PubTopicObjectRow_t row);
    void insertSubTopicRow(pMQTT_SubTopicObjectRow_t row);
    void insertPubMessageRow(pMQTT_PubMessageObjectRow_t row);
    void insertSubMessageRow(pMQTT_SubMessageObjectRow_t row);
    void updatePubTopicRow(pMQTT_PubTopicObjectRow_t row);
    void updateSubTopicRow(pMQTT_SubTopicObjectRow_t row);
    void updatePubMessageRow(pMQTT_PubMessageObjectRow_t row);
    void updateSubMessageRow(pMQTT_SubMessageObjectRow_t row);

protected:
    PanelTableData *tablesOf(ProjectDataTree *tree) const override;
    void addParent(int side) override;
    void addChild(int side) override;
    void editRow(int kind, int row) override;
    void itemEdited(int kind, QStandardItem *item) override;

private:
    MqttTableData *mqtt() const;

    QToolButton *m_export;
    QToolButton *m_import;
    QProgressBar *m_bar;
    QLabel *m_link;
};
