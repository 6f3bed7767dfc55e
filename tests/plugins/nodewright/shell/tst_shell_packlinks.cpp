#include "diskchange.h"
#include "evaluationgate.h"
#include "imageframes.h"
#include "immutablefile.h"
#include "plantfixture.h"

#include "scene/arrow.h"
#include "scene/baseitem.h"
#include "scene/blockpackblock.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/itemtypes.h"
#include "scene/keptlinkitem.h"
#include "scene/libraryioconnector.h"
#include "scene/portwidget.h"

#include "model/blockpackpath.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"

#include <coreplugin/documentmodel.h>
#include <coreplugin/messagemanager.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <QGraphicsView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextDocumentFragment>

namespace {

constexpr int NandGate = 4;
constexpr int XorGate = 6;
constexpr int Di0 = 5;
constexpr int Di1 = 6;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString recordedTexts()
{
    QStringList texts;
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        texts.append(record.title + QStringLiteral(": ") + record.text + QStringLiteral(" / ")
                     + record.informativeText);
    return texts.join(QStringLiteral(" | "));
}

// In0 -> XOR -> Out0, In1 -> NAND -> Out1.
const QList<QPair<int, int>> TwoChannels{{0, XorGate}, {1, NandGate}};

// What happened to an older main.kvo before its pack was edited.
enum OlderFileBefore { BuiltClosed, BuiltShown, NotBuilt };

// The gate of the pack's editor of a type.
BaseItem *gateOf(EditorScene *scene, int type)
{
    for (BaseItem *item : scene->blockItems())
        if (item->blockType() == type)
            return item;
    return nullptr;
}

// Empty when the image has DI0 feed the pack's XOR and DI1 its NAND (the plant's own
// AND takes both).
QString miswiring(const QByteArray &image)
{
    if (image.isEmpty())
        return QStringLiteral("no image (%1)").arg(recordedTexts());
    QStringList wrong;
    for (const Frame &frame : readFrames(image)) {
        if (frame.type != XorGate && frame.type != NandGate)
            continue;
        const bool fromDi0 = frame.inputs.contains(Di0);
        const bool fromDi1 = frame.inputs.contains(Di1);
        if ((frame.type == XorGate) != fromDi0 || (frame.type == NandGate) != fromDi1 || (fromDi0 && fromDi1))
            wrong.append(QStringLiteral("block %1 of type %2 takes %3").arg(frame.number).arg(frame.type)
                             .arg(QStringList(QList<QString>{fromDi0 ? QStringLiteral("DI0") : QString(),
                                                             fromDi1 ? QStringLiteral("DI1") : QString()})
                                      .join(QLatin1Char(' ')).trimmed()));
    }
    const int xors = framesOfType(readFrames(image), XorGate).size();
    const int nands = framesOfType(readFrames(image), NandGate).size();
    if (xors != 1 || nands != 1)
        wrong.append(QStringLiteral("%1 XOR and %2 NAND").arg(xors).arg(nands));
    return wrong.join(QStringLiteral("; "));
}

// The diagram with DI1's link to the pack giving its connection element as texts (each
// one element).
QByteArray withDi1Connection(const QByteArray &bytes, const QStringList &texts)
{
    QStringList items = QString::fromUtf8(bytes).split(QStringLiteral("<Item>"));
    for (QString &item : items) {
        if (!item.contains(QStringLiteral("<StartItemBlockNo>%1</StartItemBlockNo>").arg(Di1))
            || !item.contains(QStringLiteral("<EndSubroutineConnection>")))
            continue;
        QString elements;
        for (const QString &text : texts)
            elements += QStringLiteral("<EndSubroutineConnection>%1</EndSubroutineConnection>").arg(text);
        item.replace(QRegularExpression(QStringLiteral("<EndSubroutineConnection>[^<]*</EndSubroutineConnection>")),
                     elements);
    }
    return items.join(QStringLiteral("<Item>")).toUtf8();
}

// The link records of a diagram file, as it holds them.
QStringList linkRecords(const QByteArray &bytes)
{
    QStringList links;
    for (const QString &item : QString::fromUtf8(bytes).split(QStringLiteral("<Item>")))
        if (item.contains(QStringLiteral("<ItemType>Arrow</ItemType>")))
            links.append(item.section(QStringLiteral("</Item>"), 0, 0).simplified());
    return links;
}

// What happens to an older main.kvo between the project's first read and the Build.
// Where an older main.kvo is while its missing pack comes back and is edited.
enum LatePackPath { LateClosed, LateClosedReopened, LateOpen };

enum OlderFilePath { EditUndoneAndDiscarded, LinkDrawnAgainAndDiscarded, PackEditedAndReopened, PackEditedAndTouched,
                     Unwritable, UnwritableReopened };

// The file as written before links named the connections of their packs.
QByteArray withoutConnections(QByteArray bytes)
{
    static const QRegularExpression element(QStringLiteral(" *<(Start|End)SubroutineConnection>[^<]*</\\1SubroutineConnection>\n"));
    return QString::fromUtf8(bytes).remove(element).toUtf8();
}

// How another program writes a pack in two writes.
constexpr const char *HalfThenRest = "the half, then the rest";
constexpr const char *EmptyThenWhole = "an empty file, then the whole";
constexpr const char *RestThenHalf = "the rest at its place, then the half";
constexpr const char *RestAsOpened = "the half, then the rest as the project opens it";
constexpr const char *RestOnceRead = "the half, then the rest once the project has read it";
// How long a pack on disk may take to be bound, however loaded the machine.
constexpr int BindingMs = 30000;

// Waits (at most a minute) until the inotify descriptor tells of the event mask on the
// file name, after skip such events; false when none came.
bool awaitFileEvent(int inotify, const QByteArray &name, quint32 mask, int skip)
{
    alignas(inotify_event) char buffer[4096];
    pollfd readable{inotify, POLLIN, 0};
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && ::poll(&readable, 1, int(deadline.remainingTime())) == 1) {
        const ssize_t length = ::read(inotify, buffer, sizeof buffer);
        for (ssize_t at = 0; length > 0 && at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if ((event->mask & mask) && event->len && name == event->name && skip-- == 0)
                return true;
        }
    }
    return false;
}

// Writes bytes to path in two writes, as writes names them, gapMs apart or at the
// project's look at the half. Whether all was written.
bool writeInTwo(const QString &path, const QByteArray &bytes, const QString &writes, int gapMs)
{
    const QByteArray file = QFile::encodeName(path);
    const qint64 half = bytes.size() / 2;
    const auto pause = [gapMs] { std::this_thread::sleep_for(std::chrono::milliseconds(gapMs)); };
    const auto writeAt = [](int fd, const QByteArray &part, qint64 at) {
        return fd >= 0 && ::pwrite(fd, part.constData(), size_t(part.size()), off_t(at)) == part.size();
    };
    if (writes == QLatin1String(EmptyThenWhole)) {
        const int empty = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (empty < 0 || ::close(empty) != 0)
            return false;
        pause();
        const int whole = ::open(file.constData(), O_WRONLY | O_TRUNC);
        const bool written = writeAt(whole, bytes, 0);
        return whole >= 0 && ::close(whole) == 0 && written;
    }
    // The folder is watched before the file is made: the project's first look is heard.
    const bool reacting = writes == QLatin1String(RestAsOpened) || writes == QLatin1String(RestOnceRead);
    const int inotify = reacting ? ::inotify_init1(IN_CLOEXEC) : -1;
    if (reacting
        && (inotify < 0
            || ::inotify_add_watch(inotify, QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                   IN_OPEN | IN_CLOSE_NOWRITE) < 0))
        return false;
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool written = fd >= 0;
    if (writes == QLatin1String(RestThenHalf)) {
        written = writeAt(fd, bytes.mid(half), half);
        pause();
        written = writeAt(fd, bytes.left(half), 0) && written;
    } else {
        written = writeAt(fd, bytes.left(half), 0);
        if (reacting) {
            // This writer's own opening comes first.
            const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
            written = (writes == QLatin1String(RestAsOpened) ? awaitFileEvent(inotify, name, IN_OPEN, 1)
                                                            : awaitFileEvent(inotify, name, IN_CLOSE_NOWRITE, 0))
                      && written;
        } else {
            pause();
        }
        written = writeAt(fd, bytes.mid(half), half) && written;
    }
    if (inotify >= 0)
        ::close(inotify);
    return fd >= 0 && ::close(fd) == 0 && written;
}
} // namespace

// Links at block packs keep the pins they were drawn to on every path a user takes:
// an older file through a pack edit, a pack that gives one connection twice, a
// connection a hand edit spoiled. Images are built with the host's Build and read
// back, with the project open and after it is opened again.
class TestShellPackLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void olderFileKeepsItsWiringThroughAPackEdit_data();
    void olderFileKeepsItsWiringThroughAPackEdit();
    void olderFileIsBoundInItsFile_data();
    void olderFileIsBoundInItsFile();
    void packBackInLibIsBoundAsItIsRead_data();
    void packBackInLibIsBoundAsItIsRead();
    void latePackIsBoundAgainstItsFirstWholeReading_data();
    void latePackIsBoundAgainstItsFirstWholeReading();
    void packWrittenAtItsOwnPaceIsBound_data();
    void packWrittenAtItsOwnPaceIsBound();
    void packWrittenAsTheProjectLooksIsBound_data();
    void packWrittenAsTheProjectLooksIsBound();
    void keptBlockNumberedAsAPacksInnerBlockKeepsItsLink();
    void olderFileInASubfolderIsNamedWithIt();
    void packGivingAConnectionTwoGatesIsRefused_data();
    void packGivingAConnectionTwoGatesIsRefused();
    void handEditedConnectionIsKept_data();
    void handEditedConnectionIsKept();
    void packEditMovingALinkSaysThePackWasReadAgain_data();
    void packEditMovingALinkSaysThePackWasReadAgain();
    void packWhoseFlagsDisagreeIsRefusedAsItReads_data();
    void packWhoseFlagsDisagreeIsRefusedAsItReads();
    void secondLinkIntoAnInputIsRefusedInBothEditors_data();
    void secondLinkIntoAnInputIsRefusedInBothEditors();
    void buildNamesAPacksBlocksAsItsFileDoes();
    void everyCannotSaveBoxSaysWhy_data();
    void everyCannotSaveBoxSaysWhy();
    void packHoldingAnUnknownBlockIsRefusedEverywhere_data();
    void packHoldingAnUnknownBlockIsRefusedEverywhere();
    void firstReadLineClaimsOnlyWhatWasCompared_data();
    void firstReadLineClaimsOnlyWhatWasCompared();

private:
    MainWidget *mainOf(Nodewright *editor) const { return editor->editorWidget()->mainWidget(); }
    void saveAndClose(Nodewright *editor);
    // DI1 clicked in the editor's view and moved right with the arrow key: modified.
    void moveDi1Right(Nodewright *editor);
    // main.kvo of a plant project with lib/two.skvo: the pack placed from the BlockPacks
    // list, DI0 linked to In0 and DI1 to In1 with the mouse, built and saved. The image.
    QByteArray wireTwoChannels(LumaflwProject *project);
    // In the pack editor, In0's link deleted and drawn again to the same XOR input, and
    // saved; the Output lines the save wrote.
    QStringList redrawIn0(const QString &packPath);
    // A copy of the plant project under name with lib/two.skvo, wired as wireTwoChannels
    // wires it; no project where that failed.
    struct WiredPlant
    {
        LumaflwProject *project = nullptr;
        QString main;
        QString packPath;
        QByteArray wired; // the image it built
    };
    WiredPlant openWiredPlant(const QString &name);
    // The same, with main.kvo then written as before links named their packs'
    // connections: the bytes with them and without.
    struct OlderPlant
    {
        WiredPlant wired;
        QByteArray withConnections;
        QByteArray older;
    };
    OlderPlant openOlderPlant(const QString &name);
    // The older plant made under name and opened again without its pack, whose bytes it
    // gives; null when the opening changed main.kvo.
    LumaflwProject *openOlderPlantWithoutPack(const QString &name, OlderPlant *plant, QByteArray *packBytes);
    // The Output lines written while the project is opened again.
    LumaflwProject *reopenSaying(LumaflwProject *project, QStringList *lines);
    // The older plant's folder without its pack, closed, and what a fresh opening of a
    // copy with the pack writes and builds: made once.
    struct ArrivalSource
    {
        QString projectFile;
        QByteArray older; // main.kvo
        QByteArray pack;
        QByteArray nextPack;
        QByteArray bound; // main.kvo as the fresh opening writes it
        QByteArray built;
        QByteArray builtNext; // with the next version of the pack
    };
    const ArrivalSource &arrivalSource();
    // main.kvo of a copy of the source, shown or not, bound as lib/two.skvo comes in two
    // writes (see the two functions that call it).
    void packInTwoWritesIsBound(const QString &writes, int gapMs, const QString &reading, bool shown);
    // A copy of the source's folder under name, with the pack or without, opened.
    LumaflwProject *openCopyOf(const ArrivalSource &source, const QString &name, bool withPack);

    ArrivalSource m_arrivalSource;
    bool m_arrivalSourceTried = false;
    int m_arrivals = 0;

    std::unique_ptr<ShellHost> m_host;
};

void TestShellPackLinks::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
}

void TestShellPackLinks::cleanupTestCase()
{
    m_host.reset();
}

void TestShellPackLinks::init()
{
    startImageTest();
}

void TestShellPackLinks::cleanup()
{
    endImageTest();
}

void TestShellPackLinks::saveAndClose(Nodewright *editor)
{
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY2(!editor->document()->isModified(), qPrintable(recordedTexts()));
    QVERIFY(Core::EditorManager::closeEditor(editor, false));
}

void TestShellPackLinks::moveDi1Right(Nodewright *editor)
{
    BaseItem *di1 = editor->scene()->findBlockItem(0, Di1, 0);
    QVERIFY(di1);
    m_host->window->activateWindow();
    QApplication::setActiveWindow(m_host->window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_host->window.get()));
    clickAt(editor, di1->sceneBoundingRect().center());
    QCOMPARE(editor->scene()->selectedItems(), QList<QGraphicsItem *>{di1});
    QVERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QVERIFY(editor->document()->isModified());
}

QByteArray TestShellPackLinks::wireTwoChannels(LumaflwProject *project)
{
    const QString main = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo");
    Nodewright *editor = m_host->showDiagram(main);
    if (!editor)
        return QByteArray();
    BlockPackBlock *pack = placePack(editor, QStringLiteral("two.skvo"), QPointF(700, 200));
    BaseItem *di0 = editor->scene()->findBlockItem(0, Di0, 0);
    BaseItem *di1 = editor->scene()->findBlockItem(0, Di1, 0);
    PortWidget *in0 = pack ? pinNamed(pack, QStringLiteral("In0"), true) : nullptr;
    PortWidget *in1 = pack ? pinNamed(pack, QStringLiteral("In1"), true) : nullptr;
    if (!di0 || !di1 || !in0 || !in1)
        return QByteArray();
    linkThroughViewport(mainOf(editor)->view(), di0->outputPort(0), in0);
    linkThroughViewport(mainOf(editor)->view(), di1->outputPort(0), in1);
    if (in0->arrows().size() != 1 || in1->arrows().size() != 1)
        return QByteArray();
    const QByteArray image = buildImage(project);
    if (editor->document()->isModified() || !Core::EditorManager::closeEditor(editor, false))
        return QByteArray();
    return image;
}

TestShellPackLinks::WiredPlant TestShellPackLinks::openWiredPlant(const QString &name)
{
    const PlantProject plant(*m_host, name, {{QStringLiteral("lib/two.skvo"), channelPack(TwoChannels)}},
                             PlantProject::NotShown);
    if (!plant.isReady())
        return {};
    return {plant.project, plant.main, plant.folder + QStringLiteral("/lib/two.skvo"), wireTwoChannels(plant.project)};
}

QStringList TestShellPackLinks::redrawIn0(const QString &packPath)
{
    Nodewright *packEditor = m_host->showDiagram(packPath);
    if (!packEditor)
        return {QStringLiteral("the pack did not open")};
    LibraryIOConnector *inputs = connectorOf(packEditor->scene(), LibraryIOConnector::InputConnector);
    if (!inputs || inputs->outputPort(0)->arrows().size() != 1)
        return {QStringLiteral("In0 has no one link")};
    Arrow *link = inputs->outputPort(0)->arrows().first();
    BaseItem *gate = link->endBlock();
    deleteWithKey(*m_host, packEditor, link);
    if (QTest::currentTestFailed() || !inputs->outputPort(0)->arrows().isEmpty())
        return {QStringLiteral("In0's link was not deleted")};
    linkThroughViewport(mainOf(packEditor)->view(), inputs->outputPort(0), gate->inputPort(0));
    if (QTest::currentTestFailed() || inputs->outputPort(0)->arrows().size() != 1)
        return {QStringLiteral("In0's link was not drawn again")};
    QStringList lines;
    LumaflwProject *project = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::startupProject());
    const QMetaObject::Connection collecting =
        connect(project->core(), &LumaflwProjectCore::outputLine, this,
                [&lines](const QString &line) { lines.append(QTextDocumentFragment::fromHtml(line).toPlainText()); });
    saveAndClose(packEditor);
    disconnect(collecting);
    return lines;
}

TestShellPackLinks::OlderPlant TestShellPackLinks::openOlderPlant(const QString &name)
{
    OlderPlant plant{openWiredPlant(name), {}, {}};
    if (!plant.wired.project || !miswiring(plant.wired.wired).isEmpty())
        return {};
    plant.withConnections = fileBytes(plant.wired.main);
    plant.older = withoutConnections(plant.withConnections);
    if (!plant.older.contains("<EndSubroutineBlockNo>") || plant.older.contains("SubroutineConnection"))
        return {};
    m_host->write(name + QStringLiteral("/main.kvo"), plant.older);
    return plant;
}

LumaflwProject *TestShellPackLinks::openOlderPlantWithoutPack(const QString &name, OlderPlant *older,
                                                              QByteArray *packBytes)
{
    *older = openOlderPlant(name);
    const OlderPlant &plant = *older;
    if (!plant.wired.project)
        return nullptr;
    *packBytes = fileBytes(plant.wired.packPath);
    if (!QFile::remove(plant.wired.packPath))
        return nullptr;
    LumaflwProject *project = reopen(plant.wired.project);
    return project && fileBytes(plant.wired.main) == plant.older ? project : nullptr;
}

LumaflwProject *TestShellPackLinks::reopenSaying(LumaflwProject *project, QStringList *lines)
{
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    project = reopen(project);
    for (const QList<QVariant> &line : qAsConst(written))
        lines->append(QTextDocumentFragment::fromHtml(line.value(0).toString()).toPlainText());
    return project;
}

void TestShellPackLinks::olderFileIsBoundInItsFile_data()
{
    QTest::addColumn<int>("path");
    QTest::newRow("link deleted, undone with Ctrl+Z, closed without saving") << int(EditUndoneAndDiscarded);
    QTest::newRow("link deleted, drawn again, closed without saving") << int(LinkDrawnAgainAndDiscarded);
    QTest::newRow("pack edited, project closed and opened") << int(PackEditedAndReopened);
    QTest::newRow("pack edited, file touched") << int(PackEditedAndTouched);
    QTest::newRow("file unwritable") << int(Unwritable);
    QTest::newRow("file unwritable, pack edited, project closed and opened") << int(UnwritableReopened);
}

// main.kvo written before links named their packs' connections (DI0 to In0's XOR, DI1
// to In1's NAND) is written with the connections its pins give when the project first
// reads it, and nothing else is taken for its links afterwards: an editor's discarded
// edits, a pack edit before the first Build with the project closed and opened again or
// the file's time changed leave the wiring as drawn. A file that cannot be written is
// said to be so and refused by Build in every session until it can be written; once it
// can, it is written with the connections its pins gave when the project read it.
void TestShellPackLinks::olderFileIsBoundInItsFile()
{
    QFETCH(int, path);
    const OlderPlant olderPlant = openOlderPlant(QStringLiteral("bound%1").arg(path));
    QVERIFY(olderPlant.wired.project);
    const WiredPlant &plant = olderPlant.wired;
    LumaflwProject *project = plant.project;
    const QByteArray &withConnections = olderPlant.withConnections;
    const QByteArray &older = olderPlant.older;
    const bool unwritable = path == Unwritable || path == UnwritableReopened;
    ImmutableFile immutable(plant.main);
    if (unwritable) {
        if (!immutable.isSet())
            QSKIP("the file system here cannot make a file immutable");
    } else {
        immutable.release();
    }

    QStringList lines;
    project = reopenSaying(project, &lines);
    QVERIFY(project);
    const QString joined = lines.join(QLatin1Char('\n'));
    const QRegularExpression cannotBeSaved(QStringLiteral("^> main\\.kvo cannot be saved with the connections its links "
                                                          "to block packs take from their pins: it could not be "
                                                          "written \\(the file is not writable\\)\\. Build "
                                                          "refuses it until it is saved\\.$"));
    if (unwritable) {
        QVERIFY2(lines.filter(cannotBeSaved).size() == 1, qPrintable(joined));
        QCOMPARE(fileBytes(plant.main), older);
    } else {
        QVERIFY2(lines.contains(QStringLiteral("> main.kvo is saved with the connections its links to block packs take "
                                               "from their pins: the link from block 5 takes two0's input connection "
                                               "0, the link from block 6 takes two0's input connection 1; nothing "
                                               "else in it is changed.")),
                 qPrintable(joined));
        QCOMPARE(linkRecords(fileBytes(plant.main)), linkRecords(withConnections));
        QCOMPARE(fileBytes(plant.main), withConnections);
    }
    QVERIFY2(lines.filter(QStringLiteral("now name the connections")).isEmpty(), qPrintable(joined));

    UserPrompt::clearRecorded();
    QStringList output;
    if (path == EditUndoneAndDiscarded || path == LinkDrawnAgainAndDiscarded) {
        Nodewright *editor = m_host->showDiagram(plant.main);
        QVERIFY(editor);
        BaseItem *di0 = editor->scene()->findBlockItem(0, Di0, 0);
        QVERIFY(di0);
        Arrow *toPack = nullptr;
        for (Arrow *link : di0->outputPort(0)->arrows())
            if (dynamic_cast<BlockPackBlock *>(link->endBlock()))
                toPack = link;
        QVERIFY(toPack);
        auto *pack = static_cast<BlockPackBlock *>(toPack->endBlock());
        PortWidget *in0 = pinNamed(pack, QStringLiteral("In0"), true);
        QVERIFY(in0);
        deleteWithKey(*m_host, editor, toPack);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(in0->arrows().isEmpty());
        if (path == EditUndoneAndDiscarded) {
            QVERIFY(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        } else {
            linkThroughViewport(mainOf(editor)->view(), di0->outputPort(0), in0);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(in0->arrows().size(), 1);
        // Undone to where it was saved, the diagram is not modified; drawn again, it is.
        QCOMPARE(editor->document()->isModified(), path == LinkDrawnAgainAndDiscarded);
        // Closed without saving.
        if (editor->document()->isModified())
            UserPrompt::setScriptedAnswer(QMessageBox::Discard);
        Core::EditorManager::activateEditor(editor);
        ShellHost::commandAction(Core::Constants::CLOSE)->trigger();
        QVERIFY(!Core::EditorManager::documentModel()->editors().contains(editor));
        QCOMPARE(fileBytes(plant.main), withConnections);
    } else if (unwritable) {
        // Not built while it cannot be saved, though the pack is as it was.
        QVERIFY(buildImage(project, &output).isEmpty());
        const QRegularExpression refusal(QStringLiteral("^> main\\.kvo: its links to block packs name no connections, "
                                                        "and it cannot be saved with the ones their pins give: "
                                                        "it could not be written \\(the file is not writable\\); "
                                                        "it is not built until it can be\\.$"));
        QVERIFY2(output.filter(refusal).size() == 1, qPrintable(output.join(QLatin1Char('\n'))));
        QVERIFY2(output.filter(QStringLiteral("Output created")).isEmpty(), qPrintable(output.join(QLatin1Char('\n'))));
    }

    // In0's link drawn again in the pack editor puts In0 at another pin.
    const QStringList said = redrawIn0(plant.packPath);
    QVERIFY2(said.filter(QStringLiteral("clashed")).isEmpty(), qPrintable(said.join(QLatin1Char('\n'))));
    if (path == PackEditedAndReopened) {
        project = reopen(project);
        QVERIFY(project);
    } else if (path == UnwritableReopened) {
        // A session that never saw the pack as the links were drawn to it: still refused,
        // naming the pack that changed since.
        QStringList reopenLines;
        project = reopenSaying(project, &reopenLines);
        QVERIFY(project);
        QVERIFY2(reopenLines.filter(cannotBeSaved).size() == 1, qPrintable(reopenLines.join(QLatin1Char('\n'))));
        QVERIFY(buildImage(project, &output).isEmpty());
        const QString outputLines = output.join(QLatin1Char('\n'));
        QVERIFY2(output.contains(QStringLiteral("> main.kvo: its links to block packs name no connections, and %1 "
                                                "changed since their pins gave them theirs; it is not built until it "
                                                "can be saved with them.")
                                     .arg(QDir::toNativeSeparators(plant.packPath))),
                 qPrintable(outputLines));
        QVERIFY2(output.filter(QStringLiteral("Output created")).isEmpty(), qPrintable(outputLines));
        QCOMPARE(fileBytes(plant.main), older);
        QVERIFY(!QFile::exists(project->projectBinaryPath()));
        // Writable in this later session: saved with the connections the pins gave when
        // the first session read it.
        immutable.release();
        QVERIFY(!immutable.isSet());
    } else if (path == PackEditedAndTouched) {
        QFile file(plant.main);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
    }

    if (path == Unwritable) {
        const QByteArray refused = buildImage(project, &output);
        const QString outputLines = output.join(QLatin1Char('\n'));
        QVERIFY2(refused.isEmpty(), qPrintable(outputLines));
        QVERIFY2(output.contains(QStringLiteral("> main.kvo: its links to block packs name no connections, and %1 "
                                                "changed since their pins gave them theirs; it is not built until it "
                                                "can be saved with them.")
                                     .arg(QDir::toNativeSeparators(plant.packPath))),
                 qPrintable(outputLines));
        QVERIFY2(output.filter(QStringLiteral("Output created")).isEmpty(), qPrintable(outputLines));
        QCOMPARE(output.last(), QStringLiteral("> Build failed (image format 18): the problem listed above; nothing "
                                               "was written."));
        QCOMPARE(fileBytes(plant.main), older);
        // Writable again: saved with the connections the pins gave when it was read.
        immutable.release();
        QVERIFY(!immutable.isSet());
    }
    const QByteArray built = buildImage(project, &output);
    const QString outputLines = output.join(QLatin1Char('\n'));
    QVERIFY2(miswiring(built).isEmpty(), qPrintable(miswiring(built) + QLatin1Char('\n') + outputLines));
    QVERIFY2(output.filter(QStringLiteral("saved with its new numbers")).isEmpty(), qPrintable(outputLines));
    if (unwritable)
        QVERIFY2(output.contains(QStringLiteral("> main.kvo is saved with the connections its links to block packs "
                                                "take from their pins: the link from block 5 takes two0's input "
                                                "connection 0, the link from block 6 takes two0's input connection 1; "
                                                "nothing else in it is changed.")),
                 qPrintable(outputLines));
    QCOMPARE(linkRecords(fileBytes(plant.main)), linkRecords(withConnections));
    project = reopen(project);
    QVERIFY(project);
    QCOMPARE(buildImage(project), built);
    QCOMPARE(fileBytes(plant.main), withConnections);
    QVERIFY2(UserPrompt::recorded().size() <= (path <= LinkDrawnAgainAndDiscarded ? 1 : 0), qPrintable(recordedTexts()));
}

void TestShellPackLinks::packBackInLibIsBoundAsItIsRead_data()
{
    QTest::addColumn<int>("path");
    QTest::newRow("diagram closed") << int(LateClosed);
    QTest::newRow("diagram closed, project opened again before the Build") << int(LateClosedReopened);
    QTest::newRow("diagram open") << int(LateOpen);
}

// main.kvo written before links named their packs' connections, opened while
// lib/two.skvo is missing: nothing binds its links. The pack copied back into lib while
// the project is open is read, and the file written with the connections its pins give
// then; In0's link drawn again in the pack editor afterwards moves nothing. Built with
// the project open and opened again: DI0 on the XOR, DI1 on the NAND.
void TestShellPackLinks::packBackInLibIsBoundAsItIsRead()
{
    QFETCH(int, path);
    const QString name = QStringLiteral("late%1").arg(path);
    const OlderPlant olderPlant = openOlderPlant(name);
    QVERIFY(olderPlant.wired.project);
    const WiredPlant &plant = olderPlant.wired;
    const QByteArray packBytes = fileBytes(plant.packPath);
    QVERIFY(QFile::remove(plant.packPath));
    QStringList lines;
    LumaflwProject *project = reopenSaying(plant.project, &lines);
    QVERIFY(project);
    QCOMPARE(fileBytes(plant.main), olderPlant.older);
    Nodewright *editor = nullptr;
    if (path == LateOpen) {
        editor = m_host->showDiagram(plant.main);
        QVERIFY(editor);
    }

    lines.clear();
    const QMetaObject::Connection collecting =
        connect(project->core(), &LumaflwProjectCore::outputLine, this,
                [&lines](const QString &line) { lines.append(QTextDocumentFragment::fromHtml(line).toPlainText()); });
    m_host->write(name + QStringLiteral("/lib/two.skvo"), packBytes);
    QTRY_COMPARE(fileBytes(plant.main), olderPlant.withConnections);
    disconnect(collecting);
    const QString joined = lines.join(QLatin1Char('\n'));
    QVERIFY2(lines.filter(QStringLiteral("main.kvo is saved with the connections its links to block packs take from "
                                         "their pins: the link from block 5 takes two0's input connection 0, the "
                                         "link from block 6 takes two0's input connection 1; nothing else in it is "
                                         "changed."))
                     .size() == 1,
             qPrintable(joined));
    QVERIFY2(lines.filter(QStringLiteral("now name the connections")).isEmpty(), qPrintable(joined));
    if (editor) {
        QVERIFY(!editor->document()->isModified());
        QVERIFY(Core::EditorManager::closeEditor(editor, false));
    }

    UserPrompt::clearRecorded();
    const QStringList said = redrawIn0(plant.packPath);
    QVERIFY2(said.filter(QStringLiteral("now name the connections")).isEmpty(), qPrintable(said.join(QLatin1Char('\n'))));
    if (path == LateClosedReopened) {
        project = reopen(project);
        QVERIFY(project);
    }
    QStringList output;
    const QByteArray built = buildImage(project, &output);
    const QString outputLines = output.join(QLatin1Char('\n'));
    QVERIFY2(miswiring(built).isEmpty(), qPrintable(miswiring(built) + QLatin1Char('\n') + outputLines));
    QVERIFY2(output.filter(QStringLiteral("now name the connections")).isEmpty(), qPrintable(outputLines));
    QCOMPARE(linkRecords(fileBytes(plant.main)), linkRecords(olderPlant.withConnections));
    project = reopen(project);
    QVERIFY(project);
    QCOMPARE(buildImage(project), built);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
}

void TestShellPackLinks::latePackIsBoundAgainstItsFirstWholeReading_data()
{
    // How main.kvo is changed outside the IDE while its pack is missing (not, in place,
    // renamed over with its old modification time), how the pack comes (copied whole,
    // written in two parts, opened in the pack editor at once) and whether main.kvo is
    // open with an unsaved edit.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("arrival");
    QTest::addColumn<bool>("edited");
    QTest::newRow("diagram changed in place") << "in place" << "whole" << false;
    QTest::newRow("diagram renamed over with its old time") << "renamed over, old time" << "whole" << false;
    QTest::newRow("pack written in two parts") << "" << "two parts" << false;
    QTest::newRow("pack written in two parts, the second while the sync reads the first")
        << "" << "two parts around the sync" << false;
    QTest::newRow("pack opened in the pack editor as it comes") << "" << "pack editor" << false;
    QTest::newRow("diagram open with an unsaved edit") << "" << "whole" << true;
}

// main.kvo written before links named their packs' connections, opened while
// lib/two.skvo is missing, then changed outside the IDE or not. The pack comes: the file
// as it is on disk then (its outside change kept) is written with the connections the
// pins give in the pack as first read whole, before the pack editor shows it, however
// slowly it is written; In0 redrawn in the pack editor afterwards moves nothing. Build
// gives DI0 on the XOR and DI1 on the NAND, also once the project is opened again.
void TestShellPackLinks::latePackIsBoundAgainstItsFirstWholeReading()
{
    QFETCH(QString, change);
    QFETCH(QString, arrival);
    QFETCH(bool, edited);
    const QString name = QStringLiteral("whole%1").arg(QTest::currentDataTag()).remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    OlderPlant olderPlant;
    QByteArray packBytes;
    LumaflwProject *project = openOlderPlantWithoutPack(name, &olderPlant, &packBytes);
    QVERIFY(project);
    const WiredPlant &plant = olderPlant.wired;

    // The outside change: the start block's description.
    const QByteArray start = "<LineDescription>Start</LineDescription>";
    const QByteArray begin = "<LineDescription>Begun</LineDescription>";
    QVERIFY(olderPlant.older.contains(start) && olderPlant.withConnections.contains(start));
    QByteArray expected = olderPlant.withConnections;
    if (!change.isEmpty()) {
        struct stat old;
        QCOMPARE(::stat(QFile::encodeName(plant.main).constData(), &old), 0);
        QVERIFY(changeOnDisk(plant.main, QByteArray(olderPlant.older).replace(start, begin),
                             change.startsWith(QLatin1String("renamed over"))));
        if (change.endsWith(QLatin1String("old time"))) {
            const struct timespec times[2] = {old.st_atim, old.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(plant.main).constData(), times, 0), 0);
        }
        expected.replace(start, begin);
    }
    Nodewright *editor = nullptr;
    if (edited) {
        editor = m_host->showDiagram(plant.main);
        QVERIFY(editor);
        moveDi1Right(editor);
        if (QTest::currentTestFailed())
            return;
    }

    UserPrompt::clearRecorded();
    const QString lib = name + QStringLiteral("/lib/two.skvo");
    if (arrival == QLatin1String("two parts")) {
        // A slow copy: the first half, heard by the folder's watcher (the project syncs),
        // then the rest.
        QSignalSpy synched(project, &LumaflwProject::projectSynched);
        m_host->write(lib, packBytes.left(packBytes.size() / 2));
        QTRY_VERIFY(!synched.isEmpty());
        QVERIFY(fileBytes(plant.main) == olderPlant.older);
        QFile rest(plant.packPath);
        QVERIFY(rest.open(QIODevice::Append));
        QVERIFY(rest.write(packBytes.mid(packBytes.size() / 2)) == packBytes.size() - packBytes.size() / 2);
        rest.close();
    } else if (arrival == QLatin1String("two parts around the sync")) {
        // The first half, heard by the folder's watcher; the rest is written once the
        // sync has read the first half, before the sync is over.
        bool restWritten = false;
        const QMetaObject::Connection rest =
            connect(project->core(), &LumaflwProjectCore::packFilesRead, this, [&] {
                if (restWritten)
                    return;
                restWritten = true;
                QFile file(plant.packPath);
                if (file.open(QIODevice::Append))
                    file.write(packBytes.mid(packBytes.size() / 2));
            });
        m_host->write(lib, packBytes.left(packBytes.size() / 2));
        QTRY_VERIFY(restWritten);
        disconnect(rest);
        QCOMPARE(fileBytes(plant.packPath), packBytes);
    } else {
        m_host->write(lib, packBytes);
    }
    if (arrival == QLatin1String("pack editor")) {
        // Opened before the event loop has heard of the pack.
        Nodewright *packEditor = ShellHost::openDiagram(plant.packPath);
        QVERIFY(packEditor);
        QCOMPARE(fileBytes(plant.main), expected);
        QVERIFY(Core::EditorManager::closeEditor(packEditor, false));
    }
    QTRY_COMPARE(fileBytes(plant.main), expected);
    if (editor) {
        // The edit is still the editor's; saved, the file keeps the links as bound.
        QVERIFY(editor->document()->isModified());
        saveAndClose(editor);
        QCOMPARE(linkRecords(fileBytes(plant.main)), linkRecords(expected));
    }

    const QStringList said = redrawIn0(plant.packPath);
    QVERIFY2(said.filter(QStringLiteral("now name the connections")).isEmpty(), qPrintable(said.join(QLatin1Char('\n'))));
    QStringList output;
    const QByteArray built = buildImage(project, &output);
    const QString outputLines = output.join(QLatin1Char('\n'));
    QVERIFY2(miswiring(built).isEmpty(), qPrintable(miswiring(built) + QLatin1Char('\n') + outputLines));
    QCOMPARE(linkRecords(fileBytes(plant.main)), linkRecords(expected));
    QVERIFY(fileBytes(plant.main).contains(change.isEmpty() ? start : begin));
    project = reopen(project);
    QVERIFY(project);
    QCOMPARE(buildImage(project), built);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
}

void TestShellPackLinks::packWrittenAtItsOwnPaceIsBound_data()
{
    QTest::addColumn<QString>("writes");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("shown");
    // Another program writes the pack at its own pace, the watcher hearing what it hears:
    // each row more than once, as a race is met only now and then; main.kvo closed, or
    // shown in its editor.
    for (const char *writes : {HalfThenRest, EmptyThenWhole, RestThenHalf}) {
        for (int gap : {0, 1, 3, 10, 30})
            for (int run = 1; run <= 2; ++run)
                QTest::addRow("%s, %d ms apart, run %d", writes, gap, run) << QString::fromLatin1(writes) << gap
                                                                         << false;
        for (int run = 1; run <= 2; ++run)
            QTest::addRow("%s, 10 ms apart, diagram shown, run %d", writes, run)
                << QString::fromLatin1(writes) << 10 << true;
    }
}

void TestShellPackLinks::packWrittenAtItsOwnPaceIsBound()
{
    QFETCH(QString, writes);
    QFETCH(int, gapMs);
    QFETCH(bool, shown);
    packInTwoWritesIsBound(writes, gapMs, QString(), shown);
}

void TestShellPackLinks::packWrittenAsTheProjectLooksIsBound_data()
{
    QTest::addColumn<QString>("writes");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<bool>("shown");
    // The rest written the moment the project opens the half, or has read it.
    for (const char *writes : {RestAsOpened, RestOnceRead}) {
        for (int run = 1; run <= 3; ++run)
            QTest::addRow("%s, run %d", writes, run) << QString::fromLatin1(writes) << QString() << false;
        for (int run = 1; run <= 2; ++run)
            QTest::addRow("%s, diagram shown, run %d", writes, run) << QString::fromLatin1(writes) << QString()
                                                                    << true;
    }
    // Around a reading of the project file (R its start, E its end) the half (1) and the
    // rest (2), the watcher heard between the steps: every order.
    QString steps = QStringLiteral("12ER");
    do {
        if (steps.indexOf(QLatin1Char('1')) < steps.indexOf(QLatin1Char('2'))
            && steps.indexOf(QLatin1Char('R')) < steps.indexOf(QLatin1Char('E')))
            QTest::addRow("%s, around a reading: %s", HalfThenRest, qPrintable(steps))
                << QString::fromLatin1(HalfThenRest) << steps << false;
    } while (std::next_permutation(steps.begin(), steps.end()));
}

void TestShellPackLinks::packWrittenAsTheProjectLooksIsBound()
{
    QFETCH(QString, writes);
    QFETCH(QString, reading);
    QFETCH(bool, shown);
    packInTwoWritesIsBound(writes, 0, reading, shown);
}

// main.kvo written before links named their packs' connections, opened while
// lib/two.skvo is missing; the pack comes in two writes, heard by the project's own
// watcher. Whatever the order and pace of the writes and whether the project file is
// being read meanwhile, main.kvo is bound once the pack reads whole: its file is the one
// a fresh opening of a copy with the pack writes, and Build gives that opening's image,
// also once the pack's next version moves its pins.
void TestShellPackLinks::packInTwoWritesIsBound(const QString &writes, int gapMs, const QString &reading, bool shown)
{
    const ArrivalSource &source = arrivalSource();
    QVERIFY2(source.bound.size(), "the source project could not be made");
    const QString name = QStringLiteral("arrival%1").arg(++m_arrivals);
    LumaflwProject *project = openCopyOf(source, name, false);
    QVERIFY(project);
    const QString folder = QFileInfo(project->projectFilePath()).absolutePath();
    const QString main = folder + QStringLiteral("/main.kvo");
    const QString packPath = folder + QStringLiteral("/lib/two.skvo");
    QCOMPARE(fileBytes(main), source.older);
    Nodewright *editor = shown ? m_host->showDiagram(main) : nullptr;
    QVERIFY(editor || !shown);
    UserPrompt::clearRecorded();

    if (reading.isEmpty()) {
        // Written from a thread of its own while the project goes on with its events.
        std::atomic<bool> done{false};
        bool written = false;
        std::thread writer([&] {
            written = writeInTwo(packPath, source.pack, writes, gapMs);
            done = true;
        });
        const bool finished = QTest::qWaitFor([&done] { return done.load(); }, 120000);
        writer.join();
        QVERIFY(finished);
        QVERIFY2(written, "the writes, or the project's look at the half they wait for, did not happen");
    } else {
        const QString projectFile = project->projectFilePath();
        const QByteArray projectBytes = fileBytes(projectFile);
        const int half = source.pack.size() / 2;
        std::unique_ptr<GateInstaller> gate;
        for (const QChar step : reading) {
            switch (step.toLatin1()) {
            case '1':
                QVERIFY(changeOnDisk(packPath, source.pack.left(half), false));
                break;
            case '2': {
                QFile rest(packPath);
                QVERIFY(rest.open(QIODevice::Append));
                QCOMPARE(rest.write(source.pack.mid(half)), source.pack.size() - half);
                break;
            }
            case 'R':
                // The project file rewritten with a comment more: read again, held in the worker.
                gate = std::make_unique<GateInstaller>();
                QVERIFY(changeOnDisk(projectFile, projectBytes + "\n# again\n", false));
                QTRY_VERIFY_WITH_TIMEOUT(!project->projectFileRead(), BindingMs);
                // Read now, as Build has it read, not once the quiet time after a change is over.
                project->startPendingUpdateNow();
                QTRY_VERIFY_WITH_TIMEOUT(gate->gate.held > 0, BindingMs);
                QVERIFY(!project->projectFileRead());
                break;
            case 'E':
                gate->openGate();
                QTRY_VERIFY_WITH_TIMEOUT(project->projectFileRead(), BindingMs);
                gate.reset();
                break;
            }
            // What the watcher heard of the step comes in before the next one.
            QTest::qWait(0);
        }
    }
    QCOMPARE(fileBytes(packPath), source.pack);
    QTRY_COMPARE_WITH_TIMEOUT(fileBytes(main), source.bound, BindingMs);
    QCOMPARE(buildImage(project), source.built);
    if (editor) {
        // The editor shows the file as it is: nothing of its own to save.
        QVERIFY(!editor->document()->isModified());
        QVERIFY(Core::EditorManager::closeEditor(editor, false));
        QCOMPARE(fileBytes(main), source.bound);
    }
    QVERIFY(changeOnDisk(packPath, source.nextPack, false));
    QCOMPARE(buildImage(project), source.builtNext);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
}

const TestShellPackLinks::ArrivalSource &TestShellPackLinks::arrivalSource()
{
    if (!m_arrivalSource.bound.isEmpty() || m_arrivalSourceTried)
        return m_arrivalSource;
    m_arrivalSourceTried = true;
    ArrivalSource source;
    const OlderPlant olderPlant = openOlderPlant(QStringLiteral("arrivals"));
    if (!olderPlant.wired.project)
        return m_arrivalSource;
    const WiredPlant &plant = olderPlant.wired;
    source.projectFile = plant.project->projectFilePath();
    source.pack = fileBytes(plant.packPath);
    source.older = olderPlant.older;
    // The next version: the same channels, their links in the other order, so that its
    // pins stand the other way round.
    source.nextPack = channelPack({TwoChannels.at(1), TwoChannels.at(0)});
    ShellHost::closeEverything();
    // The folder as an older version left it, without the pack.
    if (!changeOnDisk(plant.main, olderPlant.older, false) || !QFile::remove(plant.packPath))
        return m_arrivalSource;
    QFile::remove(QFileInfo(source.projectFile).absolutePath() + QLatin1Char('/')
                  + QFileInfo(source.projectFile).completeBaseName() + QStringLiteral(".bin"));

    // The fresh opening of a copy with the pack there from the start.
    LumaflwProject *fresh = openCopyOf(source, QStringLiteral("arrivals_fresh"), true);
    if (!fresh)
        return m_arrivalSource;
    const QString freshFolder = QFileInfo(fresh->projectFilePath()).absolutePath();
    const QByteArray bound = fileBytes(freshFolder + QStringLiteral("/main.kvo"));
    source.built = buildImage(fresh);
    if (!changeOnDisk(freshFolder + QStringLiteral("/lib/two.skvo"), source.nextPack, false))
        return m_arrivalSource;
    source.builtNext = buildImage(fresh);
    ShellHost::closeEverything();
    // The next version moves the pins: a diagram bound against it alone is crossed.
    LumaflwProject *againstNext = openCopyOf(source, QStringLiteral("arrivals_next"), false);
    if (!againstNext)
        return m_arrivalSource;
    const QString nextFolder = QFileInfo(againstNext->projectFilePath()).absolutePath();
    if (!changeOnDisk(nextFolder + QStringLiteral("/lib/two.skvo"), source.nextPack, false))
        return m_arrivalSource;
    const QByteArray crossed = buildImage(againstNext);
    ShellHost::closeEverything();
    if (bound == source.older || !miswiring(source.built).isEmpty() || !miswiring(source.builtNext).isEmpty()
        || miswiring(crossed).isEmpty())
        return m_arrivalSource;
    source.bound = bound;
    m_arrivalSource = source;
    return m_arrivalSource;
}

LumaflwProject *TestShellPackLinks::openCopyOf(const ArrivalSource &source, const QString &name, bool withPack)
{
    const QString to = m_host->dir.filePath(name);
    if (!ShellHost::copyFolder(QFileInfo(source.projectFile).absolutePath(), to))
        return nullptr;
    QDir().mkpath(to + QStringLiteral("/lib"));
    if (withPack && !changeOnDisk(to + QStringLiteral("/lib/two.skvo"), source.pack, false))
        return nullptr;
    return ShellHost::openProjectFile(to + QLatin1Char('/') + QFileInfo(source.projectFile).fileName());
}

// main.kvo, written by this version, keeps a block of a type it does not know whose
// number is the one its links give the pack's XOR inside two0, with a link from it to
// block 10. That link is the kept block's, not one from the pack's output: the opening
// writes nothing, Build names the block, and deleting the stand-in takes its link with
// it, so the file and the image hold the links as drawn.
void TestShellPackLinks::keptBlockNumberedAsAPacksInnerBlockKeepsItsLink()
{
    const QString name = QStringLiteral("keptinner");
    const WiredPlant plant = openWiredPlant(name);
    QVERIFY(plant.project);
    QCOMPARE(miswiring(plant.wired), QString());
    const QByteArray wiredBytes = fileBytes(plant.main);
    // The number main.kvo's link from DI0 gives the XOR it reaches inside the pack.
    int inner = -1;
    for (const QString &link : linkRecords(wiredBytes))
        if (link.contains(QStringLiteral("<StartItemBlockNo>%1</StartItemBlockNo>").arg(Di0))
            && link.contains(QStringLiteral("<EndSubroutineBlockNo>")))
            inner = QRegularExpression(QStringLiteral("<EndItemBlockNo>(\\d+)</EndItemBlockNo>"))
                        .match(link).captured(1).toInt();
    QVERIFY(inner >= 0);
    const QByteArray kept = QStringLiteral(
        "        <Item>\n            <ItemType>BaseItem</ItemType>\n            <BlockType>200</BlockType>\n"
        "            <BlockCategory>2</BlockCategory>\n            <Options>0</Options>\n"
        "            <FunctionNo>%1</FunctionNo>\n            <LocalBlockNo>0</LocalBlockNo>\n"
        "            <ItemPosX>700</ItemPosX>\n            <ItemPosY>500</ItemPosY>\n        </Item>\n"
        "        <Item>\n            <ItemType>Arrow</ItemType>\n            <StartLineLabelId>-1</StartLineLabelId>\n"
        "            <StartItemBlockNo>%1</StartItemBlockNo>\n            <EndItemBlockNo>10</EndItemBlockNo>\n"
        "            <InpConnectPoint>2</InpConnectPoint>\n            <OutConnectPoint>0</OutConnectPoint>\n"
        "        </Item>\n").arg(inner).toUtf8();
    QByteArray bytes = wiredBytes;
    bytes.insert(bytes.indexOf("    </ItemList>"), kept);
    m_host->write(name + QStringLiteral("/main.kvo"), bytes);
    const QByteArray given = fileBytes(plant.main);

    QStringList lines;
    LumaflwProject *project = reopenSaying(plant.project, &lines);
    QVERIFY(project);
    QVERIFY2(lines.filter(QStringLiteral("is saved with the connections")).isEmpty(),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(fileBytes(plant.main), given);
    QStringList output;
    QVERIFY(buildImage(project, &output).isEmpty());
    QVERIFY2(output.filter(QStringLiteral("main.kvo: block %1 is of type 200").arg(inner)).size() == 1,
             qPrintable(output.join(QLatin1Char('\n'))));
    QCOMPARE(fileBytes(plant.main), given);

    // The stand-in deleted as Build asks, with its link, and saved.
    Nodewright *editor = m_host->showDiagram(plant.main);
    QVERIFY(editor);
    QGraphicsItem *standIn = nullptr;
    for (QGraphicsItem *item : editor->scene()->items())
        if (item->type() == ItemType::KeptBlock)
            standIn = item;
    QVERIFY(standIn);
    deleteWithKey(*m_host, editor, standIn);
    if (QTest::currentTestFailed())
        return;
    saveAndClose(editor);
    QCOMPARE(linkRecords(fileBytes(plant.main)), linkRecords(wiredBytes));
    QCOMPARE(buildImage(project, &output), plant.wired);
    project = reopen(project);
    QVERIFY(project);
    QCOMPARE(buildImage(project), plant.wired);
}

// An older diagram listed as sub/main.kvo beside the project's main.kvo: the line that
// says it was bound names it with its folder.
void TestShellPackLinks::olderFileInASubfolderIsNamedWithIt()
{
    const QString name = QStringLiteral("subolder");
    const OlderPlant olderPlant = openOlderPlant(name);
    QVERIFY(olderPlant.wired.project);
    m_host->write(name + QStringLiteral("/main.kvo"), olderPlant.withConnections);
    m_host->write(name + QStringLiteral("/sub/main.kvo"), olderPlant.older);
    const QString sub = QFileInfo(olderPlant.wired.main).absolutePath() + QStringLiteral("/sub/main.kvo");
    QFile settings(olderPlant.wired.project->projectFilePath());
    QVERIFY(settings.open(QIODevice::Append));
    QVERIFY(settings.write("KVO_FILES += sub/main.kvo\n") > 0);
    settings.close();

    QStringList lines;
    LumaflwProject *project = reopenSaying(olderPlant.wired.project, &lines);
    QVERIFY(project);
    const QString joined = lines.join(QLatin1Char('\n'));
    QVERIFY2(lines.filter(QStringLiteral("> %1 is saved with the connections its links to block packs take from "
                                         "their pins: ")
                              .arg(QDir::toNativeSeparators(QStringLiteral("sub/main.kvo"))))
                     .size() == 1,
             qPrintable(joined));
    QVERIFY2(lines.filter(QStringLiteral("> main.kvo is saved")).isEmpty(), qPrintable(joined));
    QCOMPARE(linkRecords(fileBytes(sub)), linkRecords(olderPlant.withConnections));
}

void TestShellPackLinks::olderFileKeepsItsWiringThroughAPackEdit_data()
{
    QTest::addColumn<int>("before");
    QTest::newRow("built closed") << int(BuiltClosed);
    QTest::newRow("opened, built and closed unmodified") << int(BuiltShown);
    QTest::newRow("pack edited before the first Build") << int(NotBuilt);
}

// main.kvo written before links named their packs' connections (DI0 to In0's XOR, DI1
// to In1's NAND) is written with its connections as the project reads it, and builds
// the image it built; it keeps its wiring when In0's link is drawn again in the pack
// editor, which puts In0 at another pin: built with the project open, and again after
// it is opened anew.
void TestShellPackLinks::olderFileKeepsItsWiringThroughAPackEdit()
{
    QFETCH(int, before);
    const OlderPlant olderPlant = openOlderPlant(QStringLiteral("older%1").arg(before));
    QVERIFY(olderPlant.wired.project);
    const WiredPlant &plant = olderPlant.wired;
    LumaflwProject *project = plant.project;
    const QByteArray &withConnections = olderPlant.withConnections;
    {
        QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
        project = reopen(project);
        QVERIFY(project);
        QStringList lines;
        for (const QList<QVariant> &line : qAsConst(written))
            lines.append(QTextDocumentFragment::fromHtml(line.value(0).toString()).toPlainText());
        QVERIFY2(lines.filter(QStringLiteral("main.kvo is saved with the connections its links to block packs "
                                             "take from their pins: the link from block 5 takes two0's input "
                                             "connection 0, the link from block 6 takes two0's input connection 1; "
                                             "nothing else in it is changed."))
                         .size() == 1,
                 qPrintable(lines.join(QLatin1Char('\n'))));
    }
    // Written as a user who drew the links would have it, when the project read it.
    QCOMPARE(fileBytes(plant.main), withConnections);

    UserPrompt::clearRecorded();
    QStringList output;
    if (before == BuiltShown) {
        Nodewright *editor = m_host->showDiagram(plant.main);
        QVERIFY(editor);
        QCOMPARE(buildImage(project, &output), plant.wired);
        QVERIFY(!editor->document()->isModified());
        QVERIFY(Core::EditorManager::closeEditor(editor, false));
    } else if (before == BuiltClosed) {
        QCOMPARE(buildImage(project, &output), plant.wired);
        QVERIFY2(output.filter(QStringLiteral("saved with")).isEmpty(), qPrintable(output.join(QLatin1Char('\n'))));
    }
    QCOMPARE(fileBytes(plant.main), withConnections);

    const QStringList said = redrawIn0(plant.packPath);
    QVERIFY2(said.filter(QStringLiteral("clashed")).isEmpty(), qPrintable(said.join(QLatin1Char('\n'))));
    const QByteArray open = buildImage(project, &output);
    QVERIFY2(miswiring(open).isEmpty(), qPrintable(miswiring(open) + QLatin1Char('\n') + output.join(QLatin1Char('\n'))));
    QVERIFY2(output.filter(QStringLiteral("clashed")).isEmpty(), qPrintable(output.join(QLatin1Char('\n'))));
    project = reopen(project);
    QVERIFY(project);
    const QByteArray reopened = buildImage(project, &output);
    QVERIFY2(miswiring(reopened).isEmpty(),
             qPrintable(miswiring(reopened) + QLatin1Char('\n') + output.join(QLatin1Char('\n'))));
    QCOMPARE(reopened, open);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
}

void TestShellPackLinks::packGivingAConnectionTwoGatesIsRefused_data()
{
    QTest::addColumn<bool>("inPackEditor");
    QTest::addColumn<bool>("diagramOpen");
    for (const bool editor : {true, false})
        for (const bool open : {false, true})
            QTest::newRow(qPrintable(QStringLiteral("%1, diagram %2")
                                         .arg(editor ? QStringLiteral("pack so saved from the pack editor")
                                                     : QStringLiteral("pack file written so"),
                                              open ? QStringLiteral("open") : QStringLiteral("closed"))))
                << editor << open;
}

// A second link from In0, to the NAND's free input, makes the pack one that gives
// input connection 0 to two gates. Written so and edited in the pack editor, its Save
// refuses it with that reason, naming the file once; a file written so is refused where the diagram opens, where the pack is
// placed from the BlockPacks list and at Build, with the project open and opened
// again. No link of main.kvo moves: with the pack as it was, the image is the one
// built before.
void TestShellPackLinks::packGivingAConnectionTwoGatesIsRefused()
{
    QFETCH(bool, inPackEditor);
    QFETCH(bool, diagramOpen);
    const QString name = QStringLiteral("twogates%1%2").arg(int(inPackEditor)).arg(int(diagramOpen));
    const WiredPlant plant = openWiredPlant(name);
    QVERIFY(plant.project);
    QCOMPARE(miswiring(plant.wired), QString());
    LumaflwProject *project = plant.project;
    const QByteArray mainBytes = fileBytes(plant.main);
    const QByteArray packBytes = fileBytes(plant.packPath);
    if (diagramOpen) {
        QVERIFY(m_host->showDiagram(plant.main));
        QCOMPARE(miswiring(buildImage(project)), QString());
    }
    const QByteArray built = fileBytes(project->projectBinaryPath());
    const QString reason =
        QStringLiteral("%1: input connection 0 is linked to two gates: input I1 of block 0 (XOR) and input I2 of "
                       "block 1 (NAND)")
            .arg(QDir::toNativeSeparators(plant.packPath));

    UserPrompt::clearRecorded();
    if (inPackEditor) {
        // Written by hand and opened in the pack editor, which draws the second link
        // dashed; the user edits the pack and saves it.
        const QByteArray written = channelPack(TwoChannels, {{{0, 1, 1}}});
        m_host->write(name + QStringLiteral("/lib/two.skvo"), written);
        Nodewright *packEditor = m_host->showDiagram(plant.packPath);
        QVERIFY(packEditor);
        LibraryIOConnector *inputs = connectorOf(packEditor->scene(), LibraryIOConnector::InputConnector);
        QVERIFY(inputs);
        QCOMPARE(inputs->outputPort(0)->arrows().size(), 1);
        QVERIFY(mainOf(packEditor)->itemInserted(NandGate, QPointF(600, 500)));
        QVERIFY(packEditor->document()->isModified());
        Core::EditorManager::activateEditor(packEditor);
        UserPrompt::clearRecorded();
        ShellHost::commandAction(Core::Constants::SAVE)->trigger();
        QVERIFY(packEditor->document()->isModified());
        // One box, naming the file once, with the reason and only that.
        QCOMPARE(UserPrompt::recorded().size(), 1);
        const UserPrompt::Record box = UserPrompt::recorded().first();
        QCOMPARE(box.text, QStringLiteral("Cannot save %1: input connection 0 is linked to two gates: input I1 of "
                                          "block 0 (XOR) and input I2 of block 1 (NAND).")
                               .arg(QDir::toNativeSeparators(plant.packPath)));
        QCOMPARE(fileBytes(plant.packPath), written);
        QVERIFY(Core::EditorManager::closeEditor(packEditor, false));
        m_host->write(name + QStringLiteral("/lib/two.skvo"), packBytes);
        QCOMPARE(buildImage(project), built);
        return;
    }

    // Written by hand, or by an editor that let it through.
    m_host->write(name + QStringLiteral("/lib/two.skvo"), channelPack(TwoChannels, {{{0, 1, 1}}}));
    const QString refused = QStringLiteral("> main.kvo: the block pack two0 is refused: %1.").arg(reason);
    for (const bool reopened : {false, true}) {
        if (reopened) {
            project = reopen(project);
            QVERIFY(project);
            UserPrompt::clearRecorded();
            if (diagramOpen)
                QVERIFY(m_host->showDiagram(plant.main));
        }
        QStringList output;
        QVERIFY(buildImage(project, &output).isEmpty());
        QVERIFY2(output.contains(refused), qPrintable(output.join(QLatin1Char('\n'))));
        QVERIFY2(output.filter(QStringLiteral("cannot be read")).isEmpty(), qPrintable(output.join(QLatin1Char('\n'))));
        QCOMPARE(output.filter(QStringLiteral("clashed")), QStringList());
        QCOMPARE(output.last(), QStringLiteral("> Build failed (image format 18): the problem listed above; nothing "
                                               "was written."));
        QCOMPARE(fileBytes(plant.main), mainBytes);
        if (diagramOpen) {
            // The diagram shows the pack's stand-in; opened with it, it says why.
            auto *editor = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
            QVERIFY(editor);
            const QList<QGraphicsItem *> items = editor->scene()->items();
            QCOMPARE(std::count_if(items.cbegin(), items.cend(),
                                   [](const QGraphicsItem *item) { return item->type() == ItemType::MissingPack; }),
                     1);
            QVERIFY(editor->scene()->packBlockItems().isEmpty());
            QCOMPARE(UserPrompt::recorded().size(), reopened ? 1 : 0);
            if (reopened) {
                const UserPrompt::Record box = UserPrompt::recorded().first();
                QCOMPARE(box.text, QStringLiteral("BlockPack Inserting Error. Error Code: 13"));
                QVERIFY2(box.informativeText.contains(reason + QStringLiteral(". two0 and its links are kept")),
                         qPrintable(box.informativeText));
            }
        }
    }
    // Chosen from the BlockPacks list and placed: refused for the same reason.
    Nodewright *editor = diagramOpen ? qobject_cast<Nodewright *>(Core::EditorManager::currentEditor())
                                     : m_host->showDiagram(plant.main);
    QVERIFY(editor);
    UserPrompt::clearRecorded();
    QVERIFY(!placePack(editor, QStringLiteral("two.skvo"), QPointF(700, 500)));
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QVERIFY2(UserPrompt::recorded().first().informativeText.endsWith(QStringLiteral("\n") + reason + QLatin1Char('.')),
             qPrintable(recordedTexts()));
    QVERIFY(!editor->document()->isModified());
    QVERIFY(Core::EditorManager::closeEditor(editor, false));

    // The pack as it was: the links are where they were drawn.
    m_host->write(name + QStringLiteral("/lib/two.skvo"), packBytes);
    QCOMPARE(buildImage(project), plant.wired);
}

void TestShellPackLinks::handEditedConnectionIsKept_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QString>("refusal");
    const QString unreadable = QStringLiteral("> main.kvo: the link from block 6 to the block pack two0 gives its input "
                                              "connection as %1, which names none; the link is kept, and not built "
                                              "until it is deleted or drawn again.");
    QTest::newRow("8") << QStringList{QStringLiteral("8")} << unreadable.arg(QStringLiteral("\"8\""));
    QTest::newRow("65535") << QStringList{QStringLiteral("65535")} << unreadable.arg(QStringLiteral("\"65535\""));
    QTest::newRow("-1") << QStringList{QStringLiteral("-1")} << unreadable.arg(QStringLiteral("\"-1\""));
    QTest::newRow("text") << QStringList{QStringLiteral("one")} << unreadable.arg(QStringLiteral("\"one\""));
    QTest::newRow("empty") << QStringList{QString()} << unreadable.arg(QStringLiteral("\"\""));
    QTest::newRow("twice") << QStringList{QStringLiteral("1"), QStringLiteral("1")}
                           << unreadable.arg(QStringLiteral("\"1\", \"1\""));
    QTest::newRow("the connection of DI0's pin")
        << QStringList{QStringLiteral("0")}
        << QStringLiteral("> main.kvo: two links reach input connection 0 of the block pack two0; it is not built "
                          "until one of them is deleted.");
}

// DI1's link to the pack given a connection element by hand that names no connection,
// or the one DI0's link reaches. Build refuses it, saying which; the diagram shows the
// link as kept, and a save keeps it as the file gave it; after the project is opened
// again, Build refuses it the same way.
void TestShellPackLinks::handEditedConnectionIsKept()
{
    QFETCH(QStringList, given);
    QFETCH(QString, refusal);
    const QString name = QStringLiteral("handedit%1").arg(QTest::currentDataTag()).remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    const WiredPlant plant = openWiredPlant(name);
    QVERIFY(plant.project);
    QCOMPARE(miswiring(plant.wired), QString());
    LumaflwProject *project = plant.project;
    const QByteArray edited = withDi1Connection(fileBytes(plant.main), given);
    QVERIFY(edited != fileBytes(plant.main));
    m_host->write(name + QStringLiteral("/main.kvo"), edited);
    project = reopen(project);
    QVERIFY(project);

    // Empty when Build refuses the link, and the file holds it as given.
    const auto refused = [&](const QString &when) {
        QStringList output;
        const QByteArray image = buildImage(project, &output);
        const QString lines = output.join(QLatin1Char('\n'));
        if (!image.isEmpty() || !output.contains(refusal) || !output.filter(QStringLiteral("Output created")).isEmpty())
            return QStringLiteral("%1: %2").arg(when, lines);
        const QByteArray file = fileBytes(plant.main);
        if (file.count("<EndSubroutineBlockNo>") != 2)
            return QStringLiteral("%1: main.kvo holds %2 links to the pack").arg(when).arg(file.count("<EndSubroutineBlockNo>"));
        for (const QString &text : given)
            if (!file.contains(QStringLiteral("<EndSubroutineConnection>%1</EndSubroutineConnection>").arg(text).toUtf8()))
                return QStringLiteral("%1: main.kvo lost %2").arg(when, text);
        return QString();
    };
    QString failure = refused(QStringLiteral("closed"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    UserPrompt::clearRecorded();
    Nodewright *editor = m_host->showDiagram(plant.main);
    QVERIFY(editor);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    const QString box = UserPrompt::recorded().first().informativeText;
    // A box of links: no pack failed to be placed.
    QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("Line Insert Error. Error Code: 17"));
    QVERIFY2(!box.contains(QStringLiteral("BlockPack cannot be added")), qPrintable(box));
    QVERIFY2(box.contains(given.size() == 1 && given.first() == QStringLiteral("0")
                              ? QStringLiteral("the link is kept in the diagram")
                              : QStringLiteral("two0: the link from block 6 gives its input connection as")),
             qPrintable(box));
    // Drawn as kept, from DI1.
    QList<KeptLinkItem *> kept;
    for (QGraphicsItem *item : editor->scene()->items())
        if (item->type() == KeptLinkItem::Type)
            kept.append(static_cast<KeptLinkItem *>(item));
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first()->record()->startItemNo, Di1);
    failure = refused(QStringLiteral("shown"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // DI1 moved with an arrow key and saved: the link is written as the file gave it.
    moveDi1Right(editor);
    if (QTest::currentTestFailed())
        return;
    saveAndClose(editor);

    project = reopen(project);
    QVERIFY(project);
    failure = refused(QStringLiteral("reopened"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestShellPackLinks::packEditMovingALinkSaysThePackWasReadAgain_data()
{
    QTest::addColumn<bool>("diagramOpen");
    QTest::addColumn<bool>("unwritable");
    QTest::newRow("diagram closed") << false << false;
    QTest::newRow("diagram open") << true << false;
    QTest::newRow("diagram closed, its file unwritable") << false << true;
}

// In the pack editor, In0's link is moved from the XOR to the NAND's free input: the
// link of main.kvo to In0 now names the NAND, and Build says the numbers changed to
// fit the pack read again (nothing clashed), with the diagram closed as with it open.
// DI0 and DI1 feed the NAND, with the project open and opened again. A closed diagram
// whose file cannot be saved with the new numbers is not built until it can be.
void TestShellPackLinks::packEditMovingALinkSaysThePackWasReadAgain()
{
    QFETCH(bool, diagramOpen);
    QFETCH(bool, unwritable);
    const QString name = QStringLiteral("readagain%1%2").arg(int(diagramOpen)).arg(int(unwritable));
    const WiredPlant plant = openWiredPlant(name);
    QVERIFY(plant.project);
    QCOMPARE(miswiring(plant.wired), QString());
    LumaflwProject *project = plant.project;
    if (diagramOpen)
        QVERIFY(m_host->showDiagram(plant.main));

    Nodewright *packEditor = m_host->showDiagram(plant.packPath);
    QVERIFY(packEditor);
    LibraryIOConnector *inputs = connectorOf(packEditor->scene(), LibraryIOConnector::InputConnector);
    BaseItem *nand = gateOf(packEditor->scene(), NandGate);
    QVERIFY(inputs && nand);
    QCOMPARE(inputs->outputPort(0)->arrows().size(), 1);
    deleteWithKey(*m_host, packEditor, inputs->outputPort(0)->arrows().first());
    if (QTest::currentTestFailed())
        return;
    linkThroughViewport(mainOf(packEditor)->view(), inputs->outputPort(0), nand->inputPort(1));
    if (QTest::currentTestFailed())
        return;
    saveAndClose(packEditor);
    if (QTest::currentTestFailed())
        return;

    QStringList output;
    // The lines of the Build that read the pack again.
    QStringList readAgain;
    if (unwritable) {
        const QByteArray mainBytes = fileBytes(plant.main);
        ImmutableFile immutable(plant.main);
        if (!immutable.isSet())
            QSKIP("the file system here cannot make a file immutable");
        QVERIFY(buildImage(project, &output).isEmpty());
        const QString lines = output.join(QLatin1Char('\n'));
        QVERIFY2(output.filter(QRegularExpression(QStringLiteral("^> main\\.kvo cannot be saved with its new numbers: ")))
                         .size() == 1,
                 qPrintable(lines));
        QVERIFY2(output.filter(QStringLiteral("Output created")).isEmpty(), qPrintable(lines));
        QCOMPARE(output.last(), QStringLiteral("> Build failed (image format 18): the problem listed above; nothing "
                                               "was written."));
        QCOMPARE(fileBytes(plant.main), mainBytes);
        readAgain = output;
    }
    const QByteArray edited = buildImage(project, &output);
    if (!unwritable)
        readAgain = output;
    const QString lines = (readAgain + output).join(QLatin1Char('\n'));
    QVERIFY2(output.filter(QStringLiteral("clashed")).isEmpty(), qPrintable(lines));
    QVERIFY2(output.filter(QStringLiteral("Output created")).size() == 1, qPrintable(lines));
    const QString said = diagramOpen ? QStringLiteral(" The diagram is marked modified; Build saves it.")
                                     : QStringLiteral(" Build saves the diagram.");
    QVERIFY2(readAgain.filter(QRegularExpression(QStringLiteral("^> main\\.kvo: numbers were changed to fit the block "
                                                             "packs read again: two0 inner block \\d+ becomes \\d+\\.")
                                              + QRegularExpression::escape(said) + QLatin1Char('$')))
                     .size() == 1,
             qPrintable(lines));
    const QList<Frame> nands = framesOfType(readFrames(edited), NandGate);
    QCOMPARE(nands.size(), 1);
    QVERIFY2(nands.first().inputs.contains(Di0) && nands.first().inputs.contains(Di1), qPrintable(lines));
    project = reopen(project);
    QVERIFY(project);
    QCOMPARE(buildImage(project), edited);
}

void TestShellPackLinks::packWhoseFlagsDisagreeIsRefusedAsItReads_data()
{
    QTest::addColumn<QString>("flag");   // the connector's element as the pack holds it
    QTest::addColumn<QString>("edited"); // and as it is written by hand
    QTest::addColumn<QString>("reason"); // after the pack's path
    QTest::addColumn<bool>("diagramOpen");
    for (const bool open : {false, true}) {
        const QString diagram = open ? QStringLiteral(", diagram open") : QStringLiteral(", diagram closed");
        QTest::newRow(qPrintable(QStringLiteral("marked connected, linked to no gate") + diagram))
            << QStringLiteral("<Connection2 name=\"In2\" isConnected=\"0\"/>")
            << QStringLiteral("<Connection2 name=\"In2\" isConnected=\"1\"/>")
            << QStringLiteral(": input connection 2 is marked connected but linked to no gate") << open;
        QTest::newRow(qPrintable(QStringLiteral("linked, not marked connected") + diagram))
            << QStringLiteral("<Connection1 name=\"Out1\" isConnected=\"1\"/>")
            << QStringLiteral("<Connection1 name=\"Out1\" isConnected=\"0\"/>")
            << QStringLiteral(": output connection 1 is linked to a gate but not marked connected") << open;
    }
}

// A pack whose connector flags disagree with its links, written by hand: the file reads,
// so it is refused with the reason, never taken for a missing file, with main.kvo open
// and closed; the image is never built without it. The pack as it was builds the image
// built before.
void TestShellPackLinks::packWhoseFlagsDisagreeIsRefusedAsItReads()
{
    QFETCH(QString, flag);
    QFETCH(QString, edited);
    QFETCH(QString, reason);
    QFETCH(bool, diagramOpen);
    const QString name = QStringLiteral("flags%1").arg(QTest::currentDataTag()).remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    const WiredPlant plant = openWiredPlant(name);
    QVERIFY(plant.project);
    QCOMPARE(miswiring(plant.wired), QString());
    const QByteArray mainBytes = fileBytes(plant.main);
    const QByteArray packBytes = fileBytes(plant.packPath);
    QVERIFY(packBytes.contains(flag.toUtf8()));
    m_host->write(name + QStringLiteral("/lib/two.skvo"), QByteArray(packBytes).replace(flag.toUtf8(), edited.toUtf8()));
    LumaflwProject *project = reopen(plant.project);
    QVERIFY(project);
    const QString refusal = QDir::toNativeSeparators(plant.packPath) + reason;

    UserPrompt::clearRecorded();
    if (diagramOpen) {
        Nodewright *editor = m_host->showDiagram(plant.main);
        QVERIFY(editor);
        QCOMPARE(UserPrompt::recorded().size(), 1);
        const QString box = UserPrompt::recorded().first().informativeText;
        QVERIFY2(box.contains(refusal + QStringLiteral(". two0 and its links are kept")), qPrintable(box));
        QVERIFY2(!box.contains(QStringLiteral("cannot be read")), qPrintable(box));
        // The stand-in says why.
        QList<QGraphicsItem *> standIns;
        for (QGraphicsItem *item : editor->scene()->items())
            if (item->type() == ItemType::MissingPack)
                standIns.append(item);
        QCOMPARE(standIns.size(), 1);
        QCOMPARE(standIns.first()->toolTip(), refusal + QLatin1Char('.'));
    }
    QStringList output;
    QVERIFY(buildImage(project, &output).isEmpty());
    const QString lines = output.join(QLatin1Char('\n'));
    QVERIFY2(output.contains(QStringLiteral("> main.kvo: the block pack two0 is refused: %1.").arg(refusal)),
             qPrintable(lines));
    QVERIFY2(output.filter(QStringLiteral("cannot be read")).isEmpty(), qPrintable(lines));
    QVERIFY2(output.filter(QStringLiteral("Output created")).isEmpty(), qPrintable(lines));
    QCOMPARE(fileBytes(plant.main), mainBytes);

    // The pack as it was: the links are where they were drawn.
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    m_host->write(name + QStringLiteral("/lib/two.skvo"), packBytes);
    QCOMPARE(buildImage(project), plant.wired);
}

namespace {
// Which second link the user drags.
enum SecondLink {
    IntoAFedPackInput,      // pack editor: In2 onto the XOR's input that In0 feeds
    IntoAFedDiagramInput,   // diagram editor: DI1 onto the pack input that DI0 feeds
    ConnectionToTwoGates,   // pack editor: In0, which feeds the XOR, onto the NAND's free input
    ConnectionToTwoInputs,  // pack editor: In1, which feeds the NAND, onto the NAND's other input
    ConnectionOntoOutput    // pack editor: In3, which feeds nothing, onto the output connector's Out3
};
} // namespace

void TestShellPackLinks::secondLinkIntoAnInputIsRefusedInBothEditors_data()
{
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("why"); // the box's text below its title, as a pattern
    QTest::newRow("pack editor: In2 onto the XOR's input In0 feeds")
        << int(IntoAFedPackInput)
        << "^input \\S+ of block \\d+ \\(XOR\\) is fed by In0 of the input connector already: an input takes one "
           "link, so In2 of the input connector cannot feed it too\\.$";
    QTest::newRow("diagram editor: DI1 onto the pack input DI0 feeds")
        << int(IntoAFedDiagramInput)
        << "^In0 of the block pack \\S+ is fed by output \\S+ of block \\d+ \\(DI0\\) already: an input takes one "
           "link, so output \\S+ of block \\d+ \\(DI1\\) cannot feed it too\\.$";
    QTest::newRow("pack editor: In0 onto a second gate")
        << int(ConnectionToTwoGates)
        << "^In0 of the input connector feeds input \\S+ of block \\d+ \\(XOR\\) already: an input connection of a "
           "block pack stands for one input of one gate, so it cannot feed input \\S+ of block \\d+ \\(NAND\\) "
           "too\\.$";
    QTest::newRow("pack editor: In1 onto a second input of its gate")
        << int(ConnectionToTwoInputs)
        << "^In1 of the input connector feeds input \\S+ of block \\d+ \\(NAND\\) already: an input connection of a "
           "block pack stands for one input of one gate, so it cannot feed input \\S+ of block \\d+ \\(NAND\\) "
           "too\\.$";
    QTest::newRow("pack editor: In3 straight onto the output connector")
        << int(ConnectionOntoOutput)
        << "^In3 of the input connector cannot be linked straight to \\S+ of the output connector: an input "
           "connection of a block pack feeds a gate inside it, and an output connection takes the output of a "
           "gate\\.$";
}

// A drag that makes a link the rule refuses (a second link into an input; a pack's
// input connection given to a second gate, or to a second input of its gate, or
// straight to the pack's output connector) is
// refused at once, with the box that says so, in the pack editor as in the diagram
// editor: nothing is drawn, nothing is to save, and the file keeps its links.
void TestShellPackLinks::secondLinkIntoAnInputIsRefusedInBothEditors()
{
    QFETCH(int, second);
    QFETCH(QString, why);
    const bool inPackEditor = second != IntoAFedDiagramInput;
    const QString name = QStringLiteral("secondlink%1").arg(second);
    const WiredPlant plant = openWiredPlant(name);
    QVERIFY(plant.project);
    Nodewright *editor = m_host->showDiagram(inPackEditor ? plant.packPath : plant.main);
    QVERIFY(editor);
    const QString path = inPackEditor ? plant.packPath : plant.main;
    const int links = fileBytes(path).count("<ItemType>Arrow</ItemType>");
    PortWidget *from = nullptr;
    PortWidget *onto = nullptr;
    if (inPackEditor) {
        LibraryIOConnector *inputs = connectorOf(editor->scene(), LibraryIOConnector::InputConnector);
        BaseItem *xorGate = gateOf(editor->scene(), XorGate);
        BaseItem *nand = gateOf(editor->scene(), NandGate);
        QVERIFY(inputs && xorGate && nand);
        switch (second) {
        case IntoAFedPackInput:
            from = inputs->outputPort(2);
            onto = xorGate->inputPort(0);
            break;
        case ConnectionToTwoGates:
            from = inputs->outputPort(0);
            onto = nand->inputPort(1);
            break;
        case ConnectionOntoOutput: {
            LibraryIOConnector *outputs = connectorOf(editor->scene(), LibraryIOConnector::OutputConnector);
            QVERIFY(outputs);
            from = inputs->outputPort(3);
            onto = outputs->inputPort(3);
            break;
        }
        default:
            from = inputs->outputPort(1);
            onto = nand->inputPort(1);
            break;
        }
    } else {
        QCOMPARE(editor->scene()->packBlockItems().size(), 1);
        auto *pack = static_cast<BlockPackBlock *>(editor->scene()->packBlockItems().first());
        BaseItem *di1 = editor->scene()->findBlockItem(0, Di1, 0);
        QVERIFY(di1);
        from = di1->outputPort(0);
        onto = pinNamed(pack, QStringLiteral("In0"), true);
    }
    QVERIFY(from && onto);
    const int ontoLinks = onto->arrows().size();
    QCOMPARE(ontoLinks, second == IntoAFedPackInput || second == IntoAFedDiagramInput ? 1 : 0);
    const int fromLinks = from->arrows().size();
    UserPrompt::clearRecorded();
    linkThroughViewport(mainOf(editor)->view(), from, onto);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("Wrong Connection. Error Code: 1"));
    // Which pins, and why.
    const QString told = UserPrompt::recorded().first().informativeText;
    QVERIFY2(QRegularExpression(why).match(told).hasMatch(), qPrintable(told));
    QCOMPARE(onto->arrows().size(), ontoLinks);
    QCOMPARE(from->arrows().size(), fromLinks);
    QVERIFY(!editor->document()->isModified());
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QCOMPARE(fileBytes(path).count("<ItemType>Arrow</ItemType>"), links);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    if (inPackEditor)
        QCOMPARE(blockPackRefusal(path), QString());
}

// A pack written with a second link into its XOR's input (In2 beside In0), the XOR
// numbered 5 in the pack as DI0 is in main.kvo: Build refuses it naming the diagram,
// the pack, the XOR by the number its own file gives it (the project gives it another)
// and the input as the XOR's pin shows it.
void TestShellPackLinks::buildNamesAPacksBlocksAsItsFileDoes()
{
    const WiredPlant plant = openWiredPlant(QStringLiteral("packnames"));
    QVERIFY(plant.project);
    QCOMPARE(miswiring(plant.wired), QString());
    QByteArray pack = channelPack(TwoChannels, {{{2, 0, 0}}});
    pack.replace("<Connection2 name=\"In2\" isConnected=\"0\"/>", "<Connection2 name=\"In2\" isConnected=\"1\"/>");
    for (const char *tag : {"FunctionNo", "StartItemBlockNo", "EndItemBlockNo"})
        pack.replace(QByteArray("<") + tag + ">0</", QByteArray("<") + tag + ">5</");
    m_host->write(QStringLiteral("packnames/lib/two.skvo"), pack);
    QCOMPARE(blockPackRefusal(plant.packPath), QString());
    for (const bool reopened : {false, true}) {
        LumaflwProject *project = reopened ? reopen(plant.project) : plant.project;
        QVERIFY(project);
        QStringList output;
        QVERIFY(buildImage(project, &output).isEmpty());
        // The project numbers the pack's XOR otherwise than its file.
        const ProjectData *instance = project->projectTree()->getData(QStringLiteral("two0"));
        QVERIFY(instance);
        QStringList numbers;
        for (const BlockLoadData_t *block : instance->blocks)
            numbers.append(QString::number(block->blockNo()));
        QVERIFY2(!numbers.contains(QString::number(Di0)), qPrintable(numbers.join(QLatin1Char(' '))));
        QVERIFY2(output.contains(QStringLiteral("> main.kvo, block pack two0 (two.skvo): two links reach input I1 of "
                                                "block 5 (XOR); it is not built until one of them is deleted.")),
                 qPrintable(output.join(QLatin1Char('\n'))));
    }
}

namespace {
// The ways a save is refused, each with the way the user asks for it.
enum SaveRefused {
    TwoGatesSaved,           // a pack giving one connection to two gates: Save
    TwoInputsSaved,          // a pack giving one connection to two inputs of a gate: Save
    TwoInputsSavedAs,        // the same: Save As, to a new name
    TwoInputsBuilt,          // the same: Build, while the pack is unsaved
    DiagramWaitingForProject, // main.kvo opened with its project and saved before it is read
    UnwritableDiagramSaved    // main.kvo, which the file system keeps as it is, edited and saved
};
} // namespace

void TestShellPackLinks::everyCannotSaveBoxSaysWhy_data()
{
    QTest::addColumn<int>("refused");
    QTest::newRow("one connection to two gates, Save") << int(TwoGatesSaved);
    QTest::newRow("one connection to two inputs of a gate, Save") << int(TwoInputsSaved);
    QTest::newRow("one connection to two inputs of a gate, Save As") << int(TwoInputsSavedAs);
    QTest::newRow("one connection to two inputs of a gate, Build") << int(TwoInputsBuilt);
    QTest::newRow("a diagram waiting for its project, Save As") << int(DiagramWaitingForProject);
    QTest::newRow("a diagram that cannot be written, Save") << int(UnwritableDiagramSaved);
}

// Every place that says "Cannot save" says it once, with the reason and only that: the
// host's Save and Save As of a pack the pack editor holds and no diagram could place, a
// Build that saves it first, a Save of a diagram whose project is still being read. No
// line of the Output pane ends without its reason either, and the file is unchanged.
void TestShellPackLinks::everyCannotSaveBoxSaysWhy()
{
    QFETCH(int, refused);
    const QString name = QStringLiteral("cannotsave%1").arg(refused);
    QString path;
    QString reason;
    QStringList output;
    QByteArray before;
    const QMetaObject::Connection collecting =
        connect(Core::MessageManager::instance(), &Core::MessageManager::messageWritten, this,
                [&output](const QString &line) { output.append(QTextDocumentFragment::fromHtml(line).toPlainText()); });
    std::unique_ptr<ImmutableFile> immutable;
    if (refused == UnwritableDiagramSaved) {
        const PlantProject plant(*m_host, name, {PlantProject::pumpPack()}, PlantProject::NotShown);
        QVERIFY(plant.isReady());
        path = plant.main;
        before = fileBytes(path);
        immutable = std::make_unique<ImmutableFile>(path);
        if (!immutable->isSet())
            QSKIP("the file system here cannot make a file immutable");
        Nodewright *editor = m_host->showDiagram(path);
        QVERIFY(editor);
        QVERIFY(mainOf(editor)->itemInserted(NandGate, QPointF(600, 500)));
        Core::EditorManager::activateEditor(editor);
        UserPrompt::clearRecorded();
        output.clear();
        ShellHost::commandAction(Core::Constants::SAVE)->trigger();
        QVERIFY(editor->document()->isModified());
        reason = QStringLiteral("it could not be written (the file is not writable).");
    } else if (refused == DiagramWaitingForProject) {
        const QString projectFile = m_host->copyProject(QStringLiteral("plant"), name);
        const QString main = QFileInfo(projectFile).absolutePath() + QStringLiteral("/main.kvo");
        GateInstaller held;
        Core::ICore::openFiles({projectFile, main});
        auto *editor = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
        QVERIFY(editor);
        QCOMPARE(editor->document()->filePath(), main);
        // Unmodified, its Save writes nothing; Save As would write what it does not show yet.
        path = QFileInfo(projectFile).absolutePath() + QStringLiteral("/copy.kvo");
        before = fileBytes(path);
        auto *project = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(projectFile));
        QVERIFY(project && project->isOpening());
        UserPrompt::clearRecorded();
        ShellHost::chooseInFileDialogs(path);
        ShellHost::commandAction(Core::Constants::SAVEAS)->trigger();
        ShellHost::chooseInFileDialogs(QString());
        reason = QStringLiteral("it is shown once its project %1 is read; save it then.")
                     .arg(QDir::toNativeSeparators(project->projectFilePath()));
        held.openGate();
        QVERIFY(ShellHost::waitUntilOpened(project));
    } else {
        // In0 feeds the XOR, In1 the NAND's first input: the second link, written by
        // hand, goes to the NAND's other. The pack editor opens it and the user edits it.
        const int connection = refused == TwoGatesSaved ? 0 : 1;
        const PlantProject plant(*m_host, name,
                                 {{QStringLiteral("lib/two.skvo"), channelPack(TwoChannels, {{{connection, 1, 1}}})}},
                                 PlantProject::NotShown);
        QVERIFY(plant.isReady());
        const QString packPath = plant.folder + QStringLiteral("/lib/two.skvo");
        Nodewright *packEditor = m_host->showDiagram(packPath);
        QVERIFY(packEditor);
        QVERIFY(mainOf(packEditor)->itemInserted(NandGate, QPointF(600, 500)));
        QVERIFY(packEditor->document()->isModified());
        path = refused == TwoInputsSavedAs ? plant.folder + QStringLiteral("/lib/copy.skvo") : packPath;
        before = fileBytes(path);
        reason = refused == TwoGatesSaved
                     ? QStringLiteral("input connection 0 is linked to two gates: input I1 of block 0 (XOR) and "
                                      "input I2 of block 1 (NAND).")
                     : QStringLiteral("input connection 1 is linked to inputs I1 and I2 of block 1 (NAND).");
        Core::EditorManager::activateEditor(packEditor);
        UserPrompt::clearRecorded();
        output.clear();
        if (refused == TwoInputsBuilt) {
            QVERIFY(buildImage(plant.project).isEmpty());
            QVERIFY2(output.contains(QStringLiteral("> %1 could not be saved; nothing is built from contents its file "
                                                    "does not hold.")
                                         .arg(QDir::toNativeSeparators(packPath))),
                     qPrintable(output.join(QLatin1Char('\n'))));
        } else if (refused == TwoInputsSavedAs) {
            ShellHost::chooseInFileDialogs(path);
            ShellHost::commandAction(Core::Constants::SAVEAS)->trigger();
            ShellHost::chooseInFileDialogs(QString());
        } else {
            ShellHost::commandAction(Core::Constants::SAVE)->trigger();
        }
        QVERIFY(packEditor->document()->isModified());
    }
    disconnect(collecting);
    QList<UserPrompt::Record> boxes;
    for (const UserPrompt::Record &box : UserPrompt::recorded())
        if (box.dialogClass.isEmpty())
            boxes.append(box);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().title, QStringLiteral("File Error"));
    QCOMPARE(boxes.first().text, QStringLiteral("Cannot save %1: %2").arg(QDir::toNativeSeparators(path), reason));
    QCOMPARE(boxes.first().informativeText, QString());
    // Each line names the file once.
    for (const QString &line : qAsConst(output)) {
        QVERIFY2(!line.trimmed().endsWith(QLatin1Char(':')), qPrintable(line));
        QVERIFY2(line.count(QFileInfo(path).fileName()) <= 1, qPrintable(line));
    }
    QCOMPARE(fileBytes(path), before);
}

void TestShellPackLinks::packHoldingAnUnknownBlockIsRefusedEverywhere_data()
{
    QTest::addColumn<int>("unknownNo");
    QTest::addColumn<int>("notNo");
    QTest::newRow("U numbered 40") << 40 << 41;
    QTest::newRow("U numbered after the NAND") << 2 << 3;
    QTest::newRow("U numbered after the NOT") << 3 << 2;
}

// The pack In1 -> NAND -> U -> NOT -> Out1 (beside In0 -> XOR -> Out0), U a block of type
// 200, which this version does not know, as another version writes it: it is refused
// for that, whatever the numbers of its blocks, where the pack is placed from the
// BlockPacks list, where its editor saves it and at Build, with the project open and
// opened again. No image is built without U.
void TestShellPackLinks::packHoldingAnUnknownBlockIsRefusedEverywhere()
{
    QFETCH(int, unknownNo);
    QFETCH(int, notNo);
    const QString name = QStringLiteral("unknowninpack%1").arg(unknownNo);
    const WiredPlant plant = openWiredPlant(name);
    QVERIFY(plant.project);
    QCOMPARE(miswiring(plant.wired), QString());
    const auto link = [](int start, int output, int end, int input) {
        return packLinkItem(start, output, end, input).toUtf8();
    };
    const auto block = [](int type, int number, int y) {
        return QStringLiteral("        <Item>\n            <ItemType>BaseItem</ItemType>\n"
                              "            <BlockType>%1</BlockType>\n            <BlockCategory>2</BlockCategory>\n"
                              "            <FunctionNo>%2</FunctionNo>\n            <ItemPosX>450</ItemPosX>\n"
                              "            <ItemPosY>%3</ItemPosY>\n        </Item>\n")
            .arg(type)
            .arg(number)
            .arg(y)
            .toUtf8();
    };
    QByteArray pack = channelPack(TwoChannels);
    const QByteArray nandOut = link(1, 0, 65001, 1);
    QVERIFY(pack.contains(nandOut));
    pack.replace(nandOut, link(1, 0, unknownNo, 0) + link(unknownNo, 0, notNo, 0) + link(notNo, 0, 65001, 1));
    pack.replace("    </ItemList>", block(200, unknownNo, 300) + block(1, notNo, 450) + "    </ItemList>");
    m_host->write(name + QStringLiteral("/lib/two.skvo"), pack);
    const QString refusal = QStringLiteral("%1: block %2 is of type 200, which this version does not know")
                                .arg(QDir::toNativeSeparators(plant.packPath))
                                .arg(unknownNo);
    QCOMPARE(blockPackRefusal(plant.packPath), refusal);
    const QString refused = QStringLiteral("> main.kvo: the block pack two0 is refused: %1.").arg(refusal);

    LumaflwProject *project = plant.project;
    for (const bool reopened : {false, true}) {
        if (reopened) {
            project = reopen(project);
            QVERIFY(project);
        }
        QStringList output;
        QVERIFY(buildImage(project, &output).isEmpty());
        QVERIFY2(output.contains(refused), qPrintable(output.join(QLatin1Char('\n'))));
        QVERIFY2(output.filter(QStringLiteral("Output created")).isEmpty(), qPrintable(output.join(QLatin1Char('\n'))));
    }

    // Placed from the BlockPacks list: the box says why, and nothing is placed.
    Nodewright *editor = m_host->showDiagram(plant.main);
    QVERIFY(editor);
    const int packs = editor->scene()->packBlockItems().size();
    UserPrompt::clearRecorded();
    placePack(editor, QStringLiteral("two.skvo"), QPointF(900, 600));
    QCOMPARE(editor->scene()->packBlockItems().size(), packs);
    QStringList boxes;
    for (const UserPrompt::Record &box : UserPrompt::recorded())
        boxes.append(box.text + QLatin1Char(' ') + box.informativeText);
    QVERIFY2(boxes.join(QLatin1Char('\n')).contains(refusal), qPrintable(boxes.join(QLatin1Char('\n'))));
    QVERIFY(Core::EditorManager::closeEditor(editor, false));

    // Its editor shows U as a stand-in; a moved NOT is not saved over the file.
    Nodewright *packEditor = m_host->showDiagram(plant.packPath);
    QVERIFY(packEditor);
    BaseItem *notGate = gateOf(packEditor->scene(), 1);
    QVERIFY(notGate);
    m_host->window->activateWindow();
    QApplication::setActiveWindow(m_host->window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_host->window.get()));
    Core::EditorManager::activateEditor(packEditor);
    clickAt(packEditor, notGate->sceneBoundingRect().center());
    QCOMPARE(packEditor->scene()->selectedItems(), QList<QGraphicsItem *>{notGate});
    QVERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QVERIFY(packEditor->document()->isModified());
    UserPrompt::clearRecorded();
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(packEditor->document()->isModified());
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().text,
             QStringLiteral("Cannot save %1: block %2 is of type 200, which this version does not know.")
                 .arg(QDir::toNativeSeparators(plant.packPath))
                 .arg(unknownNo));
    QCOMPARE(fileBytes(plant.packPath), pack);
    QVERIFY(Core::EditorManager::closeEditor(packEditor, false));
}

void TestShellPackLinks::firstReadLineClaimsOnlyWhatWasCompared_data()
{
    QTest::addColumn<bool>("asThisVersionWrites");
    QTest::newRow("with elements this version does not read") << true;
    QTest::newRow("with a comment, which this version does not write") << false;
}

// The older main.kvo, its pack links naming no connections, is written with them when
// the project reads it. Its elements that this version does not read are written back
// where they stood, and the line says nothing else is changed: the two files hold the
// same elements but for the connections. A file that its write changes otherwise (a
// comment is not written back) is not said to be unchanged.
void TestShellPackLinks::firstReadLineClaimsOnlyWhatWasCompared()
{
    QFETCH(bool, asThisVersionWrites);
    const QString name = QStringLiteral("claims%1").arg(int(asThisVersionWrites));
    const OlderPlant olderPlant = openOlderPlant(name);
    QVERIFY(olderPlant.wired.project);
    QByteArray older = olderPlant.older;
    QByteArray expected = olderPlant.withConnections;
    for (QByteArray *bytes : {&older, &expected}) {
        if (asThisVersionWrites) {
            bytes->replace("<DiagramVersion>18.0.04</DiagramVersion>\n",
                           "<DiagramVersion>18.0.04</DiagramVersion>\n"
                           "    <Future b=\"2\" a=\"1\">\n        <Pin n=\"1\">a</Pin>\n    </Future>\n");
            bytes->replace("<FunctionNo>5</FunctionNo>\n", "<FunctionNo>5</FunctionNo>\n            <Unit>rpm</Unit>\n");
        } else {
            bytes->replace("    <ItemList>\n", "    <ItemList>\n        <!-- drawn by hand -->\n");
        }
    }
    QVERIFY(older != olderPlant.older);
    // Written while the project is closed; read as it opens.
    const QString projectFile = olderPlant.wired.project->projectFilePath();
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(olderPlant.wired.project);
    m_host->write(name + QStringLiteral("/main.kvo"), older);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    LumaflwProject *project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    QStringList lines;
    for (const QList<QVariant> &line : qAsConst(written))
        lines.append(QTextDocumentFragment::fromHtml(line.value(0).toString()).toPlainText());
    const QString bound = QStringLiteral("main.kvo is saved with the connections its links to block packs take from "
                                         "their pins: the link from block 5 takes two0's input connection 0, the "
                                         "link from block 6 takes two0's input connection 1; ");
    const QString said = lines.join(QLatin1Char('\n'));
    if (asThisVersionWrites) {
        QVERIFY2(lines.contains(QStringLiteral("> ") + bound + QStringLiteral("nothing else in it is changed.")),
                 qPrintable(said));
        // Written as a user who drew the links would have it, whole.
        QCOMPARE(fileBytes(olderPlant.wired.main), expected);
    } else {
        QVERIFY2(lines.contains(QStringLiteral("> ") + bound
                                + QStringLiteral("the rest of it is written as this version writes it.")),
                 qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("nothing else in it is changed")), qPrintable(said));
    }
    QCOMPARE(miswiring(buildImage(project)), QString());
}

QTEST_MAIN(TestShellPackLinks)
#include "tst_shell_packlinks.moc"
