#include "droplink.h"
#include "imageframes.h"
#include "shellfixture.h"

#include "scene/baseitem.h"
#include "scene/blockpackblock.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/portwidget.h"
#include "shell/blockpacksidebar.h"
#include "shell/blockpacksidebarwidgetfactory.h"

#include "blockdialogs/childitem.h"
#include "project/projecterrorcheck.h"

#include <coreplugin/modemanager.h>
#include <extensionsystem/pluginmanager.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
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
    Core::ICore::openFiles({projectFile});
    return qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(projectFile));
}

QString TestShellBuildImage::differenceFromOpen(LumaflwProject **project, const QByteArray &open,
                                                const QString &path)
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
    if (!openShown(path))
        return QStringLiteral("the diagram did not open again");
    difference = firstDifference(open, build(*project));
    return difference.isEmpty() ? QString() : QStringLiteral("reopened and shown: ") + difference;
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
    Core::ICore::openFiles({projectFile});
    LumaflwProject *project = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(projectFile));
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
