/*
 * Keeps three views of a project's hardware in step: the catalogue tree, the rail of modules drawn
 * by the scene, and the information area with the host's panel tabs. With a project, the device
 * codes in its data tree decide: an edit is handed to the project, and init() clears the rail and
 * rebuilds it from those codes. Without a project the rail itself holds the choice. The CPU
 * settles which expansion family the tree offers and which fitted modules block a change of CPU.
 * With a project, the panel stays disabled until the project file has been read.
 */
#include "project/panels/deviceconfigform.h"

#include "compiler/kvocompiler.h"
#include "ui_deviceconfigform.h"

#include "comm/intercommunicator.h"
#include "model/deviceconfigreader.h"
#include "model/gateconfigreader.h"
#include "model/genericgatedata.h"
#include "model/projectdatatree.h"
#include "model/projectdeviceconfiguration.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/panels/plcscene.h"
#include "project/panels/plcwidget.h"
#include "project/panels/sceneslotmanager.h"
#include "project/panels/switchimage.h"
#include "userprompt/userprompt.h"

#include <QCursor>
#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QMenu>
#include <QMessageBox>
#include <QStandardItemModel>

namespace {

const QString ProductPicture = QStringLiteral(":/qmakeprojectmanager/images/products/%1.png");

// One handler serves all forms. As a function-local static it is built on first use, so it can be
// set before a form exists; until then it is empty, and updatePanelTabs() tests for that.
DeviceConfigForm::PanelTabsHandler &panelTabsHandler()
{
    static DeviceConfigForm::PanelTabsHandler handler;
    return handler;
}

std::function<QStringList()> &panelFactoryLister()
{
    static std::function<QStringList()> lister;
    return lister;
}

// The eight kind-1 CPUs whose model names carry a marker.
bool isNameMarked(int code)
{
    static const QList<int> marked{81, 83, 89, 94, 95, 96, 97, 98};
    return marked.contains(code);
}

// The expansion family the tree offers under a CPU.
int offeredFamily(int cpuCode, const pProductFeature_t *cpu)
{
    // The kind is tested before the code list, so a CPU of kind 3 gets 222 whatever its code. Of
    // the others, code 81 gets 110 and a code outside the list gets 211.
    if (cpu->kind == 3)
        return 222;
    return isNameMarked(cpuCode) ? 110 : 211;
}

// The families that must leave the rail before a change to this CPU.
QList<int> flaggedFamilies(int cpuCode, const pProductFeature_t *cpu)
{
    // This is not the complement of offeredFamily(). A marked CPU such as 81 is offered only 110,
    // yet just 222 modules block the change to it; 211 and 200 modules already on the rail may
    // stay.
    if (cpu->kind == 3)
        return {110, 200, 211};
    return isNameMarked(cpuCode) ? QList<int>{222} : QList<int>{110, 222};
}

void warn(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    UserPrompt::exec(box);
}

} // namespace

DeviceConfigForm::DeviceConfigForm(LumaflwProjectCore *project, QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::DeviceConfigForm)
    , m_project(project)
    , m_deviceConfiguration(new ProjectDeviceConfiguration)
    , m_scene(new PlcScene(this))
    , m_model(new QStandardItemModel(this))
{
    m_form->setupUi(this);

    connect(m_scene, &PlcScene::deleteEvent, this, &DeviceConfigForm::onRemoveButton_clicked);
    connect(m_form->plcListView, &PlcView::deleteSelected, this, &DeviceConfigForm::onRemoveButton_clicked);
    connect(m_scene, &PlcScene::widgetSelected, this, &DeviceConfigForm::onWidgetSelected);
    connect(m_form->treeView_devices, &QWidget::customContextMenuRequested, this,
            &DeviceConfigForm::onCustomContextMenu);
    connect(m_form->treeView_devices, &QAbstractItemView::doubleClicked, this,
            &DeviceConfigForm::onTreeItemDoubleClicked);
    m_form->plcListView->setScene(m_scene);

    // The records belong to the reader. The form keeps only pointers to them and must not delete
    // them.
    m_catalogue = DeviceConfigReader::instance()->getGlobalDeviceFeatures();
    // The entries must stand in the order of the Folder enum: the loop below uses the same index
    // for m_folders and for the row in the model, and openMenuFor() compares that row with
    // CpuFolder.
    const struct
    {
        const char *text;
        const char *icon;
    } folders[FolderCount] = {
        {QT_TR_NOOP("CPU Units"), ":/qmakeprojectmanager/images/cpu-folder-icon.png"},
        {QT_TR_NOOP("110 Extensions"), ":/qmakeprojectmanager/images/110extension-folder-icon.png"},
        {QT_TR_NOOP("211 Extensions"), ":/qmakeprojectmanager/images/211extension-folder-icon.png"},
        {QT_TR_NOOP("222 Extensions"), ":/qmakeprojectmanager/images/211extension-folder-icon.png"},
        {QT_TR_NOOP("200 Extensions"), ":/qmakeprojectmanager/images/200extension-folder-icon.png"},
    };
    for (int i = 0; i < FolderCount; ++i) {
        m_folders[i] = new QStandardItem(QIcon(QString::fromLatin1(folders[i].icon)), tr(folders[i].text));
        m_folders[i]->setEditable(false);
        m_model->appendRow(m_folders[i]);
    }
    m_form->treeView_devices->setModel(m_model);
    // Expansion modules of every known family go in here at first. fillExpansionFolders() later
    // empties the family folders and puts back the one family that suits the CPU; the CPU folder
    // is filled only here.
    for (auto it = m_catalogue.cbegin(); it != m_catalogue.cend(); ++it)
        addDeviceItem(it.key(), it.value());

    createContextMenus();
    auto *shadow = new QGraphicsDropShadowEffect(m_form->widget_container1);
    shadow->setBlurRadius(10);
    shadow->setColor(QColor(0, 0, 11));
    shadow->setOffset(0, 0);
    m_form->widget_container1->setGraphicsEffect(shadow);
    m_model->setHorizontalHeaderLabels({tr("Device Catalog")});

    // Without a project there are no signals to follow, so the wizard gets its default CPU and
    // leaves before the connections below, which need m_project.
    if (isWizard()) {
        m_scene->addDevice(m_catalogue.value(DefaultCpuCode));
        fillExpansionFolders(m_scene->cpuCode());
        return;
    }
    init();
    connect(m_project, &LumaflwProjectCore::deviceListUpdated, this, &DeviceConfigForm::init);
    connect(m_project, &LumaflwProjectCore::projectFileStateChanged, this, [this] {
        setEnabled(m_project->projectFileState() == LumaflwProjectCore::ProjectFileRead);
        // Once the reading that made the file read is over: its keys are in the tree then.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Tested again because this runs later from the event loop: by then another init()
                // may have cleared the flag, the project may be gone, or its state may have
                // changed.
                if (m_initWaiting && m_project && m_project->projectFileState() == LumaflwProjectCore::ProjectFileRead)
                    init();
            },
            Qt::QueuedConnection);
    });
    m_scene->selectCpu();
    // The device's protocols decide the tabs, again when the project file's keys arrive.
    const auto followDevice = [this] {
        // Without a data tree the code is 0. For a code the catalogue lacks, value() gives null
        // and updatePanelTabs() leaves the tabs alone.
        updatePanelTabs(m_catalogue.value(m_project->projectTree() ? m_project->projectTree()->mainDeviceCode : 0));
    };
    followDevice();
    // Connected after init(), and Qt calls slots in the order of connection, so the rail is
    // rebuilt before the tabs are updated.
    connect(m_project, &LumaflwProjectCore::deviceListUpdated, this, followDevice);
}

DeviceConfigForm::~DeviceConfigForm()
{
    // The project may be destroyed before the form; the QPointer is null then and there is nothing
    // to disconnect.
    if (m_project)
        disconnect(m_project, &LumaflwProjectCore::deviceListUpdated, this, &DeviceConfigForm::init);
    // Only these two have no QObject parent to free them. The scene and the model are children of
    // the form, the menus children of the tree view.
    delete m_deviceConfiguration;
    delete m_form;
}

void DeviceConfigForm::setPanelTabsHandler(const PanelTabsHandler &handler)
{
    // Setting a handler does not call it; it first runs at the next updatePanelTabs().
    panelTabsHandler() = handler;
}

void DeviceConfigForm::setPanelFactoryLister(const std::function<QStringList()> &lister)
{
    panelFactoryLister() = lister;
}

QList<int> DeviceConfigForm::extensionCodes() const
{
    return m_scene->moduleCodes();
}

int DeviceConfigForm::mainDeviceCode() const
{
    return m_scene->cpuCode();
}

// Kinds 1 and 3 are both CPUs and share a folder. An unlisted kind gives null, which makes
// addDeviceItem() leave the device out of the tree.
QStandardItem *DeviceConfigForm::folderOfKind(int kind) const
{
    switch (kind) {
    case 1:
    case 3:
        return m_folders[CpuFolder];
    case 110:
        return m_folders[Family110];
    case 211:
        return m_folders[Family211];
    case 222:
        return m_folders[Family222];
    case 200:
        return m_folders[Family200];
    default:
        return nullptr;
    }
}

void DeviceConfigForm::addDeviceItem(int code, pProductFeature_t *record)
{
    QStandardItem *folder = folderOfKind(record->kind);
    if (!folder)
        return;
    auto *item = new QStandardItem(QIcon(QStringLiteral(":/fancyactionbar/images/mode_Output.png")),
                                   DeviceConfigReader::storedName(record).simplified());
    item->setEditable(false);
    // currentCode() reads this back, so it is the only tie between a tree item and its catalogue
    // record.
    item->setData(code, CodeRole);
    item->setToolTip(deviceIoText(record));
    insertSorted(folder, item);
}

// Keeps the folder sorted by text, provided it was sorted before. The item goes in front of the
// first greater text, so equal names keep their order of insertion: "B" added to "A", "B", "C"
// lands in row 2. The comparison is case-sensitive.
void DeviceConfigForm::insertSorted(QStandardItem *folder, QStandardItem *item)
{
    for (int row = 0; row < folder->rowCount(); ++row) {
        if (folder->child(row)->text() > item->text()) {
            folder->insertRow(row, item);
            return;
        }
    }
    folder->appendRow(item);
}

bool DeviceConfigForm::fillExpansionFolders(int cpuCode)
{
    // Starts at Family110 so that the CPU items survive. If no CPU record is found below, the
    // family folders stay empty.
    for (int i = Family110; i < FolderCount; ++i)
        m_folders[i]->removeRows(0, m_folders[i]->rowCount());

    const pProductFeature_t *cpu = m_catalogue.value(cpuCode);
    if (!cpu) {
        // The project names a CPU the catalogue lacks: replacing it rewrites the
        // project's device set, so the user decides.
        if (!m_project || !m_project->projectTree())
            return true;
        QMessageBox box(QMessageBox::Question, QStringLiteral("Halvorix"),
                        tr("This project is for %1. Replace the CPU module with a compatible one to maintain "
                           "compatibility?")
                            .arg(QStringLiteral("Halvorix")),
                        QMessageBox::Yes | QMessageBox::No, this);
        // After a No the result is still true: the caller goes on and shows the project's devices
        // as they are, with no expansions on offer.
        if (UserPrompt::exec(box) != QMessageBox::Yes)
            return true;
        // Not taken by the project file: nothing is replaced.
        if (!m_project->setMainDevice(DefaultCpuCode) || !m_project->setExtDevices({}))
            return true;
        // The nested init() reads the new codes from the data tree and rebuilds the form. The
        // false result then stops the init() that called this, which would otherwise add the same
        // devices to the rail a second time.
        init();
        return false;
    }

    const int family = offeredFamily(cpuCode, cpu);
    for (auto it = m_catalogue.cbegin(); it != m_catalogue.cend(); ++it)
        if (!DeviceConfigReader::isMainDevice(it.value()) && it.value()->kind == family)
            addDeviceItem(it.key(), it.value());

    // Opens the whole tree, CPU folder included; the loop then disables and collapses the families
    // that have no items.
    m_form->treeView_devices->expandAll();
    for (int i = Family110; i < FolderCount; ++i) {
        const bool filled = m_folders[i]->hasChildren();
        m_folders[i]->setEnabled(filled);
        m_form->treeView_devices->setExpanded(m_folders[i]->index(), filled);
    }
    return true;
}

// Checks the modules on the rail against the CPU about to be chosen, not the present one. Codes
// missing from the catalogue are passed over, and an unknown CPU flags nothing. For CPU 81 and a
// rail with modules of kinds 110 and 222, the result holds the 222 module alone.
QList<pProductFeature_t *> DeviceConfigForm::incompatibleModules(int cpuCode) const
{
    QList<pProductFeature_t *> result;
    const pProductFeature_t *cpu = m_catalogue.value(cpuCode);
    if (!cpu)
        return result;
    const QList<int> flagged = flaggedFamilies(cpuCode, cpu);
    for (int code : extensionCodes()) {
        pProductFeature_t *module = m_catalogue.value(code);
        if (module && flagged.contains(module->kind))
            result.append(module);
    }
    return result;
}

// Rebuilds the form from the project's data tree and may be called repeatedly. Called too early,
// it only disables the form and sets m_initWaiting, so that the constructor's state handler calls
// it again once the file is read.
void DeviceConfigForm::init()
{
    if (!m_project || !m_project->projectTree())
        return;
    // The devices are the project file's: until it is read whole there are none to show,
    // and none to replace.
    const bool read = m_project->projectFileState() == LumaflwProjectCore::ProjectFileRead;
    setEnabled(read);
    // The old value is kept before it is overwritten, because the last step needs to know whether
    // this run ends a wait.
    const bool waited = m_initWaiting;
    m_initWaiting = !read;
    if (!read)
        return;
    ProjectDataTree *tree = m_project->projectTree();
    // The rail is emptied first, since the loop below adds every device of the set again, not just
    // the changed ones.
    m_scene->clearDevices();
    m_deviceConfiguration->updateDeviceSpec(tree->mainDeviceCode, tree->extDeviceCodes);
    m_deviceSet = m_deviceConfiguration->getCurrentDeviceFeatures();
    // On false a nested init() has already done all that follows.
    if (!fillExpansionFolders(tree->mainDeviceCode))
        return;
    for (const auto &device : qAsConst(m_deviceSet))
        m_scene->addDevice(device.second);
    m_project->init();
    // Made before the project was read, the panel shows its CPU as one made after does.
    if (waited)
        m_scene->selectCpu();
}

// Folders are top-level items without a valid parent, so a current folder counts as no device and
// gives -1, as does a tree with no current item.
int DeviceConfigForm::currentCode() const
{
    const QModelIndex index = m_form->treeView_devices->currentIndex();
    return index.isValid() && index.parent().isValid() ? index.data(CodeRole).toInt() : -1;
}

// The checks come before any change: modules that do not fit the new CPU are listed for the user
// to remove, and nothing else happens.
void DeviceConfigForm::onUpdateCPUAction()
{
    const int code = currentCode();
    if (code < 0)
        return;
    const QList<pProductFeature_t *> flagged = incompatibleModules(code);
    if (!flagged.isEmpty()) {
        QString names;
        for (const pProductFeature_t *module : flagged)
            names += DeviceConfigReader::storedName(module) + QLatin1Char('\n');
        warn(this, QStringLiteral("Lumaflow"),
             tr("The CPU Unit is not compatible with existing expansion modules\nPlease remove the uncompatible "
                "modules first:\n\n%1")
                 .arg(names));
        return;
    }
    if (m_project) {
        // The project file first: a CPU it does not take leaves the rail, the module shown,
        // the panel tabs and the device link as they were.
        if (!m_project->setMainDevice(code))
            return;
        init();
        // The project has taken another CPU, so an existing device link is dropped. A project
        // without a data tree or communicator has none to drop.
        if (InterCommunicator *link = m_project->projectTree() ? m_project->projectTree()->communicator : nullptr)
            link->disconnectFromdevice();
        // The rebuilt rail shows the CPU.
        showModule(m_catalogue.value(code), 0);
    } else {
        // In the wizard the module goes straight onto the rail, and the folders are refilled for
        // the code even when the scene returns no module.
        if (PlcWidget *module = m_scene->addDevice(m_catalogue.value(code))) {
            const pProductFeature_t *record = module->record();
            const int moduleId = module->moduleId();
            fillExpansionFolders(code);
            showModule(record, moduleId);
        } else {
            fillExpansionFolders(code);
        }
    }
    if (panelFactoryLister()) {
        const QStringList lines = panelFactoryLister()();
        // The lines come in pairs, an ID and then its display name. The bound i + 1 drops an odd
        // last line: five lines print two pairs.
        for (int i = 0; i + 1 < lines.size(); i += 2) {
            qDebug() << "panelFactory ID" << lines.at(i);
            qDebug() << "panelFactory displayName" << lines.at(i + 1);
        }
    }
    updatePanelTabs(m_catalogue.value(code));
}

void DeviceConfigForm::onAddExtAction()
{
    const int code = currentCode();
    if (code < 0)
        return;
    // The rail is tried first because the scene decides whether the module fits. A null result
    // ends here, before the project's list is touched.
    PlcWidget *module = m_scene->addDevice(m_catalogue.value(code));
    if (!module) {
        warn(this, QStringLiteral("Lumaflow"), tr("Can not add more devices from this extension type\n"));
        return;
    }
    // Both values are taken now because init() below clears the rail, after which the module
    // pointer can no longer be relied on.
    const pProductFeature_t *record = module->record();
    const int moduleId = module->moduleId();
    if (m_project && m_project->projectTree()) {
        QList<int> codes = m_project->projectTree()->extDeviceCodes;
        codes.append(code);
        const bool written = m_project->setExtDevices(codes);
        // The rail shows the project's modules: without the new one when the file did not take it.
        init();
        if (!written)
            return;
    }
    showModule(record, moduleId);
}

// Removes the selected modules from the rail, then brings the remaining state into line: the slot
// numbers in the wizard, the project's device list otherwise.
void DeviceConfigForm::onRemoveButton_clicked()
{
    const QList<int> removed = m_scene->removeSelectedModules();
    if (isWizard()) {
        m_scene->slotManager()->renumber();
        return;
    }
    if (!m_project->projectTree())
        return;
    QList<int> codes = m_project->projectTree()->extDeviceCodes;
    // removeOne() takes out one entry per removed module, so twins of it stay: removing one 5 from
    // 5, 5, 7 leaves 5, 7.
    for (int code : removed)
        codes.removeOne(code);
    // The result is not needed: init() runs either way and shows the modules the project then
    // holds.
    m_project->setExtDevices(codes);
    init();
}

void DeviceConfigForm::createContextMenus()
{
    // With this policy the view emits customContextMenuRequested, which the constructor has
    // connected, in place of handling the request itself.
    m_form->treeView_devices->setContextMenuPolicy(Qt::CustomContextMenu);
    const QIcon icon(QStringLiteral(":/qmakeprojectmanager/images/app-icon.png"));
    m_cpuMenu = new QMenu(m_form->treeView_devices);
    connect(m_cpuMenu->addAction(icon, tr("Update CPU Module")), &QAction::triggered, this,
            &DeviceConfigForm::onUpdateCPUAction);
    m_extMenu = new QMenu(m_form->treeView_devices);
    connect(m_extMenu->addAction(icon, tr("Add Extension Module")), &QAction::triggered, this,
            &DeviceConfigForm::onAddExtAction);
}

void DeviceConfigForm::openMenuFor(const QModelIndex &index, const QPoint &globalPos)
{
    if (!index.isValid() || !index.parent().isValid())
        return;
    // The menu is not told which item it was opened for. Its actions ask currentCode() when
    // triggered, so they work on the tree's current item.
    QMenu *menu = index.parent().row() == CpuFolder ? m_cpuMenu : m_extMenu;
    // popup() returns at once, unlike exec(), so the callers' signal blocking covers only the
    // opening of the menu and not the time it is shown.
    menu->popup(globalPos);
}

void DeviceConfigForm::onCustomContextMenu(const QPoint &pos)
{
    QTreeView *tree = m_form->treeView_devices;
    tree->blockSignals(true);
    // A scroll area reports this position in viewport coordinates, which is also what indexAt()
    // expects; the global point must therefore be mapped from the viewport and not from the tree.
    openMenuFor(tree->indexAt(pos), tree->viewport()->mapToGlobal(pos));
    tree->blockSignals(false);
}

void DeviceConfigForm::onTreeItemDoubleClicked(const QModelIndex &index)
{
    QTreeView *tree = m_form->treeView_devices;
    tree->blockSignals(true);
    // doubleClicked carries an index but no position, so the menu opens at the mouse pointer.
    openMenuFor(index, QCursor::pos());
    tree->blockSignals(false);
}

void DeviceConfigForm::onWidgetSelected(PlcWidget *module)
{
    showModule(module->record(), module->moduleId());
}

// The record is read without a null test, so callers must pass one that exists.
void DeviceConfigForm::showModule(const pProductFeature_t *record, int moduleId)
{
    const bool cpu = DeviceConfigReader::isMainDevice(record);
    m_form->label_deviceName->setText(DeviceConfigReader::storedName(record).simplified()
                                      + (cpu ? tr(" CPU Module") : tr(" Expansion Module")));
    const QPixmap picture(ProductPicture.arg(record->picture));
    // The picture is fitted into the label without distortion: 400 x 200 in a label of 100 x 100
    // becomes 100 x 50.
    m_form->label_deviceImage->setPixmap(picture.scaled(m_form->label_deviceImage->width(),
                                                        m_form->label_deviceImage->height(), Qt::KeepAspectRatio,
                                                        Qt::FastTransformation));
    m_form->label_deviceIOInfo->setText(deviceIoText(record));
    m_form->label_descrption->setText(deviceProtocolText(record));
    // A CPU shows no address switch. For an expansion module, kind 110 selects the DIP picture and
    // the remaining kinds the rotary one, both set to the module's address.
    if (cpu)
        m_form->label_switch->setModuleId(SwitchImage::NoSwitch, 0);
    else
        m_form->label_switch->setModuleId(record->kind == 110 ? SwitchImage::Dip : SwitchImage::Rotary, moduleId);
}

void DeviceConfigForm::updatePanelTabs(const pProductFeature_t *cpu)
{
    // Without a CPU record or a handler the tabs keep their last state; they are not hidden.
    if (!cpu || !panelTabsHandler())
        return;
    // A table the model does not run stays reachable while it holds rows: Build refuses
    // them, and they are seen and cleared there.
    ProjectDataTree *tree = m_project ? m_project->projectTree() : nullptr;
    // Either reason is enough to show the tab: the CPU has the section, or the project's tree
    // already holds it.
    const auto shown = [cpu, tree](ImageSection section) {
        return KvoCompiler::deviceHasSection(section, cpu) || KvoCompiler::sectionPlaced(section, tree);
    };
    panelTabsHandler()(m_project, cpu->capability != 0, shown(ImageSection::Dnp3), shown(ImageSection::Iec61850));
}

QString DeviceConfigForm::deviceIoText(const pProductFeature_t *record)
{
    // Gate types that never appear in the text, even when the device has some.
    static const QList<int> skipped{9, 10, 33, 45, 64, 74, 75};
    QString text = tr("This device has :\n\n");
    const QMap<int, int> gates = DeviceConfigReader::avalableGatesOfDevice(record);
    const bool cpu = DeviceConfigReader::isMainDevice(record);
    for (auto it = gates.cbegin(); it != gates.cend(); ++it) {
        if (it.value() == 0 || skipped.contains(it.key()))
            continue;
        const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(it.key());
        // A type without gate data leaves the label empty, so its line carries only the count.
        // Short names not matched below are shown as they are.
        QString label = gate ? gate->shortName : QString();
        if (label == QLatin1String("DI"))
            label = tr("Digital Inputs");
        else if (label == QLatin1String("DQ"))
            label = tr("Digital Outputs");
        else if (label == QLatin1String("AI"))
            label = tr("Analog Inputs");
        else if (label == QLatin1String("AQ"))
            label = tr("Analog Outputs");
        else if (label == QLatin1String("RQ"))
            label = tr("Relay Outputs");
        else if (label == QLatin1String("SPB"))
            label = tr("Serial Port Inputs");
        else if (label == QLatin1String("RTD")) {
            // One gate type stands for several kinds of module here, and the number of inputs
            // tells them apart: an expansion with 6 is described as RTD, one with 4 or 8 as
            // thermocouple, one with 2 as load cell. Another number keeps the plain "RTD".
            if (cpu)
                label = tr("RTD Temperature Inputs");
            else if (record->rtdInputs == 4 || record->rtdInputs == 8)
                label = tr("Termocouple Temperature Inputs");
            else if (record->rtdInputs == 6)
                label = tr("RTD Temperature Inputs");
            else if (record->rtdInputs == 2)
                label = tr("Load Cell Inputs");
        }
        text += QLatin1Char('\n') + QString::number(it.value()) + QLatin1Char(' ') + label;
    }
    // Two or more ports add the "s": 1 gives "1 Ethernet Port", 2 gives "2 Ethernet Ports".
    if (record->ethernetPorts)
        text += tr("\n%1 Ethernet Port%2")
                    .arg(record->ethernetPorts)
                    .arg(record->ethernetPorts >= 2 ? QStringLiteral("s") : QString());
    if (record->gsmModem)
        text += tr("\nIntegrated GSM Module");
    if (record->wifi)
        text += tr("\nIntegrated WiFi Module");
    if (record->lcd)
        text += tr("\nLCD Display");
    return text;
}

QString DeviceConfigForm::deviceProtocolText(const pProductFeature_t *record)
{
    if (!DeviceConfigReader::isMainDevice(record))
        return tr("This is an expansion module");
    QString text = tr("This device supports following protocols :\n\n");
    if (record->modbus) {
        // MODBUS TCP needs a network, so it is named only for a CPU with Ethernet, GSM or WiFi;
        // otherwise the line lists RTU alone.
        const bool tcp = record->ethernetPorts || record->gsmModem || record->wifi;
        text += QStringLiteral("MODBUS RTU %1\n").arg(tcp ? QStringLiteral("and MODBUS TCP  ") : QString());
    }
    if (record->mqtt)
        text += QStringLiteral("MQTT  Publish/Subscribe Messaging \n");
    if (record->iec104)
        text += QStringLiteral("IEC 60870-5-104 Transmission Protocol \n");
    if (record->dnp3)
        text += QStringLiteral("DNP3  Distributed Network Protocol \n");
    if (record->iec61850)
        text += QStringLiteral("IEC 61850 Protocols \n");
    return text;
}
