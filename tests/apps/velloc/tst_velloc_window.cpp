// Velloc's window as built, and the table adapter.
#include "vellocfixture.h"

#include <QGroupBox>
#include <QHeaderView>

// Checks the main window before any file is loaded, then its group boxes and clear button, and
// last the adapter that wraps a QTableWidget. Each window test builds its own VellocWindow, so
// none depends on what another loaded or clicked. The adapter tests need no main window and drive
// the adapter over a bare QTableWidget. Qt Test runs tables() once for each row that tables_data()
// adds.
class TestVellocWindow : public QObject
{
    Q_OBJECT

private slots:
    void titleAndStart();
    void tables_data();
    void tables();
    void groupBoxesExclude();
    void clearEmptiesTheInfoScreenOnly();
    void adapterFindRow();
    void adapterCells();
};

void TestVellocWindow::titleAndStart()
{
    VellocWindow w;
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Corvanta Velloc v1.7"));
    QCOMPARE(w.window.size(), QSize(1368, 892));
    QVERIFY(!w.window.sclMode());
    QVERIFY(!w.window.pendingTable());
    QCOMPARE(w.window.pendingRow(), -1);
    QCOMPARE(w.window.pendingColumn(), -1);
    QCOMPARE(w.child<QLineEdit>("lineEdit_Port")->text(), QStringLiteral("102"));
    QCOMPARE(w.child<QLineEdit>("lineEdit_IP")->text(), QStringLiteral("192.168.0.10"));
    // Three empty trees with their headers before any load.
    QCOMPARE(w.dataTree()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("IED All Data"));
    QCOMPARE(w.datasetTree()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("DataSet Objects"));
    QCOMPARE(w.reportTree()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Reports"));
    QVERIFY(w.dataTree()->header()->stretchLastSection());
    QCOMPARE(w.dataTree()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Tree actions before any load fail nothing.
    emit w.reportTree()->doubleClicked(QModelIndex());
    emit w.dataTree()->doubleClicked(QModelIndex());
    // No file has been chosen here, so Load has nothing to work on and must leave SCL mode off.
    w.child<QPushButton>("pushButton_SCLLoad")->click();
    QVERIFY(!w.window.sclMode());
}

void TestVellocWindow::tables_data()
{
    // QFETCH looks the columns up by these names and needs the same types, and each row must
    // stream its values in this order.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("data objects") << "tableWidget_DO" << "green"
                                  << QStringList({"Attirubte Reference", "Type", "Func Text", "Object Type", "Function",
                                                  "REsultBlock", "StatusBlock", "TrigBlock"})
                                  << QList<int>({350, 80, 80, 80, 80, 90, 90, 90});
    QTest::newRow("datasets") << "tableWidget_Datasets" << "blue"
                              << QStringList({"Dataset Reference", "Status", "Trig Block", "Rx Time", "Rx Count",
                                              "DatasetFromReportFlag"})
                              << QList<int>({300, 80, 80, 80, 80, 80});
    // Both lists need one entry for each column, here twelve and twelve, because tables() reads a
    // width at every header's index.
    QTest::newRow("dataset members")
        << "tableWidget_DatasetObjects" << "blue"
        << QStringList({"Dataset Element", "Ds ID", "DataSet Ref", "object_type", "index0", "index1", "index2", "index3",
                        "index4", "index5", "index6", "result_block"})
        << QList<int>({300, 40, 300, 40, 40, 40, 40, 40, 40, 40, 40, 90});
    QTest::newRow("reports") << "tableWidget_Reports" << "grey"
                             << QStringList({"Reference", "Ds ID", "Dataset Ref", "Trig Type", "Period"})
                             << QList<int>({300, 80, 300, 80, 80});
}

void TestVellocWindow::tables()
{
    QFETCH(QString, table);
    QFETCH(QString, colour);
    QFETCH(QStringList, headers);
    QFETCH(QList<int>, widths);
    VellocWindow w;
    // Looked up directly instead of through child(), so a missing table fails this row and does
    // not abort the whole run.
    auto *widget = w.window.findChild<QTableWidget *>(table);
    QVERIFY(widget);
    QCOMPARE(widget->styleSheet(),
             QStringLiteral("QHeaderView::section { color:white; background-color:%1; }").arg(colour));
    // A mismatch returns from the test here, so the loop never asks for a column the table lacks.
    QCOMPARE(widget->columnCount(), headers.size());
    for (int column = 0; column < headers.size(); ++column) {
        QCOMPARE(widget->horizontalHeaderItem(column)->text(), headers.at(column));
        QCOMPARE(widget->columnWidth(column), widths.at(column));
    }
    QCOMPARE(widget->rowCount(), 0);
    QCOMPARE(widget->selectionMode(), QAbstractItemView::ExtendedSelection);
}

void TestVellocWindow::groupBoxesExclude()
{
    VellocWindow w;
    auto *online = w.child<QGroupBox>("groupBox");
    auto *scl = w.child<QGroupBox>("groupBox_2");
    QVERIFY(!online->isChecked());
    QVERIFY(scl->isChecked());
    // setChecked does not emit clicked, so the signal is sent by hand to stand for the user's
    // click. The box takes its new state first, as it does in a real click.
    online->setChecked(true);
    emit online->clicked(true);
    QVERIFY(!scl->isChecked());
    // Unchecking either box must check the other, so the two are never left both off.
    online->setChecked(false);
    emit online->clicked(false);
    QVERIFY(scl->isChecked());
    scl->setChecked(false);
    emit scl->clicked(false);
    QVERIFY(online->isChecked());
}

void TestVellocWindow::clearEmptiesTheInfoScreenOnly()
{
    VellocWindow w;
    w.load(VellocWindow::fixture(QStringLiteral("station.scd")), QStringLiteral("IED1"));
    w.doubleClick(w.datasetTree(), QStringLiteral("IED1LD0/LLN0.Events"));
    // Shows that there is text to clear, since the check after the click would otherwise pass on a
    // screen that was empty all along.
    QVERIFY(!w.child<QPlainTextEdit>("plainTextEdit_2")->toPlainText().isEmpty());
    w.child<QPushButton>("pushButton_2")->click();
    QVERIFY(w.child<QPlainTextEdit>("plainTextEdit_2")->toPlainText().isEmpty());
    QCOMPARE(w.window.datasetsTable()->rowCount(), 1);
    QCOMPARE(w.window.dataModel()->rowCount(), 1);
}

void TestVellocWindow::adapterFindRow()
{
    QTableWidget widget;
    TableWidgetAdapter table(&widget, QStringLiteral("green"));
    table.setColumnCount(2);
    // addRow returns the new row count, not the row's index: the first call gives 1 for row 0.
    QCOMPARE(table.addRow(), 1);
    table.addRow();
    table.addRow();
    // Column 0 ends up as empty, AB, ab, while column 1 holds ab in row 0, so the searches for ab
    // must give 2 and 0.
    table.setCellText(0, 1, QStringLiteral("ab"));
    table.setCellText(1, 0, QStringLiteral("AB"));
    table.setCellText(2, 0, QStringLiteral("ab"));
    // Only the column's own cells count, letter case matters, the lowest row wins.
    QCOMPARE(table.findRow(0, QStringLiteral("ab")), 2);
    QCOMPARE(table.findRow(1, QStringLiteral("ab")), 0);
    QCOMPARE(table.findRow(0, QStringLiteral("Ab")), -1);
    table.setCellText(0, 0, QStringLiteral("ab"));
    QCOMPARE(table.findRow(0, QStringLiteral("ab")), 0);
}

void TestVellocWindow::adapterCells()
{
    QTableWidget widget;
    TableWidgetAdapter table(&widget, QStringLiteral("grey"));
    table.setColumnCount(3);
    table.setHeaderText(2, QStringLiteral("Third"));
    QCOMPARE(widget.horizontalHeaderItem(2)->text(), QStringLiteral("Third"));
    QCOMPARE(table.addRow() - 1, 0);
    QCOMPARE(table.cellText(0, 1), QString());
    table.setCellText(0, 1, QStringLiteral("x"));
    QCOMPARE(table.cellText(0, 1), QStringLiteral("x"));
    // Writing a cell also makes it the current one, which the selectRow checks below build on.
    QCOMPARE(widget.currentItem(), widget.item(0, 1));
    table.addRow();
    table.setCellText(1, 0, QStringLiteral("y"));
    table.selectRow(0);
    QCOMPARE(widget.currentRow(), 1); // row 0 has no item in column 0
    // This write moves the current cell to row 0, so the checks after selectRow(1) show a real
    // move and not the place left by the earlier write.
    table.setCellText(0, 0, QStringLiteral("z"));
    table.selectRow(1);
    QCOMPARE(widget.currentRow(), 1);
    QCOMPARE(widget.currentColumn(), 0);
    QCOMPARE(table.rowCount(), 2);
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestVellocWindow)
#include "tst_velloc_window.moc"
