#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class BlockPropertyFilterModel;
class LumaflwProjectCore;
class ProjectDataTree;
class QStandardItem;
class QStandardItemModel;
struct BlockLoadData_t;

namespace Ui {
class ExportTags;
}

// "Block Properties": every block of the project with its number, register address,
// line label, value kind and option flags; labels and flags edited in place, the
// selected blocks exported as a line-label file or a workbook.
class ExportTags : public QWidget
{
    Q_OBJECT
public:
    enum Column {
        Select, BlockNo, RegAddress, LineDescription, VariableType, BlockType, Logging, Retentivity, SyncTaslink,
        OnlineView, BlockLocation, ColumnCount
    };

    explicit ExportTags(LumaflwProjectCore *project, QWidget *parent = nullptr);
    ~ExportTags() override;

    // Lists this project's blocks (none for null); may be called again.
    void setProject(LumaflwProjectCore *project);
    static QString headerText(int column);

    static QList<QStandardItem *> makeBlockRow(const BlockLoadData_t *block, bool *automaticTag,
                                               const QString &fileName);
    QStandardItemModel *tableModel() const { return m_model; }
    BlockPropertyFilterModel *filterModel() const { return m_filter; }

signals:
    void updateLineLabelList();

public slots:
    void updateTable(int sortBy);
    void updateTable();
    void onDataChanged(QStandardItem *item);
    void on_checkBox_online_clicked(bool checked);
    void on_label_all_linkActivated(const QString &link);
    void on_label_none_linkActivated(const QString &link);
    void on_label_invert_linkActivated(const QString &link);
    void on_lineEdit_filter_textChanged(const QString &text);
    void on_comboBox_filterType_currentIndexChanged(int index);
    void on_toolButton_browseFolder_clicked();
    void on_toolButton_browseFolderExcel_clicked();
    // Both return false (with a warning) when the file could not be written.
    bool start_export(const QString &fileName);
    bool start_export_excell(const QString &fileName);

private:
    // The Select item carries the block its row shows and the diagram that holds it.
    enum { BlockRole = Qt::UserRole + 1, DiagramRole };

    BlockLoadData_t *blockOfRow(int row) const;
    QString diagramOfBlock(int blockNo) const;
    // An edit outside the diagram's editor is kept: the editor is marked modified, or
    // the diagram saved when none is open.
    void keepEdit(int blockNo);
    void setAllChecks(const std::function<Qt::CheckState(Qt::CheckState)> &change);
    bool labelTaken(const QString &label, const BlockLoadData_t *block) const;
    // The table follows the project's diagrams as they are read, changed, opened and
    // closed: one refresh once the events at hand are done.
    void scheduleRefresh();

    Ui::ExportTags *m_form;
    QPointer<LumaflwProjectCore> m_project;
    QPointer<ProjectDataTree> m_tree;
    bool m_refreshPending = false;
    QStandardItemModel *m_model;
    BlockPropertyFilterModel *m_filter = nullptr;
    // The diagram each block was read from.
    QHash<int, QString> m_diagramOfBlock;
    // Set while the online view is switched for all blocks: the action keeps its edits itself.
    bool m_bulkEdit = false;
};
