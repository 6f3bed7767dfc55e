// Velloc online, against the test MMS server serving its SCL-built model.
#include "vellocfixture.h"

#include "testmmsserver.h"

#include <QGroupBox>
#include <QTcpServer>

namespace {

// Start of the references expected below: device name, slash, node path, as in
// TEMPLATEPROT/LLN0.Mod. The server's model and these two texts have to agree, or the lookups by
// text find nothing.
const QString Prot = QStringLiteral("TEMPLATEPROT");
const QString Ctrl = QStringLiteral("TEMPLATECTRL");

// A fixture window set to talk to a server port. Building it sends no request, so a test can still
// change the address, the timeouts or the server's behaviour before connectToIed starts the
// browse.
struct Online : VellocWindow
{
    explicit Online(quint16 port) { goOnline(port); }
    // Fills the field that both the object button and the report button read, so the same call
    // prepares either kind of read.
    void setReference(const QString &text) { child<QLineEdit>("lineEdit")->setText(text); }
};

} // namespace

// Drives the window against a server in the same process and checks what arrives in the trees, the
// tables and the info lines. The model is loaded once; init starts a fresh server around it for
// each run of a test, and cleanup drops it. A typical test builds an Online window on the server's
// port, browses with connectToIed, then clicks or double-clicks to read single items. Some tests
// change the server's fields or reset it in between, to see how the window takes silence, broken
// replies or a lost connection.
class TestVellocOnline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void browseTrees();
    void browseInfoScreen();
    void datasetMembers();
    void datasetArrayElements();
    void closedPort();
    void silentServer();
    void inputTooLong();
    // Qt Test pairs this slot with the one named without the suffix: it fills a table, and the
    // other slot runs once per row, with init and cleanup around each run.
    void portIsTakenWholeOrRefused_data();
    void portIsTakenWholeOrRefused();
    void readObject();
    void readRapor();
    void dataTreeDoubleClickReads();
    void datasetTreeDoubleClick();
    void datasetTreeReadUsesTheMembersConstraint();
    void reportTreeDoubleClickReadsTheBlock();
    void windowDisabledWhileWaiting();
    void badReplies_data();
    void badReplies();

private:
    quint16 closedPortNumber();

    // Shared by all runs and handed to each server by pointer. It is declared before m_server, so
    // it is destroyed after it and the pointer stays valid for the server's whole life.
    TestIedModel m_model;
    // Replaced for each run. A test may reset it early to take the server away; the reset in
    // cleanup then does nothing.
    std::unique_ptr<TestMmsServer> m_server;
};

void TestVellocOnline::initTestCase()
{
    // When this check fails, Qt Test runs none of the test functions, so they can rely on a loaded
    // model. The path is put together at compile time from the macro and the literal beside it.
    QString error;
    QVERIFY2(m_model.load(QStringLiteral(LF_MMS_SUPPORT "/testied.scl"), &error), qPrintable(error));
}

void TestVellocOnline::init()
{
    // A new object rather than a reused one: the request count starts afresh, and a silent flag,
    // raw answer or request hook set by one test cannot reach the next.
    m_server.reset(new TestMmsServer(&m_model));
    QVERIFY(m_server->listen());
}

void TestVellocOnline::cleanup()
{
    m_server.reset();
    // The handler is static state of UserPrompt and would outlive the test, so it is taken out
    // after each run.
    UserPrompt::setDialogHandler(nullptr);
}

quint16 TestVellocOnline::closedPortNumber()
{
    // Listening on port 0 lets the system pick a free port. Closing the probe gives that port up
    // again, so a later connection to it finds no listener and is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void TestVellocOnline::browseTrees()
{
    Online w(m_server->port());
    w.connectToIed();
    QVERIFY(!w.window.sclMode());
    QVERIFY(w.window.isEnabled());
    QStandardItemModel *data = w.window.dataModel();
    QCOMPARE(w.dataTree()->model(), data);
    // Each device at the same row of all three models.
    QCOMPARE(data->rowCount(), 2);
    for (QStandardItemModel *model : {data, w.window.datasetModel(), w.window.reportModel()}) {
        QCOMPARE(model->item(0)->text(), Ctrl);
        QCOMPARE(model->item(1)->text(), Prot);
        // The kind number tells the levels of a tree apart. In this browse it is 1 for a device, 2
        // for a node, 3 for a data object, 4 for a dataset, 5 and 6 for the RP and BR report
        // blocks, 7 for an attribute and 8 for a dataset member.
        QCOMPARE(VellocWindow::kind(model->item(1)), 1);
        QVERIFY(!model->item(1)->isEditable());
    }
    QStandardItem *lln0 = VellocWindow::find(data, Prot + "/LLN0");
    QVERIFY(lln0);
    QCOMPARE(VellocWindow::kind(lln0), 2);
    QVERIFY(!lln0->isEditable());
    QStandardItem *mod = VellocWindow::find(data, Prot + "/LLN0.Mod");
    QCOMPARE(VellocWindow::kind(mod), 3);
    QVERIFY(!mod->icon().isNull());
    QVERIFY(VellocWindow::childTexts(mod).contains(Prot + "/LLN0.Mod.stVal[ST]"));
    QCOMPARE(VellocWindow::kind(mod->child(0)), 7);
    QStandardItem *events = VellocWindow::find(data, Prot + "/LLN0.Events");
    QCOMPARE(VellocWindow::kind(events), 4);
    // The lists are compared whole, so the order and the number of members count too. The bracket
    // holds each member's own constraint, and one dataset may mix them: two ST members and one MX
    // here.
    QCOMPARE(VellocWindow::childTexts(events), QStringList({Prot + "/PTOC1.Str.general[ST]", Prot + "/PTOC1.Op[ST]",
                                                            Prot + "/MMXU1.TotW.mag[MX]"}));
    QCOMPARE(VellocWindow::kind(events->child(0)), 8);
    QCOMPARE(VellocWindow::kind(VellocWindow::find(data, Prot + "/LLN0$RP$urcbEvents")), 5);
    QCOMPARE(VellocWindow::kind(VellocWindow::find(data, Prot + "/LLN0$BR$brcbMeas")), 6);
    QVERIFY(VellocWindow::find(w.window.reportModel(), Prot + "/LLN0$RP$urcbNone"));
    // Nodes without datasets are only in the data and reports trees.
    QCOMPARE(VellocWindow::childTexts(w.window.datasetModel()->item(1)), QStringList{Prot + "/LLN0"});
    // The device row stays in the datasets tree even when none of its nodes has a dataset, which
    // keeps the row numbers equal across the three models.
    QCOMPARE(w.window.datasetModel()->item(0)->rowCount(), 0);
    QVERIFY(VellocWindow::find(w.window.reportModel(), Prot + "/PTOC1"));
    QCOMPARE(w.window.lastFc(), 1); // the last member of the browse is MX
}

void TestVellocOnline::browseInfoScreen()
{
    Online w(m_server->port());
    w.connectToIed();
    const QStringList lines = w.infoLines();
    // TEMPLATECTRL is row 0 of the trees, so its LLN0 is the first node to be reported.
    QCOMPARE(lines.mid(0, 3), QStringList({"Please Wait ...", "Get logical device list...", Ctrl + "/LLN0"}));
    // indexOf gives -1 for a missing line. The check that follows leaves the test at that point,
    // before the offsets from events are used as indexes.
    const int events = lines.indexOf(QStringLiteral("       Data set: Events (0)"));
    QVERIFY(events > 0);
    QCOMPARE(lines.at(events + 1), QString());
    QCOMPARE(lines.at(events + 2), QStringLiteral("      ") + Prot + "/PTOC1.Str.general[ST]");
    QCOMPARE(lines.at(events + 3), QStringLiteral("GetVariableSpecification"));
    // One arg call replaces both %1 marks with the device name, giving the block's reference and
    // that of its dataset. The leading blanks belong to the line and are compared as well.
    QVERIFY(lines.contains(QStringLiteral("   RP: %1/LLN0$RP$urcbEvents -> DS: %1/LLN0$Events").arg(Prot)));
    QVERIFY(lines.contains(QStringLiteral("   BR: %1/LLN0$BR$brcbMeas -> DS: %1/LLN0$Measurements").arg(Prot)));
    QVERIFY(lines.contains(QStringLiteral("   ") + Prot + "/LLN0.Mod"));
}

void TestVellocOnline::datasetMembers()
{
    Online w(m_server->port());
    w.connectToIed();
    QStandardItemModel *sets = w.window.datasetModel();
    // A leaf member gets one value child without constraint; a structure its components.
    QStandardItem *leaf = VellocWindow::find(sets, Prot + "/PTOC1.Str.general[ST]");
    // The member is looked up with its bracket, while the child below it has the same reference
    // without one. Later reads of such a child must therefore get the constraint from somewhere
    // else.
    QCOMPARE(VellocWindow::childTexts(leaf), QStringList{Prot + "/PTOC1.Str.general"});
    QCOMPARE(VellocWindow::kind(leaf->child(0)), 9);
    QStandardItem *op = VellocWindow::find(sets, Prot + "/PTOC1.Op[ST]");
    QCOMPARE(VellocWindow::childTexts(op),
             QStringList({Prot + "/PTOC1.Op.general", Prot + "/PTOC1.Op.q", Prot + "/PTOC1.Op.t"}));
    // A component below a structure has kind 0 and an icon, whereas the single value below a leaf
    // member has kind 9.
    QCOMPARE(VellocWindow::kind(op->child(0)), 0);
    QVERIFY(!op->child(0)->icon().isNull());
    QStandardItem *mag = VellocWindow::find(sets, Prot + "/MMXU1.TotW.mag[MX]");
    QCOMPARE(VellocWindow::childTexts(mag), QStringList{Prot + "/MMXU1.TotW.mag.f"});
}

void TestVellocOnline::datasetArrayElements()
{
    Online w(m_server->port());
    w.connectToIed();
    QStandardItemModel *sets = w.window.datasetModel();
    // Five elements of one array: five members, each with its own rows.
    const QString array = Prot + "/MHAI1.HA.phsAHar";
    QCOMPARE(VellocWindow::childTexts(VellocWindow::find(sets, Prot + "/LLN0.Harmonics")),
             QStringList({array + "(1)[MX]", array + "(2)[MX]", array + "(3)[MX]", array + "(4)[MX]",
                          array + "(5).cVal.mag[MX]"}));
    // The element number stays inside the reference and the component follows it, as in
    // phsAHar(3).cVal. Members that differ only in that number must keep separate children, so the
    // third is looked up by its own text.
    QCOMPARE(VellocWindow::childTexts(VellocWindow::find(sets, array + "(3)[MX]")),
             QStringList({array + "(3).cVal", array + "(3).q", array + "(3).t"}));
    QCOMPARE(VellocWindow::childTexts(VellocWindow::find(sets, array + "(5).cVal.mag[MX]")),
             QStringList{array + "(5).cVal.mag.f"});

    // The double-click reads the element's leaf.
    w.doubleClick(w.datasetTree(), Prot + "/LLN0.Harmonics");
    w.doubleClick(w.datasetTree(), array + "(5).cVal.mag.f");
    TableWidgetAdapter *members = w.window.datasetObjectsTable();
    QCOMPARE(members->rowCount(), 1);
    // mid(0, 7) compares the first seven columns only; what follows in the row is left open.
    QCOMPARE(VellocWindow::row(members, 0).mid(0, 7),
             QStringList({array + "(5).cVal.mag.f", "1", Prot + "/LLN0.Harmonics", QString::number(MMS_FLOAT), "4",
                          "0", "255"}));
    // The expected value is taken from the model the server answers from, not written as a
    // literal. The path uses element 5, the same number as in the reference, then walks cVal, mag
    // and f.
    const MmsValue *value = m_model.value(Prot, "MHAI1$MX$HA$phsAHar",
                                          {MmsAccessStep::element(5), MmsAccessStep::member("cVal"),
                                           MmsAccessStep::member("mag"), MmsAccessStep::member("f")});
    // The pointer is used on the next line, so a path that leads nowhere has to end the test here.
    QVERIFY(value);
    QVERIFY(w.infoLines().contains(value->printToBuffer()));
}

void TestVellocOnline::closedPort()
{
    Online w(closedPortNumber());
    w.connectToIed();
    // The list is compared whole: after the failure line comes one empty line, and no line about
    // devices, since the browse never gets that far.
    QCOMPARE(w.infoLines(), QStringList({"Please Wait ...", "Connection failed!", ""}));
    QCOMPARE(w.window.dataModel()->rowCount(), 0);
    QVERIFY(!w.window.sclMode());
    QVERIFY(w.window.isEnabled());
}

void TestVellocOnline::silentServer()
{
    // Accepts, never answers: the connection times out.
    QTcpServer deaf;
    // The system completes the TCP handshake for a listening socket by itself. The window
    // therefore gets its connection and then waits for a reply that does not come, unlike with a
    // closed port.
    QVERIFY(deaf.listen(QHostAddress::LocalHost, 0));
    Online w(deaf.serverPort());
    // Set before connecting, so that the test waits for fractions of a second and not for the
    // normal timeouts. The values also hold for the second half, which uses the same window.
    w.window.browser()->setTimeouts(300, 300, 300);
    w.connectToIed();
    QCOMPARE(w.infoLines(), QStringList({"Please Wait ...", "Connection failed!", ""}));
    QCOMPARE(w.window.dataModel()->rowCount(), 0);
    QVERIFY(w.window.isEnabled());
    // A server that stops answering after the association ends the browse at once.
    m_server->silent = true;
    w.child<QLineEdit>("lineEdit_Port")->setText(QString::number(m_server->port()));
    // Clears the info lines. Otherwise the three lines of the first attempt would stand before the
    // two expected below.
    w.child<QPushButton>("pushButton_2")->click();
    QElapsedTimer clock;
    clock.start();
    w.connectToIed();
    // With timeouts of 300 ms one lost reply fits well inside the bound, while a browse that went
    // on asking would pass it after seven waits, at 2100 ms.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(w.infoLines(), QStringList({"Please Wait ...", "Get logical device list..."}));
    QCOMPARE(w.window.dataModel()->rowCount(), 0);
    QVERIFY(w.window.isEnabled());
}

void TestVellocOnline::inputTooLong()
{
    Online w(m_server->port());
    // 128 characters are already too many for the address. The text is refused before dialling,
    // which the request count of 0 confirms.
    w.child<QLineEdit>("lineEdit_IP")->setText(QString(128, QLatin1Char('a')));
    w.connectToIed();
    QCOMPARE(w.infoLines(), QStringList({"Input too long!", ""}));
    QCOMPARE(m_server->requestCount, 0);
    // A good address is put back first, so that the long reference is the only thing left that can
    // stop the read.
    w.child<QLineEdit>("lineEdit_IP")->setText(QStringLiteral("127.0.0.1"));
    w.setReference(QString(512, QLatin1Char('r')));
    w.child<QPushButton>("pushButton_ReadObject")->click();
    QCOMPARE(m_server->requestCount, 0);
}

void TestVellocOnline::portIsTakenWholeOrRefused_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("beyond");   // added to the server's port
    QTest::addColumn<QString>("after"); // typed after the port's digits
    QTest::addColumn<QString>("reason"); // empty: the server is asked
    // The same sentence is expected for a number that is too large and for text that is no number;
    // only the blank has a wording of its own.
    const QString range = QStringLiteral("Port: a whole number from 0 to 65535.");
    // Three buttons with four rows each make twelve runs, because each of these buttons dials with
    // the port from the field.
    for (const char *button : {"pushButton_3", "pushButton_ReadObject", "pushButton_ReadRaport"}) {
        QTest::addRow("%s, the port", button) << button << 0 << QString() << QString();
        // Adding 65536 leaves the low 16 bits as they were: 10102 becomes 75638, which cut to 16
        // bits is 10102 again. A port that was merely cut would reach the running server, and the
        // request count would show it.
        QTest::addRow("%s, the port plus 65536", button) << button << 65536 << QString() << range;
        // The digits before the x are the right port, so a reader that stopped at the first other
        // character would connect.
        QTest::addRow("%s, a typo", button) << button << 0 << QStringLiteral("x") << range;
        QTest::addRow("%s, a blank", button)
            << button << 0 << QStringLiteral(" ")
            << QStringLiteral("Port: \"%1 \" holds a blank; write the number without it. Enter a whole number from 0 to "
                              "65535.");
    }
}

// The port is read as every whole-number field reads it: a number beyond 16 bits or a
// text that is none is refused naming the field, and nothing is dialled.
void TestVellocOnline::portIsTakenWholeOrRefused()
{
    QFETCH(QString, button);
    QFETCH(int, beyond);
    QFETCH(QString, after);
    QFETCH(QString, reason);
    Online w(m_server->port());
    // The two read buttons need a reference; with a good one in place, the port alone decides
    // whether the server is asked.
    w.setReference(QStringLiteral("TEMPLATECTRL/LLN0"));
    auto *port = w.child<QLineEdit>("lineEdit_Port");
    port->clear();
    const QString typed = QString::number(int(m_server->port()) + beyond) + after;
    // Typed key by key, as a user would, so that limits of the field itself would take effect. The
    // comparison after it makes sure the whole text arrived and that the refusal comes from
    // reading it.
    QTest::keyClicks(port, typed);
    QCOMPARE(port->text(), typed);
    // Recorded prompts are static state; clearing them lets the count of one below stand for this
    // click alone.
    UserPrompt::clearRecorded();
    w.child<QPushButton>(qPrintable(button))->click();
    if (reason.isEmpty()) {
        QVERIFY(m_server->requestCount > 0);
        return;
    }
    QCOMPARE(m_server->requestCount, 0);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    // Only the blank row carries a %1 to fill. The other texts are compared as they are, since arg
    // on a text without a mark prints a warning.
    QCOMPARE(UserPrompt::recorded().first().informativeText, reason.contains(QLatin1String("%1")) ? reason.arg(m_server->port()) : reason);
    QVERIFY(!w.infoLines().contains(QStringLiteral("Please Wait ...")));
    // The refused text stays in the field, so that it can be corrected.
    QCOMPARE(port->text(), typed);
}

void TestVellocOnline::readObject()
{
    Online w(m_server->port());
    w.setReference(Prot + "/MMXU1.TotW[MX]");
    w.child<QPushButton>("pushButton_ReadObject")->click();
    // A single object read is shown in the reports tree, in the place of whatever that model held
    // before.
    QStandardItem *object = w.window.reportModel()->item(0);
    QCOMPARE(object->text(), Prot + "/MMXU1.TotW[MX]");
    QCOMPARE(VellocWindow::kind(object), 3);
    QVERIFY(VellocWindow::childTexts(object).contains(Prot + "/MMXU1.TotW.mag"));
    QCOMPARE(VellocWindow::childTexts(VellocWindow::find(w.window.reportModel(), Prot + "/MMXU1.TotW.mag")),
             QStringList{Prot + "/MMXU1.TotW.mag.f"});
    // The constraint in the reference is remembered as the last one used: 1 after MX here, 0 after
    // ST further down.
    QCOMPARE(w.window.lastFc(), 1);
    // A second object takes the first one's place.
    w.setReference(Prot + "/PTOC1.Str.general[ST]");
    w.child<QPushButton>("pushButton_ReadObject")->click();
    QCOMPARE(w.window.reportModel()->rowCount(), 1);
    QCOMPARE(w.window.reportModel()->item(0)->text(), Prot + "/PTOC1.Str.general[ST]");
    QCOMPARE(VellocWindow::childTexts(w.window.reportModel()->item(0)), QStringList{Prot + "/PTOC1.Str.general"});
    QCOMPARE(w.window.lastFc(), 0);
    // Without a constraint the item stands alone.
    const int requests = m_server->requestCount;
    w.setReference(Prot + "/PTOC1.Str");
    w.child<QPushButton>("pushButton_ReadObject")->click();
    QCOMPARE(w.window.reportModel()->item(0)->rowCount(), 0);
    QVERIFY(w.window.isEnabled());
    QVERIFY(m_server->requestCount - requests <= 2); // association and conclude only
}

void TestVellocOnline::readRapor()
{
    Online w(m_server->port());
    w.connectToIed();
    // The dataset is listed the "." way, the block names it the "$" way.
    w.doubleClick(w.datasetTree(), Prot + "/LLN0.Events");
    w.child<QPushButton>("pushButton_2")->click();
    w.setReference(Prot + "/LLN0$RP$urcbEvents");
    w.child<QPushButton>("pushButton_ReadRaport")->click();
    QCOMPARE(w.infoLines().last(), Prot + "/LLN0$Events");
    TableWidgetAdapter *reports = w.window.reportsTable();
    QCOMPARE(reports->rowCount(), 1);
    // The second column is the dataset's row number, found although the table holds LLN0.Events
    // and the block says LLN0$Events. The third keeps the block's own spelling.
    QCOMPARE(VellocWindow::row(reports, 0),
             QStringList({Prot + "/LLN0$RP$urcbEvents", "1", Prot + "/LLN0$Events", "", ""}));
    // Reading the same block again must not add a second row.
    w.child<QPushButton>("pushButton_ReadRaport")->click();
    QCOMPARE(reports->rowCount(), 1);
    // A dataset not in the table gives 0.
    w.setReference(Prot + "/LLN0$BR$brcbMeas");
    w.child<QPushButton>("pushButton_ReadRaport")->click();
    // The buffered block becomes row 1, after the unbuffered one. Its dataset, Measurements, was
    // never double-clicked, so there is no row number to show.
    QCOMPARE(reports->cellText(1, 1), QStringLiteral("0"));
    // A block that cannot be read adds nothing.
    w.setReference(Prot + "/LLN0$RP$nothing");
    w.child<QPushButton>("pushButton_ReadRaport")->click();
    QCOMPARE(reports->rowCount(), 2);
    QVERIFY(w.window.isEnabled());
}

void TestVellocOnline::dataTreeDoubleClickReads()
{
    Online w(m_server->port());
    w.connectToIed();
    // The attribute of the data object (a dataset member has the same text).
    QStandardItem *str = VellocWindow::find(w.window.dataModel(), Prot + "/PTOC1.Str");
    // The signal is sent with this item's own index. The double-click helper goes by text, which
    // could lead to the dataset member of the same name.
    emit w.dataTree()->doubleClicked(str->child(0)->index());
    const QStringList lines = w.infoLines();
    // The first line is the item's text followed by its kind, 7 for an attribute.
    QCOMPARE(lines.at(0), Prot + "/PTOC1.Str.general[ST]: 7");
    QCOMPARE(lines.at(1), QStringLiteral("Please Wait ..."));
    QCOMPARE(lines.at(2), QStringLiteral("boolean ST"));
    // The bracket is taken off the reference and its constraint gets a column of its own.
    QCOMPARE(VellocWindow::row(w.window.doTable(), 0).mid(0, 5),
             QStringList({Prot + "/PTOC1.Str.general", "", "ST", "2", "0"}));
    // With the server gone the row still comes, with type 15.
    m_server.reset();
    w.doubleClick(w.dataTree(), Prot + "/LLN0.Mod.stVal[ST]");
    QVERIFY(w.infoLines().contains(QStringLiteral("Connection failed!")));
    QCOMPARE(w.window.doTable()->cellText(1, 3), QStringLiteral("15"));
    QVERIFY(w.window.isEnabled());
}

void TestVellocOnline::datasetTreeDoubleClick()
{
    Online w(m_server->port());
    w.connectToIed();
    // Components carry no constraint: the last one read (ST here) is asked for.
    w.setReference(Prot + "/PTOC1.Op[ST]");
    w.child<QPushButton>("pushButton_ReadObject")->click();
    QCOMPARE(w.window.lastFc(), 0);
    w.doubleClick(w.datasetTree(), Prot + "/LLN0.Events");
    w.doubleClick(w.datasetTree(), Prot + "/PTOC1.Op.general");
    TableWidgetAdapter *members = w.window.datasetObjectsTable();
    QCOMPARE(members->rowCount(), 1);
    QCOMPARE(VellocWindow::row(members, 0).mid(0, 7),
             QStringList({Prot + "/PTOC1.Op.general", "1", Prot + "/LLN0.Events", "2", "1", "0", "255"}));
    // A value that cannot be read adds no row; a failed connection says nothing.
    m_server.reset();
    w.child<QPushButton>("pushButton_2")->click();
    w.doubleClick(w.datasetTree(), Prot + "/PTOC1.Str.general");
    // The one row is still the earlier value, so the failed read neither added nor removed
    // anything.
    QCOMPARE(members->rowCount(), 1);
    QVERIFY(!w.infoLines().contains(QStringLiteral("Connection failed!")));
    QVERIFY(w.window.isEnabled());
}

void TestVellocOnline::datasetTreeReadUsesTheMembersConstraint()
{
    Online w(m_server->port());
    w.connectToIed();
    QCOMPARE(w.window.lastFc(), 1); // MX, from the browse's last member
    // An ST member's value, read with the member's own constraint.
    w.doubleClick(w.datasetTree(), Prot + "/LLN0.Events");
    // Op.general has no bracket itself, but its parent member is Op[ST]. The last constraint is MX
    // at this point, so the read can succeed only with the one taken from the parent.
    w.doubleClick(w.datasetTree(), Prot + "/PTOC1.Op.general");
    QVERIFY(!w.infoLines().contains(QStringLiteral("IedConnection_readObject failed!")));
    TableWidgetAdapter *members = w.window.datasetObjectsTable();
    QCOMPARE(members->rowCount(), 1);
    QCOMPARE(VellocWindow::row(members, 0).mid(0, 7),
             QStringList({Prot + "/PTOC1.Op.general", "1", Prot + "/LLN0.Events", "2", "1", "0", "255"}));
}

void TestVellocOnline::reportTreeDoubleClickReadsTheBlock()
{
    Online w(m_server->port());
    w.connectToIed();
    w.doubleClick(w.reportTree(), Prot + "/LLN0$BR$brcbMeas");
    // The double-click also puts the block's reference into the input field, so the report button
    // would read the same block again.
    QCOMPARE(w.child<QLineEdit>("lineEdit")->text(), Prot + "/LLN0$BR$brcbMeas");
    QCOMPARE(w.window.reportsTable()->rowCount(), 1);
    QCOMPARE(w.window.reportsTable()->cellText(0, 2), Prot + "/LLN0$Measurements");
}

void TestVellocOnline::windowDisabledWhileWaiting()
{
    Online w(m_server->port());
    QList<bool> enabled;
    // Called by the server during each request, so it samples the window while that waits. It
    // refers to two locals of this function; cleanup drops the server and the hook with it.
    m_server->onRequest = [&] { enabled << w.window.isEnabled(); };
    w.connectToIed();
    w.setReference(Prot + "/PTOC1.Op[ST]");
    w.child<QPushButton>("pushButton_ReadObject")->click();
    w.setReference(Prot + "/LLN0$RP$urcbEvents");
    w.child<QPushButton>("pushButton_ReadRaport")->click();
    QStandardItem *str = VellocWindow::find(w.window.dataModel(), Prot + "/PTOC1.Str");
    emit w.dataTree()->doubleClicked(str->child(0)->index());
    // An empty list would pass the next check without proving anything, so there must be enough
    // samples first.
    QVERIFY(enabled.size() > 10);
    QVERIFY(!enabled.contains(true));
    QVERIFY(w.window.isEnabled());
    // The datasets tree reads without disabling the window.
    enabled.clear();
    w.doubleClick(w.datasetTree(), Prot + "/PTOC1.Op.general");
    QVERIFY(!enabled.isEmpty());
    QVERIFY(!enabled.contains(false));
}

void TestVellocOnline::badReplies_data()
{
    QTest::addColumn<QByteArray>("answer");
    // A confirmed response of no known service, one cut short, and no PDU at all.
    QTest::newRow("unknown service") << QByteArray::fromHex("a10502010104" "00");
    QTest::newRow("cut short") << QByteArray::fromHex("a1820100020101");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not BER") << QByteArray("\xff\xff\xff", 3);
}

void TestVellocOnline::badReplies()
{
    QFETCH(QByteArray, answer);
    Online w(m_server->port());
    // The row with the empty answer sends a single zero byte, so rawAnswer is never empty here.
    m_server->rawAnswer = answer.isEmpty() ? QByteArray(1, '\0') : answer;
    m_server->failService = -1;
    w.connectToIed();
    QVERIFY(w.window.isEnabled());
    // After the failed browse the same window goes on to a report read and an object read, each of
    // which gets the same broken answer and must leave the window usable.
    QCOMPARE(w.window.dataModel()->rowCount(), 0);
    w.setReference(Prot + "/LLN0$RP$urcbEvents");
    w.child<QPushButton>("pushButton_ReadRaport")->click();
    QCOMPARE(w.window.reportsTable()->rowCount(), 0);
    w.setReference(Prot + "/PTOC1.Op[ST]");
    w.child<QPushButton>("pushButton_ReadObject")->click();
    // The object's item is created even when its description cannot be read; it merely has no
    // children.
    QCOMPARE(w.window.reportModel()->item(0)->rowCount(), 0);
    QVERIFY(w.window.isEnabled());
}

// Supplies main with the application object that widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestVellocOnline)
#include "tst_velloc_online.moc"
