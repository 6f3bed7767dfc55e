#pragma once

#include "protocolpanels/protocoltablepanel.h"

#include "metering/sayacrows.h"

#include <QMetaObject>
#include <QPointer>

class LumaflwProjectCore;
class ProjectDataTree;
class QAction;
class QItemSelection;
class QLabel;
class QMenu;
class WholeSpinBox;
class QStandardItem;
class SayacDataTable;

// "MOD-C": the meters the device reads, the OBIS codes and programming-mode commands
// of the chosen meter, and the poll frequency. Meters are added, edited, duplicated
// and removed (with their codes and commands); codes and commands are added to the
// chosen meter and removed.
class ModcSettingsWidget : public ProtocolTablePanel
{
    Q_OBJECT
public:
    ModcSettingsWidget(LumaflwProjectCore *project, QWidget *parent);
    // Unbound until setProject.
    explicit ModcSettingsWidget(QWidget *parent = nullptr);
    ~ModcSettingsWidget() override;

    // Binds the panel to the project's meter tables (again for another project).
    void setProject(LumaflwProjectCore *project);
    void refreshTables(int sortColumn) override { refreshViews(sortColumn); }
    void refreshViews(int column);

    QAction *duplicateAction() const { return m_duplicate; }

public slots:
    void onSayacTableModelChanged(QStandardItem *item);
    void onObisobjectsModelChanged(QStandardItem *item);
    void onCmdObjectsModelChanged(QStandardItem *item);
    void itemSelected(const QItemSelection &selected, const QItemSelection &deselected);
    void on_pushButton_addSayac_clicked();
    void insertSayacRow(pSayac_DataRow_t row);
    void editSayacRow(pSayac_DataRow_t dt);
    void insertObisRow(pObisCodeObjectRow_t dt);
    void insertObisRow(pObisCodeObjectRow_t obisdata, int sayacId);
    void insertCommandRow(pProgramCommandRow_t cmddata);
    void insertCommandRow(pProgramCommandRow_t cmddata, int sayacId);
    void on_pushButton_addObis_clicked();
    void on_pushButton_addCmd_clicked();
    void onMetersContextMenu(const QPoint &position);
    void onDublicateSayac(bool checked = false);
    void on_pushButton_removeMeter_clicked();
    void on_pushButton_removeCode_clicked();
    void on_pushButton_comand_clicked();
    void on_treeView_sayac_doubleClicked(const QModelIndex &index);
    void on_spinBox_mdcGwPollFreq_valueChanged(int value);

private:
    void buildForm();
    void relabel();
    // The chosen meter's id; -1 (after the "Hata" box when asked) when none is chosen.
    int chosenMeter(bool warn);

    QPointer<LumaflwProjectCore> m_project;
    SayacDataTable *m_table = nullptr;
    QList<QMetaObject::Connection> m_bindings;
    WholeSpinBox *m_pollFrequency = nullptr;
    QLabel *m_selectedMeter = nullptr;
    QTreeView *m_meters = nullptr;
    QTreeView *m_codes = nullptr;
    QTreeView *m_commands = nullptr;
    QAction *m_duplicate = nullptr;
    QMenu *m_menu = nullptr;
};
