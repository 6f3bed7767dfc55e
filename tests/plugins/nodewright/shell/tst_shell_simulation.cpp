#include "shellfixture.h"

#include "scene/arrow.h"
#include "scene/editorscene.h"
#include "scene/itemtypes.h"
#include "scene/linelabelwidget.h"
#include "shell/iodisplaywidget.h"

#include "engine/fbdengine.h"
#include "model/arrowloaddata.h"
#include "paintrecorder.h"
#include "platform/millisecondclock.h"

#include <coreplugin/messagemanager.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>

#include <projectexplorer/projectnodes.h>

// The project's image running in the PC engine on the plug-in clock.
class TestShellSimulation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void startFillsThePanel();
    void tilesAreNamedAsTheBlocks();
    void inputsDriveOutputs();
    void oneCyclePerTick();
    void feedbackLoopDoesNotStart();
    void brokenBuildDoesNotStart();
    void projectSwitchStopsTheRun();
    void viewingAnotherProjectKeepsTheRun();
    void ladderRungsRun();
    void ladderDiagramShowsTheRung();
    void buildIsTheSameWithTheDiagramOpen();
    void startPowersTheDeviceUpAfresh();

private:
    QList<IoDisplayWidget *> tiles(const char *grid) const;
    // The input tile of that name, or null.
    IoDisplayWidget *inputTile(const QString &name) const;
    // Opens a copy of a ladder fixture as the startup project, with its diagram in
    // the editor when asked, and starts the run.
    LumaflwProject *runLadder(const QString &name, Nodewright **editor = nullptr);
    // Stops the run, closes the editors and unloads the ladder project.
    void closeLadder(LumaflwProject *ladder);
    // Two engine cycles: an input switched before has reached the outputs.
    void runCycles();
    // One tick of the plug-in clock: editors repaint, the engine cycles, output tiles poll.
    void tick();
    // The output tile of that name, or null.
    IoDisplayWidget *outputTile(const QString &name) const;
    // What the item paints now.
    static std::unique_ptr<PaintRecorder> painted(QGraphicsItem *item);
    QPushButton *button(const char *name) const;
    std::unique_ptr<ShellHost> m_host;
    LumaflwProject *m_plant = nullptr;
};

void TestShellSimulation::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    m_plant = m_host->openProject(QStringLiteral("plant"), QStringLiteral("plant"));
    QVERIFY(m_plant);
}

void TestShellSimulation::cleanupTestCase()
{
    m_host.reset();
}

void TestShellSimulation::init()
{
    UserPrompt::startRecording();
    ProjectExplorer::SessionManager::setStartupProject(m_plant);
    m_host->plugin->changeStartupProject(m_plant);
}

void TestShellSimulation::cleanup()
{
    MillisecondClock::clearHook();
    if (m_host->plugin->isSimulationActive())
        m_host->plugin->stopSimulation();
    Core::EditorManager::closeAllEditors(false);
    UserPrompt::stopRecording();
}

QList<IoDisplayWidget *> TestShellSimulation::tiles(const char *grid) const
{
    auto *layout = m_host->plugin->simulationWidget()->findChild<QGridLayout *>(QLatin1String(grid));
    QList<IoDisplayWidget *> list;
    for (int i = 0; i < layout->count(); ++i)
        list.append(qobject_cast<IoDisplayWidget *>(layout->itemAt(i)->widget()));
    return list;
}

IoDisplayWidget *TestShellSimulation::inputTile(const QString &name) const
{
    for (IoDisplayWidget *tile : tiles("inListLayout"))
        if (tile->name() == name)
            return tile;
    return nullptr;
}

LumaflwProject *TestShellSimulation::runLadder(const QString &name, Nodewright **editor)
{
    LumaflwProject *ladder = m_host->openProject(QStringLiteral("ladder2"), name);
    if (!ladder)
        return nullptr;
    ProjectExplorer::SessionManager::setStartupProject(ladder);
    if (editor)
        *editor = ShellHost::openDiagram(QFileInfo(ladder->projectFilePath()).absolutePath()
                                         + QStringLiteral("/main.kvo"));
    button("startSim")->click();
    return ladder;
}

void TestShellSimulation::closeLadder(LumaflwProject *ladder)
{
    button("stopSim")->click();
    Core::EditorManager::closeAllEditors(false);
    ProjectExplorer::SessionManager::setStartupProject(m_plant);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(ladder);
}

void TestShellSimulation::runCycles()
{
    m_host->plugin->stepSimulation();
    m_host->plugin->stepSimulation();
}

void TestShellSimulation::tick()
{
    QVERIFY(QMetaObject::invokeMethod(m_host->plugin->clock(), "timeout"));
}

IoDisplayWidget *TestShellSimulation::outputTile(const QString &name) const
{
    for (IoDisplayWidget *tile : tiles("outListLayout"))
        if (tile->name() == name)
            return tile;
    return nullptr;
}

std::unique_ptr<PaintRecorder> TestShellSimulation::painted(QGraphicsItem *item)
{
    auto device = std::make_unique<PaintRecorder>();
    QPainter painter(device.get());
    item->paint(&painter, nullptr, nullptr);
    painter.end();
    return device;
}

QPushButton *TestShellSimulation::button(const char *name) const
{
    return m_host->plugin->simulationWidget()->findChild<QPushButton *>(QLatin1String(name));
}

void TestShellSimulation::startFillsThePanel()
{
    QVERIFY(button("startSim")->isEnabled());
    QVERIFY(!button("stopSim")->isEnabled());
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    button("startSim")->click();
    QVERIFY2(m_host->plugin->isSimulationActive(), qPrintable(UserPrompt::recorded().value(0).informativeText));
    QVERIFY(!button("startSim")->isEnabled());
    QVERIFY(button("stopSim")->isEnabled());
    QCOMPARE(m_host->plugin->clock()->interval(), 100);
    QVERIFY(m_host->plugin->clock()->isActive());
    QVERIFY(m_plant->isSimulating());
    QStringList lines;
    for (const QList<QVariant> &line : qAsConst(written))
        lines.append(line.at(0).toString());
    QVERIFY(lines.contains(QStringLiteral("<b><FONT COLOR=#FF0000> > Simulation started. </FONT></b><FONT COLOR=#000000>.</FONT>")));
    QStringList inputs;
    for (IoDisplayWidget *tile : tiles("inListLayout"))
        inputs.append(tile->name());
    QStringList outputs;
    for (IoDisplayWidget *tile : tiles("outListLayout"))
        outputs.append(tile->name());
    QCOMPARE(inputs.size(), 2);
    QVERIFY(inputs.at(0).startsWith(QStringLiteral("DI")));
    QCOMPARE(outputs.size(), 1);
    QVERIFY(outputs.at(0).startsWith(QStringLiteral("DQ")));

    button("stopSim")->click();
    QVERIFY(!m_host->plugin->isSimulationActive());
    QVERIFY(!m_host->plugin->clock()->isActive());
    QVERIFY(tiles("inListLayout").isEmpty());
    QVERIFY(tiles("outListLayout").isEmpty());
    QVERIFY(button("startSim")->isEnabled());
}

void TestShellSimulation::tilesAreNamedAsTheBlocks()
{
    // A name the user gave a block names its tile; a block without one keeps its
    // kind and channel.
    const QString file = m_host->copyProject(QStringLiteral("plant"), QStringLiteral("named"));
    QFile diagram(QFileInfo(file).absolutePath() + QStringLiteral("/main.kvo"));
    QVERIFY(diagram.open(QIODevice::ReadOnly));
    QByteArray xml = diagram.readAll();
    diagram.close();
    const QByteArray empty = "<customBlockName></customBlockName>";
    const int first = xml.indexOf(empty);
    QVERIFY(first > 0 && xml.lastIndexOf("<BlockType>28</BlockType>", first) > 0);
    xml.replace(first, empty.size(), "<customBlockName>Pump start</customBlockName>");
    QVERIFY(diagram.open(QIODevice::WriteOnly | QIODevice::Truncate));
    diagram.write(xml);
    diagram.close();
    LumaflwProject *named = ShellHost::openProjectFile(file);
    QVERIFY(named);
    ProjectExplorer::SessionManager::setStartupProject(named);
    button("startSim")->click();
    QVERIFY2(m_host->plugin->isSimulationActive(), qPrintable(UserPrompt::recorded().value(0).informativeText));
    QStringList inputs;
    for (IoDisplayWidget *tile : tiles("inListLayout"))
        inputs.append(QStringLiteral("%1=%2").arg(tile->name()).arg(tile->channel()));
    QCOMPARE(inputs, QStringList({QStringLiteral("Pump start=0"), QStringLiteral("DI1=1")}));
    QCOMPARE(outputTile(QStringLiteral("DQ0")) != nullptr, true);
    closeLadder(named);
}

void TestShellSimulation::inputsDriveOutputs()
{
    button("startSim")->click();
    QVERIFY(m_host->plugin->isSimulationActive());
    const QList<IoDisplayWidget *> inputs = tiles("inListLayout");
    IoDisplayWidget *lamp = tiles("outListLayout").value(0);
    QVERIFY(lamp);
    QCOMPARE(lamp->pictureName(), QStringLiteral(":/images/ledOff.png"));
    // The AND block lights the lamp once both inputs are on, a cycle later.
    for (IoDisplayWidget *input : inputs)
        input->checkBox()->click();
    QCOMPARE(vPtrPHYDI[inputs.at(0)->channel()], uint8_t(1));
    runCycles();
    lamp->checkDoutput();
    QCOMPARE(lamp->pictureName(), QStringLiteral(":/images/ledOn.png"));
    inputs.at(0)->checkBox()->click();
    QCOMPARE(vPtrPHYDI[inputs.at(0)->channel()], uint8_t(0));
    runCycles();
    lamp->checkDoutput();
    QCOMPARE(lamp->pictureName(), QStringLiteral(":/images/ledOff.png"));
}

void TestShellSimulation::oneCyclePerTick()
{
    button("startSim")->click();
    button("stopSim")->click();
    button("startSim")->click();
    QVERIFY(m_host->plugin->isSimulationActive());
    // The step hangs on the clock exactly once: one engine cycle per tick.
    QTimer *clock = m_host->plugin->clock();
    QVERIFY(QObject::disconnect(clock, &QTimer::timeout, m_host->plugin.get(), &NodewrightPlugin::stepSimulation));
    QVERIFY(!QObject::disconnect(clock, &QTimer::timeout, m_host->plugin.get(), &NodewrightPlugin::stepSimulation));
    QObject::connect(clock, &QTimer::timeout, m_host->plugin.get(), &NodewrightPlugin::stepSimulation);
}

void TestShellSimulation::feedbackLoopDoesNotStart()
{
    QByteArray loop = ShellHost::fixture(QStringLiteral("plant/main.kvo"));
    // The AND block feeds its own fourth input.
    loop.replace("    </ItemList>", "        <Item>\n            <ItemType>Arrow</ItemType>\n"
                                  "            <StartLineLabelId>-1</StartLineLabelId>\n"
                                  "            <StartItemBlockNo>10</StartItemBlockNo>\n"
                                  "            <EndItemBlockNo>10</EndItemBlockNo>\n"
                                  "            <InpConnectPoint>3</InpConnectPoint>\n"
                                  "            <OutConnectPoint>0</OutConnectPoint>\n        </Item>\n    </ItemList>");
    const QString projectFile = m_host->copyProject(QStringLiteral("plant"), QStringLiteral("loop"));
    QFile diagram(QFileInfo(projectFile).absolutePath() + QStringLiteral("/main.kvo"));
    QVERIFY(diagram.open(QIODevice::WriteOnly));
    diagram.write(loop);
    diagram.close();
    auto *project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    ProjectExplorer::SessionManager::setStartupProject(project);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    button("startSim")->click();
    QVERIFY(!m_host->plugin->isSimulationActive());
    QVERIFY(!m_host->plugin->clock()->isActive());
    QVERIFY(button("startSim")->isEnabled());
    QVERIFY(!button("stopSim")->isEnabled());
    bool feedbackBox = false;
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        feedbackBox = feedbackBox || record.text.contains(QStringLiteral("Error Code: 2"));
    QVERIFY(feedbackBox);
    for (const QList<QVariant> &line : qAsConst(written))
        QVERIFY(!line.at(0).toString().contains(QStringLiteral("Simulation started")));
    ProjectExplorer::SessionManager::setStartupProject(m_plant);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
}

void TestShellSimulation::brokenBuildDoesNotStart()
{
    const QString projectFile = m_host->copyProject(QStringLiteral("plant"), QStringLiteral("nobuild"));
    // A folder stands where the image goes, so the build cannot write it.
    QVERIFY(QDir(QFileInfo(projectFile).absolutePath()).mkpath(QStringLiteral("nobuild.bin")));
    auto *project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    ProjectExplorer::SessionManager::setStartupProject(project);
    UserPrompt::clearRecorded();
    button("startSim")->click();
    QVERIFY(!m_host->plugin->isSimulationActive());
    QVERIFY(!UserPrompt::recorded().isEmpty());
    QVERIFY(UserPrompt::recorded().last().text.contains(QStringLiteral("Error Code: 19")));
    ProjectExplorer::SessionManager::setStartupProject(m_plant);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
}

void TestShellSimulation::projectSwitchStopsTheRun()
{
    button("startSim")->click();
    QVERIFY(m_host->plugin->isSimulationActive());
    LumaflwProject *other = m_host->openProject(QStringLiteral("plant"), QStringLiteral("other"));
    ProjectExplorer::SessionManager::setStartupProject(other);
    QVERIFY(!m_host->plugin->isSimulationActive());
    QVERIFY(!m_plant->isSimulating());
    QVERIFY(!m_host->plugin->clock()->isActive());
    // Closing the current project while it runs ends the run too.
    button("startSim")->click();
    QVERIFY(m_host->plugin->isSimulationActive());
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(other);
    QVERIFY(!m_host->plugin->isSimulationActive());
    QVERIFY(tiles("inListLayout").isEmpty());
}

// Looking at another project's diagram while one runs: the run and its panel stay,
// the running project stays the startup project, and the tree offers no other one.
void TestShellSimulation::viewingAnotherProjectKeepsTheRun()
{
    LumaflwProject *other = m_host->openProject(QStringLiteral("plant"), QStringLiteral("viewed"));
    QVERIFY(other);
    Nodewright *own = ShellHost::openDiagram(m_host->dir.filePath(QStringLiteral("plant/main.kvo")));
    QVERIFY(own);
    QCOMPARE(ProjectExplorer::SessionManager::startupProject(), m_plant);
    button("startSim")->click();
    QVERIFY(m_host->plugin->isSimulationActive());
    const int inputs = tiles("inListLayout").size();
    QVERIFY(inputs > 0);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);

    Nodewright *viewed = ShellHost::openDiagram(m_host->dir.filePath(QStringLiteral("viewed/main.kvo")));
    QVERIFY(viewed);
    Core::EditorManager::activateEditor(own);
    Core::EditorManager::activateEditor(viewed);
    QCOMPARE(Core::EditorManager::currentEditor(), viewed);
    QCoreApplication::processEvents();
    QVERIFY(m_host->plugin->isSimulationActive());
    QVERIFY(m_plant->isSimulating());
    QVERIFY(m_host->plugin->clock()->isActive());
    QCOMPARE(tiles("inListLayout").size(), inputs);
    QCOMPARE(ProjectExplorer::SessionManager::startupProject(), m_plant);
    QCOMPARE(m_host->plugin->currentProject(), m_plant);
    for (const QList<QVariant> &line : qAsConst(written))
        QVERIFY(!line.at(0).toString().contains(QStringLiteral("Simulation stopped.")));
    std::unique_ptr<QMenu> menu(
        ProjectExplorer::ProjectExplorerPlugin::instance()->createContextMenu(other->rootProjectNode(), nullptr));
    for (QAction *action : menu->actions())
        QVERIFY(!action->text().startsWith(QStringLiteral("Set ")));

    // When the run ends, the project in front takes over.
    button("stopSim")->click();
    QVERIFY(!m_plant->isSimulating());
    QTRY_COMPARE(ProjectExplorer::SessionManager::startupProject(), other);
    QCOMPARE(m_host->plugin->currentProject(), other);
    Core::EditorManager::closeAllEditors(false);
    ProjectExplorer::SessionManager::setStartupProject(m_plant);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(other);
}

void TestShellSimulation::ladderRungsRun()
{
    LumaflwProject *ladder = runLadder(QStringLiteral("ladder2"));
    QVERIFY(ladder);
    QVERIFY2(m_host->plugin->isSimulationActive(), qPrintable(UserPrompt::recorded().value(0).informativeText));
    IoDisplayWidget *start = inputTile(QStringLiteral("DI0"));
    IoDisplayWidget *stop = inputTile(QStringLiteral("DI1"));
    QVERIFY(start && stop);
    // The lamps show the first scan from the Start on, before any tick: rung 2's
    // inverted contact lights DQ1.
    QVERIFY(outputTile(QStringLiteral("DQ0")) && outputTile(QStringLiteral("DQ1")));
    QCOMPARE(outputTile(QStringLiteral("DQ0"))->pictureName(), QStringLiteral(":/images/ledOff.png"));
    QCOMPARE(outputTile(QStringLiteral("DQ1"))->pictureName(), QStringLiteral(":/images/ledOn.png"));
    const auto lamps = [&] {
        runCycles();
        QString states;
        for (int channel : {0, 1})
            states += vPtrPHYDQ[channel] ? QLatin1Char('1') : QLatin1Char('0');
        return states;
    };
    // Rung 1: a contact on input 0 drives output 0; rung 2: an inverted contact on input 1 drives output 1.
    QCOMPARE(lamps(), QStringLiteral("01"));
    start->checkBox()->click();
    QCOMPARE(lamps(), QStringLiteral("11"));
    stop->checkBox()->click();
    QCOMPARE(lamps(), QStringLiteral("10"));
    start->checkBox()->click();
    QCOMPARE(lamps(), QStringLiteral("00"));
    closeLadder(ladder);
}

// In the running ladder diagram a wire is red while it carries 1: the wire from a
// contact that is on to its coil as much as the wire from the rail. A line label
// naming a contact shows whether the contact is on.
void TestShellSimulation::ladderDiagramShowsTheRung()
{
    Nodewright *editor = nullptr;
    LumaflwProject *ladder = runLadder(QStringLiteral("wires"), &editor);
    QVERIFY(ladder && editor);
    QVERIFY2(m_host->plugin->isSimulationActive(), qPrintable(UserPrompt::recorded().value(0).informativeText));
    QCOMPARE(editor->scene()->runState(), int(RunState::Simulation));
    IoDisplayWidget *start = inputTile(QStringLiteral("DI0"));
    QVERIFY(start);
    const QList<QGraphicsItem *> labels = editor->scene()->lineLabelItems();
    QCOMPARE(labels.size(), 1);
    auto *label = static_cast<LineLabelWidget *>(labels.first());
    QVERIFY(label->isBound());
    QCOMPARE(label->referencedBlock()->blockNo(), 100);
    // The wires of the scene by their ends, each as "start>end:colour"; then the texts
    // the label paints and the value it answers, with its kind.
    const auto shown = [&] {
        runCycles();
        QStringList states;
        for (QGraphicsItem *item : editor->scene()->items()) {
            if (item->type() != ItemType::Link)
                continue;
            auto *link = static_cast<Arrow *>(item);
            const QVector<PaintRecorder::Operation> path = painted(link)->operations(PaintRecorder::Path);
            const bool live = !path.isEmpty() && path.first().pen.color() == QColor(Qt::red);
            states.append(QStringLiteral("%1>%2:%3")
                              .arg(link->loadData()->startItemNo)
                              .arg(link->loadData()->endItemNo)
                              .arg(live ? QStringLiteral("red") : QStringLiteral("black")));
        }
        states.sort();
        int kind = -1;
        const QString value = label->valueText(RunState::Simulation, &kind);
        states.append(QStringLiteral("| %1 = %2/%3").arg(painted(label)->texts().join(QLatin1Char(' ')), value).arg(kind));
        return states.join(QLatin1Char(' '));
    };
    // Rung 1: a contact (100, labelled "Run") on input 0 to a coil (101); rung 2: an
    // inverted contact (102) on input 1 to a coil (103).
    QCOMPARE(shown(), QStringLiteral("100>101:black 102>103:red 65534>100:red 65534>102:red | >Run 0 = 0/0"));
    start->checkBox()->click();
    QCOMPARE(shown(), QStringLiteral("100>101:red 102>103:red 65534>100:red 65534>102:red | >Run 1 = 1/0"));
    start->checkBox()->click();
    QCOMPARE(shown(), QStringLiteral("100>101:black 102>103:red 65534>100:red 65534>102:red | >Run 0 = 0/0"));
    closeLadder(ladder);
}

// Build gives the same image whether the diagram is only in the project or open in
// the editor too.
void TestShellSimulation::buildIsTheSameWithTheDiagramOpen()
{
    // A project whose diagram has never been open.
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("built"));
    QVERIFY(project);
    ProjectExplorer::SessionManager::setStartupProject(project);
    const QString folder = m_host->dir.filePath(QStringLiteral("built"));
    const auto build = [&] {
        ShellHost::commandAction("ProjectExplorer.Build")->trigger();
        QFile image(folder + QStringLiteral("/built.bin"));
        return image.open(QIODevice::ReadOnly) ? image.readAll() : QByteArray();
    };
    QVERIFY(!Core::EditorManager::currentEditor());
    const QByteArray closed = build();
    QVERIFY(!closed.isEmpty());
    QVERIFY(ShellHost::openDiagram(folder + QStringLiteral("/main.kvo")));
    const QByteArray open = build();
    QCOMPARE(open.size(), closed.size());
    for (int i = 0; i < open.size(); ++i)
        if (open.at(i) != closed.at(i))
            QFAIL(qPrintable(QStringLiteral("byte %1: %2 open, %3 closed")
                                 .arg(i).arg(quint8(open.at(i))).arg(quint8(closed.at(i)))));
    QVERIFY(UserPrompt::recorded().isEmpty());
    Core::EditorManager::closeAllEditors(false);
    ProjectExplorer::SessionManager::setStartupProject(m_plant);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
}

// Every Start runs the program as a device powered up afresh: DI0 and DI1 through an
// AND into a 2 s On-Delay that drives DQ0. Switched on, DQ0 lights after 2 s; after
// Stop and Start, and at the first Start of another project with the same block
// numbers, the On-Delay and DQ0 are off from the first scan on, in the engine, on the
// panel and in the diagram.
void TestShellSimulation::startPowersTheDeviceUpAfresh()
{
    quint32 now = 100000;
    MillisecondClock::setHook([&now] { return now; });
    constexpr int Delay = 20;
    Nodewright *editor = nullptr;
    // On-Delay output, DQ0's array slot, DQ0's lamp and the wire from the On-Delay.
    const auto shown = [&] {
        IoDisplayWidget *lamp = outputTile(QStringLiteral("DQ0"));
        QString wire = QStringLiteral("none");
        for (QGraphicsItem *item : editor->scene()->items()) {
            if (item->type() != ItemType::Link)
                continue;
            auto *link = static_cast<Arrow *>(item);
            if (link->loadData()->startItemNo != Delay)
                continue;
            const QVector<PaintRecorder::Operation> path = painted(link)->operations(PaintRecorder::Path);
            wire = !path.isEmpty() && path.first().pen.color() == QColor(Qt::red) ? QStringLiteral("red")
                                                                                   : QStringLiteral("black");
        }
        return QStringLiteral("delay %1, DQ0 %2, lamp %3, wire %4")
            .arg(fbd_get_bits(Delay))
            .arg(vPtrPHYDQ ? int(vPtrPHYDQ[0]) : -1)
            .arg(lamp ? lamp->pictureName() : QStringLiteral("none"), wire);
    };
    const QString off = QStringLiteral("delay 0, DQ0 0, lamp :/images/ledOff.png, wire black");
    const QString on = QStringLiteral("delay 1, DQ0 1, lamp :/images/ledOn.png, wire red");
    // Both inputs on; 2 s later DQ0 is on.
    const auto switchOn = [&] {
        for (const QString &name : {QStringLiteral("DI0"), QStringLiteral("DI1")}) {
            IoDisplayWidget *input = inputTile(name);
            QVERIFY(input);
            input->checkBox()->click();
        }
        tick();
        tick();
        QCOMPARE(shown(), off);
        now += 1990;
        tick();
        QCOMPARE(shown(), off);
        now += 20;
        tick();
        tick();
        QCOMPARE(shown(), on);
    };
    const auto start = [&](LumaflwProject *project) {
        ProjectExplorer::SessionManager::setStartupProject(project);
        editor = ShellHost::openDiagram(QFileInfo(project->projectFilePath()).absolutePath()
                                        + QStringLiteral("/main.kvo"));
        QVERIFY(editor);
        button("startSim")->click();
        QVERIFY2(m_host->plugin->isSimulationActive(), qPrintable(UserPrompt::recorded().value(0).informativeText));
        QCOMPARE(editor->scene()->runState(), int(RunState::Simulation));
    };

    LumaflwProject *first = m_host->openProject(QStringLiteral("ondelay"), QStringLiteral("delayfirst"));
    QVERIFY(first);
    start(first);
    QCOMPARE(shown(), off);
    switchOn();

    button("stopSim")->click();
    QVERIFY(!m_host->plugin->isSimulationActive());
    button("startSim")->click();
    QVERIFY(m_host->plugin->isSimulationActive());
    QCOMPARE(shown(), off);
    for (int i = 0; i < 3; ++i) {
        now += 1000;
        tick();
        QCOMPARE(shown(), off);
    }
    // And it runs as the first time.
    switchOn();

    // Another project whose On-Delay has the same number.
    button("stopSim")->click();
    Core::EditorManager::closeAllEditors(false);
    LumaflwProject *second = m_host->openProject(QStringLiteral("ondelay"), QStringLiteral("delaysecond"));
    QVERIFY(second);
    start(second);
    QCOMPARE(shown(), off);
    now += 5000;
    tick();
    tick();
    QCOMPARE(shown(), off);

    button("stopSim")->click();
    Core::EditorManager::closeAllEditors(false);
    ProjectExplorer::SessionManager::setStartupProject(m_plant);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(second);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(first);
}

QTEST_MAIN(TestShellSimulation)
#include "tst_shell_simulation.moc"
