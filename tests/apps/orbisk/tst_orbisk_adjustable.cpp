// "Register Values": the adjustable blocks of the project, their dialogs, and where
// an accepted dialog is stored.
#include "orbiskfixture.h"

#include "orbisk/adjustableblocksform.h"
#include "orbisk/lumaflowmanager.h"
#include "orbisk/lumaflwproject.h"

#include "blockdialogs/childitem.h"
#include "blockdialogs/mdialog.h"
#include "database/kvofilestabledata.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// A diagram of blocks (type, number); those listed as adjustable carry the flag.
QByteArray diagram(const QString &name, const QList<QPair<int, int>> &blocks, const QList<int> &adjustable)
{
    // The text is made by the program's own writer, so it is in the form that loadFileData reads.
    // Blocks are placed 150 apart: {28, 5} and {29, 40} get x = 150 and x = 300.
    ProjectData data;
    int x = 0;
    for (const auto &block : blocks) {
        BlockLoadData_t *record = CompileFixture::makeBlock(block.first, block.second, x += 150, 10);
        record->adjustable = adjustable.contains(block.second);
        data.addBlock(record);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    KvoFileProcessor::saveFileData(name, &data, &buffer);
    // The blocks are needed until the text is in the buffer, so they are erased only after saving.
    data.erase();
    return buffer.data();
}

// Blocks 5 and 40 on "main.kvo" (40 adjustable), 60 and 61 on "second.kvo" (60 adjustable).
struct TwoDiagrams : OrbiskData
{
    TwoDiagrams()
        : OrbiskData(QStringLiteral("plant"), diagram(QStringLiteral("main.kvo"), {{28, 5}, {29, 40}}, {40}),
                     {{QStringLiteral("second.kvo"), diagram(QStringLiteral("second.kvo"), {{28, 60}, {29, 61}}, {60})}})
    {
    }
};

// A form bound to an opened project, with helpers that act as the user would. The manager is
// declared before the form, so the form is destroyed first, while the manager still exists.
struct Bound
{
    Orbisk::LumaflowManager manager;
    Orbisk::LumaflwProject *project = nullptr;
    AdjustableBlocksForm form;

    explicit Bound(const QString &dataFile)
    {
        project = manager.openProject(dataFile, nullptr);
        form.setProject(project);
    }
    // Rows move when the table is sorted, so tests look a block up by its number in column 1. A
    // missing block gives -1, which doubleClick turns into an invalid index.
    int rowOfBlock(int blockNo) const
    {
        for (int row = 0; row < form.model()->rowCount(); ++row)
            if (form.model()->item(row, 1)->text().toInt() == blockNo)
                return row;
        return -1;
    }
    // Calls the form's handler directly; no mouse event is sent and the view need not be shown.
    void doubleClick(int row, int column) { form.itemSelected(form.model()->index(row, column)); }
    // Block numbers come in row order. An item may have no dialog yet, hence the null checks
    // before isVisible().
    QList<int> openDialogs() const
    {
        QList<int> blocks;
        for (int row = 0; row < form.model()->rowCount(); ++row) {
            const int number = form.model()->item(row, 1)->text().toInt();
            ChildItem *item = form.itemOfBlock(number);
            if (item && item->dialog() && item->dialog()->isVisible())
                blocks << number;
        }
        return blocks;
    }
    // The dialog must already exist, so doubleClick comes first. The widgets are found by object
    // name, and renaming them in the dialog breaks this helper. click() emits its signal before
    // returning, so tests can check the data file straight after.
    static void finish(ChildItem *item, const QString &description, QDialogButtonBox::StandardButton button)
    {
        item->dialog()->findChild<QLineEdit *>(QStringLiteral("lineDescription"))->setText(description);
        item->dialog()->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(button)->click();
    }
};

} // namespace

// Each test builds its own data file and form, so the tests share no project state and may run in
// any order.
class TestOrbiskAdjustable : public QObject
{
    Q_OBJECT

private slots:
    void noAdjustableBlocks();
    void listsAdjustableBlocksOnly();
    void doubleClickOpensTheRowsBlock_data();
    void doubleClickOpensTheRowsBlock();
    void okStoresTheBlocksOwnDiagram_data();
    void okStoresTheBlocksOwnDiagram();
    void cancelStoresNothing();
    void modifiedSortsByLineDescription();
    void syncRefillsOverTheLiveDiagrams();
    void rebindingListsTheNewProject();
};

// The default diagram has no adjustable block: the table is empty but keeps its eleven headers.
void TestOrbiskAdjustable::noAdjustableBlocks()
{
    OrbiskData data;
    Bound bound(data.dataFile);
    QCOMPARE(bound.form.model()->rowCount(), 0);
    QStringList headers;
    for (int column = 0; column < bound.form.model()->columnCount(); ++column)
        headers << bound.form.model()->headerData(column, Qt::Horizontal).toString();
    // Other tests rely on these positions: 1 is the block number, 3 the line description and 10
    // the diagram holding the block.
    QCOMPARE(headers, QStringList({"Select", "Block No", "Reg Address", "Line\nDescription", "Variable\nType",
                                   "Block\nType", "Logging\nActive", "Retentivity\nActive", "Sync with\nTaslink",
                                   "Online View\nActive", "Block\nLocation"}));
    QCOMPARE(bound.form.view()->model(), bound.form.model());
}

void TestOrbiskAdjustable::listsAdjustableBlocksOnly()
{
    TwoDiagrams data;
    Bound bound(data.dataFile);
    QCOMPARE(bound.form.model()->rowCount(), 2);
    QVERIFY(bound.rowOfBlock(40) >= 0);
    QVERIFY(bound.rowOfBlock(60) >= 0);
    // The location column tells from which diagram a row was taken.
    QCOMPARE(bound.form.model()->item(bound.rowOfBlock(60), 10)->text(), QStringLiteral("second.kvo"));
    // Blocks 5 and 61 exist in the diagrams but lack the flag, so they have neither a row nor an
    // item.
    QVERIFY(!bound.form.itemOfBlock(5));
    QVERIFY(!bound.form.itemOfBlock(61));
}

void TestOrbiskAdjustable::doubleClickOpensTheRowsBlock_data()
{
    QTest::addColumn<int>("column");
    // The first and last columns and two between them: the clicked column must not affect which
    // block opens.
    for (int column : {0, 1, 3, 10})
        QTest::addRow("column %d", column) << column;
}

void TestOrbiskAdjustable::doubleClickOpensTheRowsBlock()
{
    QFETCH(int, column);
    TwoDiagrams data;
    Bound bound(data.dataFile);
    bound.doubleClick(bound.rowOfBlock(60), column);
    QCOMPARE(bound.openDialogs(), QList<int>{60});
    // An invalid index must open nothing and leave the dialog of block 60 as it is.
    bound.form.itemSelected(QModelIndex());
    QCOMPARE(bound.openDialogs(), QList<int>{60});
}

void TestOrbiskAdjustable::okStoresTheBlocksOwnDiagram_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QString>("untouched");
    QTest::newRow("on main.kvo") << 40 << "main.kvo" << "second.kvo";
    // Storing "main.kvo" whatever the block's diagram would lose this edit.
    QTest::newRow("on second.kvo") << 60 << "second.kvo" << "main.kvo";
}

void TestOrbiskAdjustable::okStoresTheBlocksOwnDiagram()
{
    QFETCH(int, block);
    QFETCH(QString, changed);
    QFETCH(QString, untouched);
    TwoDiagrams data;
    Bound bound(data.dataFile);
    // Taken before the edit, so that any rewrite that alters the other diagram's text shows up in
    // the comparison.
    const QString before = data.storedDiagram(untouched);
    bound.doubleClick(bound.rowOfBlock(block), 1);
    Bound::finish(bound.form.itemOfBlock(block), QStringLiteral("Pump_Speed"), QDialogButtonBox::Ok);
    QVERIFY(data.storedDiagram(changed).contains(QLatin1String("Pump_Speed")));
    QCOMPARE(data.storedDiagram(untouched), before);
    // The stored text reads back with the edit on that block.
    std::unique_ptr<ProjectData> stored(KvoFileProcessor::loadFileData(data.storedDiagram(changed).toUtf8()));
    QVERIFY(stored);
    // The text is copied out while the block still exists, since erase() comes next.
    const QString description = stored->getBlock(block)->lineDescription;
    // Erased before the comparison, because a failing QCOMPARE returns at once and would skip this
    // call.
    stored->erase();
    QCOMPARE(description, QStringLiteral("Pump_Speed"));
}

// The description is typed in before Cancel is clicked, so there is an edit that could be stored
// by mistake.
void TestOrbiskAdjustable::cancelStoresNothing()
{
    TwoDiagrams data;
    Bound bound(data.dataFile);
    const QString before = data.storedDiagram(QStringLiteral("second.kvo"));
    bound.doubleClick(bound.rowOfBlock(60), 3);
    Bound::finish(bound.form.itemOfBlock(60), QStringLiteral("Pump_Speed"), QDialogButtonBox::Cancel);
    QCOMPARE(data.storedDiagram(QStringLiteral("second.kvo")), before);
}

void TestOrbiskAdjustable::modifiedSortsByLineDescription()
{
    TwoDiagrams data;
    Bound bound(data.dataFile);
    // Sorting by block number first makes the later move to column 3 visible.
    bound.form.updateTable(1);
    QCOMPARE(bound.form.view()->header()->sortIndicatorSection(), 1);
    const int rows = bound.form.model()->rowCount();
    // The signal reaches the form directly, so the result can be read on the next line. The row
    // count must stay the same, which shows that a refill does not append to the old rows.
    emit bound.project->modified();
    QCOMPARE(bound.form.view()->header()->sortIndicatorSection(), 3);
    QCOMPARE(bound.form.view()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(bound.form.model()->rowCount(), rows);
}

void TestOrbiskAdjustable::syncRefillsOverTheLiveDiagrams()
{
    TwoDiagrams data;
    Bound bound(data.dataFile);
    ProjectDataTree *tree = bound.project->projectTree();
    // Only checked for existence. The sync may replace the items, so the test fetches block 60
    // again afterwards instead of using this pointer.
    ChildItem *before = bound.form.itemOfBlock(60);
    QVERIFY(before);
    // A new stored text for the diagram: the sync replaces (and frees) the old one.
    QStandardItemModel *rows = tree->diagramFilesTable->getKvoFilesTableModel();
    // In this model column 1 holds the file name and column 2 the diagram text.
    const QList<QStandardItem *> found = rows->findItems(QStringLiteral("second.kvo"), Qt::MatchExactly, 1);
    QCOMPARE(found.size(), 1);
    // The new text flags 61 as well as 60. Together with 40 on "main.kvo" that makes three rows
    // after the sync, where there were two.
    rows->item(found.first()->row(), 2)
        ->setText(QString::fromUtf8(diagram(QStringLiteral("second.kvo"), {{28, 60}, {29, 61}}, {60, 61})));
    bound.project->syncProjectData();
    QCOMPARE(bound.form.model()->rowCount(), 3);
    ChildItem *after = bound.form.itemOfBlock(60);
    QVERIFY(after);
    // Compares pointers, not values: the item must refer to the block in the diagram now in the
    // tree, as an item left on the old diagram would point to freed data.
    QCOMPARE(after->loadData(), tree->getData(QStringLiteral("second.kvo"))->getBlock(60));
    bound.doubleClick(bound.rowOfBlock(60), 1);
    Bound::finish(after, QStringLiteral("Live_Edit"), QDialogButtonBox::Ok);
    // The accepted edit has to arrive in both places, the live block and the stored text.
    QCOMPARE(tree->getData(QStringLiteral("second.kvo"))->getBlock(60)->lineDescription, QStringLiteral("Live_Edit"));
    QVERIFY(data.storedDiagram(QStringLiteral("second.kvo")).contains(QLatin1String("Live_Edit")));
}

void TestOrbiskAdjustable::rebindingListsTheNewProject()
{
    TwoDiagrams first;
    // A single adjustable block whose number is absent from the first project, so a row left over
    // from there is easily told apart.
    OrbiskData second(QStringLiteral("other"), diagram(QStringLiteral("main.kvo"), {{28, 70}}, {70}));
    Bound bound(first.dataFile);
    // Both projects come from one manager; bound.project still points to the first one.
    Orbisk::LumaflwProject *other = bound.manager.openProject(second.dataFile, nullptr);
    QVERIFY(other);
    bound.form.setProject(other);
    QCOMPARE(bound.form.model()->rowCount(), 1);
    QVERIFY(!bound.form.itemOfBlock(60));
    bound.doubleClick(0, 1);
    QCOMPARE(bound.openDialogs(), QList<int>{70});
    // The first project no longer drives the table.
    bound.form.updateTable(1);
    emit bound.project->modified();
    QCOMPARE(bound.form.view()->header()->sortIndicatorSection(), 1);
    // The edit must go to the data file of the project now bound.
    Bound::finish(bound.form.itemOfBlock(70), QStringLiteral("Other_Edit"), QDialogButtonBox::Ok);
    QVERIFY(second.storedDiagram(QStringLiteral("main.kvo")).contains(QLatin1String("Other_Edit")));
}

QTEST_MAIN(TestOrbiskAdjustable)
#include "tst_orbisk_adjustable.moc"
