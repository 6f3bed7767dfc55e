#pragma once

#include "compiler/compilableproject.h"
#include "compiler/numberclashes.h"
#include "database/programsettingstable.h"
#include "model/projectdata.h"
#include "platform/filerecords.h"
#include "project/core/projectkeyvalues.h"
#include "project/core/unreaddiagrams.h"
#include "projectfile/profilecache.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class BlockNoManager;
class FirstReadBinding;
class InterCommunicator;
class PackFileReading;

class ProjectDataTree;
class ProjectArchiver;
class ProjectDeviceLink;
class SqliteConnector;
class TableData;

// Everything an open project needs that no IDE host provides: its diagrams (the tree,
// which also holds the communicator), block numbering, the undo stack of its diagram
// editors, the compiled images and the simulation, online and device state.
class LumaflwProjectCore : public QObject, public CompilableProject
{
    Q_OBJECT
public:
    explicit LumaflwProjectCore(const QString &projectFilePath, QObject *parent = nullptr);
    ~LumaflwProjectCore() override;

    ProjectDataTree *projectTree() const override { return m_tree; }
    BlockNoManager *blockNumberManager() const override { return m_blockNumbers; }
    QString projectFilePath() const override { return m_projectFilePath; }
    // The folder of the project's block packs: lib/ beside the project file.
    QString packFolder() const;
    InterCommunicator *communicator() const;
    // The project database's settings table (another one may be set in its place).
    ProgramSettingsTable *programSettingsTable() const { return m_settingsTable; }
    // Also the settings the time-sync section reads.
    void setProgramSettingsTable(ProgramSettingsTable *table);

    bool isSimulating() const { return m_simulating; }
    bool isOnline() const { return m_online; }
    void setStartSimulation();
    void setStopSimulation();
    void setStartOnline();
    void setStopOnline();
    void setLoginChanged(bool loggedIn);
    void requestOpenEditorSelectItem(BlockProperty property, int value);
    // Signals the failing block and shows the feedback error box for it.
    void emitDiagramError(int blockNo);

    ProjectData *dataOfFilename(const QString &fileName) const;
    // What the IDE last read from or wrote into each file. The core's own until the IDE
    // gives it the one its editors keep; every read and write of a diagram here renews it.
    FileRecords *fileRecords() const { return m_records; }
    void setFileRecords(FileRecords *records);
    // Whether the tree's model of a diagram is its file as it is now: the path it is
    // read from now (its ".autosave" copy first) holds what the IDE last read or wrote
    // there. The model is that only while it is saved (isSaved).
    bool heldModelIsCurrent(const QString &fileName) const;
    // The tree's model of a diagram (or the file read in its place) was just written
    // into path: the file's record and what the model is known to hold follow.
    void modelWritten(const QString &path);
    // Writes the loaded diagram of that name back to where it is kept (its file here, as
    // saveClosedDiagram writes it); false when not loaded or not written.
    virtual bool saveFileWithName(const QString &fileName);
    // Puts the files of the packed copy for the device into folder: every diagram, the
    // project file and its database here. False, with the reason, when one is missing.
    virtual bool stageProjectFiles(const QString &folder, QString *error);

    bool projectFilesSupported() const { return m_projectFilesSupported; }
    void setProjectFilesSupported(bool supported) { m_projectFilesSupported = supported; }
    quint8 firmwareMajor() const { return m_firmwareMajor; }
    void setFirmwareMajor(quint8 major) { m_firmwareMajor = major; }
    QByteArray simImage() const { return m_simImage; }
    QByteArray deviceImage() const { return m_deviceImage; }
    void setImages(const QByteArray &simImage, const QByteArray &deviceImage);
    QByteArray archive() const { return m_archive; }
    void setArchive(const QByteArray &archive) { m_archive = archive; }

    // The device set of the project file: the tree's codes, the settings rows, the block
    // limits. Names are the key's values; a name with blanks may come as several values.
    void updateDeviceList(const QStringList &mainDeviceValues, const QStringList &extDevices);
    // The display and link keys into the tree and the TCP connection settings.
    void updateDisplayData(const ProjectKeyValues &keys);
    // The display and link keys as the tree and the connection settings hold them now.
    ProjectKeyValues displayKeys() const;
    // The settings rows of the device set, as codes.
    void writeDeviceRows();
    // The IDE's open diagram editors, as far as the core asks for them: the editor that
    // shows a block's diagram (null when none does), and marking one modified.
    void setEditorAccess(const std::function<QObject *(int blockNo)> &editorOfBlock,
                         const std::function<void(QObject *editor)> &markModified);
    QObject *editorContainingBlock(int blockNo) const;
    // Told before (true) and after (false) the core writes a diagram file itself, so that
    // an editor showing it takes the write as its own rather than as a change on disk.
    void setFileWriting(const std::function<void(const QString &path, bool before)> &writing);
    void setEditorModified(QObject *editor);

    // The project-file keys the panels edit.
    enum class ProjectKey { DeviceIp, DevicePort, MainDevice, ExtDevices, BgColor, GateColor, ShowBlockNo,
                            ShowMbusRegAdr, ShowBlockName };
    Q_ENUM(ProjectKey)
    // Writes an edited key into the project file from the tree and the link; false when
    // the file did not take it (the user kept the unsaved text of its editor). The IDE
    // gives the writer; without one an edit is taken as it is.
    void setKeyWriter(const std::function<bool(ProjectKey)> &writer);
    // A panel's edit of a key: into the tree (or the link), then into the project file.
    // An unchanged value writes nothing. False when the file did not take it: the tree
    // and the link hold the value they had, which is the file's.
    bool setDeviceAddress(const QString &host);
    bool setDevicePort(quint16 port);
    bool setMainDevice(int code);
    bool setExtDevices(const QList<int> &codes);
    // Colours as names ("#" and six hexadecimal digits).
    bool setBackgroundColour(const QString &name);
    bool setBlockColour(const QString &name);
    // key: ShowBlockNo, ShowMbusRegAdr or ShowBlockName.
    bool setDataView(ProjectKey key, bool shown);
    // The model name of a product code, quoted when it holds blanks (a project-file value).
    static QString deviceNameValue(int code);

    // Brings the tree's diagrams in line with the listed diagram files: reads what is
    // missing (its ".autosave" copy first), leaves open documents to their editors
    // (handOver answers true for a file an editor has open), drops what is no longer
    // listed nor used as block pack (deleting it unless it is in openedNames), loads the
    // block packs, then init().
    void syncProjectData(const QStringList &kvoFiles, const QStringList &openedNames,
                         const std::function<bool(const QString &)> &handOver);
    // The pack files in "lib" that diagrams' links wait for (packs without a model yet):
    // the next sync reads them and binds the links against them as they are then.
    QStringList awaitedPackFiles() const;
    bool awaitsPackFiles() const { return !awaitedPackFiles().isEmpty(); }
    // The awaited pack files that changed since the last sync read them (a write the
    // watch put on them afterwards missed); each is said once.
    QStringList takeAwaitedPacksChangedSinceRead();
    // Block numbers, input tables and, in ladder projects, the device's I/O blocks: one
    // for every physical input and output the device set offers; those it no longer
    // offers go where they are as the project made them and nothing refers to them.
    void init();
    // The end of every synchronisation, once the diagrams are in the tree: the block packs
    // from the "lib" folder, init(), the tables that show blocks, the synchronised mark.
    // A pack whose instance name another pack holds gets a free one (renameClashingPacks).
    // The pack files are read through packs, where the sync gives its reading.
    void finishSync(const QList<ProjectData *> &readNow = {}, PackFileReading *packs = nullptr);
    // The project-wide checks over a merged model of every diagram.
    QList<BlockLoadData_t *> checkForDublicateLineLabels() const;
    QList<int> checkForCopyPasteError() const;
    // Renumbers blocks whose number does not fit their kind and returns their old
    // numbers; the renumbered blocks themselves go to renumberedBlocks when given.
    // The repair is kept (keepRepairs).
    QList<int> fixBlockNoError(QList<BlockLoadData_t *> *renumberedBlocks = nullptr);
    // A repair lasts: the diagram holding each repaired block is marked modified. Open
    // in an editor (or opened later), its Save writes it; a closed one is written by
    // Build, or now by saveRenumberedDiagrams.
    void keepRepairs(const QList<const BlockLoadData_t *> &blocks);
    // An editor now holds the diagram: it shows a repair as an edit and its Save writes
    // it, so Build no longer writes the file behind the editor.
    void diagramOpened(const QString &fileName);
    // Writes the closed diagrams whose numbers the sync or a repair changed; a line
    // for each that could not be saved.
    QStringList saveRenumberedDiagrams();
    // The numbers of the blocks whose number does not fit their kind, as the diagram
    // files on disk hold them.
    QList<int> blockNumberErrorsOnDisk() const;

    // The device image beside the project file: its complete base name and ".bin".
    QString projectBinaryPath() const;
    // The last line of a failed build, saying why: the problems listed before it, or
    // what stopped the build when none were.
    QString buildFailedLine(int problems) const;
    // The image format of the next build: the firmware major of the last device, else 18.
    quint8 imageFormat() const { return m_firmwareMajor ? m_firmwareMajor : quint8(18); }
    // Whether the device set takes as many blocks of each type as the diagrams hold.
    // When not, the numbered error box 18 names the first type over its limit, the
    // limit and the count. Build, Start and Send ask it before anything is built or sent.
    bool readyToLoad();
    // Compiles the diagrams into the images and writes the device image file. A
    // failed compile writes nothing, clears the images and lists its errors.
    bool buildImage();
    // Writes the refusal lines and the failed-build line; clears the images, writes nothing.
    bool refuseBuild(const QStringList &refusals);
    // What the last build refused or failed on, one line each (empty after a build that
    // wrote its image): Start and Send say them in their refusal.
    QStringList buildProblems() const { return m_buildProblems; }
    // The numbered box 19 of a build that failed for Start or Send, with these lines.
    void showBuildFailed() const;
    // Why the last build's simulator image cannot run what the device runs (a ladder
    // rung the conversion for the engine could not take), each line naming its diagram.
    QStringList simulatorProblems() const { return m_simulatorProblems; }
    // A renumbering that clears clashes, said in the Output pane with the diagram's old
    // and new numbers; an open diagram is marked modified, a closed one is saved by the
    // next Build (until then each sync reads its file again). Links of a closed diagram
    // bound by their pins in the numbering (bindings; a pack that was missing when its
    // file was read is back) are such a change too.
    // Line labels of a diagram that came in, left without a block because they name a
    // number none of its blocks had (letGo), are such a change too.
    void reportRenumbering(const QString &fileName, const QStringList &changes, bool open,
                           QStringList bindings = {}, const QStringList &letGo = {});
    // A line for the Output pane in a colour.
    static QString coloured(const QString &colour, const QString &text);
    // The name Output lines give a diagram file: its name, or its path where it lies
    // outside the project folder.
    QString diagramName(const QString &path) const;
    // The same for the project of that file: its path from the project's folder.
    static QString diagramName(const QString &projectFilePath, const QString &path);
    // Files being added to the project, as add adds them (its answer, and the files it
    // left out): a diagram from outside the project folder comes in as a copy (DiagramImport);
    // what add leaves out leaves nothing behind. notAdded names the files as chosen.
    bool addExistingFiles(const QStringList &files,
                          const std::function<bool(const QStringList &, QStringList *)> &add,
                          QStringList *notAdded);
    // The listed diagrams the last sync could not read: Build refuses while one is left.
    const UnreadDiagrams &unreadDiagrams() const { return m_unreadDiagrams; }
    // Whether the project file's keys and diagram list are known: only a file read
    // whole gives them. While it is being read, or after its last reading was
    // abandoned or failed, nothing is built.
    enum ProjectFileState { ProjectFileRead, ProjectFileBeingRead, ProjectFileUnreadable };
    ProjectFileState projectFileState() const { return m_projectFileState; }
    // failedAt: for an unreadable project file, the file its reading failed at when that
    // is another (a file it includes); Build's refusal names it.
    void setProjectFileState(ProjectFileState state, const QString &failedAt = QString());

    // Save as, the packed copy for the device, the diagram texts in the database.
    ProjectArchiver *archiver() const { return m_archiver; }
    // Sending, downloading and the device's replies.
    ProjectDeviceLink *deviceLink() const { return m_deviceLink; }

    // Opens or creates the project database beside the project file with its table
    // objects (a database whose tables are views or carry triggers is refused).
    void initRegisterTable();
    SqliteConnector *connector() const { return m_connector; }
    // The database file: the project file's name without ".kvopro", with ".data" (a
    // ".data" path is the database itself).
    static QString databaseFileName(const QString &projectFilePath);
    void releaseTables();
    // Hands the communicator to deferred deletion; the tree no longer points at it.
    void releaseCommunicator();
    // Deletes the diagrams and the tree.
    void releaseTree();

signals:
    void diagramError(int blockNo);
    void startSimulation();
    void stopSimulation();
    void startOnline();
    void stopOnline();
    void loginChanged(bool loggedIn);
    void openEditorSelectItem(BlockProperty property, int value);
    void deviceListUpdated();
    // The display and link keys were read into the tree and the link: panels show them.
    void projectKeysRead();
    // A panel's edit of a key is in the tree (or the link) and in the project file: the
    // panels show it.
    void keyEdited(LumaflwProjectCore::ProjectKey key);
    // A diagram of the project changed; the block lists are to be read again.
    void modified();
    // Line labels were renamed outside the diagram editor.
    void updateLineLabelList();
    // A line for the Output pane, in HTML.
    void outputLine(const QString &html);
    // A pack file changed under a diagram an editor shows: the editor lets go of the
    // diagram's pack models (they leave the tree), and once the sync has read the packs
    // anew and numbered them, shows the diagram again with them.
    void openedDiagramLeavesPacks(const QString &fileName);
    void openedDiagramTakesPacks(const QString &fileName);
    // The sync changed numbers of a diagram open in an editor: it is to be marked modified.
    void diagramRenumbered(const QString &fileName);
    // The sync has read the pack files its diagrams place, before it numbers them.
    void packFilesRead();
    // A closed diagram was not written over its file, which changed since it was read:
    // its model is to go, and the file to be read again (by the next sync).
    void closedDiagramToReadAgain(const QString &fileName);
    void projectFileStateChanged();

private:
    // The numbers a diagram file held when it was last read, by the file they were read
    // from and the digest of its bytes.
    struct FileHolding
    {
        QString readPath;
        QByteArray digest;
        NumberClashes::Holding holding;
        // The digest of the bytes of readPath the tree's model was read from or last
        // written as: the file's record may move on through another reader or writer.
        QByteArray modelDigest;
    };
    // Whether the file of a diagram (its ".autosave" copy first) still holds the bytes
    // its holding was read from.
    bool holdingIsCurrent(const QString &fileName) const;
    // The numbers held of a diagram read from readPath, whose record is what was read.
    void holdNumbers(const QString &fileName, const QString &readPath, const ProjectData *model);
    // The path a diagram is read from now: its ".autosave" copy first.
    static QString readPathOf(const QString &fileName);
    void loadBlockPacks(PackFileReading &packs);
    // Drops the pack models whose file no longer holds the bytes they were read from, so
    // that loadBlockPacks reads them anew; gives the open diagrams that let go of theirs.
    QStringList dropChangedPacks(PackFileReading &packs);
    // The diagrams whose pack models hold other bytes than the numbering last saw join
    // the packs read again.
    void notePacksReadAgain();
    void renameClashingPacks(QList<ProjectData *> diagrams);
    QStringList clashesInDiagramFiles();
    // Writes the closed diagrams the last sync renumbered; a line for each that cannot be.
    // Writes a closed diagram's model into its file, which then holds what the model
    // does; false with the reason when it cannot. A file changed on disk since the model
    // was read is written over only when the user says so; else it is left as it is and
    // the model is read again by the next sync.
    bool saveClosedDiagram(const QString &fileName, ProjectData *model, QString *error);
    // Asks whether the project's model of a diagram is written over its file, changed
    // on disk since the model was read.
    static bool writeOverChangedFile(const QString &fileName);
    // The device list of an old-format diagram read from readPath (bytes): the codes the
    // catalogue has go into the device set (the project file follows), the others are
    // said; the file and the model keep only what was not taken. True when anything was taken.
    bool importOldDevices(const QString &fileName, const QString &readPath, const QByteArray &bytes,
                          ProjectData *model);

    QString m_projectFilePath;
    ProjectDataTree *m_tree;
    BlockNoManager *m_blockNumbers;
    QPointer<ProgramSettingsTable> m_settingsTable;
    QPointer<ProgramSettingsTable> m_ownSettingsTable;
    SqliteConnector *m_connector = nullptr;
    bool m_simulating = false;
    bool m_online = false;
    bool m_projectFilesSupported = false;
    quint8 m_firmwareMajor = 0;
    ProjectFileState m_projectFileState = ProjectFileRead;
    QString m_projectFileFailedAt;
    QByteArray m_archive;
    QByteArray m_simImage;
    QByteArray m_deviceImage;
    QStringList m_buildProblems;
    QStringList m_simulatorProblems;
    ProjectArchiver *m_archiver;
    ProjectDeviceLink *m_deviceLink;
    // Writes the key; true when the file took it.
    bool writeEditedKey(ProjectKey key);
    // A ladder project's device I/O blocks beyond what the device set offers that are as
    // the project made them and unused; true when any went.
    bool removeSurplusDeviceIo();
    // One more device I/O block of the type; false when none can be made.
    bool addDeviceIo(int type);
    bool *dataViewFlag(ProjectKey key) const;

    std::function<bool(ProjectKey)> m_keyWriter;
    // Device I/O blocks removeSurplusDeviceIo took out, freed by its next call: a sync
    // compares its diagrams' blocks before and after by their records, whose memory a
    // new block must not take meanwhile.
    QList<BlockLoadData_t *> m_retiredBlocks;
    std::function<QObject *(int)> m_editorOfBlock;
    std::function<void(QObject *)> m_markEditorModified;
    FirstReadBinding *m_binding;
    QHash<QString, FileHolding> m_fileHoldings;
    FileRecords *m_records;
    std::unique_ptr<FileRecords> m_ownRecords;
    // Closed diagrams whose numbers the last sync changed, not yet written.
    QStringList m_renumberedClosed;
    // Diagrams that came into the project after it was first read, until Build saved
    // them: their labels naming none of their blocks are let go at each reading.
    QSet<QString> m_cameIn;
    // Those of them whose links only gained connections.
    QSet<QString> m_boundOnlyClosed;
    // What was last said of each closed diagram's renumbering.
    QHash<QString, QString> m_saidRenumbering;
    // The diagrams whose packs the current sync read again.
    QStringList m_packsReadAgain;
    // Pack instance -> the bytes of the pack its diagram's links were last numbered
    // against: a model read since from other bytes is the pack read again, even where
    // the diagram's editor took its model away when it closed.
    QHash<QString, QByteArray> m_packSourcesNumbered;
    // The diagrams open in an editor, while a sync runs.
    QStringList m_openedNames;
    // Each pack file the last sync read, with its state just before.
    QHash<QString, FileStamp> m_packStampsRead;
    // Changed packs an open diagram kept showing as they were: Build refuses them.
    QStringList m_stalePacks;
    // The table rows Build refuses were said once, when the project's tables were read.
    bool m_tableRefusalsSaid = false;
    UnreadDiagrams m_unreadDiagrams;
};
