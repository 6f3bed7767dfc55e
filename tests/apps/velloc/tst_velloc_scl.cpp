// The SCL loader: the IED list, the three trees item by item, the records, the
// access point, and files that are odd or broken.
#include "vellocfixture.h"

#include <QProgressBar>
#include <QStatusBar>

namespace {

// An SCL file of one IED "IED1" (device "LD0") whose node holds the given body, with
// the given templates and communication section.
QByteArray scl(const QByteArray &node, const QByteArray &templates = QByteArray(),
               const QByteArray &communication = QByteArray(), const QByteArray &moreIeds = QByteArray())
{
    // The node text lands inside LN0, whose type L has one data object, Mod, with one attribute,
    // stVal. Called with an empty body it still gives a device IED1LD0 with the node LLN0. The
    // templates are added after the built-in ones and the further IEDs after IED1, so a test can
    // repeat an id or a name on purpose.
    return "<?xml version=\"1.0\"?><SCL><Communication><SubNetwork>" + communication
           + "</SubNetwork></Communication><IED name=\"IED1\"><AccessPoint><Server><LDevice inst=\"LD0\">"
             "<LN0 lnClass=\"LLN0\" lnType=\"L\" inst=\"\">"
           + node + "</LN0></LDevice></Server></AccessPoint></IED>" + moreIeds
           + "<DataTypeTemplates><LNodeType id=\"L\" lnClass=\"LLN0\"><DO name=\"Mod\" type=\"M\"/></LNodeType>"
             "<DOType id=\"M\"><DA name=\"stVal\" bType=\"INT32\" fc=\"ST\"/></DOType>"
           + templates + "</DataTypeTemplates></SCL>";
}

} // namespace

// Loads SCL files into the window without any server and compares the result with the file. A test
// takes the station fixture or has scl() build a small file, which is written to a temporary
// folder; selecting it fills the IED list, and loading one IED fills the three tree models, the
// loader's records, the address fields and the info lines. The table-driven tests put one odd
// construct per row into such a file. The last test does the same with sample files from a folder
// that may be absent.
class TestVellocScl : public QObject
{
    Q_OBJECT

private slots:
    void iedList();
    void dataTree();
    void datasetTree();
    void reportTree_data();
    void reportTree();
    void treeItemsAreReadOnly();
    void records();
    void accessPoint_data();
    void accessPoint();
    void infoScreen();
    void oddFiles_data();
    void oddFiles();
    void badFilesKeepTheLoad_data();
    void badFilesKeepTheLoad();
    void loadWithoutRecords();
    void publicSamples();
};

void TestVellocScl::iedList()
{
    VellocWindow w;
    // Choosing a file is a step of its own: the IED list is filled from it before anything is
    // loaded into the trees.
    w.select(VellocWindow::fixture(QStringLiteral("station.scd")));
    QCOMPARE(w.child<QLineEdit>("lineEdit_SclFile")->text(), VellocWindow::fixture(QStringLiteral("station.scd")));
    // An IED without a name is not offered.
    QCOMPARE(w.iedChoices(), QStringList({"IED1", "IED2"}));
}

void TestVellocScl::dataTree()
{
    VellocWindow w;
    w.load(VellocWindow::fixture(QStringLiteral("station.scd")), QStringLiteral("IED1"));
    QVERIFY(w.window.sclMode());
    QStandardItemModel *model = w.window.dataModel();
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("IED All Data"));
    // The IED gets one top row, named after its first device. The nodes of LD1 hang below that
    // same row and show their device only in their own text.
    QCOMPARE(model->rowCount(), 1);
    QStandardItem *ied = model->item(0);
    QCOMPARE(ied->text(), QStringLiteral("IED1LD0"));
    QCOMPARE(VellocWindow::kind(ied), 1);
    QVERIFY(!ied->isEditable());
    QVERIFY(!ied->icon().isNull());
    // The nodes of both devices; the comment and the Private element have no type.
    QCOMPARE(VellocWindow::childTexts(ied), QStringList({"IED1LD0/LLN0", "IED1LD0/Q0XCBR1", "IED1LD1/MMXU1"}));
    QStandardItem *breaker = ied->child(1);
    // The kinds are those of the online browse: 1 for the device, 2 for a node, 3 for a data
    // object, 7 for an attribute.
    QCOMPARE(VellocWindow::kind(breaker), 2);
    QVERIFY(!breaker->isEditable());
    // The node's name is prefix, class and instance in one: Q0, XCBR and 1 give Q0XCBR1.
    QCOMPARE(VellocWindow::childTexts(breaker), QStringList({"IED1LD0/Q0XCBR1.Pos", "IED1LD0/Q0XCBR1.Loc"}));
    QStandardItem *pos = breaker->child(0);
    QCOMPARE(VellocWindow::kind(pos), 3);
    QVERIFY(!pos->isEditable());
    QCOMPARE(breaker->child(1)->rowCount(), 0); // its type is missing
    // A plain attribute shows its constraint and basic type in the bracket. The other three are
    // structures: they have no bracket, and their parts follow as children where the type is
    // known.
    QCOMPARE(VellocWindow::childTexts(pos),
             QStringList({"IED1LD0/Q0XCBR1.Pos.stVal[ST,Dbpos]", "IED1LD0/Q0XCBR1.Pos.origin",
                          "IED1LD0/Q0XCBR1.Pos.pulse", "IED1LD0/Q0XCBR1.Pos.lost"}));
    QStandardItem *stVal = pos->child(0);
    QCOMPARE(VellocWindow::kind(stVal), 7);
    // The tooltip holds the bare reference, without the bracket that the text adds.
    QCOMPARE(stVal->toolTip(), QStringLiteral("IED1LD0/Q0XCBR1.Pos.stVal"));
    QVERIFY(!stVal->icon().isNull());
    QCOMPARE(VellocWindow::childTexts(pos->child(1)),
             QStringList({"IED1LD0/Q0XCBR1.Pos.origin.orCat[ST,Enum]", "IED1LD0/Q0XCBR1.Pos.origin.orIdent[ST,Octet64]"}));
    QCOMPARE(pos->child(1)->child(0)->toolTip(), QStringLiteral("IED1LD0/Q0XCBR1.Pos.origin.orCat"));
    // Two levels below the attribute the walk stops, even on a type naming itself.
    QStandardItem *ctl = pos->child(2)->child(0);
    QCOMPARE(ctl->text(), QStringLiteral("IED1LD0/Q0XCBR1.Pos.pulse.ctl"));
    QCOMPARE(VellocWindow::childTexts(ctl), QStringList({"IED1LD0/Q0XCBR1.Pos.pulse.ctl.onDur[CO,INT32U]",
                                                          "IED1LD0/Q0XCBR1.Pos.pulse.ctl.deep[CO,Struct]"}));
    // deep is a structure but gets no children. The fixed depth is what ends the walk on a type
    // that contains itself; without it the tree would grow without end.
    QCOMPARE(ctl->child(1)->rowCount(), 0);
    // At the last level the tooltip keeps the bracket, unlike that of the attribute stVal above.
    QCOMPARE(ctl->child(1)->toolTip(), ctl->child(1)->text());
    QCOMPARE(VellocWindow::kind(ctl->child(1)), 7);
    // A structure whose type is missing keeps its text without bracket.
    QCOMPARE(pos->child(3)->rowCount(), 0);
    QCOMPARE(VellocWindow::childTexts(VellocWindow::find(model, "IED1LD1/MMXU1.TotW.mag")),
             QStringList{"IED1LD1/MMXU1.TotW.mag.f[MX,FLOAT32]"});
    // The bar has to end at its maximum, whatever number of steps the file led to.
    QCOMPARE(w.child<QProgressBar>("progressBar")->value(), w.child<QProgressBar>("progressBar")->maximum());
}

void TestVellocScl::datasetTree()
{
    VellocWindow w;
    w.load(VellocWindow::fixture(QStringLiteral("station.scd")), QStringLiteral("IED1"));
    QStandardItemModel *model = w.window.datasetModel();
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("DataSet Objects"));
    QStandardItem *ied = model->item(0);
    QCOMPARE(ied->text(), QStringLiteral("IED1LD0"));
    // Only the first device's nodes, and only those holding datasets.
    QCOMPARE(VellocWindow::childTexts(ied), QStringList{"IED1LD0/LLN0"});
    QStandardItem *dataset = ied->child(0)->child(0);
    QCOMPARE(dataset->text(), QStringLiteral("IED1LD0/LLN0.Events"));
    QCOMPARE(VellocWindow::kind(dataset), 4);
    // The first member names a single attribute and carries its constraint; the second names the
    // whole data object and is opened into its parts.
    QCOMPARE(VellocWindow::childTexts(dataset),
             QStringList({"IED1LD0/XCBR1.Pos.stVal[ST]", "IED1LD0/XCBR1.Pos"}));
    QStandardItem *leaf = dataset->child(0);
    // Kind 9 marks what can be read as a single value and kind 8 what holds further items. The
    // same rule is checked below at each depth of the object.
    QCOMPARE(VellocWindow::kind(leaf), 9);
    QVERIFY(leaf->icon().isNull());
    QStandardItem *member = dataset->child(1);
    QCOMPARE(VellocWindow::kind(member), 8);
    QVERIFY(member->icon().isNull());
    // The same texts as below Pos in the data tree, so both trees describe an object's parts
    // alike; only the kinds differ.
    QCOMPARE(VellocWindow::childTexts(member),
             QStringList({"IED1LD0/XCBR1.Pos.stVal[ST,Dbpos]", "IED1LD0/XCBR1.Pos.origin", "IED1LD0/XCBR1.Pos.pulse",
                          "IED1LD0/XCBR1.Pos.lost"}));
    QCOMPARE(VellocWindow::kind(member->child(0)), 9);
    QCOMPARE(VellocWindow::kind(member->child(1)), 8);
    QCOMPARE(VellocWindow::kind(member->child(1)->child(0)), 9);
    QStandardItem *ctl = member->child(2)->child(0);
    QCOMPARE(VellocWindow::kind(ctl), 8);
    QCOMPARE(VellocWindow::kind(ctl->child(0)), 9);
    // deep is where the walk stops. Having no children, it counts as a value and gets kind 9,
    // although its type is a structure.
    QCOMPARE(VellocWindow::kind(ctl->child(1)), 9);
}

void TestVellocScl::reportTree_data()
{
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QStringList>("instances");
    QTest::addColumn<int>("kind");
    // True when the file asks for more instances than are loaded, in which case the status line
    // must say so.
    QTest::addColumn<bool>("capped");
    QTest::newRow("max 5") << QByteArray("<ReportControl name=\"r\" datSet=\"D\" buffered=\"true\"><RptEnabled "
                                         "max=\"5\"/></ReportControl>")
                           << QStringList({"r01", "r02", "r03", "r04", "r05"}) << 6 << false;
    // An RptEnabled element without a max gives no instance at all, whereas a missing element, as
    // in the next row, gives one.
    QTest::newRow("no max") << QByteArray("<ReportControl name=\"r\" datSet=\"D\" buffered=\"true\"><RptEnabled/>"
                                          "</ReportControl>")
                            << QStringList() << 6 << false;
    // Here buffered is written as 1 and above as true; both must lead to kind 6, the BR blocks.
    QTest::newRow("no RptEnabled") << QByteArray("<ReportControl name=\"r\" datSet=\"D\" buffered=\"1\"/>")
                                   << QStringList{"r01"} << 6 << false;
    QTest::newRow("unbuffered") << QByteArray("<ReportControl name=\"r\" datSet=\"D\" buffered=\"false\"/>")
                                << QStringList{"r01"} << 5 << false;
    // IEC 61850-6 makes an absent "buffered" false.
    QTest::newRow("buffered absent") << QByteArray("<ReportControl name=\"r\" datSet=\"D\"/>") << QStringList{"r01"}
                                     << 5 << false;
    QTest::newRow("buffered 0") << QByteArray("<ReportControl name=\"r\" datSet=\"D\" buffered=\"0\"/>")
                                << QStringList{"r01"} << 5 << false;
    // Builds r01 to r99: the number is written in base 10 and filled with a zero to two digits.
    // The three rows that follow share this list.
    QStringList most;
    for (int instance = 1; instance <= SclLoader::MaxReportInstances; ++instance)
        most << QStringLiteral("r%1").arg(instance, 2, 10, QLatin1Char('0'));
    // Exactly at the limit: all 99 are loaded and no message is due.
    QTest::newRow("max 99") << QByteArray("<ReportControl name=\"r\" datSet=\"D\"><RptEnabled max=\"99\"/>"
                                          "</ReportControl>")
                            << most << 5 << false;
    // Instance names have two digits: more is cut, and the status line says so.
    QTest::newRow("max 100") << QByteArray("<ReportControl name=\"r\" datSet=\"D\"><RptEnabled max=\"100\"/>"
                                           "</ReportControl>")
                             << most << 5 << true;
    // The limit has to act before the instances are made. Otherwise this row would try to build
    // two thousand million tree items.
    QTest::newRow("max 2000000000") << QByteArray("<ReportControl name=\"r\" datSet=\"D\"><RptEnabled "
                                                  "max=\"2000000000\"/></ReportControl>")
                                    << most << 5 << true;
}

void TestVellocScl::reportTree()
{
    QFETCH(QByteArray, control);
    QFETCH(QStringList, instances);
    QFETCH(int, kind);
    QFETCH(bool, capped);
    QTemporaryDir dir;
    VellocWindow w;
    // The report control is the whole body of LLN0, so its node is the first child of the device
    // row in the reports tree.
    w.load(VellocWindow::write(dir, QStringLiteral("r.scd"), scl(control)), QStringLiteral("IED1"));
    QStandardItemModel *model = w.window.reportModel();
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Reports"));
    QStandardItem *node = model->item(0)->child(0);
    QStringList expected;
    // Kind 6 puts BR into the reference and kind 5 RP, so r01 becomes IED1LD0/LLN0.BR.r01 or
    // IED1LD0/LLN0.RP.r01.
    for (const QString &instance : instances)
        expected << QStringLiteral("IED1LD0/LLN0.%1.%2").arg(kind == 6 ? "BR" : "RP", instance);
    if (instances.isEmpty()) {
        // Without instances the node may be missing or merely empty; both are accepted. The return
        // is needed because the checks below use the first child and the first record.
        QVERIFY(!node || node->rowCount() == 0);
        QVERIFY(w.window.sclLoader()->sclReports.isEmpty());
        return;
    }
    QCOMPARE(VellocWindow::childTexts(node), expected);
    QCOMPARE(VellocWindow::kind(node->child(0)), kind);
    QVERIFY(!node->child(0)->icon().isNull());
    // There is one record per instance, not one per report control in the file.
    QCOMPARE(w.window.sclLoader()->sclReports.size(), instances.size());
    QCOMPARE(w.window.sclLoader()->sclReports.first().reference, expected.first());
    // The file holds no dataset D. The reference is made from the node and the datSet name alone,
    // without looking the dataset up.
    QCOMPARE(w.window.sclLoader()->sclReports.first().datasetReference, QStringLiteral("IED1LD0/LLN0.D"));
    // The whole text is compared, so a load that cut nothing must leave the status line empty.
    QCOMPARE(w.window.statusBar()->currentMessage(),
             capped ? QStringLiteral("Only 99 report instances loaded of IED1LD0/LLN0.r: the file asks for more.")
                    : QString());
}

// An item's text is the reference that reads take: a double-click in a tree opens
// no editor on it, at any depth.
void TestVellocScl::treeItemsAreReadOnly()
{
    VellocWindow w;
    // The mouse events below need real positions, and those exist only once the window is on the
    // screen and laid out.
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    w.load(VellocWindow::fixture(QStringLiteral("station.scd")), QStringLiteral("IED1"));
    QTreeView *tree = w.dataTree();
    // An item under a closed parent has an empty rectangle. Opening all levels and scrolling to
    // the item give it a place that can be clicked.
    tree->expandAll();
    const QString reference = QStringLiteral("IED1LD0/Q0XCBR1.Pos.stVal[ST,Dbpos]");
    QStandardItem *item = VellocWindow::find(w.window.dataModel(), reference);
    QVERIFY(item);
    tree->scrollTo(item->index());
    const QRect rect = tree->visualRect(item->index());
    QVERIFY(rect.isValid());
    // The item is selected first and then double-clicked; F2 and a letter follow, which are other
    // ways to start editing in an item view. The letter would also show up in the text if an
    // editor were open.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::keyClick(tree->viewport(), Qt::Key_F2);
    QTest::keyClick(tree->viewport(), Qt::Key_X);
    // An item view creates its editor as a child of the viewport, so finding no line edit there
    // means that none was opened.
    QVERIFY(!tree->viewport()->findChild<QLineEdit *>());
    QCOMPARE(item->text(), reference);
}

void TestVellocScl::records()
{
    VellocWindow w;
    w.load(VellocWindow::fixture(QStringLiteral("station.scd")), QStringLiteral("IED1"));
    // The records keep more than the trees do: five nodes here, of which the data tree shows the
    // three that have a type.
    const QList<SclNodeRecord> &nodes = w.window.sclLoader()->sclNodes;
    // Every child node of each device: LN0, the comment, Private, LN; then LD1's LN.
    QCOMPARE(nodes.size(), 5);
    QCOMPARE(nodes.at(0).lnClass, QStringLiteral("LLN0"));
    // The comment in the file gets a record as well, with empty fields. Code that walks this list
    // has to expect entries without a class or a type.
    QCOMPARE(nodes.at(1).lnClass, QString());
    QCOMPARE(nodes.at(2).lnType, QString());
    QCOMPARE(nodes.at(3).prefix, QStringLiteral("Q0"));
    QCOMPARE(nodes.at(3).lnInst, QStringLiteral("1"));
    // Records of all devices share one list, so ldInst is needed to tell which device a node
    // belongs to.
    QCOMPARE(nodes.at(4).ldInst, QStringLiteral("LD1"));
    QCOMPARE(nodes.at(4).iedName, QStringLiteral("IED1"));
    QCOMPARE(w.window.sclLoader()->sclReports.size(), 5); // urcb 01, 02; brcb 01; plain 01; zero 01
}

void TestVellocScl::accessPoint_data()
{
    // The XML that goes inside the subnetwork, then the address and port the input fields must
    // show after the load.
    QTest::addColumn<QByteArray>("communication");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::newRow("IP and MMS port")
        << QByteArray("<ConnectedAP iedName=\"IED1\"><Address><P type=\"IP\">10.1.1.1</P><P "
                      "type=\"MMS-Port\">3102</P></Address></ConnectedAP>")
        << "10.1.1.1" << "3102";
    // 102 is the port used when the file gives none that counts. The later rows come back to it
    // for several other reasons.
    QTest::newRow("no port entry") << QByteArray("<ConnectedAP iedName=\"IED1\"><Address><P "
                                                 "type=\"IP\">10.1.1.2</P></Address></ConnectedAP>")
                                   << "10.1.1.2" << "102";
    // A PhysConn port is a connector, not the server's port.
    QTest::newRow("TCP port, PhysConn connector")
        << QByteArray("<ConnectedAP iedName=\"IED1\"><Address><P type=\"IP\">10.1.1.3</P><P "
                      "type=\"TCP-Port\">1</P></Address><PhysConn><P type=\"Port\">7</P></PhysConn></ConnectedAP>")
        << "10.1.1.3" << "1";
    QTest::newRow("PhysConn connector alone")
        << QByteArray("<ConnectedAP iedName=\"IED1\"><Address><P type=\"IP\">10.1.1.4</P></Address>"
                      "<PhysConn type=\"Connection\"><P type=\"Port\">rear1</P></PhysConn></ConnectedAP>")
        << "10.1.1.4" << "102";
    // MMS-Port and TCP-Port have equal rank: the later entry replaces the earlier one, so 4102 is
    // used and not 3102.
    QTest::newRow("the last server port wins")
        << QByteArray("<ConnectedAP iedName=\"IED1\"><Address><P type=\"IP\">10.1.1.5</P><P type=\"MMS-Port\">3102</P>"
                      "<P type=\"TCP-Port\">4102</P></Address></ConnectedAP>")
        << "10.1.1.5" << "4102";
    // Neither number may be taken: the SNTP port is of another kind, and 5102 stands in the
    // address of a GSE block rather than in that of the access point itself.
    QTest::newRow("other ports and addresses")
        << QByteArray("<ConnectedAP iedName=\"IED1\"><Address><P type=\"IP\">10.1.1.5</P><P type=\"SNTP-Port\">123</P></Address>"
                      "<GSE ldInst=\"LD0\" cbName=\"g\"><Address><P type=\"MMS-Port\">5102</P></Address></GSE>"
                      "</ConnectedAP>")
        << "10.1.1.5" << "102";
    // rear1 is no number and 70000 is above 65535, so both entries are passed over and the port
    // falls back to 102.
    QTest::newRow("no port number")
        << QByteArray("<ConnectedAP iedName=\"IED1\"><Address><P type=\"IP\">10.1.1.5</P><P type=\"MMS-Port\">rear1</P>"
                      "<P type=\"TCP-Port\">70000</P></Address></ConnectedAP>")
        << "10.1.1.5" << "102";
    // The entry belongs to an IED that is not the one loaded, so both fields show the default
    // address and port.
    QTest::newRow("another IED's only") << QByteArray("<ConnectedAP iedName=\"IED9\"><Address><P "
                                                      "type=\"IP\">10.9.9.9</P></Address></ConnectedAP>")
                                        << "192.168.0.10" << "102";
}

void TestVellocScl::accessPoint()
{
    QFETCH(QByteArray, communication);
    QFETCH(QString, ip);
    QFETCH(QString, port);
    QTemporaryDir dir;
    VellocWindow w;
    // The node body and the templates are left empty: the address and port do not depend on what
    // the IED contains.
    w.load(VellocWindow::write(dir, QStringLiteral("a.scd"), scl(QByteArray(), QByteArray(), communication)),
           QStringLiteral("IED1"));
    QCOMPARE(w.child<QLineEdit>("lineEdit_IP")->text(), ip);
    QCOMPARE(w.child<QLineEdit>("lineEdit_Port")->text(), port);
}

void TestVellocScl::infoScreen()
{
    VellocWindow w;
    w.load(VellocWindow::fixture(QStringLiteral("station.scd")), QStringLiteral("IED1"));
    const QStringList lines = w.infoLines();
    // The blank lines are part of the expected output. The line at index 4 is not compared; the
    // first node follows at index 5.
    QCOMPARE(lines.mid(0, 4), QStringList({"", "", "parse_devices", ""}));
    QCOMPARE(lines.at(5), QStringLiteral(">>>>>>>IED1LD0/LLN0"));
    QVERIFY(lines.contains(QStringLiteral("parse_dataobject")));
    QVERIFY(lines.contains(QStringLiteral("IED1LD0/Q0XCBR1.Pos.stVal[ST,Dbpos]")));
    QVERIFY(lines.contains(
        QStringLiteral("IED1LD0/LLN0.urcb02 --> DS:IED1LD0/LLN0.IED1LD0/LLN0.Events, false")));
    QVERIFY(lines.contains(QStringLiteral("Ip Adress: 10.0.0.5")));
    // The port comes last, so the connection data is written after the trees have been reported.
    QCOMPARE(lines.last(), QStringLiteral("Port: 10102"));
}

void TestVellocScl::oddFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    // The text of the item to look for, followed by the exact texts of its children.
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QStringList>("children");
    // Two node types of one id: the node shows twice.
    QTest::newRow("an LNodeType id twice")
        << scl(QByteArray(), "<LNodeType id=\"L\" lnClass=\"LLN0\"><DO name=\"Beh\" type=\"M\"/></LNodeType>")
        << "IED1LD0" << QStringList({"IED1LD0/LLN0", "IED1LD0/LLN0"});
    // Of two IEDs of one name only the first is read.
    QTest::newRow("a duplicate IED name")
        << scl(QByteArray(), QByteArray(), QByteArray(),
               "<IED name=\"IED1\"><AccessPoint><Server><LDevice inst=\"LD9\"><LN lnClass=\"LLN0\" lnType=\"L\" "
               "inst=\"\"/></LDevice></Server></AccessPoint></IED>")
        << "IED1LD0" << QStringList{"IED1LD0/LLN0"};
    // "%N" in a name stays as written.
    QTest::newRow("a name holding %1")
        << scl("<DataSet name=\"a%1b%2\"><FCDA ldInst=\"LD0\" lnClass=\"LLN0\" lnInst=\"\" doName=\"Mod\" "
               "daName=\"stVal\" fc=\"ST\"/></DataSet>")
        << "IED1LD0/LLN0.a%1b%2" << QStringList{"IED1LD0/LLN0.Mod.stVal[ST]"};
}

void TestVellocScl::oddFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, probe);
    QFETCH(QStringList, children);
    QTemporaryDir dir;
    VellocWindow w;
    w.load(VellocWindow::write(dir, QStringLiteral("odd.scd"), file), QStringLiteral("IED1"));
    // The probe may be a device or a dataset. The data tree is searched first and the datasets
    // tree only when that finds nothing.
    QStandardItem *item = VellocWindow::find(w.window.dataModel(), probe);
    if (!item)
        item = VellocWindow::find(w.window.datasetModel(), probe);
    QVERIFY(item);
    QCOMPARE(VellocWindow::childTexts(item), children);
}

void TestVellocScl::badFilesKeepTheLoad_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("not XML") << QByteArray("this is no SCL file");
    // The first 120 characters end right after the opening Server tag. The name IED1 has been read
    // by then, so an IED list filled during parsing would have lost IED2 before the error appears.
    QTest::newRow("truncated") << scl(QByteArray()).left(120);
    // The length is given because the bytes include zeros; without it the array would end before
    // the first one and be empty.
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe<\x00S\x00", 8);
}

void TestVellocScl::badFilesKeepTheLoad()
{
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    VellocWindow w;
    w.load(VellocWindow::fixture(QStringLiteral("station.scd")), QStringLiteral("IED1"));
    // Kept as a pointer, so the check below also notices a model that was replaced by a new one
    // with the same content.
    QStandardItemModel *data = w.window.dataModel();
    const int records = w.window.sclLoader()->sclNodes.size();
    // The broken file is only selected, not loaded. That alone must leave the list, the records
    // and the trees of the first file in place.
    w.select(VellocWindow::write(dir, QStringLiteral("bad.scd"), file));
    QCOMPARE(w.iedChoices(), QStringList({"IED1", "IED2"}));
    QCOMPARE(w.window.sclLoader()->sclNodes.size(), records);
    QCOMPARE(w.window.dataModel(), data);
    // A cancelled choice too.
    UserPrompt::setScriptedPath(QString());
    w.child<QPushButton>("pushButton_SCLSelect")->click();
    QCOMPARE(w.iedChoices(), QStringList({"IED1", "IED2"}));
}

void TestVellocScl::loadWithoutRecords()
{
    VellocWindow w;
    // Before any load the trees have their empty models.
    QVERIFY(w.dataTree()->model());
    QCOMPARE(w.window.dataModel()->rowCount(), 0);
    w.select(VellocWindow::fixture(QStringLiteral("station.scd")));
    // The real entries are replaced by a name the file does not have, so the load runs on a good
    // file but finds no records.
    w.child<QComboBox>("comboBox_IED")->clear();
    w.child<QComboBox>("comboBox_IED")->addItem(QStringLiteral("NOSUCH"));
    w.child<QPushButton>("pushButton_SCLLoad")->click();
    QCOMPARE(w.window.dataModel()->rowCount(), 0);
    QCOMPARE(w.window.datasetModel()->rowCount(), 0);
    QCOMPARE(w.window.reportModel()->rowCount(), 0);
    // The headers are there even for an empty result, so the trees keep their titles.
    QCOMPARE(w.window.dataModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("IED All Data"));
    // A load that finds nothing must still give the controls back.
    QVERIFY(w.child<QPushButton>("pushButton")->isEnabled());
    QVERIFY(w.child<QWidget>("groupBox_2")->isEnabled());
}

void TestVellocScl::publicSamples()
{
    const QDir samples(QStringLiteral(LF_SCL_SAMPLES));
    // A folder that does not exist gives an empty list as well, so one check covers both cases.
    const QStringList files = samples.entryList({"*.icd", "*.cid", "*.scd"}, QDir::Files, QDir::Name);
    // Skipped and not failed: the samples are optional, and the other tests do not need them.
    if (files.isEmpty())
        QSKIP("no public SCL samples beside the repository");
    for (const QString &file : files) {
        VellocWindow w;
        w.select(samples.filePath(file));
        const QStringList ieds = w.iedChoices();
        for (const QString &ied : ieds) {
            // The IEDs of one file are loaded one after the other into the same window. Each load
            // has to replace the one before, or the data tree would have more than one row below.
            w.child<QComboBox>("comboBox_IED")->setCurrentText(ied);
            w.child<QPushButton>("pushButton_SCLLoad")->click();
            // The file name is given as the message because a failed check inside the loop would
            // not tell which sample it was.
            QVERIFY2(w.window.sclMode(), qPrintable(file));
            // Each IED with a logical node shows its device in all three trees.
            if (!w.window.sclLoader()->sclNodes.isEmpty()) {
                QVERIFY2(w.window.dataModel()->rowCount() == 1, qPrintable(file + QLatin1Char(' ') + ied));
                // When there are datasets, both trees must name the same device. An IED may have
                // none; its datasets tree then has no first item to ask, and the data tree's own
                // name is used in its place.
                QCOMPARE(w.window.dataModel()->item(0)->text(), w.window.datasetModel()->rowCount()
                                                                    ? w.window.datasetModel()->item(0)->text()
                                                                    : w.window.dataModel()->item(0)->text());
            }
        }
    }
}

// Each of the two test files has a main of its own and so becomes a separate program.
QTEST_MAIN(TestVellocScl)
#include "tst_velloc_scl.moc"
