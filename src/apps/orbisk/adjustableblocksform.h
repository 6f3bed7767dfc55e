#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class ChildItem;
class QModelIndex;
class QStandardItemModel;
class QTreeView;

namespace Orbisk {
class LumaflwProject;
}

// "Register Values": the blocks the diagram authors marked adjustable. A double-click
// opens the block's parameter dialog; what its OK writes is stored in the block's own
// diagram in the project database, so the next write carries it to the device.
class AdjustableBlocksForm : public QWidget
{
    Q_OBJECT
public:
    explicit AdjustableBlocksForm(QWidget *parent = nullptr);
    ~AdjustableBlocksForm() override;

    // Lists this project's adjustable blocks; may be called again for another project.
    void setProject(Orbisk::LumaflwProject *project);
    QTreeView *view() const { return m_view; }
    QStandardItemModel *model() const { return m_model; }
    // The dialog item of the listed block with that number, or null.
    ChildItem *itemOfBlock(int blockNo) const;

public slots:
    // Re-sort only: by the line description, or by the column given.
    void updateTable();
    void updateTable(int column);
    void itemSelected(const QModelIndex &index);
    void onBlockValuesUpdated();

private:
    struct DialogItem
    {
        std::unique_ptr<ChildItem> item;
        int blockNo = 0;
        QString diagram;
    };

    void fillTable();

    QTreeView *m_view;
    QStandardItemModel *m_model = nullptr;
    QPointer<Orbisk::LumaflwProject> m_project;
    std::vector<DialogItem> m_items;
};
