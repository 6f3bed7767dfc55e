// The IEC 103 and DNP3 master panels: one form over two descriptors.

#include "workbookfixture.h"

#include "protocolpanels/mastertableform.h"

#include "database/sqliteconnector.h"
#include "masters/dnp3mastertabledata.h"
#include "masters/iec103mastertabledata.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

using Kind = MasterTableForm::Table;

// Ordered like the table kinds, connections, slaves, data objects, because counts() uses the kind
// as the index. The DNP3 list must keep the same order.
const char *const Iec103Tables[] = {"IEC103master_connections", "IEC103master_slaves", "IEC103master_data_objects"};
const char *const Dnp3Tables[] = {"dnp3master_connections", "dnp3master_slaves", "dnp3master_data_objects"};

// A master panel over a project core: connections 1 (10.0.0.2) and 2 (10.0.0.1);
// slaves 1, 2 under connection 1 and 3 under 2; objects 1, 2 under slave 1, 3 under 2.
struct MasterPanel : WorkbookFixture
{
    // Selects the row types and casts used below. The static_casts check nothing, so this flag has
    // to match the object that table points to.
    bool iec103;
    std::unique_ptr<MasterTableForm> form;
    // Belongs to the project tree; the fixture only borrows the pointer and does not delete it.
    MasterTableData *table = nullptr;

    // The rows are added before the form is built, so the form starts on filled tables. With
    // filled set to false it starts on empty ones.
    explicit MasterPanel(bool iec103, bool filled = true)
        : iec103(iec103)
    {
        ProjectDataTree *tree = core->projectTree();
        // The cast gives both branches of the conditional a common type, since the two table
        // classes are different.
        table = iec103 ? static_cast<MasterTableData *>(tree->iec103Table) : tree->dnp3Table;
        if (filled) {
            connection(QStringLiteral("10.0.0.2"));
            connection(QStringLiteral("10.0.0.1"));
            // The address is 10 plus the connection id, so slaves 1 and 2 both have address 11 and
            // slave 3 has 12.
            for (int con : {1, 1, 2})
                slave(con, 10 + con);
            for (int s : {1, 1, 2})
                object(s);
        }
        if (iec103)
            form = std::make_unique<IEC103MasterTableForm>(core.get(), nullptr);
        else
            form = std::make_unique<Dnp3MasterTableForm>(core.get(), nullptr);
    }
    // The form was built on core.get(), so it is destroyed before the base class lets go of the
    // core.
    ~MasterPanel() { form.reset(); }

    void connection(const QString &address)
    {
        if (iec103) {
            pIEC103Master_ConnectionRow_t row;
            row.ip_address = address;
            static_cast<IEC103MasterTableData *>(table)->addConnectionRow(row);
        } else {
            pDNP3Master_ConnectionRow_t row;
            row.ip_address = address;
            static_cast<Dnp3MasterTableData *>(table)->addConnectionRow(row);
        }
    }
    void slave(int con, int address)
    {
        if (iec103) {
            pIEC103Master_SlaveRow_t row;
            row.con_id = con;
            row.asdu_address = quint16(address);
            row.conState_block = row.rxPacket_block = row.txPacket_block = 0xFFFF;
            static_cast<IEC103MasterTableData *>(table)->addSlaveRow(row);
        } else {
            pDNP3Master_SlaveRow_t row;
            row.con_id = con;
            row.slave_address = quint16(address);
            static_cast<Dnp3MasterTableData *>(table)->addSlaveRow(row);
        }
    }
    void object(int s)
    {
        if (iec103) {
            pIEC103Master_DataObjectRow_t row;
            row.s_id = s;
            row.pointvalue_block = row.quality_block = row.pointtime_block = 0xFFFF;
            static_cast<IEC103MasterTableData *>(table)->addDataObjectRow(row);
        } else {
            pDNP3Master_DataObjectRow_t row;
            row.s_id = s;
            static_cast<Dnp3MasterTableData *>(table)->addDataObjectRow(row);
        }
    }

    // Looks the view up by its object name. Only the connections tree is named after the protocol;
    // the other two names are shared by both forms.
    QTreeView *view(int kind) const
    {
        const char *names[] = {iec103 ? "treeView_IEC103Master" : "treeView_dnp3Master", "treeView_slaves",
                               "treeView_dataObjects"};
        return form->findChild<QTreeView *>(QLatin1String(names[kind]));
    }
    template <typename T>
    T *child(const char *name) const { return form->findChild<T *>(QLatin1String(name)); }
    // Reads the ids from the model behind the view, which holds only the rows of the chosen
    // parent. table->model(kind) holds the rows of all parents, so the two can differ.
    QList<int> shownIds(int kind) const
    {
        QList<int> ids;
        QAbstractItemModel *shown = view(kind)->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            ids << shown->index(row, 0).data().toString().toInt();
        return ids;
    }
    // Selects the row with this id as a user would, which also updates the views below it. Only
    // rows shown at the moment can be found, so a connection is chosen before its slave and a
    // slave before its data object; an id that is not shown leaves the selection alone.
    void choose(int kind, int id)
    {
        QAbstractItemModel *shown = view(kind)->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            if (shown->index(row, 0).data().toString().toInt() == id)
                view(kind)->setCurrentIndex(shown->index(row, 0));
    }
    QString title(const char *dock) const { return child<QDockWidget>(dock)->windowTitle(); }
    // Rows per table in the models and in the database.
    QList<int> counts() const
    {
        // Each kind adds two numbers, model first and database second. A filled panel gives 2, 2,
        // 3, 3, 3, 3, and entry 3 is the number of slaves in the database.
        QList<int> rows;
        for (int kind = 0; kind < 3; ++kind) {
            QSqlQuery query(core->connector()->database());
            // A table name cannot be bound as a query parameter, so it is put into the statement
            // text; it comes from the fixed lists above.
            query.exec(QStringLiteral("SELECT count(*) FROM %1")
                           .arg(QLatin1String(iec103 ? Iec103Tables[kind] : Dnp3Tables[kind])));
            query.next();
            rows << table->model(kind)->rowCount() << query.value(0).toInt();
        }
        return rows;
    }
};

// Answers a row dialog: types the key, presses Add and Continue `more` times, then OK.
void answerWith(const char *keyField, const QString &key, int more)
{
    // Captures by value because the handler runs later, when a dialog opens and this function has
    // long returned. keyField is copied as a pointer only, so it has to be a string that stays
    // alive, such as a literal.
    UserPrompt::setDialogHandler([=](QDialog &dialog) {
        if (auto *field = dialog.findChild<QLineEdit *>(QLatin1String(keyField)))
            field->setText(key);
        // Each pass stores one row and types the key again for the next. With more = 2 that makes
        // two rows here and a third through OK.
        for (int i = 0; i < more; ++i) {
            dialog.findChild<QPushButton *>(QStringLiteral("pushButton_addAndCont"))->click();
            if (auto *field = dialog.findChild<QLineEdit *>(QLatin1String(keyField)))
                field->setText(key);
        }
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
        return dialog.result();
    });
}

} // namespace

class TestMastersPanels : public QObject
{
    Q_OBJECT

private slots:
    // The dialog handler is static state, so it is removed after each test and cannot answer the
    // dialogs of the next one.
    void cleanup() { UserPrompt::setDialogHandler(nullptr); }
    void protocols_data();
    // Qt Test finds a test's data by the name with _data added. Forwarding each of these to
    // protocols_data() runs the test once per protocol.
    void selectionAndTitles_data() { protocols_data(); }
    void selectionAndTitles();
    void addsNeedTheirParent_data() { protocols_data(); }
    void addsNeedTheirParent();
    void threeSlavesFromOneDialog_data() { protocols_data(); }
    void threeSlavesFromOneDialog();
    void removalCascades_data() { protocols_data(); }
    void removalCascades();
    void syncKeepsThePanel_data() { protocols_data(); }
    void syncKeepsThePanel();
    void refusedRemovalKeepsTheRows_data() { protocols_data(); }
    void refusedRemovalKeepsTheRows();
    void deleteActsOnTheViewsOnly_data() { protocols_data(); }
    void deleteActsOnTheViewsOnly();
    void sortAfterAddNotAfterEdit_data() { protocols_data(); }
    void sortAfterAddNotAfterEdit();
    // Has no data function, since the expected texts differ by protocol; it builds both panels
    // itself.
    void slaveButtonTexts();
};

void TestMastersPanels::protocols_data()
{
    QTest::addColumn<bool>("iec103");
    QTest::newRow("IEC 103") << true;
    QTest::newRow("DNP3") << false;
}

// Follows the selection from connection to slave: each choice fills the next view, sets its title
// and decides whether data objects can be added.
void TestMastersPanels::selectionAndTitles()
{
    QFETCH(bool, iec103);
    MasterPanel panel(iec103);
    QCOMPARE(panel.title("dockWidget_slaves"), QStringLiteral("Slaves for IP :  ---"));
    // The texts are compared exactly. Without a slave the colon follows "Address" directly, while
    // the title with an address has a space before it.
    QCOMPARE(panel.title("dockWidget_dataobjects"), QStringLiteral("Data Objects for Slave Address:  ---"));
    QVERIFY(panel.shownIds(Kind::Slaves).isEmpty());
    QVERIFY(!panel.child<QPushButton>("pushButton_adddataobject")->isEnabled());

    panel.choose(Kind::Connections, 1);
    QCOMPARE(panel.shownIds(Kind::Slaves), (QList<int>{1, 2}));
    QCOMPARE(panel.title("dockWidget_slaves"), QStringLiteral("Slaves for IP :  10.0.0.2"));
    panel.choose(Kind::Slaves, 1);
    QCOMPARE(panel.shownIds(Kind::DataObjects), (QList<int>{1, 2}));
    // Slave 1 is under connection 1, so its address is 10 + 1 = 11. The title shows the address,
    // not the id.
    QCOMPARE(panel.title("dockWidget_dataobjects"), QStringLiteral("Data Objects for Slave Address :  11"));
    QVERIFY(panel.child<QPushButton>("pushButton_adddataobject")->isEnabled());

    // Another connection: its slaves, and no data objects until a slave is chosen.
    panel.choose(Kind::Connections, 2);
    QCOMPARE(panel.shownIds(Kind::Slaves), (QList<int>{3}));
    QVERIFY(panel.shownIds(Kind::DataObjects).isEmpty());
    QVERIFY(!panel.child<QPushButton>("pushButton_adddataobject")->isEnabled());
}

// Nothing is selected, so neither add may store a row. The handlers would complete a dialog if one
// opened, which would raise the count from 3 to 4.
void TestMastersPanels::addsNeedTheirParent()
{
    QFETCH(bool, iec103);
    MasterPanel panel(iec103);
    answerWith(iec103 ? "lineEdit_asduAddress" : "lineEdit_slaveAddress", QStringLiteral("5"), 0);
    panel.child<QPushButton>("pushButton_addSlave")->click();
    QCOMPARE(panel.table->model(Kind::Slaves)->rowCount(), 3);
    answerWith("lineEdit_objectAdr", QStringLiteral("5"), 0);
    // The button is disabled without a slave and would swallow a click, so the slot is called
    // directly to test its own check.
    panel.form->onNewDataObject();
    QCOMPARE(panel.table->model(Kind::DataObjects)->rowCount(), 3);
    // One prompt for the refused slave and one for the refused data object.
    QCOMPARE(UserPrompt::recorded().size(), 2);
}

void TestMastersPanels::threeSlavesFromOneDialog()
{
    QFETCH(bool, iec103);
    MasterPanel panel(iec103);
    panel.choose(Kind::Connections, 2);
    // Two further rows by Add and Continue plus the one by OK give three slaves, which get the ids
    // 4, 5 and 6.
    answerWith(iec103 ? "lineEdit_asduAddress" : "lineEdit_slaveAddress", QStringLiteral("7"), 2);
    panel.child<QPushButton>("pushButton_addSlave")->click();
    QCOMPARE(panel.shownIds(Kind::Slaves), (QList<int>{3, 4, 5, 6}));
    // The new slaves are rows 3 to 5 of the full model. Column 1 is the connection they belong to
    // and column 2 the typed address.
    for (int row = 3; row < 6; ++row) {
        QCOMPARE(panel.table->cell(Kind::Slaves, row, 1), 2);
        QCOMPARE(panel.table->cell(Kind::Slaves, row, 2), 7);
    }
    // Entry 3 is the slave count in the database: the three from the start and the three new ones.
    QCOMPARE(panel.counts()[3], 6);
}

void TestMastersPanels::removalCascades()
{
    QFETCH(bool, iec103);
    MasterPanel panel(iec103);
    panel.choose(Kind::Connections, 1);
    panel.child<QPushButton>("pushButton_remove")->click();
    // Connection 1 held slaves 1 and 2, and they all three data objects.
    QCOMPARE(panel.counts(), (QList<int>{1, 1, 1, 1, 0, 0}));
    // The one slave left must be slave 3, which belongs to connection 2.
    QCOMPARE(panel.table->cell(Kind::Slaves, 0, 0), 3);

    // A slave takes its data objects along; a data object goes alone.
    MasterPanel second(iec103);
    second.choose(Kind::Connections, 1);
    second.choose(Kind::Slaves, 1);
    second.child<QPushButton>("pushButton_removeSlave")->click();
    // Slave 1 took data objects 1 and 2 along, so object 3 under slave 2 remains.
    QCOMPARE(second.counts(), (QList<int>{2, 2, 2, 2, 1, 1}));
    // choose() searches only the shown slaves, so this also relies on connection 1 still being
    // selected after the removal.
    second.choose(Kind::Slaves, 2);
    second.choose(Kind::DataObjects, 3);
    second.child<QPushButton>("pushButton_removedataobject")->click();
    QCOMPARE(second.counts(), (QList<int>{2, 2, 2, 2, 0, 0}));
}

void TestMastersPanels::syncKeepsThePanel()
{
    QFETCH(bool, iec103);
    MasterPanel panel(iec103);
    panel.choose(Kind::Connections, 1);
    const QString header = panel.table->model(Kind::Connections)->headerData(0, Qt::Horizontal).toString();
    // Qt's item models answer with the column number, "1" for the first column, when no header
    // text is set. Checking this first makes sure there is a real header that the sync could lose.
    QVERIFY(header != QStringLiteral("1"));
    const bool hidden = panel.view(Kind::Slaves)->isColumnHidden(0);
    panel.core->finishSync(); // the end of every build's synchronisation
    QCOMPARE(panel.table->model(Kind::Connections)->headerData(0, Qt::Horizontal).toString(), header);
    QCOMPARE(panel.view(Kind::Slaves)->isColumnHidden(0), hidden);
    // The slaves of connection 1 are still shown, so the selection survived the synchronisation
    // too.
    QCOMPARE(panel.shownIds(Kind::Slaves), (QList<int>{1, 2}));
}

// When the database refuses part of a cascade, the whole removal has to be undone: models,
// database and serialised section must all be as before, with one warning to the user.
void TestMastersPanels::refusedRemovalKeepsTheRows()
{
    QFETCH(bool, iec103);
    MasterPanel panel(iec103);
    // The database refuses to delete data objects: the connection's whole removal fails.
    QSqlQuery query(panel.core->connector()->database());
    // The trigger aborts deletes on the data objects table only. Connections and slaves could
    // still be deleted, so a removal that is not rolled back as a whole shows up in the counts.
    QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'kept'); END")
                           .arg(QLatin1String(iec103 ? Iec103Tables[2] : Dnp3Tables[2]))));
    // A byte-for-byte snapshot of the table data, which catches changes that leave the row counts
    // alone.
    const QByteArray section = iec103 ? static_cast<IEC103MasterTableData *>(panel.table)->toByteArray()
                                      : static_cast<Dnp3MasterTableData *>(panel.table)->toByteArray();
    panel.choose(Kind::Connections, 1);
    panel.child<QPushButton>("pushButton_remove")->click();
    QCOMPARE(panel.counts(), (QList<int>{2, 2, 3, 3, 3, 3}));
    QCOMPARE(panel.shownIds(Kind::Connections).size(), 2);
    QCOMPARE(iec103 ? static_cast<IEC103MasterTableData *>(panel.table)->toByteArray()
                    : static_cast<Dnp3MasterTableData *>(panel.table)->toByteArray(),
             section);
    QCOMPARE(WorkbookFixture::warnings().size(), 1);
    // A data object alone is refused the same way.
    panel.choose(Kind::Slaves, 1);
    panel.choose(Kind::DataObjects, 1);
    panel.child<QPushButton>("pushButton_removedataobject")->click();
    QCOMPARE(panel.counts(), (QList<int>{2, 2, 3, 3, 3, 3}));
    // The warnings add up over the test: one for the connection and one for the data object.
    QCOMPARE(WorkbookFixture::warnings().size(), 2);
}

// The Delete key must remove the current row of the view that has the focus, and nothing while
// another widget has it.
void TestMastersPanels::deleteActsOnTheViewsOnly()
{
    QFETCH(bool, iec103);
    MasterPanel panel(iec103);
    panel.form->show();
    QApplication::setActiveWindow(panel.form.get());
    panel.choose(Kind::Connections, 1);
    panel.choose(Kind::Slaves, 2);
    auto *box = panel.child<QComboBox>("comboBox_sortType");
    box->setFocus();
    // Focus may arrive only after some events have been processed, so the test waits for it before
    // it sends the key.
    QVERIFY(QTest::qWaitFor([box] { return QApplication::focusWidget() == box; }));
    QTest::keyClick(box, Qt::Key_Delete);
    // A connection and a slave are selected at this point, so a Delete handled for the whole form
    // would have changed the counts.
    QCOMPARE(panel.counts(), (QList<int>{2, 2, 3, 3, 3, 3}));
    QTreeView *slaves = panel.view(Kind::Slaves);
    slaves->setFocus();
    QVERIFY(QTest::qWaitFor([slaves] { return QApplication::focusWidget() == slaves; }));
    QTest::keyClick(slaves, Qt::Key_Delete);
    // Slave 2 is gone together with its data object 3. Connection 1 was current in its own view
    // but did not have the focus, so it stays.
    QCOMPARE(panel.counts(), (QList<int>{2, 2, 2, 2, 2, 2}));
}

void TestMastersPanels::sortAfterAddNotAfterEdit()
{
    QFETCH(bool, iec103);
    MasterPanel panel(iec103);
    // Reads the addresses in model order, so the lists below check the order of the rows as well
    // as their content.
    auto addresses = [&panel] {
        QStringList texts;
        for (int row = 0; row < panel.table->model(Kind::Connections)->rowCount(); ++row)
            texts << panel.table->cellText(Kind::Connections, row, 1);
        return texts;
    };
    {
        // Blocks the signals so that choosing the sort type does not sort at once. The blocker
        // ends with the scope, and the add that follows is what has to bring the rows into order.
        const QSignalBlocker quiet(panel.child<QComboBox>("comboBox_sortType"));
        panel.child<QComboBox>("comboBox_sortType")->setCurrentIndex(1);
    }
    answerWith("none", QString(), 0);
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_ipAdr"))->setText(QStringLiteral("10.0.0.0"));
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
        return dialog.result();
    });
    panel.child<QPushButton>("pushButton_addconnection")->click();
    QCOMPARE(addresses(), (QStringList{"10.0.0.0", "10.0.0.1", "10.0.0.2"}));

    // An edit keeps the order.
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_ipAdr"))->setText(QStringLiteral("10.0.0.9"));
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
        return dialog.result();
    });
    QTreeView *connections = panel.view(Kind::Connections);
    emit connections->doubleClicked(connections->model()->index(0, 1));
    QCOMPARE(addresses(), (QStringList{"10.0.0.9", "10.0.0.1", "10.0.0.2"}));
    // Reloads the rows from the database to see that the edit was stored. Only the presence of the
    // address is checked here, not its position.
    panel.table->initTableModels();
    QVERIFY(addresses().contains(QStringLiteral("10.0.0.9")));
}

// Both forms use the same widget names, and only the texts differ: the middle level is called
// Object for DNP3 and Slave for IEC 103. Empty panels are enough for this.
void TestMastersPanels::slaveButtonTexts()
{
    MasterPanel dnp3(false, false);
    QCOMPARE(dnp3.child<QPushButton>("pushButton_addSlave")->text(), QStringLiteral("Add Object"));
    QCOMPARE(dnp3.child<QPushButton>("pushButton_removeSlave")->text(), QStringLiteral("Remove Object"));
    QCOMPARE(dnp3.child<QDockWidget>("dockWidget_connections")->windowTitle(), QStringLiteral("DNP3 Master Connections"));
    MasterPanel iec103(true, false);
    QCOMPARE(iec103.child<QPushButton>("pushButton_addSlave")->text(), QStringLiteral("Add Slave"));
    QCOMPARE(iec103.child<QDockWidget>("dockWidget_connections")->windowTitle(),
             QStringLiteral("IEC103 Master Connections"));
}

QTEST_MAIN(TestMastersPanels)
#include "tst_masters_panels.moc"
