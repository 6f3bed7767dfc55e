#pragma once

#include "scene/scenedocument.h"

#include <coreplugin/idocument.h>

#include <QPointer>

class BlockNoManager;
class EditorShell;
class LumaflwProjectCore;
class LumaflwProject;
class ProjectData;
class ProjectDataTree;
class QUndoGroup;
class QUndoStack;

namespace Core {
class IEditor;
}

// The document of one open diagram (".kvo") or block pack (".skvo"). Inside a project
// it shares the project's model and numbering; otherwise, and for block packs, it has
// private ones. Every diagram has its own undo stack, in the editors' undo group.
// The model an editor shows stays with the editor: saved under a name its project does
// not list, or left open when its project closes, the diagram (with the models of the
// packs it places) moves into a private tree; so does a diagram the project stops
// listing while it is open. A diagram renamed from the project tree stays in the project.
class DiagramFile : public Core::IDocument, public SceneDocument
{
    Q_OBJECT
public:
    static const QString NoFileName;

    DiagramFile(EditorShell *shell, QObject *parent = nullptr);
    ~DiagramFile() override;

    bool save(QString *errorString, const QString &fileName = QString(), bool autoSave = false) override;
    QString defaultPath() const override { return QString(); }
    QString suggestedFileName() const override { return QString(); }
    QString mimeType() const override { return QStringLiteral("Diagram File"); }
    bool shouldAutoSave() const override { return true; }
    // Changed since the last save: by a change outside the undo stack, or the stack
    // is away from the state saved.
    bool isModified() const override;
    // True while the scene is built again for packs the project read again.
    bool isRetakingPacks() const { return m_retakingPacks; }
    bool isSaveAsAllowed() const override { return true; }
    ReloadBehavior reloadBehavior(ChangeTrigger trigger, ChangeType type) const override;
    // Reads the file again; a file that no longer reads as a diagram leaves the editor
    // showing what it read before, marked as not holding its file (unreadReason).
    bool reload(QString *errorString, ReloadFlag flag, ChangeType type) override;
    QString unreadReason() const override { return m_unreadReason; }

    bool open(const QString &fileName, bool reload = false);
    // Why the last open failed: the file and the reason.
    QString errorString() const { return m_errorString; }
    QString fileName() const { return m_fileName; }
    void setProject(LumaflwProject *project);
    // A project's sync found this diagram open. An edited diagram joins the project with
    // its model; one not shown yet, or shown as a diagram of its own and not edited,
    // lets the project read the file and is shown from that model once read.
    void handOverTo(LumaflwProject *project);
    LumaflwProject *project() const;
    QObject *documentObject() override { return this; }
    LumaflwProjectCore *projectCore() const override;
    ProjectDataTree *projectTree() override;
    QString diagramPath() const override;
    BlockNoManager *projectBlockNumbers() const override;
    // The diagram's own undo stack; its commands go with the document.
    QUndoStack *undoStack();
    // The undo stacks of every open diagram; the active one is the diagram in front.
    static QUndoGroup *undoGroup();
    ProjectData *projectData() const override { return m_projectData; }
    void setProjectData(ProjectData *data) { m_projectData = data; }
    bool isPacket() const { return m_isPacket; }
    void connectProject();
    void disconnectProject();

public slots:
    // A change outside the undo stack (a dialog, the diagram settings, a repair): the
    // diagram stays modified until it is saved.
    void modified();
    // A change through the undo stack: modified while the stack is away from the
    // state saved.
    void contentChanged();
    void projectKilled();
    // The project no longer lists fileName: when it is this diagram, it leaves the project.
    void unlisted(const QString &fileName);
    void updateOptions();
    void updateSideBars();
    void simulationStarted();
    void simulationStopped();
    void onlineStarted();
    void onlineStopped();
    void onDiagramError(int blockNo);
    void onModifiedSignal(Core::IDocument *document);
    // A pack file of this diagram changed: its items let go of the packs' models (the
    // undo history goes with them), then the diagram is shown again with the packs the
    // project read anew, as modified as it was.
    void letGoOfPacks(const QString &fileName);
    void takePacksAnew(const QString &fileName);

private:
    void sceneModified();
    // open; syncFirst: a project's model out of sync with its file is read again first.
    bool openFile(const QString &fileName, bool reload, bool syncFirst);
    // The diagram file read afresh; null, with the reason, when it does not read.
    ProjectData *readOwnFile(QString *reason) const;
    void showTitle();
    // The scene waits until the project's reading or sync ends (or the project goes),
    // then the diagram opens as the project's when it lists it, else as its own.
    void awaitReading(LumaflwProject *project);
    void openReadProject();
    // The scene and the private tree with its models go.
    void dropPrivateModel();
    void adoptRunState();
    void registerEditor(LumaflwProject *project);
    // A private tree holding this diagram under its name; it shows the diagram as the
    // tree it leaves did, or with the defaults of a diagram outside any project.
    void makePrivateTree(const ProjectDataTree *leaving);
    // Takes the diagram and its packs' models out of the project (which knew it as
    // listedName) into a private tree, with a numbering of its own.
    void leaveProject(const QString &listedName);
    // After a save under another name: the diagram is the entry for the new name of the
    // project that lists it, else a diagram of its own; the project it leaves reads its
    // copy of the old file again.
    void followNewName(const QString &oldName);
    // The host renamed the file under the open editor (the project tree's Rename...): the
    // diagram goes on under the new name, in the project's lists and tree too.
    void followRename(const QString &oldName, const QString &newName);
    // Moves the models of the packs placed in this diagram between trees; numbered
    // into the new tree when numbers are given.
    void movePackModels(ProjectDataTree *from, ProjectDataTree *to, BlockNoManager *numbers);

    EditorShell *m_shell;
    QString m_fileName;
    QPointer<LumaflwProject> m_project;
    ProjectData *m_projectData = nullptr;
    bool m_modified = false;
    ProjectDataTree *m_tree = nullptr;
    bool m_ownsTree = false;
    QUndoStack *m_undoStack = nullptr;
    bool m_isPacket = false;
    bool m_awaitingReading = false;
    QPointer<LumaflwProject> m_awaitedProject;
    QString m_errorString;
    // Why the file no longer reads (the last reload failed); empty while it is shown.
    QString m_unreadReason;
    Core::IEditor *m_registeredEditor = nullptr;
    // Between letGoOfPacks and takePacksAnew: the saved state to show again.
    bool m_retakingPacks = false;
    bool m_modifiedBeforeRetake = false;
    bool m_savedBeforeRetake = true;
};
