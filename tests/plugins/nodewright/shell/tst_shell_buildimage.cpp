#include "droplink.h"
#include "imageframes.h"
#include "plantfixture.h"

#include "scene/arrow.h"
#include "scene/baseitem.h"
#include "scene/blockpackblock.h"
#include "scene/libraryioconnector.h"
#include "scene/connectionwidget.h"
#include "scene/linelabelwidget.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/itemtypes.h"
#include "scene/keptlinkitem.h"
#include "scene/portwidget.h"
#include "shell/blockpacksidebar.h"
#include "shell/blockpacksidebarwidgetfactory.h"

#include "blockdialogs/childitem.h"
#include "pickers/tagselectbox.h"
#include "pickers/tagselector.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/projecterrorcheck.h"
#include "model/arrowloaddata.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"

#include <coreplugin/messagemanager.h>
#include <extensionsystem/pluginmanager.h>
#include <projectexplorer/projectnodes.h>
#include <projectexplorer/projecttreewidget.h>

#include <QCryptographicHash>
#include <QLabel>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMenu>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextDocument>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

constexpr int NotGate = 1;
constexpr int OrGate = 2;
constexpr int NandGate = 4;
constexpr int XorGate = 6;
constexpr int TxPackage = 109;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A diagram with nothing placed in it.
QByteArray blankDiagram()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile>\n"
                             "    <DiagramVersion>18.0.04</DiagramVersion>\n    <ItemList>\n    </ItemList>\n"
                             "    <Scene>\n        <SceneRectWidth>1700</SceneRectWidth>\n"
                             "        <SceneRectHeight>1200</SceneRectHeight>\n        <ItemCount>0</ItemCount>\n"
                             "    </Scene>\n</DiagramFile>\n");
}

QString recordedTexts()
{
    QStringList texts;
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        texts.append(record.title + QStringLiteral(": ") + record.text);
    return texts.join(QStringLiteral(" | "));
}

// Where two images first differ, named by the compiled block that holds the byte;
// empty when they are equal.
QString firstDifference(const QByteArray &expected, const QByteArray &actual)
{
    const int common = qMin(expected.size(), actual.size());
    int at = 0;
    while (at < common && expected.at(at) == actual.at(at))
        ++at;
    if (at == common && expected.size() == actual.size())
        return QString();
    QString where = QStringLiteral("image byte %1").arg(at);
    const int count = expected.size() >= 8 ? u16(expected, 6) : 0;
    int frame = 184;
    for (int i = 0; i < count && frame + 6 <= expected.size(); ++i) {
        const int type = u16(expected, frame + 2);
        if (type >= FbdTypeCount)
            break;
        const int size = vFbdCommonDefTable[type].recordSize;
        if (at >= frame + 2 && at < frame + 2 + size) {
            where = QStringLiteral("type %1 (block %2), record byte %3").arg(type).arg(u16(expected, frame + 4))
                        .arg(at - frame - 2);
            break;
        }
        frame += 2 + size + 2;
    }
    if (at == common)
        return QStringLiteral("%1 bytes, then %2 (%3)").arg(expected.size()).arg(actual.size()).arg(where);
    return QStringLiteral("%1: %2, then %3").arg(where).arg(quint8(expected.at(at))).arg(quint8(actual.at(at)));
}

// The lines a spy on the Output pane caught, as text.
QStringList outputLines(const QSignalSpy &written)
{
    QStringList lines;
    for (const QList<QVariant> &line : written) {
        QTextDocument html;
        html.setHtml(line.value(0).toString());
        lines.append(html.toPlainText());
    }
    return lines;
}

// The block numbers the project error check lists, when it shows.
QList<int> labelAlarm()
{
    QList<int> numbers;
    ProjectErrorCheck *check = ProjectErrorCheck::current();
    if (!check || !check->isVisible())
        return numbers;
    for (int row = 0; row < check->model()->rowCount(); ++row)
        numbers.append(check->model()->item(row, 0)->text().toInt());
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

enum PackEdit { LinkRedrawn, ChannelAdded, MiddleRemoved, FirstRemoved, FileReplaced };

// A row of packLinksKeepTheirConnections: the pack edit, the channel linked, and whether
// the diagram stays open.
struct PackLinkRow
{
    QString tag;
    PackEdit edit;
    int linked;
    bool diagramOpen;
};

QList<PackLinkRow> packLinkRows()
{
    const struct
    {
        const char *name;
        PackEdit edit;
        int linked;
    } edits[] = {
        {"In2's link redrawn in the pack editor", LinkRedrawn, 2},
        {"a channel added in the pack editor", ChannelAdded, 0},
        {"the middle channel removed in the pack editor", MiddleRemoved, 2},
        {"channel 0 removed in the pack editor", FirstRemoved, 1},
        {"the file replaced", FileReplaced, 0},
    };
    QList<PackLinkRow> rows;
    for (const auto &e : edits)
        for (const bool open : {true, false})
            rows.append({QStringLiteral("%1, diagram %2")
                             .arg(QLatin1String(e.name), open ? QStringLiteral("open") : QStringLiteral("closed")),
                         e.edit, e.linked, open});
    return rows;
}

// The rows of packLinksKeepTheirConnections with the diagram open or closed, as the
// command line names them.
QStringList packLinkRuns(bool diagramOpen)
{
    QStringList runs;
    for (const PackLinkRow &row : packLinkRows())
        if (row.diagramOpen == diagramOpen)
            runs.append(QStringLiteral("packLinksKeepTheirConnections:") + row.tag);
    return runs;
}
} // namespace

// A project builds the image its diagram shows, whether the diagram is open, closed,
// or the project was opened again: blocks placed as a user places them, built with the
// host's Build.
class TestShellBuildImage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void packInstancesKeepTheirOwnLinks();
    void packNumbersFollowTheFiles_data();
    void packNumbersFollowTheFiles();
    void imagesIgnoreTheHashSeed_data();
    void imagesIgnoreTheHashSeed();
    void changedPackIsBuilt_data();
    void changedPackIsBuilt();
    void pinThatWentIsNotBuilt_data();
    void pinThatWentIsNotBuilt();
    void olderPackLinksAreKept();
    void olderLinksOfAMissingPackKeepItsNumbers_data();
    void olderLinksOfAMissingPackKeepItsNumbers();
    void diagramBroughtInKeepsItsPackLinks_data();
    void diagramBroughtInKeepsItsPackLinks();
    void renumberingFollowsItsCause_data();
    void renumberingFollowsItsCause();
    void packsAtOneNumberKeepTheirLinks_data();
    void packsAtOneNumberKeepTheirLinks();
    void everyPlaceableTypeBuildsTheSameImage();
    void typedMessageBuildsAsReadBack();
    void packPlacedTwiceRaisesNoLabelAlarm();
    void packPinNamesAreTheConnectionsTheyReach();
    void packLinksKeepTheirConnections_data();
    void packLinksKeepTheirConnections();
    void lineLabelReachesNoGateInsideAPack();
    void blockPacksListOffersWhatBuildReads();
    void blockPacksListOffersOnlyNamesBuildReads_data();
    void blockPacksListOffersOnlyNamesBuildReads();
    void blockPacksListEmptiesWhenItsProjectCloses_data();
    void blockPacksListEmptiesWhenItsProjectCloses();
    void broughtPackOfTheSameNameIsKept();
    void pinGoneUnderAnOpenDiagramIsSaidInTheOutput();
    void unsavedEditsAreNotBuilt_data();
    void unsavedEditsAreNotBuilt();
    void packInsideAPackIsRefusedForWhatItIs();
    void refusalNamesADiagramWithItsFolder_data();
    void refusalNamesADiagramWithItsFolder();
    void clashingDiagramTakesItsLabelsAlong_data();
    void clashingDiagramTakesItsLabelsAlong();

private:
    MainWidget *mainOf(Nodewright *editor) const { return editor->editorWidget()->mainWidget(); }
    // The pack file opened in the pack editor, a NOT placed in it, saved with the host's
    // Save and closed.
    void addGateInPackEditor(const QString &packPath);
    // The editor's file saved with the host's Save, and the editor closed.
    void saveAndClose(Nodewright *editor);
    // Builds with the diagram at path closed, after reopening the project (project then
    // points at it) and with the diagram shown again: where an image differs from the
    // one built open; empty when none does.
    QString differenceFromOpen(LumaflwProject **project, const QByteArray &open, const QString &path);
    QString differenceFromOpen(LumaflwProject **project, const QByteArray &open, const QStringList &paths);
    // Files added through the project tree's "Add Existing Files...".
    void addExistingFiles(LumaflwProject *project, const QStringList &files);
    // The item selected with a click and removed with the Delete key, as a user does;
    // a drawn item is then gone from the scene.
    void deleteWithKey(Nodewright *editor, QGraphicsItem *item);

    std::unique_ptr<ShellHost> m_host;
};

void TestShellBuildImage::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
}

void TestShellBuildImage::cleanupTestCase()
{
    m_host.reset();
}

void TestShellBuildImage::init()
{
    startImageTest();
}

void TestShellBuildImage::cleanup()
{
    endImageTest();
}

void TestShellBuildImage::addGateInPackEditor(const QString &packPath)
{
    Nodewright *packEditor = m_host->showDiagram(packPath);
    QVERIFY(packEditor);
    QTreeWidget tree;
    mainOf(packEditor)->initGateTreeWidget(&tree);
    QVERIFY(placeGate(packEditor, &tree, NotGate, QPointF(500, 500)));
    QVERIFY(packEditor->document()->isModified());
    saveAndClose(packEditor);
}

void TestShellBuildImage::saveAndClose(Nodewright *editor)
{
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!editor->document()->isModified());
    QVERIFY(Core::EditorManager::closeEditor(editor, false));
}

QString TestShellBuildImage::differenceFromOpen(LumaflwProject **project, const QByteArray &open,
                                                const QString &path)
{
    return differenceFromOpen(project, open, QStringList{path});
}

QString TestShellBuildImage::differenceFromOpen(LumaflwProject **project, const QByteArray &open,
                                                const QStringList &paths)
{
    // Closed in the same session.
    if (!Core::EditorManager::closeAllEditors(false))
        return QStringLiteral("the editors did not close");
    QString difference = firstDifference(open, buildImage(*project));
    if (!difference.isEmpty())
        return QStringLiteral("closed: ") + difference;
    // The project opened again, then its diagram.
    *project = reopen(*project);
    if (!*project)
        return QStringLiteral("the project did not open again");
    difference = firstDifference(open, buildImage(*project));
    if (!difference.isEmpty())
        return QStringLiteral("reopened: ") + difference;
    for (const QString &path : paths)
        if (!m_host->showDiagram(path))
            return QStringLiteral("%1 did not open again").arg(QFileInfo(path).fileName());
    difference = firstDifference(open, buildImage(*project));
    return difference.isEmpty() ? QString() : QStringLiteral("reopened and shown: ") + difference;
}

void TestShellBuildImage::deleteWithKey(Nodewright *editor, QGraphicsItem *item)
{
    // Kept links are drawn anew after every change: their old items are gone anyway.
    const bool kept = item->type() == KeptLinkItem::Type;
    ::deleteWithKey(*m_host, editor, item);
    if (!kept && !QTest::currentTestFailed())
        QVERIFY(!editor->scene()->items().contains(item));
}

// Two instances of one pack: each instance's links reach its own inner gate, in the
// image built with the diagram open, closed, and after the project is opened again.
void TestShellBuildImage::packInstancesKeepTheirOwnLinks()
{
    PlantProject plant(*m_host, QStringLiteral("twopumps"));
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    Nodewright *editor = plant.editor;
    MainWidget *main = mainOf(editor);

    BlockPackBlock *pump0 = placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 200));
    BlockPackBlock *pump1 = placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 400));
    QVERIFY(pump0 && pump1);
    QCOMPARE(pump0->customBlockName(), QStringLiteral("pump0"));
    QCOMPARE(pump1->customBlockName(), QStringLiteral("pump1"));
    QCOMPARE(pump0->blockNo(), 35000);
    QCOMPARE(pump1->blockNo(), 35008);
    QTreeWidget tree;
    main->initGateTreeWidget(&tree);
    BaseItem *x = placeGate(editor, &tree, NotGate, QPointF(1000, 200));
    BaseItem *y = placeGate(editor, &tree, NotGate, QPointF(1000, 400));
    QVERIFY(x && y);

    BaseItem *di0 = editor->scene()->findBlockItem(0, 5, 0);
    BaseItem *di1 = editor->scene()->findBlockItem(0, 6, 0);
    QVERIFY(di0 && di1);
    dropLink(di0->outputPort(0), pump0->inputPort(0));
    dropLink(di1->outputPort(0), pump1->inputPort(0));
    dropLink(pump0->outputPort(0), x->inputPort(0));
    dropLink(pump1->outputPort(0), y->inputPort(0));
    for (BaseItem *block : {static_cast<BaseItem *>(pump0), static_cast<BaseItem *>(pump1), x, y})
        QCOMPARE(block->inputPort(0)->arrows().size(), 1);
    // The pins stand for each instance's own inner gate.
    const int gate0 = pump0->inputPort(0)->blockNo();
    const int gate1 = pump1->inputPort(0)->blockNo();
    QVERIFY(gate0 != gate1);
    QCOMPARE(pump0->outputPort(0)->blockNo(), gate0);
    QCOMPARE(pump1->outputPort(0)->blockNo(), gate1);
    const int xNumber = x->blockNo();
    const int yNumber = y->blockNo();

    UserPrompt::clearRecorded();
    const QByteArray open = buildImage(project);
    QVERIFY2(!open.isEmpty(), qPrintable(recordedTexts()));
    QVERIFY(!editor->document()->isModified());
    // Each inner gate is fed by its own input and feeds its own gate.
    const QMap<int, Frame> frames = readFrames(open);
    QVERIFY(frames.contains(gate0) && frames.contains(gate1));
    QCOMPARE(frames.value(gate0).inputs.value(0), 5);
    QCOMPARE(frames.value(gate1).inputs.value(0), 6);
    QCOMPARE(frames.value(xNumber).inputs.value(0), gate0);
    QCOMPARE(frames.value(yNumber).inputs.value(0), gate1);

    // Closed in the same session.
    const QString difference = differenceFromOpen(&project, open, plant.main);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
}

void TestShellBuildImage::packNumbersFollowTheFiles_data()
{
    QTest::addColumn<int>("sequence");
    // pump0 in main.kvo (DI0 -> pump0 -> X), a NOT -> pump1 -> Y in second.kvo.
    QTest::newRow("an instance in each of two diagrams") << 0;
    // Y, pump0, pump1 placed, pump0 deleted, DI1 -> pump1 -> Y.
    QTest::newRow("the first of two instances deleted") << 1;
    // A NOT placed, then pump0 (its gate takes another number), DI0 -> pump0 -> Y, the NOT deleted.
    QTest::newRow("a gate placed before the pack deleted") << 2;
}

// The inner gates of the packs get the numbers the diagrams' links name, however the
// project reads its files: the image is the one built open, and each pack's gate is
// wired as the diagram shows.
void TestShellBuildImage::packNumbersFollowTheFiles()
{
    QFETCH(int, sequence);
    PlantProject plant(*m_host, QStringLiteral("numbering%1").arg(sequence),
                       {PlantProject::pumpPack(), {QStringLiteral("second.kvo"), blankDiagram()}});
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString main = plant.main;
    const QString second = plant.folder + QStringLiteral("/second.kvo");
    Nodewright *editor = plant.editor;
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    BaseItem *di0 = editor->scene()->findBlockItem(0, 5, 0);
    BaseItem *di1 = editor->scene()->findBlockItem(0, 6, 0);
    QVERIFY(di0 && di1);

    // Each block whose first input is checked in the image, with the number that feeds it.
    QList<QPair<int, int>> wiring;
    QStringList paths{main};
    switch (sequence) {
    case 0: {
        BlockPackBlock *pump0 = placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 200));
        QVERIFY(pump0);
        BaseItem *x = placeGate(editor, &tree, NotGate, QPointF(1000, 200));
        QVERIFY(x);
        dropLink(di0->outputPort(0), pump0->inputPort(0));
        dropLink(pump0->outputPort(0), x->inputPort(0));
        Nodewright *other = m_host->showDiagram(second);
        QVERIFY(other);
        QTreeWidget otherTree;
        mainOf(other)->initGateTreeWidget(&otherTree);
        BaseItem *a = placeGate(other, &otherTree, NotGate, QPointF(300, 200));
        BlockPackBlock *pump1 = placePack(other, QStringLiteral("pump.skvo"), QPointF(700, 200));
        BaseItem *y = placeGate(other, &otherTree, NotGate, QPointF(1000, 200));
        QVERIFY(a && pump1 && y);
        QCOMPARE(pump1->customBlockName(), QStringLiteral("pump1"));
        dropLink(a->outputPort(0), pump1->inputPort(0));
        dropLink(pump1->outputPort(0), y->inputPort(0));
        const int gate0 = pump0->inputPort(0)->blockNo();
        const int gate1 = pump1->inputPort(0)->blockNo();
        wiring = {{gate0, 5}, {x->blockNo(), gate0}, {gate1, a->blockNo()}, {y->blockNo(), gate1}};
        paths.append(second);
        break;
    }
    case 1: {
        BaseItem *y = placeGate(editor, &tree, NotGate, QPointF(1000, 400));
        BlockPackBlock *pump0 = placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 200));
        BlockPackBlock *pump1 = placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 400));
        QVERIFY(y && pump0 && pump1);
        deleteWithKey(editor, pump0);
        if (QTest::currentTestFailed())
            return;
        dropLink(di1->outputPort(0), pump1->inputPort(0));
        dropLink(pump1->outputPort(0), y->inputPort(0));
        const int gate1 = pump1->inputPort(0)->blockNo();
        wiring = {{gate1, 6}, {y->blockNo(), gate1}};
        break;
    }
    case 2: {
        BaseItem *first = placeGate(editor, &tree, NotGate, QPointF(400, 600));
        BlockPackBlock *pump0 = placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 200));
        BaseItem *y = placeGate(editor, &tree, NotGate, QPointF(1000, 200));
        QVERIFY(first && pump0 && y);
        QVERIFY(pump0->inputPort(0)->blockNo() != 0); // the pack file's number was taken
        dropLink(di0->outputPort(0), pump0->inputPort(0));
        dropLink(pump0->outputPort(0), y->inputPort(0));
        deleteWithKey(editor, first);
        if (QTest::currentTestFailed())
            return;
        const int gate0 = pump0->inputPort(0)->blockNo();
        wiring = {{gate0, 5}, {y->blockNo(), gate0}};
        break;
    }
    }

    UserPrompt::clearRecorded();
    const QByteArray open = buildImage(project);
    QVERIFY2(!open.isEmpty(), qPrintable(recordedTexts()));
    const QMap<int, Frame> frames = readFrames(open);
    for (const auto &fed : qAsConst(wiring)) {
        QVERIFY2(frames.contains(fed.first), qPrintable(QStringLiteral("block %1").arg(fed.first)));
        QCOMPARE(frames.value(fed.first).inputs.value(0), fed.second);
    }
    // The hash-seed test compares this line between runs.
    qInfo("image %s", QCryptographicHash::hash(open, QCryptographicHash::Md5).toHex().constData());
    const QString difference = differenceFromOpen(&project, open, paths);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
}

void TestShellBuildImage::imagesIgnoreTheHashSeed_data()
{
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<int>("images"); // the image lines the runs write
    QTest::newRow("numbers follow the files") << QStringList{"packNumbersFollowTheFiles"} << 3;
    QTest::newRow("a changed pack") << QStringList{"changedPackIsBuilt"} << 3;
    QTest::newRow("a pin that went") << QStringList{"pinThatWentIsNotBuilt"} << 2;
    QTest::newRow("renumbering follows its cause") << QStringList{"renumberingFollowsItsCause"} << 3;
    QTest::newRow("packs at one number") << QStringList{"packsAtOneNumberKeepTheirLinks"} << 2;
    QTest::newRow("links keep their connections, diagram open") << packLinkRuns(true) << 5;
    QTest::newRow("links keep their connections, diagram closed") << packLinkRuns(false) << 5;
    QTest::newRow("line label beside a pack") << QStringList{"lineLabelReachesNoGateInsideAPack"} << 1;
}

// The tests run again under other hash seeds build the same images: no hash order
// reaches the numbers. Each run names a test function, or one row of it.
void TestShellBuildImage::imagesIgnoreTheHashSeed()
{
    QFETCH(QStringList, runs);
    QFETCH(int, images);
    if (qEnvironmentVariableIsSet("QT_HASH_SEED"))
        QSKIP("run by this test under a seed of its own");
    static const QRegularExpression imageLine(QStringLiteral("::(\\w+\\(.*\\)) image ([0-9a-f]+)"));
    QMap<QString, QString> first;
    for (const char *seed : {"0", "1", "2", "7"}) {
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_HASH_SEED"), QLatin1String(seed));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), runs);
        QVERIFY(run.waitForFinished(300000));
        const QString output = QString::fromLocal8Bit(run.readAll());
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                 qPrintable(QStringLiteral("seed %1:\n%2").arg(QLatin1String(seed), output)));
        QMap<QString, QString> found;
        for (auto it = imageLine.globalMatch(output); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            found.insert(match.captured(1), match.captured(2));
        }
        QCOMPARE(found.size(), images);
        if (first.isEmpty())
            first = found;
        QCOMPARE(found, first);
    }
}

void TestShellBuildImage::addExistingFiles(LumaflwProject *project, const QStringList &files)
{
    QTreeView *view = m_host->projectTree();
    auto *treeWidget = view ? qobject_cast<ProjectExplorer::Internal::ProjectTreeWidget *>(view->parentWidget()) : nullptr;
    QVERIFY(treeWidget);
    std::unique_ptr<QMenu> menu(treeWidget->contextMenuFor(project->rootProjectNode()));
    QAction *add = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Add Existing Files..."))
            add = action;
    QVERIFY(add);
    UserPrompt::setDialogHandler([files](QDialog &dialog) {
        auto &chooser = static_cast<QFileDialog &>(dialog);
        chooser.setDirectory(QFileInfo(files.first()).absolutePath());
        QStringList names;
        for (const QString &file : files)
            names.append(QLatin1Char('"') + QFileInfo(file).fileName() + QLatin1Char('"'));
        chooser.selectFile(names.join(QLatin1Char(' ')));
        return int(QDialog::Accepted);
    });
    add->trigger();
    UserPrompt::setDialogHandler(nullptr);
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    // A diagram from outside the project folder is added as a copy in it.
    const QString folder = QFileInfo(project->projectFilePath()).absolutePath();
    for (const QString &file : files) {
        const QString added = QDir::cleanPath(file).startsWith(folder + QLatin1Char('/'))
                                  ? QDir::cleanPath(file)
                                  : folder + QLatin1Char('/') + QFileInfo(file).fileName();
        QVERIFY2(project->kvoFiles().contains(added), qPrintable(added));
    }
}

// A diagram written before links from a pack's output carried the pack's fields: the
// links reach the packs' outputs when built closed and open, survive an edit and a
// save, and are written with the fields.
void TestShellBuildImage::olderPackLinksAreKept()
{
    PlantProject plant(*m_host, QStringLiteral("older"),
                       {PlantProject::packsFixture(QStringLiteral("main.kvo"), QStringLiteral("olderlinks.kvo")),
                        PlantProject::pumpPack()},
                       PlantProject::NotShown);
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString main = plant.main;

    const QByteArray closed = buildImage(project);
    QVERIFY2(!closed.isEmpty(), qPrintable(recordedTexts()));
    // Labels inside the packs meet no label of the diagram.
    QCOMPARE(labelAlarm(), QList<int>());
    // pump0's gate: DI0 -> gate -> NOT 20; pump1's: DI1 -> gate -> NOT 21.
    const QMap<int, Frame> frames = readFrames(closed);
    const int gate0 = frames.value(20).inputs.value(0);
    const int gate1 = frames.value(21).inputs.value(0);
    QVERIFY(frames.contains(gate0) && frames.contains(gate1) && gate0 != gate1);
    QCOMPARE(frames.value(gate0).inputs.value(0), 5);
    QCOMPARE(frames.value(gate1).inputs.value(0), 6);

    UserPrompt::clearRecorded();
    Nodewright *editor = m_host->showDiagram(main);
    QVERIFY(editor);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
    const QList<QGraphicsItem *> packs = editor->scene()->packBlockItems();
    QCOMPARE(packs.size(), 2);
    for (QGraphicsItem *item : packs) {
        auto *pack = static_cast<BlockPackBlock *>(item);
        QCOMPARE(pack->inputPort(0)->arrows().size(), 1);
        QCOMPARE(pack->outputPort(0)->arrows().size(), 1);
    }
    QCOMPARE(firstDifference(closed, buildImage(project)), QString());

    // An edit and the save the build makes.
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    BaseItem *added = placeGate(editor, &tree, NotGate, QPointF(300, 600));
    QVERIFY(added);
    QVERIFY(editor->document()->isModified());
    const QByteArray edited = buildImage(project);
    QVERIFY(!edited.isEmpty());
    QVERIFY(!editor->document()->isModified());
    const QByteArray saved = fileBytes(main);
    QCOMPARE(saved.count("<StartSubroutineBlockNo>"), 2);
    QCOMPARE(readFrames(edited).value(20).inputs.value(0), gate0);
    QCOMPARE(readFrames(edited).value(21).inputs.value(0), gate1);
    const QString difference = differenceFromOpen(&project, edited, main);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
}

void TestShellBuildImage::olderLinksOfAMissingPackKeepItsNumbers_data()
{
    QTest::addColumn<bool>("standInsDeleted");
    QTest::newRow("the pack file back") << false;
    QTest::newRow("both stand-ins deleted") << true;
}

// olderlinks.kvo (DI0 and DI1 into pump0 and pump1, whose outputs reach NOT 20 and
// NOT 21 by links written without their pack fields) opened while lib/pump.skvo is
// missing: two NOTs placed take none of the numbers the packs' links name, and no
// link of the packs is taken for theirs, reopened, with the file back and built, or
// with both stand-ins deleted and built.
void TestShellBuildImage::olderLinksOfAMissingPackKeepItsNumbers()
{
    QFETCH(bool, standInsDeleted);
    const QString name = QStringLiteral("olderreserved%1").arg(int(standInsDeleted));
    PlantProject plant(*m_host, name,
                       {PlantProject::packsFixture(QStringLiteral("main.kvo"), QStringLiteral("olderlinks.kvo"))});
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString main = plant.main;
    Nodewright *editor = plant.editor;
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    BaseItem *first = placeGate(editor, &tree, NotGate, QPointF(300, 700));
    BaseItem *second = placeGate(editor, &tree, NotGate, QPointF(500, 700));
    QVERIFY(first && second);
    const QList<int> placed{first->blockNo(), second->blockNo()};
    // The packs' inner gates are 0 and 1: the links into NOT 20 and NOT 21 name them.
    QVERIFY2(!placed.contains(0) && !placed.contains(1),
             qPrintable(QStringLiteral("placed as %1 and %2").arg(placed.at(0)).arg(placed.at(1))));
    const auto unfed = [](Nodewright *shown) {
        for (int number : {20, 21}) {
            BaseItem *gate = shown->scene()->findBlockItem(0, number, 0);
            if (!gate || !gate->inputPort(0)->arrows().isEmpty())
                return false;
        }
        return true;
    };
    QVERIFY(unfed(editor));
    QCOMPARE(editor->scene()->keptLinkItems().size(), 4);
    if (standInsDeleted) {
        for (int number : {35000, 35008}) {
            BaseItem *standIn = editor->scene()->blockItemWithNumber(number, {ItemType::MissingPack});
            QVERIFY(standIn);
            deleteWithKey(editor, standIn);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(editor->scene()->keptLinkItems().isEmpty());
    }
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!editor->document()->isModified());

    // Reopened with the file still missing: the placed NOTs feed neither.
    project = reopen(project);
    QVERIFY(project);
    editor = m_host->showDiagram(main);
    QVERIFY(editor);
    QVERIFY(unfed(editor));
    QCOMPARE(editor->scene()->keptLinkItems().size(), standInsDeleted ? 0 : 4);
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    if (!standInsDeleted)
        m_host->write(name + QStringLiteral("/lib/pump.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo")));

    UserPrompt::clearRecorded();
    const QByteArray image = buildImage(project);
    QVERIFY2(!image.isEmpty(), qPrintable(recordedTexts()));
    const QMap<int, Frame> frames = readFrames(image);
    for (int number : {20, 21})
        QVERIFY2(!placed.contains(frames.value(number).inputs.value(0)),
                 qPrintable(QStringLiteral("NOT %1 is fed by a placed NOT").arg(number)));
    if (!standInsDeleted) {
        // Each fed by its pack's gate, which DI0 or DI1 feeds.
        const QList<QPair<int, int>> wiring{{20, 5}, {21, 6}};
        for (const auto &fed : wiring) {
            const Frame gate = frames.value(frames.value(fed.first).inputs.value(0));
            QCOMPARE(gate.type, NotGate);
            QCOMPARE(gate.inputs.value(0), fed.second);
        }
    }
    const QString difference = differenceFromOpen(&project, image, main);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestShellBuildImage::diagramBroughtInKeepsItsPackLinks_data()
{
    QTest::addColumn<bool>("copiedPage");
    QTest::addColumn<QString>("instance"); // the name the brought pack takes
    QTest::addColumn<QString>("said");     // what the Output pane says of the page
    QTest::newRow("from another project") << false << "valve0" << "pack valve0 (35000) becomes valve0 (35008)";
    QTest::newRow("a copied page") << true << "pump1" << "pack pump0 (35000) becomes pump1 (35008)";
}

// A diagram whose pack has the number (and, copied, the name) of this project's pack,
// added through the project tree from another folder: the project takes a copy, with
// the pack file its lib folder lacks, and says so; the sync gives the pack a free name
// and number and says so; Build saves the copy and builds it, each pack wired as shown,
// the same bytes closed, reopened and shown. The other folder's files stay as they are.
void TestShellBuildImage::diagramBroughtInKeepsItsPackLinks()
{
    QFETCH(bool, copiedPage);
    QFETCH(QString, instance);
    QFETCH(QString, said);
    const QString name = copiedPage ? QStringLiteral("copied") : QStringLiteral("brought");
    PlantProject plant(*m_host, name);
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString folder = plant.folder;
    const QString main = plant.main;
    Nodewright *editor = plant.editor;
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    BlockPackBlock *pump0 = placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 200));
    BaseItem *x = placeGate(editor, &tree, NotGate, QPointF(1000, 200));
    QVERIFY(pump0 && x);
    BaseItem *di0 = editor->scene()->findBlockItem(0, 5, 0);
    QVERIFY(di0);
    dropLink(di0->outputPort(0), pump0->inputPort(0));
    dropLink(pump0->outputPort(0), x->inputPort(0));
    const int gate0 = pump0->inputPort(0)->blockNo();
    const int xNumber = x->blockNo();
    QVERIFY(!buildImage(project).isEmpty());
    QVERIFY(Core::EditorManager::closeAllEditors(false));

    // The page, from elsewhere or a copy of main.kvo, kept in a folder of its own.
    const QString page = copiedPage ? m_host->write(name + QStringLiteral("-other/page.kvo"), fileBytes(main))
                                    : m_host->write(name + QStringLiteral("-other/page.kvo"),
                                                    ShellHost::fixture(QStringLiteral("packs/valvepage.kvo")));
    m_host->write(name + QStringLiteral("-other/lib/pump.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo")));
    m_host->write(name + QStringLiteral("-other/lib/valve.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo")));
    const QByteArray pageBytes = fileBytes(page);
    const QString copy = folder + QStringLiteral("/page.kvo");
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    addExistingFiles(project, {page});
    if (QTest::currentTestFailed())
        return;
    QStringList lines = outputLines(written);
    QVERIFY2(lines.filter(QStringLiteral("page.kvo is outside the project folder: it is added as a copy, page.kvo."))
                     .size() == 1,
             qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines.filter(QStringLiteral("The block pack valve.skvo it uses is copied into the project's lib folder."))
                 .size(),
             copiedPage ? 0 : 1);
    QCOMPARE(fileBytes(folder + QStringLiteral("/lib/valve.skvo")).isEmpty(), copiedPage);
    const QStringList telling = lines.filter(QStringLiteral("page.kvo: numbers that clashed in the project were changed: "));
    QVERIFY2(telling.size() == 1 && telling.first().contains(said), qPrintable(lines.join(QLatin1Char('\n'))));
    UserPrompt::clearRecorded(); // the file dialog

    // Build saves the copy with its new numbers and builds it.
    written.clear();
    const QByteArray closed = buildImage(project);
    lines = outputLines(written);
    QVERIFY2(!closed.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines.filter(QStringLiteral("page.kvo saved with its new numbers.")).size(), 1);
    QVERIFY(fileBytes(copy).contains("<FunctionNo>35008</FunctionNo>"));
    QCOMPARE(fileBytes(page), pageBytes);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));

    // Open, the brought pack shows its own name and number, unmarked, and keeps both links.
    Nodewright *shown = m_host->showDiagram(copy);
    QVERIFY(shown);
    QVERIFY(!shown->document()->isModified());
    BlockPackBlock *brought = nullptr;
    for (QGraphicsItem *item : shown->scene()->packBlockItems())
        if (static_cast<BlockPackBlock *>(item)->customBlockName() == instance)
            brought = static_cast<BlockPackBlock *>(item);
    QVERIFY(brought);
    QCOMPARE(brought->blockNo(), 35008);
    QCOMPARE(brought->inputPort(0)->arrows().size(), 1);
    QCOMPARE(brought->outputPort(0)->arrows().size(), 1);
    const int feeder = brought->inputPort(0)->arrows().first()->startBlock()->blockNo();
    const int fed = brought->outputPort(0)->arrows().first()->endBlock()->blockNo();
    const int gate = brought->inputPort(0)->blockNo();
    QVERIFY(gate != gate0);

    const QByteArray open = buildImage(project);
    QVERIFY2(!open.isEmpty(), qPrintable(recordedTexts()));
    QCOMPARE(firstDifference(closed, open), QString());
    const QMap<int, Frame> frames = readFrames(open);
    QCOMPARE(frames.value(gate0).inputs.value(0), 5);
    QCOMPARE(frames.value(xNumber).inputs.value(0), gate0);
    QCOMPARE(frames.value(gate).inputs.value(0), feeder);
    QCOMPARE(frames.value(fed).inputs.value(0), gate);
    const QString difference = differenceFromOpen(&project, open, copy);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(fileBytes(page), pageBytes);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
}

void TestShellBuildImage::renumberingFollowsItsCause_data()
{
    QTest::addColumn<bool>("builtWhileClashing");
    QTest::addColumn<bool>("openWhenAdded");
    QTest::newRow("built while the clash stood") << true << false;
    QTest::newRow("the clash gone before a build") << false << false;
    QTest::newRow("open when added back") << true << true;
}

// second.kvo (NOT a -> pump0 -> NOT b) comes back into the project after a gate of
// main.kvo took its pack's inner number: the Output pane names the diagram and both
// numbers, an open editor shows "*", and Build saves the new number before it builds.
// A number never built is not kept once main.kvo's gate goes. Every way of building
// gives the same bytes, wired as the files show.
void TestShellBuildImage::renumberingFollowsItsCause()
{
    QFETCH(bool, builtWhileClashing);
    QFETCH(bool, openWhenAdded);
    const QString name = QStringLiteral("cause%1%2").arg(int(builtWhileClashing)).arg(int(openWhenAdded));
    PlantProject plant(*m_host, name, {PlantProject::pumpPack(), {QStringLiteral("second.kvo"), blankDiagram()}},
                       PlantProject::NotShown);
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString main = plant.main;
    const QString second = plant.folder + QStringLiteral("/second.kvo");

    Nodewright *other = m_host->showDiagram(second);
    QVERIFY(other);
    QTreeWidget otherTree;
    mainOf(other)->initGateTreeWidget(&otherTree);
    BlockPackBlock *pump0 = placePack(other, QStringLiteral("pump.skvo"), QPointF(700, 200));
    BaseItem *a = placeGate(other, &otherTree, NotGate, QPointF(300, 200));
    BaseItem *b = placeGate(other, &otherTree, NotGate, QPointF(1000, 200));
    QVERIFY(pump0 && a && b);
    QCOMPARE(pump0->inputPort(0)->blockNo(), 0);
    dropLink(a->outputPort(0), pump0->inputPort(0));
    dropLink(pump0->outputPort(0), b->inputPort(0));
    const int aNumber = a->blockNo();
    const int bNumber = b->blockNo();
    QVERIFY(!buildImage(project).isEmpty());
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    const QByteArray secondBytes = fileBytes(second);

    // Out of the project; a gate of main.kvo takes 0.
    QVERIFY(m_host->treeMenu(m_host->fileNode(second), QStringLiteral("Remove File...")));
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    QVERIFY(!project->kvoFiles().contains(second));
    UserPrompt::clearRecorded(); // the question
    Nodewright *editor = m_host->showDiagram(main);
    QVERIFY(editor);
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    BaseItem *taker = placeGate(editor, &tree, NotGate, QPointF(400, 600));
    QVERIFY(taker);
    QCOMPARE(taker->blockNo(), 0);
    QVERIFY(!buildImage(project).isEmpty());
    Nodewright *shownSecond = nullptr;
    if (openWhenAdded) {
        shownSecond = m_host->showDiagram(second);
        QVERIFY(shownSecond);
        QVERIFY(!shownSecond->document()->isModified());
    }

    // Back in: the pack's gate cannot keep 0.
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    addExistingFiles(project, {second});
    if (QTest::currentTestFailed())
        return;
    UserPrompt::clearRecorded(); // the file dialog
    const QStringList lines = outputLines(written);
    static const QRegularExpression told(
        QStringLiteral("^> second\\.kvo: numbers that clashed in the project were changed: pump0 inner block 0 becomes (\\d+)\\."));
    QStringList telling;
    int gate = -1;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = told.match(line);
        if (match.hasMatch()) {
            telling.append(line);
            gate = match.captured(1).toInt();
        }
    }
    QVERIFY2(telling.size() == 1, qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(gate > 0);
    if (shownSecond)
        QVERIFY(shownSecond->document()->isModified());
    QCOMPARE(fileBytes(second), secondBytes);

    // The next sync (another diagram added) finds the same change: it is not said again.
    written.clear();
    addExistingFiles(project, {m_host->write(name + QStringLiteral("/third.kvo"), blankDiagram())});
    if (QTest::currentTestFailed())
        return;
    UserPrompt::clearRecorded(); // the file dialog
    QVERIFY2(outputLines(written).filter(QStringLiteral("second.kvo: numbers")).isEmpty(),
             qPrintable(outputLines(written).join(QLatin1Char('\n'))));
    QCOMPARE(fileBytes(second), secondBytes);

    if (builtWhileClashing) {
        const QByteArray clashing = buildImage(project);
        QVERIFY2(!clashing.isEmpty(), qPrintable(recordedTexts()));
        const QMap<int, Frame> frames = readFrames(clashing);
        QCOMPARE(frames.value(gate).inputs.value(0), aNumber);
        QCOMPARE(frames.value(bNumber).inputs.value(0), gate);
        QVERIFY(fileBytes(second) != secondBytes);
        if (shownSecond)
            QVERIFY(!shownSecond->document()->isModified());
    }

    // main.kvo's gate goes.
    deleteWithKey(editor, taker);
    if (QTest::currentTestFailed())
        return;
    const int expected = builtWhileClashing ? gate : 0;
    const QByteArray open = buildImage(project);
    QVERIFY2(!open.isEmpty(), qPrintable(recordedTexts()));
    const QMap<int, Frame> frames = readFrames(open);
    QCOMPARE(frames.value(expected).inputs.value(0), aNumber);
    QCOMPARE(frames.value(bNumber).inputs.value(0), expected);
    if (!builtWhileClashing)
        QCOMPARE(fileBytes(second), secondBytes);
    // The hash-seed test compares this line between runs.
    qInfo("image %s", QCryptographicHash::hash(open, QCryptographicHash::Md5).toHex().constData());
    const QString difference = differenceFromOpen(&project, open, QStringList{main, second});
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
}

// Two packs at one number in a main.kvo edited by hand: the sync gives the second a
// number of its own with its own links and says so, Build saves the file, and every
// way of building gives the same bytes, each gate wired as before the edit.
void TestShellBuildImage::packsAtOneNumberKeepTheirLinks_data()
{
    QTest::addColumn<bool>("bothPins");
    QTest::newRow("each pack linked at both pins") << true;
    QTest::newRow("one pack linked at its input, the other at its output") << false;
}

void TestShellBuildImage::packsAtOneNumberKeepTheirLinks()
{
    QFETCH(bool, bothPins);
    const QString name = bothPins ? QStringLiteral("sharednumber") : QStringLiteral("sharednumber1");
    PlantProject plant(*m_host, name);
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString main = plant.main;
    Nodewright *editor = plant.editor;
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    BlockPackBlock *pump0 = placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 200));
    BlockPackBlock *pump1 = placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 400));
    BaseItem *x = placeGate(editor, &tree, NotGate, QPointF(1000, 200));
    BaseItem *y = placeGate(editor, &tree, NotGate, QPointF(1000, 400));
    QVERIFY(pump0 && pump1 && x && y);
    QCOMPARE(pump1->blockNo(), 35008);
    dropLink(editor->scene()->findBlockItem(0, 5, 0)->outputPort(0), pump0->inputPort(0));
    if (bothPins) {
        dropLink(editor->scene()->findBlockItem(0, 6, 0)->outputPort(0), pump1->inputPort(0));
        dropLink(pump0->outputPort(0), x->inputPort(0));
    }
    dropLink(pump1->outputPort(0), y->inputPort(0));
    const int xNumber = x->blockNo();
    const int yNumber = y->blockNo();
    const QByteArray before = buildImage(project);
    QVERIFY(!before.isEmpty());
    // pump0's gate is the one DI0 feeds; pump1's the one Y takes.
    int gate0 = -1;
    for (const Frame &frame : readFrames(before))
        if (frame.number != xNumber && frame.number != yNumber && frame.type == NotGate && frame.inputs.contains(5))
            gate0 = frame.number;
    const int gate1 = readFrames(before).value(yNumber).inputs.value(0);
    QVERIFY(gate0 != -1 && gate0 != gate1);
    const int moved = bothPins ? 3 : 2;

    // pump1 put at pump0's number by hand, with its links.
    QVERIFY(Core::EditorManager::closeAllEditors(false));
    QByteArray text = fileBytes(main);
    QCOMPARE(text.count("35008<"), moved);
    text.replace("35008<", "35000<");
    m_host->write(name + QStringLiteral("/main.kvo"), text);

    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    project = reopen(project);
    QVERIFY(project);
    const QStringList lines = outputLines(written);
    QVERIFY2(lines.filter(QStringLiteral("main.kvo: numbers that clashed in the project were changed: "
                                         "pack pump1 (35000) becomes pump1 (35008)."))
                     .size() == 1,
             qPrintable(lines.join(QLatin1Char('\n'))));
    const QByteArray closed = buildImage(project);
    QVERIFY2(!closed.isEmpty(), qPrintable(recordedTexts()));
    QCOMPARE(fileBytes(main).count("35008<"), moved);
    const QMap<int, Frame> frames = readFrames(closed);
    QCOMPARE(frames.value(gate0).inputs.value(0), 5);
    QCOMPARE(frames.value(yNumber).inputs.value(0), gate1);
    if (bothPins) {
        QCOMPARE(frames.value(gate1).inputs.value(0), 6);
        QCOMPARE(frames.value(xNumber).inputs.value(0), gate0);
    } else {
        // Y takes pump1's gate, which nothing feeds, never pump0's, which DI0 feeds.
        QVERIFY(frames.value(gate1).inputs.value(0) != 5);
        QVERIFY(frames.value(xNumber).inputs.value(0) != gate0);
    }
    qInfo("image %s", QCryptographicHash::hash(closed, QCryptographicHash::Md5).toHex().constData());

    // Opened: each pack keeps its two links.
    editor = m_host->showDiagram(main);
    QVERIFY(editor);
    QVERIFY(!editor->document()->isModified());
    for (QGraphicsItem *item : editor->scene()->packBlockItems()) {
        auto *pack = static_cast<BlockPackBlock *>(item);
        const bool first = pack->blockNo() == 35000;
        QCOMPARE(pack->inputPort(0)->arrows().size(), bothPins || first ? 1 : 0);
        QCOMPARE(pack->outputPort(0)->arrows().size(), bothPins || !first ? 1 : 0);
    }
    QCOMPARE(firstDifference(closed, buildImage(project)), QString());
    const QString difference = differenceFromOpen(&project, closed, main);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
}

void TestShellBuildImage::changedPackIsBuilt_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("edited in the pack editor, the diagram open") << 0;
    QTest::newRow("edited in the pack editor, the diagram not opened since the project") << 1;
    QTest::newRow("replaced on disk, same size and time, the diagram open") << 2;
}

// pump0 (In0 -> NOT -> Out0) between DI0 and X, built; then pump.skvo changes while the
// project stays open. The next Build compiles the pack as its file now holds it, with
// the diagram open or not, as the reopened project does; an open diagram shows the
// new pack, and the Output pane says so.
void TestShellBuildImage::changedPackIsBuilt()
{
    QFETCH(int, change);
    const QString name = QStringLiteral("changedpack%1").arg(change);
    const QByteArray twice = ShellHost::fixture(QStringLiteral("packs/pumptwice.skvo"));
    QByteArray once = ShellHost::fixture(QStringLiteral("packs/pump.skvo"));
    QVERIFY(!once.isEmpty() && once.size() < twice.size());
    // Blanks after the document: the two packs have one size.
    once.append(QByteArray(twice.size() - once.size(), ' '));
    PlantProject plant(*m_host, name, {{QStringLiteral("lib/pump.skvo"), once}});
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString packPath = plant.folder + QStringLiteral("/lib/pump.skvo");
    const QString main = plant.main;
    Nodewright *editor = plant.editor;
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    BlockPackBlock *pump0 = placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 200));
    BaseItem *x = placeGate(editor, &tree, NotGate, QPointF(1000, 200));
    BaseItem *di0 = editor->scene()->findBlockItem(0, 5, 0);
    QVERIFY(pump0 && x && di0);
    dropLink(di0->outputPort(0), pump0->inputPort(0));
    dropLink(pump0->outputPort(0), x->inputPort(0));
    const int xNumber = x->blockNo();
    const QByteArray before = buildImage(project);
    QVERIFY2(!before.isEmpty(), qPrintable(recordedTexts()));
    const int notsBefore = framesOfType(readFrames(before), NotGate).size();
    if (change == 1) {
        // Built closed once the project is opened again: the project holds the pack.
        project = reopen(project);
        QVERIFY(project);
        QCOMPARE(buildImage(project), before);
        editor = nullptr;
    }

    if (change == 2) {
        const QDateTime written = QFileInfo(packPath).lastModified();
        m_host->write(name + QStringLiteral("/lib/pump.skvo"), twice);
        QFile file(packPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(QFileInfo(packPath).size(), qint64(once.size()));
        QCOMPARE(QFileInfo(packPath).lastModified(), written);
    } else {
        addGateInPackEditor(packPath);
        if (QTest::currentTestFailed())
            return;
    }

    UserPrompt::clearRecorded();
    QStringList output;
    const QByteArray open = buildImage(project, &output);
    QVERIFY2(!open.isEmpty(), qPrintable(output.join(QLatin1Char('\n')) + recordedTexts()));
    // Nothing clashed: numbers the new pack needs are said as the pack's doing.
    QVERIFY2(output.filter(QStringLiteral("numbers that clashed")).isEmpty(), qPrintable(output.join(QLatin1Char('\n'))));
    if (change == 2)
        QVERIFY2(output.contains(QStringLiteral("> main.kvo: numbers were changed to fit the block packs read again: "
                                                "pump0 inner block 0 becomes 2. The diagram is marked modified; Build "
                                                "saves it.")),
                 qPrintable(output.join(QLatin1Char('\n'))));
    const QMap<int, Frame> frames = readFrames(open);
    const int gate = frames.value(xNumber).inputs.value(0);
    QVERIFY(frames.contains(gate));
    if (change == 2) {
        // DI0 -> NOT -> NOT -> X.
        const int first = frames.value(gate).inputs.value(0);
        QVERIFY(frames.contains(first));
        QCOMPARE(frames.value(first).type, NotGate);
        QCOMPARE(frames.value(first).inputs.value(0), 5);
    } else {
        QCOMPARE(frames.value(gate).inputs.value(0), 5);
        QCOMPARE(framesOfType(frames, NotGate).size(), notsBefore + 1);
    }
    // An open diagram's scene is built again, and its undo history goes.
    QString line = QStringLiteral("main.kvo: the block pack pump0 is read again from %1, which changed.")
                       .arg(QDir::toNativeSeparators(packPath));
    if (editor)
        line += QStringLiteral(" Its undo history is cleared.");
    QVERIFY2(output.contains(QStringLiteral("> ") + line), qPrintable(output.join(QLatin1Char('\n'))));
    if (editor) {
        // The diagram open shows the new pack, wired as before, and is not modified.
        QCOMPARE(editor->scene()->packBlockItems().size(), 1);
        auto *shown = static_cast<BlockPackBlock *>(editor->scene()->packBlockItems().first());
        QCOMPARE(shown->inputPort(0)->arrows().size(), 1);
        QCOMPARE(shown->outputPort(0)->arrows().size(), 1);
        QCOMPARE(shown->outputPort(0)->blockNo(), gate);
        QCOMPARE(shown->packData()->blocks.size(), 2); // two NOTs either way
        QVERIFY(!editor->document()->isModified());
    }
    qInfo("image %s", QCryptographicHash::hash(open, QCryptographicHash::Md5).toHex().constData());
    const QString difference = differenceFromOpen(&project, open, main);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
}

void TestShellBuildImage::pinThatWentIsNotBuilt_data()
{
    QTest::addColumn<bool>("inPackEditor");
    QTest::newRow("the linked channel deleted in the pack editor") << true;
    QTest::newRow("the file replaced by a one-channel pack") << false;
}

// A two-channel pack with DI0 into its pin 1 (In0) and pin 1's output (Out0) into Y;
// then the pack loses channel 0. Build is refused, naming the diagram, the instance and
// the connections, closed, open, after a save and after the project is opened again;
// the diagram opened keeps both links, names them, draws them to the pack's edge, lets
// the user delete one and undo that, and its save keeps them.
void TestShellBuildImage::pinThatWentIsNotBuilt()
{
    QFETCH(bool, inPackEditor);
    const QString name = inPackEditor ? QStringLiteral("pinwent0") : QStringLiteral("pinwent1");
    PlantProject plant(*m_host, name,
                       {PlantProject::packsFixture(QStringLiteral("lib/two.skvo"), QStringLiteral("twochannel.skvo"))});
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString packPath = plant.folder + QStringLiteral("/lib/two.skvo");
    const QString main = plant.main;
    Nodewright *editor = plant.editor;
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    BlockPackBlock *two0 = placePack(editor, QStringLiteral("two.skvo"), QPointF(700, 200));
    BaseItem *y = placeGate(editor, &tree, NotGate, QPointF(1000, 200));
    BaseItem *di0 = editor->scene()->findBlockItem(0, 5, 0);
    QVERIFY(two0 && y && di0);
    QCOMPARE(two0->customBlockName(), QStringLiteral("two0"));
    QVERIFY(two0->inputPort(1) && two0->outputPort(1));
    dropLink(di0->outputPort(0), two0->inputPort(1));
    dropLink(two0->outputPort(1), y->inputPort(0));
    const int packNumber = two0->blockNo();
    const int gate = two0->inputPort(1)->blockNo();
    const int yNumber = y->blockNo();
    const QByteArray before = buildImage(project);
    QVERIFY2(!before.isEmpty(), qPrintable(recordedTexts()));
    QCOMPARE(readFrames(before).value(gate).inputs.value(0), 5);
    QCOMPARE(readFrames(before).value(yNumber).inputs.value(0), gate);
    qInfo("image %s", QCryptographicHash::hash(before, QCryptographicHash::Md5).toHex().constData());
    QVERIFY(Core::EditorManager::closeAllEditors(false));

    if (inPackEditor) {
        // The channel the links were made to: its gate selected and deleted with the key.
        Nodewright *packEditor = m_host->showDiagram(packPath);
        QVERIFY(packEditor);
        BaseItem *other = packEditor->scene()->findBlockItem(0, 0, 0);
        QVERIFY(other);
        deleteWithKey(packEditor, other);
        if (QTest::currentTestFailed())
            return;
        saveAndClose(packEditor);
        if (QTest::currentTestFailed())
            return;
    } else {
        m_host->write(name + QStringLiteral("/lib/two.skvo"), channelPack({{1, NotGate}}));
    }

    const QString file = QDir::toNativeSeparators(packPath);
    const QStringList refusals{
        QStringLiteral("> main.kvo: a link reaches input connection 0 of the block pack two0, which %1 no longer "
                       "gives it.")
            .arg(file),
        QStringLiteral("> main.kvo: a link leaves output connection 0 of the block pack two0, which %1 no longer "
                       "gives it.")
            .arg(file)};
    const auto refused = [&](const QString &when) {
        QStringList output;
        const QByteArray image = buildImage(project, &output);
        const QString shown = when + QStringLiteral(":\n") + output.join(QLatin1Char('\n'));
        if (!image.isEmpty())
            return shown + QStringLiteral("\nan image was written");
        for (const QString &line : refusals)
            if (!output.contains(line))
                return shown;
        return QString();
    };
    const auto packLinks = [packNumber](const ProjectData &data) {
        return int(std::count_if(data.arrows.cbegin(), data.arrows.cend(), [packNumber](const ArrowLoadData_t *a) {
            return a->startSubBlockNo == packNumber || a->endSubBlockNo == packNumber;
        }));
    };
    QString failure = refused(QStringLiteral("closed"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // Opened: both links stay in the diagram, and the box names them.
    UserPrompt::clearRecorded();
    editor = m_host->showDiagram(main);
    QVERIFY(editor);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    const QString box = UserPrompt::recorded().first().text + UserPrompt::recorded().first().informativeText;
    QVERIFY2(box.contains(QStringLiteral("two0 has no input connection 0 any more")), qPrintable(box));
    QVERIFY2(box.contains(QStringLiteral("two0 has no output connection 0 any more")), qPrintable(box));
    QCOMPARE(packLinks(*editor->scene()->projectData()), 2);
    // Drawn to the pack's edge, not onto the pin that remains; chosen with a click and
    // deleted with the key, then back with undo.
    const QList<KeptLinkItem *> kept = editor->scene()->keptLinkItems();
    QCOMPARE(kept.size(), 2);
    auto *shownPack = static_cast<BlockPackBlock *>(editor->scene()->blockItemWithNumber(packNumber, {ItemType::PackBlock}));
    QVERIFY(shownPack && shownPack->inputPort(0) && !shownPack->inputPort(1));
    KeptLinkItem *intoPack = nullptr;
    for (KeptLinkItem *item : kept)
        if (item->record()->endSubBlockNo == packNumber)
            intoPack = item;
    QVERIFY(intoPack);
    const QRectF body(shownPack->body());
    const QPointF edge = shownPack->mapToScene(QPointF(body.left(), body.center().y()));
    QCOMPARE(intoPack->mapToScene(intoPack->path().currentPosition()), edge);
    QVERIFY(intoPack->mapToScene(intoPack->path().currentPosition()) != shownPack->inputPort(0)->anchor());
    deleteWithKey(editor, intoPack);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(packLinks(*editor->scene()->projectData()), 1);
    QVERIFY(editor->document()->isModified());
    ShellHost::commandAction(Core::Constants::UNDO)->trigger();
    QCOMPARE(packLinks(*editor->scene()->projectData()), 2);
    QCOMPARE(editor->scene()->keptLinkItems().size(), 2);
    // Y deleted with the key takes the link kept from the pin along; undo brings it back.
    BaseItem *shownY = editor->scene()->findBlockItem(0, yNumber, 0);
    QVERIFY(shownY);
    deleteWithKey(editor, shownY);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(packLinks(*editor->scene()->projectData()), 1);
    ShellHost::commandAction(Core::Constants::UNDO)->trigger();
    QCOMPARE(packLinks(*editor->scene()->projectData()), 2);
    failure = refused(QStringLiteral("open"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // An edit and the save the build makes keep them in the file.
    QTreeWidget shownTree;
    mainOf(editor)->initGateTreeWidget(&shownTree);
    QVERIFY(placeGate(editor, &shownTree, NotGate, QPointF(300, 700)));
    failure = refused(QStringLiteral("saved"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!editor->document()->isModified());
    {
        QFile saved(main);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        std::unique_ptr<ProjectData> data(KvoFileProcessor::loadFileData(saved.readAll()));
        QVERIFY(data);
        QCOMPARE(packLinks(*data), 2);
        data->erase();
    }

    project = reopen(project);
    QVERIFY(project);
    failure = refused(QStringLiteral("reopened"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// One block of every type the block tree offers, placed with clicks: the image is the
// same byte for byte however the project was reached.
void TestShellBuildImage::everyPlaceableTypeBuildsTheSameImage()
{
    // A device with every kind of I/O, a modem and a DALI module: the tree offers every gate.
    QByteArray settings = ShellHost::fixture(QStringLiteral("plant/plant.kvopro"));
    QVERIFY(settings.contains("MAIN_DEVICE = LFC-1610.E"));
    settings.replace("MAIN_DEVICE = LFC-1610.E", "MAIN_DEVICE = LFC-2484.EG\nEXT_DEVICES = LFB-DALI2");
    PlantProject plant(*m_host, QStringLiteral("everytype"), {{QStringLiteral("everytype.kvopro"), settings}});
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString path = plant.main;
    Nodewright *editor = plant.editor;
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    QList<int> types;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if ((*it)->type() >= GateItemBase && !(*it)->isDisabled() && !(*it)->parent()->isHidden())
            types.append((*it)->type() - GateItemBase);
    QVERIFY(types.contains(TxPackage) && types.contains(140));
    constexpr int Columns = 12;
    for (int i = 0; i < types.size(); ++i) {
        const QPointF position(100 + 130 * (i % Columns), 420 + 70 * (i / Columns));
        BaseItem *placed = placeGate(editor, &tree, types.at(i), position);
        QVERIFY2(placed, qPrintable(QStringLiteral("type %1 %2").arg(types.at(i)).arg(recordedTexts())));
        QCOMPARE(placed->blockType(), types.at(i));
    }

    const QByteArray open = buildImage(project);
    QVERIFY2(!open.isEmpty(), qPrintable(recordedTexts()));
    QSet<int> built;
    for (const Frame &frame : readFrames(open))
        built.insert(frame.type);
    for (int type : qAsConst(types))
        QVERIFY2(built.contains(type), qPrintable(QStringLiteral("type %1 is not in the image").arg(type)));
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
    const QString difference = differenceFromOpen(&project, open, path);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// A message typed into a Tx Package's dialog is stored as the file gives it back.
void TestShellBuildImage::typedMessageBuildsAsReadBack()
{
    PlantProject plant(*m_host, QStringLiteral("message"), {});
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    Nodewright *editor = plant.editor;
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    auto *tx = qobject_cast<ChildItem *>(placeGate(editor, &tree, TxPackage, QPointF(700, 300)));
    QVERIFY(tx);

    QGraphicsView *view = mainOf(editor)->view();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                       view->mapFromScene(tx->mapToScene(QRectF(tx->body()).center())));
    QVERIFY(tx->dialog());
    auto *message = tx->builder()->field<QLineEdit>(QStringLiteral("textedit1"));
    QVERIFY(message);
    message->setFocus();
    message->selectAll();
    QTest::keyClicks(message, QStringLiteral("AB"));
    auto *buttons = tx->dialog()->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(!tx->dialog());
    const int number = tx->blockNo();

    const QByteArray open = buildImage(project);
    QVERIFY2(!open.isEmpty(), qPrintable(recordedTexts()));
    QCOMPARE(readFrames(open).value(number).record.mid(16, 64), QByteArray("AB").append(62, ' '));
    project = reopen(project);
    QVERIFY(project);
    const QString difference = firstDifference(open, buildImage(project));
    QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("reopened: ") + difference));
}


// One pack placed twice brings its inner gate's label twice, inside each instance: no
// alarm at Build or when the project opens. Labels the user gives twice still raise it.
void TestShellBuildImage::packPlacedTwiceRaisesNoLabelAlarm()
{
    PlantProject plant(*m_host, QStringLiteral("labelalarm"));
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString path = plant.main;
    Nodewright *editor = plant.editor;
    QVERIFY(placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 200)));
    QVERIFY(placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 400)));
    QVERIFY(!buildImage(project).isEmpty());
    QCOMPARE(labelAlarm(), QList<int>());

    project = reopen(project);
    QVERIFY(project);
    QCOMPARE(labelAlarm(), QList<int>());
    QVERIFY(!buildImage(project).isEmpty());
    QCOMPARE(labelAlarm(), QList<int>());

    // Two gates the user labels alike.
    editor = m_host->showDiagram(path);
    QVERIFY(editor);
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    BaseItem *x = placeGate(editor, &tree, NotGate, QPointF(1000, 200));
    BaseItem *y = placeGate(editor, &tree, NotGate, QPointF(1000, 400));
    QVERIFY(x && y);
    x->setLineDescription(QStringLiteral("Tank"));
    y->setLineDescription(QStringLiteral("tank"));
    buildImage(project);
    QList<int> twice{x->blockNo(), y->blockNo()};
    std::sort(twice.begin(), twice.end());
    QCOMPARE(labelAlarm(), twice);
}

namespace {
PortWidget *inputPinNamed(BlockPackBlock *pack, const QString &name)
{
    return pinNamed(pack, name, true);
}
} // namespace

// A pack whose author drew In0's links first: the pin drawn "In0" is the one that
// reaches the gate the pack's own editor shows behind In0, in the image built open,
// closed and reopened.
void TestShellBuildImage::packPinNamesAreTheConnectionsTheyReach()
{
    PlantProject plant(
        *m_host, QStringLiteral("pinnames"),
        {PlantProject::packsFixture(QStringLiteral("lib/notandor.skvo"), QStringLiteral("notandor.skvo"))});
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString main = plant.main;
    Nodewright *editor = plant.editor;
    BlockPackBlock *pack = placePack(editor, QStringLiteral("notandor.skvo"), QPointF(700, 200));
    QVERIFY(pack);
    BaseItem *di0 = editor->scene()->findBlockItem(0, 5, 0);
    QVERIFY(di0);

    // What the pack's editor, opened with a double-click, shows behind In0.
    QGraphicsView *view = mainOf(editor)->view();
    view->ensureVisible(pack->sceneBoundingRect(), 20, 20);
    const QPoint onPack = view->mapFromScene(pack->mapToScene(QRectF(pack->body()).center()));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onPack);
    auto *packEditor = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    QVERIFY(packEditor && packEditor != editor);
    QCOMPARE(QFileInfo(packEditor->document()->filePath()).fileName(), QStringLiteral("notandor.skvo"));
    int behindIn0 = -1;
    for (QGraphicsItem *item : packEditor->scene()->items()) {
        auto *connector = dynamic_cast<LibraryIOConnector *>(item);
        if (!connector || connector->connectorType() != LibraryIOConnector::InputConnector)
            continue;
        QCOMPARE(connector->connectionNames().value(0), QStringLiteral("In0"));
        QCOMPARE(connector->outputPort(0)->arrows().size(), 1);
        behindIn0 = connector->outputPort(0)->arrows().first()->endBlock()->blockType();
    }
    QCOMPARE(behindIn0, NotGate);
    QVERIFY(Core::EditorManager::closeEditors({packEditor}, false));
    Core::EditorManager::activateEditor(editor);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, onPack);

    PortWidget *in0 = inputPinNamed(pack, QStringLiteral("In0"));
    PortWidget *in1 = inputPinNamed(pack, QStringLiteral("In1"));
    QVERIFY(in0 && in1 && in0 != in1);
    linkThroughViewport(view, di0->outputPort(0), in0);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(in0->arrows().size(), 1);

    UserPrompt::clearRecorded();
    const QByteArray open = buildImage(project);
    QVERIFY2(!open.isEmpty(), qPrintable(recordedTexts()));
    // Of the pack's two gates (the diagram has no other NOT or OR), the one DI0 feeds.
    QList<int> fedTypes;
    for (const Frame &frame : readFrames(open))
        if ((frame.type == NotGate || frame.type == OrGate) && frame.inputs.contains(5))
            fedTypes.append(frame.type);
    QCOMPARE(fedTypes, QList<int>{behindIn0});
    const QString difference = differenceFromOpen(&project, open, main);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
}

// The user's first NOT and pump0's inner NOT both carry "#NOT0". A line label placed
// with Ctrl+H and a click is given "#NOT0 :: NOT0" in its dialog, which offers it once:
// saved and built, the label feeds the user's NOT, under any hash seed (the seed test
// runs this one), and no label alarm opens at Build or when the project opens again.
void TestShellBuildImage::lineLabelReachesNoGateInsideAPack()
{
    PlantProject plant(*m_host, QStringLiteral("samelabel"));
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString main = plant.main;
    Nodewright *editor = plant.editor;
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    BaseItem *mine = placeGate(editor, &tree, NotGate, QPointF(300, 600));
    QVERIFY(mine);
    QCOMPARE(mine->lineDescription(), QStringLiteral("#NOT0"));
    BlockPackBlock *pump0 = placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 200));
    QVERIFY(pump0);
    QCOMPARE(pump0->innerInputs().value(0)->block()->lineDescription, QStringLiteral("#NOT0"));
    BaseItem *fed = placeGate(editor, &tree, NotGate, QPointF(1000, 600));
    QVERIFY(fed);

    m_host->window->activateWindow();
    QApplication::setActiveWindow(m_host->window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_host->window.get()));
    QGraphicsView *view = mainOf(editor)->view();
    const QList<QGraphicsItem *> before = editor->scene()->lineLabelItems();
    QTest::keyClick(view->viewport(), Qt::Key_H, Qt::ControlModifier);
    // The tool button's shortcut clicks it as an animated click does.
    QTRY_COMPARE(editor->scene()->mode(), int(EditMode::InsertLineLabel));
    clickAt(editor, QPointF(700, 600));
    LineLabelWidget *label = nullptr;
    for (QGraphicsItem *item : editor->scene()->lineLabelItems())
        if (!before.contains(item))
            label = static_cast<LineLabelWidget *>(item);
    QVERIFY(label);
    QStringList offered;
    UserPrompt::setDialogHandler([&offered](QDialog &dialog) {
        auto *box = dialog.findChild<TagSelectBox *>(QStringLiteral("widgetLineLabels"));
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        if (!box || !buttons)
            return int(QDialog::Rejected);
        const QAbstractItemModel *rows = box->selector()->filterModel()->sourceModel();
        for (int row = 0; row < rows->rowCount(); ++row)
            offered.append(rows->index(row, 0).data().toString());
        box->setText(QStringLiteral("#NOT0 :: NOT0"));
        buttons->button(QDialogButtonBox::Ok)->click();
        return int(QDialog::Accepted);
    });
    const QPoint onLabel = view->mapFromScene(label->sceneBoundingRect().center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onLabel);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, onLabel);
    UserPrompt::setDialogHandler(nullptr);
    QCOMPARE(offered.count(QStringLiteral("#NOT0 :: NOT0")), 1);
    QVERIFY(label->isBound());
    linkThroughViewport(view, label->port(), fed->inputPort(0));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(fed->inputPort(0)->arrows().size(), 1);

    ShellHost::commandAction(Core::Constants::SAVE)->trigger();
    QVERIFY(!editor->document()->isModified());
    UserPrompt::clearRecorded();
    const QByteArray open = buildImage(project);
    QVERIFY2(!open.isEmpty(), qPrintable(recordedTexts()));
    QCOMPARE(readFrames(open).value(fed->blockNo()).inputs.value(0), mine->blockNo());
    QCOMPARE(labelAlarm(), QList<int>());
    qInfo("image %s", QCryptographicHash::hash(open, QCryptographicHash::Md5).toHex().constData());

    project = reopen(project);
    QVERIFY(project);
    QCOMPARE(labelAlarm(), QList<int>());
    const QString difference = differenceFromOpen(&project, open, main);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(labelAlarm(), QList<int>());
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
}


// A project without a "lib" folder, a pack beside its diagram: the BlockPacks list
// offers nothing and names the folder Build reads packs from. A pack saved there is
// offered, placed and built.
void TestShellBuildImage::blockPacksListOffersWhatBuildReads()
{
    PlantProject plant(*m_host, QStringLiteral("nolib"),
                       {PlantProject::packsFixture(QStringLiteral("pump.skvo"), QStringLiteral("pump.skvo"))});
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString folder = plant.folder;
    Nodewright *editor = plant.editor;
    {
        std::unique_ptr<BlockPackSidebar> sidebar(static_cast<BlockPackSidebar *>(
            ExtensionSystem::PluginManager::getObject<BlockPackSidebarWidgetFactory>()->createWidget().widget));
        QCOMPARE(sidebar->listWidget()->count(), 0);
        QVERIFY(sidebar->listWidget()->isHidden());
        QVERIFY(!sidebar->emptyLabel()->isHidden());
        QCOMPARE(sidebar->emptyLabel()->text(),
                 QStringLiteral("No block packs. Block packs (.skvo files) saved in the project's \"lib\" folder, "
                                "%1, are listed here.")
                     .arg(QDir::toNativeSeparators(folder + QStringLiteral("/lib"))));
    }
    QVERIFY(!placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 200)));

    m_host->write(QStringLiteral("nolib/lib/pump.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo")));
    {
        std::unique_ptr<BlockPackSidebar> sidebar(static_cast<BlockPackSidebar *>(
            ExtensionSystem::PluginManager::getObject<BlockPackSidebarWidgetFactory>()->createWidget().widget));
        QCOMPARE(sidebar->listWidget()->count(), 1);
        QVERIFY(!sidebar->listWidget()->isHidden());
        QVERIFY(sidebar->emptyLabel()->isHidden());
    }
    BlockPackBlock *pump0 = placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 200));
    QVERIFY(pump0);
    BaseItem *di0 = editor->scene()->findBlockItem(0, 5, 0);
    QVERIFY(di0);
    dropLink(di0->outputPort(0), pump0->inputPort(0));
    UserPrompt::clearRecorded();
    const QByteArray open = buildImage(project);
    QVERIFY2(!open.isEmpty(), qPrintable(recordedTexts()));
    QCOMPARE(readFrames(open).value(pump0->inputPort(0)->blockNo()).inputs.value(0), 5);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
}

void TestShellBuildImage::blockPacksListOffersOnlyNamesBuildReads_data()
{
    QTest::addColumn<QString>("name");
    // Where the name leads, relative to the project folder; empty: a file of its own.
    QTest::addColumn<QString>("linkTo");
    QTest::addColumn<bool>("offered");
    QTest::newRow("plain name") << "pump.skvo" << "" << true;
    QTest::newRow("suffix in capitals") << "Pump.SKVO" << "" << false;
    QTest::newRow("suffix partly in capitals") << "pump.Skvo" << "" << false;
    QTest::newRow("link out of lib") << "outside.skvo" << "elsewhere/pump.skvo" << false;
    QTest::newRow("link to the folder above") << "above.skvo" << "pump.skvo" << false;
    QTest::newRow("link within lib") << "alias.skvo" << "lib/kept/pump.skvo" << true;
}

// The BlockPacks list offers a name exactly when the editor places it and Build reads
// it: a name offered is placed with a click, linked and built; no other is offered.
void TestShellBuildImage::blockPacksListOffersOnlyNamesBuildReads()
{
    QFETCH(QString, name);
    QFETCH(QString, linkTo);
    QFETCH(bool, offered);
    const QString projectName = QStringLiteral("names%1").arg(QTest::currentDataTag()).remove(QLatin1Char(' '));
    PlantProject plant(*m_host, projectName, {}, PlantProject::NotShown);
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString folder = plant.folder;
    const QByteArray packBytes = ShellHost::fixture(QStringLiteral("packs/pump.skvo"));
    if (linkTo.isEmpty()) {
        m_host->write(projectName + QStringLiteral("/lib/") + name, packBytes);
    } else {
        m_host->write(projectName + QLatin1Char('/') + linkTo, packBytes);
        QDir(folder).mkpath(QStringLiteral("lib"));
        QVERIFY(QFile::link(folder + QLatin1Char('/') + linkTo, folder + QStringLiteral("/lib/") + name));
    }
    Nodewright *editor = m_host->showDiagram(folder + QStringLiteral("/main.kvo"));
    QVERIFY(editor);
    {
        std::unique_ptr<BlockPackSidebar> sidebar(static_cast<BlockPackSidebar *>(
            ExtensionSystem::PluginManager::getObject<BlockPackSidebarWidgetFactory>()->createWidget().widget));
        QStringList listed;
        for (int i = 0; i < sidebar->listWidget()->count(); ++i)
            listed.append(sidebar->listWidget()->item(i)->text());
        QCOMPARE(listed, offered ? QStringList{name} : QStringList());
        QCOMPARE(sidebar->emptyLabel()->isHidden(), offered);
    }
    if (!offered)
        return;
    BlockPackBlock *pack = placePack(editor, name, QPointF(700, 200));
    QVERIFY2(pack, qPrintable(recordedTexts()));
    BaseItem *di0 = editor->scene()->findBlockItem(0, 5, 0);
    QVERIFY(di0);
    dropLink(di0->outputPort(0), pack->inputPort(0));
    const QByteArray image = buildImage(project);
    QVERIFY2(!image.isEmpty(), qPrintable(recordedTexts()));
    QCOMPARE(readFrames(image).value(pack->inputPort(0)->blockNo()).inputs.value(0), 5);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
}

void TestShellBuildImage::blockPacksListEmptiesWhenItsProjectCloses_data()
{
    QTest::addColumn<bool>("textLeftOpen");
    QTest::newRow("nothing else open") << false;
    QTest::newRow("a text file left open") << true;
}

// Close Project with the project's diagram in front: the BlockPacks list no longer
// offers the project's packs, whether or not another editor comes to the front.
void TestShellBuildImage::blockPacksListEmptiesWhenItsProjectCloses()
{
    QFETCH(bool, textLeftOpen);
    const QString projectName = textLeftOpen ? QStringLiteral("closedtext") : QStringLiteral("closedalone");
    PlantProject plant(*m_host, projectName, {PlantProject::pumpPack()}, PlantProject::NotShown);
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    if (textLeftOpen)
        QVERIFY(Core::EditorManager::openEditor(m_host->write(QStringLiteral("notes/readme.txt"), "notes\n")));
    Nodewright *editor = m_host->showDiagram(plant.main);
    QVERIFY(editor);
    std::unique_ptr<BlockPackSidebar> sidebar(static_cast<BlockPackSidebar *>(
        ExtensionSystem::PluginManager::getObject<BlockPackSidebarWidgetFactory>()->createWidget().widget));
    QCOMPARE(sidebar->listWidget()->count(), 1);

    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.CloseProject")->trigger();
    QVERIFY(ProjectExplorer::SessionManager::projects().isEmpty());
    QCOMPARE(Core::EditorManager::currentEditor() != nullptr, textLeftOpen);
    QCOMPARE(sidebar->listWidget()->count(), 0);
    QVERIFY(sidebar->emptyLabel()->isHidden());
}

// A page brought from another folder whose lib/pump.skvo chains two NOTs, into a
// project whose pump.skvo has one: the brought pack is copied under a free name, the
// copy places it, the Output pane names both files, and the image holds both NOTs.
void TestShellBuildImage::broughtPackOfTheSameNameIsKept()
{
    const QByteArray once = ShellHost::fixture(QStringLiteral("packs/pump.skvo"));
    const QByteArray twice = ShellHost::fixture(QStringLiteral("packs/pumptwice.skvo"));
    PlantProject plant(*m_host, QStringLiteral("samename"));
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString folder = plant.folder;
    const QString ours = folder + QStringLiteral("/lib/pump.skvo");
    const QString main = plant.main;
    Nodewright *editor = plant.editor;
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    BlockPackBlock *pump0 = placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 200));
    BaseItem *x = placeGate(editor, &tree, NotGate, QPointF(1000, 200));
    BaseItem *di0 = editor->scene()->findBlockItem(0, 5, 0);
    QVERIFY(pump0 && x && di0);
    dropLink(di0->outputPort(0), pump0->inputPort(0));
    dropLink(pump0->outputPort(0), x->inputPort(0));
    const QByteArray alone = buildImage(project);
    QVERIFY(!alone.isEmpty());
    QCOMPARE(framesOfType(readFrames(alone), NotGate).size(), 2);
    QVERIFY(Core::EditorManager::closeAllEditors(false));

    const QString page = m_host->write(QStringLiteral("samename-other/page.kvo"), fileBytes(main));
    const QString theirs = m_host->write(QStringLiteral("samename-other/lib/pump.skvo"), twice);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    addExistingFiles(project, {page});
    if (QTest::currentTestFailed())
        return;
    UserPrompt::clearRecorded(); // the file dialog
    const QStringList lines = outputLines(written);
    const QString said = QStringLiteral("> The block pack %1 it uses differs from the project's %2: it is copied into "
                                        "the project's lib folder as pump-1.skvo, and page.kvo places that copy.")
                             .arg(QDir::toNativeSeparators(theirs), QDir::toNativeSeparators(ours));
    QVERIFY2(lines.contains(said), qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(fileBytes(folder + QStringLiteral("/lib/pump-1.skvo")), twice);
    QCOMPARE(fileBytes(ours), once);
    const QString copy = folder + QStringLiteral("/page.kvo");
    QVERIFY(fileBytes(copy).contains("<SubRoutineName>pump-1.skvo</SubRoutineName>"));
    QVERIFY(!fileBytes(copy).contains("<SubRoutineName>pump.skvo</SubRoutineName>"));

    // Each instance chains the gates of its own file: 1 + 2 inner NOTs and two more.
    const QByteArray closed = buildImage(project);
    QVERIFY2(!closed.isEmpty(), qPrintable(recordedTexts()));
    QCOMPARE(framesOfType(readFrames(closed), NotGate).size(), 5);
    Nodewright *shown = m_host->showDiagram(copy);
    QVERIFY(shown);
    QCOMPARE(shown->scene()->packBlockItems().size(), 1);
    auto *brought = static_cast<BlockPackBlock *>(shown->scene()->packBlockItems().first());
    QCOMPARE(brought->customBlockName(), QStringLiteral("pump-10"));
    QCOMPARE(brought->packData()->blocks.size(), 2);
    QVERIFY(!shown->document()->isModified());
    QCOMPARE(buildImage(project), closed);
    const QString difference = differenceFromOpen(&project, closed, copy);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// two.skvo loses its second channel while main.kvo, linked at In1 and Out1, is open: Build
// takes the new pack into the editor and refuses in the Output pane, with no box.
void TestShellBuildImage::pinGoneUnderAnOpenDiagramIsSaidInTheOutput()
{
    PlantProject plant(*m_host, QStringLiteral("pinopen"),
                       {PlantProject::packsFixture(QStringLiteral("lib/two.skvo"), QStringLiteral("twochannel.skvo"))});
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString packPath = plant.folder + QStringLiteral("/lib/two.skvo");
    Nodewright *editor = plant.editor;
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    BlockPackBlock *two0 = placePack(editor, QStringLiteral("two.skvo"), QPointF(700, 200));
    BaseItem *y = placeGate(editor, &tree, NotGate, QPointF(1000, 200));
    BaseItem *di0 = editor->scene()->findBlockItem(0, 5, 0);
    QVERIFY(two0 && y && di0);
    PortWidget *in1 = pinNamed(two0, QStringLiteral("In1"), true);
    PortWidget *out1 = pinNamed(two0, QStringLiteral("Out1"), false);
    QVERIFY(in1 && out1);
    dropLink(di0->outputPort(0), in1);
    dropLink(out1, y->inputPort(0));
    QVERIFY2(!buildImage(project).isEmpty(), qPrintable(recordedTexts()));

    m_host->write(QStringLiteral("pinopen/lib/two.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo")));
    UserPrompt::clearRecorded();
    QStringList output;
    QVERIFY(buildImage(project, &output).isEmpty());
    const QString file = QDir::toNativeSeparators(packPath);
    for (const QString &line :
         {QStringLiteral("> main.kvo: the block pack two0 is read again from %1, which changed. Its undo history is "
                         "cleared.").arg(file),
          QStringLiteral("> main.kvo: a link reaches input connection 1 of the block pack two0, which %1 no longer "
                         "gives it.")
              .arg(file),
          QStringLiteral("> main.kvo: a link leaves output connection 1 of the block pack two0, which %1 no longer "
                         "gives it.")
              .arg(file)})
        QVERIFY2(output.contains(line), qPrintable(output.join(QLatin1Char('\n'))));
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
    QCOMPARE(editor->scene()->packBlockItems().size(), 1);
}

void TestShellBuildImage::unsavedEditsAreNotBuilt_data()
{
    QTest::addColumn<QString>("diagram");
    QTest::newRow("main.kvo") << QStringLiteral("main.kvo");
    QTest::newRow("a second diagram") << QStringLiteral("second.kvo");
}

// A NOT placed in a diagram whose file cannot be replaced (a folder took its place,
// which stops root too): Build names the file and writes no image.
void TestShellBuildImage::unsavedEditsAreNotBuilt()
{
    QFETCH(QString, diagram);
    const QString name = QStringLiteral("unsaved%1").arg(QTest::currentDataTag()[0] == 'm' ? 0 : 1);
    PlantProject plant(*m_host, name, {{QStringLiteral("second.kvo"), blankDiagram()}}, PlantProject::NotShown);
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QByteArray before = buildImage(project);
    QVERIFY2(!before.isEmpty(), qPrintable(recordedTexts()));
    const QString path = plant.folder + QLatin1Char('/') + diagram;

    Nodewright *editor = m_host->showDiagram(path);
    QVERIFY(editor);
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    QVERIFY(placeGate(editor, &tree, NotGate, QPointF(600, 700)));
    QVERIFY(editor->document()->isModified());
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));

    UserPrompt::clearRecorded();
    QStringList output;
    const QByteArray image = buildImage(project, &output);
    QVERIFY(image.isEmpty());
    QVERIFY(!QFile::exists(project->projectBinaryPath()));
    QVERIFY(project->core()->deviceImage().isEmpty());
    const QString said = QStringLiteral("> %1 could not be saved; nothing is built from contents its file does not hold.")
                             .arg(QDir::toNativeSeparators(path));
    QVERIFY2(output.contains(said), qPrintable(output.join(QLatin1Char('\n'))));
    QVERIFY2(output.contains(QStringLiteral("> Build failed (image format 18): the problem listed above; nothing was "
                                            "written.")),
             qPrintable(output.join(QLatin1Char('\n'))));
    // The host said once that the save failed.
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QVERIFY2(UserPrompt::recorded().first().text.startsWith(QStringLiteral("Cannot save")), qPrintable(recordedTexts()));
    QVERIFY(editor->document()->isModified());
}

namespace {
// In0 -> XOR -> Out0, In1 -> NAND -> Out1, In2 -> OR -> Out2, written last to first
// (the pins show In0 first).
const QList<QPair<int, int>> ThreeChannels{{2, OrGate}, {1, NandGate}, {0, XorGate}};
} // namespace

void TestShellBuildImage::packLinksKeepTheirConnections_data()
{
    QTest::addColumn<int>("edit");
    QTest::addColumn<int>("linked");
    QTest::addColumn<bool>("diagramOpen");
    for (const PackLinkRow &row : packLinkRows())
        QTest::newRow(qPrintable(row.tag)) << int(row.edit) << row.linked << row.diagramOpen;
}

// DI0 linked with the mouse to the pin painted In<c> of a three-channel pack, and the
// pin painted Out<c> to a NOT. The pack is then edited so that its pins move: DI0
// still feeds channel c's gate and the NOT takes that gate's output, in the image
// built with the diagram open or closed, closed, reopened and shown, where the links
// sit at the pins painted In<c> and Out<c>.
void TestShellBuildImage::packLinksKeepTheirConnections()
{
    QFETCH(int, edit);
    QFETCH(int, linked);
    QFETCH(bool, diagramOpen);
    const QString name = QStringLiteral("keepconn%1%2").arg(edit).arg(int(diagramOpen));
    PlantProject plant(*m_host, name, {{QStringLiteral("lib/three.skvo"), channelPack(ThreeChannels)}});
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString main = plant.main;
    const QString packPath = plant.folder + QStringLiteral("/lib/three.skvo");
    Nodewright *editor = plant.editor;
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    BlockPackBlock *pack = placePack(editor, QStringLiteral("three.skvo"), QPointF(700, 200));
    BaseItem *y = placeGate(editor, &tree, NotGate, QPointF(1000, 600));
    BaseItem *di0 = editor->scene()->findBlockItem(0, 5, 0);
    QVERIFY(pack && y && di0);
    const QString inName = QStringLiteral("In%1").arg(linked);
    const QString outName = QStringLiteral("Out%1").arg(linked);
    PortWidget *in = pinNamed(pack, inName, true);
    PortWidget *out = pinNamed(pack, outName, false);
    QVERIFY(in && out);
    QGraphicsView *view = mainOf(editor)->view();
    linkThroughViewport(view, di0->outputPort(0), in);
    if (QTest::currentTestFailed())
        return;
    linkThroughViewport(view, out, y->inputPort(0));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(in->arrows().size(), 1);
    QCOMPARE(out->arrows().size(), 1);
    const int yNumber = y->blockNo();
    const QHash<int, int> typeOf{{0, XorGate}, {1, NandGate}, {2, OrGate}, {3, NotGate}};
    // Empty when DI0 feeds the gate of the linked channel and the NOT takes its output.
    const auto miswired = [&](const QByteArray &image) {
        if (image.isEmpty())
            return QStringLiteral("no image (%1)").arg(recordedTexts());
        const QMap<int, Frame> frames = readFrames(image);
        QList<Frame> fed;
        for (const Frame &frame : frames)
            if (typeOf.key(frame.type, -1) != -1 && frame.number != yNumber && frame.inputs.contains(5))
                fed.append(frame);
        if (fed.size() != 1)
            return QStringLiteral("DI0 feeds %1 gates of the pack").arg(fed.size());
        if (fed.first().type != typeOf.value(linked))
            return QStringLiteral("DI0 feeds a gate of type %1").arg(fed.first().type);
        if (frames.value(yNumber).inputs.value(0) != fed.first().number)
            return QStringLiteral("the NOT takes %1, not %2")
                .arg(frames.value(yNumber).inputs.value(0))
                .arg(fed.first().number);
        return QString();
    };
    QString failure = miswired(buildImage(project));
    QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("before the edit: ") + failure));
    if (!diagramOpen)
        QVERIFY(Core::EditorManager::closeAllEditors(false));

    if (edit == FileReplaced) {
        // Reordered, with a channel more.
        m_host->write(name + QStringLiteral("/lib/three.skvo"),
                      channelPack({{1, NandGate}, {3, NotGate}, {0, XorGate}, {2, OrGate}}));
    } else {
        Nodewright *packEditor = m_host->showDiagram(packPath);
        QVERIFY(packEditor);
        LibraryIOConnector *inputs = connectorOf(packEditor->scene(), LibraryIOConnector::InputConnector);
        LibraryIOConnector *outputs = connectorOf(packEditor->scene(), LibraryIOConnector::OutputConnector);
        QVERIFY(inputs && outputs);
        QGraphicsView *packView = mainOf(packEditor)->view();
        if (edit == LinkRedrawn) {
            QCOMPARE(inputs->outputPort(linked)->arrows().size(), 1);
            Arrow *link = inputs->outputPort(linked)->arrows().first();
            BaseItem *gate = link->endBlock();
            QVERIFY(gate);
            deleteWithKey(packEditor, link);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(inputs->outputPort(linked)->arrows().isEmpty());
            linkThroughViewport(packView, inputs->outputPort(linked), gate->inputPort(0));
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(inputs->outputPort(linked)->arrows().size(), 1);
        } else if (edit == ChannelAdded) {
            QTreeWidget packTree;
            mainOf(packEditor)->initGateTreeWidget(&packTree);
            BaseItem *gate = placeGate(packEditor, &packTree, NotGate, QPointF(300, 700));
            QVERIFY(gate);
            linkThroughViewport(packView, inputs->outputPort(3), gate->inputPort(0));
            if (QTest::currentTestFailed())
                return;
            linkThroughViewport(packView, gate->outputPort(0), outputs->inputPort(3));
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(gate->outputPort(0)->arrows().size(), 1);
        } else {
            const int removed = edit == MiddleRemoved ? 1 : 0;
            QCOMPARE(inputs->outputPort(removed)->arrows().size(), 1);
            BaseItem *gate = inputs->outputPort(removed)->arrows().first()->endBlock();
            QVERIFY(gate);
            deleteWithKey(packEditor, gate);
            if (QTest::currentTestFailed())
                return;
        }
        saveAndClose(packEditor);
        if (QTest::currentTestFailed())
            return;
    }

    QStringList output;
    const QByteArray edited = buildImage(project, &output);
    failure = miswired(edited);
    QVERIFY2(failure.isEmpty(),
             qPrintable(QStringLiteral("after the edit: %1\n%2").arg(failure, output.join(QLatin1Char('\n')))));
    qInfo("image %s", QCryptographicHash::hash(edited, QCryptographicHash::Md5).toHex().constData());
    const QString difference = differenceFromOpen(&project, edited, main);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    auto *shown = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    QVERIFY(shown);
    const QList<QGraphicsItem *> packs = shown->scene()->packBlockItems();
    QCOMPARE(packs.size(), 1);
    auto *shownPack = static_cast<BlockPackBlock *>(packs.first());
    QVERIFY(pinNamed(shownPack, inName, true) && pinNamed(shownPack, outName, false));
    QCOMPARE(pinNamed(shownPack, inName, true)->arrows().size(), 1);
    QCOMPARE(pinNamed(shownPack, outName, false)->arrows().size(), 1);
}

void TestShellBuildImage::refusalNamesADiagramWithItsFolder_data()
{
    QTest::addColumn<QByteArray>("items"); // what sub/other.kvo holds
    QTest::addColumn<QString>("refusal");  // how Build's line begins
    QTest::newRow("a block this version does not know")
        << QByteArray("<Item><ItemType>BaseItem</ItemType><BlockType>200</BlockType><BlockCategory>2</BlockCategory>"
                      "<Options>0</Options><FunctionNo>77</FunctionNo><LocalBlockNo>0</LocalBlockNo>"
                      "<ItemPosX>700</ItemPosX><ItemPosY>500</ItemPosY></Item>\n")
        << QStringLiteral("sub/other.kvo: block 77 is of type 200, which this version does not know");
    QTest::newRow("a line label standing for no block")
        << QByteArray("<Item><ItemType>BaseItem</ItemType><BlockType>1</BlockType><customBlockName></customBlockName>"
                      "<BlockCategory>2</BlockCategory><Options>4096</Options><FunctionNo>11</FunctionNo>"
                      "<LocalBlockNo>-1</LocalBlockNo><ItemPosX>420</ItemPosX><ItemPosY>260</ItemPosY></Item>\n"
                      "<Item><ItemType>LineLabelWidget</ItemType><LineLabelId>1</LineLabelId>"
                      "<ParentBitemFuncNo>0</ParentBitemFuncNo><ItemPosX>200</ItemPosX><ItemPosY>280</ItemPosY>"
                      "</Item>\n<Item><ItemType>Arrow</ItemType><StartLineLabelId>1</StartLineLabelId>"
                      "<StartItemBlockNo>0</StartItemBlockNo><EndItemBlockNo>11</EndItemBlockNo>"
                      "<InpConnectPoint>0</InpConnectPoint><OutConnectPoint>0</OutConnectPoint></Item>\n")
        << QStringLiteral("sub/other.kvo: the line label at 200, 280 feeding block 11 stands for no block");
}

// A diagram in a subfolder of the project is named with its folder in Build's refusals,
// as in every other line about it.
void TestShellBuildImage::refusalNamesADiagramWithItsFolder()
{
    QFETCH(QByteArray, items);
    QFETCH(QString, refusal);
    QByteArray other = blankDiagram();
    other.replace("    </ItemList>", items + "    </ItemList>");
    const PlantProject plant(*m_host, QStringLiteral("subrefusal%1").arg(QTest::currentDataTag()).remove(QLatin1Char(' ')),
                             {{QStringLiteral("sub/other.kvo"), other}}, PlantProject::NotShown);
    QVERIFY(plant.isReady());
    QStringList output;
    QVERIFY(buildImage(plant.project, &output).isEmpty());
    const QString said = output.join(QLatin1Char('\n'));
    QVERIFY2(said.contains(QStringLiteral("> ") + QDir::toNativeSeparators(refusal)), qPrintable(said));
}

QTEST_MAIN(TestShellBuildImage)
#include "tst_shell_buildimage.moc"

// A pack whose own diagram places a pack is refused where it is placed, where a diagram
// holding it opens and at Build, each naming why: its file is there and reads.
void TestShellBuildImage::packInsideAPackIsRefusedForWhatItIs()
{
    PlantProject plant(*m_host, QStringLiteral("nested"),
                       {PlantProject::packsFixture(QStringLiteral("main.kvo"), QStringLiteral("packinpackpage.kvo")),
                        PlantProject::pumpPack(),
                        PlantProject::packsFixture(QStringLiteral("lib/outer.skvo"),
                                                   QStringLiteral("packinpack.skvo"))},
                       PlantProject::NotShown);
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QString main = plant.main;
    const QString outer = QDir::toNativeSeparators(plant.folder + QStringLiteral("/lib/outer.skvo"));
    const QString reason =
        QStringLiteral("%1 holds a block pack itself; a block pack cannot be placed inside another.").arg(outer);

    // Build, with the diagram closed and shown, names the pack and the reason; nothing is written.
    const QString refusal = QStringLiteral("> main.kvo: the block pack outer0 is refused: ") + reason;
    for (bool shown : {false, true}) {
        UserPrompt::clearRecorded();
        if (shown) {
            QVERIFY(m_host->showDiagram(main));
            QCOMPARE(UserPrompt::recorded().size(), 1);
            const UserPrompt::Record box = UserPrompt::recorded().first();
            QCOMPARE(box.text, QStringLiteral("BlockPack Inserting Error. Error Code: 13"));
            QVERIFY2(box.informativeText.contains(reason + QStringLiteral(" outer0 and its links are kept")),
                     qPrintable(box.informativeText));
            QVERIFY2(!box.informativeText.contains(QStringLiteral("cannot be read")), qPrintable(box.informativeText));
        }
        QStringList lines;
        QVERIFY(buildImage(project, &lines).isEmpty());
        QVERIFY2(lines.contains(refusal), qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines.filter(QStringLiteral("outer")).size(), 1);
        QCOMPARE(lines.last(), QStringLiteral("> Build failed (image format 18): the problem listed above; nothing "
                                              "was written."));
    }

    // Chosen from the BlockPacks list and placed with a click: refused for the same reason.
    Nodewright *editor = ShellHost::openDiagram(main);
    QVERIFY(editor);
    UserPrompt::clearRecorded();
    QVERIFY(!placePack(editor, QStringLiteral("outer.skvo"), QPointF(700, 400)));
    QCOMPARE(UserPrompt::recorded().size(), 1);
    const UserPrompt::Record box = UserPrompt::recorded().first();
    QCOMPARE(box.text, QStringLiteral("BlockPack Inserting Error. Error Code: 13"));
    QVERIFY2(box.informativeText.endsWith(QStringLiteral("\n") + reason), qPrintable(box.informativeText));
    QVERIFY2(!box.informativeText.contains(QStringLiteral("cannot be read")), qPrintable(box.informativeText));
}

namespace {
// A block of a diagram file with no name of its own.
QByteArray plainBlock(int type, int category, int options, int number, int local, const QByteArray &line, int x, int y)
{
    return QStringLiteral("<Item><ItemType>BaseItem</ItemType><BlockType>%1</BlockType><customBlockName></customBlockName>"
                          "<BlockCategory>%2</BlockCategory><Options>%3</Options><LcdMenuDurum>0</LcdMenuDurum>"
                          "<ItemName></ItemName><ContactCoilType>0</ContactCoilType><FunctionNo>%4</FunctionNo>"
                          "<LocalBlockNo>%5</LocalBlockNo><Notes></Notes><LineDescription>%6</LineDescription>"
                          "<CcBlock_number>-1</CcBlock_number><CcInputs></CcInputs><ItemPosX>%7</ItemPosX>"
                          "<ItemPosY>%8</ItemPosY></Item>\n")
        .arg(type).arg(category).arg(options).arg(number).arg(local).arg(QString::fromUtf8(line)).arg(x).arg(y)
        .toUtf8();
}

// A line label (id) naming a block, at x, y, and its link into input 0 of the fed block.
QByteArray labelFeeding(int id, int named, int x, int y, int fed)
{
    return QStringLiteral("<Item><ItemType>LineLabelWidget</ItemType><LineLabelId>%1</LineLabelId>"
                          "<ParentBitemFuncNo>%2</ParentBitemFuncNo><ItemPosX>%3</ItemPosX><ItemPosY>%4</ItemPosY>"
                          "</Item>\n<Item><ItemType>Arrow</ItemType><StartLineLabelId>%1</StartLineLabelId>"
                          "<StartItemBlockNo>%2</StartItemBlockNo><EndItemBlockNo>%5</EndItemBlockNo>"
                          "<InpConnectPoint>0</InpConnectPoint><OutConnectPoint>0</OutConnectPoint></Item>\n")
        .arg(id).arg(named).arg(x).arg(y).arg(fed)
        .toUtf8();
}

QByteArray diagramHolding(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile>\n<DiagramVersion>18.0.04</DiagramVersion>"
           "<ItemList>\n" + items + "</ItemList>\n<Scene><SceneRectWidth>1700</SceneRectWidth>"
           "<SceneRectHeight>1200</SceneRectHeight><ItemCount>0</ItemCount></Scene></DiagramFile>\n";
}
} // namespace

void TestShellBuildImage::clashingDiagramTakesItsLabelsAlong_data()
{
    QTest::addColumn<int>("own"); // the page's first NOT
    QTest::newRow("its NOT clashes with DI0") << 0;
    QTest::newRow("no block clashes") << 20;
}

// A diagram from elsewhere, added with Add Existing Files: a line label naming its NOT,
// which clashes with DI0 of the project's main.kvo (or not), follows the NOT to its new
// number, and the Output line says so. Its label naming block 3 (main.kvo's NOT here,
// none of its own blocks) stood for another diagram's block where it came from: the
// Output names it, and it is left without a block, so Build refuses it. The label
// deleted with the Delete key and the page saved, Build feeds the first NOT of the page
// from its own one and the second from nothing; the saved copy names the new number.
void TestShellBuildImage::clashingDiagramTakesItsLabelsAlong()
{
    QFETCH(int, own);
    const QByteArray main = diagramHolding(plainBlock(28, 12, 0, 0, 0, "#DI0", 100, 100)
                                           + plainBlock(1, 2, 4096, 3, -1, "#N3", 300, 100));
    PlantProject plant(*m_host, QStringLiteral("labelsalong%1").arg(own), {{QStringLiteral("main.kvo"), main}},
                       PlantProject::NotShown);
    QVERIFY(plant.isReady());
    LumaflwProject *project = plant.project;
    const QByteArray pageBytes = diagramHolding(plainBlock(1, 2, 4096, own, -1, "#P0", 100, 100)
                                                + plainBlock(1, 2, 4096, 11, -1, "", 420, 260)
                                                + plainBlock(1, 2, 4096, 12, -1, "", 420, 560)
                                                + labelFeeding(1, own, 200, 280, 11) + labelFeeding(2, 3, 200, 580, 12));
    const QString page = m_host->write(QStringLiteral("labelsalong%1-other/page.kvo").arg(own), pageBytes);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    addExistingFiles(project, {page});
    if (QTest::currentTestFailed())
        return;
    UserPrompt::clearRecorded(); // the file dialog
    const QStringList lines = outputLines(written);
    int renumbered = own;
    if (own == 0) {
        const QStringList telling =
            lines.filter(QStringLiteral("page.kvo: numbers that clashed in the project were changed: "));
        QVERIFY2(telling.size() == 1, qPrintable(lines.join(QLatin1Char('\n'))));
        const QRegularExpressionMatch moved =
            QRegularExpression(QStringLiteral("block 0 becomes (\\d+) with its line label at 200, 280"))
                .match(telling.first());
        QVERIFY2(moved.hasMatch(), qPrintable(telling.first()));
        renumbered = moved.captured(1).toInt();
        QVERIFY(renumbered != 0 && renumbered != 3);
    }
    const QStringList letGo = lines.filter(QStringLiteral(
        "page.kvo: the line label at 200, 580 names block 3, which none of its blocks had; it is left without a block "
        "(\"No Reference\") until it is bound."));
    QVERIFY2(letGo.size() == 1, qPrintable(lines.join(QLatin1Char('\n'))));

    QStringList refused;
    QVERIFY(buildImage(project, &refused).isEmpty());
    QVERIFY2(refused.join(QLatin1Char('\n')).contains(QStringLiteral("feeding block 12 stands for no block")),
             qPrintable(refused.join(QLatin1Char('\n'))));

    Nodewright *editor = m_host->showDiagram(plant.folder + QStringLiteral("/page.kvo"));
    QVERIFY(editor);
    LineLabelWidget *label = editor->scene()->findLineLabel(2);
    QVERIFY(label);
    QVERIFY(!label->isBound());
    QCOMPARE(label->text(), QStringLiteral("No Reference"));
    QCOMPARE(editor->scene()->findBlockItem(0, 12, 0)->loadData()->getInput(0), quint16(0xFFFF));
    QVERIFY(editor->scene()->findLineLabel(1)->isBound());
    deleteWithKey(editor, label);
    if (QTest::currentTestFailed())
        return;
    Core::EditorManager::activateEditor(editor);
    ShellHost::commandAction(Core::Constants::SAVE)->trigger();

    const QMap<int, Frame> frames = readFrames(buildImage(project));
    QCOMPARE(frames.value(0).type, 28);
    QCOMPARE(frames.value(renumbered).type, 1);
    QCOMPARE(frames.value(11).inputs.value(0), renumbered);
    QCOMPARE(frames.value(12).inputs.value(0), 0xFFFF);
    const QByteArray saved = fileBytes(plant.folder + QStringLiteral("/page.kvo"));
    QVERIFY2(saved.contains(QStringLiteral("<ParentBitemFuncNo>%1</ParentBitemFuncNo>").arg(renumbered).toUtf8()),
             saved.constData());
}
