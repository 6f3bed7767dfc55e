#include "compilefixture.h"
#include "plantfixture.h"

#include "blockdialogs/widgetmacroinput.h"
#include "blockdialogs/childitem.h"
#include "shell/gatetypessidebar.h"
#include "shell/gatetypessidebarwidgetfactory.h"
#include "shell/projectinfodialog.h"

#include "engine/fbdengine.h"
#include "model/blocknomanager.h"
#include "model/deviceconfigreader.h"
#include "project/panels/deviceconfigform.h"
#include "records/netheader.h"

#include <coreplugin/messagemanager.h>
#include <coreplugin/navigationwidget.h>
#include <projectexplorer/projectwindow.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTextEdit>

namespace {
constexpr int DigitalOutputType = 29;
constexpr int MacroType = 100;

// The informative texts of the boxes recorded with that error code.
QStringList boxesWithCode(int code)
{
    QStringList texts;
    for (const UserPrompt::Record &box : UserPrompt::recorded())
        if (box.text.endsWith(QStringLiteral(". Error Code: %1").arg(code)))
            texts.append(box.informativeText);
    return texts;
}
} // namespace

// What the device set or the engine cannot take is refused by Build, Start and Send, each
// saying why; what they take builds into an image the engine loads.
class TestShellDeviceFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void cpuChosenOnTheRailIsWhatBuildFits_data();
    void cpuChosenOnTheRailIsWhatBuildFits();
    void channelTheNewCpuLacksIsRefused();
    void macroMemoryIsTheEngines_data();
    void macroMemoryIsTheEngines();
    void macroDialogRefusesWhatItsFieldCannotHold();
    void macroDialogRefusesCharactersTheImageCannotHold();
    void simulatorSaysWhyTheEngineRefusesAnImage();

private:
    // The "PLC and Expansions" tab of the project, shown.
    DeviceConfigForm *plcTab(LumaflwProject *project) const;
    // A right-click on the catalogue's entry of the code, then "Update CPU Module".
    static bool updateCpu(DeviceConfigForm *form, int code);
    // The gate tree of the Gate Types view.
    QTreeWidget *gateTree() const;
    QPushButton *simulationButton(const char *name) const;
    // Places a macro block and gives it the text in its dialog, closed with OK; accepted
    // tells whether the dialog took it.
    ChildItem *placeMacro(PlantProject &plant, const QPointF &at, const QString &text, bool *accepted);

    std::unique_ptr<ShellHost> m_host;
};

void TestShellDeviceFit::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
}

void TestShellDeviceFit::cleanupTestCase()
{
    m_host.reset();
}

void TestShellDeviceFit::init()
{
    startImageTest();
}

void TestShellDeviceFit::cleanup()
{
    if (m_host->plugin->isSimulationActive())
        m_host->plugin->stopSimulation();
    endImageTest();
}

DeviceConfigForm *TestShellDeviceFit::plcTab(LumaflwProject *project) const
{
    QWidget *tab = m_host->projectTab(project, QStringLiteral("PLC and Expansions"));
    return tab ? tab->findChild<DeviceConfigForm *>() : nullptr;
}

bool TestShellDeviceFit::updateCpu(DeviceConfigForm *form, int code)
{
    const QModelIndexList found = form->deviceModel()->match(form->deviceModel()->index(0, 0), DeviceConfigForm::CodeRole,
                                                             code, 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    auto *tree = form->findChild<QTreeView *>(QStringLiteral("treeView_devices"));
    tree->setCurrentIndex(found.first());
    tree->scrollTo(found.first());
    form->onCustomContextMenu(tree->visualRect(found.first()).center());
    if (!form->cpuMenu()->isVisible())
        return false;
    QAction *update = form->cpuMenu()->actions().first();
    form->cpuMenu()->hide();
    if (update->text() != QLatin1String("Update CPU Module"))
        return false;
    update->trigger();
    return true;
}

QTreeWidget *TestShellDeviceFit::gateTree() const
{
    m_host->window->navigationWidget()->activateSubWidget(Core::Id("GateTypes"));
    return GateTypesSidebarWidgetFactory::sidebars.isEmpty() ? nullptr
                                                             : GateTypesSidebarWidgetFactory::sidebars.last()->treeWidget();
}

QPushButton *TestShellDeviceFit::simulationButton(const char *name) const
{
    return m_host->plugin->simulationWidget()->findChild<QPushButton *>(QLatin1String(name));
}

ChildItem *TestShellDeviceFit::placeMacro(PlantProject &plant, const QPointF &at, const QString &text, bool *accepted)
{
    *accepted = false;
    QTreeWidget tree;
    MainWidget *main = plant.editor->editorWidget()->mainWidget();
    main->initGateTreeWidget(&tree);
    auto *macro = qobject_cast<ChildItem *>(placeGate(plant.editor, &tree, MacroType, at));
    if (!macro)
        return nullptr;
    // The block clicked, then Object Properties of its menu opens the dialog.
    clickAt(plant.editor, macro->mapToScene(QRectF(macro->body()).center()));
    if (main->scene()->selectedItems() != QList<QGraphicsItem *>{macro})
        return nullptr;
    main->findChild<QAction *>(QStringLiteral("propertiesAction"))->trigger();
    if (!macro->dialog())
        return nullptr;
    auto *input = macro->builder()->field<WidgetMacroInput>(QStringLiteral("ptext_gbox"));
    auto *buttons = macro->dialog()->findChild<QDialogButtonBox *>();
    if (!input || !buttons)
        return nullptr;
    input->setPlainText(text);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    *accepted = !macro->dialog();
    return macro;
}

void TestShellDeviceFit::cpuChosenOnTheRailIsWhatBuildFits_data()
{
    QTest::addColumn<int>("cpu");
    QTest::addColumn<bool>("fits");
    // The plant's diagram holds one Digital Output.
    QTest::newRow("LFC Mini 0806: no digital outputs") << 50 << false;
    QTest::newRow("LFC-1208.E: eight digital outputs") << 56 << true;
}

// PLC and Expansions, right-click a CPU of the catalogue, Update CPU Module: the gate
// tree greys what the new CPU has none of at once, and Build, Start and Send refuse a
// diagram holding more blocks of a type than it has, with box 18 naming the block, its
// limit and its count; nothing is written, simulated or sent. A CPU that has them builds
// an image whose header counts them and which the engine loads.
void TestShellDeviceFit::cpuChosenOnTheRailIsWhatBuildFits()
{
    QFETCH(int, cpu);
    QFETCH(bool, fits);
    PlantProject plant(*m_host, QStringLiteral("cpu%1").arg(cpu));
    QVERIFY(plant.isReady());
    ProjectExplorer::SessionManager::setStartupProject(plant.project);
    m_host->plugin->changeStartupProject(plant.project);
    QTreeWidget *tree = gateTree();
    QVERIFY(tree);
    const auto outputGreyed = [tree] {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->type() == DigitalOutputType + 1001)
                return (*it)->isDisabled();
        return false;
    };
    QVERIFY(!outputGreyed());

    DeviceConfigForm *form = plcTab(plant.project);
    QVERIFY(form);
    QVERIFY(updateCpu(form, cpu));
    QCOMPARE(plant.project->projectTree()->mainDeviceCode, cpu);
    // At once: no reading of the project file, no reopening of the diagram.
    QCOMPARE(outputGreyed(), !fits);
    QCOMPARE(plant.project->blockNumberManager()->maxPossibleCount(DigitalOutputType),
             int(DeviceConfigReader::instance()->getDeviceFeatureByID(cpu)->digitalOutputs));
    QVERIFY(ShellHost::waitUntilEvaluated(plant.project));
    QCOMPARE(outputGreyed(), !fits);
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));

    const QString said = QStringLiteral("Max available Digital Output block count is 0 for this device. There are 1 "
                                        "blocks added to the project at the moment");
    // Build.
    UserPrompt::clearRecorded();
    QStringList output;
    const QByteArray image = buildImage(plant.project, &output);
    if (fits) {
        QVERIFY2(!image.isEmpty(), qPrintable(output.join(QLatin1Char('\n'))));
        const auto *header = reinterpret_cast<const pNetHeader_t *>(image.constData());
        QCOMPARE(int(header->plcCode), cpu);
        QCOMPARE(int(header->dqCount), 8);
        QVERIFY(boxesWithCode(18).isEmpty());
        return;
    }
    QVERIFY(image.isEmpty());
    QVERIFY(!QFile::exists(plant.project->projectBinaryPath()));
    QCOMPARE(boxesWithCode(18).size(), 1);
    QVERIFY2(boxesWithCode(18).first().contains(QStringLiteral("Max available <b>Digital Output</b> block count is <b>0</b>"
                                                                "for this device. There are <b>1</b> blocks"))
                 || boxesWithCode(18).first().contains(
                     QStringLiteral(" Max available <b>Digital Output</b> block count is <b>0</b> for this device. There "
                                    "are <b>1</b> blocks added to the project at the moment")),
             qPrintable(boxesWithCode(18).first()));
    QVERIFY2(output.size() == 2 && output.first() == QStringLiteral("> ") + said,
             qPrintable(output.join(QLatin1Char('\n'))));
    QVERIFY(output.last().startsWith(QStringLiteral("> Build failed")));

    // Start.
    UserPrompt::clearRecorded();
    simulationButton("startSim")->click();
    QVERIFY(!m_host->plugin->isSimulationActive());
    QCOMPARE(boxesWithCode(18).size(), 1);
    QVERIFY(boxesWithCode(18).first().contains(QStringLiteral("<b>Digital Output</b>")));
    QVERIFY(boxesWithCode(19).isEmpty());
    QVERIFY(simulationButton("startSim")->isEnabled());

    // Send: refused before anything is built or a transfer starts.
    UserPrompt::clearRecorded();
    ShellHost::commandAction("ProjectExplorer.Run")->trigger();
    QCOMPARE(boxesWithCode(18).size(), 1);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QVERIFY(!QFile::exists(plant.project->projectBinaryPath()));
}

// The plant's first Digital Input moved to DI14 on its LFC-1610.E (16 inputs); Update CPU
// Module to the LFC-1208.E (DI0-DI11): Build, Start and Send refuse, each naming the
// block, its channel and the new CPU's count; nothing is written, simulated or sent.
void TestShellDeviceFit::channelTheNewCpuLacksIsRefused()
{
    QByteArray diagram = ShellHost::fixture(QStringLiteral("plant/main.kvo"));
    const int first = diagram.indexOf("<LocalBlockNo>0</LocalBlockNo>");
    QVERIFY(first > 0 && diagram.lastIndexOf("<BlockType>28</BlockType>", first) > 0);
    diagram.replace(first, int(qstrlen("<LocalBlockNo>0</LocalBlockNo>")), "<LocalBlockNo>14</LocalBlockNo>");
    PlantProject plant(*m_host, QStringLiteral("di14"), {{QStringLiteral("main.kvo"), diagram}});
    QVERIFY(plant.isReady());
    ProjectExplorer::SessionManager::setStartupProject(plant.project);
    m_host->plugin->changeStartupProject(plant.project);
    QStringList output;
    QVERIFY2(!buildImage(plant.project, &output).isEmpty(), qPrintable(output.join(QLatin1Char('\n'))));

    DeviceConfigForm *form = plcTab(plant.project);
    QVERIFY(form);
    QVERIFY(updateCpu(form, 56));
    QVERIFY(ShellHost::waitUntilEvaluated(plant.project));
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
    const QString why = QStringLiteral("main.kvo: Block 5 (Digital Input) is on channel 14, but the device set has 12 "
                                       "such channels (0 to 11). Choose a channel below 12 in the block's dialog, or a "
                                       "device set that has channel 14.");
    // Build.
    UserPrompt::clearRecorded();
    QVERIFY(buildImage(plant.project, &output).isEmpty());
    QVERIFY(!QFile::exists(plant.project->projectBinaryPath()));
    QVERIFY2(output.size() == 2 && output.first() == QStringLiteral("> ") + why,
             qPrintable(output.join(QLatin1Char('\n'))));
    QVERIFY(UserPrompt::recorded().isEmpty());
    // Start.
    simulationButton("startSim")->click();
    QVERIFY(!m_host->plugin->isSimulationActive());
    QCOMPARE(boxesWithCode(19).size(), 1);
    QVERIFY2(boxesWithCode(19).first().endsWith(QLatin1Char('\n') + why), qPrintable(boxesWithCode(19).first()));
    QVERIFY(simulationButton("startSim")->isEnabled());
    // Send.
    UserPrompt::clearRecorded();
    ShellHost::commandAction("ProjectExplorer.Run")->trigger();
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(boxesWithCode(19).size(), 1);
    QVERIFY2(boxesWithCode(19).first().endsWith(QLatin1Char('\n') + why), qPrintable(boxesWithCode(19).first()));
    QVERIFY(!QFile::exists(plant.project->projectBinaryPath()));
}

void TestShellDeviceFit::macroMemoryIsTheEngines_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<bool>("builds");
    QTest::newRow("three of 6000 bytes") << QList<int>{6000, 6000, 6000} << false;
    QTest::newRow("16383 bytes in all") << QList<int>{6000, 6000, 4383} << true;
    QTest::newRow("16384 bytes in all") << QList<int>{6000, 6000, 4384} << false;
}

// Macro texts given in the macro dialog: Build refuses them when they reach the end of
// the engine's macro memory, naming their total and the limit; Show Project Info counts
// them against the same memory.
void TestShellDeviceFit::macroMemoryIsTheEngines()
{
    QFETCH(QList<int>, sizes);
    QFETCH(bool, builds);
    PlantProject plant(*m_host, QStringLiteral("macros%1").arg(sizes.last()));
    QVERIFY(plant.isReady());
    ProjectExplorer::SessionManager::setStartupProject(plant.project);
    int total = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        bool accepted = false;
        QVERIFY(placeMacro(plant, QPointF(300 + 200 * i, 600), QString(sizes.at(i), QLatin1Char(' ')), &accepted));
        QVERIFY(accepted);
        total += sizes.at(i);
    }
    QVERIFY(Core::EditorManager::saveDocument(plant.editor->document()));

    QStringList output;
    const QByteArray image = buildImage(plant.project, &output);
    const QString said = QStringLiteral("> The macro texts take %1 bytes in all; the macro memory of 16384 bytes takes "
                                        "at most 16383.")
                             .arg(total);
    if (builds) {
        QVERIFY2(!image.isEmpty(), qPrintable(output.join(QLatin1Char('\n'))));
        QVERIFY(!output.contains(said));
    } else {
        QVERIFY(image.isEmpty());
        QVERIFY2(output.contains(said), qPrintable(output.join(QLatin1Char('\n'))));
    }

    UserPrompt::clearRecorded();
    ShellHost::commandAction("Halvorix.ProjectInfo")->trigger();
    QCOMPARE(UserPrompt::recorded().size(), 1);
    ProjectInfoDialog shown(plant.project->projectTree());
    const QString report = shown.findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText().simplified();
    // The figure is what Build takes: a total it refuses shows beyond it.
    QVERIFY2(report.contains(QStringLiteral("Macro Memory Size : %1 of 16383").arg(total)), qPrintable(report));
}

// The macro dialog says where the text is typed how much the engine's macro memory holds,
// takes a text of that many bytes, and refuses a longer one with a box saying why: the
// dialog stays open and the block keeps its text.
void TestShellDeviceFit::macroDialogRefusesWhatItsFieldCannotHold()
{
    PlantProject plant(*m_host, QStringLiteral("longmacro"));
    QVERIFY(plant.isReady());
    bool accepted = false;
    ChildItem *macro = placeMacro(plant, QPointF(300, 600), QString(70000, QLatin1Char('x')), &accepted);
    QVERIFY(macro);
    QVERIFY(!accepted);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QVERIFY2(UserPrompt::recorded().first().informativeText.contains(
                 QStringLiteral("Macro: the text takes 70000 bytes. At most 16,383 bytes: the engine's macro memory "
                                "holds the texts of all the project's macro blocks together.")),
             qPrintable(UserPrompt::recorded().first().informativeText));
    QVERIFY(macro->blockText().isEmpty());
    const auto *limit = macro->dialog()->findChild<QLabel *>(QStringLiteral("macroLimit"));
    QVERIFY(limit && limit->isVisible());
    QCOMPARE(limit->text(), QStringLiteral("At most 16,383 bytes: the engine's macro memory holds the texts of all the "
                                           "project's macro blocks together."));
    macro->dialog()->reject();
    macro = placeMacro(plant, QPointF(600, 600), QString(16384, QLatin1Char('x')), &accepted);
    QVERIFY(macro);
    QVERIFY(!accepted);
    macro->dialog()->reject();
    QVERIFY(placeMacro(plant, QPointF(900, 600), QString(16383, QLatin1Char('x')), &accepted));
    QVERIFY(accepted);
}

// The macro dialog asks the rule Build asks: a character Latin-1 has no byte for is
// refused naming it, the dialog stays open and the block keeps its text; one it has is
// taken and built byte for byte.
void TestShellDeviceFit::macroDialogRefusesCharactersTheImageCannotHold()
{
    PlantProject plant(*m_host, QStringLiteral("latinmacro"));
    QVERIFY(plant.isReady());
    ProjectExplorer::SessionManager::setStartupProject(plant.project);
    bool accepted = false;
    ChildItem *macro = placeMacro(plant, QPointF(300, 600), QStringLiteral("/* \u015falter */"), &accepted);
    QVERIFY(macro);
    QVERIFY(!accepted);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QVERIFY2(UserPrompt::recorded().first().informativeText.contains(
                 QStringLiteral("Macro: \"\u015f\" cannot be kept: the device keeps one byte a character (Latin-1).")),
             qPrintable(UserPrompt::recorded().first().informativeText));
    QVERIFY(macro->blockText().isEmpty());
    macro->dialog()->reject();
    QVERIFY(placeMacro(plant, QPointF(600, 600), QStringLiteral("/* Schalter \u00fc */"), &accepted));
    QVERIFY(accepted);
    QVERIFY(Core::EditorManager::saveDocument(plant.editor->document()));
    QStringList output;
    const QByteArray image = buildImage(plant.project, &output);
    QVERIFY2(image.contains(QByteArray("/* Schalter \xFC */")), qPrintable(output.join(QLatin1Char('\n'))));
}

// A ladder rung the simulator cannot join (seventeen contacts into one coil) builds for a
// device that runs contacts and coils itself, and Build says the converter's reason with
// the rung; Start refuses with that reason, which says what to change; nothing is simulated.
void TestShellDeviceFit::simulatorSaysWhyTheEngineRefusesAnImage()
{
    const QString projectFile = m_host->copyProject(QStringLiteral("rungs"), QStringLiteral("widerung"));
    m_host->write(QStringLiteral("widerung/main.kvo"), CompileFixture::tooWideRungDiagram());
    LumaflwProject *project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    ProjectExplorer::SessionManager::setStartupProject(project);
    m_host->plugin->changeStartupProject(project);

    QStringList output;
    QVERIFY2(!buildImage(project, &output, ImageCheck::DeviceOnly).isEmpty(), qPrintable(output.join('\n')));
    const QString reason = QStringLiteral("main.kvo: Ladder element 101 has 17 predecessors; at most 16 can be joined. "
                                          "Split rung 1 so that at most 16 paths meet at one element.");
    QVERIFY2(output.join('\n').contains(reason + QStringLiteral(" The device runs the rung as drawn; the simulator "
                                                                "cannot.")),
             qPrintable(output.join('\n')));
    UserPrompt::clearRecorded();
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    simulationButton("startSim")->click();
    QVERIFY(!m_host->plugin->isSimulationActive());
    QVERIFY(simulationButton("startSim")->isEnabled());
    const QString why = QStringLiteral("The simulator cannot run the project as drawn: ") + reason;
    QCOMPARE(boxesWithCode(19).size(), 1);
    QVERIFY2(boxesWithCode(19).first().endsWith(why), qPrintable(boxesWithCode(19).first()));
    bool said = false;
    for (const QList<QVariant> &message : written)
        said = said || QTextDocumentFragment::fromHtml(message.first().toString()).toPlainText().contains(why);
    QVERIFY(said);
}

QTEST_MAIN(TestShellDeviceFit)
#include "tst_shell_devicefit.moc"
