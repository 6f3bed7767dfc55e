#pragma once

#include <QWidget>

#include <memory>

class QTreeWidget;

namespace Ui {
class GateTypesSidebar;
}

// The "Gate Types" view: a filterable tree that the current editor's main widget fills.
class GateTypesSidebar : public QWidget
{
    Q_OBJECT
public:
    explicit GateTypesSidebar(QWidget *parent = nullptr);
    ~GateTypesSidebar() override;

    // Hands out the tree; from then on the sidebar is no longer new.
    QTreeWidget *treeWidget();
    bool isNew() const { return m_isNew; }

public slots:
    void filterLineTextChanged(const QString &text);

private:
    std::unique_ptr<Ui::GateTypesSidebar> m_ui;
    bool m_isNew = true;
};
