// The "IEC61850" panel: filtered child views, adding through the row dialogs,
// sorting, removal by the focused view and rebinding.

#include "iec61850panelfixture.h"

#include "database/itemcombobox.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

using Kind = Iec61850TableData::Table;

// The order must follow the Table enumeration, because counts() uses one index both for
// model(kind) and for the name in this array. Swapping two names would compare a model with
// another table's stored rows.
const char *const TableNames[] = {"iec61850_connections", "data_objects", "data_sets", "dataset_objects", "reports"};

// Connection 1 holds data objects 1 and 2, report 1, dataset 1 (members 1, 2) and
// dataset 2 (member 3); connection 2 holds data object 3, dataset 3 (member 4) and
// report 2.
struct TwoConnections : Iec61850Panel
{
    // Ids follow the order of these calls within a table, so moving a line changes the ids the
    // tests expect. The first argument of a child row is its parent's id: the two member(1) calls
    // become members 1 and 2 of dataset 1, member(2) becomes member 3 and member(3) member 4.
    TwoConnections()
    {
        connection(QStringLiteral("IED1"));
        connection(QStringLiteral("IED2"));
        dataObject(1, QStringLiteral("LD0/A"));
        dataObject(1, QStringLiteral("LD0/B"));
        dataObject(2, QStringLiteral("LD0/C"));
        report(1, QStringLiteral("RP1"));
        report(2, QStringLiteral("RP2"));
        dataSet(1, QStringLiteral("DS1"));
        dataSet(1, QStringLiteral("DS2"));
        dataSet(2, QStringLiteral("DS3"));
        member(1);
        member(1);
        member(2);
        member(3);
        form->refreshTables(0);
    }
    // Rows per table, in the models and in the database.
    QList<int> counts() const
    {
        // The result interleaves the two sources, model count then stored count for each table,
        // ten numbers in all. A freshly built panel gives 2,2, 3,3, 3,3, 4,4, 2,2.
        QList<int> rows;
        for (int kind = 0; kind < 5; ++kind) {
            rows.append(model(kind)->rowCount());
            rows.append(storedRows(QLatin1String(TableNames[kind])));
        }
        return rows;
    }
};

// Doubles each number so that a list of five expected counts lines up with counts(): {2, 3}
// becomes {2, 2, 3, 3}. A comparison against it therefore fails when a model and its database
// table disagree, even if one of them is right.
QList<int> both(const QList<int> &perTable)
{
    QList<int> rows;
    for (int count : perTable)
        rows << count << count;
    return rows;
}

} // namespace

class TestIec61850Panel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void childrenOfTheChosenConnection();
    void reportDialogListsTheConnectionsDatasets();
    void headersComeWithTheFirstRow();
    void syncKeepsThePanel();
    void sortEntry_data();
    void sortEntry();
    void deleteByFocusedView_data();
    void deleteByFocusedView();
    void memberWithoutDataset();
    void removeCurrentConnectionThenAdd();
    void addAndContinueStoresUnderTheConnection();
    void editConnectionAndReport();
    void rebinding();
    void resetView();
    void iconsWithoutTheHost();
    void overLongReferenceCellIsRefused_data();
    void overLongReferenceCellIsRefused();
    void numberCellsReadAsTheDialogsRead_data();
    void numberCellsReadAsTheDialogsRead();
};

void TestIec61850Panel::initTestCase()
{
    // Qt needs the row type registered at run time before values of it can travel by type name,
    // for example as arguments of a queued signal. Doing it here covers the tests that follow,
    // since initTestCase runs once before them.
    qRegisterMetaType<pIEC61850_ConnectionRow_t>();
}

void TestIec61850Panel::cleanup()
{
    // Qt Test calls cleanup after each test function and each data row, also when a check ended
    // the test early. That matters because a handler may hold references to locals of its test, as
    // the one filling "offered" does, and must not outlive them.
    UserPrompt::setDialogHandler(nullptr);
}

void TestIec61850Panel::childrenOfTheChosenConnection()
{
    TwoConnections panel;
    // Before a connection is chosen the child views are empty.
    QVERIFY(panel.shownIds("treeView_dataObjects").isEmpty());
    QVERIFY(panel.shownIds("treeView_reports").isEmpty());

    // The argument is a connection id, not a row. Choosing it filters the child views by their
    // parent id, so data object 3, dataset 3 and report 2, which belong to connection 2, drop out.
    panel.chooseConnection(1);
    QCOMPARE(panel.shownIds("treeView_dataObjects"), (QList<int>{1, 2}));
    QCOMPARE(panel.shownIds("treeView_dataSets"), (QList<int>{1, 2}));
    QCOMPARE(panel.shownIds("treeView_reports"), (QList<int>{1}));
    // Members hang on a dataset, not directly on a connection, so this view stays empty until a
    // dataset is chosen, although datasets 1 and 2 both have members.
    QVERIFY(panel.shownIds("treeView_datasetObjects").isEmpty());
    QCOMPARE(panel.form->dataSetReferences(), (QStringList{"DS1", "DS2"}));

    panel.chooseDataSet(1);
    QCOMPARE(panel.shownIds("treeView_datasetObjects"), (QList<int>{1, 2}));
    panel.chooseDataSet(2);
    QCOMPARE(panel.shownIds("treeView_datasetObjects"), (QList<int>{3}));

    // Another connection empties the member view until one of its datasets is chosen.
    panel.chooseConnection(2);
    QCOMPARE(panel.shownIds("treeView_dataObjects"), (QList<int>{3}));
    QCOMPARE(panel.shownIds("treeView_dataSets"), (QList<int>{3}));
    QCOMPARE(panel.shownIds("treeView_reports"), (QList<int>{2}));
    QVERIFY(panel.shownIds("treeView_datasetObjects").isEmpty());
    // Columns 0 and 1 of a child row hold its own id and its parent's id. They stay in the model,
    // where the filter and these tests read them, but are hidden from the user; the connection
    // view keeps its id column visible.
    for (const char *name : {"treeView_dataObjects", "treeView_dataSets", "treeView_datasetObjects", "treeView_reports"}) {
        QVERIFY(panel.view(name)->isColumnHidden(0));
        QVERIFY(panel.view(name)->isColumnHidden(1));
    }
    QVERIFY(!panel.view("treeView_iec61850")->isColumnHidden(0));
}

void TestIec61850Panel::reportDialogListsTheConnectionsDatasets()
{
    TwoConnections panel;
    panel.chooseConnection(1);
    // A dataset added after the connection was chosen is offered too.
    panel.dataSet(1, QStringLiteral("DS4"));
    QStringList offered;
    // The handler answers the dialog in place of a user and has run by the time onNewReport()
    // returns, which is why "offered" can be compared straight afterwards. Returning Rejected
    // cancels the dialog.
    UserPrompt::setDialogHandler([&offered](QDialog &dialog) {
        auto *datasets = dialog.findChild<QComboBox *>(QStringLiteral("comboBox_datasetRef"));
        for (int i = 0; i < datasets->count(); ++i)
            offered << datasets->itemText(i);
        return int(QDialog::Rejected);
    });
    panel.form->onNewReport();
    // DS3 is absent because it belongs to connection 2. DS4 shows that the list is gathered when
    // the dialog opens and not when the connection is chosen.
    QCOMPARE(offered, (QStringList{"DS1", "DS2", "DS4"}));
    // The two reports of the fixture are still the only ones: a rejected dialog must add no row.
    QCOMPARE(panel.model(Kind::Reports)->rowCount(), 2);
}

void TestIec61850Panel::headersComeWithTheFirstRow()
{
    // The plain fixture is used here because TwoConnections already has rows in its tables, and
    // this test needs models that have never held one.
    Iec61850Panel panel;
    for (int kind = 0; kind < 5; ++kind)
        QCOMPARE(panel.model(kind)->columnCount(), 0);
    pIEC61850_ConnectionRow_t row;
    row.con_name = QStringLiteral("IED1");
    row.ip_address = QStringLiteral("10.0.0.1");
    panel.form->insertRow(row);
    QStandardItemModel *connections = panel.model(Kind::Connections);
    QCOMPARE(connections->headerData(0, Qt::Horizontal).toString(), QStringLiteral("cID"));
    QCOMPARE(connections->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Connect Cmd Block"));
    // Headers arrive per table: a first connection gives the connections model its columns and
    // leaves the data objects model without any.
    QCOMPARE(panel.model(Kind::DataObjects)->columnCount(), 0);

    // A dataset is stored under the current connection, so one must be chosen before
    // insertDataSetRow(). The row struct itself is given no connection id here.
    panel.chooseConnection(1);
    pIEC61850_DataSetRow_t set;
    set.dataset_reference = QStringLiteral("DS1");
    panel.form->insertDataSetRow(set);
    // The blank at the end of the expected caption is part of the header text. The comparison is
    // exact, so trimming it on one side alone would fail the test.
    QCOMPARE(panel.model(Kind::DataSets)->headerData(7, Qt::Horizontal).toString(),
             QStringLiteral("DatasetFromReportFlag "));
    QCOMPARE(panel.shownIds("treeView_dataSets"), (QList<int>{1}));
}

void TestIec61850Panel::syncKeepsThePanel()
{
    TwoConnections panel;
    // The sort entry has to be set before insertRow(), which sorts by whatever entry is chosen at
    // that moment.
    panel.form->findChild<QComboBox *>(QStringLiteral("comboBox_sortType"))->setCurrentIndex(1);
    pIEC61850_ConnectionRow_t added;
    added.con_name = QStringLiteral("AAA");
    added.ip_address = QStringLiteral("10.0.0.1");
    panel.form->insertRow(added); // sorts the connections by name
    panel.chooseConnection(1);
    // Reads the names in model order, so it shows the result of sorting and not the order of
    // insertion. AAA was added last and has the highest id, yet it comes first.
    const auto names = [&panel] {
        QStringList shown;
        for (int row = 0; row < panel.model(Kind::Connections)->rowCount(); ++row)
            shown << panel.table->cellText(Kind::Connections, row, 1);
        return shown;
    };
    // The order is taken before the synchronisation and compared again after it, together with the
    // headers, the hidden columns and the chosen connection. A reload that rebuilt the models
    // without restoring these would be noticed here.
    const QStringList sorted = names();
    QCOMPARE(sorted, (QStringList{"AAA", "IED1", "IED2"}));
    panel.core->finishSync(); // the end of every build's synchronisation
    QCOMPARE(panel.model(Kind::Connections)->headerData(0, Qt::Horizontal).toString(), QStringLiteral("cID"));
    QVERIFY(panel.view("treeView_dataObjects")->isColumnHidden(0));
    QVERIFY(panel.view("treeView_dataObjects")->isColumnHidden(1));
    QCOMPARE(names(), sorted);
    QCOMPARE(panel.shownIds("treeView_dataObjects"), (QList<int>{1, 2}));
    QCOMPARE(panel.shownIds("treeView_reports"), (QList<int>{1}));
}

// The names are the expected order after zeta (port 600), alpha (500) and mid (60) were added in
// that sequence. Entries 6 and 10 must leave exactly that sequence.
void TestIec61850Panel::sortEntry_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("1 sorts by name") << 1 << QStringList{"alpha", "mid", "zeta"};
    // The ports are picked to tell the two kinds of sorting apart: as numbers 60, 500, 600 gives
    // mid, alpha, zeta, while as text "500", "60", "600" would give alpha, mid, zeta.
    QTest::newRow("3 sorts ports as numbers") << 3 << QStringList{"mid", "alpha", "zeta"};
    QTest::newRow("6 keeps the order") << 6 << QStringList{"zeta", "alpha", "mid"};
    QTest::newRow("10 keeps the order") << 10 << QStringList{"zeta", "alpha", "mid"};
}

void TestIec61850Panel::sortEntry()
{
    QFETCH(int, entry);
    QFETCH(QStringList, names);
    Iec61850Panel panel;
    // Despite its name this lambda stores nothing. It builds a row for the caller to pass on,
    // either to the table or to the form.
    auto add = [&panel](const char *name, quint16 port) {
        pIEC61850_ConnectionRow_t row;
        row.con_name = QLatin1String(name);
        row.port_number = port;
        return row;
    };
    // The first two rows go straight to the table data and the third goes through the form, so the
    // sort under test is the one that follows a form insert and must also move rows that were
    // there before.
    panel.table->addConnectionRow(add("zeta", 600));
    panel.table->addConnectionRow(add("alpha", 500));
    panel.form->findChild<QComboBox *>(QStringLiteral("comboBox_sortType"))->setCurrentIndex(entry);
    panel.form->insertRow(add("mid", 60));
    QStringList shown;
    for (int row = 0; row < panel.model(Kind::Connections)->rowCount(); ++row)
        shown << panel.table->cellText(Kind::Connections, row, 1);
    QCOMPARE(shown, names);
}

void TestIec61850Panel::deleteByFocusedView_data()
{
    QTest::addColumn<QString>("viewName");
    QTest::addColumn<int>("chosenId");
    // connections, data objects, datasets, members, reports
    QTest::addColumn<QList<int>>("remaining");
    // Deleting connection 1 leaves what belongs to connection 2: data object 3, dataset 3, member
    // 4 and report 2, so one row in each table.
    QTest::newRow("a connection takes all its children") << "treeView_iec61850" << 1 << QList<int>{1, 1, 1, 1, 1};
    // Dataset 1 takes members 1 and 2 with it, which brings datasets from 3 to 2 and members from
    // 4 to 2. Data objects and reports are not its children and keep their counts.
    QTest::newRow("a dataset takes its members") << "treeView_dataSets" << 1 << QList<int>{2, 3, 2, 2, 2};
    QTest::newRow("a data object alone") << "treeView_dataObjects" << 2 << QList<int>{2, 2, 3, 4, 2};
    QTest::newRow("a member alone") << "treeView_datasetObjects" << 2 << QList<int>{2, 3, 3, 3, 2};
    QTest::newRow("a report alone") << "treeView_reports" << 1 << QList<int>{2, 3, 3, 4, 1};
    // The Delete key must change nothing when the focus is on a widget that is not one of the
    // tables. Id 0 is a filler, since no row is chosen in a combo box.
    QTest::newRow("focus elsewhere") << "comboBox_sortType" << 0 << QList<int>{2, 3, 3, 4, 2};
}

void TestIec61850Panel::deleteByFocusedView()
{
    QFETCH(QString, viewName);
    QFETCH(int, chosenId);
    QFETCH(QList<int>, remaining);
    TwoConnections panel;
    panel.form->show();
    // Keyboard focus belongs to the active window, so the form is shown and made active before a
    // child widget is given focus.
    QApplication::setActiveWindow(panel.form.get());
    // The parents are chosen first because the child views are filtered: without connection 1 and
    // dataset 1 the rows to delete would not be shown and could not be selected.
    panel.chooseConnection(1);
    panel.chooseDataSet(1);
    QWidget *focus = panel.form->findChild<QWidget *>(viewName);
    // The cast is null for the combo box of the last data row, which then skips the choice of a
    // row.
    if (qobject_cast<QTreeView *>(focus))
        panel.choose(qPrintable(viewName), chosenId);
    focus->setFocus();
    // Focus may arrive only after events have been processed, so the test waits for it before
    // sending the key. The deletion depends on which view has focus at that moment.
    QVERIFY(QTest::qWaitFor([focus] { return QApplication::focusWidget() == focus; }));
    QTest::keyClick(focus, Qt::Key_Delete);
    // connections, data objects, datasets, members, reports: models and database agree
    const QList<int> expected{remaining[0], remaining[1], remaining[2], remaining[3], remaining[4]};
    // Comparing all ten counts catches both a child left behind and a row removed from the model
    // but not from the database.
    QCOMPARE(panel.counts(), both(expected));
}

void TestIec61850Panel::memberWithoutDataset()
{
    TwoConnections panel;
    // A connection is current but no dataset is, which is the case the warning is for. Datasets 1
    // and 2 do exist under this connection, so what counts is the choice and not their presence.
    panel.chooseConnection(1);
    // The handler would accept a member dialog if one opened, so an unchanged count of 4 below
    // means that no member was stored without a dataset.
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
        return dialog.result();
    });
    panel.form->onNewDataSetObject();
    QCOMPARE(Iec61850Panel::warnings(),
             QStringList{"There are no datasets.\nAdd a dataset to be able to add a dataset object."});
    QCOMPARE(UserPrompt::recorded().last().title, QStringLiteral("No Datasets"));
    QCOMPARE(panel.model(Kind::DataSetObjects)->rowCount(), 4);

    // With dataset 2 chosen the same call and the same handler add a row. It becomes row 4, after
    // the four of the fixture, and its column 1 holds the parent dataset's id, 2.
    panel.chooseDataSet(2);
    panel.form->onNewDataSetObject();
    QCOMPARE(panel.model(Kind::DataSetObjects)->rowCount(), 5);
    QCOMPARE(panel.table->cell(Kind::DataSetObjects, 4, 1), 2);
}

void TestIec61850Panel::removeCurrentConnectionThenAdd()
{
    TwoConnections panel;
    // The actions sit in a menu that is a child of the connection view, and the test takes the
    // first one as the data object action. Reordering the menu would make it watch another action.
    auto *addDataObject = panel.view("treeView_iec61850")->findChild<QMenu *>()->actions().first();
    QVERIFY(!addDataObject->isEnabled());
    panel.chooseConnection(1);
    QVERIFY(addDataObject->isEnabled());
    // Removes connection 1 with its children. It was current, so this is where a remembered id
    // could go on naming a row that no longer exists.
    panel.form->findChild<QPushButton *>(QStringLiteral("pushButton_remove"))->click();
    QCOMPARE(panel.counts(), both({1, 1, 1, 1, 1}));

    // Whatever is current now, a new row names a connection that exists.
    pIEC61850_DataObjectRow_t added;
    added.attr_reference = QStringLiteral("LD0/X");
    // The number of rows is deliberately not checked here, as it depends on whether the view made
    // another connection current. The loop at the end checks what matters either way.
    panel.form->insertDataObjectRow(added);
    // Nothing current: the add actions are off and nothing is stored.
    panel.view("treeView_iec61850")->selectionModel()->clear();
    QVERIFY(!addDataObject->isEnabled());
    panel.form->insertDataObjectRow(added);

    pIEC61850_ConnectionRow_t row;
    row.con_name = QStringLiteral("IED3");
    panel.form->insertRow(row);
    // The id is read back and not written as a number, so the test does not depend on how ids are
    // handed out after a removal.
    const int newConnection = panel.lastId(Kind::Connections);
    panel.chooseConnection(newConnection);
    panel.form->insertDataObjectRow(added);
    QCOMPARE(panel.shownIds("treeView_dataObjects").size(), 1);

    // Collects the ids that exist now; the loop after it requires the parent id of each data
    // object to be among them. A row stored under the removed connection, or under none, would
    // fail there.
    QList<qint64> connections;
    for (int r = 0; r < panel.model(Kind::Connections)->rowCount(); ++r)
        connections << panel.table->cell(Kind::Connections, r, 0);
    for (int r = 0; r < panel.model(Kind::DataObjects)->rowCount(); ++r)
        QVERIFY(connections.contains(panel.table->cell(Kind::DataObjects, r, 1)));
    // A row written to only one side, such as an insert that should have been ignored, would make
    // these two counts differ.
    QCOMPARE(panel.storedRows(QStringLiteral("data_objects")), panel.model(Kind::DataObjects)->rowCount());
}

void TestIec61850Panel::addAndContinueStoresUnderTheConnection()
{
    TwoConnections panel;
    panel.chooseConnection(2);
    // Each click on add-and-continue stores a row and leaves the dialog open, and OK stores one
    // more, so three clicks give ids 4, 5 and 6 beside data object 3. The text is set once and
    // must still be in the field for the later clicks.
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_attribute"))->setText(QStringLiteral("LD0/N"));
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton_addAndCont"))->click();
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton_addAndCont"))->click();
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
        return dialog.result();
    });
    panel.form->onNewDataObject();
    QCOMPARE(panel.shownIds("treeView_dataObjects"), (QList<int>{3, 4, 5, 6}));
    QCOMPARE(panel.storedRows(QStringLiteral("data_objects")), 6);
    // The new rows follow the fixture's three, hence rows 3 to 5 of the unfiltered model. Column 1
    // must name connection 2 in each of them.
    for (int row = 3; row < 6; ++row) {
        QCOMPARE(panel.table->cell(Kind::DataObjects, row, 1), 2);
        QCOMPARE(panel.table->cellText(Kind::DataObjects, row, 2), QStringLiteral("LD0/N"));
    }
}

void TestIec61850Panel::editConnectionAndReport()
{
    TwoConnections panel;
    // One handler serves both the connection and the report dialog. A field that a dialog does not
    // have is found as null and skipped.
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        if (auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_conname")))
            name->setText(QStringLiteral("Renamed"));
        if (auto *reference = dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_reportRef")))
            reference->setText(QStringLiteral("RP1b"));
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
        return dialog.result();
    });
    QTreeView *connections = panel.view("treeView_iec61850");
    // Emitting the signal stands in for a double click, without needing a shown window or a mouse
    // position. Row 1 is IED2, and row 0 is checked afterwards to see that the edit hit the right
    // row.
    emit connections->doubleClicked(connections->model()->index(1, 2));
    QCOMPARE(panel.table->cellText(Kind::Connections, 1, 1), QStringLiteral("Renamed"));
    QCOMPARE(panel.table->cellText(Kind::Connections, 0, 1), QStringLiteral("IED1"));

    panel.chooseConnection(1);
    QTreeView *reports = panel.view("treeView_reports");
    emit reports->doubleClicked(reports->model()->index(0, 2));
    QCOMPARE(panel.table->cellText(Kind::Reports, 0, 2), QStringLiteral("RP1b"));

    // What the database holds reads back the same.
    panel.table->initTableModels();
    QCOMPARE(panel.table->cellText(Kind::Connections, 1, 1), QStringLiteral("Renamed"));
    QCOMPARE(panel.table->cellText(Kind::Reports, 0, 2), QStringLiteral("RP1b"));
}

void TestIec61850Panel::rebinding()
{
    TwoConnections panel;
    // Unbinding takes the model away from the view as well as disabling the form, so nothing on
    // screen still refers to the project.
    panel.form->setProject(nullptr);
    QVERIFY(!panel.form->isEnabled());
    QVERIFY(!panel.view("treeView_iec61850")->model());
    panel.form->setProject(panel.core.get());
    QVERIFY(panel.form->isEnabled());
    // The choice is made anew, since the views received their models again when the project was
    // bound.
    panel.chooseConnection(2);
    QCOMPARE(panel.shownIds("treeView_dataObjects"), (QList<int>{3}));
    // One edit reaches the database once: the earlier binding is gone.
    QStandardItem *name = panel.model(Kind::DataObjects)->item(2, 2);
    // Setting the text of an item emits the model's itemChanged signal, as an edit in the cell
    // does. Reloading from the database then shows the new text only if that change was stored.
    name->setText(QStringLiteral("LD0/C2"));
    panel.table->initTableModels();
    QCOMPARE(panel.table->cellText(Kind::DataObjects, 2, 2), QStringLiteral("LD0/C2"));
}

void TestIec61850Panel::resetView()
{
    Iec61850Panel panel;
    // A dock widget counts as visible only while its parents are shown, so without this the checks
    // on isVisible() would say nothing about the reset.
    panel.form->show();
    auto *reports = panel.form->findChild<QDockWidget *>(QStringLiteral("dockWidget_reports"));
    auto *sets = panel.form->findChild<QDockWidget *>(QStringLiteral("dockWidget_datasets"));
    // One dock is closed and the other torn off, because the reset has to undo both: reopen what
    // is hidden and dock what floats.
    reports->close();
    sets->setFloating(true);
    QVERIFY(!reports->isVisible());
    panel.form->findChild<QPushButton *>(QStringLiteral("pushButton_resetView"))->click();
    QVERIFY(reports->isVisible());
    QVERIFY(!sets->isFloating());
}

void TestIec61850Panel::iconsWithoutTheHost()
{
    // This program has neither the host's nor the editor's pictures: the panel draws
    // its add and remove icons itself.
    QVERIFY(!QFile::exists(QStringLiteral(":/core/images/plus.png")));
    Iec61850Panel panel;
    QVERIFY(!panel.form->findChild<QPushButton *>(QStringLiteral("pushButton_addconnection"))->icon().isNull());
    QVERIFY(!panel.form->findChild<QPushButton *>(QStringLiteral("pushButton_remove"))->icon().isNull());
    QVERIFY(ProtocolTablePanel::resourceIcon(QStringLiteral(":/codemodel/images/func.png")).isNull());
}

void TestIec61850Panel::overLongReferenceCellIsRefused_data()
{
    QTest::addColumn<QByteArray>("view");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("data object") << QByteArray("treeView_dataObjects") << "data_objects" << "attr_reference";
    QTest::newRow("dataset") << QByteArray("treeView_dataSets") << "data_sets" << "dataset_reference";
    QTest::newRow("report") << QByteArray("treeView_reports") << "reports" << "report_reference";
}

// A reference renamed in its cell keeps to its field as the dialogs do: longer is
// refused with the box, the old text kept.
void TestIec61850Panel::overLongReferenceCellIsRefused()
{
    QFETCH(QByteArray, view);
    QFETCH(QString, table);
    QFETCH(QString, column);
    Iec61850Panel panel;
    const int con = panel.connection(QStringLiteral("ied"));
    panel.dataObject(con, QStringLiteral("LD0/LLN0.Mod"));
    panel.dataSet(con, QStringLiteral("LD0/LLN0$ds"));
    panel.report(con, QStringLiteral("LD0/LLN0$rp"));
    panel.chooseConnection(con);
    QAbstractItemModel *shown = panel.view(view.constData())->model();
    const QString before = shown->index(0, 2).data().toString();
    // Table and column names cannot be bound as query values, so they are put into the text; they
    // come from this test's own data rows. Each table holds a single row here, so the first record
    // is the one edited.
    const auto stored = [&] {
        QSqlQuery query(panel.core->connector()->database());
        query.exec(QStringLiteral("SELECT %1 FROM %2").arg(column, table));
        return query.next() ? query.value(0).toString() : QString();
    };
    // Forgets earlier prompts, so that the boxes gathered below come from the edit that follows.
    UserPrompt::clearRecorded();
    // What the cell's editor commits.
    QVERIFY(shown->setData(shown->index(0, 2), QString(65, QLatin1Char('r'))));
    QStringList boxes;
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        if (record.dialogClass.isEmpty())
            boxes << record.informativeText;
    // Named as the column's header names it.
    Iec61850TableData *tables = panel.core->projectTree()->iec61850Table;
    // The view names are mapped to table kinds so that the caption can be asked for the same
    // column, 2, that was edited.
    const int kind = view == "treeView_dataObjects" ? Iec61850TableData::DataObjects
                     : view == "treeView_dataSets"  ? Iec61850TableData::DataSets
                                                    : Iec61850TableData::Reports;
    const QString caption = tables->columnCaption(kind, 2);
    // Makes the next comparison meaningful: if the caption were empty or equal to the database
    // column name, a box using the raw name could pass.
    QVERIFY(!caption.isEmpty() && caption != column);
    QCOMPARE(boxes, QStringList{caption + QStringLiteral(": at most 64 characters, each of Latin-1.")});
    QCOMPARE(shown->index(0, 2).data().toString(), before);
    QCOMPARE(stored(), before);
    // The limit itself is tested from both sides: 65 characters were refused above, and 64 must be
    // accepted and reach the database.
    QVERIFY(shown->setData(shown->index(0, 2), QString(64, QLatin1Char('r'))));
    QCOMPARE(stored(), QString(64, QLatin1Char('r')));
}

void TestIec61850Panel::numberCellsReadAsTheDialogsRead_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // empty: stored
    // An empty refusal means the text is stored as typed. 12 lies inside the range, 255 is its
    // upper end and 256 the first value beyond it.
    QTest::newRow("digits") << "12" << "";
    QTest::newRow("the field's largest") << "255" << "";
    // The texts that are not plain digits are quoted back with the reason before the range is
    // given. A number that is merely too large gets the range alone.
    QTest::newRow("a blank before") << " 12"
                                    << "Object Type: \" 12\" holds a blank; write the number without it. A whole number "
                                       "from 0 to 255, digits only.";
    QTest::newRow("a plus sign") << "+12"
                                 << "Object Type: \"+12\" starts with a plus sign; write the number without it. A whole "
                                    "number from 0 to 255, digits only.";
    QTest::newRow("a separator") << "1,2"
                                 << "Object Type: \"1,2\" holds a separator (\",\"); write the digits together. A whole "
                                    "number from 0 to 255, digits only.";
    QTest::newRow("one past its byte") << "256" << "Object Type: A whole number from 0 to 255, digits only.";
}

// A number typed into a cell (its editor, the keys, Enter) is read as the row dialogs
// read a number and kept to its field: stored, or refused with the box naming the
// column by its header, the stored value kept.
void TestIec61850Panel::numberCellsReadAsTheDialogsRead()
{
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    Iec61850Panel panel;
    const int con = panel.connection(QStringLiteral("ied"));
    panel.dataObject(con, QStringLiteral("LD0/LLN0.Mod"));
    panel.chooseConnection(con);
    panel.form->show();
    // The cell's editor has to take the keyboard focus, so the window must be on screen before
    // editing starts.
    QVERIFY(QTest::qWaitForWindowExposed(panel.form.get()));
    panel.form->activateWindow();
    QTreeView *view = panel.view("treeView_dataObjects");
    const QModelIndex cell = view->model()->index(0, 3);
    const QString before = cell.data().toString();
    view->setCurrentIndex(cell);
    view->edit(cell);
    // view->edit() gives focus to the editor it creates, which is how the test gets hold of it. A
    // null cast means that no line edit was opened.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // Empties the field first, so that the typed text stands alone and is not added to the old
    // number.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, typed);
    UserPrompt::clearRecorded();
    QTest::keyClick(editor, Qt::Key_Return);
    // The view may remove the editor only after events have run, so the check is repeated until
    // the cell has no widget. The stored value is read after that.
    QTRY_VERIFY(!view->indexWidget(cell));
    QStringList boxes;
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        if (record.dialogClass.isEmpty())
            boxes << record.informativeText;
    QSqlQuery query(panel.core->connector()->database());
    QVERIFY(query.exec(QStringLiteral("SELECT object_type FROM data_objects")) && query.next());
    if (refusal.isEmpty()) {
        QVERIFY(boxes.isEmpty());
        QCOMPARE(query.value(0).toString(), typed);
        return;
    }
    // A refused number must leave the old value both in the database and in the cell; checking one
    // alone would miss a cell that shows what was not stored.
    QCOMPARE(boxes, QStringList{refusal});
    QCOMPARE(query.value(0).toString(), before);
    QCOMPARE(view->model()->index(0, 3).data().toString(), before);
}

QTEST_MAIN(TestIec61850Panel)
#include "tst_iec61850_panel.moc"
