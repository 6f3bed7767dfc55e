#include "shell/nodewrightplugin.h"

#include "shell/nodewright.h"
#include "shell/blockpacksidebarwidgetfactory.h"
#include "shell/editorwizard.h"
#include "shell/gatetypessidebarwidgetfactory.h"
#include "shell/linelabelsidebar.h"
#include "shell/linelabelsidebarwidgetfactory.h"
#include "shell/nodewrightfactory.h"

#include "scene/conductorrouting.h"
#include "scene/diagramfile.h"

#include "comm/intercommunicator.h"
#include "comm/onlineparser.h"
#include "comm/serialcommunicator.h"
#include "comm/tcpcommunicator.h"
#include "model/eventlogger.h"
#include "model/programsettings.h"
#include "model/projectdatatree.h"
#include "project/lumaflowmanager.h"
#include "project/lumaflwproject.h"

#include <coreplugin/actioncontainer.h>
#include <coreplugin/actionmanager.h>
#include <coreplugin/command.h>
#include <coreplugin/documentmanager.h>
#include <coreplugin/icore.h>
#include <coreplugin/messagemanager.h>
#include <coreplugin/mimedatabase.h>
#include <coreplugin/modemanager.h>
#include <extensionsystem/pluginmanager.h>
#include <projectexplorer/session.h>

#include <QAction>
#include <QDesktopServices>
#include <QListWidget>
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
    NodewrightPlugin *m_plugin;
    QAction *m_connectAction = nullptr;
    QAction *m_sendBinaryAction = nullptr;
    QAction *m_printAction = nullptr;
    QAction *m_runAction = nullptr;
    bool m_onlineActive = false;
    bool m_simulationActive = false;
};

NodewrightPlugin::NodewrightPlugin()
    : d(std::make_unique<NodewrightPluginPrivate>(this))
{
    s_instance = this;
}

NodewrightPlugin::~NodewrightPlugin()
{
    if (s_instance == this)
        s_instance = nullptr;
    if (m_project)
        wireProject(false);
}

NodewrightPlugin *NodewrightPlugin::instance()
{
    return s_instance;
}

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

    for (const QString &file : qAsConst(s_mimeTypeFiles))
        if (!Core::MimeDatabase::addMimeTypes(file, errorString))
            return false;

    // The host deletes what it auto-releases, so no parent may delete it first.
    d->m_nodewrightFactory = new NodewrightFactory;
    addAutoReleasedObject(d->m_nodewrightFactory);

    addAutoReleasedObject(new EditorWizard(0));
    addAutoReleasedObject(new EditorWizard(1));

    d->m_connectAction = new QAction(QIcon(QStringLiteral(":/images/disconnected.png")),
                                     tr("Connect/Disconnect Device"), this);
    d->m_connectAction->setObjectName(QStringLiteral("connectAction"));
    d->m_connectAction->setProperty("titledAction", true);
    d->m_connectAction->setProperty("heading", tr("Disconnected"));
    Core::ModeManager::addAction(d->m_connectAction, 50);

    d->m_sendBinaryAction = new QAction(QIcon(QStringLiteral(":/images/Upload.png")), tr("Send Binary to Device"),
                                        this);
    d->m_sendBinaryAction->setObjectName(QStringLiteral("sendBinaryAction"));
    Core::ModeManager::addAction(d->m_sendBinaryAction, 90);

    // The editor prints through the host's Print command while a diagram has the focus.
    const Core::Id printId(Core::Constants::PRINT);
    if (Core::Command *print = Core::ActionManager::command(printId))
        Core::ActionManager::unregisterAction(print->action(), printId);
    d->m_printAction = new QAction(this);
    Core::ActionManager::registerAction(d->m_printAction, printId, Core::Context(Core::Id(EditorContext)));

    // The host's own Run action: the command's proxy would follow it back.
    if (Core::Command *run = Core::ActionManager::command(Core::Id(RunCommand))) {
        d->m_runAction = run->actionForContext(Core::Id(Core::Constants::C_GLOBAL));
        if (!d->m_runAction)
            d->m_runAction = run->action();
    }
    m_messageManager = Core::MessageManager::instance();
    m_sessionManager = ProjectExplorer::SessionManager::instance();

    if (auto *manager = ExtensionSystem::PluginManager::getObject<LumaflowManager>())
        connect(manager, &LumaflowManager::openedDocumentDetected, this, &NodewrightPlugin::registerOpenedDocument);
    else
        Core::MessageManager::write(tr("Warning: the project manager was not found; diagrams are not bound "
                                       "to their projects."));
    if (m_sessionManager)
        connect(m_sessionManager, &ProjectExplorer::SessionManager::startupProjectChanged, this,
                &NodewrightPlugin::changeStartupProject);

    updateRunActions();
    return true;
}

void NodewrightPlugin::extensionsInitialized()
{
    Core::DocumentManager::setLastVisitedDirectory(ProgramSettings::instance()->getWorkDir());
    addAutoReleasedObject(new GateTypesSidebarWidgetFactory);
    addAutoReleasedObject(new LineLabelSidebarWidgetFactory);
    addAutoReleasedObject(new BlockPackSidebarWidgetFactory);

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
    m_projectInfoAction->setEnabled(m_project);
    m_fixFileAction->setEnabled(m_project);
    connect(m_helpAction, &QAction::triggered, this, &NodewrightPlugin::onhelp);
}

// ---- startup project ----

void NodewrightPlugin::wireProject(bool connecting)
{
    InterCommunicator *communicator = m_project->communicator();
    ProjectDataTree *tree = m_project->projectTree();
    TcpCommunicator *tcp = communicator ? communicator->tcpcomm() : nullptr;
    SerialCommunicator *serial = communicator ? communicator->serialcomm() : nullptr;
    LumaflwProject *project = m_project;

    if (!connecting) {
        if (serial && serial->onlineParser() && tree)
            disconnect(serial->onlineParser(), &OnlineParser::valuesParsed, tree,
                       &ProjectDataTree::updateRealtimeValues);
        if (tcp && tcp->onlineParser() && tree)
            disconnect(tcp->onlineParser(), &OnlineParser::valuesParsed, tree, &ProjectDataTree::updateRealtimeValues);
        if (communicator)
            disconnect(communicator, &InterCommunicator::stateChanged, this, &NodewrightPlugin::connectionStateChanged);
        if (tcp)
            disconnect(tcp, &TcpCommunicator::consoleMessage, this, &NodewrightPlugin::writeOnConsole);
        if (serial)
            disconnect(serial, &SerialCommunicator::consoleMessage, this, &NodewrightPlugin::writeOnConsole);
        disconnect(project, &LumaflwProject::updateLineLabelList, this, &NodewrightPlugin::updateLineLabelSideBars);
        disconnect(project, &LumaflwProject::loginChanged, this, &NodewrightPlugin::onLoginChanged);
        disconnect(project, &LumaflwProject::openEditorSelectItem, this, &NodewrightPlugin::onOpenEditorSelectItem);
        return;
    }
    if (serial && serial->onlineParser() && tree)
        connect(serial->onlineParser(), &OnlineParser::valuesParsed, tree, &ProjectDataTree::updateRealtimeValues);
    if (tcp && tcp->onlineParser() && tree)
        connect(tcp->onlineParser(), &OnlineParser::valuesParsed, tree, &ProjectDataTree::updateRealtimeValues);
    if (communicator)
        connect(communicator, &InterCommunicator::stateChanged, this, &NodewrightPlugin::connectionStateChanged);
    if (tcp)
        connect(tcp, &TcpCommunicator::consoleMessage, this, &NodewrightPlugin::writeOnConsole, Qt::UniqueConnection);
    if (serial)
        connect(serial, &SerialCommunicator::consoleMessage, this, &NodewrightPlugin::writeOnConsole,
                Qt::UniqueConnection);
    connect(project, &LumaflwProject::updateLineLabelList, this, &NodewrightPlugin::updateLineLabelSideBars);
    connect(project, &LumaflwProject::loginChanged, this, &NodewrightPlugin::onLoginChanged, Qt::UniqueConnection);
    connect(project, &LumaflwProject::openEditorSelectItem, this, &NodewrightPlugin::onOpenEditorSelectItem,
            Qt::UniqueConnection);
}

void NodewrightPlugin::changeStartupProject(ProjectExplorer::Project *project)
{
    if (m_project)
        wireProject(false);
    m_project = qobject_cast<LumaflwProject *>(project);
    if (m_projectInfoAction)
        m_projectInfoAction->setEnabled(m_project);
    if (m_fixFileAction)
        m_fixFileAction->setEnabled(m_project);
    if (m_project) {
        wireProject(true);
        updateLineLabelSideBars();
    }
    updateRunActions();
}

void NodewrightPlugin::updateLineLabelSideBars()
{
    if (!ExtensionSystem::PluginManager::getObject<LineLabelSidebarWidgetFactory>())
        return;
    const ProjectDataTree *tree = m_project ? m_project->projectTree() : nullptr;
    const QStringList names = tree ? tree->getavailableLLlist() : QStringList();
    for (LineLabelSidebar *sidebar : qAsConst(LineLabelSidebarWidgetFactory::sidebars))
        LineLabelSidebar::showLabels(sidebar->updateForEditor(), names);
}

void NodewrightPlugin::registerOpenedDocument(LumaflwProject *project, Core::IDocument *document)
{
    if (auto *diagram = qobject_cast<DiagramFile *>(document))
        diagram->setProject(project);
}

void NodewrightPlugin::onOpenEditorSelectItem(BlockProperty property, int value)
{
    if (!m_project)
        return;
    Core::IEditor *editor = nullptr;
    if (property == BLOCK_NO)
        editor = m_project->getEditorContainingBlock(value);
    else if (property == LINE_LABEL)
        editor = m_project->getEditorContainingLLabel(value);
    if (auto *diagram = qobject_cast<Nodewright *>(editor))
        diagram->selectItem(int(property), value);
}

void NodewrightPlugin::writeOnConsole(const QString &text, const QString &colour)
{
    Core::MessageManager::writeHtml(QStringLiteral("<b><FONT COLOR=%1>%2</FONT></b>").arg(colour, text),
                                    Core::MessageManager::WithFocus);
}

void NodewrightPlugin::onhelp()
{
    QString language = languageOf(Core::ICore::settings()->value(QStringLiteral("General/OverrideLanguage")).toString());
    if (language.size() < 2)
        language = languageOf(QLocale().name());
    QDesktopServices::openUrl(QUrl(language == QLatin1String("tr") ? TurkishManual : EnglishManual));
}

// ---- device link ----

void NodewrightPlugin::connectionStateChanged(CommunicatorState state)
{
    d->m_connectAction->setEnabled(state != CommConnecting);
    updateRunActions();
}

void NodewrightPlugin::onLoginChanged(bool loggedIn)
{
    if (m_project && m_project->projectTree())
        m_project->projectTree()->loggedIn = loggedIn;
    updateRunActions();
}

void NodewrightPlugin::updateRunActions()
{
    d->m_connectAction->setEnabled(m_project);
    const ProjectDataTree *tree = m_project ? m_project->projectTree() : nullptr;
    const InterCommunicator *communicator = m_project ? m_project->communicator() : nullptr;
    const bool ready = tree && communicator && communicator->isConnected() && tree->versionCompatible
        && tree->deviceCompatible;
    d->m_sendBinaryAction->setEnabled(ready);
    if (d->m_runAction)
        d->m_runAction->setEnabled(ready);
}
