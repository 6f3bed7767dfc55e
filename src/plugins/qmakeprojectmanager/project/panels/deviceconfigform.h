#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "project/core/lumaflwprojectcore.h"

class PlcScene;
class PlcWidget;
class ProjectDeviceConfiguration;
class QMenu;
class QModelIndex;
class QStandardItem;
class QStandardItemModel;
struct pProductFeature_t;

namespace Ui {
class DeviceConfigForm;
}

// The hardware of a project: one CPU module and its expansion modules on the rail,
// chosen from the catalogue tree. With a project every change goes to its device
// set; without one (the new-project wizard) the rail is the only state.
class DeviceConfigForm : public QWidget
{
    Q_OBJECT
public:
    // The catalogue code of a device item.
    static constexpr int CodeRole = Qt::UserRole + 100;
    // The CPU given to a new project and to one whose CPU the catalogue lacks.
    static constexpr int DefaultCpuCode = 62;

    explicit DeviceConfigForm(LumaflwProjectCore *project, QWidget *parent = nullptr);
    ~DeviceConfigForm() override;

    QList<int> extensionCodes() const;
    int mainDeviceCode() const;

    static QString deviceIoText(const pProductFeature_t *record);
    static QString deviceProtocolText(const pProductFeature_t *record);

    // The host's panel tabs follow the CPU's capability, DNP3 and IEC 61850 flags.
    using PanelTabsHandler = std::function<void(LumaflwProjectCore *project, bool capability, bool dnp3,
                                                bool iec61850)>;
    static void setPanelTabsHandler(const PanelTabsHandler &handler);
    // Lines naming the host's panel factories, written to the debug output on a CPU change.
    static void setPanelFactoryLister(const std::function<QStringList()> &lister);

    QStandardItemModel *deviceModel() const { return m_model; }
    PlcScene *scene() const { return m_scene; }
    QMenu *cpuMenu() const { return m_cpuMenu; }
    QMenu *extensionMenu() const { return m_extMenu; }

public slots:
    void onRemoveButton_clicked();
    void onAddExtAction();
    void onUpdateCPUAction();
    void init();
    void onCustomContextMenu(const QPoint &pos);
    void onTreeItemDoubleClicked(const QModelIndex &index);
    void onWidgetSelected(PlcWidget *module);

private:
    enum Folder { CpuFolder, Family110, Family211, Family222, Family200, FolderCount };

    void addDeviceItem(int code, pProductFeature_t *record);
    static void insertSorted(QStandardItem *folder, QStandardItem *item);
    // False when the project's CPU was missing from the catalogue and has been replaced
    // (the form is rebuilt already).
    bool fillExpansionFolders(int cpuCode);
    QList<pProductFeature_t *> incompatibleModules(int cpuCode) const;
    void createContextMenus();
    void openMenuFor(const QModelIndex &index, const QPoint &globalPos);
    void updatePanelTabs(const pProductFeature_t *cpu);
    // The information area for a module's record and address.
    void showModule(const pProductFeature_t *record, int moduleId);
    QStandardItem *folderOfKind(int kind) const;
    int currentCode() const;
    bool isWizard() const { return !m_project; }

    Ui::DeviceConfigForm *m_form;
    QMap<int, pProductFeature_t *> m_catalogue;
    QList<QPair<int, pProductFeature_t *>> m_deviceSet;
    QPointer<LumaflwProjectCore> m_project;
    ProjectDeviceConfiguration *m_deviceConfiguration;
    PlcScene *m_scene;
    QStandardItemModel *m_model;
    QStandardItem *m_folders[FolderCount] = {};
    QMenu *m_cpuMenu = nullptr;
    QMenu *m_extMenu = nullptr;
    // The device set changed while the project file was being read: the rail shows it
    // once the file is read.
    bool m_initWaiting = false;
};
