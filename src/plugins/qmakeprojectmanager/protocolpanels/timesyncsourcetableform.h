#pragma once

#include "iot/timesyncsourcetabledata.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class BlockLabelList;
class ItemComboBox;
class LumaflwProjectCore;
class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class WholeSpinBox;
class QStandardItem;
class QTreeView;

// "Time Sync Order": the project's time-sync sources in their order (added, edited,
// removed, moved up and down) and the five time-sync settings of the project.
class TimeSyncSourceTableForm : public QWidget
{
    Q_OBJECT
public:
    explicit TimeSyncSourceTableForm(LumaflwProjectCore *project, QWidget *parent = nullptr);
    ~TimeSyncSourceTableForm() override;

    void setProject(LumaflwProjectCore *project);
    // Header texts, the kind delegate (when asked), column widths, rows by order number.
    void setupView(int sortColumn, bool withDelegate);
    // Fills the settings widgets from this project's settings.
    void loadSettings();

    QAction *moveUpAction() const { return m_moveUp; }
    QAction *moveDownAction() const { return m_moveDown; }

public slots:
    void onDataChanged(QStandardItem *item);
    void on_pushButton_addrow_clicked();
    void insertRow(pTimeSyncTableRow_t row);
    void updateRow(pTimeSyncTableRow_t row);
    void onTreeView_timeSyncDoubleClicked(const QModelIndex &index);
    void onMoveUpAction(bool checked = false);
    void onMoveDownAction(bool checked = false);
    void onTimeSyncContextMenu(const QPoint &pos);
    void on_pushButton_remove_clicked();
    void on_pushButton_saveConfig_clicked();

private:
    TimeSyncSourceTableData *sources() const;
    const ProjectDataTree *projectTree() const;
    void relabel();
    // Moves the current source to the neighbouring place (-1 up, +1 down).
    void moveCurrent(int step);

    QPointer<LumaflwProjectCore> m_project;
    QPointer<TimeSyncSourceTableData> m_sources;
    QList<QMetaObject::Connection> m_bindings;
    QTreeView *m_view;
    WholeSpinBox *m_syncPeriod;
    WholeSpinBox *m_retryPeriod;
    ItemComboBox *m_lastUpdateTimeBlock;
    ItemComboBox *m_lastUpdateMethodBlock;
    QCheckBox *m_remoteUpdate;
    BlockLabelList *m_blocks = nullptr;
    QAction *m_moveUp;
    QAction *m_moveDown;
    QMenu *m_menu;
};
