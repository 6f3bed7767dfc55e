#include "diskchange.h"
#include "listedplant.h"
#include "plantfixture.h"
#include "standinlink.h"

#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/tcpcommunicator.h"
#include "databasepanels/exporttags.h"
#include "document/diagramfile.h"
#include "model/projectdatatree.h"
#include "project/archive/foldercompressor.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectdevicelink.h"
#include "model/blockloaddata.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "scene/arrow.h"
#include "scene/baseitem.h"
#include "scene/editorscene.h"
#include "scene/libraryioconnector.h"

#include <coreplugin/documentmanager.h>
#include <coreplugin/documentmodel.h>
#include <coreplugin/id.h>
#include <coreplugin/messagemanager.h>
#include <coreplugin/modemanager.h>
#include <projectexplorer/flatmodel.h>

#include <QDirIterator>
#include <QCheckBox>
#include <QGraphicsView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMap>
#include <QTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextDocumentFragment>

#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

using ListedPlant::contents;

constexpr int NotGate = 1;

// What an editor shows of a diagram is its file as it is on disk: opened, read again,
// built and saved, whatever another program did to the file meanwhile.
class TestShellDiskFiles : public ListedPlantTest
{
    Q_OBJECT
private slots:
    void cleanup();
    void everyPathTakesTheFileAsItIsNow_data();
    void everyPathTakesTheFileAsItIsNow();
    void aClosedDiagramOpensAsItsFileIsNow_data();
    void aClosedDiagramOpensAsItsFileIsNow();
    void aFileThatNoLongerReadsIsNeitherBuiltNorSavedOver_data();
    void aFileThatNoLongerReadsIsNeitherBuiltNorSavedOver();
    void savingAnUnmodifiedDiagramWritesNothing();
    void theSameBytesAskNothing_data();
    void theSameBytesAskNothing();
    void noKeepsTheEditsUntilTheyAreSaved();
    void saveProjectAsSaysWhatTheCopyHolds_data();
    void saveProjectAsSaysWhatTheCopyHolds();
    void aDownloadOverAnEditedDiagramAsksFirst_data();
    void aDownloadOverAnEditedDiagramAsksFirst();
    void everyPathAsksBeforeEditsMeetTheFileKeepMine_data();
    void everyPathAsksBeforeEditsMeetTheFileKeepMine();
    void everyPathAsksBeforeEditsMeetTheFileTakeTheFiles_data();
    void everyPathAsksBeforeEditsMeetTheFileTakeTheFiles();
    void everyPathAsksBeforeEditsMeetTheFileCancel_data();
    void everyPathAsksBeforeEditsMeetTheFileCancel();
    void aFileThatReadsAgainIsTaken_data();
    void aFileThatReadsAgainIsTaken();
    void aSavedEditDoesNotComeBackWhenTheFileIsPutBack_data();
    void aSavedEditDoesNotComeBackWhenTheFileIsPutBack();
    void aDiagramTwoProjectsListIsBuiltAsEitherSavedIt();

private:
    // The plant project copied under name, listing extra.kvo, a diagram of one constant
    // block labelled "Seven"; its project file.
    QString copyWithExtra(const QString &name);
    // The constant diagram labelled label with the value value.
    static QByteArray constantDiagram(const QByteArray &label, int value);
    // The diagram opened with a double click on its entry in the project tree.
    Nodewright *openFromTheTree(const QString &path);
    // The label of the one labelled block the editor shows.
    static QString shownLabel(Nodewright *editor);
    // The image Build writes for the project.
    static QByteArray buildImage(LumaflwProject *project);
    // The image Build writes for a fresh copy of the project whose extra.kvo holds extra
    // (a null extra: the file is missing); empty when the build is refused.
    // Block packs are copied from libFrom when given.
    QByteArray imageOfAFreshOpening(const QString &name, const QByteArray &extra, const QString &libFrom = QString());
    // The ways the IDE shows, builds or writes an open diagram (or opens a closed one),
    // each as a user takes it, and the ways another program changes a file: the table
    // of everyPathTakesTheFileAsItIsNow is every path crossed with every change.
    using Path = std::function<Nodewright *(TestShellDiskFiles *, LumaflwProject *, const QString &extra,
                                            Nodewright *editor)>;
    static QMap<QString, Path> paths();
    using Change = std::function<bool(TestShellDiskFiles *, const QString &extra)>;
    static QMap<QString, Change> changes();
    // What the IDE itself wrote into extra.kvo before a change, through its open editor,
    // which is left unmodified; each write's report from the watcher is taken.
    using IdesWrite = std::function<bool(TestShellDiskFiles *, Nodewright *editor)>;
    static QMap<QString, IdesWrite> idesWritesBefore();
    // After the change the file holds what the IDE last read or wrote there.
    static bool leavesWhatTheIdeHolds(const QString &change);
    // The changes after which the file does not read as a diagram.
    static bool doesNotRead(const QString &change);
    // The changes an edited editor meets in aFileThatReadsAgainIsTaken, or never: they
    // follow the IDE's own writes, or the IDE's look at the file between two writes.
    static bool meetsNoEdit(const QString &change);
    // A NOT placed from the editor's gate tree and saved with Ctrl+S; the watcher's report
    // of the write is taken.
    static bool saveANot(Nodewright *editor);
    // Ctrl+S, and the watcher's report of the write taken.
    static bool saveAndLetTheWatcherLook(Nodewright *editor);
    // The labels of a diagram's blocks, sorted (an unlabelled block gives an empty one):
    // as the editor shows them, and as bytes hold them (empty when they do not read).
    static QStringList shownBlocks(Nodewright *editor);
    static QStringList blocksIn(const QByteArray &diagram);
    // The contents of extra.kvo as a fresh copy is given it: null when missing,
    // FolderInItsPlace for a folder.
    static QByteArray stateOf(const QString &extra);
    static const QByteArray FolderInItsPlace;
    // The image Build writes for a fresh opening of a copy of the project's folder as it
    // is on disk (its image left out); empty when the build is refused.
    QByteArray imageOfACopyOfTheFolder(const QString &folder, const QString &name);
    // Paths that change which diagrams the project lists, or where extra.kvo lies.
    static bool changesTheList(const QString &path);
    // The editor's one block moved down with a key: an unsaved edit.
    static bool moveTheBlock(Nodewright *editor);
    static void ctrlS(Nodewright *editor);
    static void closeProject(LumaflwProject *project);
    // Done before the change for the paths that need it (the device linked, the editor
    // closed), so that the path itself is taken at once; paths that need it do it too.
    using Preparation = std::function<bool(TestShellDiskFiles *, LumaflwProject *, Nodewright *&editor)>;
    static QMap<QString, Preparation> preparations();
    // The project linked over loopback TCP to the stand-in device, which holds the
    // project's files packed as a download brings them, with downloaded() for extra.kvo;
    // Run and Download Project From Device enabled. Done once per row.
    bool linkTheDevice(LumaflwProject *project);
    static QByteArray downloaded();
    // Download Project From Device into the project's own folder, replacing its files:
    // written, or (where extra.kvo is a link) refused naming it, leaving the folder as it was.
    Nodewright *downloadIntoTheProjectFolder(LumaflwProject *project, const QString &extra, Nodewright *editor);
    // What the path wrote into extra.kvo (downloaded()) is on disk, in the editor, in the
    // project's model and in the image Build makes.
    void pathWriteIsTheFile(LumaflwProject *project, const QString &extra, Nodewright *editor, const QString &name);
    // The paths that write extra.kvo while no editor holds it, and what they need.
    // extra.kvo (and its pack) as the path needs it, written before the project opens:
    // a block number that does not fit its kind for the repair, a pack's user for the
    // pack edit.
    void setUpForPath(const QString &path, const QString &projectFile);
    // The path meets extra.kvo closed: its editor goes before the change.
    static bool writesItClosed(const QString &path);
    // The path's write is the IDE's own rewrite of the file (a repair, the numbers of an
    // edited pack): the file holds what the other program left, or that written again
    // from what the IDE read, which builds the same.
    static bool rewritesTheFile(const QString &path);
    // The label a path leaves typed into extra.kvo's open editor, unsaved (empty: none).
    static QString editLeftBy(const QString &path);
    // The project's Block Properties tab, shown in the Projects mode.
    ExportTags *blockProperties(LumaflwProject *project) const;
    // label typed into the Line Description cell of the block of diagram, as a user
    // types it: a click on the cell, F2, the text and Return.
    static bool relabelInBlockProperties(ExportTags *panel, const QString &diagram, const QString &label);
    // The labels the tab lists for the blocks of diagram, and those its file holds (none
    // when it is gone or no longer reads).
    static QStringList labelsListed(ExportTags *panel, const QString &diagram);
    static QStringList labelsInTheFile(const QString &diagram);
    // In the pack's editor its one gate is replaced by a NOT placed from the gate tree
    // and linked to In0 and Out0, as a user draws it, and the pack saved: the pins reach
    // another number, which the diagrams placing the pack take.
    bool replaceThePacksGate(const QString &packPath);

    // The rows of everyPathAsksBeforeEditsMeetTheFile*: every path that can meet an
    // edited editor crossed with every change.
    static void editedRows();
    // extra.kvo edited and changed by another program, then the path taken; answer is
    // the button pressed in the File Changed box.
    void editsMeetTheFile(int answer);
    // A copy of the project opened, extra.kvo (made a link first when linked) shown and
    // given the edit of moveTheBlock; no editor when that failed.
    struct Edited
    {
        QPointer<LumaflwProject> project;
        QPointer<Nodewright> editor;
        QString folder;
        QString extra;
        QString binary;
        QByteArray read;
    };
    Edited openAndEdit(const QString &name, bool linked);
    // What a path left of the edit: the image, the file, the editor.
    struct Outcome
    {
        bool built = false;
        bool fileHoldsTheEdit = false;
        bool editKept = false;
        bool open = false;
        bool modified = false;
        bool operator==(const Outcome &o) const;
        QByteArray toText() const;
    };
    static Outcome outcomeOf(const Edited &edited);
    // What the path does with the edit when no other program changed the file (once per
    // path; the projects it opened are closed).
    Outcome outcomeWithNoChange(const QString &path);
    // Whether the editor (when it is still there) holds the unsaved edit of moveTheBlock,
    // or a diagram file in folder holds it saved.
    static bool theEditIsKept(Nodewright *editor, const QString &folder);
    static bool holdsTheEdit(const QByteArray &diagram);
    static bool readsAsADiagram(const QByteArray &diagram);
    // imageOfAFreshOpening, once for each contents of extra.kvo.
    QByteArray freshImageOf(const QString &name, const QByteArray &extra);

    QHash<QByteArray, QByteArray> m_freshImages;
    QHash<QString, Outcome> m_noChange;
    std::unique_ptr<StandInDevice> m_device;
    // What the stand-in device received from the path (empty when the send was refused);
    // unset for paths that send nothing.
    std::optional<QByteArray> m_received;
    // What the path itself wrote into extra.kvo; null for paths that write nothing there.
    QByteArray m_pathWrote;
    // extra.kvo as the row first read it, and as the IDE saved it before its last write.
    QByteArray m_firstRead;
    QByteArray m_savedEarlier;
    // Whether another program wrote extra.kvo since the watcher last looked.
    bool m_writtenOutside = false;
    // The file holds what the IDE last read or wrote there: the IDE's writes of it ask nothing.
    bool m_fileIsTheIdes = false;
    // Where extra.kvo is once the path is taken (a rename moves it).
    QString m_extraNow;
    // The copy Save Project As made of the project's folder.
    QString m_copiedTo;
};

const QByteArray TestShellDiskFiles::FolderInItsPlace = QByteArray("\0a folder", 10);

void TestShellDiskFiles::cleanup()
{
    ListedPlantTest::cleanup();
    m_device.reset();
    m_received.reset();
    m_pathWrote.clear();
    m_firstRead.clear();
    m_savedEarlier.clear();
    m_writtenOutside = false;
    m_fileIsTheIdes = false;
    m_extraNow.clear();
    m_copiedTo.clear();
}

QByteArray TestShellDiskFiles::constantDiagram(const QByteArray &label, int value)
{
    return ShellHost::fixture(QStringLiteral("constant/seven.kvo"))
        .replace("<value>7</value>", "<value>" + QByteArray::number(value) + "</value>")
        .replace("<LineDescription>Seven</LineDescription>", "<LineDescription>" + label + "</LineDescription>");
}

QString TestShellDiskFiles::copyWithExtra(const QString &name)
{
    return ListedPlant::copy(*m_host, name, "KVO_FILES += extra.kvo\n", {QStringLiteral("extra.kvo")});
}

Nodewright *TestShellDiskFiles::openFromTheTree(const QString &path)
{
    ProjectExplorer::Node *node = m_host->fileNode(path);
    QTreeView *tree = m_host->projectTree();
    auto *treeWidget = tree ? qobject_cast<ProjectExplorer::Internal::ProjectTreeWidget *>(tree->parentWidget()) : nullptr;
    if (!node || !treeWidget)
        return nullptr;
    const QModelIndex index = treeWidget->model()->indexForNode(node);
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        tree->expand(parent);
    tree->scrollTo(index);
    if (!QTest::qWaitFor([&] { return tree->visualRect(index).isValid(); }))
        return nullptr;
    // A double click is a click followed by a second press that the view takes as double.
    const QPoint at = tree->visualRect(index).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    auto *editor = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    return editor && editor->document()->filePath() == path ? editor : nullptr;
}

QString TestShellDiskFiles::shownLabel(Nodewright *editor)
{
    auto *document = qobject_cast<DiagramFile *>(editor->document());
    const ProjectData *model = document ? document->projectData() : nullptr;
    // A pack's user has an unlabelled NOT beside its constant.
    QStringList labels;
    for (const BlockLoadData_t *block : model ? model->blocks : QList<BlockLoadData_t *>())
        if (!block->lineDescription.isEmpty())
            labels.append(block->lineDescription);
    return labels.size() == 1 ? labels.first() : QString();
}

QByteArray TestShellDiskFiles::buildImage(LumaflwProject *project)
{
    QFile::remove(project->projectBinaryPath());
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    return contents(project->projectBinaryPath());
}

QByteArray TestShellDiskFiles::imageOfAFreshOpening(const QString &name, const QByteArray &extra,
                                                    const QString &libFrom)
{
    const QString file = copyWithExtra(name);
    const QString copied = QFileInfo(file).absolutePath() + QStringLiteral("/extra.kvo");
    if (extra.isNull() || extra == FolderInItsPlace)
        QFile::remove(copied);
    else
        m_host->write(name + QStringLiteral("/extra.kvo"), extra);
    if (extra == FolderInItsPlace)
        QDir().mkdir(copied);
    if (!libFrom.isEmpty())
        for (const QString &pack : QDir(libFrom).entryList(QDir::Files))
            m_host->write(name + QStringLiteral("/lib/") + pack, contents(libFrom + QLatin1Char('/') + pack));
    QPointer<LumaflwProject> fresh = ShellHost::openProjectFile(file);
    if (!fresh)
        return QByteArray();
    const QByteArray image = buildImage(fresh);
    closeProject(fresh);
    return image;
}

bool TestShellDiskFiles::moveTheBlock(Nodewright *editor)
{
    auto *document = qobject_cast<DiagramFile *>(editor->document());
    const ProjectData *model = document ? document->projectData() : nullptr;
    BaseItem *block = model && model->blocks.size() == 1
                          ? editor->scene()->findBlockItem(0, model->blocks.first()->blockNo(), 0)
                          : nullptr;
    if (!block)
        return false;
    QGraphicsView *view = editor->scene()->views().first();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }))
        return false;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->mapFromScene(block->sceneBoundingRect().center()));
    if (!block->isSelected() || !QTest::qWaitFor([view] { return view->hasFocus(); }))
        return false;
    const QPointF before = block->pos();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    return block->pos() == before + QPointF(0, 10) && editor->document()->isModified();
}

void TestShellDiskFiles::ctrlS(Nodewright *editor)
{
    QGraphicsView *view = editor->scene()->views().first();
    QTest::keyClick(view->viewport(), Qt::Key_S, Qt::ControlModifier);
}

void TestShellDiskFiles::closeProject(LumaflwProject *project)
{
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.CloseProject")->trigger();
}

bool TestShellDiskFiles::saveAndLetTheWatcherLook(Nodewright *editor)
{
    ctrlS(editor);
    if (editor->document()->isModified())
        return false;
    // The reports of the write the watcher has taken are looked at before anything else.
    auto *look = Core::DocumentManager::instance()->findChild<QTimer *>();
    QSignalSpy looked(look, &QTimer::timeout);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return !look->isActive() || QTest::qWaitFor([&] { return !looked.isEmpty(); }, 10000);
}

bool TestShellDiskFiles::saveANot(Nodewright *editor)
{
    QTreeWidget gates;
    editor->editorWidget()->mainWidget()->initGateTreeWidget(&gates);
    return placeGate(editor, &gates, NotGate, QPointF(300, 900)) && saveAndLetTheWatcherLook(editor);
}

QStringList TestShellDiskFiles::shownBlocks(Nodewright *editor)
{
    auto *document = qobject_cast<DiagramFile *>(editor->document());
    const ProjectData *model = document ? document->projectData() : nullptr;
    QStringList labels;
    for (const BlockLoadData_t *block : model ? model->blocks : QList<BlockLoadData_t *>())
        labels.append(block->lineDescription);
    labels.sort();
    return labels;
}

QStringList TestShellDiskFiles::blocksIn(const QByteArray &diagram)
{
    ProjectData *read = KvoFileProcessor::loadFileData(diagram);
    QStringList labels;
    for (const BlockLoadData_t *block : read ? read->blocks : QList<BlockLoadData_t *>())
        labels.append(block->lineDescription);
    labels.sort();
    if (read) {
        read->erase();
        delete read;
    }
    return labels;
}

QByteArray TestShellDiskFiles::stateOf(const QString &extra)
{
    if (QFileInfo(extra).isDir())
        return FolderInItsPlace;
    return QFile::exists(extra) ? contents(extra) : QByteArray();
}

QByteArray TestShellDiskFiles::imageOfACopyOfTheFolder(const QString &folder, const QString &name)
{
    const QString target = m_host->dir.filePath(name);
    QDir(target).removeRecursively();
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    QString projectFile;
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = target + from.mid(folder.size());
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink()) {
            QDir().mkpath(to);
            continue;
        }
        QDir().mkpath(QFileInfo(to).absolutePath());
        if (it.fileInfo().suffix() == QLatin1String("bin"))
            continue;
        // A link is copied as the link it is; its target is copied beside it.
        if (it.fileInfo().isSymLink()) {
            char target[4096];
            const ssize_t length = ::readlink(QFile::encodeName(from).constData(), target, sizeof target);
            if (length > 0)
                QFile::link(QFile::decodeName(QByteArray(target, int(length))), to);
        } else
            QFile::copy(from, to);
        if (it.fileInfo().suffix() == QLatin1String("kvopro") && QFileInfo(from).absolutePath() == folder)
            projectFile = to;
    }
    QPointer<LumaflwProject> fresh = projectFile.isEmpty() ? nullptr : ShellHost::openProjectFile(projectFile);
    if (!fresh)
        return QByteArray();
    const QByteArray image = buildImage(fresh);
    closeProject(fresh);
    return image;
}

bool TestShellDiskFiles::changesTheList(const QString &path)
{
    return path == QLatin1String("rename") || path == QLatin1String("remove") || path == QLatin1String("add");
}

void TestShellDiskFiles::setUpForPath(const QString &path, const QString &projectFile)
{
    const QString folder = QFileInfo(projectFile).absolutePath();
    if (path.startsWith(QLatin1String("the repair at opening"))) {
        // A constant's number is one of a logic block: the opening gives it a word number.
        const QByteArray misnumbered =
            constantDiagram("Seven", 7).replace("<FunctionNo>3002</FunctionNo>", "<FunctionNo>2990</FunctionNo>");
        changeOnDisk(folder + QStringLiteral("/extra.kvo"), misnumbered, false);
    } else if (path == QLatin1String("a pack edit that rewrites its users")) {
        // The pump pack placed beside the constant, which feeds its input; its output
        // feeds a NOT.
        changeOnDisk(folder + QStringLiteral("/lib/pump.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo")),
                     false);
        const QByteArray user = "        <Item>\n"
                                "            <ItemType>BlockPackBlock</ItemType>\n"
                                "            <BlockType>39321</BlockType>\n"
                                "            <FunctionNo>35000</FunctionNo>\n"
                                "            <LocalBlockNo>0</LocalBlockNo>\n"
                                "            <SubRoutineName>pump.skvo</SubRoutineName>\n"
                                "            <ItemPosX>600</ItemPosX>\n"
                                "            <ItemPosY>300</ItemPosY>\n"
                                "        </Item>\n"
                                "        <Item>\n"
                                "            <ItemType>Arrow</ItemType>\n"
                                "            <StartLineLabelId>-1</StartLineLabelId>\n"
                                "            <EndSubroutineBlockNo>35000</EndSubroutineBlockNo>\n"
                                "            <EndSubroutineIndexNo>0</EndSubroutineIndexNo>\n"
                                "            <EndSubroutineConnection>0</EndSubroutineConnection>\n"
                                "            <StartItemBlockNo>3002</StartItemBlockNo>\n"
                                "            <EndItemBlockNo>0</EndItemBlockNo>\n"
                                "            <InpConnectPoint>0</InpConnectPoint>\n"
                                "            <OutConnectPoint>0</OutConnectPoint>\n"
                                "        </Item>\n"
                                "        <Item>\n"
                                "            <ItemType>BaseItem</ItemType>\n"
                                "            <BlockType>1</BlockType>\n"
                                "            <customBlockName>NOT200</customBlockName>\n"
                                "            <BlockCategory>2</BlockCategory>\n"
                                "            <Options>0</Options>\n"
                                "            <LcdMenuDurum>0</LcdMenuDurum>\n"
                                "            <ItemName>NOT200</ItemName>\n"
                                "            <ContactCoilType>0</ContactCoilType>\n"
                                "            <FunctionNo>200</FunctionNo>\n"
                                "            <LocalBlockNo>-1</LocalBlockNo>\n"
                                "            <Notes></Notes>\n"
                                "            <LineDescription></LineDescription>\n"
                                "            <CcBlock_number>-1</CcBlock_number>\n"
                                "            <CcInputs></CcInputs>\n"
                                "            <ItemPosX>900</ItemPosX>\n"
                                "            <ItemPosY>300</ItemPosY>\n"
                                "        </Item>\n"
                                "        <Item>\n"
                                "            <ItemType>Arrow</ItemType>\n"
                                "            <StartLineLabelId>-1</StartLineLabelId>\n"
                                "            <StartSubroutineBlockNo>35000</StartSubroutineBlockNo>\n"
                                "            <StartSubroutineIndexNo>0</StartSubroutineIndexNo>\n"
                                "            <StartSubroutineConnection>0</StartSubroutineConnection>\n"
                                "            <StartItemBlockNo>0</StartItemBlockNo>\n"
                                "            <EndItemBlockNo>200</EndItemBlockNo>\n"
                                "            <InpConnectPoint>0</InpConnectPoint>\n"
                                "            <OutConnectPoint>0</OutConnectPoint>\n"
                                "        </Item>\n"
                                "    </ItemList>";
        changeOnDisk(folder + QStringLiteral("/extra.kvo"),
                     constantDiagram("Seven", 7)
                         .replace("    </ItemList>", user)
                         .replace("<ItemCount>1</ItemCount>", "<ItemCount>5</ItemCount>"),
                     false);
    }
}

bool TestShellDiskFiles::writesItClosed(const QString &path)
{
    return path == QLatin1String("Export Tags, diagram closed")
           || path.startsWith(QLatin1String("the repair at opening"));
}

QString TestShellDiskFiles::editLeftBy(const QString &path)
{
    return path == QLatin1String("Export Tags, diagram open") ? QStringLiteral("Renamed") : QString();
}

bool TestShellDiskFiles::rewritesTheFile(const QString &path)
{
    return path.startsWith(QLatin1String("the repair at opening"))
           || path == QLatin1String("a pack edit that rewrites its users");
}

ExportTags *TestShellDiskFiles::blockProperties(LumaflwProject *project) const
{
    QWidget *tab = m_host->projectTab(project, QStringLiteral("Block Properties"));
    return tab ? tab->findChild<ExportTags *>() : nullptr;
}

bool TestShellDiskFiles::relabelInBlockProperties(ExportTags *panel, const QString &diagram, const QString &label)
{
    auto *view = panel->findChild<QTreeView *>(QStringLiteral("treeView_tags"));
    if (!view || !QTest::qWaitFor([view] { return view->isVisible(); }))
        return false;
    // The table is filled once the events at hand are done. The diagram's labelled block
    // is taken where it has one.
    QModelIndex cell;
    const bool listed = QTest::qWaitFor([&] {
        QAbstractItemModel *rows = view->model();
        for (int row = 0; rows && row < rows->rowCount(); ++row)
            if (rows->index(row, ExportTags::BlockLocation).data().toString() == QFileInfo(diagram).fileName()
                && (!cell.isValid() || rows->index(row, ExportTags::LineDescription).data().toString()
                                           == QLatin1String("Seven")))
                cell = rows->index(row, ExportTags::LineDescription);
        return cell.isValid();
    });
    if (!listed)
        return false;
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(cell).center());
    QTest::keyClick(view, Qt::Key_F2);
    QPointer<QLineEdit> typing = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!typing)
        return false;
    typing->selectAll();
    QTest::keyClicks(typing, label);
    QTest::keyClick(typing, Qt::Key_Return);
    // The text is taken as the cell's editor closes.
    return QTest::qWaitFor([&typing] { return !typing || !typing->isVisible(); });
}

QStringList TestShellDiskFiles::labelsListed(ExportTags *panel, const QString &diagram)
{
    QStringList labels;
    auto *view = panel->findChild<QTreeView *>(QStringLiteral("treeView_tags"));
    QAbstractItemModel *rows = view ? view->model() : nullptr;
    for (int row = 0; rows && row < rows->rowCount(); ++row)
        if (rows->index(row, ExportTags::BlockLocation).data().toString() == QFileInfo(diagram).fileName())
            labels.append(rows->index(row, ExportTags::LineDescription).data().toString());
    labels.sort();
    return labels;
}

QStringList TestShellDiskFiles::labelsInTheFile(const QString &diagram)
{
    const QString text = QString::fromUtf8(contents(diagram));
    QStringList labels;
    if (text.contains(QStringLiteral("<<<<<<<")))
        return labels;
    QRegularExpressionMatchIterator found =
        QRegularExpression(QStringLiteral("<LineDescription>([^<]*)</LineDescription>")).globalMatch(text);
    while (found.hasNext())
        labels.append(found.next().captured(1));
    labels.sort();
    return labels;
}

bool TestShellDiskFiles::replaceThePacksGate(const QString &packPath)
{
    Nodewright *packEditor = m_host->showDiagram(packPath);
    auto *document = packEditor ? qobject_cast<DiagramFile *>(packEditor->document()) : nullptr;
    const ProjectData *pack = document ? document->projectData() : nullptr;
    EditorScene *scene = pack ? packEditor->scene() : nullptr;
    LibraryIOConnector *inputs = scene ? connectorOf(scene, LibraryIOConnector::InputConnector) : nullptr;
    LibraryIOConnector *outputs = scene ? connectorOf(scene, LibraryIOConnector::OutputConnector) : nullptr;
    if (!inputs || !outputs || pack->blocks.size() != 1)
        return false;
    const int old = pack->blocks.first()->blockNo();
    BaseItem *gone = scene->findBlockItem(0, old, 0);
    QTreeWidget gates;
    packEditor->editorWidget()->mainWidget()->initGateTreeWidget(&gates);
    BaseItem *first = gone ? placeGate(packEditor, &gates, NotGate, QPointF(300, 400)) : nullptr;
    BaseItem *second = first ? placeGate(packEditor, &gates, NotGate, QPointF(500, 400)) : nullptr;
    if (!second)
        return false;
    deleteWithKey(*m_host, packEditor, gone);
    QGraphicsView *view = packEditor->editorWidget()->mainWidget()->view();
    if (!QTest::currentTestFailed())
        linkThroughViewport(view, inputs->outputPort(0), first->inputPort(0));
    if (!QTest::currentTestFailed())
        linkThroughViewport(view, first->outputPort(0), second->inputPort(0));
    if (!QTest::currentTestFailed())
        linkThroughViewport(view, second->outputPort(0), outputs->inputPort(0));
    if (QTest::currentTestFailed() || pack->blocks.size() != 2 || inputs->outputPort(0)->arrows().size() != 1
        || outputs->inputPort(0)->arrows().size() != 1)
        return false;
    ctrlS(packEditor);
    return !packEditor->document()->isModified() && Core::EditorManager::closeEditor(packEditor, false);
}

QMap<QString, TestShellDiskFiles::Path> TestShellDiskFiles::paths()
{
    // Each gives the editor showing extra.kvo after it (null when none does).
    QMap<QString, Path> all;
    all.insert(QStringLiteral("open from the tree"), [](TestShellDiskFiles *test, LumaflwProject *, const QString &extra,
                                                        Nodewright *) {
        return test->openFromTheTree(extra);
    });
    all.insert(QStringLiteral("the watcher"), [](TestShellDiskFiles *test, LumaflwProject *, const QString &,
                                                 Nodewright *editor) {
        // The IDE's own writes were reported before: there is nothing more to report.
        if (!test->m_writtenOutside)
            return editor;
        auto *look = Core::DocumentManager::instance()->findChild<QTimer *>();
        QSignalSpy looked(look, &QTimer::timeout);
        return QTest::qWaitFor([&] { return !looked.isEmpty(); }, 10000) ? editor : nullptr;
    });
    all.insert(QStringLiteral("Build"), [](TestShellDiskFiles *, LumaflwProject *, const QString &, Nodewright *editor) {
        ShellHost::commandAction("ProjectExplorer.Build")->trigger();
        return editor;
    });
    all.insert(QStringLiteral("Start"), [](TestShellDiskFiles *test, LumaflwProject *, const QString &,
                                           Nodewright *editor) {
        test->m_host->plugin->startSimulation();
        if (test->m_host->plugin->isSimulationActive())
            test->m_host->plugin->stopSimulation();
        return editor;
    });
    all.insert(QStringLiteral("Ctrl+S"), [](TestShellDiskFiles *, LumaflwProject *, const QString &, Nodewright *editor) {
        ctrlS(editor);
        return editor;
    });
    all.insert(QStringLiteral("Save All"), [](TestShellDiskFiles *, LumaflwProject *, const QString &,
                                              Nodewright *editor) {
        ShellHost::commandAction(Core::Constants::SAVEALL)->trigger();
        return editor;
    });
    all.insert(QStringLiteral("Fix Broken File"), [](TestShellDiskFiles *test, LumaflwProject *, const QString &,
                                                     Nodewright *editor) {
        test->m_host->plugin->startFixFile();
        return editor;
    });
    all.insert(QStringLiteral("Save As"), [](TestShellDiskFiles *, LumaflwProject *, const QString &extra,
                                             Nodewright *editor) {
        // Under another name beside it: the editor leaves extra.kvo.
        ShellHost::chooseInFileDialogs(QFileInfo(extra).absolutePath() + QStringLiteral("/copy.kvo"));
        ShellHost::commandAction(Core::Constants::SAVEAS)->trigger();
        ShellHost::chooseInFileDialogs(QString());
        return editor;
    });
    all.insert(QStringLiteral("Close"), [](TestShellDiskFiles *, LumaflwProject *, const QString &, Nodewright *editor) {
        Core::EditorManager::closeEditor(editor, true);
        return static_cast<Nodewright *>(nullptr);
    });
    // The label of extra.kvo's block edited in the Block Properties tab, which writes a
    // closed diagram at once. A file that holds what the IDE last read or wrote there (a
    // touch, the IDE's own save, the bytes put back) is written without a question; any
    // other change asks, and Cancel leaves the tab showing what the file holds now.
    all.insert(QStringLiteral("Export Tags, diagram closed"), [](TestShellDiskFiles *test, LumaflwProject *project,
                                                                 const QString &extra, Nodewright *editor) {
        ExportTags *panel = test->blockProperties(project);
        const bool typed = panel && relabelInBlockProperties(panel, extra, QStringLiteral("Renamed"));
        const QStringList onDisk = labelsInTheFile(extra);
        const bool shown = typed && QTest::qWaitFor([&] { return labelsListed(panel, extra) == onDisk; });
        const QStringList listed = panel ? labelsListed(panel, extra) : QStringList();
        Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
        const int asked = test->m_fileIsTheIdes ? 0 : 1;
        if (QTest::qVerify(typed, "typed", "the label was not typed into the Block Properties tab", __FILE__, __LINE__))
            QTest::qCompare(ShellHost::boxesWith(QStringLiteral("since the project read it")).size(), asked,
                            "asked", "asked", __FILE__, __LINE__);
        if (!shown)
            QTest::qCompare(listed, onDisk, "listed", "onDisk", __FILE__, __LINE__);
        return editor;
    });
    // With the diagram open the label is an edit in its editor, unsaved (editLeftBy).
    all.insert(QStringLiteral("Export Tags, diagram open"), [](TestShellDiskFiles *test, LumaflwProject *project,
                                                               const QString &extra, Nodewright *editor) {
        ExportTags *panel = test->blockProperties(project);
        const QString label = editLeftBy(QStringLiteral("Export Tags, diagram open"));
        const bool typed = panel && relabelInBlockProperties(panel, extra, label);
        Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
        QTest::qVerify(typed, "typed", "the label was not typed into the Block Properties tab", __FILE__, __LINE__);
        return editor;
    });
    // extra.kvo was repaired when the project opened; the repair is written by the next
    // Build, or by Fix Broken File.
    all.insert(QStringLiteral("the repair at opening, then Build"),
               [](TestShellDiskFiles *, LumaflwProject *, const QString &, Nodewright *editor) {
                   ShellHost::commandAction("ProjectExplorer.Build")->trigger();
                   return editor;
               });
    all.insert(QStringLiteral("the repair at opening, then Fix Broken File"),
               [](TestShellDiskFiles *test, LumaflwProject *, const QString &, Nodewright *editor) {
                   test->m_host->plugin->startFixFile();
                   return editor;
               });
    // extra.kvo, open, places the pump pack; the pack edited and saved gives it new
    // numbers, which the next Build writes into it.
    all.insert(QStringLiteral("a pack edit that rewrites its users"),
               [](TestShellDiskFiles *test, LumaflwProject *, const QString &extra, Nodewright *editor) {
                   const bool edited = test->replaceThePacksGate(QFileInfo(extra).absolutePath()
                                                                 + QStringLiteral("/lib/pump.skvo"));
                   QTest::qVerify(edited, "edited", "the pack was not edited", __FILE__, __LINE__);
                   ShellHost::commandAction("ProjectExplorer.Build")->trigger();
                   return editor;
               });
    all.insert(QStringLiteral("Send"), [](TestShellDiskFiles *test, LumaflwProject *project, const QString &extra,
                                          Nodewright *editor) {
        // The Run command, and the transfer it starts run to its end; a refusal names the diagram.
        if (!test->linkTheDevice(project)) {
            QTest::qFail("The project is not linked to the device.", __FILE__, __LINE__);
            return editor;
        }
        InterCommunicator *communicator = project->communicator();
        QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
        QSignalSpy running(communicator, &InterCommunicator::transferRunningChanged);
        ShellHost::commandAction("ProjectExplorer.Run")->trigger();
        const bool ended = QTest::qWaitFor([&] {
            return (!running.isEmpty() && !running.last().first().toBool())
                   || !ShellHost::boxesWith(QStringLiteral("Error Code: 19")).isEmpty();
        }, 10000);
        test->m_received = test->m_device->received.value(2);
        communicator->disconnectFromdevice();
        if (!ended)
            QTest::qFail("The send neither ended nor was refused.", __FILE__, __LINE__);
        else if (test->m_received->isEmpty()
                 && !ShellHost::anyWrittenContains(written, QDir::toNativeSeparators(extra).toHtmlEscaped()))
            QTest::qFail("The send was refused without naming the diagram.", __FILE__, __LINE__);
        return editor;
    });
    all.insert(QStringLiteral("download into the project folder"),
               [](TestShellDiskFiles *test, LumaflwProject *project, const QString &extra, Nodewright *editor) {
                   return test->downloadIntoTheProjectFolder(project, extra, editor);
               });
    // Rename... of extra.kvo in the project tree, to renamed.kvo; a file the tree no longer
    // shows is not offered, nor is a folder in its place taken for it.
    all.insert(QStringLiteral("rename"), [](TestShellDiskFiles *test, LumaflwProject *project, const QString &extra,
                                            Nodewright *editor) {
        ProjectExplorer::Node *node = test->m_host->fileNode(extra);
        if (!node || !QFileInfo(extra).isFile()) {
            // Nothing renamed: the watcher looks at what another program did.
            auto *look = Core::DocumentManager::instance()->findChild<QTimer *>();
            QSignalSpy looked(look, &QTimer::timeout);
            if (test->m_writtenOutside)
                QTest::qVerify(QTest::qWaitFor([&] { return !looked.isEmpty(); }, 10000), "looked", "", __FILE__,
                               __LINE__);
            return editor;
        }
        UserPrompt::setDialogHandler([](QDialog &dialog) {
            auto *input = qobject_cast<QInputDialog *>(&dialog);
            if (input)
                input->setTextValue(QStringLiteral("renamed.kvo"));
            return int(input ? QDialog::Accepted : QDialog::Rejected);
        });
        auto *look = Core::DocumentManager::instance()->findChild<QTimer *>();
        QSignalSpy looked(look, &QTimer::timeout);
        const bool chosen = test->m_host->treeMenu(node, QStringLiteral("Rename..."));
        UserPrompt::setDialogHandler(nullptr);
        // The file renamed under the editor is looked at.
        QTest::qVerify(QTest::qWaitFor([&] { return !looked.isEmpty(); }, 10000), "looked", "", __FILE__, __LINE__);
        QTest::qVerify(chosen, "chosen", "the tree offers no Rename...", __FILE__, __LINE__);
        QTest::qVerify(ShellHost::waitUntilEvaluated(project), "evaluated", "", __FILE__, __LINE__);
        const QString renamed = QFileInfo(extra).absolutePath() + QStringLiteral("/renamed.kvo");
        if (QFileInfo(renamed).exists() || QFileInfo(renamed).isSymLink())
            test->m_extraNow = renamed;
        return editor;
    });
    // Remove File... of extra.kvo: the project no longer lists it; its editor stays.
    all.insert(QStringLiteral("remove"), [](TestShellDiskFiles *test, LumaflwProject *project, const QString &extra,
                                            Nodewright *editor) {
        ProjectExplorer::Node *node = test->m_host->fileNode(extra);
        if (!node)
            return editor;
        auto *look = Core::DocumentManager::instance()->findChild<QTimer *>();
        QSignalSpy looked(look, &QTimer::timeout);
        QTest::qVerify(test->m_host->treeMenu(node, QStringLiteral("Remove File...")), "removed",
                       "the tree offers no Remove File...", __FILE__, __LINE__);
        QTest::qVerify(ShellHost::waitUntilEvaluated(project), "evaluated", "", __FILE__, __LINE__);
        // What another program wrote meanwhile is reported: the watcher looks.
        if (test->m_writtenOutside)
            QTest::qVerify(QTest::qWaitFor([&] { return !looked.isEmpty(); }, 10000), "looked", "", __FILE__,
                           __LINE__);
        return editor;
    });
    // extra.kvo, taken out of the project before the change, added back with Add Existing
    // Files... on the project.
    all.insert(QStringLiteral("add"), [](TestShellDiskFiles *test, LumaflwProject *project, const QString &extra,
                                         Nodewright *editor) {
        auto *look = Core::DocumentManager::instance()->findChild<QTimer *>();
        QSignalSpy looked(look, &QTimer::timeout);
        ShellHost::chooseInFileDialogs(extra);
        const bool chosen = test->m_host->treeMenu(project->rootProjectNode(), QStringLiteral("Add Existing Files..."));
        ShellHost::chooseInFileDialogs(QString());
        QTest::qVerify(chosen, "chosen", "the tree offers no Add Existing Files...", __FILE__, __LINE__);
        QTest::qVerify(ShellHost::waitUntilEvaluated(project), "evaluated", "", __FILE__, __LINE__);
        // What another program wrote meanwhile is reported: the watcher looks.
        if (test->m_writtenOutside)
            QTest::qVerify(QTest::qWaitFor([&] { return !looked.isEmpty(); }, 10000), "looked", "", __FILE__,
                           __LINE__);
        return editor;
    });
    // Save Project As... into a folder of its own: the copy holds the files as they are.
    all.insert(QStringLiteral("Save Project As"), [](TestShellDiskFiles *test, LumaflwProject *project,
                                                     const QString &extra, Nodewright *editor) {
        const QString folder = QFileInfo(extra).absolutePath();
        const QString target = folder + QStringLiteral("_saved/line2.kvopro");
        ProjectExplorer::SessionManager::setStartupProject(project);
        test->m_host->projectExplorer->setCurrentNode(project->rootProjectNode());
        UserPrompt::setScriptedPath(target);
        ShellHost::commandAction("\"Corvanta\".SaveAs.SAVEAS")->trigger();
        UserPrompt::setScriptedPath(QString());
        test->m_copiedTo = QFileInfo(target).absolutePath() + QStringLiteral("/line2");
        return editor;
    });
    all.insert(QStringLiteral("download into the project folder (closed)"),
               [](TestShellDiskFiles *test, LumaflwProject *project, const QString &extra, Nodewright *) {
                   test->downloadIntoTheProjectFolder(project, extra, nullptr);
                   return static_cast<Nodewright *>(nullptr);
               });
    return all;
}

QMap<QString, TestShellDiskFiles::Preparation> TestShellDiskFiles::preparations()
{
    QMap<QString, Preparation> all;
    const Preparation link = [](TestShellDiskFiles *test, LumaflwProject *project, Nodewright *&) {
        return test->linkTheDevice(project);
    };
    all.insert(QStringLiteral("Send"), link);
    all.insert(QStringLiteral("download into the project folder"), link);
    all.insert(QStringLiteral("download into the project folder (closed)"),
               [](TestShellDiskFiles *test, LumaflwProject *project, Nodewright *&editor) {
                   if (!test->linkTheDevice(project) || (editor && !Core::EditorManager::closeEditor(editor, false)))
                       return false;
                   editor = nullptr;
                   return true;
               });
    // extra.kvo is out of the project when it changes.
    all.insert(QStringLiteral("add"), [](TestShellDiskFiles *test, LumaflwProject *project, Nodewright *&) {
        ProjectExplorer::Node *node = test->m_host->fileNode(
            QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/extra.kvo"));
        return node && test->m_host->treeMenu(node, QStringLiteral("Remove File..."))
               && ShellHost::waitUntilEvaluated(project);
    });
    // The IDE's own writes of closed diagrams meet extra.kvo closed.
    const Preparation close = [](TestShellDiskFiles *, LumaflwProject *, Nodewright *&editor) {
        if (editor && !Core::EditorManager::closeEditor(editor, false))
            return false;
        editor = nullptr;
        return true;
    };
    for (const QString &path : paths().keys())
        if (writesItClosed(path))
            all.insert(path, close);
    return all;
}

QByteArray TestShellDiskFiles::downloaded()
{
    return constantDiagram("Eight", 8);
}

bool TestShellDiskFiles::linkTheDevice(LumaflwProject *project)
{
    InterCommunicator *communicator = project->communicator();
    if (m_device && m_device->hasClient() && communicator->isConnected())
        return true;
    m_device = std::make_unique<StandInDevice>();
    // The project's files as they were, but for extra.kvo, packed as the device keeps them.
    const QString folder = QFileInfo(project->projectFilePath()).absolutePath();
    const QString packed = m_host->dir.filePath(QFileInfo(folder).fileName() + QStringLiteral("_device"));
    QDir(packed).removeRecursively();
    if (!QDir().mkpath(packed) || !QFile::copy(project->projectFilePath(), packed + QLatin1Char('/') + QFileInfo(project->projectFilePath()).fileName())
        || !QFile::copy(folder + QStringLiteral("/main.kvo"), packed + QStringLiteral("/main.kvo")))
        return false;
    m_host->write(QFileInfo(packed).fileName() + QStringLiteral("/extra.kvo"), downloaded());
    FolderCompressor compressor;
    if (!compressor.packFolder(packed, packed + QStringLiteral(".zip"), true))
        return false;
    m_device->files[FileProjectArchive] = ProjectDeviceLink::archiveEnvelope(contents(packed + QStringLiteral(".zip")), 0);

    if (!linkToStandIn(project, *m_device))
        return false;
    project->core()->setProjectFilesSupported(true);
    m_host->plugin->updateRunActions();
    m_host->projectExplorer->setCurrentNode(project->rootProjectNode());
    return ShellHost::commandAction("ProjectExplorer.Run")->isEnabled()
           && ShellHost::commandAction("Corvanta.DownloadProject")->isEnabled();
}

Nodewright *TestShellDiskFiles::downloadIntoTheProjectFolder(LumaflwProject *project, const QString &extra,
                                                              Nodewright *editor)
{
    if (!linkTheDevice(project)) {
        QTest::qFail("The project is not linked to the device.", __FILE__, __LINE__);
        return editor;
    }
    // The folder chosen is the project's own, and the user says to replace its files;
    // any other question is answered as before.
    UserPrompt::setScriptedPath(QFileInfo(project->projectFilePath()).absolutePath());
    const std::function<int(QMessageBox &)> before = UserPrompt::boxHandler();
    UserPrompt::setBoxHandler([before](QMessageBox &box) {
        if (box.text().contains(QStringLiteral("Replace them?")))
            return int(QMessageBox::Yes);
        return before ? before(box) : int(QMessageBox::Ok);
    });
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    ShellHost::commandAction("Corvanta.DownloadProject")->trigger();
    const bool ended = QTest::qWaitFor([&] {
        return !ShellHost::boxesWith(QStringLiteral("Project Download")).isEmpty()
               || ShellHost::anyWrittenContains(written, QStringLiteral("was not extracted"));
    }, 10000);
    UserPrompt::setBoxHandler(before);
    UserPrompt::setScriptedPath(QString());
    project->communicator()->disconnectFromdevice();
    const bool replaced = ended && !ShellHost::boxesWith(QStringLiteral("Project Downloaded Succesfully")).isEmpty();
    // A link, or a folder, where a file of the project is to go refuses the download,
    // naming it; nothing is written.
    const bool link = QFileInfo(extra).isSymLink();
    const bool folder = !link && QFileInfo(extra).isDir();
    if (!link && !folder) {
        if (!replaced)
            QTest::qFail("The download did not replace the project's files.", __FILE__, __LINE__);
        m_pathWrote = downloaded();
    } else if (replaced
               || !ShellHost::anyWrittenContains(
                   written, QString::fromLatin1(link ? "%1 is a link" : "%1 is not a file").arg(extra).toHtmlEscaped())) {
        QTest::qFail("The download wrote through a link or over a folder, or was refused without naming it.",
                     __FILE__, __LINE__);
    }
    return editor;
}

void TestShellDiskFiles::pathWriteIsTheFile(LumaflwProject *project, const QString &extra, Nodewright *editor,
                                            const QString &name)
{
    QCOMPARE(contents(extra), m_pathWrote);
    if (editor && Core::EditorManager::documentModel()->documentForFilePath(extra)) {
        QCOMPARE(shownLabel(editor), QStringLiteral("Eight"));
        QVERIFY(editor->document()->unreadReason().isEmpty());
        QVERIFY(!editor->document()->isModified());
    }
    const ProjectData *held = project->dataOfFilename(extra);
    QVERIFY(held && held->blocks.size() == 1);
    QCOMPARE(held->blocks.first()->lineDescription, QStringLiteral("Eight"));
    // The project file came anew too: the build waits until it is read.
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    buildImage(project);
    QTRY_VERIFY_WITH_TIMEOUT(ShellHost::anyWrittenContains(written, QStringLiteral("Output created")), 10000);
    const QByteArray built = contents(project->projectBinaryPath());
    QVERIFY(!built.isEmpty());
    QCOMPARE(built, imageOfAFreshOpening(name + QStringLiteral("_fresh"), m_pathWrote));
}

QMap<QString, TestShellDiskFiles::Change> TestShellDiskFiles::changes()
{
    const QByteArray nine = constantDiagram("Nine", 9);
    const auto conflicted = [nine](const QByteArray &ours) {
        return "<<<<<<< HEAD\n" + ours + "=======\n" + nine + ">>>>>>> theirs\n";
    };
    QMap<QString, Change> all;
    for (const QString how : {"written in place", "renamed over", "old time kept"})
        all.insert(how, [how, nine](TestShellDiskFiles *, const QString &extra) { return changeAs(how, extra, nine); });
    all.insert(QStringLiteral("touched only"), [](TestShellDiskFiles *, const QString &extra) {
        return ::utimensat(AT_FDCWD, QFile::encodeName(extra).constData(), nullptr, 0) == 0;
    });
    all.insert(QStringLiteral("deleted"), [](TestShellDiskFiles *, const QString &extra) { return QFile::remove(extra); });
    // extra.kvo is a link (made so before the project opens): pointed at another diagram.
    all.insert(QStringLiteral("link retargeted"), [nine](TestShellDiskFiles *, const QString &extra) {
        const QString target = QFileInfo(extra).absolutePath() + QStringLiteral("/nine.kvo");
        const QString link = extra + QStringLiteral(".new");
        return changeOnDisk(target, nine, false) && QFile::link(QStringLiteral("nine.kvo"), link)
               && std::rename(QFile::encodeName(link).constData(), QFile::encodeName(extra).constData()) == 0;
    });
    all.insert(QStringLiteral("unreadable"), [conflicted](TestShellDiskFiles *, const QString &extra) {
        return changeOnDisk(extra, conflicted(constantDiagram("Seven", 7)), true);
    });
    all.insert(QStringLiteral("a folder in its place"), [](TestShellDiskFiles *, const QString &extra) {
        return QFile::remove(extra) && QDir().mkdir(extra);
    });
    // A merge leaves conflict markers, an open editor takes them (the watcher's look marks
    // it), and "git merge --abort" puts the bytes back as they were.
    all.insert(QStringLiteral("reads again"), [conflicted](TestShellDiskFiles *, const QString &extra) {
        const QByteArray before = contents(extra);
        if (!changeOnDisk(extra, conflicted(before), true))
            return false;
        QPointer<Core::IDocument> open = Core::EditorManager::documentModel()->documentForFilePath(extra);
        if (open && !QTest::qWaitFor([&open] { return !open || !open->unreadReason().isEmpty(); }, 10000))
            return false;
        return changeOnDisk(extra, before, true);
    });
    // After the IDE's own writes (idesWritesBefore): nothing more, or a checkout of bytes
    // the IDE read or wrote earlier.
    all.insert(QStringLiteral("as the IDE last wrote it"), [](TestShellDiskFiles *, const QString &) { return true; });
    all.insert(QStringLiteral("put back to the bytes first read"), [](TestShellDiskFiles *test, const QString &extra) {
        return changeOnDisk(extra, test->m_firstRead, true);
    });
    all.insert(QStringLiteral("put back to bytes saved earlier"), [](TestShellDiskFiles *test, const QString &extra) {
        return changeOnDisk(extra, test->m_savedEarlier, true);
    });
    return all;
}

QMap<QString, TestShellDiskFiles::IdesWrite> TestShellDiskFiles::idesWritesBefore()
{
    QMap<QString, IdesWrite> all;
    const IdesWrite aNotSaved = [](TestShellDiskFiles *, Nodewright *editor) { return saveANot(editor); };
    all.insert(QStringLiteral("as the IDE last wrote it"), aNotSaved);
    all.insert(QStringLiteral("put back to the bytes first read"), aNotSaved);
    // Saved with a NOT, then the NOT undone and saved again.
    all.insert(QStringLiteral("put back to bytes saved earlier"), [](TestShellDiskFiles *test, Nodewright *editor) {
        if (!saveANot(editor))
            return false;
        test->m_savedEarlier = contents(editor->document()->filePath());
        QGraphicsView *view = editor->scene()->views().first();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        if (!QTest::qWaitFor([view] { return view->hasFocus(); }))
            return false;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        return editor->document()->isModified() && saveAndLetTheWatcherLook(editor)
               && contents(editor->document()->filePath()) != test->m_savedEarlier;
    });
    return all;
}

bool TestShellDiskFiles::leavesWhatTheIdeHolds(const QString &change)
{
    return change == QLatin1String("touched only") || change == QLatin1String("as the IDE last wrote it")
           || change == QLatin1String("reads again");
}

bool TestShellDiskFiles::doesNotRead(const QString &change)
{
    return change == QLatin1String("unreadable") || change == QLatin1String("a folder in its place");
}

bool TestShellDiskFiles::meetsNoEdit(const QString &change)
{
    return idesWritesBefore().contains(change) || change == QLatin1String("reads again")
           || change == QLatin1String("a folder in its place");
}

void TestShellDiskFiles::everyPathTakesTheFileAsItIsNow_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("change");
    for (const QString &path : paths().keys())
        for (const QString &change : changes().keys())
            QTest::newRow(qPrintable(path + QStringLiteral(", ") + change)) << path << change;
}

// extra.kvo is open and unmodified (closed for the opening) when another program changes
// it, and the user takes a path at once. Some changes follow the IDE's own writes through
// the editor (idesWritesBefore). Then the editor shows what the file holds (or, for a file
// that no longer reads or is gone, what it showed, marked); the file holds what the other
// program left unless the user saved the editor's version; and Build builds what a fresh
// opening of a copy of the folder builds, or refuses, naming the diagram whose editor
// shows what its file does not hold.
void TestShellDiskFiles::everyPathTakesTheFileAsItIsNow()
{
    QFETCH(QString, path);
    QFETCH(QString, change);
    const QString name = ListedPlant::rowFolder();
    const QString projectFile = copyWithExtra(name);
    setUpForPath(path, projectFile);
    if (change == QLatin1String("link retargeted")) {
        const QString folder = QFileInfo(projectFile).absolutePath();
        QVERIFY(QFile::rename(folder + QStringLiteral("/extra.kvo"), folder + QStringLiteral("/seven.kvo")));
        QVERIFY(QFile::link(QStringLiteral("seven.kvo"), folder + QStringLiteral("/extra.kvo")));
    }
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    const QString folder = QFileInfo(project->projectFilePath()).absolutePath();
    const QString extra = folder + QStringLiteral("/extra.kvo");
    Nodewright *editor = m_host->showDiagram(extra);
    QVERIFY(editor);
    QFile::remove(project->projectBinaryPath());
    ProjectExplorer::SessionManager::setStartupProject(project);
    m_host->plugin->changeStartupProject(project);
    m_firstRead = contents(extra);
    if (idesWritesBefore().contains(change))
        QVERIFY(idesWritesBefore().value(change)(this, editor));

    UserPrompt::clearRecorded();
    UserPrompt::setBoxHandler([](QMessageBox &box) {
        const bool asked = box.text().contains(QStringLiteral("no longer on disk"))
                           || box.text().contains(QStringLiteral("since it was read"))
                           || box.text().contains(QStringLiteral("since the project read it"));
        return int(asked ? QMessageBox::Cancel : QMessageBox::Ok);
    });
    // The opening meets a diagram closed when its file changed.
    if (path == QLatin1String("open from the tree")) {
        QVERIFY(Core::EditorManager::closeEditor(editor, false));
        editor = nullptr;
    }
    if (preparations().contains(path))
        QVERIFY(preparations().value(path)(this, project, editor));
    const QStringList shownBefore = editor ? shownBlocks(editor) : QStringList();
    QVERIFY(changes().value(change)(this, extra));
    m_writtenOutside = change != QLatin1String("as the IDE last wrote it");
    m_fileIsTheIdes = leavesWhatTheIdeHolds(change);
    const bool gone = change == QLatin1String("deleted");
    const bool unread = doesNotRead(change);
    const QByteArray left = stateOf(extra);
    const QString lib = folder + QStringLiteral("/lib");
    editor = paths().value(path)(this, project, extra, editor);
    QVERIFY(!QTest::currentTestFailed());
    // The download writes extra.kvo itself, as the user chose.
    if (!m_pathWrote.isNull()) {
        pathWriteIsTheFile(project, extra, editor, name);
        return;
    }
    // A rename moved extra.kvo's file.
    const QString now = m_extraNow.isEmpty() ? extra : m_extraNow;
    if (!m_extraNow.isEmpty())
        QVERIFY(!QFileInfo(extra).exists() && !QFileInfo(extra).isSymLink());
    const bool open = editor && Core::EditorManager::documentModel()->documentForFilePath(now);
    // What the user chose for the file: Ctrl+S writes the editor's diagram back where it is gone.
    const bool writtenBack = gone && path == QLatin1String("Ctrl+S");
    if (writtenBack)
        QVERIFY(contents(now).contains("<LineDescription>Seven</LineDescription>"));
    else if (gone)
        QVERIFY(!QFile::exists(now));
    else if (path == QLatin1String("Export Tags, diagram closed") && m_fileIsTheIdes)
        // The file held what the IDE last read or wrote: the label is written into it unasked.
        QVERIFY(labelsInTheFile(now).contains(QStringLiteral("Renamed"))
                && !labelsInTheFile(now).contains(QStringLiteral("Seven")));
    else if (!rewritesTheFile(path))
        QCOMPARE(stateOf(now), left);
    else if (contents(now) != left) {
        // Written from what the IDE read: a fresh opening of either builds the same.
        const bool userReadAgain = path == QLatin1String("a pack edit that rewrites its users")
                                   && (change == QLatin1String("reads again") || change.startsWith(QLatin1String("put back")));
        if (userReadAgain)
            QEXPECT_FAIL("", "The user's editor, read again once the pack changed, numbers the pack's inner blocks as "
                             "the pack file does; a fresh reading of the file numbers them as its links name them.",
                         Continue);
        QCOMPARE(imageOfAFreshOpening(name + QStringLiteral("_written"), contents(now), lib),
                 imageOfAFreshOpening(name + QStringLiteral("_left"), left, lib));
    }
    // The copy holds the file as it is.
    if (!m_copiedTo.isEmpty())
        QCOMPARE(stateOf(m_copiedTo + QStringLiteral("/extra.kvo")), stateOf(now));
    // An edit the path left is the user's until saved: the file is not read into it.
    const QString edit = editLeftBy(path);
    if (open) {
        if (!edit.isEmpty())
            QVERIFY2(shownBlocks(editor).contains(edit) && !shownBlocks(editor).contains(QStringLiteral("Seven")),
                     qPrintable(shownBlocks(editor).join(QLatin1Char(','))));
        else
            QCOMPARE(shownBlocks(editor), gone || unread ? shownBefore : blocksIn(contents(now)));
        // An edit made while the file was not looked at is asked about by the next look.
        if (edit.isEmpty())
            QCOMPARE(!editor->document()->unreadReason().isEmpty(), unread);
        QCOMPARE(editor->document()->isModified(), !edit.isEmpty());
    }

    // The image: what a fresh opening of a copy of the folder builds, or a refusal naming
    // the diagram.
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    const QByteArray built = buildImage(project);
    // Build saves the edit first: where the file changed or went since, it asks (Cancel
    // here) and nothing is built.
    const bool editMeetsAChange = !edit.isEmpty() && !m_fileIsTheIdes;
    const bool listed = project->kvoFiles().contains(now);
    // A listed diagram whose file is gone or does not read is never built around.
    const bool unreadNow = listed && (!QFileInfo(now).isFile() || contents(now).startsWith("<<<<<<<"));
    if (open && listed && (unread || (gone && !writtenBack && edit.isEmpty()) || editMeetsAChange)) {
        QVERIFY(built.isEmpty());
        QVERIFY(ShellHost::anyWrittenContains(written, QDir::toNativeSeparators(now).toHtmlEscaped()));
    } else if (unreadNow) {
        QVERIFY(built.isEmpty());
        QVERIFY(ShellHost::anyWrittenContains(written, QStringLiteral("extra.kvo is listed in the project but cannot "
                                                                      "be read")));
    } else if (changesTheList(path)) {
        QCOMPARE(built, imageOfACopyOfTheFolder(folder, name + QStringLiteral("_copy")));
    } else {
        QCOMPARE(built, imageOfAFreshOpening(name + QStringLiteral("_fresh"), stateOf(now), lib));
    }
    // What the device received is what Build makes: nothing where Build refuses.
    if (m_received)
        QCOMPARE(*m_received, built);
}

void TestShellDiskFiles::aClosedDiagramOpensAsItsFileIsNow_data()
{
    // How another program wrote the closed diagram, and whether it wrote it once more
    // while the opening read it (after the project's model was read again, before the
    // editor watches the file).
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("againWhileOpening");
    for (const QString how : {"written in place", "renamed over", "old time kept"})
        for (const bool again : {false, true})
            QTest::newRow(qPrintable(how + (again ? QStringLiteral(", again while it opens") : QString())))
                << how << again;
}

// The project is read and built while extra.kvo is closed; another program then writes
// another diagram over it and the user opens it from the project tree: the editor shows
// the file as it is now, Build builds it, and an edit saved with Ctrl+S is written into
// it without a question. A write while the editor opens is what the editor reads again.
void TestShellDiskFiles::aClosedDiagramOpensAsItsFileIsNow()
{
    QFETCH(QString, how);
    QFETCH(bool, againWhileOpening);
    const QString name = ListedPlant::rowFolder(QString(), QStringLiteral("[^a-z]+"));
    const QByteArray nine = constantDiagram("Nine", 9);
    const QByteArray eleven = constantDiagram("Eleven", 11);
    const QByteArray last = againWhileOpening ? eleven : nine;
    const QByteArray expected = imageOfAFreshOpening(name + QStringLiteral("_fresh"), last);
    QVERIFY(!expected.isEmpty());

    QPointer<LumaflwProject> project = ShellHost::openProjectFile(copyWithExtra(name));
    QVERIFY(project);
    const QByteArray seven = buildImage(project);
    QVERIFY(!seven.isEmpty() && seven != expected);
    const QString extra = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/extra.kvo");
    QVERIFY(changeAs(how, extra, nine));
    // Once, as the opening's sync ends.
    auto written = std::make_shared<bool>(!againWhileOpening);
    QObject::connect(project, &LumaflwProject::projectSynched, project, [=] {
        if (!*written)
            *written = changeAs(how, extra, eleven);
    });

    UserPrompt::clearRecorded();
    Nodewright *editor = openFromTheTree(extra);
    QVERIFY(editor);
    QVERIFY(*written);
    QCOMPARE(contents(extra), last);
    // Build at once: the editor's file is looked at first and read again where it changed.
    QCOMPARE(buildImage(project), expected);
    QCOMPARE(shownLabel(editor), QString::fromLatin1(againWhileOpening ? "Eleven" : "Nine"));
    QVERIFY(!editor->document()->isModified());

    QVERIFY(moveTheBlock(editor));
    ctrlS(editor);
    QVERIFY(ShellHost::boxesWith(QStringLiteral("File Changed")).isEmpty());
    QVERIFY(!editor->document()->isModified());
    const QByteArray saved = contents(extra);
    QVERIFY2(saved.contains("<ItemPosY>610</ItemPosY>") && saved.contains(againWhileOpening ? "Eleven" : "Nine"),
             saved.constData());
    QVERIFY(UserPrompt::recorded().isEmpty());
}

void TestShellDiskFiles::aFileThatNoLongerReadsIsNeitherBuiltNorSavedOver_data()
{
    // The command given once the reload failed, and the answer to the question it asks.
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::newRow("Build") << "Build" << int(QMessageBox::Ok);
    QTest::newRow("Start") << "Start" << int(QMessageBox::Ok);
    QTest::newRow("Ctrl+S, cancel") << "Ctrl+S" << int(QMessageBox::Cancel);
    QTest::newRow("Ctrl+S, take the file's") << "Ctrl+S" << int(QMessageBox::Discard);
    QTest::newRow("Ctrl+S, keep mine") << "Ctrl+S" << int(QMessageBox::Save);
    QTest::newRow("Save All, cancel") << "Save All" << int(QMessageBox::Cancel);
}

// A merge leaves conflict markers in an open, unmodified diagram: its reload fails and
// says why, the editor keeps what it showed and is marked as not holding its file; Build
// and Start refuse, naming it; a save asks before it writes over the file, and only Keep
// Mine writes.
void TestShellDiskFiles::aFileThatNoLongerReadsIsNeitherBuiltNorSavedOver()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    const QString name = ListedPlant::rowFolder(QStringLiteral("unread_"));
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(copyWithExtra(name));
    QVERIFY(project);
    const QString extra = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/extra.kvo");
    Nodewright *editor = m_host->showDiagram(extra);
    QVERIFY(editor);
    QCOMPARE(shownLabel(editor), QStringLiteral("Seven"));

    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QSignalSpy reloaded(Core::DocumentManager::instance(), &Core::DocumentManager::documentReloaded);
    const QByteArray conflicted = "<<<<<<< HEAD\n" + constantDiagram("Seven", 7) + "=======\n"
                                  + constantDiagram("Nine", 9) + ">>>>>>> theirs\n";
    QVERIFY(changeOnDisk(extra, conflicted, true));
    QVERIFY(Core::DocumentManager::checkForChanges());
    QCOMPARE(reloaded.size(), 1);
    // Said why, the editor as it was, marked.
    const QString failed = QStringLiteral("Cannot reload %1: ").arg(extra);
    QString line;
    for (const QList<QVariant> &arguments : qAsConst(written))
        if (arguments.first().toString().contains(failed.toHtmlEscaped()))
            line = QTextDocumentFragment::fromHtml(arguments.first().toString()).toPlainText();
    QVERIFY2(!line.isEmpty(), "no reload line");
    QVERIFY2(line.mid(line.indexOf(failed) + failed.size()).trimmed().size() > 3, qPrintable(line));
    QCOMPARE(shownLabel(editor), QStringLiteral("Seven"));
    QVERIFY(!editor->document()->unreadReason().isEmpty());
    QVERIFY(!editor->document()->isModified());

    UserPrompt::clearRecorded();
    UserPrompt::setBoxHandler([answer](QMessageBox &box) {
        return box.text().contains(QStringLiteral("since it was read")) ? answer : int(QMessageBox::Ok);
    });
    written.clear();
    QFile::remove(project->projectBinaryPath());
    ProjectExplorer::SessionManager::setStartupProject(project);
    m_host->plugin->changeStartupProject(project);
    if (command == QLatin1String("Build") || command == QLatin1String("Start")) {
        if (command == QLatin1String("Build"))
            ShellHost::commandAction("ProjectExplorer.Build")->trigger();
        else
            m_host->plugin->startSimulation();
        const QString refusal = QStringLiteral("%1 no longer reads").arg(extra);
        QTRY_VERIFY(ShellHost::anyWrittenContains(written, refusal.toHtmlEscaped()));
        QVERIFY(!QFile::exists(project->projectBinaryPath()));
        QVERIFY(!m_host->plugin->isSimulationActive());
        QCOMPARE(contents(extra), conflicted);
        return;
    }
    if (command == QLatin1String("Save All"))
        ShellHost::commandAction(Core::Constants::SAVEALL)->trigger();
    else
        ctrlS(editor);
    if (command == QLatin1String("Save All")) {
        // Nothing modified: Save All writes nothing and asks nothing.
        QVERIFY(UserPrompt::recorded().isEmpty());
        QCOMPARE(contents(extra), conflicted);
        return;
    }
    const QList<UserPrompt::Record> asked = ShellHost::boxesWith(QStringLiteral("since it was read"));
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().text.contains(extra), qPrintable(asked.first().text));
    if (answer != QMessageBox::Save) {
        QCOMPARE(contents(extra), conflicted);
        QVERIFY(!editor->document()->unreadReason().isEmpty());
        QCOMPARE(shownLabel(editor), QStringLiteral("Seven"));
        return;
    }
    QVERIFY(contents(extra).contains("<value>7</value>") && !contents(extra).contains("<<<<<<<"));
    QVERIFY(editor->document()->unreadReason().isEmpty());
    QVERIFY(!buildImage(project).isEmpty());
}

// Ctrl+S on a diagram opened and not edited writes nothing: the file keeps its bytes
// and its stamp.
void TestShellDiskFiles::savingAnUnmodifiedDiagramWritesNothing()
{
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(copyWithExtra(QStringLiteral("unmodified")));
    QVERIFY(project);
    const QString main = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo");
    const QByteArray before = contents(main);
    struct stat old;
    QCOMPARE(::stat(QFile::encodeName(main).constData(), &old), 0);
    Nodewright *editor = openFromTheTree(main);
    QVERIFY(editor);
    QGraphicsView *view = editor->scene()->views().first();
    QTRY_VERIFY(view->isVisible());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!editor->document()->isModified());
    UserPrompt::clearRecorded();
    ctrlS(editor);
    ShellHost::commandAction(Core::Constants::SAVEALL)->trigger();
    struct stat now;
    QCOMPARE(::stat(QFile::encodeName(main).constData(), &now), 0);
    QCOMPARE(contents(main), before);
    QVERIFY(now.st_mtim.tv_sec == old.st_mtim.tv_sec && now.st_mtim.tv_nsec == old.st_mtim.tv_nsec);
    QCOMPARE(now.st_ino, old.st_ino);
    QVERIFY(UserPrompt::recorded().isEmpty());
}

void TestShellDiskFiles::theSameBytesAskNothing_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("edited");
    for (const QString change : {"touched", "same bytes written again", "same bytes renamed over", "same mode set again"})
        for (const bool edited : {false, true})
            QTest::newRow(qPrintable(change + (edited ? QStringLiteral(", edited") : QStringLiteral(", open"))))
                << change << edited;
}

// A file whose stamp changed but whose bytes did not is no change: no question, no
// reload, and the edits are saved without a question.
void TestShellDiskFiles::theSameBytesAskNothing()
{
    QFETCH(QString, change);
    QFETCH(bool, edited);
    const QString name = ListedPlant::rowFolder(QStringLiteral("same_"), QStringLiteral("[^a-z]+"));
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(copyWithExtra(name));
    QVERIFY(project);
    const QString extra = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/extra.kvo");
    Nodewright *editor = m_host->showDiagram(extra);
    QVERIFY(editor);
    if (edited)
        QVERIFY(moveTheBlock(editor));
    const QByteArray bytes = contents(extra);
    const QByteArray path = QFile::encodeName(extra);
    struct stat old;
    QCOMPARE(::stat(path.constData(), &old), 0);
    // The status time tells the change even on a coarse clock.
    QVERIFY(QTest::qWaitFor([&] {
        if (change == QLatin1String("touched")) {
            if (::utimensat(AT_FDCWD, path.constData(), nullptr, 0) != 0)
                return false;
        } else if (change == QLatin1String("same mode set again")) {
            if (::chmod(path.constData(), old.st_mode & 07777) != 0)
                return false;
        } else if (!changeOnDisk(extra, bytes, change == QLatin1String("same bytes renamed over"))) {
            return false;
        }
        struct stat now;
        return ::stat(path.constData(), &now) == 0
               && (now.st_ctim.tv_sec != old.st_ctim.tv_sec || now.st_ctim.tv_nsec != old.st_ctim.tv_nsec);
    }));
    UserPrompt::clearRecorded();
    QSignalSpy reloaded(Core::DocumentManager::instance(), &Core::DocumentManager::documentReloaded);
    QVERIFY(Core::DocumentManager::checkForChanges());
    QVERIFY(UserPrompt::recorded().isEmpty());
    QVERIFY(reloaded.isEmpty());
    QCOMPARE(editor->document()->isModified(), edited);
    ctrlS(editor);
    QVERIFY(UserPrompt::recorded().isEmpty());
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(contents(extra).contains("<ItemPosY>610</ItemPosY>"), edited);
}

// A tool rewrites an edited diagram again and again: the user is asked once; after No
// the edits stay and nothing more is asked until the save, which asks.
void TestShellDiskFiles::noKeepsTheEditsUntilTheyAreSaved()
{
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(copyWithExtra(QStringLiteral("no_keeps")));
    QVERIFY(project);
    const QString extra = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/extra.kvo");
    Nodewright *editor = m_host->showDiagram(extra);
    QVERIFY(editor);
    QVERIFY(moveTheBlock(editor));
    UserPrompt::clearRecorded();
    UserPrompt::setBoxHandler([](QMessageBox &box) {
        return int(box.text().contains(QStringLiteral("Do you want to reload it?")) ? QMessageBox::No
                                                                                     : QMessageBox::Cancel);
    });
    for (int value = 8; value < 12; ++value) {
        QVERIFY(changeOnDisk(extra, constantDiagram("Tool", value), value % 2 == 0));
        QVERIFY(Core::DocumentManager::checkForChanges());
    }
    QCOMPARE(ShellHost::boxesWith(QStringLiteral("Do you want to reload it?")).size(), 1);
    QVERIFY(editor->document()->isModified());
    QCOMPARE(shownLabel(editor), QStringLiteral("Seven"));
    ctrlS(editor);
    QCOMPARE(ShellHost::boxesWith(QStringLiteral("since it was read")).size(), 1);
    QCOMPARE(contents(extra), constantDiagram("Tool", 11));
    QVERIFY(editor->document()->isModified());
}

void TestShellDiskFiles::saveProjectAsSaysWhatTheCopyHolds_data()
{
    // The answer in the File Changed box that the save before copying asks.
    QTest::addColumn<int>("answer");
    QTest::newRow("take the file's") << int(QMessageBox::Discard);
    QTest::newRow("cancel") << int(QMessageBox::Cancel);
}

// Save Project As with an edited diagram whose file another program wrote: Save (save
// them first) meets the File Changed box. Taking the file's saves nothing, and the box
// at the end says the copy holds the file as it is on disk; Cancel copies nothing and
// says so.
void TestShellDiskFiles::saveProjectAsSaysWhatTheCopyHolds()
{
    QFETCH(int, answer);
    const QString name = ListedPlant::rowFolder(QStringLiteral("copy_"), QStringLiteral("[^a-z]+"));
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(copyWithExtra(name));
    QVERIFY(project);
    const QString extra = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/extra.kvo");
    Nodewright *editor = m_host->showDiagram(extra);
    QVERIFY(editor);
    QVERIFY(moveTheBlock(editor));
    const QByteArray theirs = constantDiagram("Nine", 9);
    QVERIFY(changeOnDisk(extra, theirs, true));
    ProjectExplorer::SessionManager::setStartupProject(project);
    m_host->projectExplorer->setCurrentNode(project->rootProjectNode());

    const QString target = m_host->dir.filePath(name + QStringLiteral("_copy/line2.kvopro"));
    const QString copied = QFileInfo(target).absolutePath() + QStringLiteral("/line2/extra.kvo");
    UserPrompt::clearRecorded();
    UserPrompt::setScriptedPath(target);
    UserPrompt::setBoxHandler([answer](QMessageBox &box) {
        if (box.text().contains(QStringLiteral("unsaved changes")))
            return int(QMessageBox::Save);
        return box.text().contains(QStringLiteral("since it was read")) ? answer : int(QMessageBox::Ok);
    });
    QAction *saveProjectAs = ShellHost::commandAction("\"Corvanta\".SaveAs.SAVEAS");
    QVERIFY(saveProjectAs && saveProjectAs->isEnabled());
    saveProjectAs->trigger();

    QCOMPARE(ShellHost::boxesWith(QStringLiteral("since it was read")).size(), 1);
    QCOMPARE(contents(extra), theirs);
    const QList<UserPrompt::Record> saved = ShellHost::boxesWith(QStringLiteral("Project saved..."));
    if (answer == QMessageBox::Cancel) {
        QVERIFY(saved.isEmpty());
        QVERIFY(!QFile::exists(copied));
        const QList<UserPrompt::Record> notCopied = ShellHost::boxesWith(QStringLiteral("The project was not copied."));
        QCOMPARE(notCopied.size(), 1);
        QVERIFY2(notCopied.first().informativeText.contains(QDir::toNativeSeparators(extra)),
                 qPrintable(notCopied.first().informativeText));
        QVERIFY(editor->document()->isModified());
        return;
    }
    QCOMPARE(saved.size(), 1);
    const QString holds = saved.first().informativeText;
    QVERIFY2(!holds.contains(QStringLiteral("saved before copying")), qPrintable(holds));
    QVERIFY2(holds.contains(QStringLiteral("The copy holds %1 as the files on disk hold them")
                                .arg(QDir::toNativeSeparators(extra))),
             qPrintable(holds));
    QCOMPARE(contents(copied), theirs);
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(shownLabel(editor), QStringLiteral("Nine"));
}

void TestShellDiskFiles::aDownloadOverAnEditedDiagramAsksFirst_data()
{
    // The answer to whether the editor reads its file again.
    QTest::addColumn<int>("answer");
    QTest::newRow("reload") << int(QMessageBox::Yes);
    QTest::newRow("keep the edit") << int(QMessageBox::No);
}

// extra.kvo is open with an unsaved edit when another program changes it, and the user
// downloads the project into its own folder, replacing its files: the edit is not lost
// unasked. Reloading shows, holds and builds what the download wrote; keeping the edit
// leaves it in the editor, unsaved, and the file as the download wrote it.
void TestShellDiskFiles::aDownloadOverAnEditedDiagramAsksFirst()
{
    QFETCH(int, answer);
    const QString name = ListedPlant::rowFolder(QStringLiteral("download_"), QStringLiteral("[^a-z]+"));
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(copyWithExtra(name));
    QVERIFY(project);
    const QString extra = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/extra.kvo");
    Nodewright *editor = m_host->showDiagram(extra);
    QVERIFY(editor);
    QVERIFY(linkTheDevice(project));
    QVERIFY(moveTheBlock(editor));
    UserPrompt::clearRecorded();
    UserPrompt::setBoxHandler([answer](QMessageBox &box) {
        return box.text().contains(QStringLiteral("Do you want to reload it?")) ? answer : int(QMessageBox::Ok);
    });
    QVERIFY(changeOnDisk(extra, constantDiagram("Nine", 9), true));
    QCOMPARE(downloadIntoTheProjectFolder(project, extra, editor), editor);
    QVERIFY(!QTest::currentTestFailed());

    const QList<UserPrompt::Record> asked = ShellHost::boxesWith(QStringLiteral("Do you want to reload it?"));
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().text.contains(QDir::toNativeSeparators(extra)), qPrintable(asked.first().text));
    QCOMPARE(contents(extra), downloaded());
    if (answer == QMessageBox::No) {
        QVERIFY(editor->document()->isModified());
        QCOMPARE(shownLabel(editor), QStringLiteral("Seven"));
        return;
    }
    pathWriteIsTheFile(project, extra, editor, name);
}

void TestShellDiskFiles::editedRows()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("change");
    for (const QString &path : paths().keys()) {
        // The opening meets a diagram whose editor is closed: there is no edit to hold.
        if (path == QLatin1String("open from the tree"))
            continue;
        // Nor do the IDE's writes of closed diagrams. A path that edits the diagram itself,
        // or needs a fixture of its own (a repair, a pack's user), has its rows in
        // everyPathTakesTheFileAsItIsNow only.
        if (writesItClosed(path) || rewritesTheFile(path) || !editLeftBy(path).isEmpty())
            continue;
        // The list changes have no edited rows.
        if (changesTheList(path) || path == QLatin1String("Save Project As"))
            continue;
        // The download writes extra.kvo itself: its edited case is aDownloadOverAnEditedDiagramAsksFirst.
        if (path.startsWith(QLatin1String("download into the project folder")))
            continue;
        for (const QString &change : changes().keys())
            if (!meetsNoEdit(change))
                QTest::newRow(qPrintable(path + QStringLiteral(", ") + change)) << path << change;
    }
}

bool TestShellDiskFiles::theEditIsKept(Nodewright *editor, const QString &folder)
{
    if (editor && editor->document()->isModified() && shownLabel(editor) == QLatin1String("Seven"))
        return true;
    if (folder.isEmpty())
        return false;
    for (const QFileInfo &file : QDir(folder).entryInfoList({QStringLiteral("*.kvo")}, QDir::Files))
        if (holdsTheEdit(contents(file.filePath())))
            return true;
    return false;
}

bool TestShellDiskFiles::holdsTheEdit(const QByteArray &diagram)
{
    return diagram.contains("<ItemPosY>610</ItemPosY>") && diagram.contains("<LineDescription>Seven</LineDescription>");
}

bool TestShellDiskFiles::readsAsADiagram(const QByteArray &diagram)
{
    ProjectData *read = KvoFileProcessor::loadFileData(diagram);
    if (!read)
        return false;
    read->erase();
    delete read;
    return true;
}

QByteArray TestShellDiskFiles::freshImageOf(const QString &name, const QByteArray &extra)
{
    const auto known = m_freshImages.constFind(extra);
    if (known != m_freshImages.constEnd())
        return *known;
    const QByteArray image = imageOfAFreshOpening(name, extra);
    m_freshImages.insert(extra, image);
    return image;
}

TestShellDiskFiles::Edited TestShellDiskFiles::openAndEdit(const QString &name, bool linked)
{
    Edited edited;
    const QString projectFile = copyWithExtra(name);
    const QString folder = QFileInfo(projectFile).absolutePath();
    // extra.kvo a link to the diagram, for a change that points it elsewhere.
    if (linked && (!QFile::rename(folder + QStringLiteral("/extra.kvo"), folder + QStringLiteral("/seven.kvo"))
                   || !QFile::link(QStringLiteral("seven.kvo"), folder + QStringLiteral("/extra.kvo"))))
        return edited;
    edited.project = ShellHost::openProjectFile(projectFile);
    if (!edited.project)
        return edited;
    edited.folder = QFileInfo(edited.project->projectFilePath()).absolutePath();
    edited.extra = edited.folder + QStringLiteral("/extra.kvo");
    edited.binary = edited.project->projectBinaryPath();
    edited.editor = m_host->showDiagram(edited.extra);
    edited.read = contents(edited.extra);
    QFile::remove(edited.binary);
    ProjectExplorer::SessionManager::setStartupProject(edited.project);
    m_host->plugin->changeStartupProject(edited.project);
    if (!edited.editor || !moveTheBlock(edited.editor))
        edited.editor = nullptr;
    return edited;
}

TestShellDiskFiles::Outcome TestShellDiskFiles::outcomeOf(const Edited &edited)
{
    Outcome outcome;
    outcome.built = !contents(edited.binary).isEmpty();
    outcome.fileHoldsTheEdit = holdsTheEdit(contents(edited.extra));
    outcome.editKept = theEditIsKept(edited.editor, edited.folder);
    outcome.open = edited.editor && edited.editor->document()->filePath() == edited.extra;
    outcome.modified = edited.editor && edited.editor->document()->isModified();
    return outcome;
}

bool TestShellDiskFiles::Outcome::operator==(const Outcome &o) const
{
    return built == o.built && fileHoldsTheEdit == o.fileHoldsTheEdit && editKept == o.editKept && open == o.open
           && modified == o.modified;
}

QByteArray TestShellDiskFiles::Outcome::toText() const
{
    return QByteArray("built ") + (built ? "yes" : "no") + ", file holds the edit " + (fileHoldsTheEdit ? "yes" : "no")
           + ", edit kept " + (editKept ? "yes" : "no") + ", open " + (open ? "yes" : "no") + ", modified "
           + (modified ? "yes" : "no");
}

TestShellDiskFiles::Outcome TestShellDiskFiles::outcomeWithNoChange(const QString &path)
{
    const auto known = m_noChange.constFind(path);
    if (known != m_noChange.constEnd())
        return *known;
    Outcome outcome;
    const Edited edited = openAndEdit(QStringLiteral("alone_") + QString(path).replace(QRegularExpression("[^a-zA-Z]+"), "_"),
                                      false);
    if (!edited.editor)
        return outcome;
    UserPrompt::setBoxHandler([](QMessageBox &box) {
        return int(box.text().contains(QStringLiteral("unsaved changes")) ? QMessageBox::Save : QMessageBox::Ok);
    });
    paths().value(path)(this, edited.project, edited.extra, edited.editor);
    outcome = outcomeOf(edited);
    UserPrompt::setBoxHandler(nullptr);
    ShellHost::closeEverything();
    m_noChange.insert(path, outcome);
    return outcome;
}

// extra.kvo is open with an unsaved edit when another program changes it, and the user
// takes a path at once. A change of what the file holds is asked about before anything
// is built, saved or dropped, and then the screen, the file and the image are the
// answer's: Keep Mine goes on as the path goes with the edit alone (saved and built where
// the path saves and builds), Take the File's shows the file and drops the edit, Cancel
// writes nothing. A change that leaves the bytes as they were asks nothing and the path
// goes on with the edit. Build never builds what the files do not hold: what it builds
// equals a fresh opening of them.
void TestShellDiskFiles::editsMeetTheFile(int answer)
{
    QFETCH(QString, path);
    QFETCH(QString, change);
    const Outcome alone = outcomeWithNoChange(path);
    const QString name = ListedPlant::rowFolder(QStringLiteral("edited_%1_").arg(answer));
    const Edited edited = openAndEdit(name, change == QLatin1String("link retargeted"));
    QVERIFY(edited.editor);
    m_writtenOutside = true;
    const QString &extra = edited.extra;
    const QPointer<Nodewright> &editor = edited.editor;

    // The question about the file, and what stood when it was first asked.
    struct Asked
    {
        int boxes = 0;
        bool beforeAnything = false;
        QByteArray left;
        bool gone = false;
    } asked;
    UserPrompt::clearRecorded();
    UserPrompt::setBoxHandler([&](QMessageBox &box) {
        const QString text = box.text();
        const bool readBack = text.contains(QStringLiteral("Do you want to reload it?"));
        const bool written = text.contains(QStringLiteral("since it was read"));
        const bool goneBox = text.contains(QStringLiteral("no longer on disk"));
        if (!readBack && !written && !goneBox)
            return int(text.contains(QStringLiteral("unsaved changes")) ? QMessageBox::Save : QMessageBox::Ok);
        if (asked.boxes++ == 0)
            asked.beforeAnything = (asked.gone ? !QFile::exists(extra) : contents(extra) == asked.left)
                                   && !QFile::exists(edited.binary) && theEditIsKept(editor, QString())
                                   && editor->document()->filePath() == extra;
        // The reload question keeps the edits unless they are given up; the gone file
        // is written back only when they are kept.
        if (readBack)
            return int(answer == QMessageBox::Discard ? QMessageBox::Yes : QMessageBox::No);
        if (goneBox)
            return int(answer == QMessageBox::Save ? QMessageBox::Save : QMessageBox::Cancel);
        return answer;
    });
    QVERIFY(changes().value(change)(this, extra));
    asked.gone = !QFile::exists(extra);
    asked.left = asked.gone ? QByteArray() : contents(extra);
    // What the file holds now is not what the editor read: the path must ask.
    const bool differs = !asked.gone && asked.left != edited.read;
    paths().value(path)(this, edited.project, extra, editor);
    QVERIFY(!QTest::currentTestFailed());
    const bool open = editor && editor->document()->filePath() == extra;

    if (differs)
        QVERIFY2(asked.boxes > 0, "nothing asked");
    else if (!asked.gone)
        QCOMPARE(asked.boxes, 0);
    // Once, before anything was touched.
    QVERIFY2(asked.boxes <= 1, qPrintable(QStringLiteral("asked %1 times").arg(asked.boxes)));
    if (asked.boxes > 0)
        QVERIFY2(asked.beforeAnything, "asked after the file, the image or the edit was touched");
    // Nothing asked: the edit stays the user's and the path goes on as with it.
    const int chosen = asked.boxes > 0 ? answer : int(QMessageBox::Save);
    const QByteArray now = QFile::exists(extra) ? contents(extra) : QByteArray();
    if (chosen == QMessageBox::Save) {
        const Outcome outcome = outcomeOf(edited);
        QVERIFY2(outcome == alone, outcome.toText() + " where the edit alone gives " + alone.toText());
        if (now != asked.left)
            QVERIFY2(holdsTheEdit(now), now.constData());
    } else if (chosen == QMessageBox::Discard && !asked.gone && readsAsADiagram(asked.left)) {
        QCOMPARE(now, asked.left);
        QVERIFY(!theEditIsKept(editor, edited.folder));
        if (open) {
            QVERIFY(!editor->document()->isModified());
            QVERIFY(editor->document()->unreadReason().isEmpty());
            QCOMPARE(shownLabel(editor), QString::fromLatin1(asked.left.contains("Nine") ? "Nine" : "Seven"));
        }
    } else {
        // Cancelled, or nothing to take: nothing written, the edit kept.
        QCOMPARE(QFile::exists(extra), !asked.gone);
        QCOMPARE(now, asked.left);
        QVERIFY(theEditIsKept(editor, edited.folder));
    }

    // What the path built, and what Build builds now when every question is cancelled:
    // a fresh opening's image, or nothing.
    const QByteArray builtByThePath = contents(edited.binary);
    if (!builtByThePath.isEmpty())
        QCOMPARE(builtByThePath, freshImageOf(name + QStringLiteral("_path"), now.isEmpty() ? QByteArray() : now));
    UserPrompt::setBoxHandler([](QMessageBox &box) {
        return int(box.text().contains(QStringLiteral("unsaved changes")) ? QMessageBox::Save : QMessageBox::Cancel);
    });
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    const QByteArray built = buildImage(edited.project);
    const QByteArray onDisk = QFile::exists(extra) ? contents(extra) : QByteArray();
    if (built.isEmpty() && !open) {
        // Closed, its file gone or not a diagram: never built around.
        QVERIFY(!QFile::exists(extra) || !readsAsADiagram(onDisk));
        QVERIFY(ShellHost::anyWrittenContains(written, QStringLiteral("extra.kvo is listed in the project but cannot "
                                                                      "be read")));
    } else if (built.isEmpty()) {
        QVERIFY(!editor->document()->unreadReason().isEmpty() || editor->document()->isModified()
                || !QFile::exists(extra));
        QVERIFY(ShellHost::anyWrittenContains(written, QDir::toNativeSeparators(extra).toHtmlEscaped()));
    } else {
        QVERIFY(!open || (editor->document()->unreadReason().isEmpty() && !editor->document()->isModified()));
        QCOMPARE(built, freshImageOf(name + QStringLiteral("_fresh"), onDisk));
    }
}

void TestShellDiskFiles::everyPathAsksBeforeEditsMeetTheFileKeepMine_data()
{
    editedRows();
}

void TestShellDiskFiles::everyPathAsksBeforeEditsMeetTheFileKeepMine()
{
    editsMeetTheFile(QMessageBox::Save);
}

void TestShellDiskFiles::everyPathAsksBeforeEditsMeetTheFileTakeTheFiles_data()
{
    editedRows();
}

void TestShellDiskFiles::everyPathAsksBeforeEditsMeetTheFileTakeTheFiles()
{
    editsMeetTheFile(QMessageBox::Discard);
}

void TestShellDiskFiles::everyPathAsksBeforeEditsMeetTheFileCancel_data()
{
    editedRows();
}

void TestShellDiskFiles::everyPathAsksBeforeEditsMeetTheFileCancel()
{
    editsMeetTheFile(QMessageBox::Cancel);
}

void TestShellDiskFiles::aFileThatReadsAgainIsTaken_data()
{
    // How the file stopped reading and read again, and the editor's state with the answer
    // given when the mended file is asked about.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    for (const QString how : {"conflict markers, put back byte for byte", "a folder in its place, then the file",
                              "mode 000, then 644"}) {
        QTest::newRow(qPrintable(how + QStringLiteral(", unmodified"))) << how << false << int(QMessageBox::Yes);
        QTest::newRow(qPrintable(how + QStringLiteral(", edited, reloaded"))) << how << true << int(QMessageBox::Yes);
        QTest::newRow(qPrintable(how + QStringLiteral(", edited, kept"))) << how << true << int(QMessageBox::No);
    }
}

// extra.kvo, open (edited or not), stops reading and the watcher marks its editor (an
// edited one after Yes to reading the file again): Build refuses, naming it in sentences
// that end. Mended, it reads again: the unmodified editor takes it unasked, the edited one
// asks; the mark goes either way, and Build builds what a fresh opening of the files builds.
void TestShellDiskFiles::aFileThatReadsAgainIsTaken()
{
    QFETCH(QString, how);
    QFETCH(bool, edited);
    QFETCH(int, answer);
    const bool byMode = how.startsWith(QLatin1String("mode"));
    if (byMode && ::geteuid() == 0)
        QSKIP("The superuser reads a file of mode 000.");
    const QString name = ListedPlant::rowFolder(QStringLiteral("again_"), QStringLiteral("[^a-zA-Z0-9]+"));
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(copyWithExtra(name));
    QVERIFY(project);
    const QString extra = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/extra.kvo");
    QPointer<Nodewright> editor = m_host->showDiagram(extra);
    QVERIFY(editor);
    if (edited)
        QVERIFY(moveTheBlock(editor));
    const QStringList shown = shownBlocks(editor);
    const QByteArray first = contents(extra);
    const QByteArray path = QFile::encodeName(extra);

    // Yes while the file does not read (the editor is marked), then the answer.
    int asked = 0;
    UserPrompt::clearRecorded();
    UserPrompt::setBoxHandler([&asked, answer](QMessageBox &box) {
        if (!box.text().contains(QStringLiteral("Do you want to reload it?")))
            return int(QMessageBox::Ok);
        return int(asked++ == 0 ? QMessageBox::Yes : answer);
    });
    if (how.startsWith(QLatin1String("conflict")))
        QVERIFY(changeOnDisk(extra, "<<<<<<< HEAD\n" + first + "=======\n" + constantDiagram("Nine", 9)
                                        + ">>>>>>> theirs\n", true));
    else if (byMode)
        QCOMPARE(::chmod(path.constData(), 0), 0);
    else
        QVERIFY(QFile::remove(extra) && QDir().mkdir(extra));
    // The watcher's look marks the editor.
    QTRY_VERIFY_WITH_TIMEOUT(editor && !editor->document()->unreadReason().isEmpty(), 10000);
    QCOMPARE(asked, edited ? 1 : 0);
    QCOMPARE(shownBlocks(editor), shown);
    QCOMPARE(editor->document()->isModified(), edited);

    // Refused, in sentences that end.
    ProjectExplorer::SessionManager::setStartupProject(project);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QVERIFY(buildImage(project).isEmpty());
    QString refusal;
    for (const QList<QVariant> &arguments : qAsConst(written)) {
        const QString line = QTextDocumentFragment::fromHtml(arguments.first().toString()).toPlainText();
        if (line.contains(QStringLiteral("%1 no longer reads: ").arg(QDir::toNativeSeparators(extra))))
            refusal = line;
    }
    // Listed, it is not built around once closed: the way on is the file.
    QVERIFY2(QRegularExpression(QStringLiteral("no longer reads: \\S.*[.!?] Its editor shows what the file held "
                                               "before; nothing is built from it\\. Mend the file or put it back, "
                                               "or take it out of KVO_FILES in \\S+\\.kvopro\\."))
                 .match(refusal)
                 .hasMatch(),
             qPrintable(refusal));

    // Mended: read again, by the watcher.
    if (byMode) {
        QCOMPARE(::chmod(path.constData(), 0644), 0);
    } else {
        if (QFileInfo(extra).isDir())
            QVERIFY(QDir().rmdir(extra));
        QVERIFY(changeOnDisk(extra, first, true));
    }
    if (edited)
        QTRY_COMPARE_WITH_TIMEOUT(asked, 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(editor && editor->document()->unreadReason().isEmpty(), 10000);
    const bool kept = edited && answer == QMessageBox::No;
    QCOMPARE(editor->document()->isModified(), kept);
    QCOMPARE(shownBlocks(editor), blocksIn(first));
    QCOMPARE(contents(extra), first);
    if (kept)
        QVERIFY(theEditIsKept(editor, QString()));

    // Built: a kept edit is saved first, over a file that holds what the editor read.
    const QByteArray built = buildImage(project);
    QVERIFY(!built.isEmpty());
    QCOMPARE(holdsTheEdit(contents(extra)), kept);
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(built, imageOfAFreshOpening(name + QStringLiteral("_fresh"), contents(extra)));
    QCOMPARE(asked, edited ? 2 : 0);
}

void TestShellDiskFiles::aSavedEditDoesNotComeBackWhenTheFileIsPutBack_data()
{
    // How the bytes the project first read are put back, and what the user then does.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("then");
    for (const QString how : {"renamed over", "written in place", "old time kept"})
        for (const QString then : {"opened from the tree", "Build, closed"})
            QTest::newRow(qPrintable(how + QStringLiteral(", ") + then)) << how << then;
    QTest::newRow("not put back, a Block Properties tick") << QString() << "Block Properties tick";
}

// extra.kvo opened, its block deleted with the Delete key, Ctrl+S, the tab closed; then
// the bytes the project first read are put back, as "git checkout" does. The edit saved
// does not come back: opening shows the file as it is, and Build builds it, open and
// closed. Not put back, the file holds what the editor saved: a tick in Block Properties
// is written into it without a question.
void TestShellDiskFiles::aSavedEditDoesNotComeBackWhenTheFileIsPutBack()
{
    QFETCH(QString, how);
    QFETCH(QString, then);
    const QString name = ListedPlant::rowFolder(QStringLiteral("back_"));
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(copyWithExtra(name));
    QVERIFY(project);
    const QString extra = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/extra.kvo");
    const QByteArray first = contents(extra);
    const QByteArray expected = imageOfAFreshOpening(name + QStringLiteral("_first"), first);
    QVERIFY(!expected.isEmpty());

    Nodewright *editor = openFromTheTree(extra);
    QVERIFY(editor);
    const bool tick = then == QLatin1String("Block Properties tick");
    const ProjectData *model = qobject_cast<DiagramFile *>(editor->document())->projectData();
    QCOMPARE(model->blocks.size(), 1);
    BaseItem *block = editor->scene()->findBlockItem(0, model->blocks.first()->blockNo(), 0);
    QVERIFY(block);
    // The tick needs a block to tick: there the block is moved.
    if (tick) {
        QVERIFY(moveTheBlock(editor));
    } else {
        deleteWithKey(*m_host, editor, block);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(model->blocks.isEmpty());
    }
    QVERIFY(saveAndLetTheWatcherLook(editor));
    const QByteArray saved = contents(extra);
    QCOMPARE(blocksIn(saved).isEmpty(), !tick);
    if (!tick)
        QVERIFY(imageOfAFreshOpening(name + QStringLiteral("_saved"), saved) != expected);
    QVERIFY(Core::EditorManager::closeEditor(editor, false));
    UserPrompt::clearRecorded();

    if (tick) {
        ExportTags *panel = blockProperties(project);
        QVERIFY(panel);
        auto *online = panel->findChild<QCheckBox *>(QStringLiteral("checkBox_online"));
        QVERIFY(online);
        QTRY_VERIFY(online->isVisible());
        QTest::mouseClick(online, Qt::LeftButton, Qt::NoModifier, QPoint(5, online->height() / 2));
        Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
        QVERIFY(ShellHost::boxesWith(QStringLiteral("since the project read it")).isEmpty());
        QVERIFY(contents(extra) != saved);
        QVERIFY(holdsTheEdit(contents(extra)));
        // The tick reached every diagram: the image is a fresh opening's of the folder.
        QCOMPARE(buildImage(project), imageOfACopyOfTheFolder(QFileInfo(extra).absolutePath(),
                                                              name + QStringLiteral("_ticked")));
        return;
    }
    QVERIFY(changeAs(how, extra, first));
    if (then == QLatin1String("Build, closed")) {
        QCOMPARE(buildImage(project), expected);
        editor = openFromTheTree(extra);
        QVERIFY(editor);
    } else {
        editor = openFromTheTree(extra);
        QVERIFY(editor);
        QCOMPARE(buildImage(project), expected);
    }
    QCOMPARE(shownBlocks(editor), blocksIn(first));
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(contents(extra), first);
    QVERIFY(UserPrompt::recorded().isEmpty());
}

// Two projects list one diagram, each with its own model of it. An edit saved in the
// editor (opened from the tree, in either project) is what both then build: a fresh
// opening of each project, and the editor of the file opened again, show it.
void TestShellDiskFiles::aDiagramTwoProjectsListIsBuiltAsEitherSavedIt()
{
    const QString firstFile = copyWithExtra(QStringLiteral("two_a"));
    const QString secondFile = m_host->copyProject(QStringLiteral("plant"), QStringLiteral("two_b"));
    m_host->write(QStringLiteral("two_b/two_b.kvopro"), ShellHost::fixture(QStringLiteral("plant/plant.kvopro"))
                                                             .append("KVO_FILES += ../two_a/extra.kvo\n"));
    QPointer<LumaflwProject> first = ShellHost::openProjectFile(firstFile);
    QPointer<LumaflwProject> second = ShellHost::openProjectFile(secondFile);
    QVERIFY(first && second);
    const QString extra = QFileInfo(firstFile).absolutePath() + QStringLiteral("/extra.kvo");
    const auto lists = [&extra](LumaflwProject *project) {
        for (const QString &file : project->kvoFiles())
            if (QDir::cleanPath(QFileInfo(file).absoluteFilePath()) == extra)
                return true;
        return false;
    };
    QVERIFY(lists(first) && lists(second));
    const QByteArray firstBefore = buildImage(first);
    const QByteArray secondBefore = buildImage(second);
    QVERIFY(!firstBefore.isEmpty() && !secondBefore.isEmpty());

    Nodewright *editor = openFromTheTree(extra);
    QVERIFY(editor);
    const ProjectData *model = qobject_cast<DiagramFile *>(editor->document())->projectData();
    QCOMPARE(model->blocks.size(), 1);
    BaseItem *block = editor->scene()->findBlockItem(0, model->blocks.first()->blockNo(), 0);
    QVERIFY(block);
    deleteWithKey(*m_host, editor, block);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(saveAndLetTheWatcherLook(editor));
    const QByteArray saved = contents(extra);
    QVERIFY(blocksIn(saved).isEmpty());
    QVERIFY(Core::EditorManager::closeEditor(editor, false));
    UserPrompt::clearRecorded();

    const QByteArray firstBuilt = buildImage(first);
    const QByteArray secondBuilt = buildImage(second);
    // Opened again, the editor shows the file as saved.
    editor = openFromTheTree(extra);
    QVERIFY(editor);
    QCOMPARE(shownBlocks(editor), blocksIn(saved));
    QVERIFY(Core::EditorManager::closeEditor(editor, false));
    QCOMPARE(contents(extra), saved);
    QVERIFY(UserPrompt::recorded().isEmpty());

    // What a fresh opening of each builds.
    closeProject(second);
    closeProject(first);
    QByteArray expected[2];
    const QString files[2] = {firstFile, secondFile};
    const QByteArray before[2] = {firstBefore, secondBefore};
    for (int i = 0; i < 2; ++i) {
        QPointer<LumaflwProject> fresh = ShellHost::openProjectFile(files[i]);
        QVERIFY(fresh);
        expected[i] = buildImage(fresh);
        closeProject(fresh);
        QVERIFY(!expected[i].isEmpty());
        QVERIFY(expected[i] != before[i]);
    }
    QCOMPARE(firstBuilt, expected[0]);
    QCOMPARE(secondBuilt, expected[1]);
}

QTEST_MAIN(TestShellDiskFiles)

#include "tst_shell_diskfiles.moc"
