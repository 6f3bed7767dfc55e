/*
 * Connects the plug-in to the host and runs the simulation, the online view and the device link
 * for the startup project. initialize builds the modes, actions and wiring, and
 * extensionsInitialized adds sidebars and menu entries. changeStartupProject moves the signal
 * connections from one project to the next through wireProject. Signals from the project, its
 * communicator and the two forms then lead to the start and stop methods, which set the activity
 * flags that updateActions reads. Both runs use the one timer m_clock, and the start buttons are
 * enabled only while neither run is active.
 */
#include "shell/nodewrightplugin.h"

#include "ui_onlineform.h"
#include "ui_simuform.h"

#include "shell/blockpacksidebarwidgetfactory.h"
#include "shell/bsendwin.h"
#include "shell/connectionselectdialog.h"
#include "shell/diagramprintdialog.h"
#include "shell/editoroptions.h"
#include "shell/editorwizard.h"
#include "shell/gatetypessidebarwidgetfactory.h"
#include "shell/iodisplaywidget.h"
#include "shell/linelabelsidebar.h"
#include "shell/linelabelsidebarwidgetfactory.h"
#include "shell/mainwidget.h"
#include "shell/nodewright.h"
#include "shell/nodewrightfactory.h"
#include "shell/nodewrightwidget.h"
#include "shell/onlinemode.h"
#include "shell/onlineuiswitcher.h"
#include "shell/printicons.h"
#include "shell/projectinfodialog.h"
#include "shell/simulationmode.h"
#include "shell/simulatoruiswitcher.h"

#include "scene/conductorrouting.h"
#include "document/diagramfile.h"

#include "comm/intercommunicator.h"
#include "comm/onlineparser.h"
#include "comm/serialcommunicator.h"
#include "comm/tcpcommunicator.h"
#include "compiler/kvocompiler.h"
#include "engine/fbdengine.h"
#include "model/blockloaddata.h"
#include "model/eventlogger.h"
#include "model/gateconfigreader.h"
#include "model/genericgatedata.h"
#include "model/outputmessage.h"
#include "project/core/lumaflwprojectcore.h"
#include "model/programsettings.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "project/lumaflowmanager.h"
#include "project/dialogs/connectionprogressdialog.h"
#include "project/lumaflwproject.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/dialogs/sendingprogressdialog.h"
#include "userprompt/userprompt.h"

#include <coreplugin/actioncontainer.h>
#include <coreplugin/actionmanager.h>
#include <coreplugin/command.h>
#include <coreplugin/documentmanager.h>
#include <coreplugin/documentmodel.h>
#include <coreplugin/editormanager.h>
#include <coreplugin/icore.h>
#include <coreplugin/messagemanager.h>
#include <coreplugin/mimedatabase.h>
#include <coreplugin/modemanager.h>
#include <extensionsystem/pluginmanager.h>
#include <projectexplorer/session.h>

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QDesktopServices>
#include <QGridLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QLocale>
#include <QSettings>
#include <QUrl>

namespace {

NodewrightPlugin *s_instance = nullptr;

const char EditorContext[] = "Nodewright Context";
const char RunCommand[] = "ProjectExplorer.Run";
const char ProductFamily[] = "Halvorix";
const QString TurkishManual = QStringLiteral("https://lumaflow.example.invalid/manuals/programming-manual-tr.pdf");
const QString EnglishManual = QStringLiteral("https://lumaflow.example.invalid/manuals/programming-manual-en.pdf");

QStringList s_mimeTypeFiles = {QStringLiteral(":/Nodewright.mimetypes.xml"), QStringLiteral(":/TextEditor.mimetypes.xml")};

// Each number followed by a blank ("5 5 9 ").
QString spaced(const QList<int> &numbers)
{
    QString text;
    for (int number : numbers)
        text += QString::number(number) + QLatin1Char(' ');
    return text;
}

// The numbers separated by " ," with a blank after the last ("12 ,13 ,40 ").
QString listed(const QList<int> &numbers)
{
    QStringList parts;
    for (int number : numbers)
        parts.append(QString::number(number));
    return parts.join(QStringLiteral(" ,")) + QLatin1Char(' ');
}

// Cuts a locale name to its language: "tr_TR" gives "tr". Text shorter than three characters, such
// as "tr" or an empty setting, comes back unchanged.
QString languageOf(const QString &localeName)
{
    return localeName.size() >= 3 ? localeName.left(2) : localeName;
}

} // namespace

// What the plug-in registers with the host and the state of its two run modes.
class NodewrightPluginPrivate : public QObject
{
public:
    explicit NodewrightPluginPrivate(NodewrightPlugin *plugin)
        : m_plugin(plugin)
    {
    }

    NodewrightFactory *m_nodewrightFactory = nullptr;
    SimulationMode *m_simulationMode = nullptr;
    SimulatorUiSwitcher *m_simulatorUiSwitcher = nullptr;
    OnlineMode *m_onlineMode = nullptr;
    OnlineUISwitcher *m_onlineUiSwitcher = nullptr;
    NodewrightPlugin *m_plugin;
    QAction *m_connectAction = nullptr;
    QAction *m_sendBinaryAction = nullptr;
    QAction *m_printAction = nullptr;
    // The host's action, not owned here. It stays null when the host has no Run command, so it is
    // tested before use.
    QAction *m_runAction = nullptr;
    // Docked into the Simulation page, which owns it from then on.
    QPointer<QWidget> m_simuWidget;
    // Holds the pointers to the buttons and grids that setupUi placed in m_simuWidget; the widgets
    // themselves belong to that widget.
    std::unique_ptr<Ui::SimuForm> m_simuForm;
    QPointer<QWidget> m_onlineWidget;
    std::unique_ptr<Ui::OnlineForm> m_onlineForm;
    QPointer<BsendWin> m_sendBinaryWin; // the main window's
    // The two flags are set once a run has really started and cleared when it stops. They decide
    // which buttons are enabled and whether the startup project is held, so both of those are
    // refreshed after a flag changes.
    bool m_onlineActive = false;
    bool m_simulationActive = false;
};

NodewrightPlugin::NodewrightPlugin()
    : d(std::make_unique<NodewrightPluginPrivate>(this))
{
    s_instance = this;
    // Counts the time since the last values came in. It fires once when that time runs out, and
    // arriving values start it again; a timeout with no view active is ignored by endOnline.
    m_onlineSilence.setSingleShot(true);
    connect(&m_onlineSilence, &QTimer::timeout, this, [this] {
        endOnline(tr("The device sent no values for %1 ms.").arg(m_onlineSilence.interval()));
    });
}

NodewrightPlugin::~NodewrightPlugin()
{
    // Another instance may have taken the place since, so only the registered one clears it.
    if (s_instance == this)
        s_instance = nullptr;
    PrintIcons::releaseIcons();
    // A run that is still active holds the startup project; without this release the hold would
    // outlast the plug-in.
    if (d->m_simulationActive || d->m_onlineActive)
        ProjectExplorer::SessionManager::holdStartupProject(false);
    if (m_project)
        wireProject(false);
    // These were added with addObject, not as auto-released objects, so they are taken out of the
    // pool and deleted here. Removal comes first, or the pool would keep a pointer to a deleted
    // object. They can be null when initialize returned early.
    for (QObject *object : std::initializer_list<QObject *>{d->m_onlineMode, d->m_onlineUiSwitcher,
                                                           d->m_simulatorUiSwitcher, d->m_simulationMode})
        if (object) {
            ExtensionSystem::PluginManager::removeObject(object);
            delete object;
        }
    delete d->m_sendBinaryWin.data(); // unless the main window took it first
}

NodewrightPlugin *NodewrightPlugin::instance()
{
    return s_instance;
}

// Takes effect only when called before initialize, which is where the list is read.
void NodewrightPlugin::setMimeTypeFiles(const QStringList &files)
{
    s_mimeTypeFiles = files;
}

bool NodewrightPlugin::initialize(const QStringList &arguments, QString *errorString)
{
    Q_UNUSED(arguments)
    EventLogger::init();
    // The diagram writer reads the drawn paths of links through the editor.
    ConductorRouting::registerRouteReader();

    // Comes before the factory and the modes are made, so a file that cannot be added ends the
    // start-up with none of them registered. addMimeTypes receives errorString to fill in the
    // reason.
    for (const QString &file : qAsConst(s_mimeTypeFiles))
        if (!Core::MimeDatabase::addMimeTypes(file, errorString))
            return false;

    // The host deletes what it auto-releases, so no parent may delete it first.
    d->m_nodewrightFactory = new NodewrightFactory;
    addAutoReleasedObject(d->m_nodewrightFactory);

    addAutoReleasedObject(EditorOptions::instance());
    addAutoReleasedObject(new EditorWizard(0));
    addAutoReleasedObject(new EditorWizard(1));

    // Both run modes dock their control form under one key.
    const unsigned dockKey = unsigned(QDateTime::currentSecsSinceEpoch());
    // The switcher is built around the mode, and the control form is docked before the mode enters
    // the object pool, so whoever finds the mode there meets a finished page.
    d->m_simulationMode = new SimulationMode(this);
    d->m_simulatorUiSwitcher = new SimulatorUiSwitcher(d->m_simulationMode, this);
    d->m_simuWidget = new QWidget;
    d->m_simuForm = std::make_unique<Ui::SimuForm>();
    d->m_simuForm->setupUi(d->m_simuWidget);
    d->m_simulatorUiSwitcher->addDock(dockKey, d->m_simuWidget, Qt::BottomDockWidgetArea, true);
    addObject(d->m_simulationMode);
    addObject(d->m_simulatorUiSwitcher);
    d->m_onlineMode = new OnlineMode(this);
    d->m_onlineUiSwitcher = new OnlineUISwitcher(d->m_onlineMode, this);
    d->m_onlineWidget = new QWidget;
    d->m_onlineForm = std::make_unique<Ui::OnlineForm>();
    d->m_onlineForm->setupUi(d->m_onlineWidget);
    d->m_onlineUiSwitcher->addDock(dockKey, d->m_onlineWidget, Qt::BottomDockWidgetArea, true);
    addObject(d->m_onlineMode);
    addObject(d->m_onlineUiSwitcher);

    // The window belongs to the main window: it goes with it, and never keeps the IDE running.
    d->m_sendBinaryWin = new BsendWin(Core::ICore::mainWindow());
    // The listener may be called after the plug-in is gone; the guard is then null and the host
    // may close.
    const QPointer<NodewrightPlugin> guard(this);
    Core::ICore::addPreCloseListener([guard] { return !guard || guard->endTransferBeforeExit(); });
    connect(Core::ICore::instance(), &Core::ICore::coreAboutToClose, this, &NodewrightPlugin::closeLinkWindows);

    d->m_connectAction = new QAction(QIcon(QStringLiteral(":/images/disconnected.png")),
                                     tr("Connect/Disconnect Device"), this);
    d->m_connectAction->setObjectName(QStringLiteral("connectAction"));
    d->m_connectAction->setProperty("titledAction", true);
    d->m_connectAction->setProperty("heading", tr("Disconnected"));
    connect(d->m_connectAction, &QAction::triggered, this, &NodewrightPlugin::toggleDeviceConnection);
    Core::ModeManager::addAction(d->m_connectAction, 50);

    d->m_sendBinaryAction = new QAction(QIcon(QStringLiteral(":/images/Upload.png")), tr("Send Binary to Device"),
                                        this);
    d->m_sendBinaryAction->setObjectName(QStringLiteral("sendBinaryAction"));
    connect(d->m_sendBinaryAction, &QAction::triggered, this, &NodewrightPlugin::showSendBinaryWin);
    Core::ModeManager::addAction(d->m_sendBinaryAction, 90);

    // The editor prints through the host's Print command while a diagram has the focus.
    const Core::Id printId(Core::Constants::PRINT);
    if (Core::Command *print = Core::ActionManager::command(printId))
        Core::ActionManager::unregisterAction(print->action(), printId);
    d->m_printAction = new QAction(this);
    Core::ActionManager::registerAction(d->m_printAction, printId, Core::Context(Core::Id(EditorContext)));
    connect(d->m_printAction, &QAction::triggered, this, &NodewrightPlugin::printContents);

    // The host's own Run action: the command's proxy would follow it back.
    if (Core::Command *run = Core::ActionManager::command(Core::Id(RunCommand))) {
        d->m_runAction = run->actionForContext(Core::Id(Core::Constants::C_GLOBAL));
        if (!d->m_runAction)
            d->m_runAction = run->action();
    }
    m_messageManager = Core::MessageManager::instance();
    m_sessionManager = ProjectExplorer::SessionManager::instance();

    // The manager is looked up once, here, so it must already be in the object pool when this
    // plug-in initializes. Without it the plug-in still loads, but it hears neither of closed
    // projects nor of opened documents.
    if (auto *manager = ExtensionSystem::PluginManager::getObject<LumaflowManager>()) {
        connect(manager, &LumaflowManager::projectUnregistered, this, &NodewrightPlugin::removeSimuGuiForProject);
        connect(manager, &LumaflowManager::openedDocumentDetected, this, &NodewrightPlugin::registerOpenedDocument);
    } else
        Core::MessageManager::write(tr("Warning: the project manager was not found; diagrams are not bound "
                                       "to their projects."));
    if (m_sessionManager)
        connect(m_sessionManager, &ProjectExplorer::SessionManager::startupProjectChanged, this,
                &NodewrightPlugin::changeStartupProject);

    connect(d->m_simuForm->startSim, &QPushButton::clicked, this, &NodewrightPlugin::startSimulation);
    connect(d->m_simuForm->stopSim, &QPushButton::clicked, this, &NodewrightPlugin::stopSimulation);
    // Off until a project becomes current; changeStartupProject then calls updateActions, which
    // decides the button's state.
    d->m_simuForm->startSim->setEnabled(false);
    connect(d->m_onlineForm->startOnline, &QPushButton::clicked, this, &NodewrightPlugin::startOnline);
    connect(d->m_onlineForm->stopOnline, &QPushButton::clicked, this, &NodewrightPlugin::stopOnline);
    d->m_onlineForm->startOnline->setEnabled(false);

    PrintIcons::initIcons();
    // Uses the connect and send actions without testing them for null, so it has to follow their
    // creation above.
    updateRunActions();
    return true;
}

void NodewrightPlugin::extensionsInitialized()
{
    Core::DocumentManager::setLastVisitedDirectory(ProgramSettings::instance()->getWorkDir());
    addAutoReleasedObject(new GateTypesSidebarWidgetFactory);
    addAutoReleasedObject(new LineLabelSidebarWidgetFactory);
    addAutoReleasedObject(new BlockPackSidebarWidgetFactory);

    // One row per menu entry. member says which class field receives the new action, and the %1 in
    // idPattern is replaced by ProductFamily to form the command's id.
    struct MenuAction
    {
        QAction **member;
        QString text;
        const char *icon;
        const char *idPattern;
        const char *menu;
    };
    const MenuAction menuActions[] = {
        {&m_projectInfoAction, tr("S&how Project Info"), ":/qmakeprojectmanager/images/compmanager.png",
         "%1.ProjectInfo", Core::Constants::M_TOOLS},
        {&m_fixFileAction, tr("F&ix Broken File"), ":/qmakeprojectmanager/images/compmanager.png", "%1.FixProject",
         Core::Constants::M_TOOLS},
        {&m_helpAction, tr("&Programming Manual"), ":/core/images/category_help.png", "%1.Help",
         Core::Constants::M_HELP},
    };
    for (const MenuAction &entry : menuActions) {
        auto *action = new QAction(QIcon(QString::fromLatin1(entry.icon)), entry.text, this);
        *entry.member = action;
        const Core::Id id(QString::fromLatin1(entry.idPattern).arg(QLatin1String(ProductFamily)).toUtf8().constData());
        Core::Command *command = Core::ActionManager::registerAction(action, id);
        if (Core::ActionContainer *menu = Core::ActionManager::actionContainer(Core::Id(entry.menu)))
            menu->addAction(command);
    }
    // The startup project may have been set before these two actions existed, so they take their
    // state from it now; later changes come through changeStartupProject.
    m_projectInfoAction->setEnabled(m_project);
    m_fixFileAction->setEnabled(m_project);
    connect(m_helpAction, &QAction::triggered, this, &NodewrightPlugin::onhelp);
    connect(m_projectInfoAction, &QAction::triggered, this, &NodewrightPlugin::showProjectInfo);
    connect(m_fixFileAction, &QAction::triggered, this, &NodewrightPlugin::startFixFile);
}

// ---- startup project ----

void NodewrightPlugin::wireProject(bool connecting)
{
    // Works on m_project without testing it, so callers check it first. For a change of project it
    // must run with false while m_project is still the old one, and with true after m_project has
    // been replaced.
    InterCommunicator *communicator = m_project->communicator();
    ProjectDataTree *tree = m_project->projectTree();
    TcpCommunicator *tcp = communicator ? communicator->tcpcomm() : nullptr;
    SerialCommunicator *serial = communicator ? communicator->serialcomm() : nullptr;
    LumaflwProject *project = m_project;

    // Mirrors the connections made below one for one. A connection added there needs its
    // counterpart here, or the former project would go on driving the buttons and the console
    // after another has become current.
    if (!connecting) {
        if (serial && serial->onlineParser() && tree)
            disconnect(serial->onlineParser(), &OnlineParser::valuesParsed, tree,
                       &ProjectDataTree::updateRealtimeValues);
        if (tcp && tcp->onlineParser() && tree)
            disconnect(tcp->onlineParser(), &OnlineParser::valuesParsed, tree, &ProjectDataTree::updateRealtimeValues);
        for (OnlineParser *parser : {serial ? serial->onlineParser() : nullptr, tcp ? tcp->onlineParser() : nullptr})
            if (parser)
                disconnect(parser, &OnlineParser::valuesParsed, this, &NodewrightPlugin::onlineValuesArrived);
        if (communicator) {
            disconnect(communicator, &InterCommunicator::stateChanged, this, &NodewrightPlugin::connectionStateChanged);
            disconnect(communicator, &InterCommunicator::linkLost, this, &NodewrightPlugin::endOnline);
            disconnect(communicator, &InterCommunicator::transferRunningChanged, this,
                       &NodewrightPlugin::updateRunActions);
            disconnect(communicator, &InterCommunicator::transferRunningChanged, this, &NodewrightPlugin::updateActions);
        }
        if (tcp)
            disconnect(tcp, &TcpCommunicator::consoleMessage, this, &NodewrightPlugin::writeOnConsole);
        if (serial)
            disconnect(serial, &SerialCommunicator::consoleMessage, this, &NodewrightPlugin::writeOnConsole);
        disconnect(project, &LumaflwProject::updateLineLabelList, this, &NodewrightPlugin::updateLineLabelSideBars);
        disconnect(project, &LumaflwProject::loginChanged, this, &NodewrightPlugin::onLoginChanged);
        disconnect(project, &LumaflwProject::stopOnlinePlugin, this, &NodewrightPlugin::stopOnline);
        disconnect(project, &LumaflwProject::openEditorSelectItem, this, &NodewrightPlugin::onOpenEditorSelectItem);
        return;
    }
    if (serial && serial->onlineParser() && tree)
        connect(serial->onlineParser(), &OnlineParser::valuesParsed, tree, &ProjectDataTree::updateRealtimeValues);
    if (tcp && tcp->onlineParser() && tree)
        connect(tcp->onlineParser(), &OnlineParser::valuesParsed, tree, &ProjectDataTree::updateRealtimeValues);
    // Both parsers are connected whichever link is in use, because the user can switch between USB
    // and TCP later without the project being wired again. This connection only feeds the silence
    // timer; the values themselves reach the tree through the ones above.
    for (OnlineParser *parser : {serial ? serial->onlineParser() : nullptr, tcp ? tcp->onlineParser() : nullptr})
        if (parser)
            connect(parser, &OnlineParser::valuesParsed, this, &NodewrightPlugin::onlineValuesArrived,
                    Qt::UniqueConnection);
    if (communicator) {
        connect(communicator, &InterCommunicator::stateChanged, this, &NodewrightPlugin::connectionStateChanged);
        connect(communicator, &InterCommunicator::linkLost, this, &NodewrightPlugin::endOnline, Qt::UniqueConnection);
        // A transfer takes the link for itself, so its start and end change both the send and run
        // actions and the online start button; each update method covers one of these groups.
        connect(communicator, &InterCommunicator::transferRunningChanged, this, &NodewrightPlugin::updateRunActions,
                Qt::UniqueConnection);
        connect(communicator, &InterCommunicator::transferRunningChanged, this, &NodewrightPlugin::updateActions,
                Qt::UniqueConnection);
    }
    if (tcp)
        connect(tcp, &TcpCommunicator::consoleMessage, this, &NodewrightPlugin::writeOnConsole, Qt::UniqueConnection);
    if (serial)
        connect(serial, &SerialCommunicator::consoleMessage, this, &NodewrightPlugin::writeOnConsole,
                Qt::UniqueConnection);
    connect(project, &LumaflwProject::updateLineLabelList, this, &NodewrightPlugin::updateLineLabelSideBars);
    connect(project, &LumaflwProject::loginChanged, this, &NodewrightPlugin::onLoginChanged, Qt::UniqueConnection);
    connect(project, &LumaflwProject::stopOnlinePlugin, this, &NodewrightPlugin::stopOnline, Qt::UniqueConnection);
    connect(project, &LumaflwProject::openEditorSelectItem, this, &NodewrightPlugin::onOpenEditorSelectItem,
            Qt::UniqueConnection);
}

// Reads both flags, so it is called after they change, not before. The hold stays while either run
// is active.
void NodewrightPlugin::holdStartupWhileRunning()
{
    // Looking at another project's diagram leaves the running project in charge.
    ProjectExplorer::SessionManager::holdStartupProject(d->m_simulationActive || d->m_onlineActive);
}

void NodewrightPlugin::changeStartupProject(ProjectExplorer::Project *project)
{
    // A run belongs to its project: it ends before another project becomes current
    // (the project closes, or another is chosen while nothing holds the run's one).
    if (m_project && m_project != project) {
        // Both stop methods work through m_project, to notify the project and to reach its
        // communicator, so they must run before m_project is replaced.
        if (d->m_simulationActive)
            stopSimulation();
        if (d->m_onlineActive)
            stopOnline();
    }
    // Done while the old project's signals are still connected, so that the end of the transfer
    // can still update the buttons.
    if (m_project && m_project != project)
        endTransferOf(m_project);
    // Also done when the same project is announced again: it is unwired and wired afresh, which
    // keeps connections from being made twice and slots from running twice per signal.
    if (m_project)
        wireProject(false);
    // Null for no project and for a project of another kind. The update calls at the end then
    // switch off whatever needs a project.
    m_project = qobject_cast<LumaflwProject *>(project);
    // The startup signal is connected in initialize but the two menu actions are made in
    // extensionsInitialized, so a project can arrive before they exist.
    if (m_projectInfoAction)
        m_projectInfoAction->setEnabled(m_project);
    if (m_fixFileAction)
        m_fixFileAction->setEnabled(m_project);
    if (m_project) {
        wireProject(true);
        updateLineLabelSideBars();
    }
    updateActions();
    updateRunActions();
}

void NodewrightPlugin::endTransferOf(LumaflwProject *project)
{
    // Accepts a null project and a project without a communicator; in both cases there is nothing
    // to cancel.
    InterCommunicator *communicator = project ? project->communicator() : nullptr;
    if (communicator && communicator->transferRunning())
        communicator->cancelFileTransfer();
}

// The host's question before closing: true lets it close, false keeps it open. With no transfer
// running it agrees without asking; otherwise the transfer is cancelled only after the user has
// answered Yes.
bool NodewrightPlugin::endTransferBeforeExit()
{
    InterCommunicator *communicator = m_project ? m_project->communicator() : nullptr;
    if (!communicator || !communicator->transferRunning())
        return true;
    QString question = tr("A transfer with the device is running. End it and exit?");
    bool sending = false;
    // This call is made for its second argument, which tells whether the running transfer is an
    // upload to the device.
    communicator->transferRunning(nullptr, &sending);
    if (sending && communicator->comInterface() == ComSerial) {
        // Nothing on the USB line can end an upload: the device waits for the rest first.
        const int seconds = (communicator->serialcomm()->timings().deviceDropsUploadMs + 999) / 1000;
        question += tr("\n\nThe device keeps waiting for the rest of the file for %1 s after it ends; "
                       "wait that long before connecting to it again.")
                        .arg(seconds);
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Lumaflow"), question, QMessageBox::Yes | QMessageBox::No,
                    Core::ICore::mainWindow());
    // No is the default, so pressing Enter keeps both the IDE and the transfer running.
    box.setDefaultButton(QMessageBox::No);
    if (UserPrompt::exec(box) != QMessageBox::Yes)
        return false;
    communicator->cancelFileTransfer();
    return true;
}

void NodewrightPlugin::closeLinkWindows()
{
    if (d->m_sendBinaryWin)
        d->m_sendBinaryWin->close();
    // instance() is reached only when a dialog is known to be shown.
    if (SendingProgressDialog::isShown())
        SendingProgressDialog::instance()->closeAndDelete();
}

void NodewrightPlugin::updateLineLabelSideBars()
{
    // The factory is registered in extensionsInitialized; a project that becomes current before
    // that has no label lists to fill.
    if (!ExtensionSystem::PluginManager::getObject<LineLabelSidebarWidgetFactory>())
        return;
    const ProjectDataTree *tree = m_project ? m_project->projectTree() : nullptr;
    const QStringList names = tree ? tree->getavailableLLlist() : QStringList();
    for (LineLabelSidebar *sidebar : qAsConst(LineLabelSidebarWidgetFactory::sidebars))
        LineLabelSidebar::showLabels(sidebar->updateForEditor(), names);
}

void NodewrightPlugin::registerOpenedDocument(LumaflwProject *project, Core::IDocument *document)
{
    // The signal brings documents of any kind, and only diagrams are bound to a project.
    auto *diagram = qobject_cast<DiagramFile *>(document);
    if (!diagram)
        return;
    diagram->handOverTo(project);
    // The editor's project-bound commands (Find) follow the binding.
    for (Core::IEditor *editor : Core::EditorManager::documentModel()->editorsForDocument(document))
        if (auto *nodewright = qobject_cast<Nodewright *>(editor))
            nodewright->editorWidget()->mainWidget()->updateActions();
}

void NodewrightPlugin::onOpenEditorSelectItem(BlockProperty property, int value)
{
    if (!m_project)
        return;
    // Stays null for any other property and when no editor is found; the cast below then yields
    // null and nothing is selected.
    Core::IEditor *editor = nullptr;
    if (property == BLOCK_NO)
        editor = m_project->getEditorContainingBlock(value);
    else if (property == LINE_LABEL)
        editor = m_project->getEditorContainingLLabel(value);
    // selectItem compares with the plain numbers 0 and 3, so BLOCK_NO and LINE_LABEL must keep
    // those values.
    if (auto *diagram = qobject_cast<Nodewright *>(editor))
        diagram->selectItem(int(property), value);
}

void NodewrightPlugin::writeOnConsole(const QString &text, const QString &colour)
{
    // arg with two strings fills both places in a single pass, so a "%1" inside the text is
    // printed as it stands and not taken for a place to fill.
    Core::MessageManager::writeHtml(QStringLiteral("<b><FONT COLOR=%1>%2</FONT></b>").arg(colour, text),
                                    Core::MessageManager::WithFocus);
}

void NodewrightPlugin::onhelp()
{
    // The language chosen for the IDE goes before the system's. With that setting empty, a system
    // locale of "tr_TR" gives "tr" and opens the Turkish manual; any language other than "tr"
    // opens the English one.
    QString language = languageOf(Core::ICore::settings()->value(QStringLiteral("General/OverrideLanguage")).toString());
    if (language.size() < 2)
        language = languageOf(QLocale().name());
    QDesktopServices::openUrl(QUrl(language == QLatin1String("tr") ? TurkishManual : EnglishManual));
}

// ---- device link ----

void NodewrightPlugin::connectionStateChanged(CommunicatorState state)
{
    d->m_connectAction->setEnabled(state != CommConnecting);
    updateConnectIcon();
    updateRunActions();
    updateActions();
}

void NodewrightPlugin::onLoginChanged(bool loggedIn)
{
    // Stored before updateConnectIcon runs, because that method reads the flag from the tree to
    // choose between the locked and the unlocked picture.
    if (m_project && m_project->projectTree())
        m_project->projectTree()->loggedIn = loggedIn;
    updateConnectIcon();
    updateRunActions();
}

// Sending and running need a project tree, a connected link, a device that matches the project and
// no transfer under way, all at once. Without a project both pointers below are null and the two
// actions go off.
void NodewrightPlugin::updateRunActions()
{
    d->m_connectAction->setEnabled(m_project);
    const ProjectDataTree *tree = m_project ? m_project->projectTree() : nullptr;
    const InterCommunicator *communicator = m_project ? m_project->communicator() : nullptr;
    // One transfer per link: nothing is sent while another holds it.
    const bool ready = tree && communicator && communicator->isConnected() && tree->deviceMatchesProject()
                       && !communicator->transferRunning();
    d->m_sendBinaryAction->setEnabled(ready);
    if (d->m_runAction)
        d->m_runAction->setEnabled(ready);
}

// ---- simulation ----

QWidget *NodewrightPlugin::simulationWidget() const
{
    // A QPointer, so this gives null before initialize has made the widget and again after the
    // page that owns it has been deleted.
    return d->m_simuWidget;
}

bool NodewrightPlugin::isSimulationActive() const
{
    return d->m_simulationActive;
}

void NodewrightPlugin::updateActions()
{
    // Until initialize has set up both forms there are no buttons to update.
    if (!d->m_simuForm || !d->m_onlineForm)
        return;
    // The two runs exclude each other, so either flag disables both start buttons, while each stop
    // button follows its own flag. The online view also needs a connected link that no transfer is
    // using.
    d->m_simuForm->startSim->setEnabled(m_project && !d->m_onlineActive && !d->m_simulationActive);
    d->m_simuForm->stopSim->setEnabled(d->m_simulationActive);
    const InterCommunicator *communicator = m_project ? m_project->communicator() : nullptr;
    d->m_onlineForm->startOnline->setEnabled(m_project && communicator && communicator->isConnected()
                                             && !communicator->transferRunning() && !d->m_onlineActive
                                             && !d->m_simulationActive);
    d->m_onlineForm->stopOnline->setEnabled(d->m_onlineActive);
}

// Only asks for the build. The engine is loaded and started in startBuiltSimulation once the
// result is in, so a return from here does not mean that a simulation is running.
void NodewrightPlugin::startSimulation()
{
    if (!m_project || d->m_simulationActive) {
        updateActions();
        return;
    }
    // A device that does not take the diagrams' blocks is not simulated either.
    if (!m_project->core()->readyToLoad()) {
        updateActions();
        return;
    }
    // The build may wait for the project file to be read; the start follows its result
    // while the project is still the current one.
    const QPointer<NodewrightPlugin> self(this);
    // Remembers which project the build was asked for. If another one has become current by the
    // time the result arrives, or either object is gone, the result is dropped.
    const QPointer<LumaflwProject> project(m_project);
    m_project->requestBuild([self, project](bool built) {
        if (self && project && project == self->m_project)
            self->startBuiltSimulation(built);
    });
}

void NodewrightPlugin::startBuiltSimulation(bool built)
{
    // Tested again although the button was enabled at the click: the build may have taken a while,
    // and another run can have started in the meantime.
    if (d->m_simulationActive || d->m_onlineActive) {
        updateActions();
        return;
    }
    if (!built) {
        m_project->core()->showBuildFailed();
        return;
    }
    // The common way out for a refused start: the reason goes to the console as escaped text and
    // to the message list as it is, and the buttons are refreshed. The activity flag has not been
    // set at that point.
    const auto refuse = [this](const QString &why) {
        Core::MessageManager::writeHtml(LumaflwProjectCore::coloured(QStringLiteral("#FF0000"), why.toHtmlEscaped()),
                                        Core::MessageManager::WithFocus);
        OutputMessage::errorMessage(19, QLatin1String("\n") + why);
        updateActions();
    };
    // A rung the build could not convert for the engine is not simulated: the reason
    // the build gave says what to change.
    const QStringList unconverted = m_project->core()->simulatorProblems();
    if (!unconverted.isEmpty()) {
        refuse(tr("The simulator cannot run the project as drawn: %1").arg(unconverted.join(QLatin1Char(' '))));
        return;
    }
    // A start powers the simulated device up afresh: no value is left from an earlier
    // run or from another project's image.
    fbd_clear_values();
    // The old values are cleared first and the image is loaded second. Any result other than
    // FbdLoaded ends the start before the first cycle.
    const int loaded = NetLoadsNetworks();
    if (loaded != FbdLoaded) {
        // An image the engine refuses is never cycled; the loader's reason is said, and
        // for a block the engine cannot run, which block to take out.
        const int failing = fbd_get_error_block();
        QString why = tr("The simulator cannot load the image: %1 (result %2, block %3).")
                          .arg(QString::fromLatin1(fbd_load_result_text(loaded)))
                          .arg(loaded)
                          .arg(failing);
        const ProjectDataTree *tree = m_project->projectTree();
        // Only this one result points at a block type the engine does not run, so only then is the
        // block looked up for the longer advice. For other results, or a number the tree does not
        // know, the general message stands alone.
        const BlockLoadData_t *block = loaded == FbdErrCannotLoad && tree ? tree->getBlock(failing) : nullptr;
        if (block) {
            // The type may be missing from the gate configuration; the message then shows its
            // number in place of a name.
            const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(block->blockType());
            why += QLatin1Char(' ')
                   + tr("Block %1 (%2) in %3 is of a type the simulator does not run: remove it, or replace it "
                        "with blocks the simulator runs, to simulate the project.")
                         .arg(failing)
                         .arg(gate ? gate->blockName : QString::number(block->blockType()))
                         .arg(QFileInfo(tree->getFileNameContainingBlock(failing)).fileName());
        }
        refuse(why);
        return;
    }
    // Taking the connection off first keeps it single: with two, each tick of the clock would run
    // two engine cycles.
    disconnect(&m_clock, &QTimer::timeout, this, &NodewrightPlugin::stepSimulation);
    connect(&m_clock, &QTimer::timeout, this, &NodewrightPlugin::stepSimulation);
    // The first cycle runs before the clock starts, as a trial. A negative result means the engine
    // stopped at a block: the step is disconnected again, the flag stays false and the user is led
    // to that block.
    if (fbd_cycle_network() < 0) {
        disconnect(&m_clock, &QTimer::timeout, this, &NodewrightPlugin::stepSimulation);
        const int failing = fbd_get_error_block();
        // The box shows even when no diagram holds the block.
        m_project->openeEditorContainingBlock(failing);
        m_project->emitDiagramError(failing);
    } else {
        updateSimuGuiForProject(m_project);
        // One engine cycle every 100 ms, about ten a second. The tiles are built beforehand and
        // receive this same clock.
        m_clock.start(100);
        m_project->setStartSimulation();
        Core::MessageManager::writeHtml(QStringLiteral("<b><FONT COLOR=#FF0000> > %1</FONT></b><FONT COLOR=#000000>.</FONT>")
                                            .arg(tr("Simulation started. ")),
                                        Core::MessageManager::Silent);
        // Set only on the successful path, and before the two calls that read it.
        d->m_simulationActive = true;
        holdStartupWhileRunning();
    }
    updateActions();
}

void NodewrightPlugin::stepSimulation()
{
    fbd_cycle_network();
}

void NodewrightPlugin::stopSimulation()
{
    Core::MessageManager::writeHtml(
        QStringLiteral("<b><FONT COLOR=#FF0000> > %1</FONT></b>").arg(tr("Simulation stopped.")),
        Core::MessageManager::Silent);
    // Stopping also has to work without a current project; the clock, the tiles and the flag are
    // then still reset.
    if (m_project)
        m_project->setStopSimulation();
    // The tiles were built on records of the loaded image and on m_clock, so they do not outlive
    // the run.
    clearSimuGui();
    m_clock.stop();
    // The online view uses the same clock. Were the step left connected, the engine would be
    // cycled during online viewing.
    disconnect(&m_clock, &QTimer::timeout, this, &NodewrightPlugin::stepSimulation);
    // Cleared before the next two calls, which read it to release the startup project and to
    // enable the start buttons.
    d->m_simulationActive = false;
    holdStartupWhileRunning();
    updateActions();
}

void NodewrightPlugin::updateSimuGuiForProject(LumaflwProject *project)
{
    ProjectDataTree *tree = project ? project->projectTree() : nullptr;
    if (!tree)
        return;
    // Collected over all diagrams of the project, because the engine runs them as one image.
    // Entries without a diagram are skipped.
    QList<BlockLoadData_t *> blocks;
    for (ProjectData *diagram : qAsConst(*tree->getData()))
        if (diagram)
            blocks += *diagram->getBlocks();
    // Tiles of an earlier run go first; the positions below are counted from what the grids hold,
    // so leftovers would shift the new ones.
    clearSimuGui();

    for (BlockLoadData_t *block : qAsConst(blocks)) {
        // The loaded image's record: the build gives the I/O blocks their channels there.
        FBlock_t *record = block->blockNo() >= 0 ? fbd_get_block(&vPLCMain, quint16(block->blockNo())) : nullptr;
        // The number was tested for being negative before the cast, which would otherwise turn -1
        // into 65535. Blocks for which the engine has no record get no tile.
        if (!record)
            continue;
        const int type = record->fbdType;
        // Blocks of these three types get no tile; their value in the engine is set to 0 instead.
        if (type == 0 || type == 22 || type == 43) {
            fbd_update_blockvalue(record->blockNo, 0.0f);
            continue;
        }
        if (!IoDisplayWidget::hasTile(type))
            continue;
        auto *widget = new IoDisplayWidget(record, &m_clock);
        // Named as the diagram shows the block: the name the user gave it.
        widget->setName(block->customBlockName.isEmpty() ? widget->defaultName() : block->customBlockName);
        QGridLayout *grid = widget->isInput() ? d->m_simuForm->inListLayout : d->m_simuForm->outListLayout;
        // Places the tiles five to a row in the order of the blocks. With seven tiles already
        // there, n is 7 and the next goes to row 1, column 2, both counted from 0. This relies on
        // the grid holding nothing but tiles.
        const int n = grid->count();
        grid->addWidget(widget, n / 5, n % 5);
    }
}

void NodewrightPlugin::clearSimuGui()
{
    // takeAt(0) moves the remaining items up, so index 0 is asked for until the grid is empty and
    // returns null.
    for (QGridLayout *grid : {d->m_simuForm->inListLayout, d->m_simuForm->outListLayout})
        while (QLayoutItem *item = grid->takeAt(0)) {
            // A layout item does not own its widget, so both are deleted, the widget first because
            // it is reached through the item.
            delete item->widget();
            delete item;
        }
}

void NodewrightPlugin::removeSimuGuiForProject(LumaflwProject *project)
{
    // Another project being closed leaves the current run and its tiles alone.
    if (project != m_project)
        return;
    // The run ends with its project.
    if (d->m_simulationActive)
        stopSimulation();
    if (d->m_onlineActive)
        stopOnline();
    // stopSimulation has already cleared the tiles if a simulation was running; this covers the
    // other cases and does nothing on empty grids.
    clearSimuGui();
}

// ---- online view ----

QWidget *NodewrightPlugin::onlineWidget() const
{
    return d->m_onlineWidget;
}

bool NodewrightPlugin::isOnlineActive() const
{
    return d->m_onlineActive;
}

QAction *NodewrightPlugin::connectAction() const
{
    return d->m_connectAction;
}

QAction *NodewrightPlugin::sendBinaryAction() const
{
    return d->m_sendBinaryAction;
}

void NodewrightPlugin::updateConnectIcon()
{
    const InterCommunicator *communicator = m_project ? m_project->communicator() : nullptr;
    const ProjectDataTree *tree = m_project ? m_project->projectTree() : nullptr;
    // The starting values for no project, no communicator and no link; only a connected link
    // replaces them.
    QString icon = QStringLiteral(":/images/disconnected.png");
    QString heading = tr("Disconnected");
    if (communicator && communicator->isConnected()) {
        const bool loggedIn = tree && tree->loggedIn;
        const QString link = communicator->comInterface() != ComSerial ? QStringLiteral("ethernet") : QStringLiteral("usb");
        // Builds one of four picture names from link and login: a USB link that is not logged in
        // gives "usb_checked_locked.png" and the heading "Logged Out". Each link other than
        // ComSerial counts as ethernet. Renaming a picture means changing this pattern as well.
        icon = QStringLiteral(":/images/%1_checked_%2.png").arg(link, loggedIn ? QStringLiteral("unlocked") : QStringLiteral("locked"));
        heading = loggedIn ? tr("Logged In") : tr("Logged Out");
    }
    d->m_connectAction->setIcon(QIcon(icon));
    d->m_connectAction->setProperty("heading", heading);
}

void NodewrightPlugin::startOnline()
{
    if (!m_project)
        return;
    Core::MessageManager::writeHtml(tr("<b><FONT COLOR=#0000FF> > Preparing for online viewing</FONT></b>"),
                                    Core::MessageManager::Flash);
    QMessageBox box(QMessageBox::Warning, tr("Online View Mode"),
                    tr("Warning! : The active project and the project in the device should be identical\n"
                       "Do you want to continue?"),
                    QMessageBox::Ok | QMessageBox::Cancel, d->m_onlineWidget);
    // Cancel is the default, so pressing Enter does not start a view against a device that may
    // hold another project.
    box.setDefaultButton(QMessageBox::Cancel);
    if (UserPrompt::exec(box) == QMessageBox::Ok) {
        startOnline2();
        return;
    }
    Core::MessageManager::writeHtml(
        QStringLiteral("<b><FONT COLOR=#FF0000> > %1</FONT></b>").arg(tr("Online viewing cancelled.")),
        Core::MessageManager::Flash);
}

void NodewrightPlugin::startOnline2()
{
    // The project is looked up again because it may have changed or closed while the question was
    // open.
    InterCommunicator *communicator = m_project ? m_project->communicator() : nullptr;
    if (!communicator)
        return;
    // Emptied before the device starts to send, so values of an earlier view do not mix with the
    // new ones.
    if (ProjectDataTree *tree = m_project->projectTree())
        tree->clearOnlineBuffer();
    // The entries of the list must be plain numbers, since toInt gives 0 for text with a unit.
    const int period = d->m_onlineForm->freqCombo->currentText().toInt();
    const bool overUsb = communicator->comInterface() == ComSerial;
    // The view shares the link with nothing that holds it; a refusal is the link's one line.
    const bool held = communicator->holdAgainst(InterCommunicator::LinkUse::OnlineView).kind != LinkHold::None;
    // held was read before this attempt, so it tells whether the link was already taken and not
    // what the attempt made of it.
    const bool started = communicator->startOnlineView(period);
    // The link has already said why it refuses, so only the buttons are refreshed; a failure with
    // a free link is reported below.
    if (!started && held) {
        updateActions();
        return;
    }
    if (!started) {
        const QString failure = overUsb ? tr("Cannot start online viewing over USB. Check your connection settings")
                                        : tr("Cannot start online viewing over TCP. Check your connection settings");
        Core::MessageManager::writeHtml(QStringLiteral("<b><FONT COLOR=#FF0000> > %1</FONT></b>").arg(failure),
                                        Core::MessageManager::WithFocus);
        updateActions();
        return;
    }
    const QString success = overUsb ? tr(": Online viewing  over USB started.") : tr(": Online viewing over TCP started.");
    Core::MessageManager::writeHtml(QStringLiteral("<b><FONT COLOR=#CC3300> > </FONT></b><b><FONT COLOR=#CC3300>%1"
                                                   "</FONT></b><b><FONT COLOR=#0000FF> %2</FONT></b>")
                                        .arg(m_project->projectFilePath().toHtmlEscaped(), success),
                                    Core::MessageManager::WithFocus);
    // Set only after the link has accepted the view. Values that arrive earlier do not touch the
    // silence timer, because onlineValuesArrived tests this flag.
    d->m_onlineActive = true;
    holdStartupWhileRunning();
    // Ticks at the period asked of the device.
    m_clock.start(d->m_onlineForm->freqCombo->currentText().toInt());
    startOnlineSilence();
    m_project->setStartOnline();
    updateActions();
}

void NodewrightPlugin::stopOnline()
{
    // Stopped before the link is told, so the timer cannot report a silence that comes from the
    // stop itself.
    m_onlineSilence.stop();
    // A link that is gone is not told to stop.
    if (m_project)
        if (InterCommunicator *communicator = m_project->communicator())
            if (communicator->isConnected())
                communicator->stopOnlineView();
    m_clock.stop();
    if (m_project)
        m_project->setStopOnline();
    d->m_onlineActive = false;
    holdStartupWhileRunning();
    updateActions();
}

// A value above 0 replaces the computed limit, and 0 or less brings it back. A running view takes
// the change at once and its waiting time starts over.
void NodewrightPlugin::setOnlineSilenceMs(int ms)
{
    m_onlineSilenceMs = ms;
    if (d->m_onlineActive)
        startOnlineSilence();
}

void NodewrightPlugin::startOnlineSilence()
{
    const int period = d->m_onlineForm->freqCombo->currentText().toInt();
    // Allows three missed periods but no less than the floor: a period of 1000 ms gives 3000 ms,
    // unless OnlineSilenceFloorMs is higher. A limit set through setOnlineSilenceMs is taken as it
    // is.
    m_onlineSilence.start(m_onlineSilenceMs > 0 ? m_onlineSilenceMs : qMax(3 * period, int(OnlineSilenceFloorMs)));
}

void NodewrightPlugin::onlineValuesArrived()
{
    // start() without an argument begins the wait again with the interval last set by
    // startOnlineSilence.
    if (d->m_onlineActive)
        m_onlineSilence.start();
}

void NodewrightPlugin::endOnline(const QString &why)
{
    // Both a lost link and the silence timer lead here, possibly one after the other. The second
    // finds the flag cleared and writes no second message.
    if (!d->m_onlineActive)
        return;
    stopOnline();
    const QString line = tr("Online viewing ended. %1").arg(why);
    Core::MessageManager::writeHtml(QStringLiteral("<b><FONT COLOR=#FF0000> > %1</FONT></b>").arg(line.toHtmlEscaped()),
                                    Core::MessageManager::WithFocus);
}

void NodewrightPlugin::toggleDeviceConnection()
{
    InterCommunicator *communicator = m_project ? m_project->communicator() : nullptr;
    if (!communicator)
        return;
    auto *progress = new ConnectionProgressDialog;
    progress->setCommunicator(communicator);
    progress->reset();
    ConnectionSelectDialog chooser(m_project);
    // Read once before anything changes: it decides whether this click closes the link or opens
    // one.
    const bool wasConnected = communicator->isConnected();
    d->m_connectAction->setEnabled(false);
    // Comes before the disconnection, because stopOnline tells the device to stop only while the
    // link is still connected.
    if (d->m_onlineActive)
        stopOnline();
    if (wasConnected) {
        progress->setNotification(tr("Closing connection"));
        progress->enableCancel(false);
        progress->show();
        communicator->disconnectFromdevice();
        // The login ends with the link. The flag is cleared first and the signal then passes the
        // change on, among others to onLoginChanged, which redraws the icon.
        if (ProjectDataTree *tree = m_project->projectTree())
            tree->loggedIn = false;
        emit m_project->loginChanged(false);
    } else if (UserPrompt::exec(chooser) == QDialog::Accepted) {
        // The interface is set first, because connectToDevice is given only the port.
        communicator->setComInterface(ComInterface(chooser.interfaceType()));
        if (chooser.interfaceType() == ComTcp) {
            progress->setNotification(tr("Connecting to device over TCP socket"));
        } else {
            progress->setNotification(tr("Connecting to device over USB port"));
            // Cancel is switched off for a USB connection; for TCP it is left as it is.
            progress->enableCancel(false);
        }
        progress->show();
        communicator->connectToDevice(ConnectionSelectDialog::portOfEntry(chooser.portName()));
    } else {
        // The user closed the chooser, so the progress dialog made above was not shown and is
        // disposed of here.
        progress->closeAndDelete();
        // Nothing to connect: the action is free again.
        d->m_connectAction->setEnabled(true);
    }
    updateConnectIcon();
    updateRunActions();
    updateActions();
}

BsendWin *NodewrightPlugin::sendBinaryWindow() const
{
    return d->m_sendBinaryWin.data();
}

void NodewrightPlugin::showSendBinaryWin()
{
    InterCommunicator *communicator = m_project ? m_project->communicator() : nullptr;
    if (!communicator)
        return;
    // Set each time the window is shown, because the startup project, and with it the
    // communicator, may have changed since the last time.
    d->m_sendBinaryWin->setCommunicator(communicator);
    // Beside the IDE, not above it: the transfer it starts runs for as long as the
    // device takes, and its dialog's Cancel must stay within reach.
    d->m_sendBinaryWin->show();
    d->m_sendBinaryWin->raise();
    d->m_sendBinaryWin->activateWindow();
}

void NodewrightPlugin::showProjectInfo()
{
    if (!m_project)
        return;
    ProjectInfoDialog dialog(m_project->projectTree());
    UserPrompt::exec(dialog);
}

void NodewrightPlugin::printContents()
{
    // Goes by the editor in front, not by the startup project; with an editor of another kind
    // nothing is printed.
    auto *editor = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    if (!editor)
        return;
    DiagramPrintDialog job(editor->scene(), nullptr);
    job.setDocumentName(editor->title());
    // The title serves both as the name of the print job and as the base for a file name.
    job.setFileBaseName(editor->title());
    job.runPrintJob();
}

// Repairs what can be repaired without the user and reports the rest. Loopbacks are fixed first,
// through a merged model, then block numbers; duplicate outputs and line labels are only listed.
// After that the repairs are saved, the open diagrams are redrawn and the whole report is shown in
// one box.
void NodewrightPlugin::startFixFile()
{
    ProjectDataTree *tree = m_project ? m_project->projectTree() : nullptr;
    if (!tree)
        return;
    LumaflwProjectCore *core = m_project->core();
    // Diagrams changed on disk are read again first (open ones as their editors take
    // the change): the repairs are made in, and written into, what the files hold now.
    if (!m_project->takeFilesAsTheyAreNow())
        return;
    // The merged model shares the diagrams' records: repairs through it reach the diagrams.
    ProjectData *merged = KvoCompiler::mergeProjectData(*tree->getData());
    QString report;

    const QList<int> loopBacks = merged->fixLoopBackError();
    // Collected now, while the numbers returned by the repair still find their blocks: the
    // renumbering below can change them. The report line likewise gives the numbers from before
    // the renumbering.
    QList<const BlockLoadData_t *> repaired;
    for (int number : loopBacks)
        if (const BlockLoadData_t *block = merged->getBlock(number))
            repaired.append(block);
    if (!loopBacks.isEmpty())
        report += tr("Some loopback errors fixed for blocks: %1 \n").arg(spaced(loopBacks));
    // The pointers in repaired are used after this, so clearing and deleting the merged model must
    // leave the shared records alone.
    merged->clear();
    delete merged;
    core->keepRepairs(repaired);

    QList<BlockLoadData_t *> renumberedBlocks;
    // Renumbering follows the loopback repair and fills renumberedBlocks, which later tells
    // whether the open diagrams need redrawing.
    QList<int> renumbered = core->fixBlockNoError(&renumberedBlocks);
    // A number the opening repaired is still wrong in a file not saved since.
    for (int number : core->blockNumberErrorsOnDisk())
        if (!renumbered.contains(number))
            renumbered.append(number);
    if (!renumbered.isEmpty())
        report += tr("Block numbers updated for blocks: %1 \n").arg(spaced(renumbered));

    // Checked after the renumbering, so the numbers listed are the ones the user will find in the
    // diagrams.
    const QList<int> duplicates = m_project->checkForCopyPasteError();
    if (!duplicates.isEmpty())
        report += tr("The following block outputs have dublicates. You should manually fix these: %1 \n")
                      .arg(listed(duplicates));
    QList<int> labelOwners;
    for (const BlockLoadData_t *block : m_project->checkForDublicateLineLabels())
        labelOwners.append(block->blockNo());
    if (!labelOwners.isEmpty())
        report += tr("The following blocks  have dublicate linelabel definitions. You should manually fix these: %1 \n")
                      .arg(listed(labelOwners));
    // Decided before the lines about saving are added, so these cannot stand in for an error
    // found.
    if (report.isEmpty())
        report = tr("No errors found in the project. \n");
    // A repair survives closing: open diagrams are modified, closed ones are saved now.
    for (const QString &line : core->saveRenumberedDiagrams())
        report += line + QStringLiteral(" \n");

    // The open diagrams show their repaired blocks.
    Core::DocumentModel *model = Core::EditorManager::documentModel();
    // Redrawn only when a block was really changed just now; numbers that are wrong only on disk
    // do not call for it.
    if (model && (!renumberedBlocks.isEmpty() || !repaired.isEmpty()))
        for (Core::IEditor *editor : model->editors())
            if (auto *diagram = qobject_cast<Nodewright *>(editor))
                diagram->editorWidget()->mainWidget()->updateAllBlocks();

    QMessageBox box(QMessageBox::Warning, tr("Lumaflow"), report, QMessageBox::Ok);
    UserPrompt::exec(box);
}
