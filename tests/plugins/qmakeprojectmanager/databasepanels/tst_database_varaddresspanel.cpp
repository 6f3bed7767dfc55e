/*
 * Drives the variable address panel the way a user does and checks three places after each step:
 * the cells of the item model, the values stored in the register table, and the boxes shown on the
 * way. Each test builds its own panel over the small project that init() sets up, fills it with
 * rows from makeRow, then edits, removes, exports or imports. UserPrompt carries the shared state:
 * a scripted path, a scripted answer, a dialog handler and the list of recorded boxes. Script
 * these before the click that opens the dialog, and clear them afterwards. Exported workbooks are
 * read back through QXlsx or, as an independent reader, through openpyxl.
 */
#include "workbookfixture.h"

#include <QProcess>

#include "database/newvaraddressdialog.h"
#include "database/registervartabledata.h"
#include "databasepanels/exportprogress.h"
#include "databasepanels/importtagsfromcsv.h"
#include "databasepanels/varaddresstableform.h"
#include "xlsx/document.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>

#include <cstring>
#include <limits>

namespace {
// Builds a row with working defaults, so a test names just the values it is about. `change` is a
// raw 32-bit pattern: the bits of a float for a measured value, or two block ids packed as (long
// pulse << 16) | short pulse for a command type. Protocol and type are cut to 8 bits, so 255 is
// the largest type that can be passed.
pVarAddressTableRow_t makeRow(const QString &alias, const QString &label, int protocol, int typeId,
                              quint32 change = 0, quint32 start = 0, const QString &description = QString())
{
    pVarAddressTableRow_t row;
    row.alias = alias;
    row.line_label_name = label;
    row.protocol_type = quint8(protocol);
    row.object_type = quint8(typeId);
    row.change_value = change;
    row.start_address = start;
    row.description = description;
    // The middle argument is the execution method: 0 is Execute Only, and a later test passes 1 to
    // get Select Before Execute. With these three values the export reads "Enabled" and "OnChange
    // Percentage".
    row.setFlags(1, 0, 2);
    // 0xFFFF is also the id the table stores for a label that matches no block.
    row.qualityregister = 0xFFFF;
    row.sendtrig_block = 0xFFFF;
    return row;
}

// Imports a workbook as a user does: the panel's button, the file chosen in the import
// dialog's file chooser, then OK (a click that does nothing while OK is disabled).
void importByButton(VarAddressTableForm &panel, const QString &path)
{
    // The path has to be in place before the click, because the file chooser opens inside it and
    // takes its answer from here.
    UserPrompt::setScriptedPath(path);
    // The handler runs while the import button's click() is still on the stack, so when click()
    // returns the import is over and its boxes are recorded. If OK is disabled its click changes
    // nothing, and dialog.result() is still 0, which is QDialog::Rejected.
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        WorkbookFixture::child<QToolButton>(&dialog, "toolButton_openCSV")->click();
        WorkbookFixture::child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        return int(dialog.result());
    });
    WorkbookFixture::child<QToolButton>(&panel, "toolButton_import")->click();
    // Both are reset so that a later dialog or chooser in the same test is not answered by this
    // script.
    UserPrompt::setDialogHandler(nullptr);
    UserPrompt::setScriptedPath(QString());
}

// Every row selected in the view and removed with the button; nothing said is kept.
void removeAllRows(VarAddressTableForm &panel)
{
    // selectAll() needs a view that allows more than one selected row, which headersAndSorting
    // checks. Clearing the record afterwards lets the caller compare warnings() with the messages
    // of its next step alone.
    panel.findChild<QTreeView *>(QStringLiteral("treeView_vars"))->selectAll();
    panel.findChild<QPushButton *>(QStringLiteral("pushButton_remove"))->click();
    UserPrompt::clearRecorded();
}

const QString AliasInUse = QStringLiteral("Cannot use this alias.\nPlease select another one");

// The one box of an import whose rows the table refused for their aliases.
QString aliasesRefused(const QStringList &lines)
{
    // The count comes from the list itself, so two lines give "2 row(s) of the workbook ...". The
    // lines are appended after arg() has run, so a percent sign in an alias is not taken for a
    // placeholder.
    return QStringLiteral("%1 row(s) of the workbook were not imported: an alias names one row only.\n").arg(lines.size())
           + lines.join(QLatin1Char('\n'));
}

// Copies the bytes of the float instead of converting its value: 12.5f becomes 0x41480000, not 12.
// memcpy is the defined way to do this; reading the float through a quint32 pointer would break
// the aliasing rules.
quint32 bitsOf(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data. init() and cleanup() run around every data row too, so the rows of a data-driven test
// do not see each other's project.
class TestDatabaseVarAddressPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void headersAndSorting();
    void numbersSortAsNumbers();
    void addAndContinueChecksAliases();
    void unknownLabel();
    void inPlaceAliasRevertsOnce();
    void inPlaceObjectTypeReverts();
    void inPlaceStartAddress_data();
    void inPlaceStartAddress();
    void removeSelectedRows();
    void editWithTakenAlias();
    void exportCells();
    void exportThenImport();
    void exportEmptyTable();
    void exportAsksBeforeLosingTheExecutionMethod_data();
    void exportAsksBeforeLosingTheExecutionMethod();
    void importSkipsTakenAliases();
    void workbookOfAnotherKindIsRefused_data();
    void workbookOfAnotherKindIsRefused();
    void ownExportImportsWithoutAlarm();
    void ownSheetIsFound_data();
    void ownSheetIsFound();
    void changeValueKeepsEveryDigit_data();
    void changeValueKeepsEveryDigit();
    void unchangedUpdateKeepsTheRow_data();
    void unchangedUpdateKeepsTheRow();
    void noObjectTypeImportsWithoutAlarm();
    void variableTypeOtherThanStoredIsListed();
    void importPreviewFitsTheScreen();

private:
    // Reads the database value rather than the displayed text, so a test can tell a cell that
    // merely looks right from one that was written.
    QString stored(int column, int row) const;
    int rowOfAlias(const QString &alias) const;
    // The texts of every model row but its id.
    QList<QStringList> rowTexts() const;
    // m_table and m_model are borrowed pointers reached through this fixture's core. They are
    // valid from init() until cleanup() resets the fixture, and init() fetches them anew for the
    // next test.
    std::unique_ptr<WorkbookFixture> m_fixture;
    RegisterVarTableData *m_table = nullptr;
    QStandardItemModel *m_model = nullptr;
};

void TestDatabaseVarAddressPanel::initTestCase()
{
    // Sets both pauses of the export progress to zero, so the many exports below do not wait. The
    // call is static and made once for the whole run.
    ExportProgress::setPauses(0, 0);
}

void TestDatabaseVarAddressPanel::init()
{
    // The blocks are added first, then the register table is set up, then the variable models, and
    // the model pointer is fetched last. Tests rely on the labels Pump, Level, SP and LP being
    // found as soon as a row is inserted.
    m_fixture = std::make_unique<WorkbookFixture>();
    m_fixture->addBlock(3001, QStringLiteral("Pump"), 11, 11);   // word register
    m_fixture->addBlock(3002, QStringLiteral("Level"), 42, 66);  // analog register
    // SP and LP take addBlock's default kind, which the export later names BINARY. Their ids also
    // serve as the short and long pulse blocks packed into change values.
    m_fixture->addBlock(3010, QStringLiteral("SP"));
    m_fixture->addBlock(3011, QStringLiteral("LP"));
    m_fixture->core->initRegisterTable();
    m_table = m_fixture->core->projectTree()->registerTable;
    m_table->initVarTableModels();
    m_model = m_table->getAdrVarTableModel();
}

void TestDatabaseVarAddressPanel::cleanup()
{
    // cleanup() also runs after a failed check has left the test early, when a handler may still
    // be set. Some handlers capture locals of the test by reference, so one left in place would
    // refer to variables that are gone.
    UserPrompt::setDialogHandler(nullptr);
    // Panels are locals of the test functions, so they are already destroyed when the project they
    // were built on goes away here.
    m_fixture.reset();
}

QString TestDatabaseVarAddressPanel::stored(int column, int row) const
{
    // The database is addressed by the row's id, not by its position, so the model row is first
    // turned into the id shown in column 0. The result is text; callers convert it to the width
    // they need.
    return m_table->getAdrDatabaseValue(column, m_model->item(row, 0)->text().toInt()).toString();
}

// Returns a row of the source model, not of the sorted view, so it must not be used to index
// viewModel().
int TestDatabaseVarAddressPanel::rowOfAlias(const QString &alias) const
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_model->item(row, 1)->text() == alias)
            return row;
    // Passing -1 on to item() gives a null pointer, so callers that read a cell need an alias that
    // is in the table.
    return -1;
}

// Starts at column 1 because a row that is removed and imported again may get another id. Callers
// mostly compare with contains(), which leaves the order of the rows open.
QList<QStringList> TestDatabaseVarAddressPanel::rowTexts() const
{
    QList<QStringList> rows;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStringList texts;
        for (int column = 1; column < m_model->columnCount(); ++column)
            texts.append(m_model->item(row, column)->text());
        rows.append(texts);
    }
    return rows;
}

void TestDatabaseVarAddressPanel::headersAndSorting()
{
    VarAddressTableForm panel(m_fixture->core.get());
    QCOMPARE(m_model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Id"));
    QCOMPARE(m_model->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Protocol Object Type"));
    QCOMPARE(m_model->headerData(18, Qt::Horizontal).toString(), QStringLiteral("Object Set"));
    auto *sorted = qobject_cast<QSortFilterProxyModel *>(panel.viewModel());
    // A new panel starts sorted by id, that is, by column 0.
    QCOMPARE(sorted->sortColumn(), 0);
    auto *sortBy = panel.findChild<QComboBox *>(QStringLiteral("comboBox_sortType"));
    QCOMPARE(sortBy->itemText(9), QStringLiteral("Send Method"));
    // The index of the entry in the combo box is used directly as the column to sort by: entry 9
    // sorts column 9 and entry 10 sorts column 10. Adding or moving an entry would shift this
    // mapping.
    sortBy->setCurrentIndex(9);
    QCOMPARE(sorted->sortColumn(), 9);   // "Send Periodically"
    sortBy->setCurrentIndex(10);
    QCOMPARE(sorted->sortColumn(), 10);  // "Send Method"
    // Removing several rows at once depends on this mode. In a single-selection view selectAll()
    // selects nothing, and removeAllRows would leave the table full.
    QVERIFY(panel.findChild<QTreeView *>(QStringLiteral("treeView_vars"))->selectionMode()
            == QAbstractItemView::ExtendedSelection);
}

void TestDatabaseVarAddressPanel::numbersSortAsNumbers()
{
    VarAddressTableForm panel(m_fixture->core.get());
    // 100, 20, 3 is already ascending order when compared as text, so a text sort would leave the
    // rows as inserted. A numeric sort has to turn them round to 3, 20, 100.
    for (quint32 start : {100u, 20u, 3u})
        panel.insertRow(makeRow(QStringLiteral("s%1").arg(start), QStringLiteral("Pump"), 0, 0, 0, start));
    panel.findChild<QComboBox *>(QStringLiteral("comboBox_sortType"))->setCurrentIndex(6);
    QAbstractItemModel *view = panel.viewModel();
    QCOMPARE(view->index(0, 6).data().toString(), QStringLiteral("3"));
    QCOMPARE(view->index(1, 6).data().toString(), QStringLiteral("20"));
    QCOMPARE(view->index(2, 6).data().toString(), QStringLiteral("100"));
}

void TestDatabaseVarAddressPanel::addAndContinueChecksAliases()
{
    VarAddressTableForm panel(m_fixture->core.get());
    // The dialog stays open between clicks, so each alias is checked against the rows added a
    // moment before. "a" and "b" go in, and the second "a" is refused with one box.
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        auto *alias = dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        auto *addAndContinue = dialog.findChild<QPushButton *>(QStringLiteral("pushButton_addAndCont"));
        for (const char *text : {"a", "b", "a"}) {
            alias->setText(QLatin1String(text));
            addAndContinue->click();
        }
        // Rejecting the dialog at the end does not take back rows already added with Add and
        // Continue, hence the two rows expected below.
        return int(QDialog::Rejected);
    });
    panel.findChild<QPushButton *>(QStringLiteral("pushButton_addrow"))->click();
    QCOMPARE(m_model->rowCount(), 2);
    QVERIFY(rowOfAlias(QStringLiteral("a")) >= 0);
    QVERIFY(rowOfAlias(QStringLiteral("b")) >= 0);
    QCOMPARE(WorkbookFixture::warnings(), QStringList{QStringLiteral("Cannot use this alias.\nPlease select another one")});
}

void TestDatabaseVarAddressPanel::unknownLabel()
{
    VarAddressTableForm panel(m_fixture->core.get());
    // A label without a block does not get the row refused. It is kept with "-----" as label,
    // variable type 0 and 0xFFFF as the stored block id.
    panel.insertRow(makeRow(QStringLiteral("x"), QStringLiteral("Nobody :: n"), 0, 0));
    // Finds block 3002 although the text goes on after the block's name, and the row takes the
    // variable type of that block, 2 for analog.
    panel.insertRow(makeRow(QStringLiteral("y"), QStringLiteral("Level :: l"), 0, 0));
    const int x = rowOfAlias(QStringLiteral("x"));
    QCOMPARE(m_model->item(x, 2)->text(), QStringLiteral("-----"));
    QCOMPARE(m_model->item(x, 4)->text(), QStringLiteral("0"));
    QCOMPARE(stored(RegisterVarTableData::COL_LINELABEL, x).toInt(), 0xFFFF);
    const int y = rowOfAlias(QStringLiteral("y"));
    QCOMPARE(m_model->item(y, 4)->text(), QStringLiteral("2"));   // analog
    QCOMPARE(stored(RegisterVarTableData::COL_LINELABEL, y).toInt(), 3002);
}

void TestDatabaseVarAddressPanel::inPlaceAliasRevertsOnce()
{
    VarAddressTableForm panel(m_fixture->core.get());
    panel.insertRow(makeRow(QStringLiteral("a"), QStringLiteral("Pump"), 0, 0));
    panel.insertRow(makeRow(QStringLiteral("b"), QStringLiteral("Pump"), 0, 0));
    const int b = rowOfAlias(QStringLiteral("b"));
    // setText() on the item raises the same change signal as an edit in the view. Putting the old
    // alias back changes the item again, and that second change must not be checked as a new edit,
    // or a second box would appear.
    m_model->item(b, 1)->setText(QStringLiteral("a"));
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(m_model->item(b, 1)->text(), QStringLiteral("b"));
    QCOMPARE(stored(1, b), QStringLiteral("b"));
    // A free alias after the refusal shows that the panel still listens to edits once it has
    // reverted one. The count stays at the one box from before.
    m_model->item(b, 1)->setText(QStringLiteral("c"));
    QCOMPARE(stored(1, b), QStringLiteral("c"));
    QCOMPARE(UserPrompt::recorded().size(), 1);
}

void TestDatabaseVarAddressPanel::inPlaceObjectTypeReverts()
{
    VarAddressTableForm panel(m_fixture->core.get());
    // Protocol 0 is MODBUS, and type 4 is valid under it. The cell holds the number of the type,
    // not its name.
    panel.insertRow(makeRow(QStringLiteral("m"), QStringLiteral("Pump"), 0, 4));
    const int m = rowOfAlias(QStringLiteral("m"));
    m_model->item(m, 7)->setText(QStringLiteral("30"));   // an IEC position under MODBUS
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Object Type Mismatch"));
    QCOMPARE(UserPrompt::recorded().first().text,
             QStringLiteral("This object type cannot be used with the selected protocol type !"));
    QCOMPARE(m_model->item(m, 7)->text(), QStringLiteral("4"));
    // 9 is a type MODBUS does take, so it is stored without another box.
    m_model->item(m, 7)->setText(QStringLiteral("9"));
    QCOMPARE(stored(7, m).toInt(), 9);
    QCOMPARE(UserPrompt::recorded().size(), 1);
}

void TestDatabaseVarAddressPanel::inPlaceStartAddress_data()
{
    // Typed over the stored 5 with F2 and Enter; what is stored and shown after.
    QTest::addColumn<QString>("typed");
    // 64 bits wide, so that the largest start address, 4294967295, and the comparison with the
    // stored value need no sign handling.
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("refused");
    // The accepted rows step past the limits of narrower types: 70000 does not fit 16 bits,
    // 3000000000 does not fit a signed 32-bit integer, and 4294967295 is the last value of an
    // unsigned one.
    QTest::newRow("70000") << "70000" << qint64(70000) << false;
    QTest::newRow("past 31 bits") << "3000000000" << qint64(3000000000) << false;
    QTest::newRow("the largest") << "4294967295" << qint64(4294967295) << false;
    QTest::newRow("zero") << "0" << qint64(0) << false;
    QTest::newRow("text") << "abc" << qint64(5) << true;
    // One past the largest value. Cut to 32 bits it would become 0, and -1 below would become
    // 4294967295, both of them valid addresses; the check has to happen before any narrowing.
    QTest::newRow("past 32 bits") << "4294967296" << qint64(5) << true;
    QTest::newRow("negative") << "-1" << qint64(5) << true;
    QTest::newRow("number and text") << "12ab" << qint64(5) << true;
    QTest::newRow("empty") << "" << qint64(5) << true;
    // Read as the row dialog reads a number.
    QTest::newRow("a blank before") << " 12" << qint64(5) << true;
    QTest::newRow("a plus sign") << "+12" << qint64(5) << true;
}

void TestDatabaseVarAddressPanel::inPlaceStartAddress()
{
    QFETCH(QString, typed);
    QFETCH(qint64, value);
    QFETCH(bool, refused);
    VarAddressTableForm panel(m_fixture->core.get());
    panel.insertRow(makeRow(QStringLiteral("s"), QStringLiteral("Pump"), 0, 0, 0, 5));
    // The edit goes through real key events and the view's own editor, so the panel must be on
    // screen before the keys are sent.
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    auto *view = WorkbookFixture::child<QTreeView>(&panel, "treeView_vars");
    view->setCurrentIndex(view->model()->index(0, 6));
    QTest::keyClick(view, Qt::Key_F2);
    // The item delegate creates its editor as a child of the viewport. None is found if F2 did not
    // open the cell for editing.
    auto *editor = view->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    // The old text is deleted explicitly because the "empty" case types nothing at all; without
    // this step the 5 would remain and be committed again.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits from a queued call
    QVERIFY(!view->indexWidget(view->model()->index(0, 6))); // the editor closed

    // Read as a 64-bit number, since toInt() fails on 3000000000 and returns 0.
    QCOMPARE(stored(6, 0).toLongLong(), value);
    QCOMPARE(view->model()->index(0, 6).data().toString(), QString::number(value));
    // A refusal names the field as the column's header does, and says what it takes.
    const QStringList warnings = WorkbookFixture::warnings();
    // A refusal is said once, and an accepted value says nothing. The stored and shown values were
    // compared above for both outcomes, so a refused entry has already been shown to leave 5 in
    // place.
    QCOMPARE(warnings.size(), refused ? 1 : 0);
    if (!refused)
        return;
    // The message quotes the text exactly as typed, so the leading blank of " 12" must appear
    // between the quotes.
    QVERIFY2(warnings.first().startsWith(QStringLiteral("Start Address \"%1\" is not stored: ").arg(typed)),
             qPrintable(warnings.first()));
    QVERIFY2(warnings.first().endsWith(QStringLiteral("A whole number from 0 to 4294967295, digits only.")),
             qPrintable(warnings.first()));
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Lumaflow"));
}

void TestDatabaseVarAddressPanel::removeSelectedRows()
{
    VarAddressTableForm panel(m_fixture->core.get());
    for (int i = 0; i < 7; ++i)
        panel.insertRow(makeRow(QStringLiteral("r%1").arg(i), QStringLiteral("Pump"), 0, 0));
    auto *view = panel.findChild<QTreeView *>(QStringLiteral("treeView_vars"));
    QItemSelectionModel *selection = view->selectionModel();
    const auto select = [&](int row) {
        selection->select(panel.viewModel()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // Two rows apart, selected in descending order. If row 2 were removed first without care, r5
    // would move up to row 4 and r6 to row 5, and the second removal would take r6; the list of
    // kept rows below would catch that.
    select(5);
    select(2);
    panel.findChild<QPushButton *>(QStringLiteral("pushButton_remove"))->click();
    QCOMPARE(m_model->rowCount(), 5);
    QCOMPARE(rowOfAlias(QStringLiteral("r5")), -1);
    QCOMPARE(rowOfAlias(QStringLiteral("r2")), -1);
    for (const char *kept : {"r0", "r1", "r3", "r4", "r6"})
        QVERIFY(rowOfAlias(QLatin1String(kept)) >= 0);
    // checkAdrAlias tells whether an alias is in use. The aliases of removed rows must be free
    // again, while r6 is still taken.
    QVERIFY(!m_table->checkAdrAlias(QStringLiteral("r5")));
    QVERIFY(!m_table->checkAdrAlias(QStringLiteral("r2")));
    QVERIFY(m_table->checkAdrAlias(QStringLiteral("r6")));
}

void TestDatabaseVarAddressPanel::editWithTakenAlias()
{
    VarAddressTableForm panel(m_fixture->core.get());
    panel.insertRow(makeRow(QStringLiteral("a"), QStringLiteral("Pump"), 0, 0));
    panel.insertRow(makeRow(QStringLiteral("b"), QStringLiteral("Pump"), 0, 0, 0, 7));
    // Serves both double clicks below: it changes "b" to the taken "a", and leaves any other alias
    // as it was. Accepted is returned either way, so the decision is left to the panel.
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        auto *alias = dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        alias->setText(alias->text() == QLatin1String("b") ? QStringLiteral("a") : alias->text());
        return int(QDialog::Accepted);
    });
    QAbstractItemModel *view = panel.viewModel();
    // match() searches column 1 of the view from the first row. value(0) yields an invalid index
    // when nothing is found, which is why it is verified before use.
    const QModelIndex b = view->match(view->index(0, 1), Qt::DisplayRole, QStringLiteral("b")).value(0);
    QVERIFY(b.isValid());
    panel.onTreeView_varsDoubleCliecked(b);
    QCOMPARE(WorkbookFixture::warnings().size(), 1);
    QVERIFY(rowOfAlias(QStringLiteral("b")) >= 0);
    // Unchanged alias: no check, the row is written.
    UserPrompt::clearRecorded();
    // The alias "a" is in the table, but as this very row. Checking an unchanged alias would
    // refuse every edit that touches other fields.
    panel.onTreeView_varsDoubleCliecked(view->match(view->index(0, 1), Qt::DisplayRole, QStringLiteral("a")).value(0));
    QVERIFY(WorkbookFixture::warnings().isEmpty());
}

void TestDatabaseVarAddressPanel::exportCells()
{
    VarAddressTableForm panel(m_fixture->core.get());
    // The low 16 bits are the short pulse block and the high 16 bits the long pulse block, so this
    // row exports 3010 and 3011. The next row has the two swapped, which would expose a fixed
    // order. For both, the change value cell is "-".
    panel.insertRow(makeRow(QStringLiteral("iec"), QStringLiteral("Pump"), 3, 45, (3011u << 16) | 3010));
    panel.insertRow(makeRow(QStringLiteral("dnp"), QStringLiteral("Pump"), 1, 12, (3010u << 16) | 3011));
    // The same 32 bits are a float here: the export writes 12.5 as change value and -1 for both
    // pulse blocks. The line break and the tab are dropped from the description, leaving "abc".
    panel.insertRow(makeRow(QStringLiteral("mod"), QStringLiteral("Level"), 0, 4, bitsOf(12.5f), 40,
                            QStringLiteral("a\nb\tc")));
    const QString path = m_fixture->dir.filePath(QStringLiteral("vars.xlsx"));
    QVERIFY(panel.exportToWorkbook(path));
    QXlsx::Document workbook(path);
    QCOMPARE(workbook.currentSheetName(), QStringLiteral("Sheet0"));
    QCOMPARE(workbook.read(1, 1).toString(), QStringLiteral("#Alias"));
    // Row 1 holds the headings, so the three rows are in 2 to 4. They are told apart by alias,
    // which leaves their order open.
    for (int sheetRow = 2; sheetRow <= 4; ++sheetRow) {
        const QString alias = workbook.read(sheetRow, 1).toString();
        const QString changeValue = workbook.read(sheetRow, 11).toString();
        const int shortPulse = workbook.read(sheetRow, 14).toInt();
        const int longPulse = workbook.read(sheetRow, 15).toInt();
        if (alias == QLatin1String("iec")) {
            QCOMPARE(changeValue, QStringLiteral("-"));
            QCOMPARE(shortPulse, 3010);
            QCOMPARE(longPulse, 3011);
            QCOMPARE(workbook.read(sheetRow, 5).toString(), QStringLiteral("IEC104"));
            QCOMPARE(workbook.read(sheetRow, 7).toString(), QStringLiteral("C_SC_NA_1(45)"));
        } else if (alias == QLatin1String("dnp")) {
            QCOMPARE(changeValue, QStringLiteral("-"));
            QCOMPARE(shortPulse, 3011);
            QCOMPARE(longPulse, 3010);
        } else {
            QCOMPARE(alias, QStringLiteral("mod"));
            QCOMPARE(changeValue, QStringLiteral("12.5"));
            QCOMPARE(shortPulse, -1);
            QCOMPARE(longPulse, -1);
            QCOMPARE(workbook.read(sheetRow, 13).toString(), QStringLiteral("abc"));
            QCOMPARE(workbook.read(sheetRow, 6).toInt(), 40);
            QCOMPARE(workbook.read(sheetRow, 4).toString(), QStringLiteral("ANALOG"));
            QCOMPARE(workbook.read(sheetRow, 10).toString(), QStringLiteral("OnChange Percentage"));
            QCOMPARE(workbook.read(sheetRow, 9).toString(), QStringLiteral("Enabled"));
        }
    }
    QVERIFY(!workbook.read(5, 1).isValid());
    // The progress bar is back at 0 once the export is done.
    QCOMPARE(panel.findChild<QProgressBar *>(QStringLiteral("loadingBar"))->value(), 0);
}

void TestDatabaseVarAddressPanel::exportThenImport()
{
    VarAddressTableForm panel(m_fixture->core.get());
    panel.insertRow(makeRow(QStringLiteral("iec"), QStringLiteral("Pump"), 3, 45, (3011u << 16) | 3010, 17));
    // A start address above 2147483647 would come back changed if either direction went through a
    // signed 32-bit integer.
    panel.insertRow(makeRow(QStringLiteral("mod"), QStringLiteral("Level"), 0, 4, bitsOf(12.5f), 3000000000u,
                            QStringLiteral("tank")));
    const QString path = m_fixture->dir.filePath(QStringLiteral("round.xlsx"));
    QVERIFY(panel.exportToWorkbook(path));
    // Taken before the removal, as the only record of the rows once the table is empty.
    const QList<QStringList> before = rowTexts();
    // Remove everything, then read the workbook back.
    auto *view = panel.findChild<QTreeView *>(QStringLiteral("treeView_vars"));
    view->selectAll();
    panel.findChild<QPushButton *>(QStringLiteral("pushButton_remove"))->click();
    QCOMPARE(m_model->rowCount(), 0);
    // Uses the import dialog as a plain reader, without showing it: readWorkbook fills its rows
    // and importRows adds them to the table.
    ImportTagsFromCSV dialog;
    dialog.readWorkbook(path);
    panel.importRows(dialog.getImportedRows());
    QCOMPARE(m_model->rowCount(), 2);
    for (const QStringList &cells : rowTexts())
        QVERIFY2(before.contains(cells), qPrintable(cells.join(QLatin1Char('|'))));
}

void TestDatabaseVarAddressPanel::exportEmptyTable()
{
    VarAddressTableForm panel(m_fixture->core.get());
    const QString path = m_fixture->dir.filePath(QStringLiteral("empty.xlsx"));
    // An export without rows succeeds and writes the headings alone.
    QVERIFY(panel.exportToWorkbook(path));
    QXlsx::Document workbook(path);
    QCOMPARE(workbook.read(1, 1).toString(), QStringLiteral("#Alias"));
    QVERIFY(!workbook.read(2, 1).isValid());
    // A file that cannot be written is reported.
    QVERIFY(!panel.exportToWorkbook(m_fixture->dir.filePath(QStringLiteral("no/such/folder/x.xlsx"))));
    // One box for both exports together, so the empty one said nothing.
    QCOMPARE(UserPrompt::recorded().size(), 1);
}

void TestDatabaseVarAddressPanel::exportAsksBeforeLosingTheExecutionMethod_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("accepted") << int(QMessageBox::Yes);
    QTest::newRow("declined") << int(QMessageBox::No);
}

void TestDatabaseVarAddressPanel::exportAsksBeforeLosingTheExecutionMethod()
{
    QFETCH(int, answer);
    VarAddressTableForm panel(m_fixture->core.get());
    pVarAddressTableRow_t select = makeRow(QStringLiteral("sbe"), QStringLiteral("Pump"), 3, 45, (3011u << 16) | 3010);
    // The second argument set to 1 makes this row Select Before Execute, which the workbook cannot
    // carry. The "plain" row keeps makeRow's flags and must not be counted, hence "1 row(s)" in
    // the question.
    select.setFlags(0, 1, 0);
    panel.insertRow(select);
    panel.insertRow(makeRow(QStringLiteral("plain"), QStringLiteral("Pump"), 3, 45, (3011u << 16) | 3010));
    UserPrompt::setScriptedAnswer(answer);
    const QString path = m_fixture->dir.filePath(QStringLiteral("sbe.xlsx"));
    // A declined question makes the export return false, and further down no file may exist
    // either.
    QCOMPARE(panel.exportToWorkbook(path), answer == QMessageBox::Yes);
    // Reset before the import below, so that a box shown there would not be answered by this
    // test's script.
    UserPrompt::setScriptedAnswer(0);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    const QString text = UserPrompt::recorded().first().text;
    QVERIFY2(text.contains(QStringLiteral("1 row(s) use \"Select Before Execute\": sbe.")), qPrintable(text));
    QCOMPARE(QFile::exists(path), answer == QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;
    // The documented loss: imported back, the row reads Execute Only.
    auto *view = panel.findChild<QTreeView *>(QStringLiteral("treeView_vars"));
    view->selectAll();
    panel.findChild<QPushButton *>(QStringLiteral("pushButton_remove"))->click();
    ImportTagsFromCSV dialog;
    dialog.readWorkbook(path);
    panel.importRows(dialog.getImportedRows());
    QCOMPARE(m_model->item(rowOfAlias(QStringLiteral("sbe")), 11)->text(), QStringLiteral("0"));
}

void TestDatabaseVarAddressPanel::importSkipsTakenAliases()
{
    VarAddressTableForm panel(m_fixture->core.get());
    panel.insertRow(makeRow(QStringLiteral("taken"), QStringLiteral("Pump"), 0, 0));
    // Covers the two ways an alias can clash: "taken" is in the table before the import, and the
    // second "n1" repeats an earlier row of the same import. The first "n1" goes in. "n2" has a
    // label without a block, which is no ground for refusal.
    panel.importRows({makeRow(QStringLiteral("n1"), QStringLiteral("Pump"), 0, 0),
                      makeRow(QStringLiteral("taken"), QStringLiteral("Pump"), 0, 0),
                      makeRow(QStringLiteral("n2"), QStringLiteral("Gone"), 0, 0),
                      makeRow(QStringLiteral("n1"), QStringLiteral("Pump"), 0, 0)});
    // taken, n1 and n2.
    QCOMPARE(m_model->rowCount(), 3);
    // One box names both rows.
    QCOMPARE(WorkbookFixture::warnings(),
             QStringList{aliasesRefused({QStringLiteral("Row 2: the alias \"taken\" is in the table already"),
                                         QStringLiteral("Row 4: the alias \"n1\" is an earlier row's")})});
    const int n2 = rowOfAlias(QStringLiteral("n2"));
    QCOMPARE(m_model->item(n2, 2)->text(), QStringLiteral("-----"));
}

void TestDatabaseVarAddressPanel::workbookOfAnotherKindIsRefused_data()
{
    // Each sheet is an array of its name and its rows. With an empty list, the bytes column is
    // written to the file as it stands.
    QTest::addColumn<QList<QJsonArray>>("sheets");   // none: a file that is no workbook
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QString notReadable = QStringLiteral("it cannot be read as a workbook");
    QTest::newRow("MQTT workbook")
        << WorkbookFixture::withMqttSheets(
               {QJsonArray{"TopicsPublish",
                           QJsonArray{QJsonArray{"ptoId", "Topic Name", "QoS", "Retain", "Payload Type"},
                                      QJsonArray{1, "plant/a", 1, 0, 2}, QJsonArray{2, "plant/b", 0, 1, 0}}}})
        << QByteArray() << QStringLiteral("its sheet TopicsPublish does not begin with the heading #Alias");
    // The reason names the first sheet, although neither of the two begins with the heading.
    QTest::newRow("IEC103 workbook")
        << QList<QJsonArray>{QJsonArray{"Connections", QJsonArray{QJsonArray{"con_id", "ip_address"},
                                                                  QJsonArray{1, "10.0.0.1"}}},
                             QJsonArray{"Slaves", WorkbookFixture::oneRow(QJsonArray{"slave_id"})}}
        << QByteArray() << QStringLiteral("its sheet Connections does not begin with the heading #Alias");
    QTest::newRow("empty sheet") << QList<QJsonArray>{QJsonArray{"Sheet0", QJsonArray{}}} << QByteArray()
                                 << QStringLiteral("its sheet Sheet0 does not begin with the heading #Alias");
    QTest::newRow("empty file") << QList<QJsonArray>() << QByteArray() << notReadable;
    // Starts with the right heading text, but a file that is no workbook is refused as unreadable
    // before any heading is looked at.
    QTest::newRow("text file") << QList<QJsonArray>() << QByteArray("#Alias;a\n") << notReadable;
}

void TestDatabaseVarAddressPanel::workbookOfAnotherKindIsRefused()
{
    QFETCH(QList<QJsonArray>, sheets);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QString path = m_fixture->dir.filePath(QStringLiteral("other.xlsx"));
    if (sheets.isEmpty()) {
        // The file is closed, and so flushed, when it goes out of scope at the end of this block,
        // before the panel opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    } else {
        path = m_fixture->workbook(QStringLiteral("other.xlsx"), sheets);
    }
    VarAddressTableForm panel(m_fixture->core.get());
    panel.insertRow(makeRow(QStringLiteral("kept"), QStringLiteral("Pump"), 0, 0));
    UserPrompt::clearRecorded();
    importByButton(panel, path);
    // arg() with both texts at once replaces them in one pass, so a "%2" inside the path would not
    // be filled in by mistake.
    QCOMPARE(WorkbookFixture::warnings(),
             QStringList{QStringLiteral("%1 is not a Variable Addresses workbook (%2). The table is kept.")
                             .arg(QDir::toNativeSeparators(path), reason)});
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(m_model->item(0, 1)->text(), QStringLiteral("kept"));
    // The row is checked in the database as well as in the model: a refused workbook must leave
    // both alone.
    QCOMPARE(m_table->getAdrDatabaseValue(1, m_model->item(0, 0)->text().toInt()).toString(), QStringLiteral("kept"));
}

void TestDatabaseVarAddressPanel::ownExportImportsWithoutAlarm()
{
    VarAddressTableForm panel(m_fixture->core.get());
    panel.insertRow(makeRow(QStringLiteral("iec"), QStringLiteral("Pump"), 3, 45, (3011u << 16) | 3010, 17));
    panel.insertRow(makeRow(QStringLiteral("mod"), QStringLiteral("Level"), 0, 4, bitsOf(12.5f), 40));
    panel.insertRow(makeRow(QStringLiteral("bit"), QStringLiteral("SP"), 1, 1, 0, 5));
    const QString path = m_fixture->dir.filePath(QStringLiteral("own.xlsx"));
    UserPrompt::setScriptedPath(path);
    // This button is the panel's export; it takes the scripted path as the file to write.
    WorkbookFixture::child<QToolButton>(&panel, "toolButton_browseFolder")->click();
    UserPrompt::setScriptedPath(QString());
    // The export names the variable kinds, as openpyxl reads it.
    const QJsonObject cells = WorkbookFixture::readWorkbook(path).value("cells").toObject().value("Sheet0").toObject();
    QStringList kinds;
    for (int row = 2; row <= 4; ++row)
        kinds.append(cells.value(QStringLiteral("A%1").arg(row)).toString() + QLatin1Char('=')
                     + cells.value(QStringLiteral("D%1").arg(row)).toString());
    // Sorted because the order of the exported rows is not part of what is tested.
    kinds.sort();
    QCOMPARE(kinds, (QStringList{"bit=BINARY", "iec=WORD", "mod=ANALOG"}));
    const QList<QStringList> before = rowTexts();
    removeAllRows(panel);

    // Read back into the emptied table: every row as it was, and nothing said.
    importByButton(panel, path);
    QCOMPARE(WorkbookFixture::warnings(), QStringList());
    QCOMPARE(m_model->rowCount(), 3);
    for (const QStringList &texts : rowTexts())
        QVERIFY2(before.contains(texts), qPrintable(texts.join(QLatin1Char('|'))));

    // Again: every alias is taken, so each row is refused, all in one box naming
    // them, and no cell is said.
    QStringList refusals;
    // Built from the sheet itself: row 2 is the first row below the headings, and the alias is
    // whatever the export put there.
    for (int row = 2; row <= 4; ++row)
        refusals.append(QStringLiteral("Row %1: the alias \"%2\" is in the table already")
                            .arg(row)
                            .arg(cells.value(QStringLiteral("A%1").arg(row)).toString()));
    UserPrompt::clearRecorded();
    QSignalSpy output(m_fixture->core.get(), &LumaflwProjectCore::outputLine);
    importByButton(panel, path);
    QCOMPARE(WorkbookFixture::warnings(), QStringList{aliasesRefused(refusals)});
    // Four lines of output for one box: one introducing line and one for each of the three refused
    // rows. The line at index 3 is therefore the third refusal. It is compared in escaped form,
    // since the output takes HTML and the aliases stand in quotes.
    QCOMPARE(output.size(), 4);
    QVERIFY2(output.at(3).at(0).toString().contains(QString(refusals.at(2)).toHtmlEscaped()),
             qPrintable(output.at(3).at(0).toString()));
    QCOMPARE(m_model->rowCount(), 3);

    // A cell outside its column is said for the row taken, not for the row refused.
    {
        QXlsx::Document workbook(path);
        workbook.selectSheet(QStringLiteral("Sheet0"));
        // A copy of row 2 under another alias.
        for (int column = 1; column <= 17; ++column)
            workbook.write(5, column, workbook.read(2, column));
        workbook.write(5, 1, QStringLiteral("fresh"));
        workbook.write(5, 3, qlonglong(-1));
        // 70000 is out of place for Point Count too, but these rows are refused for their aliases.
        // The message below must list row 5 alone.
        for (int row = 2; row <= 4; ++row)
            workbook.write(row, 3, qlonglong(70000));
        QVERIFY(workbook.saveAs(path));
    }
    UserPrompt::clearRecorded();
    importByButton(panel, path);
    // The box about the aliases comes first, then the one about the cells. The -1 does not get the
    // row refused; it goes in with 0 instead.
    QCOMPARE(WorkbookFixture::warnings(),
             (QStringList{aliasesRefused(refusals),
                          QStringLiteral("One cell of the workbook holds no value its column takes; it was stored "
                                         "otherwise:\n"
                                         "Sheet \"Sheet0\", row 5, column C (Point Count): \"-1\", stored as \"0\"")}));
    QCOMPARE(m_model->rowCount(), 4);
    QCOMPARE(stored(3, rowOfAlias(QStringLiteral("fresh"))), QStringLiteral("0"));
}

void TestDatabaseVarAddressPanel::ownSheetIsFound_data()
{
    // What openpyxl does to the export before it is imported again.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("headingSaid");
    // Each change is a piece of Python run on the loaded workbook `wb`. The export has the rows in
    // Sheet0 and the lists in Sheet1, so index 1 is the lists sheet.
    QTest::newRow("saved with the lists sheet active") << "wb.active = 1" << false;
    QTest::newRow("the lists sheet moved first") << "wb.move_sheet('Sheet1', offset=-1); wb.active = 0" << false;
    // The first data row moves up to row 1. The import accepts the sheet nonetheless, but says
    // that it reads from row 1.
    QTest::newRow("the heading row deleted") << "wb['Sheet0'].delete_rows(1)" << true;
}

// The table's own export, changed and saved again by openpyxl, imports through the
// panel's button: its sheet is the one that begins with "#Alias", wherever it is and
// whichever is active; rows without their heading row are read from row 1, and the
// dialog says so.
void TestDatabaseVarAddressPanel::ownSheetIsFound()
{
    QFETCH(QString, change);
    QFETCH(bool, headingSaid);
    VarAddressTableForm panel(m_fixture->core.get());
    panel.insertRow(makeRow(QStringLiteral("iec"), QStringLiteral("Pump"), 3, 45, (3011u << 16) | 3010, 17));
    panel.insertRow(makeRow(QStringLiteral("mod"), QStringLiteral("Level"), 0, 4, bitsOf(12.5f), 40));
    const QString path = m_fixture->dir.filePath(QStringLiteral("own.xlsx"));
    UserPrompt::setScriptedPath(path);
    WorkbookFixture::child<QToolButton>(&panel, "toolButton_browseFolder")->click();
    UserPrompt::setScriptedPath(QString());
    QProcess python;
    // The change is put into the script, while the path travels as sys.argv[1], so no character in
    // it needs quoting for Python. The workbook is saved over itself.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import openpyxl, sys\nwb = openpyxl.load_workbook(sys.argv[1])\n%1\n"
                                                      "wb.save(sys.argv[1])")
                                            .arg(change),
                  path});
    // False when Python could not be started as well as when it takes longer than a minute. A
    // script that raises an error shows in the exit code instead.
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.exitCode(), 0);
    const QList<QStringList> before = rowTexts();
    removeAllRows(panel);

    importByButton(panel, path);
    const QStringList said =
        headingSaid ? QStringList{QStringLiteral("The sheet Sheet0 of %1 has no heading row #Alias; its rows are read "
                                                 "from row 1.")
                                      .arg(QDir::toNativeSeparators(path))}
                    : QStringList();
    // For the first two changes the list is empty: a different active sheet or sheet order is
    // nothing to report.
    QCOMPARE(WorkbookFixture::warnings(), said);
    QCOMPARE(m_model->rowCount(), 2);
    for (const QStringList &texts : rowTexts())
        QVERIFY2(before.contains(texts), qPrintable(texts.join(QLatin1Char('|'))));
}

void TestDatabaseVarAddressPanel::changeValueKeepsEveryDigit_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text"); // as openpyxl reads the exported cell
    QTest::newRow("a thousandth") << 0.001f << "0.001";
    QTest::newRow("half a hundredth") << 0.005f << "0.005";
    // With the usual six significant digits this would be written as 1.23457e+06 and read back as
    // 1234570.
    QTest::newRow("seven digits") << 1234567.0f << "1234567";
    // 0.123456789 is not a float; the nearest one is told apart from its neighbours by eight
    // digits, 0.12345679. The export is expected to write these and no more.
    QTest::newRow("nine digits") << 0.123456789f << "0.12345679";
    QTest::newRow("negative") << -12.5f << "-12.5";
    QTest::newRow("small") << 1e-07f << "1e-07";
    // Cut to 3.40282e+38 it would read back as a slightly smaller float.
    QTest::newRow("largest float") << std::numeric_limits<float>::max() << "3.4028235e+38";
}

// A change value goes out with the digits that read back as the same float, and
// comes back in as that float.
void TestDatabaseVarAddressPanel::changeValueKeepsEveryDigit()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    VarAddressTableForm panel(m_fixture->core.get());
    panel.insertRow(makeRow(QStringLiteral("mod"), QStringLiteral("Level"), 0, 4, bitsOf(value), 40));
    const QString path = m_fixture->dir.filePath(QStringLiteral("change.xlsx"));
    UserPrompt::setScriptedPath(path);
    WorkbookFixture::child<QToolButton>(&panel, "toolButton_browseFolder")->click();
    UserPrompt::setScriptedPath(QString());
    const QJsonObject cells = WorkbookFixture::readWorkbook(path).value("cells").toObject().value("Sheet0").toObject();
    // Column K is the change value and row 2 the single data row.
    QCOMPARE(cells.value(QStringLiteral("K2")).toString(), text);

    removeAllRows(panel);
    QCOMPARE(m_model->rowCount(), 0);
    importByButton(panel, path);
    QCOMPARE(WorkbookFixture::warnings(), QStringList());
    QCOMPARE(m_model->rowCount(), 1);
    const int row = rowOfAlias(QStringLiteral("mod"));
    // Compares bit patterns, so a value that is merely close fails. toLongLong() takes the stored
    // number whether it is written signed or unsigned, which matters for -12.5 with its sign bit
    // set, and the cast keeps the 32 bits.
    QCOMPARE(quint32(stored(RegisterVarTableData::COL_CHANGEVALUE, row).toLongLong()), bitsOf(value));
    QCOMPARE(m_model->item(row, RegisterVarTableData::COL_CHANGEVALUE)->text(), text);
}

void TestDatabaseVarAddressPanel::unchangedUpdateKeepsTheRow_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("typeId");
    QTest::addColumn<quint32>("change");
    QTest::addColumn<int>("quality");
    // The values are floats that a field with few decimals would round: 0.001 shown with two
    // decimals, for example, would be written back as 0.
    QTest::newRow("a thousandth") << 1 << 30 << bitsOf(0.001f) << 0xFFFF;
    QTest::newRow("nine digits") << 2 << 13 << bitsOf(0.123456789f) << 0xFFFF;
    QTest::newRow("1e13") << 3 << 13 << bitsOf(1e13f) << 0xFFFF;
    QTest::newRow("largest float") << 3 << 13 << bitsOf(std::numeric_limits<float>::max()) << 0xFFFF;
    // init() adds no block 4000, so the dialog has nothing to offer for this id. An unchanged
    // update must still not replace it by "none" or by the first block in a list.
    QTest::newRow("quality block the project lacks") << 3 << 13 << bitsOf(2.5f) << 4000;
    QTest::newRow("quality block of the project") << 3 << 13 << bitsOf(2.5f) << 3010;
    // Under protocol 3, type 45 is a command, so the 32 bits are the short pulse block 4002 and
    // the long pulse block 4001, neither of which is in the project.
    QTest::newRow("pulse blocks the project lacks") << 3 << 45 << ((4001u << 16) | 4002u) << 0xFFFF;
}

// A row opened with a double click and updated with nothing changed is stored as it was.
void TestDatabaseVarAddressPanel::unchangedUpdateKeepsTheRow()
{
    QFETCH(int, protocol);
    QFETCH(int, typeId);
    QFETCH(quint32, change);
    QFETCH(int, quality);
    VarAddressTableForm panel(m_fixture->core.get());
    pVarAddressTableRow_t row = makeRow(QStringLiteral("kept"), QStringLiteral("Level"), protocol, typeId, change, 40);
    row.qualityregister = quint16(quality);
    row.points_count = 1; // as the dialog shows it for a register block
    panel.insertRow(row);
    QCOMPARE(m_model->rowCount(), 1);
    QStringList before;
    // Reads the stored values, not the displayed texts, since a rounding in the display could hide
    // a changed value. The loop stops before COL_OBJECTSET, which is left out of the comparison.
    for (int column = 1; column < RegisterVarTableData::COL_OBJECTSET; ++column)
        before << stored(column, 0);
    // Makes sure that inserting the row kept the bits. Otherwise before and after could agree on a
    // value that was wrong from the start.
    QCOMPARE(quint32(stored(RegisterVarTableData::COL_CHANGEVALUE, 0).toLongLong()), change);

    // Without this flag the test would pass if the double click opened no dialog at all, as the
    // row would then be unchanged too.
    bool opened = false;
    UserPrompt::setDialogHandler([&opened](QDialog &dialog) {
        opened = true;
        WorkbookFixture::child<QPushButton>(&dialog, "pushButton_ok")->click();
        return int(dialog.result());
    });
    auto *view = panel.findChild<QTreeView *>(QStringLiteral("treeView_vars"));
    // Emits the view's own signal, so the connection between the view and the panel's slot is
    // tested along with the update.
    emit view->doubleClicked(view->model()->index(0, 1));
    QVERIFY(opened);
    QCOMPARE(WorkbookFixture::warnings(), QStringList());
    QStringList after;
    for (int column = 1; column < RegisterVarTableData::COL_OBJECTSET; ++column)
        after << stored(column, 0);
    QCOMPARE(after, before);
}

// The export writes a row of no object type with the word for none; read back, it is
// stored as it was and nothing is said.
void TestDatabaseVarAddressPanel::noObjectTypeImportsWithoutAlarm()
{
    VarAddressTableForm panel(m_fixture->core.get());
    // 255 as type means no object type, and the export writes it as UNDEFINED.
    panel.insertRow(makeRow(QStringLiteral("none"), QStringLiteral("Level"), 0, 255, bitsOf(1.5f), 40));
    const QString path = m_fixture->dir.filePath(QStringLiteral("none.xlsx"));
    UserPrompt::setScriptedPath(path);
    WorkbookFixture::child<QToolButton>(&panel, "toolButton_browseFolder")->click();
    UserPrompt::setScriptedPath(QString());
    const QJsonObject cells = WorkbookFixture::readWorkbook(path).value("cells").toObject().value("Sheet0").toObject();
    QCOMPARE(cells.value(QStringLiteral("G2")).toString(), QStringLiteral("UNDEFINED"));
    const QList<QStringList> before = rowTexts();
    removeAllRows(panel);
    importByButton(panel, path);
    QCOMPARE(WorkbookFixture::warnings(), QStringList());
    // With a single row the lists can be compared whole, order included.
    QCOMPARE(rowTexts(), before);
}

// The table keeps the type of the label's block: a Variable Type cell saying another
// is listed with what was stored.
void TestDatabaseVarAddressPanel::variableTypeOtherThanStoredIsListed()
{
    VarAddressTableForm panel(m_fixture->core.get());
    // Both labels belong to blocks of the default kind, which the export writes as BINARY.
    panel.insertRow(makeRow(QStringLiteral("coil"), QStringLiteral("SP"), 0, 0, 0, 5));
    panel.insertRow(makeRow(QStringLiteral("input"), QStringLiteral("LP"), 0, 1, 0, 6));
    const QString path = m_fixture->dir.filePath(QStringLiteral("types.xlsx"));
    UserPrompt::setScriptedPath(path);
    WorkbookFixture::child<QToolButton>(&panel, "toolButton_browseFolder")->click();
    UserPrompt::setScriptedPath(QString());
    {
        QXlsx::Document workbook(path);
        workbook.selectSheet(QStringLiteral("Sheet0"));
        // Column 4 is Variable Type. WORD is a valid word for the column, so what is reported is
        // the disagreement with the block, not an unreadable cell.
        for (int row = 2; row <= 3; ++row)
            workbook.write(row, 4, QStringLiteral("WORD"));
        QVERIFY(workbook.saveAs(path));
    }
    removeAllRows(panel);
    importByButton(panel, path);
    // Both rows are imported despite the report.
    QCOMPARE(m_model->rowCount(), 2);
    const QStringList said = WorkbookFixture::warnings();
    QCOMPARE(said.size(), 1);
    for (const QString &cell : {QStringLiteral("row 2, column D"), QStringLiteral("row 3, column D")})
        QVERIFY2(said.first().contains(cell), qPrintable(said.first()));
    // Both cells are listed in the one box, each with the word found and the type stored.
    QVERIFY2(said.first().count(QStringLiteral("\"WORD\", stored as \"BINARY\"")) == 2,
             qPrintable(said.first()));
}

// The import dialog fits a 1600 px screen, its OK button on it.
void TestDatabaseVarAddressPanel::importPreviewFitsTheScreen()
{
    VarAddressTableForm panel(m_fixture->core.get());
    QSize shown;
    QSize least;
    UserPrompt::setDialogHandler([&](QDialog &dialog) {
        // The dialog is shown for a moment so that its layout is worked out and frameGeometry()
        // gives a real size; it is then rejected without importing.
        dialog.show();
        shown = dialog.frameGeometry().size();
        least = dialog.minimumSizeHint();
        return int(QDialog::Rejected);
    });
    WorkbookFixture::child<QToolButton>(&panel, "toolButton_import")->click();
    // A default QSize is invalid, so this fails if the handler did not run and nothing was
    // measured.
    QVERIFY(shown.isValid());
    const QSize screen = panel.screen()->availableGeometry().size();
    QVERIFY2(shown.width() <= screen.width() && shown.height() <= screen.height(),
             qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
    // The minimum width is checked against a fixed 1600, because the screen the test runs on may
    // be wider and would let a dialog that is too wide pass the check above.
    QVERIFY2(least.width() <= 1600, qPrintable(QString::number(least.width())));
}

// Supplies main() with the application object the widgets need. The class with Q_OBJECT is
// declared in a source file, so its moc output has to be included below it.
QTEST_MAIN(TestDatabaseVarAddressPanel)
#include "tst_database_varaddresspanel.moc"
