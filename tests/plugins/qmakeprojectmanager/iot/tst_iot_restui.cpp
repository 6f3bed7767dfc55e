// The REST row dialogs and the "REST Table" panel, offscreen, by object name.

#include "iotpanelfixture.h"

#include "protocolpanels/resttableform.h"

#include "database/itemcombobox.h"
#include "iot/restrowdialogs.h"

#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStandardItemModel>

namespace {

// Both constants are compared with the whole style sheet, the double space after the colon
// included, so any restyling of the dialogs must be made here too.
const QString Green = QStringLiteral("QLineEdit {background:  rgb(215, 255, 203);}");
const QString Red = QStringLiteral("QLineEdit {background:  rgb(255, 215, 203);}");

// Puts the REST form over the fixture's project core. The helpers write rows straight into the
// table data, bypassing the dialogs, and stored() reads the database back, so a test can check
// what was kept as well as what the views show.
struct RestPanel : IotPanelFixture
{
    // The base class is built before the members, so core already exists when this pointer is
    // taken from it.
    RestTableData *rest = core->projectTree()->restTable;
    // With no parent widget, the unique_ptr is the form's only owner.
    std::unique_ptr<RestTableForm> form = std::make_unique<RestTableForm>(core.get(), nullptr);

    // The form holds a raw pointer to the core, so it has to go while the fixture's core is still
    // alive.
    ~RestPanel() { form.reset(); }

    QTreeView *servers() const { return child<QTreeView>(form.get(), "treeView_pubsTopics"); }
    QTreeView *queries() const { return child<QTreeView>(form.get(), "treeView_pubsMessages"); }

    // The fixed route "/login" gives editModeShowsUpdateOnly an old value that its edit to "/auth"
    // must replace.
    void addServer(const QString &url)
    {
        pREST_ServerObjectRow_t row;
        row.rootUrl = url;
        row.authRoutePath = QStringLiteral("/login");
        rest->addServerRow(row);
    }
    // The server argument is the row id, counted from 1 in the order of adding, not a position in
    // the view. The default trigger 0xFFFF stands for no block, the same number the dialog yields
    // for its "NULL" choice.
    void addQuery(int server, const QString &route, quint16 trigger = 0xFFFF)
    {
        pREST_QueryObjectRow_t row;
        row.rsrv_id = server;
        row.routePath = route;
        row.trigBlockNumber = trigger;
        rest->addQueryRow(row);
    }
    // Meant for statements that yield one value, such as a count or a column of a table with a
    // single row left.
    QVariant stored(const QString &sql) { return rest->queryCustomCommand(sql); }
};

} // namespace

class TestIotRestUi : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each of its data rows.
    void init() { QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false")); }

    void requiredFieldEnablesAndColours_data();
    void requiredFieldEnablesAndColours();
    void serverAddAndContinue();
    void queryBlocks();
    void editedQueryKeepsItsRelabelledTriggerBlock();
    void editModeShowsUpdateOnly();

    void queryWithoutServerIsRefused();
    void selectingServerFiltersQueries();
    void removeServer_data();
    void removeServer();
    void deleteKey();
    void queriesGoUnderTheSelectedServerAfterSorting();
    void overLongTokenCellIsRefused_data();
    void overLongTokenCellIsRefused();
};

void TestIotRestUi::requiredFieldEnablesAndColours_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("server url") << true;
    QTest::newRow("query route") << false;
}

// Runs the same steps on the required field of either dialog. The text "x" must enable both
// buttons and turn the field green, and clearing it must disable them and turn it red.
void TestIotRestUi::requiredFieldEnablesAndColours()
{
    QFETCH(bool, server);
    IotPanelFixture fixture;
    // Declared after the fixture, so the dialog is destroyed first and never outlives the project
    // tree the query dialog was given.
    std::unique_ptr<IotRowDialog> dialog;
    if (server)
        dialog = std::make_unique<NewRestServerDialog>();
    else
        dialog = std::make_unique<NewRestQueryDialog>(fixture.core->projectTree());
    auto *field = IotPanelFixture::child<QLineEdit>(dialog.get(), server ? "lineEdit_srvUrl" : "lineEdit_routePath");
    auto *ok = IotPanelFixture::child<QPushButton>(dialog.get(), "pushButton_ok");
    auto *more = IotPanelFixture::child<QPushButton>(dialog.get(), "pushButton_addAndCont");
    // Before any typing only the buttons are checked, not the colour; the red is expected after a
    // text has been removed.
    QVERIFY(!ok->isEnabled() && !more->isEnabled());
    field->setText(QStringLiteral("x"));
    QVERIFY(ok->isEnabled() && more->isEnabled());
    QCOMPARE(field->styleSheet(), Green);
    field->clear();
    QVERIFY(!ok->isEnabled() && !more->isEnabled());
    QCOMPARE(field->styleSheet(), Red);
}

// Add and continue hands the row over by signal and leaves the dialog filled in, so a similar
// server can follow.
void TestIotRestUi::serverAddAndContinue()
{
    NewRestServerDialog dialog;
    auto *url = IotPanelFixture::child<QLineEdit>(&dialog, "lineEdit_srvUrl");
    url->setText(QStringLiteral("https://plant.example:8443"));
    IotPanelFixture::child<QLineEdit>(&dialog, "lineEdit_headers")->setText(QStringLiteral(" A : 1 "));
    IotPanelFixture::child<QPlainTextEdit>(&dialog, "textEdit_requestBody")->setPlainText(QStringLiteral("{\"u\":1}"));
    IotPanelFixture::child<QLineEdit>(&dialog, "lineEdit_expectedToken")->setText(QStringLiteral("AuthToken"));
    IotPanelFixture::child<QLineEdit>(&dialog, "lineEdit_tokenForQueries")->setText(QStringLiteral("Token"));
    // The spy has to be attached before the click, as it records only later emissions.
    QSignalSpy rows(&dialog, &NewRestServerDialog::addRow);
    IotPanelFixture::click(&dialog, "pushButton_addAndCont");
    QCOMPARE(rows.size(), 1);
    // The first call to first() gives the argument list of the emission, the second its only
    // needed argument, which value() unpacks from the QVariant.
    const auto row = rows.first().first().value<pREST_ServerObjectRow_t>();
    QCOMPARE(row.rootUrl, QStringLiteral("https://plant.example:8443"));
    QCOMPARE(row.requestHeaders, QStringLiteral(" A : 1 ")); // as typed
    QCOMPARE(row.requestBody, QStringLiteral("{\"u\":1}"));
    QCOMPARE(row.expectedTokenName, QStringLiteral("AuthToken"));
    QCOMPARE(row.tokenNameForRequests, QStringLiteral("Token"));
    // This is not the Red constant: the green part is 211 here and 215 there. It marks a URL that
    // has just been added and is still in the field; the next edit turns it green again.
    QCOMPARE(url->styleSheet(), QStringLiteral("QLineEdit {background:  rgb(255, 211, 203);}"));
    QCOMPARE(url->text(), row.rootUrl);
    url->setText(QStringLiteral("https://plant.example"));
    QCOMPARE(url->styleSheet(), Green);
}

// Checks how the shown choices become numbers in the row: "VALVE :: EDG-1" gives block 3002, an
// untouched "NULL" gives 0xFFFF and "PUT" gives type 2.
void TestIotRestUi::queryBlocks()
{
    IotPanelFixture fixture;
    NewRestQueryDialog dialog(fixture.core->projectTree());
    auto *status = IotPanelFixture::child<ItemComboBox>(&dialog, "widget_statusBlock");
    auto *trigger = IotPanelFixture::child<ItemComboBox>(&dialog, "widget_trigBlock");
    QCOMPARE(status->currentText(), QStringLiteral("NULL"));
    QCOMPARE(trigger->currentText(), QStringLiteral("NULL"));
    trigger->setCurrentText(QStringLiteral("VALVE :: EDG-1"));
    IotPanelFixture::child<QComboBox>(&dialog, "comboBox_method")->setCurrentText(QStringLiteral("PUT"));
    IotPanelFixture::child<QLineEdit>(&dialog, "lineEdit_routePath")->setText(QStringLiteral("/api/v"));
    IotPanelFixture::child<QPlainTextEdit>(&dialog, "textEdit_objFilter")->setPlainText(QStringLiteral("data.value"));
    IotPanelFixture::click(&dialog, "pushButton_ok");
    // The dialog lives on the stack, so its row can still be read after OK has closed it.
    const pREST_QueryObjectRow_t row = dialog.row();
    QCOMPARE(int(row.statusBlockNumber), 0xFFFF);
    QCOMPARE(int(row.trigBlockNumber), 3002);
    QCOMPARE(int(row.type), 2);
    QCOMPARE(row.routePath, QStringLiteral("/api/v"));
    QCOMPARE(row.responseObjectFilter, QStringLiteral("data.value"));
}

// An edit must go by the bound block number and not by the label in the table. The row is bound to
// 3001, whose label changes from "PUMP" to "PUMP2" after loading; a search for the old text would
// find nothing and the trigger would be lost.
void TestIotRestUi::editedQueryKeepsItsRelabelledTriggerBlock()
{
    RestPanel panel;
    panel.addServer(QStringLiteral("http://a"));
    panel.addQuery(1, QStringLiteral("/v"), 3001);
    // The queries view stays empty until a server is selected, so without this there would be no
    // row to double-click.
    IotPanelFixture::choose(panel.servers(), 0);
    // The table still shows "PUMP"; the dialog shows the block the row is bound to.
    panel.core->projectTree()->getBlock(3001)->lineDescription = QStringLiteral("PUMP2");
    QString shown;
    // The handler is set before the double click because the dialog opens and is answered while
    // that signal is being handled.
    IotPanelFixture::onDialog([&shown](QDialog &dialog) {
        shown = IotPanelFixture::child<ItemComboBox>(&dialog, "widget_trigBlock")->currentText();
        IotPanelFixture::click(&dialog, "pushButton_ok");
        return dialog.result();
    });
    // The signal is emitted directly, with no mouse event. Column 5 is the route cell.
    emit panel.queries()->doubleClicked(panel.queries()->model()->index(0, 5));
    QCOMPARE(shown, QStringLiteral("PUMP2 :: EDG-1"));
    // The three reads need no WHERE, as the table holds one query. They show that an OK without
    // changes leaves trigger, server and route as they were.
    QCOMPARE(panel.stored(QStringLiteral("SELECT trigBlockNumber FROM rest_queries")).toInt(), 3001);
    QCOMPARE(panel.stored(QStringLiteral("SELECT rsrv_id FROM rest_queries")).toInt(), 1);
    QCOMPARE(panel.stored(QStringLiteral("SELECT routePath FROM rest_queries")).toString(), QStringLiteral("/v"));
}

void TestIotRestUi::editModeShowsUpdateOnly()
{
    RestPanel panel;
    panel.addServer(QStringLiteral("http://a"));
    bool updateOnly = false;
    QString url;
    IotPanelFixture::onDialog([&](QDialog &dialog) {
        // A child of a hidden dialog always reports isVisible() as false, so without this call the
        // check on the add button would pass even if the button had not been hidden.
        dialog.show();
        auto *ok = IotPanelFixture::child<QPushButton>(&dialog, "pushButton_ok");
        updateOnly = ok->text() == QStringLiteral("Update") && ok->isEnabled()
                     && !IotPanelFixture::child<QPushButton>(&dialog, "pushButton_addAndCont")->isVisible();
        url = IotPanelFixture::child<QLineEdit>(&dialog, "lineEdit_srvUrl")->text();
        IotPanelFixture::child<QLineEdit>(&dialog, "lineEdit_authRoute")->setText(QStringLiteral("/auth"));
        ok->click();
        return dialog.result();
    });
    emit panel.servers()->doubleClicked(panel.servers()->model()->index(0, 1));
    QVERIFY(updateOnly);
    QCOMPARE(url, QStringLiteral("http://a"));
    QCOMPARE(panel.stored(QStringLiteral("SELECT authRoutePath FROM rest_servers")).toString(), QStringLiteral("/auth"));
    // Still one row, so the edit replaced the server's data and did not add a second server.
    QCOMPARE(panel.rest->restServerTableModel()->rowCount(), 1);
}

// Adding a server does not select it, so the add button stays disabled. The slot is therefore
// called directly, to show that it refuses the row on its own account too.
void TestIotRestUi::queryWithoutServerIsRefused()
{
    RestPanel panel;
    panel.addServer(QStringLiteral("http://a"));
    QVERIFY(!IotPanelFixture::child<QPushButton>(panel.form.get(), "pushButton_addPubMes")->isEnabled());
    pREST_QueryObjectRow_t row;
    row.routePath = QStringLiteral("/v");
    panel.form->insertRestQueryRow(row);
    QCOMPARE(IotPanelFixture::boxTitles(), QStringList{QStringLiteral("No Servers Selected")});
    QCOMPARE(UserPrompt::recorded().first().text,
             QStringLiteral("No REST servers is selected.\nSelect a server from the list below to be able to add an "
                            "entry."));
    QCOMPARE(panel.stored(QStringLiteral("SELECT count(*) FROM rest_queries")).toInt(), 0);
}

// Server 1 gets one query and server 2 gets two, so the row count alone tells which server the
// view is filtered by.
void TestIotRestUi::selectingServerFiltersQueries()
{
    RestPanel panel;
    // With a URL of digits only, the dock title "1234" shows that the URL is used and not the id,
    // which is 1.
    panel.addServer(QStringLiteral("1234"));
    panel.addServer(QStringLiteral("http://b"));
    for (int server : {1, 2, 2})
        panel.addQuery(server, QStringLiteral("/q%1").arg(server));
    // Three queries are stored by now, yet none is shown while no server is selected.
    QCOMPARE(panel.queries()->model()->rowCount(), 0);
    IotPanelFixture::choose(panel.servers(), 0);
    QCOMPARE(IotPanelFixture::column(panel.queries(), 5), QStringList{QStringLiteral("/q1")});
    QCOMPARE(IotPanelFixture::child<QDockWidget>(panel.form.get(), "dockWidget_pubMes")->windowTitle(),
             QStringLiteral("API Requests for  : 1234"));
    QVERIFY(IotPanelFixture::child<QPushButton>(panel.form.get(), "pushButton_addPubMes")->isEnabled());
    IotPanelFixture::choose(panel.servers(), 1);
    QCOMPARE(panel.queries()->model()->rowCount(), 2);
    // The two trailing spaces are part of the header and are compared too.
    QCOMPARE(panel.servers()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("RsrvId  "));
    QCOMPARE(panel.queries()->model()->headerData(8, Qt::Horizontal).toString(), QStringLiteral("Object Filter"));
}

void TestIotRestUi::removeServer_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("serversLeft");
    QTest::addColumn<int>("queriesLeft");
    // There are two servers, with one query under the first and two under the second. Removing the
    // second with OK leaves 1 and 1, while Cancel leaves all 2 and 3.
    QTest::newRow("OK") << int(QMessageBox::Ok) << 1 << 1;
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << 2 << 3;
}

void TestIotRestUi::removeServer()
{
    QFETCH(int, answer);
    QFETCH(int, serversLeft);
    QFETCH(int, queriesLeft);
    RestPanel panel;
    panel.addServer(QStringLiteral("http://a"));
    panel.addServer(QStringLiteral("http://b"));
    // The order 2, 1, 2 puts the surviving query between the two that go, so a removal that
    // assumes neighbouring rows, or loses count as rows vanish, is noticed.
    for (int server : {2, 1, 2})
        panel.addQuery(server, QStringLiteral("/q"));
    IotPanelFixture::choose(panel.servers(), 1);
    // The answer is scripted before the click, since the prompt is answered during it.
    UserPrompt::setScriptedAnswer(answer);
    IotPanelFixture::click(panel.form.get(), "pushButton_removePubTop");
    QCOMPARE(IotPanelFixture::boxTitles(), QStringList{QStringLiteral("Removing Server Entry")});
    QCOMPARE(UserPrompt::recorded().first().text,
             QStringLiteral("All subentries of the server will also\nbe removed. Do you want to continue?"));
    QCOMPARE(panel.stored(QStringLiteral("SELECT count(*) FROM rest_servers")).toInt(), serversLeft);
    QCOMPARE(panel.stored(QStringLiteral("SELECT count(*) FROM rest_queries")).toInt(), queriesLeft);
    // The model is checked beside the database because the two could drift apart if only one were
    // updated.
    QCOMPARE(panel.rest->restQueryTableModel()->rowCount(), queriesLeft);
}

// The Delete key removes a query at once but asks before removing a server, whose queries go with
// it. The title differs from the one shown by the remove button, which ends in "Entry".
void TestIotRestUi::deleteKey()
{
    RestPanel panel;
    panel.addServer(QStringLiteral("http://a"));
    panel.addQuery(1, QStringLiteral("/x"));
    panel.addQuery(1, QStringLiteral("/y"));
    IotPanelFixture::choose(panel.servers(), 0);
    // Row 1 is "/y", so "/x" must be the one that remains.
    IotPanelFixture::choose(panel.queries(), 1);
    QVERIFY(IotPanelFixture::pressDelete(panel.form.get(), panel.queries()));
    QVERIFY(UserPrompt::recorded().isEmpty());
    QCOMPARE(panel.stored(QStringLiteral("SELECT routePath FROM rest_queries")).toString(), QStringLiteral("/x"));
    UserPrompt::setScriptedAnswer(QMessageBox::Ok);
    QVERIFY(IotPanelFixture::pressDelete(panel.form.get(), panel.servers()));
    // A single title also confirms that deleting the query recorded no prompt.
    QCOMPARE(IotPanelFixture::boxTitles(), QStringList{QStringLiteral("Removing Server")});
    QCOMPARE(panel.stored(QStringLiteral("SELECT count(*) FROM rest_servers")).toInt(), 0);
    QCOMPARE(panel.stored(QStringLiteral("SELECT count(*) FROM rest_queries")).toInt(), 0);
}

void TestIotRestUi::queriesGoUnderTheSelectedServerAfterSorting()
{
    RestPanel panel;
    panel.addServer(QStringLiteral("http://c"));
    panel.addServer(QStringLiteral("http://a"));
    IotPanelFixture::child<QComboBox>(panel.form.get(), "comboBox_sortPubTop")->setCurrentText(QStringLiteral("Server URL"));
    // Choosing the sort key leaves the rows already shown in their order; the new order appears
    // with the next added server.
    QCOMPARE(IotPanelFixture::column(panel.servers(), 1), (QStringList{"http://c", "http://a"}));
    IotPanelFixture::onDialog([](QDialog &dialog) {
        IotPanelFixture::child<QLineEdit>(&dialog, "lineEdit_srvUrl")->setText(QStringLiteral("http://b"));
        IotPanelFixture::click(&dialog, "pushButton_ok");
        return dialog.result();
    });
    IotPanelFixture::click(panel.form.get(), "pushButton_addPubTop");
    QCOMPARE(IotPanelFixture::column(panel.servers(), 1), (QStringList{"http://a", "http://b", "http://c"}));
    IotPanelFixture::choose(panel.servers(), 0); // http://a, id 2
    IotPanelFixture::onDialog([](QDialog &dialog) {
        IotPanelFixture::child<QLineEdit>(&dialog, "lineEdit_routePath")->setText(QStringLiteral("/v"));
        IotPanelFixture::click(&dialog, "pushButton_addAndCont");
        // Two continued adds and the final OK each store a query with the same route, which makes
        // the three rows counted below.
        IotPanelFixture::click(&dialog, "pushButton_addAndCont");
        IotPanelFixture::click(&dialog, "pushButton_ok");
        return dialog.result();
    });
    IotPanelFixture::click(panel.form.get(), "pushButton_addPubMes");
    QCOMPARE(panel.stored(QStringLiteral("SELECT count(*) FROM rest_queries WHERE rsrv_id = 2")).toInt(), 3);
    QCOMPARE(panel.queries()->model()->rowCount(), 3);
}

void TestIotRestUi::overLongTokenCellIsRefused_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("name");
    // Each row pairs a view column with the database column behind it.
    QTest::newRow("expected token") << 3 << "expectedTokenName";
    QTest::newRow("token for queries") << 4 << "tokenNameForRequests";
}

// A token name renamed in its cell keeps to its field, as the dialog does.
void TestIotRestUi::overLongTokenCellIsRefused()
{
    QFETCH(int, column);
    QFETCH(QString, name);
    RestPanel panel;
    panel.addServer(QStringLiteral("http://a"));
    QAbstractItemModel *shown = panel.servers()->model();
    // Drops anything recorded earlier, so that only the messages caused by the cell edits are
    // looked at.
    UserPrompt::clearRecorded();
    // setData() returns true even for the refused text of 129 characters, so the refusal has to be
    // read from the message and the stored value.
    QVERIFY(shown->setData(shown->index(0, column), QString(129, QLatin1Char('t'))));
    QStringList said;
    // Records that carry a dialog class are passed over; the rest contribute their informative
    // text.
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        if (record.dialogClass.isEmpty())
            said << record.informativeText;
    // Named as the column's header names it.
    const QString caption = shown->headerData(column, Qt::Horizontal).toString().simplified();
    // If the caption were empty or equal to the database name, the next check could not tell which
    // of the two the message used.
    QVERIFY(!caption.isEmpty() && caption != name);
    QCOMPARE(said, QStringList{caption + QStringLiteral(": at most 128 characters, each of Latin-1.")});
    QCOMPARE(panel.stored(QStringLiteral("SELECT %1 FROM rest_servers").arg(name)).toString(), QString());
    // Exactly 128 characters is the longest name accepted, so the limit is tested on both sides.
    QVERIFY(shown->setData(shown->index(0, column), QString(128, QLatin1Char('t'))));
    QCOMPARE(panel.stored(QStringLiteral("SELECT %1 FROM rest_servers").arg(name)).toString(),
             QString(128, QLatin1Char('t')));
}

QTEST_MAIN(TestIotRestUi)
#include "tst_iot_restui.moc"
