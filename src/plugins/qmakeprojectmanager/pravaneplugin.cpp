/*
 * Connects the project manager to the IDE. initialize registers the file types, error and output
 * reporters, manager, editor parts, panels and wizard; extensionsInitialized then adds the menu
 * commands. From then on, each change of the current node runs updateContextActions, which passes
 * the context to the manager and keeps m_currentProject, the project that the download, prepare
 * and save commands act on. The destructor takes the manager and editor factory back out of the
 * object pool and resets two of the reporters.
 */
#include "pravaneplugin.h"

#include "comm/myserialportinfo.h"
#include "model/kvofileprocessor.h"
#include "model/programsettings.h"
#include "project/guiappwizard.h"
#include "project/lumaflowmanager.h"
#include "project/lumaflwproject.h"
#include "project/profilecompletionassistprovider.h"
#include "project/profileeditor.h"
#include "project/panels/deviceconfigform.h"
#include "project/projectpanelfactory.h"
#include "project/qmakeprifilenode.h"
#include "project/qmakeprofilenode.h"
#include "platform/detachedprogram.h"
#include "records/blockrecords.h"
#include "userprompt/userprompt.h"

#include <coreplugin/actioncontainer.h>
#include <coreplugin/actionmanager.h>
#include <coreplugin/command.h>
#include <coreplugin/id.h>
#include <coreplugin/messagemanager.h>
#include <coreplugin/mimedatabase.h>
#include <extensionsystem/pluginmanager.h>
#include <projectexplorer/iprojectpanelfactory.h>
#include <projectexplorer/projectexplorer.h>
#include <projectexplorer/projectwindow.h>
#include <projectexplorer/projectnodes.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

namespace QmakeProjectManager {
namespace Internal {

namespace {
// Record errors found while the IDE runs are shown as a plain box.
void showRecordError(const QString &text)
{
    QMessageBox box;
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    UserPrompt::exec(box);
}

const char CommandIcon[] = ":/qmakeprojectmanager/images/compmanager.png";
} // namespace

PravanePlugin::PravanePlugin() = default;

// Each object leaves the pool before it is deleted, so that the pool keeps no dangling pointer.
// The editor factory goes first because it was built with the manager. Both pointers are still
// null when initialize has not run or returned early, hence the checks.
PravanePlugin::~PravanePlugin()
{
    if (m_proFileEditorFactory) {
        ExtensionSystem::PluginManager::removeObject(m_proFileEditorFactory);
        delete m_proFileEditorFactory;
    }
    if (m_manager) {
        ExtensionSystem::PluginManager::removeObject(m_manager);
        delete m_manager;
    }
    // These reporters are set outside this object and would otherwise still lead to the plug-in's
    // functions after it is gone.
    BlockRecords::setErrorReporter(nullptr);
    KvoFileProcessor::setOutputReporter(nullptr);
}

// Fails only when the MIME types cannot be added, with the reason left to addMimeTypes to put in
// errorString. That step comes first, so a failure leaves no reporter set and no object
// registered.
bool PravanePlugin::initialize(const QStringList &arguments, QString *errorString)
{
    Q_UNUSED(arguments)
    if (!Core::MimeDatabase::addMimeTypes(QStringLiteral(":/qmakeprojectmanager/Pravane.mimetypes.xml"), errorString))
        return false;
    BlockRecords::setErrorReporter(showRecordError);
    // The message pane takes HTML, so the text is escaped; a "<" in the output then shows as a
    // character instead of starting a tag.
    KvoFileProcessor::setOutputReporter([](const QString &text) {
        Core::MessageManager::writeHtml(Core::MessageManager::statusLine(QStringLiteral("#FF0000"), text.toHtmlEscaped()));
    });
    // The settings offer the serial ports that the port watcher found last.
    ProgramSettings::setPortListProvider([] { return MySerialPortInfo::instance()->devicesAvailable(); });

    m_projectExplorer = ProjectExplorer::ProjectExplorerPlugin::instance();
    // The manager must exist before the editor factory, which takes it. These two are added with
    // addObject, so the destructor has to remove and delete them itself.
    m_manager = new LumaflowManager(this);
    addObject(m_manager);
    m_proFileEditorFactory = new Pravane::Internal::ProFileEditorFactory(m_manager);
    addObject(m_proFileEditorFactory);

    // Objects added this way are removed and deleted by the IPlugin base class, so no member keeps
    // them.
    addAutoReleasedObject(new Pravane::Internal::ProFileCompletionAssistProvider);
    addAutoReleasedObject(new Pravane::Internal::ProFileHoverHandler(this));
    addAutoReleasedObject(new Pravane::Internal::ProFileHighlighterFactory);
    // One factory is registered for each descriptor, so a new descriptor in that list needs no
    // change here.
    for (const ProjectExplorer::Internal::ProjectPanelDescriptor &descriptor :
         ProjectExplorer::Internal::ProjectPanelFactory::descriptors())
        addAutoReleasedObject(new ProjectExplorer::Internal::ProjectPanelFactory(descriptor));
    connectDeviceFormToHost();
    addAutoReleasedObject(new GuiAppWizard);

    // updateContextActions uses the two project actions unchecked, and they are made only in
    // extensionsInitialized; the signal must not arrive before that.
    if (m_projectExplorer)
        connect(m_projectExplorer, &ProjectExplorer::ProjectExplorerPlugin::currentNodeChanged, this,
                &PravanePlugin::updateContextActions);

    // The commands in this menu are looked up by id, not created here; one that is not registered
    // is simply left out.
    Core::ActionContainer *contextMenu = Core::ActionManager::createMenu(Core::Id("ProFileEditor.ContextMenu"));
    if (Core::Command *jump = Core::ActionManager::command(Core::Id("TextEditor.JumpToFileUnderCursor")))
        contextMenu->addAction(jump);
    contextMenu->addSeparator(Core::Context(Core::Id(".pro File Editor")));
    if (Core::Command *uncomment = Core::ActionManager::command(Core::Id("TextEditor.UnCommentSelection")))
        contextMenu->addAction(uncomment);
    return true;
}

// The plug-in manager calls this after the initialize phase, when the menus that other plug-ins
// create can be looked up.
void PravanePlugin::extensionsInitialized()
{
    const Core::Context global{Core::Id(Core::Constants::C_GLOBAL)};
    Core::ActionContainer *tools = Core::ActionManager::actionContainer(Core::Id(Core::Constants::M_TOOLS));
    Core::ActionContainer *file = Core::ActionManager::actionContainer(Core::Id(Core::Constants::M_FILE));
    const QString company = QStringLiteral("Corvanta");
    // The action belongs to the plug-in object, and its triggered signal goes straight to the
    // given slot.
    const auto makeAction = [this](const QString &text, void (PravanePlugin::*slot)()) {
        auto *action = new QAction(QIcon(QLatin1String(CommandIcon)), text, this);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // The action is registered under its id in the global context even when the menu is missing,
    // so the command still exists.
    const auto addTo = [&](Core::ActionContainer *menu, QAction *action, const QString &id) {
        Core::Command *command = Core::ActionManager::registerAction(action, Core::Id::fromString(id), global);
        if (menu)
            menu->addAction(command);
        return command;
    };

    m_quillixAction = makeAction(QStringLiteral("Quillix"), &PravanePlugin::startQuillix);
    addTo(tools, m_quillixAction, QStringLiteral("%1.%2").arg(company, QStringLiteral("Quillix")));
    // The ".exe" below is only part of the command's id; start61850Browser starts the program by a
    // name without it.
    m_browserAction = makeAction(QStringLiteral("Velloc"), &PravanePlugin::start61850Browser);
    addTo(tools, m_browserAction, QStringLiteral("%1.%2").arg(company, QStringLiteral("Velloc.exe")));
    m_downloadProjectAction = makeAction(tr("D&ownload Project From Device"), &PravanePlugin::downloadProjectFromDevice);
    // This and the prepare action stay disabled until updateContextActions meets a LumaflwProject.
    m_downloadProjectAction->setEnabled(false);
    addTo(tools, m_downloadProjectAction, QStringLiteral("%1.DownloadProject").arg(company));
    m_prepareForOrbiskAction = makeAction(tr("P&repare for Orbisk"), &PravanePlugin::prepareForOrbisk);
    m_prepareForOrbiskAction->setEnabled(false);
    addTo(tools, m_prepareForOrbiskAction, QStringLiteral("%1.PrepareForOrbisk").arg(company));

    // Registered without addTo, as this command also gets a description and CA_UpdateText, which
    // lets its shown text follow the action's text. Unlike the two above it is not disabled here,
    // so its slot must cope with having no project.
    m_saveProjectAsAction = makeAction(tr("Save Project &As..."), &PravanePlugin::saveProjectAs);
    Core::Command *saveAs = Core::ActionManager::registerAction(
        m_saveProjectAsAction, Core::Id::fromString(QStringLiteral("%1.%2").arg(QStringLiteral("\"Corvanta\".SaveAs"),
                                                                                 QStringLiteral("SAVEAS"))),
        global);
    saveAs->setAttribute(Core::Command::CA_UpdateText);
    saveAs->setDescription(tr("Save Project As..."));
    if (file)
        file->addAction(saveAs);
}

// Gives DeviceConfigForm two callbacks through static setters, so they serve every form rather
// than a single one. Each looks up the IDE objects when it is called, not when it is set.
void PravanePlugin::connectDeviceFormToHost()
{
    DeviceConfigForm::setPanelTabsHandler([](LumaflwProjectCore *core, bool capability, bool dnp3, bool iec61850) {
        ProjectExplorer::ProjectExplorerPlugin *explorer = ProjectExplorer::ProjectExplorerPlugin::instance();
        if (!explorer || !explorer->proWindow())
            return;
        // The core belongs to its IDE project; the wizard's form has none.
        auto *project = qobject_cast<LumaflwProject *>(core ? core->parent() : nullptr);
        // The project is null when there is no core or its parent is not a LumaflwProject; the
        // tabs are updated all the same.
        explorer->proWindow()->updatetabs(project, capability, dnp3, iec61850);
    });
    // The result is a flat list of pairs: factory i has its id at 2 * i and its display name at 2
    // * i + 1, so two factories give four lines.
    DeviceConfigForm::setPanelFactoryLister([] {
        QStringList lines;
        for (ProjectExplorer::IProjectPanelFactory *factory :
             ExtensionSystem::PluginManager::getObjects<ProjectExplorer::IProjectPanelFactory>())
            lines << factory->id() << factory->displayName();
        return lines;
    });
}

// Runs on each change of the current node; node and project may both be null. The two actions are
// switched off first and on again only for a LumaflwProject, so a project of another type leaves
// them off and m_currentProject null.
void PravanePlugin::updateContextActions(ProjectExplorer::Node *node, ProjectExplorer::Project *project)
{
    m_downloadProjectAction->setEnabled(false);
    m_prepareForOrbiskAction->setEnabled(false);
    m_currentProject = qobject_cast<LumaflwProject *>(project);

    // Goes from the node to its project node and on to that node's pro file node. It stays null
    // when the project node is not a QmakePriFileNode.
    QmakeProFileNode *contextNode = nullptr;
    if (node)
        if (auto *priNode = dynamic_cast<QmakePriFileNode *>(node->projectNode()))
            contextNode = priNode->proFileNode();
    // Set only when a pro file node was found and the node itself is a file of type 7.
    ProjectExplorer::FileNode *contextFile = nullptr;
    if (contextNode)
        if (auto *fileNode = dynamic_cast<ProjectExplorer::FileNode *>(node))
            if (fileNode->fileType() == 7)
                contextFile = fileNode;

    // All three are passed on each time, nulls included, so the manager keeps nothing from the
    // node before. It gets the project as it came, even one that is not a LumaflwProject.
    m_manager->setContextNode(contextNode);
    m_manager->setContextProject(project);
    m_manager->setContextFile(contextFile);
    if (m_currentProject) {
        m_downloadProjectAction->setEnabled(true);
        m_prepareForOrbiskAction->setEnabled(true);
    }
}

// Starts a program from the application's own directory and does not wait for it: with the
// directory /opt/ide/bin, the name "Tool" becomes /opt/ide/bin/Tool. Success is silent; a failure
// shows the path and error number in a message box.
void PravanePlugin::startProgram(const QString &fileName)
{
    // The program beside this one, with an argument list: no shell in between.
    const QString path = QCoreApplication::applicationDirPath() + QDir::separator() + fileName;
    int error = 0;
    if (startDetachedProgram(path, {}, &error))
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Halvorix"), tr("%1 cannot start. Error: %2 ").arg(path).arg(error),
                    QMessageBox::Ok);
    UserPrompt::exec(box);
}

void PravanePlugin::startQuillix()
{
    startProgram(QStringLiteral("Quillix"));
}

// The stand-alone programs are built without ".exe" here.
void PravanePlugin::startOrbisk()
{
    startProgram(QStringLiteral("Orbisk"));
}

void PravanePlugin::start61850Browser()
{
    startProgram(QStringLiteral("Velloc"));
}

// The check covers calls that come without the menu action, since a public slot can be called
// while no project is current.
void PravanePlugin::downloadProjectFromDevice()
{
    if (m_currentProject)
        m_currentProject->downloadProjectFromDevice();
}

// The preparation consists of the project saving itself through saveIntoSqliteDb; no program is
// started here.
void PravanePlugin::prepareForOrbisk()
{
    if (m_currentProject)
        m_currentProject->saveIntoSqliteDb();
}

// The menu entry stays enabled without a project, so this check is what makes the command do
// nothing then.
void PravanePlugin::saveProjectAs()
{
    if (m_currentProject)
        m_currentProject->saveProjectAs();
}

} // namespace Internal
} // namespace QmakeProjectManager
