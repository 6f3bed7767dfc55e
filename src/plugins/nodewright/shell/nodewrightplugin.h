#pragma once

#include "comm/commtypes.h"
#include "model/projectdata.h"
#include "project/lumaflwproject.h"

#include <extensionsystem/iplugin.h>

#include <QPointer>
#include <QTimer>

#include <memory>

class QAction;

namespace Core {
class IDocument;
class MessageManager;
} // namespace Core
namespace ProjectExplorer {
class Project;
class SessionManager;
} // namespace ProjectExplorer

class BsendWin;
class NodewrightPluginPrivate;

// The diagram editor's entry into the IDE: registers the editor and its actions,
// owns the clock that paces simulation and online refresh, and follows the host's
// startup project.
class NodewrightPlugin : public ExtensionSystem::IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.LumaflowPlugin" FILE "Nodewright.json")

public:
    NodewrightPlugin();
    ~NodewrightPlugin() override;

    static NodewrightPlugin *instance();
    QTimer *clock() { return &m_clock; }
    LumaflwProject *currentProject() const { return m_project; }
    // The mime-info files that initialize registers, in order.
    static void setMimeTypeFiles(const QStringList &files);

    bool initialize(const QStringList &arguments, QString *errorString) override;
    void extensionsInitialized() override;

    // The simulation control form (its Start and Stop buttons and the I/O grids).
    QWidget *simulationWidget() const;
    bool isSimulationActive() const;
    // The online control form (Online, Offline and the cycle period).
    QWidget *onlineWidget() const;
    bool isOnlineActive() const;
    // How long the online view waits for values before it ends: 0 (the default) is
    // three cycle periods, at least OnlineSilenceFloorMs. A running view waits anew.
    void setOnlineSilenceMs(int ms);
    static constexpr int OnlineSilenceFloorMs = 3000;
    QAction *connectAction() const;
    QAction *sendBinaryAction() const;
    BsendWin *sendBinaryWindow() const;
    // Sets the connect action's icon and heading from the link and login state.
    void updateConnectIcon();

    // Enables the run forms' buttons for the current state.
    void updateActions();

public slots:
    void startSimulation();
    void stepSimulation();
    void stopSimulation();
    void updateSimuGuiForProject(LumaflwProject *project);
    void clearSimuGui();
    void removeSimuGuiForProject(LumaflwProject *project);
    void startOnline();
    void startOnline2();
    void stopOnline();
    void toggleDeviceConnection();
    void showSendBinaryWin();
    void showProjectInfo();
    void printContents();
    void startFixFile();
    void changeStartupProject(ProjectExplorer::Project *project);
    void registerOpenedDocument(LumaflwProject *project, Core::IDocument *document);
    void onOpenEditorSelectItem(BlockProperty property, int value);
    void writeOnConsole(const QString &text, const QString &colour);
    void onhelp();
    void updateLineLabelSideBars();
    void connectionStateChanged(CommunicatorState state);
    void onLoginChanged(bool loggedIn);
    void updateRunActions();

private:
    void wireProject(bool connect);
    // Exit asks first while a transfer runs on the link, and ends it with its one line
    // when the user goes on; false keeps the IDE open.
    bool endTransferBeforeExit();
    // A transfer of a project that closes ends with it, said in its one line.
    void endTransferOf(LumaflwProject *project);
    // The windows of the device link go with the main window.
    void closeLinkWindows();
    // The second half of a start, once the project's build has run.
    void startBuiltSimulation(bool built);
    // A running simulation or online view keeps its project as the startup project.
    void holdStartupWhileRunning();
    // The online view's values are no longer live: the view ends with a line saying why.
    void endOnline(const QString &why);
    void onlineValuesArrived();
    void startOnlineSilence();

    std::unique_ptr<NodewrightPluginPrivate> d;
    QTimer m_clock;
    QTimer m_onlineSilence; // runs out when the device's values stop
    int m_onlineSilenceMs = 0;
    QPointer<LumaflwProject> m_project;
    ProjectExplorer::SessionManager *m_sessionManager = nullptr;
    Core::MessageManager *m_messageManager = nullptr;
    QAction *m_fixFileAction = nullptr;
    QAction *m_projectInfoAction = nullptr;
    QAction *m_helpAction = nullptr;
};
