/*
 * Tests the table that lists a project's blocks for export: what it shows, how an edited cell
 * reaches its block, and what is written to the text file and the workbook. init() builds a
 * project with two diagrams and five blocks and then a panel on its core, so every test starts
 * from the same table. The tests edit items of the panel's model, call its slots or change the
 * diagrams, and then compare the table, the block objects, the saved files and the recorded
 * warnings. A refresh after a diagram change may come through the event loop, so the tests that
 * cause one wait for it.
 */
#include "workbookfixture.h"

#include "database/blockpropertyfiltermodel.h"
#include "databasepanels/exportprogress.h"
#include "databasepanels/exporttags.h"
#include "xlsx/document.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTreeView>

// A slot ending in _data gives the rows for the slot of the same name. QtTest runs init() and
// cleanup() around each such row, so an edit made for one row is gone in the next.
class TestDatabaseBlockProperties : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void automaticTag();
    void addressesAndKinds_data();
    void addressesAndKinds();
    void labelRenames();
    void labelsTheLineRecordCannotHold_data();
    void labelsTheLineRecordCannotHold();
    void retentivityOnlyForRegisters_data();
    void retentivityOnlyForRegisters();
    void flagEditsAreKept();
    void lineLabelFile();
    void lineLabelFileFields();
    void workbookAtModelPositions();
    void filters();
    void onlineViewForAll();
    void selectionLinks();
    void followsTheDiagrams();
    void ticksStayWithTheirBlocks_data();
    void ticksStayWithTheirBlocks();

private:
    int rowOf(int blockNo) const;
    // The source model, not the filtered one the view shows, so its rows do not follow the view's
    // sorting. An index has to be mapped through filterModel() before the view can use it.
    QStandardItemModel *model() const { return m_panel->tableModel(); }
    // Declared before m_panel and therefore destroyed after it: the panel works on the core that
    // the fixture holds.
    std::unique_ptr<WorkbookFixture> m_fixture;
    std::unique_ptr<ExportTags> m_panel;
    QString m_mainFile;
    QString m_subFile;
    // Returned as the open editor. Only its address is compared, so a plain QObject is enough.
    QObject m_editor;
    QList<QObject *> m_markedEditors;
    // The block for which the editor lookup returns m_editor. No block has the number -1, so by
    // default no diagram counts as open.
    int m_editorBlock = -1;
};

void TestDatabaseBlockProperties::initTestCase()
{
    ExportProgress::setPauses(0, 0);
}

// Leaves blocks 7, 42 and 3001 in main.kvo and 4999 and 6000 in sub.kvo. The counts in the tests,
// such as 5 rows in all and 3 for main.kvo, depend on this set.
void TestDatabaseBlockProperties::init()
{
    m_fixture = std::make_unique<WorkbookFixture>();
    ProjectDataTree *tree = m_fixture->core->projectTree();
    // Diagrams are keyed by their paths, as the project loads them.
    tree->removeKvoData(QStringLiteral("main.kvo"));
    delete m_fixture->diagram;   // empty; the tree does not delete what it lets go
    m_mainFile = m_fixture->dir.filePath(QStringLiteral("main.kvo"));
    m_subFile = m_fixture->dir.filePath(QStringLiteral("sub.kvo"));
    m_fixture->diagram = new ProjectData;
    tree->insertKvoData(m_mainFile, m_fixture->diagram);
    m_fixture->addBlock(7, QStringLiteral("Pump1"), 0, 2);
    // The one block without a label: it gets an automatic tag and starts unticked.
    m_fixture->addBlock(42, QString(), 1, 2);
    m_fixture->addBlock(3001, QStringLiteral("Level"), 11, 11);
    auto *sub = new ProjectData;
    tree->insertKvoData(m_subFile, sub);
    // addBlock() puts blocks into the diagram this pointer names, so it has to change before the
    // next two calls. It still names sub.kvo's diagram when a test starts.
    m_fixture->diagram = sub;
    m_fixture->addBlock(4999, QStringLiteral("Speed"), 11, 11);
    m_fixture->addBlock(6000, QStringLiteral("Count"), 68, 33);
    m_markedEditors.clear();
    m_editorBlock = -1;
    // The first callback finds the editor of a block, the second records each editor that is
    // marked. Both read the members when called, so a test can set m_editorBlock after the panel
    // exists.
    m_fixture->core->setEditorAccess(
        [this](int blockNo) -> QObject * { return blockNo == m_editorBlock ? &m_editor : nullptr; },
        [this](QObject *editor) { m_markedEditors.append(editor); });
    // Made after the blocks are in place, so the tests can compare the table at once, without
    // waiting.
    m_panel = std::make_unique<ExportTags>(m_fixture->core.get());
}

void TestDatabaseBlockProperties::cleanup()
{
    m_panel.reset();
    m_fixture.reset();
}

// The panel is made when the project opens, before its diagrams are read: it lists the
// blocks as the diagrams are read, changed, opened in an editor and closed.
void TestDatabaseBlockProperties::followsTheDiagrams()
{
    ProjectDataTree *tree = m_fixture->core->projectTree();
    ProjectData *main = tree->getData(m_mainFile);
    ProjectData *sub = tree->getData(m_subFile);
    // Taking a diagram out of the tree does not delete it, so main and sub stay valid and can be
    // put back below.
    tree->removeKvoData(m_mainFile);
    tree->removeKvoData(m_subFile);
    m_panel = std::make_unique<ExportTags>(m_fixture->core.get());
    QCOMPARE(model()->rowCount(), 0);

    // Read.
    tree->insertKvoData(m_mainFile, main);
    tree->insertKvoData(m_subFile, sub);
    // Waits, because the rows may appear only once the event loop runs: three blocks from main.kvo
    // and two from sub.kvo.
    QTRY_COMPARE(model()->rowCount(), 5);
    QVERIFY(rowOf(4999) >= 0);

    // Changed: a block placed, a block deleted.
    m_fixture->diagram = sub;
    m_fixture->addBlock(5100, QStringLiteral("Flow"), 11, 11);
    QTRY_VERIFY(rowOf(5100) >= 0);
    QCOMPARE(model()->rowCount(), 6);
    BlockLoadData_t *gone = sub->getBlocks()->first();
    // Read before the delete, as the number is still needed to look for the row.
    const int goneNumber = gone->blockNo();
    sub->removeBlock(gone);
    delete gone;
    QTRY_COMPARE(rowOf(goneNumber), -1);

    // Opened: the editor's model takes the diagram's place; closed: the file's again.
    auto *opened = new ProjectData;
    // Same path, another object: the table must show the single block of opened and drop those of
    // sub, although sub itself has not changed.
    tree->insertKvoData(m_subFile, opened);
    m_fixture->diagram = opened;
    m_fixture->addBlock(5200, QStringLiteral("Edited"), 11, 11);
    QTRY_VERIFY(rowOf(5200) >= 0);
    QCOMPARE(rowOf(5100), -1);
    tree->insertKvoData(m_subFile, sub);
    QTRY_COMPARE(rowOf(5200), -1);
    QVERIFY(rowOf(5100) >= 0);
    // Freed only now that the tree holds sub again under this path. Earlier, the tree would be
    // left with a pointer to a deleted diagram.
    opened->erase();
    delete opened;

    // A diagram taken out of the project.
    tree->removeKvoData(m_mainFile);
    QTRY_COMPARE(rowOf(7), -1);
    // sub.kvo began with two blocks, gained 5100 and lost one: 2 + 1 - 1 = 2.
    QCOMPARE(model()->rowCount(), 2);
    tree->insertKvoData(m_mainFile, main);
}

// Finds a block's row by its number, in model order. The cell text is padded, and toInt() reads
// "0042" as decimal 42. A block that is not listed gives -1, for which item() returns null, so
// callers may use the item only for blocks in the table.
int TestDatabaseBlockProperties::rowOf(int blockNo) const
{
    for (int row = 0; row < model()->rowCount(); ++row)
        if (model()->item(row, ExportTags::BlockNo)->text().toInt() == blockNo)
            return row;
    return -1;
}

void TestDatabaseBlockProperties::automaticTag()
{
    QCOMPARE(model()->rowCount(), 5);
    QCOMPARE(model()->columnCount(), 11);
    QCOMPARE(model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Line\nDescription"));
    const int row = rowOf(42);
    QCOMPARE(model()->item(row, ExportTags::LineDescription)->text(), QStringLiteral("auto.tag_0042"));
    QCOMPARE(model()->item(row, ExportTags::Select)->checkState(), Qt::Unchecked);
    QCOMPARE(model()->item(rowOf(7), ExportTags::Select)->checkState(), Qt::Checked);
    QCOMPARE(model()->item(rowOf(4999), ExportTags::BlockLocation)->text(), QStringLiteral("sub.kvo"));
    // Selected, it is exported under its tag.
    model()->item(row, ExportTags::Select)->setCheckState(Qt::Checked);
    const QString path = m_fixture->dir.filePath(QStringLiteral("tags.csv"));
    QVERIFY(m_panel->start_export(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Padded number, address (42 + 1000), tag and kind. Only a part of the file is compared,
    // because the labelled blocks start ticked and are exported too.
    QVERIFY(file.readAll().contains("0042;1042;auto.tag_0042;LOGIC"));
}

// For 7, 3001 and 4999 the address is the number plus 1000; for the LONG block 6000 it is 2000
// higher.
void TestDatabaseBlockProperties::addressesAndKinds_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("kind");
    QTest::newRow("4999") << 4999 << "5999" << "WORD";
    QTest::newRow("6000") << 6000 << "8000" << "LONG";
    QTest::newRow("7") << 7 << "1007" << "LOGIC";
    QTest::newRow("3001") << 3001 << "4001" << "WORD";
}

void TestDatabaseBlockProperties::addressesAndKinds()
{
    QFETCH(int, block);
    QFETCH(QString, address);
    QFETCH(QString, kind);
    const int row = rowOf(block);
    QCOMPARE(model()->item(row, ExportTags::RegAddress)->text(), address);
    QCOMPARE(model()->item(row, ExportTags::VariableType)->text(), kind);
}

// Setting an item's text acts like a finished edit in the cell: the label is checked and then
// either written to the block or replaced by the old text. The two spies follow an accepted rename
// from the panel's signal to the core's.
void TestDatabaseBlockProperties::labelRenames()
{
    QSignalSpy renamed(m_panel.get(), &ExportTags::updateLineLabelList);
    QSignalSpy forwarded(m_fixture->core.get(), &LumaflwProjectCore::updateLineLabelList);
    BlockLoadData_t *pump = m_fixture->core->projectTree()->getBlock(7);
    // Taken, also when only the letter case differs: refused once, block unchanged.
    for (const char *taken : {"Level", "LEVEL"}) {
        // Cleared in each pass, so that exactly one warning must come from this edit. Putting the
        // old text back changes the item once more and must not raise a second warning.
        UserPrompt::clearRecorded();
        model()->item(rowOf(7), ExportTags::LineDescription)->setText(QLatin1String(taken));
        QCOMPARE(WorkbookFixture::warnings(),
                 QStringList{QStringLiteral("Cannot use this linelabel name.\nPlease select another one")});
        QCOMPARE(model()->item(rowOf(7), ExportTags::LineDescription)->text(), QStringLiteral("Pump1"));
        QCOMPARE(pump->lineDescription, QStringLiteral("Pump1"));
    }
    QCOMPARE(renamed.count(), 0);
    model()->item(rowOf(7), ExportTags::LineDescription)->setText(QStringLiteral("Feed"));
    QCOMPARE(pump->lineDescription, QStringLiteral("Feed"));
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(forwarded.count(), 1);
    // No editor shows the diagram: it is saved, so the rename is not lost.
    QVERIFY(QFile::exists(m_mainFile));
    QVERIFY(!QFile::exists(m_subFile));
    // The own label in another case is no clash.
    model()->item(rowOf(7), ExportTags::LineDescription)->setText(QStringLiteral("FEED"));
    QCOMPARE(pump->lineDescription, QStringLiteral("FEED"));
}

// The 16-character label starts with a letter that takes two bytes in UTF-8, so a limit counted in
// bytes would see 17 and refuse it. The label beyond Latin-1 has only 6 characters and fails on
// its last one alone, which lies above U+00FF.
void TestDatabaseBlockProperties::labelsTheLineRecordCannotHold_data()
{
    QTest::addColumn<int>("view"); // the block's LCD/web view choice
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    for (int view : {0, 1, 2}) {
        const bool recorded = view != 0;
        QTest::addRow("view %d, 16 characters", view) << view << QStringLiteral("\u00c4bcdefghijklmnop") << false;
        QTest::addRow("view %d, 17 characters", view) << view << QStringLiteral("abcdefghijklmnopq") << recorded;
        QTest::addRow("view %d, beyond Latin-1", view) << view << QStringLiteral("Pump \u20ac") << recorded;
    }
}

// A block shown on the LCD, the web view or as an MQTT line label keeps its label in its
// line record: Export Tags asks the rule Build asks, names the field, and the block keeps
// its label; a block not shown takes any label.
void TestDatabaseBlockProperties::labelsTheLineRecordCannotHold()
{
    QFETCH(int, view);
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    BlockLoadData_t *pump = m_fixture->core->projectTree()->getBlock(7);
    // Set straight on the block with no refresh of the table, so the check has to read the block's
    // current value when the label is typed.
    pump->lcdMenuDurum = view;
    UserPrompt::clearRecorded();
    model()->item(rowOf(7), ExportTags::LineDescription)->setText(typed);
    if (!refused) {
        QVERIFY(WorkbookFixture::warnings().isEmpty());
        QCOMPARE(pump->lineDescription, typed);
        return;
    }
    QCOMPARE(WorkbookFixture::warnings().size(), 1);
    QVERIFY2(WorkbookFixture::warnings().first().startsWith(
                 QStringLiteral("Line Description \"%1\" of block 7 is not stored: The line label of a block shown on "
                                "the LCD, the web view or as an MQTT line label takes at most 16 characters, each of "
                                "Latin-1.")
                     .arg(typed)),
             qPrintable(WorkbookFixture::warnings().first()));
    QCOMPARE(pump->lineDescription, QStringLiteral("Pump1"));
    QCOMPARE(model()->item(rowOf(7), ExportTags::LineDescription)->text(), QStringLiteral("Pump1"));
}

void TestDatabaseBlockProperties::retentivityOnlyForRegisters_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("editable");
    QTest::newRow("word register") << 11 << 11 << true;
    QTest::newRow("analog register") << 42 << 66 << true;
    QTest::newRow("long register") << 68 << 33 << true;
    QTest::newRow("not gate") << 1 << 2 << false;
    QTest::newRow("aging member") << 114 << 58 << false;
}

// Calls makeBlockRow() without a panel, on a block that belongs to no diagram. The number is 3100
// for every row, so only type and category can make the difference.
void TestDatabaseBlockProperties::retentivityOnlyForRegisters()
{
    QFETCH(int, type);
    QFETCH(int, category);
    QFETCH(bool, editable);
    BlockLoadData_t block;
    block.blockCategory = category;
    block.setBlockNo(3100);
    block.setBlockType(type);
    // Starts as false, so the true checked below must come from makeBlockRow(): the block has no
    // label and gets an automatic tag.
    bool automatic = false;
    const QList<QStandardItem *> row = ExportTags::makeBlockRow(&block, &automatic, QStringLiteral("/p/main.kvo"));
    QCOMPARE(row.size(), 11);
    QCOMPARE(row.at(ExportTags::Retentivity)->isEditable(), editable);
    QVERIFY(row.at(ExportTags::Logging)->isEditable());
    QVERIFY(!row.at(ExportTags::BlockNo)->isEditable());
    QVERIFY(automatic);
    // The items were never put into a model, which would own them, so they are deleted here.
    qDeleteAll(row);
}

// Typing 1 or 0 into a flag cell sets or clears one bit of the block: bit 12 for Logging, bit 10
// for SyncTaslink. What follows depends on the editor lookup: an open editor is marked, while a
// diagram without one is written to disk.
void TestDatabaseBlockProperties::flagEditsAreKept()
{
    m_editorBlock = 4999;
    BlockLoadData_t *speed = m_fixture->core->projectTree()->getBlock(4999);
    model()->item(rowOf(4999), ExportTags::Logging)->setText(QStringLiteral("1"));
    QVERIFY(speed->getBit(12));
    QCOMPARE(m_markedEditors, QList<QObject *>{&m_editor});
    model()->item(rowOf(3001), ExportTags::SyncTaslink)->setText(QStringLiteral("1"));
    QVERIFY(m_fixture->core->projectTree()->getBlock(3001)->getBit(10));
    QVERIFY(QFile::exists(m_mainFile));
    model()->item(rowOf(4999), ExportTags::Logging)->setText(QStringLiteral("0"));
    QVERIFY(!speed->getBit(12));
}

// Each record ends in a newline and a blank, so a second record starts after that blank. Records
// come in model order and the descending sort only rearranges the view, which is why the expected
// text is put together from rowOf().
void TestDatabaseBlockProperties::lineLabelFile()
{
    // Only Pump1 and Level selected, whatever the view's order.
    m_panel->on_label_none_linkActivated(QString());
    model()->item(rowOf(3001), ExportTags::Select)->setCheckState(Qt::Checked);
    model()->item(rowOf(7), ExportTags::Select)->setCheckState(Qt::Checked);
    m_panel->findChild<QTreeView *>(QStringLiteral("treeView_tags"))->sortByColumn(ExportTags::BlockNo, Qt::DescendingOrder);
    const QString path = m_fixture->dir.filePath(QStringLiteral("two.csv"));
    QVERIFY(m_panel->start_export(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const QByteArray pump = "0007;1007;Pump1;LOGIC\n ";
    const QByteArray level = "3001;4001;Level;WORD\n ";
    QCOMPARE(text, rowOf(7) < rowOf(3001) ? pump + level : level + pump);
    // Nothing selected: an empty file.
    m_panel->on_label_none_linkActivated(QString());
    QVERIFY(m_panel->start_export(path));
    // The file is still open from the first read, so open() returns false here and isOpen()
    // carries the check.
    QVERIFY(file.open(QIODevice::ReadOnly) || file.isOpen());
    file.close();
    QCOMPARE(QFileInfo(path).size(), qint64(0));
    // A file that cannot be written is reported.
    UserPrompt::clearRecorded();
    // The test creates no folder named none, so the file cannot be opened for writing.
    QVERIFY(!m_panel->start_export(m_fixture->dir.filePath(QStringLiteral("none/x.csv"))));
    QCOMPARE(WorkbookFixture::warnings().size(), 1);
}

// Semicolon and newline separate fields and records, so the export drops them from a label: "a;b",
// a newline and "c" become "abc".
void TestDatabaseBlockProperties::lineLabelFileFields()
{
    m_fixture->core->projectTree()->getBlock(7)->lineDescription = QStringLiteral("a;b\nc");
    // The label was written straight to the block, so the table is refreshed by hand before the
    // ticks are set.
    m_panel->updateTable();
    m_panel->on_label_none_linkActivated(QString());
    model()->item(rowOf(7), ExportTags::Select)->setCheckState(Qt::Checked);
    const QString path = m_fixture->dir.filePath(QStringLiteral("fields.csv"));
    QVERIFY(m_panel->start_export(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("0007;1007;abc;LOGIC\n "));
}

// A block's sheet row is its model row plus 2, as sheet rows count from 1 and the first holds the
// headings. Unticked blocks leave a gap and later ones do not move up: model rows 1 and 3 are the
// empty sheet rows 3 and 5.
void TestDatabaseBlockProperties::workbookAtModelPositions()
{
    m_panel->on_label_all_linkActivated(QString());
    model()->item(1, ExportTags::Select)->setCheckState(Qt::Unchecked);
    model()->item(3, ExportTags::Select)->setCheckState(Qt::Unchecked);
    const QString path = m_fixture->dir.filePath(QStringLiteral("blocks.xlsx"));
    QVERIFY(m_panel->start_export_excell(path));
    QXlsx::Document workbook(path);
    QCOMPARE(workbook.read(1, 1).toString(), QStringLiteral("#BlockNo"));
    for (int row : {0, 2, 4}) {
        QCOMPARE(workbook.read(row + 2, 1).toInt(), model()->item(row, ExportTags::BlockNo)->text().toInt());
        QCOMPARE(workbook.read(row + 2, 3).toString(), model()->item(row, ExportTags::LineDescription)->text());
    }
    QVERIFY(!workbook.read(3, 1).isValid());
    QVERIFY(!workbook.read(5, 1).isValid());
}

// The index of the combo box is the model column to filter on. It starts at 3, the label column.
void TestDatabaseBlockProperties::filters()
{
    auto *type = m_panel->findChild<QComboBox *>(QStringLiteral("comboBox_filterType"));
    auto *text = m_panel->findChild<QLineEdit *>(QStringLiteral("lineEdit_filter"));
    QCOMPARE(type->currentIndex(), 3);
    // Read as a regular expression that ignores case: of the five labels only Level starts with
    // these letters.
    text->setText(QStringLiteral("^le"));
    QCOMPARE(m_panel->filterModel()->rowCount(), 1);
    type->setCurrentIndex(ExportTags::BlockLocation);
    text->setText(QStringLiteral("MAIN.KVO"));
    QCOMPARE(m_panel->filterModel()->rowCount(), 3);
    type->setCurrentIndex(ExportTags::Select);
    text->setText(QStringLiteral("a"));
    QCOMPARE(m_panel->filterModel()->rowCount(), 0);
    // Numbers sort by value.
    text->clear();
    m_panel->filterModel()->sort(ExportTags::BlockNo, Qt::AscendingOrder);
    QCOMPARE(m_panel->filterModel()->index(0, ExportTags::BlockNo).data().toString(), QStringLiteral("0007"));
    QCOMPARE(m_panel->filterModel()->index(4, ExportTags::BlockNo).data().toString(), QStringLiteral("6000"));
}

void TestDatabaseBlockProperties::onlineViewForAll()
{
    // The lookup answers for 4999 but not for 6000, though both are in sub.kvo. The editor must
    // still be marked just once.
    m_editorBlock = 4999;
    m_panel->findChild<QCheckBox *>(QStringLiteral("checkBox_online"))->click();
    for (int number : {7, 42, 3001, 4999, 6000})
        QVERIFY(m_fixture->core->projectTree()->getBlock(number)->getBit(9));
    QCOMPARE(model()->item(rowOf(7), ExportTags::OnlineView)->text(), QStringLiteral("1"));
    // The diagram without editor is saved; the open editor is marked once.
    QVERIFY(QFile::exists(m_mainFile));
    QCOMPARE(m_markedEditors, QList<QObject *>{&m_editor});
}

// From the start state, inverting ticks 42 and unticks 7. The link for all then ticks every row,
// whatever its state was.
void TestDatabaseBlockProperties::selectionLinks()
{
    m_panel->on_label_invert_linkActivated(QString());
    QCOMPARE(model()->item(rowOf(42), ExportTags::Select)->checkState(), Qt::Checked);
    QCOMPARE(model()->item(rowOf(7), ExportTags::Select)->checkState(), Qt::Unchecked);
    m_panel->on_label_all_linkActivated(QString());
    for (int row = 0; row < model()->rowCount(); ++row)
        QCOMPARE(model()->item(row, ExportTags::Select)->checkState(), Qt::Checked);
}

// Each value picks a branch of the test. The last one runs in the plain else, so a new value needs
// a branch of its own before it.
void TestDatabaseBlockProperties::ticksStayWithTheirBlocks_data()
{
    QTest::addColumn<QString>("refresh");
    QTest::newRow("a block placed") << "placed";
    QTest::newRow("a block changed") << "changed";
    QTest::newRow("the project modified") << "modified";
    QTest::newRow("the diagram read again") << "read again";
    QTest::newRow("a block deleted, another given its number") << "number handed out";
}

// The user's Select ticks stay with their blocks whatever refreshes the table, and the
// export takes the ticked blocks; a block that takes a deleted one's number starts as
// any new block does.
void TestDatabaseBlockProperties::ticksStayWithTheirBlocks()
{
    QFETCH(QString, refresh);
    QTreeView *view = m_panel->findChild<QTreeView *>(QStringLiteral("treeView_tags"));
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    // Pump1 (7) starts ticked, block 42 (no label) not: the user swaps them, with Space.
    for (int number : {7, 42}) {
        // The view shows the filter model, so the source row from rowOf() is mapped before the
        // cell is made current. Space then toggles the tick of that cell.
        const QModelIndex cell = m_panel->filterModel()->mapFromSource(model()->index(rowOf(number), ExportTags::Select));
        view->setCurrentIndex(cell);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Space);
    }
    QCOMPARE(model()->item(rowOf(7), ExportTags::Select)->checkState(), Qt::Unchecked);
    QCOMPARE(model()->item(rowOf(42), ExportTags::Select)->checkState(), Qt::Checked);

    ProjectDataTree *tree = m_fixture->core->projectTree();
    ProjectData *main = tree->getData(m_mainFile);
    if (refresh == QLatin1String("placed")) {
        // init() left the fixture pointing at sub.kvo's diagram.
        m_fixture->diagram = main;
        m_fixture->addBlock(5300, QStringLiteral("Added"), 11, 11);
    } else if (refresh == QLatin1String("changed")) {
        main->getBlock(3001)->lineDescription = QStringLiteral("Level2");
        emit main->blockUpdatedOnProject();
    } else if (refresh == QLatin1String("modified")) {
        emit m_fixture->core->modified();
    } else if (refresh == QLatin1String("read again")) {
        auto *again = new ProjectData;
        m_fixture->diagram = again;
        m_fixture->addBlock(7, QStringLiteral("Pump1"), 0, 2);
        m_fixture->addBlock(42, QString(), 1, 2);
        m_fixture->addBlock(3001, QStringLiteral("Level"), 11, 11);
        // The new diagram takes over the path first. After that main is out of the tree and can be
        // erased and deleted.
        tree->insertKvoData(m_mainFile, again);
        main->erase();
        delete main;
    } else {
        // The user has ticked this block by now. Its successor has the same number and no label,
        // and must not inherit the tick.
        BlockLoadData_t *gone = main->getBlock(42);
        main->removeBlock(gone);
        delete gone;
        m_fixture->diagram = main;
        m_fixture->addBlock(42, QString(), 1, 2);
    }
    QTRY_VERIFY(m_panel->findChild<QTreeView *>(QStringLiteral("treeView_tags"))->model() != nullptr);
    // A refresh may still be queued. Without running it, the comparisons below would look at the
    // table as it was before the change.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const bool handedOut = refresh == QLatin1String("number handed out");
    QCOMPARE(model()->item(rowOf(7), ExportTags::Select)->checkState(), Qt::Unchecked);
    // A new block 42 without a label starts unticked, as any such block does.
    QCOMPARE(model()->item(rowOf(42), ExportTags::Select)->checkState(), handedOut ? Qt::Unchecked : Qt::Checked);
    QCOMPARE(model()->item(rowOf(3001), ExportTags::Select)->checkState(), Qt::Checked);

    // The export takes the ticked blocks.
    const QString file = m_fixture->dir.filePath(QStringLiteral("tags.csv"));
    QVERIFY(m_panel->start_export(file));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    // The address 1007 does not contain "0007;", so this finds only the block number.
    QVERIFY(!text.contains("0007;"));
    QCOMPARE(text.contains("0042;"), !handedOut);
    QVERIFY(text.contains("3001;"));
}

// The class with Q_OBJECT is defined in this source file, so the code moc generates for it has to
// be included below; without it the test does not link.
QTEST_MAIN(TestDatabaseBlockProperties)
#include "tst_database_blockproperties.moc"
