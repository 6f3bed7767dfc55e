#include "droplink.h"
#include "imageframes.h"
#include "shellfixture.h"

#include "scene/arrow.h"
#include "scene/baseitem.h"
#include "scene/blockpackblock.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/portwidget.h"
#include "shell/blockpacksidebar.h"
#include "shell/blockpacksidebarwidgetfactory.h"

#include "blockdialogs/childitem.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/projecterrorcheck.h"

#include <coreplugin/modemanager.h>
#include <extensionsystem/pluginmanager.h>
#include <projectexplorer/projectnodes.h>
#include <projectexplorer/projecttreewidget.h>

#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMenu>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

constexpr int NotGate = 1;
constexpr int TxPackage = 109;
constexpr int GateItemBase = 1001;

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
    void packNumbersIgnoreTheHashSeed();
    void olderPackLinksAreKept();
    void diagramBroughtInKeepsItsPackLinks_data();
    void diagramBroughtInKeepsItsPackLinks();
    void everyPlaceableTypeBuildsTheSameImage();
    void typedMessageBuildsAsReadBack();
    void packPlacedTwiceRaisesNoLabelAlarm();

private:
    MainWidget *mainOf(Nodewright *editor) const { return editor->editorWidget()->mainWidget(); }
    Nodewright *openShown(const QString &path);
    // A click on the viewport at a scene position, the view scrolled to show it.
    void clickAt(Nodewright *editor, const QPointF &scenePosition);
    // The pack chosen from the BlockPacks list and placed with a click.
    BlockPackBlock *placePack(Nodewright *editor, const QString &fileName, const QPointF &position);
    // The gate chosen in the block tree and placed with a click.
    BaseItem *placeGate(Nodewright *editor, QTreeWidget *tree, int type, const QPointF &position);
    // The host's Build; the image it leaves.
    QByteArray build(LumaflwProject *project);
    LumaflwProject *reopen(LumaflwProject *project);
    // Builds with the diagram at path closed, after reopening the project (project then
    // points at it) and with the diagram shown again: where an image differs from the
    // one built open; empty when none does.
    QString differenceFromOpen(LumaflwProject **project, const QByteArray &open, const QString &path);
    QString differenceFromOpen(LumaflwProject **project, const QByteArray &open, const QStringList &paths);
    // Files added through the project tree's "Add Existing Files...".
    void addExistingFiles(LumaflwProject *project, const QStringList &files);
    // The selected item removed with the Delete key, as a user does.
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
    UserPrompt::startRecording();
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
}

void TestShellBuildImage::cleanup()
{
    if (ProjectErrorCheck *check = ProjectErrorCheck::current())
        check->close();
    ShellHost::closeEverything();
    UserPrompt::stopRecording();
}

Nodewright *TestShellBuildImage::openShown(const QString &path)
{
    Nodewright *editor = ShellHost::openDiagram(path);
    if (!editor)
        return nullptr;
    m_host->window->resize(1400, 900);
    m_host->window->show();
    if (!QTest::qWaitForWindowExposed(m_host->window.get()))
        return nullptr;
    Core::EditorManager::activateEditor(editor);
    return editor;
}

void TestShellBuildImage::clickAt(Nodewright *editor, const QPointF &scenePosition)
{
    QGraphicsView *view = mainOf(editor)->view();
    view->ensureVisible(QRectF(scenePosition, QSizeF(1, 1)), 20, 20);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(scenePosition));
}

BlockPackBlock *TestShellBuildImage::placePack(Nodewright *editor, const QString &fileName,
                                               const QPointF &position)
{
    std::unique_ptr<BlockPackSidebar> sidebar(static_cast<BlockPackSidebar *>(
        ExtensionSystem::PluginManager::getObject<BlockPackSidebarWidgetFactory>()->createWidget().widget));
    const QList<QListWidgetItem *> found = sidebar->listWidget()->findItems(fileName, Qt::MatchExactly);
    if (found.size() != 1)
        return nullptr;
    const QList<QGraphicsItem *> before = editor->scene()->packBlockItems();
    emit sidebar->listWidget()->itemPressed(found.first());
    clickAt(editor, position);
    for (QGraphicsItem *item : editor->scene()->packBlockItems())
        if (!before.contains(item))
            return static_cast<BlockPackBlock *>(item);
    return nullptr;
}

BaseItem *TestShellBuildImage::placeGate(Nodewright *editor, QTreeWidget *tree, int type, const QPointF &position)
{
    QTreeWidgetItem *gate = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && !gate; ++it)
        if ((*it)->type() == type + GateItemBase)
            gate = *it;
    if (!gate)
        return nullptr;
    const QList<BaseItem *> before = editor->scene()->blockItems();
    emit tree->itemClicked(gate, 0);
    clickAt(editor, position);
    for (BaseItem *item : editor->scene()->blockItems())
        if (!before.contains(item))
            return item;
    return nullptr;
}

QByteArray TestShellBuildImage::build(LumaflwProject *project)
{
    QFile::remove(project->projectBinaryPath());
    ProjectExplorer::SessionManager::setStartupProject(project);
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    return fileBytes(project->projectBinaryPath());
}

LumaflwProject *TestShellBuildImage::reopen(LumaflwProject *project)
{
    const QString projectFile = project->projectFilePath();
    if (!Core::EditorManager::closeAllEditors(false))
        return nullptr;
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
    return ShellHost::openProjectFile(projectFile);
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
    QString difference = firstDifference(open, build(*project));
    if (!difference.isEmpty())
        return QStringLiteral("closed: ") + difference;
    // The project opened again, then its diagram.
    *project = reopen(*project);
    if (!*project)
        return QStringLiteral("the project did not open again");
    difference = firstDifference(open, build(*project));
    if (!difference.isEmpty())
        return QStringLiteral("reopened: ") + difference;
    for (const QString &path : paths)
        if (!openShown(path))
            return QStringLiteral("%1 did not open again").arg(QFileInfo(path).fileName());
    difference = firstDifference(open, build(*project));
    return difference.isEmpty() ? QString() : QStringLiteral("reopened and shown: ") + difference;
}

void TestShellBuildImage::deleteWithKey(Nodewright *editor, QGraphicsItem *item)
{
    m_host->window->activateWindow();
    QApplication::setActiveWindow(m_host->window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_host->window.get()));
    Core::EditorManager::activateEditor(editor);
    clickAt(editor, item->sceneBoundingRect().center());
    QCOMPARE(editor->scene()->selectedItems(), QList<QGraphicsItem *>{item});
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_Delete);
    QVERIFY(!editor->scene()->items().contains(item));
}

// Two instances of one pack: each instance's links reach its own inner gate, in the
// image built with the diagram open, closed, and after the project is opened again.
void TestShellBuildImage::packInstancesKeepTheirOwnLinks()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("twopumps"));
    QVERIFY(project);
    const QString folder = QFileInfo(project->projectFilePath()).absolutePath();
    m_host->write(QStringLiteral("twopumps/lib/pump.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo")));
    Nodewright *editor = openShown(folder + QStringLiteral("/main.kvo"));
    QVERIFY(editor);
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
    const QByteArray open = build(project);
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
    const QString difference = differenceFromOpen(&project, open, folder + QStringLiteral("/main.kvo"));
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
    const QString name = QStringLiteral("numbering%1").arg(sequence);
    const QString projectFile = m_host->copyProject(QStringLiteral("plant"), name);
    m_host->write(name + QStringLiteral("/lib/pump.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo")));
    const QString second = m_host->write(name + QStringLiteral("/second.kvo"), blankDiagram());
    {
        QFile file(projectFile);
        QVERIFY(file.open(QIODevice::Append));
        file.write("KVO_FILES += second.kvo\n");
    }
    LumaflwProject *project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    const QString main = QFileInfo(projectFile).absolutePath() + QStringLiteral("/main.kvo");
    Nodewright *editor = openShown(main);
    QVERIFY(editor);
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
        Nodewright *other = openShown(second);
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
    const QByteArray open = build(project);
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

// The numbering test run again under other hash seeds builds the same images: no hash
// order reaches the numbers.
void TestShellBuildImage::packNumbersIgnoreTheHashSeed()
{
    if (qEnvironmentVariableIsSet("QT_HASH_SEED"))
        QSKIP("run by this test under a seed of its own");
    static const QRegularExpression imageLine(QStringLiteral("packNumbersFollowTheFiles\\((.*)\\) image ([0-9a-f]+)"));
    QMap<QString, QString> first;
    for (const char *seed : {"0", "1", "7"}) {
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_HASH_SEED"), QLatin1String(seed));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("packNumbersFollowTheFiles")});
        QVERIFY(run.waitForFinished(300000));
        const QString output = QString::fromLocal8Bit(run.readAll());
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                 qPrintable(QStringLiteral("seed %1:\n%2").arg(QLatin1String(seed), output)));
        QMap<QString, QString> images;
        for (auto it = imageLine.globalMatch(output); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            images.insert(match.captured(1), match.captured(2));
        }
        QCOMPARE(images.size(), 3);
        if (first.isEmpty())
            first = images;
        QCOMPARE(images, first);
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
    for (const QString &file : files)
        QVERIFY2(project->kvoFiles().contains(QDir::cleanPath(file)), qPrintable(file));
}

// A diagram written before links from a pack's output carried the pack's fields: the
// links reach the packs' outputs when built closed and open, survive an edit and a
// save, and are written with the fields.
void TestShellBuildImage::olderPackLinksAreKept()
{
    const QString projectFile = m_host->copyProject(QStringLiteral("plant"), QStringLiteral("older"));
    const QString main = m_host->write(QStringLiteral("older/main.kvo"), ShellHost::fixture(QStringLiteral("packs/olderlinks.kvo")));
    m_host->write(QStringLiteral("older/lib/pump.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo")));
    LumaflwProject *project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);

    const QByteArray closed = build(project);
    QVERIFY2(!closed.isEmpty(), qPrintable(recordedTexts()));
    // pump0's gate: DI0 -> gate -> NOT 20; pump1's: DI1 -> gate -> NOT 21.
    const QMap<int, Frame> frames = readFrames(closed);
    const int gate0 = frames.value(20).inputs.value(0);
    const int gate1 = frames.value(21).inputs.value(0);
    QVERIFY(frames.contains(gate0) && frames.contains(gate1) && gate0 != gate1);
    QCOMPARE(frames.value(gate0).inputs.value(0), 5);
    QCOMPARE(frames.value(gate1).inputs.value(0), 6);

    UserPrompt::clearRecorded();
    Nodewright *editor = openShown(main);
    QVERIFY(editor);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
    const QList<QGraphicsItem *> packs = editor->scene()->packBlockItems();
    QCOMPARE(packs.size(), 2);
    for (QGraphicsItem *item : packs) {
        auto *pack = static_cast<BlockPackBlock *>(item);
        QCOMPARE(pack->inputPort(0)->arrows().size(), 1);
        QCOMPARE(pack->outputPort(0)->arrows().size(), 1);
    }
    QCOMPARE(firstDifference(closed, build(project)), QString());

    // An edit and the save the build makes.
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    BaseItem *added = placeGate(editor, &tree, NotGate, QPointF(300, 600));
    QVERIFY(added);
    QVERIFY(editor->document()->isModified());
    const QByteArray edited = build(project);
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

void TestShellBuildImage::diagramBroughtInKeepsItsPackLinks_data()
{
    QTest::addColumn<bool>("copiedPage");
    QTest::addColumn<QString>("instance");     // the name the brought pack takes
    QTest::addColumn<QStringList>("refusals"); // the build's lines until the page is saved
    QTest::newRow("from another project") << false << "valve0"
                                          << QStringList{"Block pack number 35000 is used in main.kvo and in page.kvo."};
    QTest::newRow("a copied page") << true << "pump1"
                                   << QStringList{"Block pack number 35000 is used in main.kvo and in page.kvo.",
                                                  "Block pack pump0 is used in main.kvo and in page.kvo."};
}

// A diagram whose pack has the number (and, copied, the name) of this project's pack,
// added through the project tree: Build refuses it closed and open, naming both files;
// opened, it keeps every link; saved, it builds, each pack wired as shown.
void TestShellBuildImage::diagramBroughtInKeepsItsPackLinks()
{
    QFETCH(bool, copiedPage);
    QFETCH(QString, instance);
    QFETCH(QStringList, refusals);
    const QString name = copiedPage ? QStringLiteral("copied") : QStringLiteral("brought");
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), name);
    QVERIFY(project);
    const QString folder = QFileInfo(project->projectFilePath()).absolutePath();
    m_host->write(name + QStringLiteral("/lib/pump.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo")));
    m_host->write(name + QStringLiteral("/lib/valve.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo")));
    const QString main = folder + QStringLiteral("/main.kvo");
    Nodewright *editor = openShown(main);
    QVERIFY(editor);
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
    QVERIFY(!build(project).isEmpty());
    QVERIFY(Core::EditorManager::closeAllEditors(false));

    // The page, from elsewhere or a copy of main.kvo, kept in a folder of its own.
    const QString page = copiedPage ? m_host->write(name + QStringLiteral("-other/page.kvo"), fileBytes(main))
                                    : m_host->write(name + QStringLiteral("-other/page.kvo"),
                                                    ShellHost::fixture(QStringLiteral("packs/valvepage.kvo")));
    m_host->write(name + QStringLiteral("-other/lib/pump.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo")));
    m_host->write(name + QStringLiteral("-other/lib/valve.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo")));
    addExistingFiles(project, {page});
    if (QTest::currentTestFailed())
        return;
    const QByteArray pageBytes = fileBytes(page);

    // Refused closed and open, as long as the files clash.
    QStringList output;
    const QMetaObject::Connection collecting = connect(project->core(), &LumaflwProjectCore::outputLine, this,
                                                       [&output](const QString &line) { output.append(line); });
    UserPrompt::clearRecorded();
    for (bool open : {false, true}) {
        QVERIFY(!open || openShown(page));
        output.clear();
        QVERIFY(build(project).isEmpty());
        for (const QString &line : qAsConst(refusals))
            QVERIFY2(output.filter(line).size() == 1, qPrintable(output.join(QLatin1Char('\n'))));
    }
    disconnect(collecting);
    QCOMPARE(fileBytes(page), pageBytes);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));

    // Open, the brought pack has its own name and number and keeps both links.
    Nodewright *shown = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    QVERIFY(shown);
    BlockPackBlock *brought = nullptr;
    for (QGraphicsItem *item : shown->scene()->packBlockItems())
        if (static_cast<BlockPackBlock *>(item)->customBlockName() == instance)
            brought = static_cast<BlockPackBlock *>(item);
    QVERIFY(brought);
    QVERIFY(brought->blockNo() != 35000);
    QCOMPARE(brought->inputPort(0)->arrows().size(), 1);
    QCOMPARE(brought->outputPort(0)->arrows().size(), 1);
    const int feeder = brought->inputPort(0)->arrows().first()->startBlock()->blockNo();
    const int fed = brought->outputPort(0)->arrows().first()->endBlock()->blockNo();
    const int gate = brought->inputPort(0)->blockNo();
    const int broughtNumber = brought->blockNo();
    QVERIFY(gate != gate0);

    // An edit and the save the build makes: the page no longer clashes and is built.
    QTreeWidget pageTree;
    mainOf(shown)->initGateTreeWidget(&pageTree);
    QVERIFY(placeGate(shown, &pageTree, NotGate, QPointF(300, 700)));
    const QByteArray open = build(project);
    QVERIFY2(!open.isEmpty(), qPrintable(recordedTexts()));
    QVERIFY(fileBytes(page).contains(QStringLiteral("<FunctionNo>%1</FunctionNo>").arg(broughtNumber).toUtf8()));
    const QMap<int, Frame> frames = readFrames(open);
    QCOMPARE(frames.value(gate0).inputs.value(0), 5);
    QCOMPARE(frames.value(xNumber).inputs.value(0), gate0);
    QCOMPARE(frames.value(gate).inputs.value(0), feeder);
    QCOMPARE(frames.value(fed).inputs.value(0), gate);
    const QString difference = differenceFromOpen(&project, open, page);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(recordedTexts()));
}

// One block of every type the block tree offers, placed with clicks: the image is the
// same byte for byte however the project was reached.
void TestShellBuildImage::everyPlaceableTypeBuildsTheSameImage()
{
    // A device with every kind of I/O, a modem and a DALI module: the tree offers every gate.
    const QString projectFile = m_host->copyProject(QStringLiteral("plant"), QStringLiteral("everytype"));
    QFile settings(projectFile);
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QByteArray text = settings.readAll();
    settings.close();
    text.replace("MAIN_DEVICE = LFC-1610.E", "MAIN_DEVICE = LFC-2484.EG\nEXT_DEVICES = LFB-DALI2");
    QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(text);
    settings.close();
    LumaflwProject *project = ShellHost::openProjectFile(projectFile);
    QVERIFY(project);
    const QString path = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo");
    Nodewright *editor = openShown(path);
    QVERIFY(editor);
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

    const QByteArray open = build(project);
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
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("message"));
    QVERIFY(project);
    const QString path = QFileInfo(project->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo");
    Nodewright *editor = openShown(path);
    QVERIFY(editor);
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

    const QByteArray open = build(project);
    QVERIFY2(!open.isEmpty(), qPrintable(recordedTexts()));
    QCOMPARE(readFrames(open).value(number).record.mid(16, 64), QByteArray("AB").append(62, ' '));
    project = reopen(project);
    QVERIFY(project);
    const QString difference = firstDifference(open, build(project));
    QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("reopened: ") + difference));
}

namespace {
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
} // namespace

// One pack placed twice brings its inner gate's label twice, inside each instance: no
// alarm at Build or when the project opens. Labels the user gives twice still raise it.
void TestShellBuildImage::packPlacedTwiceRaisesNoLabelAlarm()
{
    LumaflwProject *project = m_host->openProject(QStringLiteral("plant"), QStringLiteral("labelalarm"));
    QVERIFY(project);
    const QString folder = QFileInfo(project->projectFilePath()).absolutePath();
    const QString path = folder + QStringLiteral("/main.kvo");
    m_host->write(QStringLiteral("labelalarm/lib/pump.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo")));
    Nodewright *editor = openShown(path);
    QVERIFY(editor);
    QVERIFY(placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 200)));
    QVERIFY(placePack(editor, QStringLiteral("pump.skvo"), QPointF(700, 400)));
    QVERIFY(!build(project).isEmpty());
    QCOMPARE(labelAlarm(), QList<int>());

    project = reopen(project);
    QVERIFY(project);
    QCOMPARE(labelAlarm(), QList<int>());
    QVERIFY(!build(project).isEmpty());
    QCOMPARE(labelAlarm(), QList<int>());

    // Two gates the user labels alike.
    editor = openShown(path);
    QVERIFY(editor);
    QTreeWidget tree;
    mainOf(editor)->initGateTreeWidget(&tree);
    BaseItem *x = placeGate(editor, &tree, NotGate, QPointF(1000, 200));
    BaseItem *y = placeGate(editor, &tree, NotGate, QPointF(1000, 400));
    QVERIFY(x && y);
    x->setLineDescription(QStringLiteral("Tank"));
    y->setLineDescription(QStringLiteral("tank"));
    build(project);
    QList<int> twice{x->blockNo(), y->blockNo()};
    std::sort(twice.begin(), twice.end());
    QCOMPARE(labelAlarm(), twice);
}

QTEST_MAIN(TestShellBuildImage)
#include "tst_shell_buildimage.moc"
