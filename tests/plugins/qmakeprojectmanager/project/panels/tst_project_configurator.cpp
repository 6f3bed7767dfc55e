/*
 * Tests of the device configuration form in its two modes: without a project, as in a wizard, the
 * form keeps the chosen devices itself, and with a project core it writes them to the project
 * tree. Tests make a catalogue item current with choose(), call the form's slots directly, and
 * then check codes, rail modules, labels and recorded prompts. The panel tabs handler and the
 * prompt recorder are shared by all tests, so init() resets what they collected before each one.
 */
#include "model/deviceconfigreader.h"
#include "model/pproductfeature.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "keyedits.h"
#include "project/panels/deviceconfigform.h"
#include "project/panels/plcscene.h"
#include "project/panels/plcwidget.h"
#include "project/panels/switchimage.h"
#include "userprompt/userprompt.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {
// The CPUs differ in the module folder they open: 62 opens the 211 extensions, 89 the 110
// extensions and 80 the 222 extensions. A module can be chosen from the tree only while its folder
// is filled.
constexpr int UnmarkedCpu = 62;
constexpr int MarkedCpu = 89;
constexpr int Kind3Cpu = 80;
constexpr int Ext211In16 = 2054;
constexpr int Ext110In16 = 2070;

// Arguments of one call to the panel tabs handler. The project pointer is not owned and is null
// for a form without a project; tests only compare it.
struct TabsCall
{
    LumaflwProjectCore *project;
    bool capability;
    bool dnp3;
    bool iec61850;
};
} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each test and each data row. A slot ending in _data supplies the rows for the test of the same
// name.
class TestProjectConfigurator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void wizardStartsWithDefaultCpu();
    void foldersFollowTheCpu_data();
    void foldersFollowTheCpu();
    void refusedCpuChangeListsRawNames();
    void compatibleModuleStays();
    void fullGroupWarns();
    void wizardRemoveRenumbers();
    void projectAddAndRemove();
    void projectRemoveNothingWritesNothing();
    void missingCpuAsksFirst_data();
    void missingCpuAsksFirst();
    void panelTabsFollowTheCpu();
    void deviceTexts_data();
    void deviceTexts();
    void selectedModuleInformation();
    void contextMenus();

private:
    // Makes the tree item of a code current, as a click on it would.
    void choose(DeviceConfigForm &form, int code);
    std::unique_ptr<LumaflwProjectCore> openProject(int cpu, const QList<int> &modules);

    // Shared by the whole run. openProject() uses the same file name in it each time and sets the
    // CPU and modules itself.
    QTemporaryDir m_dir;
    QList<TabsCall> m_tabs;
};

void TestProjectConfigurator::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    // The handler belongs to the class and not to one form, so it is installed once. Capturing
    // this is possible because the test object outlives all the tests it runs.
    DeviceConfigForm::setPanelTabsHandler([this](LumaflwProjectCore *project, bool capability, bool dnp3,
                                                 bool iec61850) {
        m_tabs.append({project, capability, dnp3, iec61850});
    });
}

void TestProjectConfigurator::init()
{
    m_tabs.clear();
    UserPrompt::startRecording();
    UserPrompt::clearRecorded();
    // The default answer for every test. One that needs another answer must set it before the
    // prompt appears, which can be as early as the form's constructor.
    UserPrompt::setScriptedAnswer(QMessageBox::Ok);
}

void TestProjectConfigurator::cleanup()
{
    UserPrompt::stopRecording();
    // Objects released with deleteLater() would otherwise linger into the next test, since
    // returning from a test slot does not by itself deliver these events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestProjectConfigurator::choose(DeviceConfigForm &form, int code)
{
    // The search starts at the first top-level row and descends into the folders, stopping at the
    // first hit. It finds a module only if the current CPU has filled its folder, so the CPU has
    // to be updated before choosing a module of another family.
    const QModelIndexList found = form.deviceModel()->match(form.deviceModel()->index(0, 0),
                                                            DeviceConfigForm::CodeRole, code, 1,
                                                            Qt::MatchExactly | Qt::MatchRecursive);
    // On a miss this returns from the helper only: the failure is recorded, but the calling test
    // runs on with the previous current item.
    QVERIFY(!found.isEmpty());
    form.findChild<QTreeView *>(QStringLiteral("treeView_devices"))->setCurrentIndex(found.first());
}

std::unique_ptr<LumaflwProjectCore> TestProjectConfigurator::openProject(int cpu, const QList<int> &modules)
{
    auto core = std::make_unique<LumaflwProjectCore>(m_dir.filePath(QStringLiteral("p.kvopro")));
    // The tree is filled before any form exists, because the form reads CPU and modules while it
    // is being constructed. Counters made later do not see these assignments.
    core->projectTree()->mainDeviceCode = cpu;
    core->projectTree()->extDeviceCodes = modules;
    return core;
}

void TestProjectConfigurator::wizardStartsWithDefaultCpu()
{
    DeviceConfigForm form(nullptr);
    QCOMPARE(form.mainDeviceCode(), UnmarkedCpu);
    QVERIFY(form.extensionCodes().isEmpty());
    QStandardItemModel *model = form.deviceModel();
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Device Catalog"));
    QCOMPARE(model->rowCount(), 5);
    // Other tests address these folders by row number, so a change of order here affects them too:
    // row 1 is 110, row 2 is 211, row 3 is 222.
    const QStringList folders{"CPU Units", "110 Extensions", "211 Extensions", "222 Extensions", "200 Extensions"};
    for (int row = 0; row < 5; ++row) {
        QCOMPARE(model->item(row)->text(), folders.at(row));
        QVERIFY(!model->item(row)->isEditable());
    }
    // Only the family the CPU takes is offered.
    QVERIFY(model->item(2)->hasChildren());
    QVERIFY(model->item(2)->isEnabled());
    for (int row : {1, 3, 4}) {
        QVERIFY(!model->item(row)->hasChildren());
        QVERIFY(!model->item(row)->isEnabled());
    }
    // Every catalogue CPU, sorted by its shown name, carrying its code and I/O text.
    QStandardItem *cpus = model->item(0);
    // The expected count comes from the catalogue itself, so adding a CPU there does not break the
    // test.
    int cpuCount = 0;
    for (pProductFeature_t *r : DeviceConfigReader::instance()->getGlobalDeviceFeatures())
        cpuCount += DeviceConfigReader::isMainDevice(r) ? 1 : 0;
    QCOMPARE(cpus->rowCount(), cpuCount);
    // Neighbours are compared with <=, so two CPUs may share a shown name.
    for (int row = 1; row < cpus->rowCount(); ++row)
        QVERIFY(cpus->child(row - 1)->text() <= cpus->child(row)->text());
    const QModelIndexList cpu62 = model->match(model->index(0, 0), DeviceConfigForm::CodeRole, UnmarkedCpu, 1,
                                               Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(cpu62.size(), 1);
    QCOMPARE(cpu62.first().data().toString(), QStringLiteral("LFC-1610.E"));
    QCOMPARE(cpu62.first().data(Qt::ToolTipRole).toString(),
             DeviceConfigForm::deviceIoText(getProductFeature(UnmarkedCpu)));
    // Building a form without a project does not call the tabs handler; a CPU update does, and so
    // does building a form on a project.
    QVERIFY(m_tabs.isEmpty());
}

void TestProjectConfigurator::foldersFollowTheCpu_data()
{
    QTest::addColumn<int>("cpu");
    // Top-level row of the one extension folder that must be enabled and filled after the update.
    QTest::addColumn<int>("enabledFolder");
    QTest::newRow("unmarked kind 1") << UnmarkedCpu << 2;
    QTest::newRow("marked kind 1") << MarkedCpu << 1;
    QTest::newRow("kind 3 (80)") << Kind3Cpu << 3;
    QTest::newRow("kind 3 (93)") << 93 << 3;
}

void TestProjectConfigurator::foldersFollowTheCpu()
{
    QFETCH(int, cpu);
    QFETCH(int, enabledFolder);
    DeviceConfigForm form(nullptr);
    // The first data row chooses the CPU the form already starts with, and the update must still
    // call the tabs handler once.
    choose(form, cpu);
    form.onUpdateCPUAction();
    QCOMPARE(form.mainDeviceCode(), cpu);
    // Starts at row 1 because row 0 holds the CPUs, which are not tied to a family.
    for (int row = 1; row < 5; ++row) {
        QCOMPARE(form.deviceModel()->item(row)->isEnabled(), row == enabledFolder);
        QCOMPARE(form.deviceModel()->item(row)->hasChildren(), row == enabledFolder);
    }
    QCOMPARE(m_tabs.size(), 1);
    QCOMPARE(m_tabs.first().project, nullptr);
}

void TestProjectConfigurator::refusedCpuChangeListsRawNames()
{
    DeviceConfigForm form(nullptr);
    // CPU 89 has to be set first, as the default CPU leaves the 110 folder empty and the module
    // could not be found.
    choose(form, MarkedCpu);
    form.onUpdateCPUAction();
    choose(form, Ext110In16);
    form.onAddExtAction();
    // Drops anything recorded during the setup, so that the single prompt counted below comes from
    // the refused change.
    UserPrompt::clearRecorded();
    choose(form, UnmarkedCpu);
    form.onUpdateCPUAction();
    // A refused change leaves the form on CPU 89, and the prompt lists the blocking module by its
    // name without the "Expansion Module" suffix that the information label adds.
    QCOMPARE(form.mainDeviceCode(), MarkedCpu);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Lumaflow"));
    QCOMPARE(UserPrompt::recorded().first().text,
             QStringLiteral("The CPU Unit is not compatible with existing expansion modules\nPlease remove the "
                            "uncompatible modules first:\n\n\tLFB-16DI\t\n"));
}

void TestProjectConfigurator::compatibleModuleStays()
{
    DeviceConfigForm form(nullptr);
    choose(form, Ext211In16);
    form.onAddExtAction();
    // CPU 89 offers only the 110 folder, yet it accepts a 211 module already on the rail. What the
    // tree offers is therefore narrower than what a CPU change tolerates, while a 110 module does
    // block the change to CPU 62.
    choose(form, MarkedCpu);
    form.onUpdateCPUAction();
    QVERIFY(UserPrompt::recorded().isEmpty());
    QCOMPARE(form.mainDeviceCode(), MarkedCpu);
    QCOMPARE(form.extensionCodes(), QList<int>{Ext211In16});
}

void TestProjectConfigurator::fullGroupWarns()
{
    DeviceConfigForm form(nullptr);
    choose(form, MarkedCpu);
    form.onUpdateCPUAction();
    choose(form, Ext110In16);
    // One choice is enough for all the adds: without a project the tree is not refilled, so the
    // module stays current. The first 16 adds pass silently; the 17th leaves the list at 16 and
    // raises the prompt.
    for (int i = 0; i < 16; ++i)
        form.onAddExtAction();
    QVERIFY(UserPrompt::recorded().isEmpty());
    form.onAddExtAction();
    QCOMPARE(form.extensionCodes().size(), 16);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("Can not add more devices from this extension type\n"));
}

void TestProjectConfigurator::wizardRemoveRenumbers()
{
    DeviceConfigForm form(nullptr);
    choose(form, Ext211In16);
    form.onAddExtAction();
    form.onAddExtAction();
    // The older module sits last on the rail with address 1.
    PlcWidget *older = form.scene()->modules().first();
    // modules() lists the older module first although it has the higher address: after two adds
    // the older has 1 and the newer 0. Removing the newer one moves the older down to 0. The
    // pointer to the older stays usable because this mode keeps its widget.
    PlcWidget *newer = form.scene()->modules().last();
    QCOMPARE(older->moduleId(), 1);
    newer->setSelected(true);
    form.onRemoveButton_clicked();
    QCOMPARE(older->moduleId(), 0);
    QCOMPARE(form.extensionCodes(), QList<int>{Ext211In16});
}

void TestProjectConfigurator::projectAddAndRemove()
{
    // The core is declared before the form so that it is destroyed after it.
    auto core = openProject(UnmarkedCpu, {});
    DeviceConfigForm form(core.get());
    // Created after the form, so only edits made by the actions below are counted.
    KeyEdits written(core.get(), LumaflwProjectCore::ProjectKey::ExtDevices);
    choose(form, Ext211In16);
    form.onAddExtAction();
    // The rebuild refills the folders; the module is chosen again.
    choose(form, Ext211In16);
    form.onAddExtAction();
    QCOMPARE(core->projectTree()->extDeviceCodes, (QList<int>{Ext211In16, Ext211In16}));
    QCOMPARE(written.count(), 2);
    QCOMPARE(form.extensionCodes(), (QList<int>{Ext211In16, Ext211In16}));
    // The rail is rebuilt from the project: remove one of the two.
    form.scene()->modules().last()->setSelected(true);
    form.onRemoveButton_clicked();
    QCOMPARE(core->projectTree()->extDeviceCodes, QList<int>{Ext211In16});
    QCOMPARE(form.extensionCodes(), QList<int>{Ext211In16});

    // A CPU change goes to the project too.
    KeyEdits mainWritten(core.get(), LumaflwProjectCore::ProjectKey::MainDevice);
    choose(form, MarkedCpu);
    form.onUpdateCPUAction();
    QCOMPARE(mainWritten.count(), 1);
    QCOMPARE(core->projectTree()->mainDeviceCode, MarkedCpu);
    QCOMPARE(form.mainDeviceCode(), MarkedCpu);
}

void TestProjectConfigurator::projectRemoveNothingWritesNothing()
{
    auto core = openProject(UnmarkedCpu, {Ext211In16});
    DeviceConfigForm form(core.get());
    QCOMPARE(form.extensionCodes(), QList<int>{Ext211In16});
    KeyEdits written(core.get(), LumaflwProjectCore::ProjectKey::ExtDevices);
    // With nothing selected, the remove action has no module to take out and the list stays as it
    // was.
    form.scene()->clearSelection();
    form.onRemoveButton_clicked();
    // An unchanged list is no edit: nothing is written.
    QCOMPARE(written.count(), 0);
    QCOMPARE(core->projectTree()->extDeviceCodes, QList<int>{Ext211In16});
    // The CPU alone is never removed.
    form.scene()->selectCpu();
    form.onRemoveButton_clicked();
    QCOMPARE(form.mainDeviceCode(), UnmarkedCpu);
}

void TestProjectConfigurator::missingCpuAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("cpu");
    QTest::addColumn<QList<int>>("modules");
    // The answers are cast to int because a data value must have exactly the type of its column.
    // The other two columns are the state expected afterwards: No keeps code 0 and the module, Yes
    // gives CPU 62 and an empty module list.
    QTest::newRow("No writes nothing") << int(QMessageBox::No) << 0 << QList<int>{Ext211In16};
    QTest::newRow("Yes replaces") << int(QMessageBox::Yes) << UnmarkedCpu << QList<int>{};
}

void TestProjectConfigurator::missingCpuAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(int, cpu);
    QFETCH(QList<int>, modules);
    // Main device code 0 stands for a project without a CPU.
    auto core = openProject(0, {Ext211In16});
    KeyEdits mainWritten(core.get(), LumaflwProjectCore::ProjectKey::MainDevice);
    KeyEdits extWritten(core.get(), LumaflwProjectCore::ProjectKey::ExtDevices);
    // The question is asked inside the form's constructor, so the answer and both counters have to
    // be in place before the form is built.
    UserPrompt::setScriptedAnswer(answer);
    DeviceConfigForm form(core.get());
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Halvorix"));
    QCOMPARE(core->projectTree()->mainDeviceCode, cpu);
    QCOMPARE(core->projectTree()->extDeviceCodes, modules);
    // The expected CPU doubles as a flag: 0 means neither key was written, 62 means each was
    // written once.
    QCOMPARE(mainWritten.count(), cpu ? 1 : 0);
    QCOMPARE(extWritten.count(), cpu ? 1 : 0);
    if (cpu)
        QCOMPARE(form.mainDeviceCode(), cpu);
}

void TestProjectConfigurator::panelTabsFollowTheCpu()
{
    auto core = openProject(Kind3Cpu, {});
    DeviceConfigForm form(core.get());
    // On a project, the constructor itself reports the tabs for the stored CPU, so the later CPU
    // update makes the second call.
    QCOMPARE(m_tabs.size(), 1);
    QCOMPARE(m_tabs.first().project, core.get());
    QVERIFY(m_tabs.first().capability && m_tabs.first().dnp3 && m_tabs.first().iec61850);
    choose(form, UnmarkedCpu);
    form.onUpdateCPUAction();
    QCOMPARE(m_tabs.size(), 2);
    // CPU 62 keeps the capability tab but loses the two protocol tabs that CPU 80 had.
    QVERIFY(m_tabs.last().capability);
    QVERIFY(!m_tabs.last().dnp3);
    QVERIFY(!m_tabs.last().iec61850);
}

void TestProjectConfigurator::deviceTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("io");
    QTest::addColumn<QString>("protocols");
    // The texts are compared character by character, including double spaces and the closing line
    // break of the protocol list. Counts change the wording, as in "1 Ethernet Port" here and "2
    // Ethernet Ports" for 99, and inputs a device lacks get no line.
    QTest::newRow("62") << 62
                        << "This device has :\n\n\n16 Digital Inputs\n10 Digital Outputs\n4 Analog Inputs\n2 Analog "
                           "Outputs\n2 Serial Port Inputs\n1 Ethernet Port"
                        << "This device supports following protocols :\n\nMODBUS RTU and MODBUS TCP  \nMQTT  "
                           "Publish/Subscribe Messaging \n";
    QTest::newRow("99") << 99
                        << "This device has :\n\n\n48 Digital Inputs\n32 Digital Outputs\n16 Analog Inputs\n8 Analog "
                           "Outputs\n8 RTD Temperature Inputs\n4 Serial Port Inputs\n2 Ethernet Ports\nIntegrated GSM "
                           "Module\nIntegrated WiFi Module\nLCD Display"
                        << "This device supports following protocols :\n\nMODBUS RTU and MODBUS TCP  \nMQTT  "
                           "Publish/Subscribe Messaging \nIEC 60870-5-104 Transmission Protocol \nDNP3  Distributed "
                           "Network Protocol \nIEC 61850 Protocols \n";
    // Expansion modules show one fixed sentence in place of a protocol list.
    QTest::newRow("thermocouple") << 2066 << "This device has :\n\n\n4 Termocouple Temperature Inputs"
                                  << "This is an expansion module";
    QTest::newRow("RTD module") << 2065 << "This device has :\n\n\n6 RTD Temperature Inputs"
                                << "This is an expansion module";
    QTest::newRow("load cell") << 2068 << "This device has :\n\n\n2 Load Cell Inputs" << "This is an expansion module";
    QTest::newRow("lighting bus") << 2088 << "This device has :\n\n\n255 DALI\n255 DALM"
                                  << "This is an expansion module";
}

void TestProjectConfigurator::deviceTexts()
{
    QFETCH(int, code);
    QFETCH(QString, io);
    QFETCH(QString, protocols);
    // Both text functions are static and work from the catalogue entry alone, so no form is
    // needed.
    QCOMPARE(DeviceConfigForm::deviceIoText(getProductFeature(quint16(code))), io);
    QCOMPARE(DeviceConfigForm::deviceProtocolText(getProductFeature(quint16(code))), protocols);
}

void TestProjectConfigurator::selectedModuleInformation()
{
    DeviceConfigForm form(nullptr);
    auto *name = form.findChild<QLabel *>(QStringLiteral("label_deviceName"));
    auto *switchImage = form.findChild<SwitchImage *>(QStringLiteral("label_switch"));
    // Selecting the CPU on the rail fills the labels; the switch image then has mode 255.
    form.scene()->selectCpu();
    QCOMPARE(name->text(), QStringLiteral("LFC-1610.E CPU Module"));
    QCOMPARE(switchImage->mode(), 255);
    QCOMPARE(form.findChild<QLabel *>(QStringLiteral("label_descrption"))->text(),
             DeviceConfigForm::deviceProtocolText(getProductFeature(UnmarkedCpu)));
    QCOMPARE(form.findChild<QLabel *>(QStringLiteral("label_deviceIOInfo"))->text(),
             DeviceConfigForm::deviceIoText(getProductFeature(UnmarkedCpu)));

    choose(form, Ext211In16);
    // Adding a module also brings up its information: the labels change without any selection made
    // here. A 211 module shows mode 0 with two digits.
    form.onAddExtAction();
    QCOMPARE(name->text(), QStringLiteral("LFE-16DI Expansion Module"));
    QCOMPARE(switchImage->mode(), 0);
    QCOMPARE(switchImage->digits(), QStringLiteral("00"));

    choose(form, MarkedCpu);
    form.onUpdateCPUAction();
    choose(form, Ext110In16);
    form.onAddExtAction();
    // A 110 module switches the image to mode 1 with four digits. They are all zero even though
    // the 211 module added before is still on the rail.
    QCOMPARE(switchImage->mode(), 1);
    QCOMPARE(switchImage->digits(), QStringLiteral("0000"));
}

void TestProjectConfigurator::contextMenus()
{
    DeviceConfigForm form(nullptr);
    form.resize(1150, 850);
    form.show();
    // The form has to be on screen, because the row rectangles used below come from the laid-out
    // tree and a menu counts as visible only once it is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *tree = form.findChild<QTreeView *>(QStringLiteral("treeView_devices"));
    // A folder row opens nothing.
    const QModelIndex folder = form.deviceModel()->index(0, 0);
    form.onCustomContextMenu(tree->visualRect(folder).center());
    QVERIFY(!form.cpuMenu()->isVisible());
    QVERIFY(!form.extensionMenu()->isVisible());
    // Rows under a collapsed folder have an empty rectangle, so the folder is expanded before the
    // position of the CPU is taken.
    tree->expand(folder);
    const QModelIndex cpu = form.deviceModel()->index(0, 0, folder);
    form.onCustomContextMenu(tree->visualRect(cpu).center());
    QVERIFY(form.cpuMenu()->isVisible());
    QCOMPARE(form.cpuMenu()->actions().first()->text(), QStringLiteral("Update CPU Module"));
    // Closed before the next step so that an open popup does not interfere with it.
    form.cpuMenu()->hide();
    // Row 2 has children because the form starts with CPU 62, which fills the 211 folder. The
    // double-click slot takes the index itself, so this folder need not be expanded.
    const QModelIndex module = form.deviceModel()->index(0, 0, form.deviceModel()->index(2, 0));
    form.onTreeItemDoubleClicked(module);
    QVERIFY(form.extensionMenu()->isVisible());
    QCOMPARE(form.extensionMenu()->actions().first()->text(), QStringLiteral("Add Extension Module"));
    form.extensionMenu()->hide();
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestProjectConfigurator)
#include "tst_project_configurator.moc"
