#pragma once

#include "model/projectdata.h"
#include "project/buildwhenread.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/projectvaluetypes.h"

#include <projectexplorer/project.h>
#include <projectexplorer/target.h>

#include <QFutureInterface>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>

class QFileSystemWatcher;

namespace Core {
class IEditor;
class IDocument;
} // namespace Core
class BlockNoManager;
class InterCommunicator;
class LumaflowManager;
class PlcParameterData;
class ProFileGlobals;
class ProFileReader;
class ProjectDataTree;
class QMakeVfs;

namespace Pravane {
namespace Internal {
class LumaflowProjectFile;
class ProFileEditor;
} // namespace Internal
} // namespace Pravane

namespace QmakeProjectManager {
class CentralizedFolderWatcher;
class QmakeNodesWatcher;
class QmakePriFileNode;
class QmakeProFileNode;
} // namespace QmakeProjectManager

// One open project file in the IDE. It owns the host-free core (diagrams, numbering,
// communicator, undo stack, database), the project file's document and root node,
// and decides when the project file is evaluated again.
class LumaflwProject : public ProjectExplorer::Project
{
    Q_OBJECT
public:
    enum UpdateState { New = 0, Evaluated, FullUpdatePending, PartialUpdatePending, UpdateInProgress, ShuttingDown };

    LumaflwProject(LumaflowManager *manager, const QString &fileName);
    ~LumaflwProject() override;

    // ProjectExplorer::Project
    QString displayName() const override;
    Core::IDocument *document() const override;
    ProjectExplorer::IProjectManager *projectManager() const override;
    bool supportsKit(ProjectExplorer::Kit *kit, QString *errorMessage = nullptr) const override;
    ProjectExplorer::ProjectNode *rootProjectNode() const override;
    QStringList files(FilesMode fileMode) const override;
    // Builds now; while the project file is being read it refuses, naming the file.
    bool buildProject() override;
    // Build, Start Simulation and Send: the build runs now or, while the project file is
    // being read (a save among its steps may start that), once the reading ends, said in
    // the Output pane; builds asked meanwhile are that one. done is not called when the
    // project closes first.
    void requestBuild(const std::function<void(bool built)> &done) override;
    // Sends the image of a build asked for through requestBuild: true once sent now;
    // false when refused, and while the build waits (the image is sent after it).
    bool sendProject() override;
    QString generatedUiHeader(const QString &formFile) const override;
    bool needsConfiguration() const override { return false; }
    void configureAsExampleProject(const QStringList &platforms) override;
    bool supportsNoTargetPanel() const override { return true; }

    LumaflwProjectCore *core() const { return m_core; }
    LumaflowManager *qmakeProjectManager() const { return m_manager; }
    ProjectDataTree *projectTree() const;
    BlockNoManager *blockNumberManager() const;
    InterCommunicator *communicator() const;
    ProgramSettingsTable *programSettingsTable() const;
    ProFileGlobals *qmakeGlobals() const { return m_globals.get(); }
    QmakeProjectManager::QmakeProFileNode *rootQmakeProjectNode() const { return m_rootNode; }
    QmakeProjectManager::QmakeNodesWatcher *nodesWatcher() const { return m_nodesWatcher; }
    QList<Core::IEditor *> *openedEditors() { return &m_openedEditors; }
    QList<QString> *openedFilesNames() { return &m_openedNames; }

    bool isSimulating() const;
    bool isOnline() const;
    void setStartSimulation();
    void setStopSimulation();
    void setStartOnline();
    void setStopOnline();
    void setLoginChanged(bool loggedIn);
    void setEditorModified(Core::IEditor *editor);
    void requestOpenEditorSelectItem(BlockProperty property, int value);
    void emitBuildDirectoryInitialized();
    void emitDiagramError(int blockNo);
    ProjectData *dataOfFilename(const QString &fileName) const;
    bool saveFileWithName(const QString &fileName) const;

    // Editors showing the diagram that holds a block or a line label.
    Core::IEditor *isEditorOpenedContainingBlock(int blockNo) const;
    Core::IEditor *isEditorOpenedContainingLLabel(int id) const;
    Core::IEditor *openeEditorContainingBlock(int blockNo);
    Core::IEditor *openeEditorContainingLLabel(int id);
    Core::IEditor *getEditorContainingBlock(int blockNo);
    Core::IEditor *getEditorContainingLLabel(int id);

    // Evaluation scheduling.
    void scheduleAsyncUpdate(QmakeProjectManager::QmakeProFileNode *node);
    void incrementPendingEvaluateFutures();
    void decrementPendingEvaluateFutures();
    bool wasEvaluateCanceled() const { return m_cancelEvaluation; }
    ProFileReader *createProFileReader(const QmakeProjectManager::QmakeProFileNode *node);
    void destroyProFileReader(ProFileReader *reader);
    // Readers made by createProFileReader that their evaluation frees.
    void releaseProFileReaders(int count);
    // What the readers use; an evaluation keeps them while it runs.
    std::shared_ptr<QMakeVfs> sharedVfs() const { return m_vfs; }
    std::shared_ptr<ProFileGlobals> sharedGlobals() const { return m_globals; }
    bool parseInProgress(const QString &file) const;
    bool validParse(const QString &file) const;
    static void proFileParseError(const QString &message);
    void notifyChanged(const QString &file);
    // The project file saved from its editor: re-read as above, and its keys with it.
    void projectFileSaved(const QString &file);
    // A file the reading of the node read changed on disk, outside the IDE: the node is
    // read again, keys and all, and nothing is built until it is.
    void fileChangedOnDisk(QmakeProjectManager::QmakeProFileNode *node);
    // The update pending starts at once, not after the timer's wait.
    void startPendingUpdateNow();
    QStringList kvoFiles() const;
    // The diagrams the project file lists: kvoFiles, then the paths it names where no
    // file is (nothing is built while one is left).
    QStringList listedDiagrams() const;
    void updateFileList();
    void watchFolders(const QStringList &folders, QmakeProjectManager::QmakePriFileNode *node);
    void unwatchFolders(const QStringList &folders, QmakeProjectManager::QmakePriFileNode *node);
    UpdateState updateState() const { return m_updateState; }
    QList<QmakeProjectManager::QmakeProFileNode *> partialUpdateNodes() const { return m_partialUpdateNodes; }
    QTimer *updateTimer() { return &m_updateTimer; }

    // The project-file keys after each evaluation.
    void updateDeviceList();
    // Both of them: the device list, then the display and link keys.
    void readProjectKeys();
    // Building, sending and the file copies are the core's; these are the IDE's entry points.
    QString projectBinaryPath() const { return m_core->projectBinaryPath(); }
    void saveProjectAs();
    void saveIntoSqliteDb();
    void downloadProjectFromDevice();
    void updateDisplayData();
    void syncProjectData();
    // After the IDE itself wrote the project's files (or before it works on them): open
    // documents are compared with their files (read again, or asked about when edited)
    // and the models of closed diagrams are read again where their files changed. False
    // when a question about a changed file is already open: nothing was taken.
    bool takeFilesAsTheyAreNow();
    // Diagrams waiting for a pack whose file has come are bound against it as it is now,
    // before anyone can open or change it (a sync); called as "lib" or such a file changes.
    void bindArrivedPacks();
    void init() { m_core->init(); }
    QList<BlockLoadData_t *> checkForDublicateLineLabels() const { return m_core->checkForDublicateLineLabels(); }
    QList<int> checkForCopyPasteError() const { return m_core->checkForCopyPasteError(); }
    QList<int> fixBlockNoError(QList<BlockLoadData_t *> *renumberedBlocks = nullptr)
    {
        return m_core->fixBlockNoError(renumberedBlocks);
    }

    // Key writers: through the project-file editor (the change reaches the file when the
    // editor is saved) ...
    void addBgColor();
    void addItemColor();
    void addDataView();
    // Removes the assignments to exactly that key, with their continuation lines, and
    // leaves the cursor at the end of the document.
    static void removeLinesContainingKey(Pravane::Internal::ProFileEditor *editor, const QString &key);
    // ... and through the root node, at once; a key the file did not take (the user kept
    // the editor's unsaved text) is shown again as the file holds it.
    bool writeProjectKey(const QString &key, const QStringList &values);
    void addDeviceArch();
    void addDeviceIp();
    void addDevicePort();
    void addMainDevice();
    void addExtDevices();
    void updateBuildSystemData();
    void updateRunConfigurations();

    // Opens the project without the host's settings map: the root node, and its first
    // evaluation started in the worker pool. The keys, the diagram list and the device
    // architecture's check follow when its result arrives (openingRefused for a
    // project of another device architecture, whose conversion is offered then).
    bool openRootNode();
    // The first evaluation has not arrived yet.
    bool isOpening() const { return m_opening; }
    // The last evaluation read the file whole (or it is read again after the IDE's own
    // writes only): its keys may be acted on and written.
    bool projectFileRead() const;
    // Starts the converter for this project's file; false (with a box) when it cannot start.
    bool runGraveline();
    // Where the stand-alone programs are: the application folder unless set.
    static void setProgramFolder(const QString &folder);
    static QString programFolder();

public slots:
    void scheduleAsyncUpdate();
    void update();
    void asyncUpdate();
    void buildFinished(bool success);
    void activeTargetWasChanged();

signals:
    void proFileUpdated(QmakeProjectManager::QmakeProFileNode *node, bool success, bool parseInProgress);
    void buildDirectoryInitialized();
    void proFilesEvaluated();
    void projectKilled();
    void deviceListUpdated();
    void diagramError(int blockNo);
    void startSimulation();
    void stopSimulation();
    void startOnline();
    void stopOnline();
    void pauseSimulation();
    void updateLineLabelList();
    void modified(Core::IDocument *document);
    void modified();
    void projectSynched(LumaflwProject *project);
    // An open diagram the project no longer lists: its editor takes it, with the models
    // of its packs, out of the project before the sync drops what is not listed.
    void openedDiagramUnlisted(const QString &fileName);
    void stopOnlinePlugin();
    void plcParametersChanged(const PlcParameterData &parameters);
    void loginChanged(bool loggedIn);
    void optionsUpdated();
    void openEditorSelectItem(BlockProperty property, int value);
    // The project file is of another device architecture: the project is closed.
    void openingRefused();

protected:
    bool fromMap(const QVariantMap &map) override;

private:
    // The watcher follows the pack files diagrams wait for.
    void watchAwaitedPacks();
    bool packsCanBeBound() const;
    // The first line of every build in the Output pane: the project it builds.
    void announceBuild() const;
    // Re-evaluates the root nodes that hold the file, in the worker pool and at once; the
    // keys are read again only when asked, since a key writer's own change leaves the
    // others' edits in memory. A file saved in its editor is being read until then.
    void reevaluate(const QString &file, bool readKeys);
    void scheduleFullUpdate();
    // After an evaluation cycle: whether the file was read whole, and when it was, its
    // keys (when asked) and diagram list.
    void takeEvaluation(bool readKeys);
    // The first evaluation's result: the architecture check, then the keys and lists.
    void finishOpening();
    struct FileLists
    {
        QVector<QStringList> files = QVector<QStringList>(9);
        QVector<QStringList> generatedFiles = QVector<QStringList>(9);
        QStringList proFiles;
        QStringList unfoundDiagrams;
        bool operator==(const FileLists &o) const
        {
            return files == o.files && generatedFiles == o.generatedFiles && proFiles == o.proFiles
                   && unfoundDiagrams == o.unfoundDiagrams;
        }
    };
    Core::IEditor *openedEditorForFile(const QString &fileName) const;
    // The documents open in editors that are the project's: files it lists or files in its
    // folder (the packs in "lib" among them).
    QList<Core::IDocument *> openDocuments() const;
    // One refusal line per open document of the project whose save failed.
    QStringList unsavedFiles() const;
    // One refusal line per open document of the project whose file no longer reads into
    // it (its reload failed): what the editor shows is not built.
    QStringList unreadFiles() const;
    // Open documents of the project whose file is gone, each saved back when the user
    // says so; one refusal line for each that is not.
    QStringList filesSavedBackOrRefused();
    // Before Save Project As copies the folder: outside changes taken, unsaved edits of
    // open documents saved or left out as the user says; false copies nothing.
    bool saveEditsForCopy(QString *copyHolds);
    // Build's steps: the saves, the sync, the image; nothing built while the file is read.
    BuildWhenRead::Outcome attemptBuild();
    // The host's save of every modified document; what it wrote is noted in
    // m_savedForBuild.
    bool saveModifiedForBuild();
    // The project file, or a file open in the project-file editor.
    bool isProjectFileText(const QString &file) const;
    void writeThroughEditor(const QList<QPair<QString, QString>> &keyValues);

    LumaflowManager *m_manager;
    LumaflwProjectCore *m_core;
    QList<QString> m_openedNames;
    QmakeProjectManager::QmakeProFileNode *m_rootNode = nullptr;
    QmakeProjectManager::QmakeNodesWatcher *m_nodesWatcher;
    Pravane::Internal::LumaflowProjectFile *m_projectDocument;
    FileLists m_fileLists;
    std::shared_ptr<QMakeVfs> m_vfs;
    std::shared_ptr<ProFileGlobals> m_globals;
    int m_readerCount = 0;
    QTimer m_updateTimer;
    // Starts the next cycle without the update timer's delay.
    QTimer m_updateNowTimer;
    bool m_updateNow = false;
    // The running or pending cycle leaves the keys in memory as they are.
    bool m_keepKeys = false;
    // The file is being read again after the IDE's own writes only.
    bool m_ownWritesOnly = false;
    QFutureInterface<void> *m_evaluationProgress = nullptr;
    int m_pendingEvaluations = 0;
    UpdateState m_updateState = New;
    bool m_cancelEvaluation = false;
    bool m_opening = false;
    QList<QmakeProjectManager::QmakeProFileNode *> m_partialUpdateNodes;
    QFutureInterface<void> m_updateFuture;
    QmakeProjectManager::CentralizedFolderWatcher *m_folderWatcher = nullptr;
    // The project folder and its "lib": a pack file that arrives there is read at once.
    QFileSystemWatcher *m_libWatcher;
    QPointer<ProjectExplorer::Target> m_activeTarget;
    QList<Core::IEditor *> m_openedEditors;
    BuildWhenRead *m_buildWhenRead;
    // The files the build that waits for the reading wrote before it waited.
    QStringList m_savedForBuild;
};
