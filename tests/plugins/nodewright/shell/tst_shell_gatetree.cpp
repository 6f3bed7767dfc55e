/*
 * Checks that a tree widget filled by initGateTreeWidget() files the catalogue's gates under the
 * right categories, and that the "Add Block" menu, the device limits, ladder projects and clicks
 * agree with it. One host and one plant project serve the whole run; each test opens the plant
 * diagram afresh, fills a local tree and compares it with the menu, the block number manager or
 * the scene. Gate items and their menu actions share one number, the gate type plus 1001, which
 * ties the checks together.
 */
#include "shellfixture.h"

#include "scene/editorscene.h"
#include "shell/gatecategory.h"

#include "model/blocknomanager.h"
#include "model/gateconfigreader.h"
#include "model/genericgatedata.h"

#include <coreplugin/modemanager.h>

#include <QButtonGroup>
#include <QMenu>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Walks the whole tree, children included, and returns the first item whose type is the gate type
// plus 1001, so gate 0 is found as 1001 and gate 1 as 1002. Null means the gate is filed nowhere,
// a result gateFiling() relies on.
QTreeWidgetItem *gateItem(QTreeWidget *tree, int type)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->type() == type + 1001)
            return *it;
    return nullptr;
}

} // namespace

// The block tree on the real gate catalogue, and the "Add Block" menu beside it.
class TestShellGateTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void categories();
    void gateFiling_data();
    void gateFiling();
    void addBlockMenuFollowsTheTree();
    void deviceLimitsDisable();
    void ladderHidesPhysicalIo_data();
    void ladderHidesPhysicalIo();
    void clicks();

private:
    Nodewright *openPlant();
    std::unique_ptr<ShellHost> m_host;
    // Set once in initTestCase() and not owned through this pointer; openPlant() needs it only to
    // find the project's folder.
    LumaflwProject *m_plant = nullptr;
};

void TestShellGateTree::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    m_plant = m_host->openProject(QStringLiteral("plant"), QStringLiteral("plant"));
    // A failure here makes Qt Test skip the test functions, so openPlant() can use m_plant without
    // checking it.
    QVERIFY(m_plant);
}

void TestShellGateTree::cleanupTestCase()
{
    m_host.reset();
}

void TestShellGateTree::init()
{
    UserPrompt::startRecording();
}

void TestShellGateTree::cleanup()
{
    // Editors close while prompts are still being recorded, hence before stopRecording(). The
    // project stays open for the next test.
    Core::EditorManager::closeAllEditors(false);
    UserPrompt::stopRecording();
}

Nodewright *TestShellGateTree::openPlant()
{
    return ShellHost::openDiagram(QFileInfo(m_plant->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo"));
}

void TestShellGateTree::categories()
{
    Nodewright *editor = openPlant();
    QVERIFY(editor);
    QTreeWidget tree;
    editor->editorWidget()->mainWidget()->initGateTreeWidget(&tree);
    QCOMPARE(tree.topLevelItemCount(), 25);
    QStringList names;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        names.append(tree.topLevelItem(i)->text(0));
    // The literal names pin a few positions on their own; the comparison with
    // GateCategory::names() below would still pass if the list and the tree changed together.
    QCOMPARE(names.first(), QStringLiteral("Physical I/O Blocks"));
    QCOMPARE(names.at(2), QStringLiteral("Calibrator Blocks"));
    QCOMPARE(names.at(7), QStringLiteral("Data/Event Recording Blocks"));
    QCOMPARE(names.last(), QStringLiteral("DALI Blocks"));
    QCOMPARE(names, GateCategory::names());
    // Each gate item carries its menu action; items and actions agree.
    QTreeWidgetItem *and3 = gateItem(&tree, 1);
    QVERIFY(and3);
    // The action travels in the item's user data as a void pointer, so the cast is unchecked:
    // whatever fills the tree must store exactly a QAction pointer there.
    auto *action = static_cast<QAction *>(and3->data(0, Qt::UserRole).value<void *>());
    QVERIFY(action);
    QCOMPARE(action->data().toInt(), 1002);
    QCOMPARE(action->text(), and3->text(0));
    QCOMPARE(and3->toolTip(0), and3->text(0));
}

void TestShellGateTree::gateFiling_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("category");
    QTest::newRow("edge gate") << 0 << "Logic Blocks";
    QTest::newRow("digital input") << 28 << "Physical I/O Blocks";
    QTest::newRow("slope calibrator") << 24 << "Calibrator Blocks";
    QTest::newRow("on-delay") << 17 << "Delay/Pulse Timers";
    QTest::newRow("pulse generator") << 22 << "Delay/Pulse Timers";
    QTest::newRow("word comparator") << 16 << "Math Operations Blocks";
    QTest::newRow("analog math") << 26 << "Math Operations Blocks";
    QTest::newRow("hysteresis") << 27 << "Controller Blocks";
    QTest::newRow("analog ramp") << 36 << "Controller Blocks";
    QTest::newRow("first scan") << 80 << "System Blocks";
    QTest::newRow("gsm quality") << 112 << "GSM Blocks";
    QTest::newRow("yearly timer") << 54 << "Calender Blocks";
    // An empty category means the gate must not be offered at all, neither in the tree nor in the
    // menu.
    QTest::newRow("unused timer") << 40 << "";
    QTest::newRow("unused weekly") << 41 << "";
    QTest::newRow("not active") << 65 << "";
    QTest::newRow("ladder or") << 133 << "";
}

void TestShellGateTree::gateFiling()
{
    QFETCH(int, type);
    QFETCH(QString, category);
    Nodewright *editor = openPlant();
    QTreeWidget tree;
    editor->editorWidget()->mainWidget()->initGateTreeWidget(&tree);
    QTreeWidgetItem *item = gateItem(&tree, type);
    if (category.isEmpty()) {
        QVERIFY(!item);
        // Filling the tree fills the menu too, so a gate left out of one must be missing from the
        // other: for type 40 no action may carry 1041.
        for (QAction *sub : editor->editorWidget()->mainWidget()->addBlockMenu()->actions())
            for (QAction *action : sub->menu()->actions())
                QVERIFY(action->data().toInt() != type + 1001);
        return;
    }
    QVERIFY(item);
    QCOMPARE(item->parent()->text(0), category);
    const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(type);
    QCOMPARE(item->text(0), gate->blockName);
}

void TestShellGateTree::addBlockMenuFollowsTheTree()
{
    Nodewright *editor = openPlant();
    MainWidget *widget = editor->editorWidget()->mainWidget();
    QTreeWidget tree;
    widget->initGateTreeWidget(&tree);
    widget->initGateTreeWidget(&tree);
    // Filled twice, one "Add Block" menu, right before Paste.
    QStringList titles;
    // Separators are kept as "|" so that positions count them: a separator between "Add Block" and
    // "Paste" would break the adjacency check below.
    for (QAction *action : widget->backgroundMenu()->actions())
        titles.append(action->isSeparator() ? QStringLiteral("|") : action->text());
    QCOMPARE(titles.count(QStringLiteral("Add Block")), 1);
    QCOMPARE(titles.indexOf(QStringLiteral("Add Block")) + 1, titles.indexOf(QStringLiteral("Paste")));
    QCOMPARE(widget->addBlockMenu()->actions().size(), 25);
    QMenu *timers = widget->addBlockMenu()->actions().at(3)->menu();
    QCOMPARE(timers->title(), QStringLiteral("Delay/Pulse Timers"));
    QVERIFY(timers->isTearOffEnabled());
}

void TestShellGateTree::deviceLimitsDisable()
{
    Nodewright *editor = openPlant();
    MainWidget *widget = editor->editorWidget()->mainWidget();
    QTreeWidget tree;
    widget->initGateTreeWidget(&tree);
    BlockNoManager *numbers = widget->scene()->blockNoManager();
    int disabled = 0;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        // Types below 1001 are category rows; subtracting 1001 from them would give a negative
        // gate type.
        if ((*it)->type() < 1001)
            continue;
        const bool none = numbers->maxPossibleCount((*it)->type() - 1001) == 0;
        QCOMPARE((*it)->isDisabled(), none);
        auto *action = static_cast<QAction *>((*it)->data(0, Qt::UserRole).value<void *>());
        QCOMPARE(action->isEnabled(), !none);
        // Adds 1 for each gate the device does not allow. Were the total zero, the comparisons
        // above would never have seen a disabled gate, which the check after the loop rules out.
        disabled += none;
    }
    QVERIFY2(disabled > 0, "the fixture's device allows every gate");
    // The update gives the same answer, the Edge Gate (item type 1001) included.
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        (*it)->setDisabled(false);
    // Every item was just enabled by hand, so a disabled one from here on can only be the work of
    // this update.
    widget->updateGateTypesTreeWidget(&tree);
    QCOMPARE(gateItem(&tree, 0)->isDisabled(), numbers->maxPossibleCount(0) == 0);
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if ((*it)->type() >= 1001)
            QCOMPARE((*it)->isDisabled(), numbers->maxPossibleCount((*it)->type() - 1001) == 0);
}

void TestShellGateTree::ladderHidesPhysicalIo_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("function blocks") << "plant" << false;
    QTest::newRow("ladder") << "rungs" << true;
}

void TestShellGateTree::ladderHidesPhysicalIo()
{
    QFETCH(QString, fixture);
    QFETCH(bool, hidden);
    // The prefix gives each row a project folder of its own, such as "ioplant", apart from the
    // shared "plant" one.
    LumaflwProject *project = m_host->openProject(fixture, QStringLiteral("io") + fixture);
    Nodewright *editor = ShellHost::openDiagram(QFileInfo(project->projectFilePath()).absolutePath()
                                                + QStringLiteral("/main.kvo"));
    QVERIFY(editor);
    QTreeWidget tree;
    editor->editorWidget()->mainWidget()->initGateTreeWidget(&tree);
    QCOMPARE(tree.topLevelItem(0)->isHidden(), hidden);
    // Shown by force, so that for the ladder row the update has to hide the category again rather
    // than find it hidden already.
    tree.topLevelItem(0)->setHidden(false);
    editor->editorWidget()->mainWidget()->updateGateTypesTreeWidget(&tree);
    QCOMPARE(tree.topLevelItem(0)->isHidden(), hidden);
    Core::EditorManager::closeAllEditors(false);
    // cleanup() closes editors only, so the project opened for this row is unloaded here, after
    // its diagram is closed.
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
}

void TestShellGateTree::clicks()
{
    Nodewright *editor = openPlant();
    MainWidget *widget = editor->editorWidget()->mainWidget();
    QTreeWidget tree;
    widget->initGateTreeWidget(&tree);
    BlockNoManager *numbers = widget->scene()->blockNoManager();
    QTreeWidgetItem *enabled = gateItem(&tree, 1);
    // The later clicks need a gate the device allows; a disabled one would leave the scene's mode
    // alone and prove nothing.
    QVERIFY(!enabled->isDisabled());

    // Another diagram in front: the click is not this editor's.
    Nodewright *other = ShellHost::openDiagram(m_host->write(QStringLiteral("other/x.kvo"),
                                                             ShellHost::fixture(QStringLiteral("plant/main.kvo"))));
    QVERIFY(other);
    // Starting from the Projects mode makes an unwanted switch to Edit visible.
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_PROJECT));
    emit tree.itemClicked(enabled, 0);
    // 3 is the mode the scene keeps until a gate is chosen; the last click below turns it to 0.
    QCOMPARE(widget->scene()->mode(), 3);
    QCOMPARE(Core::ModeManager::currentMode()->id(), Core::Id(Core::Constants::MODE_PROJECT));

    Core::EditorManager::activateEditor(editor);
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_PROJECT));
    // A category does nothing but switch to Edit.
    emit tree.itemClicked(tree.topLevelItem(1), 0);
    QCOMPARE(Core::ModeManager::currentMode()->id(), Core::Id(Core::Constants::MODE_EDIT));
    QCOMPARE(widget->scene()->mode(), 3);
    // A disabled gate does nothing.
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if ((*it)->type() >= 1001 && numbers->maxPossibleCount((*it)->type() - 1001) == 0) {
            // One disabled gate is enough; deviceLimitsDisable() makes sure that this project's
            // device has at least one.
            emit tree.itemClicked(*it, 0);
            break;
        }
    QCOMPARE(widget->scene()->mode(), 3);
    // A gate chooses the insert mode and the type.
    emit tree.itemClicked(enabled, 0);
    QCOMPARE(widget->scene()->mode(), 0);

    // "Add Block" inserts at the last context-menu position.
    const int before = widget->scene()->blockItems().size();
    // Triggering the action adds the block at once, with no click on the scene, unlike the tree
    // click above, which only prepares the insertion.
    static_cast<QAction *>(enabled->data(0, Qt::UserRole).value<void *>())->trigger();
    QCOMPARE(widget->scene()->blockItems().size(), before + 1);
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestShellGateTree)
#include "tst_shell_gatetree.moc"
