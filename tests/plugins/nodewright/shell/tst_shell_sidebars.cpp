/*
 * Runs the plug-in's three navigation sidebars inside a live host and checks their contents, their
 * filters and their effect on the editor. One host and one project, opened in initTestCase, serve
 * all the tests, while cleanup closes the editors after each of them. The tests obtain a view
 * through its registered factory, read its tree or list, and drive it by setting the filter text
 * or emitting itemPressed. The startup project and the files a test writes are not put back, so
 * they carry over to later tests.
 */
#include "shellfixture.h"

#include "scene/baseitem.h"
#include "scene/blockpackfilesreader.h"
#include "scene/editorscene.h"
#include "shell/blockpacksidebar.h"
#include "shell/blockpacksidebarwidgetfactory.h"
#include "shell/gatetypessidebar.h"
#include "shell/gatetypessidebarwidgetfactory.h"
#include "shell/linelabelsidebar.h"
#include "shell/linelabelsidebarwidgetfactory.h"

#include <extensionsystem/pluginmanager.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Finds the factory in the plugin manager's object pool by type. The result is null when no such
// object is registered, so the plug-in must be loaded first.
template <typename Factory>
Factory *factory()
{
    return ExtensionSystem::PluginManager::getObject<Factory>();
}

template <typename Sidebar, typename Factory>
std::unique_ptr<Sidebar> newSidebar()
{
    // The cast is unchecked, so Sidebar must be the class this Factory creates. The unique_ptr
    // takes ownership, and the view is destroyed when the test's scope ends.
    return std::unique_ptr<Sidebar>(static_cast<Sidebar *>(factory<Factory>()->createWidget().widget));
}

// The texts of the visible gates, and of the visible categories.
QStringList visible(QTreeWidget *tree, bool categories)
{
    QStringList texts;
    // Items without a parent are categories, the others are gates. isHidden() answers for the item
    // itself, so a gate under a hidden category counts unless it is hidden too. The texts come in
    // tree order, which gateFilter relies on.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (!(*it)->isHidden() && (categories == !(*it)->parent()))
            texts.append((*it)->text(0));
    return texts;
}

} // namespace

// The three navigation views and their filters.
class TestShellSidebars : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the tests in the order of their declaration, with init before and cleanup
    // after each one.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void factories();
    void secondGateTypesPaneComesFilled();
    void gateFilter();
    void lineLabels();
    void lineLabelPicksItsBlock();
    void blockPacks();

private:
    Nodewright *openPlant();
    std::unique_ptr<ShellHost> m_host;
    // Set once in initTestCase and never deleted by this class.
    LumaflwProject *m_plant = nullptr;
};

void TestShellSidebars::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    m_plant = m_host->openProject(QStringLiteral("plant"), QStringLiteral("plant"));
    // A failure here keeps Qt Test from running any test, so the tests use m_plant without
    // checking it again.
    QVERIFY(m_plant);
}

void TestShellSidebars::cleanupTestCase()
{
    m_host.reset();
}

void TestShellSidebars::init()
{
    UserPrompt::startRecording();
}

void TestShellSidebars::cleanup()
{
    // Passing false closes modified diagrams without asking to save them. This also runs after a
    // failed test, so the next one starts without editors.
    Core::EditorManager::closeAllEditors(false);
    UserPrompt::stopRecording();
}

Nodewright *TestShellSidebars::openPlant()
{
    return ShellHost::openDiagram(QFileInfo(m_plant->projectFilePath()).absolutePath() + QStringLiteral("/main.kvo"));
}

void TestShellSidebars::factories()
{
    auto *gates = factory<GateTypesSidebarWidgetFactory>();
    auto *labels = factory<LineLabelSidebarWidgetFactory>();
    auto *packs = factory<BlockPackSidebarWidgetFactory>();
    // Checked first because the lines below dereference all three.
    QVERIFY(gates && labels && packs);
    QCOMPARE(gates->displayName(), QStringLiteral("Gate Types"));
    QCOMPARE(gates->id(), Core::Id("GateTypes"));
    QCOMPARE(gates->priority(), 1);
    QCOMPARE(gates->activationSequence(), QKeySequence(QStringLiteral("Ctrl+P")));
    QCOMPARE(labels->displayName(), QStringLiteral("Line Labels"));
    QCOMPARE(labels->priority(), 2);
    QCOMPARE(packs->displayName(), QStringLiteral("BlockPacks"));
    QCOMPARE(packs->id(), Core::Id("BlockPack"));
    // A view closed leaves its factory's list.
    {
        auto sidebar = newSidebar<LineLabelSidebar, LineLabelSidebarWidgetFactory>();
        QVERIFY(LineLabelSidebarWidgetFactory::sidebars.contains(sidebar.get()));
        QCOMPARE(sidebar->objectName(), QStringLiteral("LineLabelSideBar"));
    }
    // The list is shared by all views of the factory, so this also requires that no other line
    // label view is open in the host.
    QVERIFY(LineLabelSidebarWidgetFactory::sidebars.isEmpty());
}

void TestShellSidebars::secondGateTypesPaneComesFilled()
{
    // Created before any diagram is open and kept alive to the end, to show below that an existing
    // empty view gets filled.
    auto empty = newSidebar<GateTypesSidebar, GateTypesSidebarWidgetFactory>();
    QVERIFY(empty->isNew());
    QVERIFY(openPlant());
    auto first = newSidebar<GateTypesSidebar, GateTypesSidebarWidgetFactory>();
    auto second = newSidebar<GateTypesSidebar, GateTypesSidebarWidgetFactory>();
    QVERIFY(!second->isNew());
    QCOMPARE(second->treeWidget()->topLevelItemCount(), 25);
    // The comparison includes order: views are listed as they were created, and none may be left
    // from an earlier test.
    QCOMPARE(GateTypesSidebarWidgetFactory::sidebars,
             (QList<GateTypesSidebar *>{empty.get(), first.get(), second.get()}));
    // The editor coming to the front refreshes every open tree.
    Core::EditorManager::closeAllEditors(false);
    QVERIFY(openPlant());
    QVERIFY(!empty->isNew());
}

void TestShellSidebars::gateFilter()
{
    QVERIFY(openPlant());
    auto sidebar = newSidebar<GateTypesSidebar, GateTypesSidebarWidgetFactory>();
    QTreeWidget *tree = sidebar->treeWidget();
    // Both lists are taken before filtering, as the reference for the cleared filter at the end.
    const QStringList allCategories = visible(tree, true);
    const QStringList allGates = visible(tree, false);
    auto *filter = sidebar->findChild<QLineEdit *>(QStringLiteral("FilterLineEdit"));
    filter->setText(QStringLiteral("and"));
    const QStringList gates = visible(tree, false);
    QVERIFY(!gates.isEmpty());
    // The closest hit first: the AND gate is the first gate listed, the NAND gate after it.
    QCOMPARE(gates.first(), QStringLiteral("And Gate"));
    // indexOf gives -1 for a missing text. With the AND gate at 0, a missing NAND gate fails too,
    // since 0 < -1 is false.
    QVERIFY(gates.indexOf(QStringLiteral("And Gate")) < gates.indexOf(QStringLiteral("Nand Gate")));
    filter->setText(QStringLiteral("And"));
    QCOMPARE(visible(tree, false), gates);
    for (const QString &gate : gates)
        QVERIFY2(gate.contains(QStringLiteral("and"), Qt::CaseInsensitive), qPrintable(gate));
    QVERIFY(gates.contains(QStringLiteral("And Gate")));
    QVERIFY(gates.contains(QStringLiteral("Nand Gate")));
    // Only categories holding a match stay, even when the category's own name matches.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *category = tree->topLevelItem(i);
        bool holdsMatch = false;
        for (int c = 0; c < category->childCount(); ++c)
            holdsMatch = holdsMatch || !category->child(c)->isHidden();
        QCOMPARE(category->isHidden(), !holdsMatch);
    }
    filter->setText(QStringLiteral("zzzz"));
    QVERIFY(visible(tree, true).isEmpty());
    filter->clear();
    QCOMPARE(visible(tree, true), allCategories);
    // The lists compare by position, so clearing the filter must bring back the original order as
    // well as the hidden gates.
    QCOMPARE(visible(tree, false), allGates);
}

void TestShellSidebars::lineLabels()
{
    // No diagram in front: the list stays empty until the labels are refreshed.
    auto sidebar = newSidebar<LineLabelSidebar, LineLabelSidebarWidgetFactory>();
    QListWidget *list = sidebar->listWidget();
    QCOMPARE(list->count(), 0);
    ProjectExplorer::SessionManager::setStartupProject(m_plant);
    // No editor is opened in this test, so the refresh is requested by hand once the plant is the
    // startup project.
    m_host->plugin->updateLineLabelSideBars();
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    // With fewer than two labels the sorting check below would pass whatever the order.
    QVERIFY(texts.size() >= 2);
    QStringList sorted = texts;
    sorted.sort(Qt::CaseSensitive);
    QCOMPARE(texts, sorted);
    QVERIFY(!texts.filter(QStringLiteral("Motor :: ")).isEmpty());
    // The filter hides what does not match, in any case.
    auto *filter = sidebar->findChild<QLineEdit *>(QStringLiteral("lineEdit_llfilter"));
    filter->setText(QStringLiteral("motor"));
    int shown = 0;
    for (int row = 0; row < list->count(); ++row)
        shown += !list->item(row)->isHidden();
    // Lower-case "motor" has to find the "Motor :: " entry and leave every other row hidden.
    QCOMPARE(shown, 1);
    filter->setText(QStringLiteral("nothing like it"));
    for (int row = 0; row < list->count(); ++row)
        QVERIFY(list->item(row)->isHidden());
}

void TestShellSidebars::lineLabelPicksItsBlock()
{
    Nodewright *editor = openPlant();
    auto sidebar = newSidebar<LineLabelSidebar, LineLabelSidebarWidgetFactory>();
    QListWidget *list = sidebar->listWidget();
    QListWidgetItem *motor = nullptr;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->text().startsWith(QStringLiteral("Motor :: ")))
            motor = list->item(row);
    QVERIFY(motor);
    // Emitting the signal directly runs the sidebar's handler without a simulated mouse press or a
    // shown window.
    emit list->itemPressed(motor);
    EditorScene *scene = editor->scene();
    QCOMPARE(scene->mode(), 9);
    QCOMPARE(scene->lineLabelSource(), scene->findBlockItem(0, 40, 0));
}

void TestShellSidebars::blockPacks()
{
    const QString folder = QFileInfo(m_plant->projectFilePath()).absolutePath();
    QDir(folder).mkpath(QStringLiteral("lib"));
    QFile pack(folder + QStringLiteral("/lib/valve.skvo"));
    QVERIFY(pack.open(QIODevice::WriteOnly));
    // The pack is a copy of the plant's own diagram, so it can be opened as a diagram further
    // down.
    pack.write(ShellHost::fixture(QStringLiteral("plant/main.kvo")));
    // Closing flushes the data to disk before the sidebar is created and lists the folder.
    pack.close();
    Nodewright *editor = openPlant();
    auto sidebar = newSidebar<BlockPackSidebar, BlockPackSidebarWidgetFactory>();
    QListWidget *list = sidebar->listWidget();
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("valve.skvo"));
    QVERIFY(list->isEnabled());
    emit list->itemPressed(list->item(0));
    QCOMPARE(editor->scene()->mode(), 8);
    QCOMPARE(editor->editorWidget()->mainWidget()->blockPackName(), QStringLiteral("valve.skvo"));

    // A block pack in front disables the list; a diagram enables it again.
    QVERIFY(ShellHost::openDiagram(folder + QStringLiteral("/lib/valve.skvo")));
    QVERIFY(!list->isEnabled());
    // Opening the pack made it the current editor, so the first diagram has to be brought back
    // explicitly.
    Core::EditorManager::activateEditor(editor);
    QVERIFY(list->isEnabled());
}

QTEST_MAIN(TestShellSidebars)
#include "tst_shell_sidebars.moc"
