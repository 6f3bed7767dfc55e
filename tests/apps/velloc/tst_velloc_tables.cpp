// Rows from the trees into the four tables, labels, trigger options and periods for
// their cells, and Delete.
#include "vellocfixture.h"

#include "iec61850/trigtypedialog.h"
#include "pickers/tagselectbox.h"
#include "pickers/tagselector.h"
#include "velloc/periodselectdialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Each test builds its own Loaded, so it begins with IED1 of the station already in the trees and
// with rows only from its own double-clicks.
struct Loaded : VellocWindow
{
    Loaded() { load(fixture(QStringLiteral("station.scd")), QStringLiteral("IED1")); }

    // Picks the label of that row in the picker the next double-click opens.
    static void pickRow(int row)
    {
        // The row counts from the top of the picker's list, where row 0 is "No Reference"; with
        // labels.csv imported, row 2 is therefore "Level". The handler must be installed before
        // the cell is double-clicked, because the picker runs inside that signal.
        UserPrompt::setDialogHandler([row](QDialog &dialog) {
            auto *list = dialog.findChild<QListView *>(QStringLiteral("listView_tagList"));
            emit list->doubleClicked(list->model()->index(row, 0));
            return dialog.result();
        });
    }
    void importLabels(const QString &path)
    {
        // The import runs inside click(), so the scripted path has to be in place first.
        UserPrompt::setScriptedPath(path);
        child<QPushButton>("pushButton_ImportPLC")->click();
    }
};

} // namespace

class TestVellocTables : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test and every data row. The handler is shared through UserPrompt and
    // several lambdas hold references to a test's local variables, so one left installed would
    // outlive what it refers to.
    void cleanup() { UserPrompt::setDialogHandler(nullptr); }

    void dataAttributeRow();
    void datasetRow();
    void datasetMemberRows_data();
    void datasetMemberRows();
    void memberWithoutValueAddsNothing();
    void reportRows();
    void treeClicks();
    void importedLabels();
    void labelIntoACell();
    void cancelledPickerKeepsThePendingCell();
    void trigType_data();
    void trigType();
    void period();
    void typedPeriod_data();
    void typedPeriod();
    void deleteRemovesTouchedRows();
};

void TestVellocTables::dataAttributeRow()
{
    Loaded w;
    // The item text is split into cells: the part before the bracket becomes the reference, and
    // "[ST,Dbpos]" lands in swapped order, type first and constraint second.
    w.doubleClick(w.dataTree(), QStringLiteral("IED1LD0/Q0XCBR1.Pos.stVal[ST,Dbpos]"));
    TableWidgetAdapter *table = w.window.doTable();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(VellocWindow::row(table, 0),
             QStringList({"IED1LD0/Q0XCBR1.Pos.stVal", "Dbpos", "ST", "15", "0", "", "", ""}));
    // One double-click leaves exactly one line, the item's full text with its kind, here 7.
    QCOMPARE(w.infoLines(), QStringList{"IED1LD0/Q0XCBR1.Pos.stVal[ST,Dbpos]: 7"});
    w.doubleClick(w.dataTree(), QStringLiteral("IED1LD1/MMXU1.TotW.mag.f[MX,FLOAT32]"));
    // Only the first five cells are compared. The fifth is 1 here and 0 in the row before.
    QCOMPARE(VellocWindow::row(table, 1).mid(0, 5),
             QStringList({"IED1LD1/MMXU1.TotW.mag.f", "FLOAT32", "MX", "15", "1"}));
    // The same reference again selects its row.
    w.doubleClick(w.dataTree(), QStringLiteral("IED1LD0/Q0XCBR1.Pos.stVal[ST,Dbpos]"));
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->table()->currentRow(), 0);
    // A data object adds nothing; a structure is an attribute without constraint.
    w.doubleClick(w.dataTree(), QStringLiteral("IED1LD0/Q0XCBR1.Pos"));
    QCOMPARE(table->rowCount(), 2);
    w.doubleClick(w.dataTree(), QStringLiteral("IED1LD0/Q0XCBR1.Pos.origin"));
    // The item text has no bracket, so type and constraint stay empty and the fifth cell is -1.
    // This is the third row, which also shows that the data object above took no place.
    QCOMPARE(VellocWindow::row(table, 2), QStringList({"IED1LD0/Q0XCBR1.Pos.origin", "", "", "15", "-1", "", "", ""}));
}

void TestVellocTables::datasetRow()
{
    Loaded w;
    w.doubleClick(w.datasetTree(), QStringLiteral("IED1LD0/LLN0.Events"));
    // The repeat is deliberate: a dataset already in the table must not get a second row.
    w.doubleClick(w.datasetTree(), QStringLiteral("IED1LD0/LLN0.Events"));
    QCOMPARE(w.window.datasetsTable()->rowCount(), 1);
    QCOMPARE(VellocWindow::row(w.window.datasetsTable(), 0), QStringList({"IED1LD0/LLN0.Events", "", "", "", "", ""}));
}

// After the reference, Ds ID, dataset and "15" come seven cells that hold the path to the value,
// one number per level, with 255 in the levels not used. The first number belongs to the dataset
// member, the next ones to the names below it.
void TestVellocTables::datasetMemberRows_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("expected");
    const QString dataset = QStringLiteral("IED1LD0/LLN0.Events");
    // The member is itself the value, so the path is a single number, 0, followed by six cells of
    // 255. The bracket holds only the constraint, which tells this item from the one in the next
    // case with the same reference.
    QTest::newRow("member naming an attribute")
        << "IED1LD0/XCBR1.Pos.stVal[ST]"
        << QStringList({"IED1LD0/XCBR1.Pos.stVal", "1", dataset, "15", "0", "255", "255", "255", "255", "255",
                        "255", ""});
    // Here the member is the data object Pos, giving 1, and stVal below it gives 0; five cells of
    // 255 remain. The reference equals that of the case above, and only the path differs.
    QTest::newRow("attribute of a data-object member")
        << "IED1LD0/XCBR1.Pos.stVal[ST,Dbpos]"
        << QStringList({"IED1LD0/XCBR1.Pos.stVal", "1", dataset, "15", "1", "0", "255", "255", "255", "255", "255", ""});
    // Pos gives 1, then pulse 2, ctl 0 and onDur 0: four numbers used and three cells of 255.
    QTest::newRow("two levels down")
        << "IED1LD0/XCBR1.Pos.pulse.ctl.onDur[CO,INT32U]"
        << QStringList({"IED1LD0/XCBR1.Pos.pulse.ctl.onDur", "1", dataset, "15", "1", "2", "0", "0", "255", "255",
                        "255", ""});
}

void TestVellocTables::datasetMemberRows()
{
    QFETCH(QString, item);
    QFETCH(QStringList, expected);
    Loaded w;
    // The dataset has to be in its own table before the member is added, otherwise the expected Ds
    // ID of 1 would be 0.
    w.doubleClick(w.datasetTree(), QStringLiteral("IED1LD0/LLN0.Events"));
    w.doubleClick(w.datasetTree(), item);
    QCOMPARE(w.window.datasetObjectsTable()->rowCount(), 1);
    QCOMPARE(VellocWindow::row(w.window.datasetObjectsTable(), 0), expected);
    w.doubleClick(w.datasetTree(), item);
    QCOMPARE(w.window.datasetObjectsTable()->rowCount(), 1);
}

void TestVellocTables::memberWithoutValueAddsNothing()
{
    Loaded w;
    // A member naming a data object (kind 8) and a structure below one add no row; the
    // dataset not in its table gives Ds ID 0.
    w.doubleClick(w.datasetTree(), QStringLiteral("IED1LD0/XCBR1.Pos"));
    w.doubleClick(w.datasetTree(), QStringLiteral("IED1LD0/XCBR1.Pos.origin"));
    QCOMPARE(w.window.datasetObjectsTable()->rowCount(), 0);
    // Unlike its parent origin, orCat carries a constraint and a type, so it does get a row.
    // Column 1 is the Ds ID.
    w.doubleClick(w.datasetTree(), QStringLiteral("IED1LD0/XCBR1.Pos.origin.orCat[ST,Enum]"));
    QCOMPARE(w.window.datasetObjectsTable()->cellText(0, 1), QStringLiteral("0"));
    // Ds ID is not updated once the dataset comes.
    w.doubleClick(w.datasetTree(), QStringLiteral("IED1LD0/LLN0.Events"));
    QCOMPARE(w.window.datasetObjectsTable()->cellText(0, 1), QStringLiteral("0"));
}

void TestVellocTables::reportRows()
{
    Loaded w;
    // With the dataset already in its table, the report row below shows 1 next to the dataset's
    // name.
    w.doubleClick(w.datasetTree(), QStringLiteral("IED1LD0/LLN0.Events"));
    w.doubleClick(w.reportTree(), QStringLiteral("IED1LD0/LLN0.RP.urcb02"));
    w.doubleClick(w.reportTree(), QStringLiteral("IED1LD0/LLN0.RP.plain01"));
    // Repeats the first report after another one was added: the count stays at 2, and the current
    // row and the line edit go back to the first.
    w.doubleClick(w.reportTree(), QStringLiteral("IED1LD0/LLN0.RP.urcb02"));
    TableWidgetAdapter *table = w.window.reportsTable();
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(VellocWindow::row(table, 0),
             QStringList({"IED1LD0/LLN0.RP.urcb02", "1", "IED1LD0/LLN0.Events", "", ""}));
    QCOMPARE(table->table()->currentRow(), 0);
    QCOMPARE(w.child<QLineEdit>("lineEdit")->text(), QStringLiteral("IED1LD0/LLN0.RP.urcb02"));
    // Items that are no report still make a row, with no dataset.
    w.doubleClick(w.reportTree(), QStringLiteral("IED1LD0/LLN0"));
    QCOMPARE(VellocWindow::row(table, 2), QStringList({"IED1LD0/LLN0", "0", "", "", ""}));
}

void TestVellocTables::treeClicks()
{
    Loaded w;
    // Empties the Info Screen, so the exact list compared below holds only the lines of the three
    // clicks.
    w.child<QPushButton>("pushButton_2")->click();
    QStandardItem *attribute = VellocWindow::find(w.window.dataModel(), "IED1LD0/Q0XCBR1.Pos.stVal[ST,Dbpos]");
    // The signal is emitted directly, without a mouse event. A single click shows the item and
    // writes its line, but adds no row, which the last check confirms.
    emit w.dataTree()->clicked(attribute->index());
    QCOMPARE(w.child<QLineEdit>("lineEdit")->text(), attribute->text());
    emit w.datasetTree()->clicked(VellocWindow::find(w.window.datasetModel(), "IED1LD0/XCBR1.Pos")->index());
    emit w.reportTree()->clicked(w.window.reportModel()->item(0)->index());
    QCOMPARE(w.infoLines(), QStringList({"IED1LD0/Q0XCBR1.Pos.stVal[ST,Dbpos]: 7", "IED1LD0/XCBR1.Pos: 8",
                                         "IED1LD0: 1"}));
    QCOMPARE(w.window.doTable()->rowCount(), 0);
}

void TestVellocTables::importedLabels()
{
    Loaded w;
    w.child<QPushButton>("pushButton_2")->click();
    w.importLabels(VellocWindow::fixture(QStringLiteral("labels.csv")));
    QCOMPARE(w.child<QLineEdit>("lineEdit_Labels")->text(), VellocWindow::fixture(QStringLiteral("labels.csv")));
    // The third label has an empty name and is still kept, so it also appears as the empty last
    // entry of the picker.
    QCOMPARE(w.infoLines(), QStringList({"1:Pump1,7", "2:Level,3001", "3:,0"}));
    auto *picker = w.child<TagSelectBox>("widget_6");
    QStringList shown;
    // The handler only reads the list and returns Rejected, so no label is chosen while the
    // entries are collected.
    UserPrompt::setDialogHandler([&shown](QDialog &dialog) {
        QAbstractItemModel *list = dialog.findChild<QListView *>(QStringLiteral("listView_tagList"))->model();
        for (int row = 0; row < list->rowCount(); ++row)
            shown << list->index(row, 0).data().toString();
        return int(QDialog::Rejected);
    });
    // The picker opens on the whole list, whatever it shows.
    picker->setText(QStringLiteral("Level"));
    // The slot is looked up by name at run time, so the string must match it exactly. The call is
    // direct within one thread, so the list is filled when it returns.
    QMetaObject::invokeMethod(picker, "on_toolButton_tagSearch_clicked");
    QCOMPARE(shown, QStringList({"No Reference", "Pump1", "Level", ""}));
    // A second import replaces the list and connects once: one choice, one line.
    w.importLabels(VellocWindow::fixture(QStringLiteral("labels.csv")));
    w.child<QPushButton>("pushButton_2")->click();
    picker->findChild<QToolButton *>(QStringLiteral("toolButton"))->click();
    QCOMPARE(w.infoLines(), QStringList{"No Reference"});
    // A file that cannot be read changes nothing but the path shown.
    w.importLabels(VellocWindow::fixture(QStringLiteral("missing.csv")));
    QCOMPARE(w.child<QLineEdit>("lineEdit_Labels")->text(), VellocWindow::fixture(QStringLiteral("missing.csv")));
    // The handler appends, so the entries of the first opening must go before counting again. Four
    // means "No Reference" plus the three labels of the last readable import.
    shown.clear();
    QMetaObject::invokeMethod(picker, "on_toolButton_tagSearch_clicked");
    QCOMPARE(shown.size(), 4);
}

void TestVellocTables::labelIntoACell()
{
    Loaded w;
    w.importLabels(VellocWindow::fixture(QStringLiteral("labels.csv")));
    w.doubleClick(w.dataTree(), QStringLiteral("IED1LD0/Q0XCBR1.Pos.stVal[ST,Dbpos]"));
    Loaded::pickRow(2);
    emit w.child<QTableWidget>("tableWidget_DO")->cellDoubleClicked(0, 5);
    QCOMPARE(w.window.doTable()->cellText(0, 5), QStringLiteral("Level"));
    // Writing the label ends the pending state. That is why the clear button further down cannot
    // overwrite the cell filled last.
    QVERIFY(!w.window.pendingTable());
    QCOMPARE(w.window.pendingRow(), -1);
    // Key columns are not protected.
    Loaded::pickRow(1);
    emit w.child<QTableWidget>("tableWidget_DO")->cellDoubleClicked(0, 0);
    QCOMPARE(w.window.doTable()->cellText(0, 0), QStringLiteral("Pump1"));
    // The picker's clear button with nothing pending only writes the Info Screen.
    w.child<QPushButton>("pushButton_2")->click();
    w.child<TagSelectBox>("widget_6")->findChild<QToolButton *>(QStringLiteral("toolButton"))->click();
    QCOMPARE(w.infoLines(), QStringList{"No Reference"});
    QCOMPARE(w.window.doTable()->cellText(0, 0), QStringLiteral("Pump1"));
}

void TestVellocTables::cancelledPickerKeepsThePendingCell()
{
    Loaded w;
    w.importLabels(VellocWindow::fixture(QStringLiteral("labels.csv")));
    w.doubleClick(w.datasetTree(), QStringLiteral("IED1LD0/LLN0.Events"));
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        dialog.reject();
        return dialog.result();
    });
    // The double-click marks the cell as pending before the picker opens, and a rejected picker
    // leaves the mark in place, with the cell still empty.
    emit w.child<QTableWidget>("tableWidget_Datasets")->cellDoubleClicked(0, 2);
    QCOMPARE(w.window.datasetsTable()->cellText(0, 2), QString());
    QCOMPARE(w.window.pendingTable(), w.child<QTableWidget>("tableWidget_Datasets"));
    QCOMPARE(w.window.pendingColumn(), 2);
    // The clear button then fills the pending cell.
    w.child<TagSelectBox>("widget_6")->findChild<QToolButton *>(QStringLiteral("toolButton"))->click();
    QCOMPARE(w.window.datasetsTable()->cellText(0, 2), QStringLiteral("No Reference"));
}

// The number is a sum of bits, with the first box as the lowest: 5 = 1 + 4 ticks the first and
// third box, 17 = 1 + 16 the first and fifth.
void TestVellocTables::trigType_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QList<bool>>("checked");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("after");
    QTest::newRow("preset 5, accepted") << "5" << QList<bool>{true, false, true, false, false} << true << "5";
    // Text that does not convert counts as 0: no box is ticked, and accepting replaces "abc" with
    // "0".
    QTest::newRow("not a number") << "abc" << QList<bool>{false, false, false, false, false} << true << "0";
    // Cancelling must leave the cell's text as it was, although the boxes were preset from it.
    QTest::newRow("cancelled") << "17" << QList<bool>{true, false, false, false, true} << false << "17";
}

void TestVellocTables::trigType()
{
    QFETCH(QString, before);
    QFETCH(QList<bool>, checked);
    QFETCH(bool, accept);
    QFETCH(QString, after);
    Loaded w;
    w.doubleClick(w.reportTree(), QStringLiteral("IED1LD0/LLN0.RP.urcb01"));
    // The cell is written directly, so the dialog has a known value to preset its boxes from.
    w.window.reportsTable()->setCellText(0, 3, before);
    QList<bool> seen;
    bool isTrigDialog = false;
    UserPrompt::setDialogHandler([&seen, &isTrigDialog, accept](QDialog &dialog) {
        // Column 3 must open this dialog and not the label picker that other cells open.
        isTrigDialog = qobject_cast<TrigTypeDialog *>(&dialog) != nullptr;
        // The expected lists depend on the order in which findChildren returns the boxes;
        // reordering them in the dialog changes what the test compares.
        const QList<QCheckBox *> boxes = dialog.findChildren<QCheckBox *>();
        for (QCheckBox *box : boxes)
            seen << box->isChecked();
        // pushButton accepts and pushButton_2 cancels, in this dialog as in the period dialog.
        dialog.findChild<QPushButton *>(QLatin1String(accept ? "pushButton" : "pushButton_2"))->click();
        return dialog.result();
    });
    emit w.child<QTableWidget>("tableWidget_Reports")->cellDoubleClicked(0, 3);
    QVERIFY(isTrigDialog);
    QCOMPARE(seen, checked);
    QCOMPARE(w.window.reportsTable()->cellText(0, 3), after);
}

void TestVellocTables::period()
{
    Loaded w;
    w.doubleClick(w.reportTree(), QStringLiteral("IED1LD0/LLN0.RP.urcb01"));
    w.window.reportsTable()->setCellText(0, 4, QStringLiteral("250"));
    int preset = -1;
    QString title;
    UserPrompt::setDialogHandler([&preset, &title](QDialog &dialog) {
        auto *spin = dialog.findChild<QSpinBox *>(QStringLiteral("spinBox"));
        preset = spin->value();
        title = dialog.windowTitle();
        // QSpinBox clamps a value set from code to its range, so 70000 becomes 65535, and that is
        // what reaches the cell. Typed text takes another path, covered by typedPeriod.
        spin->setValue(70000);
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        return dialog.result();
    });
    emit w.child<QTableWidget>("tableWidget_Reports")->cellDoubleClicked(0, 4);
    QCOMPARE(preset, 250);
    QCOMPARE(title, QStringLiteral("Set Period"));
    QCOMPARE(w.window.reportsTable()->cellText(0, 4), QStringLiteral("65535"));
    // Cancel leaves the cell.
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        // The value differs from the cell's 65535, so a cancel that still wrote would show up as
        // 1.
        dialog.findChild<QSpinBox *>(QStringLiteral("spinBox"))->setValue(1);
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click();
        return dialog.result();
    });
    emit w.child<QTableWidget>("tableWidget_Reports")->cellDoubleClicked(0, 4);
    QCOMPARE(w.window.reportsTable()->cellText(0, 4), QStringLiteral("65535"));
}

void TestVellocTables::typedPeriod_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell"); // empty: refused, the cell keeps 250
    QTest::newRow("largest") << "65535" << "65535";
    QTest::newRow("least") << "0" << "0";
    // One above the maximum. Cutting it to the keys that fit would give 6553, which the comparison
    // of the shown text rules out.
    QTest::newRow("one past") << "65536" << "";
    QTest::newRow("below") << "-1" << "";
    QTest::newRow("thousands separator") << "1,000" << "";
    QTest::newRow("typo") << "12a" << "";
}

// The period is taken as typed; a text that is no period is refused with the box and
// the dialog stays, never cut to the keys that fit.
void TestVellocTables::typedPeriod()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    Loaded w;
    w.doubleClick(w.reportTree(), QStringLiteral("IED1LD0/LLN0.RP.urcb01"));
    w.window.reportsTable()->setCellText(0, 4, QStringLiteral("250"));
    QString shown;
    UserPrompt::setDialogHandler([&text, &shown](QDialog &dialog) {
        auto *spin = dialog.findChild<QSpinBox *>(QStringLiteral("spinBox"));
        // The box opens with 250; without selecting it, the typed keys would be added to that text
        // instead of replacing it.
        spin->selectAll();
        QTest::keyClicks(spin, text);
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        // Read after the button was pressed: for a refused text the dialog is still open and must
        // show exactly what was typed. It has not been accepted, so its result leaves the cell at
        // 250.
        shown = spin->findChild<QLineEdit *>()->text();
        return dialog.result();
    });
    // The records are shared, so earlier ones must go before the boxes of this one double-click
    // are counted.
    UserPrompt::clearRecorded();
    emit w.child<QTableWidget>("tableWidget_Reports")->cellDoubleClicked(0, 4);
    int boxes = 0;
    // Only records without a dialog class count as message boxes; a dialog recorded with its class
    // is left out.
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        boxes += record.dialogClass.isEmpty() ? 1 : 0;
    QCOMPARE(boxes, cell.isEmpty() ? 1 : 0);
    QCOMPARE(shown, text);
    QCOMPARE(w.window.reportsTable()->cellText(0, 4), cell.isEmpty() ? QStringLiteral("250") : cell);
}

void TestVellocTables::deleteRemovesTouchedRows()
{
    Loaded w;
    // Gives rows 0 to 3 in this order: stVal, orCat, orIdent and mag.f.
    for (const char *item : {"IED1LD0/Q0XCBR1.Pos.stVal[ST,Dbpos]", "IED1LD0/Q0XCBR1.Pos.origin.orCat[ST,Enum]",
                             "IED1LD0/Q0XCBR1.Pos.origin.orIdent[ST,Octet64]", "IED1LD1/MMXU1.TotW.mag.f[MX,FLOAT32]"})
        w.doubleClick(w.dataTree(), QLatin1String(item));
    auto *table = w.child<QTableWidget>("tableWidget_DO");
    // Cells still selected from adding the rows would make Delete remove further rows.
    table->clearSelection();
    // Three cells of row 1 and one of row 3.
    for (int column : {0, 2, 4})
        table->item(1, column)->setSelected(true);
    table->item(3, 1)->setSelected(true);
    // The key is handled according to focus, and a widget gets focus only in a shown, active
    // window.
    w.window.show();
    QApplication::setActiveWindow(&w.window);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Delete);
    // Row 1 must go once although three of its cells are selected, and row 3 must go too: 4 - 2 =
    // 2. Removing row 1 moves the later rows up, so the old row 3 would then sit at 2; the two
    // names checked next show that the right rows stayed.
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(w.window.doTable()->cellText(0, 0), QStringLiteral("IED1LD0/Q0XCBR1.Pos.stVal"));
    QCOMPARE(w.window.doTable()->cellText(1, 0), QStringLiteral("IED1LD0/Q0XCBR1.Pos.origin.orIdent"));
    // Delete elsewhere removes nothing.
    w.child<QLineEdit>("lineEdit_Labels")->setFocus();
    // Makes sure the focus really moved, since the check that nothing was removed depends on it.
    QCOMPARE(QApplication::focusWidget(), w.child<QLineEdit>("lineEdit_Labels"));
    // With every cell selected, a Delete that reached the table would empty it, so the unchanged
    // count means something.
    table->selectAll();
    QTest::keyClick(w.child<QLineEdit>("lineEdit_Labels"), Qt::Key_Delete);
    QCOMPARE(table->rowCount(), 2);
}

// Supplies main() with a QApplication, which the widgets need. The .moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestVellocTables)
#include "tst_velloc_tables.moc"
