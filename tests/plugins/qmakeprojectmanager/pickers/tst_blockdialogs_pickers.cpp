/*
 * Checks the dialogs that pick a line label, and the box that opens one of them, by driving their
 * child widgets directly. Label tests share a five-row model: filter text narrows a proxy over it,
 * and a double click on a proxy row has to come back as a source row. Tests that open the picker
 * from the box install a dialog handler before the click and remove it afterwards, so no user is
 * needed. Contact and coil tests build a small project tree instead and compare the dialog with
 * the tree's own block lists.
 */
#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "pickers/contactcoildialog.h"
#include "pickers/tagfiltermodel.h"
#include "pickers/tagselectbox.h"
#include "pickers/tagselector.h"
#include "userprompt/userprompt.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolButton>
#include <QtTest>

namespace {
// The row order matters: tests expect "No Reference" at row 0, "Valve :: not" at 3 and "Level ::
// reg" at 4. The parent owns the model, so callers never delete it.
QStandardItemModel *labelModel(QObject *parent)
{
    auto *model = new QStandardItemModel(parent);
    for (const char *text : {"No Reference", "Pump1 :: and", "pump2 :: or", "Valve :: not", "Level :: reg"})
        model->appendRow(new QStandardItem(QLatin1String(text)));
    return model;
}

// Reads column 0 of the top-level rows only; children of a row do not appear in the result.
QStringList shown(const QAbstractItemModel *model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, 0).data().toString());
    return texts;
}

// Double-clicks the entry at a row of the dialog's list, as the view would report it.
void doubleClick(QDialog &dialog, const char *list, int row)
{
    auto *view = dialog.findChild<QListView *>(QLatin1String(list));
    // The row counts in the view's own model, so with a filter set it is the filtered row, not the
    // source row.
    emit view->doubleClicked(view->model()->index(row, view->modelColumn()));
}
} // namespace

class TestBlockDialogsPickers : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this once before the other slots, so recording is already on when a test opens a
    // dialog.
    void initTestCase();
    void filter_data();
    void filter();
    void childrenAndColumns();
    void clearRestores();
    void filteredDoubleClickGivesSourceRow();
    void searchFromTheBox();
    void cancelKeepsTheBox();
    void noReferenceButton_data();
    void noReferenceButton();
    void contactOrCoil_data();
    void contactOrCoil();
    void contactFilterMindsCase();

private:
    // Kept out of the private slots, since QtTest would otherwise run it as a test.
    ProjectDataTree *makeTree();
};

void TestBlockDialogsPickers::initTestCase()
{
    UserPrompt::startRecording();
}

void TestBlockDialogsPickers::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("letter case ignored") << "pump" << QStringList{"Pump1 :: and", "pump2 :: or"};
    QTest::newRow("expression") << "^v" << QStringList{"Valve :: not"};
    QTest::newRow("dot") << "p.*2" << QStringList{"pump2 :: or"};
    // An expression that does not compile has to match nothing; it is neither taken as literal
    // text nor treated as an empty filter.
    QTest::newRow("unbalanced parenthesis lists nothing") << "(pump" << QStringList{};
    QTest::newRow("empty lists everything")
        << "" << QStringList{"No Reference", "Pump1 :: and", "pump2 :: or", "Valve :: not", "Level :: reg"};
}

void TestBlockDialogsPickers::filter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    TagSelector selector;
    selector.setModel(labelModel(&selector));
    selector.setFilterText(text);
    QCOMPARE(shown(selector.filterModel()), entries);
    // A filter set from code must also show in the line edit, so the user sees why rows are
    // absent.
    QCOMPARE(selector.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->text(), text);
}

void TestBlockDialogsPickers::childrenAndColumns()
{
    QStandardItemModel model;
    auto *group = new QStandardItem(QStringLiteral("group"));
    group->appendRow(new QStandardItem(QStringLiteral("inner pump")));
    model.appendRow(group);
    auto *empty = new QStandardItem(QStringLiteral("pump folder"));
    model.appendRow(empty);
    // Three source columns, so that the count of two below is the filter's own and not passed
    // through from the source.
    model.setColumnCount(3);
    TagFilterModel filter;
    filter.setSourceModel(&model);
    filter.setFilterRegExp(QStringLiteral("pump"));
    // A parent passes through its children; a row without children by its own text.
    QCOMPARE(filter.rowCount(), 2);
    QCOMPARE(filter.columnCount(), 2);
    // "inner" occurs only in the child of "group", so the parent stays for its child's sake while
    // "pump folder" drops out.
    filter.setFilterRegExp(QStringLiteral("inner"));
    QCOMPARE(shown(&filter), QStringList{"group"});
}

void TestBlockDialogsPickers::clearRestores()
{
    TagSelector selector;
    selector.setModel(labelModel(&selector));
    QCOMPARE(selector.windowTitle(), QStringLiteral("Select Line Label"));
    QCOMPARE(selector.size(), QSize(315, 359));
    selector.setFilterText(QStringLiteral("(pump"));
    QCOMPARE(selector.filterModel()->rowCount(), 0);
    // Starts from a filter that lists nothing, so the five rows can only come back through the
    // button.
    selector.findChild<QToolButton *>(QStringLiteral("toolButton_clear"))->click();
    QCOMPARE(selector.filterModel()->rowCount(), 5);
}

void TestBlockDialogsPickers::filteredDoubleClickGivesSourceRow()
{
    TagSelector selector;
    selector.setModel(labelModel(&selector));
    selector.setFilterText(QStringLiteral("e"));   // No Reference, Valve, Level
    doubleClick(selector, "listView_tagList", 2);
    QCOMPARE(selector.result(), int(QDialog::Accepted));
    // Filtered row 2 is "Level :: reg", which is row 4 of the source. A result of 2 would mean the
    // index was not mapped back.
    QCOMPARE(selector.selectedIndex().row(), 4);
}

void TestBlockDialogsPickers::searchFromTheBox()
{
    TagSelectBox box;
    QStandardItemModel *model = labelModel(&box);
    box.setModel(model);
    box.setText(QStringLiteral("valve :: not"));
    // Created after setText, so that a signal from the preparation is not counted.
    QSignalSpy chosen(&box, &TagSelectBox::currentIndexChanged);
    QStringList seen;
    // Called in place of a user while the click below is being handled. It returns the dialog's
    // result, which tells the box whether a choice was made.
    UserPrompt::setDialogHandler([&seen](QDialog &dialog) {
        auto &selector = static_cast<TagSelector &>(dialog);
        seen = shown(selector.filterModel());
        selector.setFilterText(QStringLiteral("level"));
        // "level" leaves one row, so filtered row 0 stands for source row 4, the index the box
        // must report.
        doubleClick(selector, "listView_tagList", 0);
        return selector.result();
    });
    box.findChild<QToolButton *>(QStringLiteral("toolButton_tagSearch"))->click();
    // The handler holds a reference to the local list, so it must not outlive this test.
    UserPrompt::setDialogHandler(nullptr);
    // The picker opens narrowed to the current entry, letter case ignored.
    QCOMPARE(seen, QStringList{"Valve :: not"});
    QCOMPARE(box.currentText(), QStringLiteral("Level :: reg"));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toInt(), 4);
}

void TestBlockDialogsPickers::cancelKeepsTheBox()
{
    TagSelectBox box;
    box.setModel(labelModel(&box));
    box.setText(QStringLiteral("Pump1 :: and"));
    QSignalSpy chosen(&box, &TagSelectBox::currentIndexChanged);
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton_cancel"))->click();
        return dialog.result();
    });
    box.findChild<QToolButton *>(QStringLiteral("toolButton_tagSearch"))->click();
    UserPrompt::setDialogHandler(nullptr);
    QCOMPARE(box.currentText(), QStringLiteral("Pump1 :: and"));
    // Cancelling must not announce the old entry again, even though the picker was opened on it.
    QCOMPARE(chosen.count(), 0);
}

void TestBlockDialogsPickers::noReferenceButton_data()
{
    QTest::addColumn<QString>("firstRow");
    QTest::addColumn<bool>("found");
    QTest::newRow("exact") << "No Reference" << true;
    QTest::newRow("translated") << "Keine Referenz" << false;
    // The entry is found by its exact text, letter case included, although the picker's filter
    // ignores case.
    QTest::newRow("other case") << "no reference" << false;
}

void TestBlockDialogsPickers::noReferenceButton()
{
    QFETCH(QString, firstRow);
    QFETCH(bool, found);
    TagSelectBox box;
    QStandardItemModel *model = labelModel(&box);
    model->item(0)->setText(firstRow);
    box.setModel(model);
    // Starts away from row 0, so that a successful click is a real change and a failed one visibly
    // leaves the entry alone.
    box.setText(QStringLiteral("Valve :: not"));
    QSignalSpy chosen(&box, &TagSelectBox::currentIndexChanged);
    box.findChild<QToolButton *>(QStringLiteral("toolButton"))->click();
    QCOMPARE(chosen.count(), found ? 1 : 0);
    QCOMPARE(box.currentText(), found ? QStringLiteral("No Reference") : QStringLiteral("Valve :: not"));
    if (found)
        QCOMPARE(chosen.first().first().toInt(), 0);
}

// The caller owns the tree and calls selfDestruct() on it before deleting it.
ProjectDataTree *TestBlockDialogsPickers::makeTree()
{
    auto *tree = new ProjectDataTree;
    auto *diagram = new ProjectData;
    tree->insertKvoData(QStringLiteral("main.kvo"), diagram);
    // Inputs, a register and a block without a line description.
    const struct
    {
        int type;
        int number;
        const char *label;
    } blocks[] = {{28, 1, "DI1"}, {28, 2, "START"}, {29, 1001, "DQ1"}, {11, 3001, "counter"}, {28, 3, ""}};
    for (const auto &b : blocks) {
        auto *block = new BlockLoadData_t;
        block->blockCategory = 12;
        block->setBlockNo(b.number);
        block->setBlockType(b.type);
        // The last block's label is empty, which gives contactFilterMindsCase its empty row.
        block->lineDescription = QLatin1String(b.label);
        diagram->addBlock(block);
    }
    return tree;
}

void TestBlockDialogsPickers::contactOrCoil_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("contacts");
    QTest::newRow("1") << 1 << true;
    QTest::newRow("3") << 3 << true;
    QTest::newRow("2") << 2 << false;
    QTest::newRow("4") << 4 << false;
    // A kind outside 1 to 4 is expected to list coils, just as 2 and 4 do.
    QTest::newRow("9") << 9 << false;
}

void TestBlockDialogsPickers::contactOrCoil()
{
    QFETCH(int, kind);
    QFETCH(bool, contacts);
    std::unique_ptr<ProjectDataTree> tree(makeTree());
    ContactCoilDialog dialog(tree.get(), kind);
    const QList<BlockLoadData_t *> expected = contacts ? tree->getAllContactBlocks() : tree->getAllCoilBlocks();
    // List equality also compares order, so the dialog must keep the blocks in the tree's order.
    QCOMPARE(dialog.blocks(), expected);
    QStringList texts;
    for (const BlockLoadData_t *block : expected)
        texts.append(block->lineDescription);
    QCOMPARE(shown(dialog.filterModel()), texts);
    QCOMPARE(dialog.size(), QSize(350, 400));
    tree->selfDestruct();
}

void TestBlockDialogsPickers::contactFilterMindsCase()
{
    std::unique_ptr<ProjectDataTree> tree(makeTree());
    ContactCoilDialog dialog(tree.get(), 1);
    const QStringList all = shown(dialog.filterModel());
    if (!all.contains(QStringLiteral("START")))
        QSKIP("the catalogue does not offer these inputs as contacts");
    // Unlike the label picker's filter, this one heeds letter case: "start" finds nothing, while
    // "ST" finds "START".
    dialog.setFilterText(QStringLiteral("start"));
    QCOMPARE(dialog.filterModel()->rowCount(), 0);
    dialog.setFilterText(QStringLiteral("ST"));
    QCOMPARE(shown(dialog.filterModel()), QStringList{"START"});
    // Empty descriptions stay as empty rows.
    dialog.setFilterText(QString());
    // A null QString equals an empty one, so this finds the row of the block with no description.
    QVERIFY(shown(dialog.filterModel()).contains(QString()));
    tree->selfDestruct();
}

QTEST_MAIN(TestBlockDialogsPickers)
#include "tst_blockdialogs_pickers.moc"
