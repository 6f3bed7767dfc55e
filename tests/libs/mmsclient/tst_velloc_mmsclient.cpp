// The IED connection against the test server on 127.0.0.1: every call equals the
// model the server serves, and each way the server or the network can fail ends
// the call with its error, in time, without harm to later calls.

#include "mmsclient/iedconnection.h"
#include "mmsclient/mmspdu.h"
#include "testiedmodel.h"
#include "testmmsserver.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

// The names of the two logical devices in the test model. initTestCase() checks that the model
// holds exactly these, so a changed model file shows up there and not as odd failures in later
// tests.
const QString kProt = QStringLiteral("TEMPLATEPROT");
const QString kCtrl = QStringLiteral("TEMPLATECTRL");

// Data objects of a node as the model has them: names under the data constraints.
QStringList modelDataObjects(const MmsVariableSpecification &node)
{
    // Components with these names hold control blocks and not data objects, so they stay out of
    // the expected list. Report blocks are compared separately, through the "RP" and "BR"
    // components.
    static const QStringList blocks {"RP", "BR", "LG", "GO", "GS", "MS", "US"};
    QStringList names;
    for (const MmsVariableSpecification &fc : node.components()) {
        if (blocks.contains(fc.name()))
            continue;
        for (const MmsVariableSpecification &dataObject : fc.components())
            if (!names.contains(dataObject.name()))
                names.append(dataObject.name());
    }
    return names;
}

// A null specification gives an empty list, so a node without an "RP" or "BR" component can be
// passed straight in and is expected to have no such blocks.
QStringList componentNames(const MmsVariableSpecification *spec)
{
    QStringList names;
    if (spec)
        for (const MmsVariableSpecification &c : spec->components())
            names.append(c.name());
    return names;
}

} // namespace

// Each test connects a fresh IedConnection to m_server, calls it and compares the result with what
// m_model gives for the same item. Failures are staged through the public fields of the server. Qt
// Test runs init() and cleanup() around every test function and every data row, so a field set in
// one test cannot reach the next.
class TestVellocMmsClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void browseEqualsModel_data();
    void browseEqualsModel();
    void dataSetMembers();
    void arrayElements();
    void specificationsAndValues();
    void dataDirectories();
    void reportControlBlocks();
    void browseRequestBudget();
    void largeNodeFallsBackToDataObjects();
    void unknownReferences();

    void closedPort();
    void silentServer();
    void dropMidRequest();
    void serviceErrors_data();
    void serviceErrors();
    void wrongInvokeIdTimesOut();
    void refusedAssociation();
    void splitAndMergedFrames_data();
    void splitAndMergedFrames();
    void malformedReplyEndsAssociation();
    void eventLoopRunsWhileWaiting();
    void closeAndDestroyInAnyState();

private:
    // This name hides QObject::connect inside the class, so signal connections here have to be
    // written with the QObject:: qualifier.
    IedClientError connect(IedConnection &c);

    // Loaded once and shared by all tests. The server keeps being built on a pointer to it, so it
    // is declared before m_server and thus destroyed after it.
    TestIedModel m_model;
    std::unique_ptr<TestMmsServer> m_server;
};

void TestVellocMmsClient::initTestCase()
{
    QString error;
    // A failure here makes Qt Test skip the remaining tests, since none of them has anything to
    // compare with when the model did not load.
    QVERIFY2(m_model.load(QStringLiteral(LF_TEST_DATA_DIR "/support/testied.scl"), &error), qPrintable(error));
    QCOMPARE(m_model.domainNames(), (QStringList {kCtrl, kProt}));
}

void TestVellocMmsClient::init()
{
    // A new server for each test starts with its fields at their defaults. Tests then change just
    // the ones they need, some before connecting and some after, depending on which exchange is to
    // be disturbed.
    m_server.reset(new TestMmsServer(&m_model));
    QVERIFY(m_server->listen());
}

void TestVellocMmsClient::cleanup()
{
    m_server.reset();
}

IedClientError TestVellocMmsClient::connect(IedConnection &c)
{
    // The port is asked from the running server on each call, so the same helper also serves a
    // second connect within one test.
    return c.connect(QStringLiteral("127.0.0.1"), m_server->port());
}

void TestVellocMmsClient::browseEqualsModel_data()
{
    QTest::addColumn<int>("pageSize");
    // A page size of 0 stands for no paging. With 3 or 1 the client has to ask again until the
    // list is complete, and the joined result must equal the unpaged one.
    QTest::newRow("whole lists") << 0;
    QTest::newRow("pages of 3") << 3;
    QTest::newRow("pages of 1") << 1;
}

void TestVellocMmsClient::browseEqualsModel()
{
    QFETCH(int, pageSize);
    m_server->pageSize = pageSize;
    IedConnection c;
    QCOMPARE(int(connect(c)), int(IED_ERROR_OK));
    // Starts as a failure, so that IED_ERROR_OK after the call can only have been written by the
    // call itself.
    IedClientError error = IED_ERROR_SERVICE;
    QCOMPARE(c.getLogicalDeviceList(&error), m_model.domainNames());
    QCOMPARE(error, IED_ERROR_OK);
    for (const QString &ld : m_model.domainNames()) {
        const TestIedModel::Domain *domain = m_model.domain(ld);
        QCOMPARE(c.getLogicalDeviceDirectory(&error, ld), domain->nodes.keys());
        QCOMPARE(error, IED_ERROR_OK);
        for (const QString &ln : domain->nodes.keys()) {
            const QString ref = ld + QLatin1Char('/') + ln;
            const MmsVariableSpecification &type = domain->nodes[ln];
            QCOMPARE(c.getLogicalNodeDirectory(&error, ref, ACSI_CLASS_DATA_OBJECT), modelDataObjects(type));
            QCOMPARE(error, IED_ERROR_OK);
            QStringList dataSets;
            // Data sets are stored per device under names such as "LLN0$Events". For node LLN0 the
            // prefix is "LLN0$", and cutting 4 + 1 characters leaves "Events". Including the "$"
            // in the test keeps out nodes whose names merely begin with the same letters.
            for (const QString &name : domain->dataSets.keys())
                if (name.startsWith(ln + QLatin1Char('$')))
                    dataSets.append(name.mid(ln.size() + 1));
            QCOMPARE(c.getLogicalNodeDirectory(&error, ref, ACSI_CLASS_DATA_SET), dataSets);
            // Nodes without report blocks are covered too: child() then gives nothing to list, and
            // the client must return an empty list as well.
            QCOMPARE(c.getLogicalNodeDirectory(&error, ref, ACSI_CLASS_URCB), componentNames(type.child("RP")));
            QCOMPARE(c.getLogicalNodeDirectory(&error, ref, ACSI_CLASS_BRCB), componentNames(type.child("BR")));
        }
    }
    c.close();
}

void TestVellocMmsClient::dataSetMembers()
{
    IedConnection c;
    QCOMPARE(int(connect(c)), int(IED_ERROR_OK));
    IedClientError error = IED_ERROR_SERVICE;
    // Set to true beforehand, so the false checked below proves that the call filled it in.
    bool deletable = true;
    // Members come back with dots between the names and the constraint moved to the end in
    // brackets, in the order of the data set. "PTOC1.Op[ST]" is a whole data object, while
    // "PTOC1.Str.general[ST]" is a single attribute.
    QCOMPARE(c.getDataSetDirectory(&error, kProt + QStringLiteral("/LLN0.Events"), &deletable),
             (QStringList {kProt + QStringLiteral("/PTOC1.Str.general[ST]"), kProt + QStringLiteral("/PTOC1.Op[ST]"),
                           kProt + QStringLiteral("/MMXU1.TotW.mag[MX]")}));
    QCOMPARE(error, IED_ERROR_OK);
    QVERIFY(!deletable);
    // the MMS form of the reference, as a report control block holds it
    QCOMPARE(c.getDataSetDirectory(&error, kProt + QStringLiteral("/LLN0$Measurements"), &deletable),
             (QStringList {kProt + QStringLiteral("/MMXU1.TotW[MX]"), kProt + QStringLiteral("/MMXU1.Hz.mag.f[MX]")}));
    // An unknown data set also yields an empty list, so the error code is what tells it from one
    // without members.
    QVERIFY(c.getDataSetDirectory(&error, kProt + QStringLiteral("/LLN0.Nothing"), &deletable).isEmpty());
    QCOMPARE(error, IED_ERROR_ACCESS);
}

void TestVellocMmsClient::arrayElements()
{
    IedConnection c;
    QCOMPARE(int(connect(c)), int(IED_ERROR_OK));
    IedClientError error = IED_ERROR_SERVICE;
    bool deletable = true;
    // Each element is a member of its own, named as IEC 61850-8-1 names it.
    const QString array = kProt + QStringLiteral("/MHAI1.HA.phsAHar");
    // The index stands in parentheses directly after the array name and the constraint stays last,
    // even when the member goes on below the element, as in "(5).cVal.mag[MX]".
    QCOMPARE(c.getDataSetDirectory(&error, kProt + QStringLiteral("/LLN0.Harmonics"), &deletable),
             (QStringList {array + "(1)[MX]", array + "(2)[MX]", array + "(3)[MX]", array + "(4)[MX]",
                           array + "(5).cVal.mag[MX]"}));
    QCOMPARE(error, IED_ERROR_OK);

    // A read of an element reads that element, not the array.
    const QString item = QStringLiteral("MHAI1$MX$HA$phsAHar");
    const MmsVariableSpecification *arrayType = m_model.type(kProt, item);
    QVERIFY(arrayType && arrayType->type() == MMS_ARRAY);
    // The first element, one in the middle and the last. The array ends at 7, as index 8 is
    // refused further down.
    for (quint32 index : {0u, 3u, 7u}) {
        const QString reference = array + QStringLiteral("(%1)").arg(index);
        const std::unique_ptr<MmsVariableSpecification> spec = c.getVariableSpecification(&error, reference, IEC61850_FC_MX);
        QVERIFY2(spec, qPrintable(reference));
        // The specification of an element is the element type, so a client that returned the type
        // of the whole array would fail here.
        QVERIFY(*spec == *arrayType->elementType());
        const std::unique_ptr<MmsValue> value = c.readObject(&error, reference, IEC61850_FC_MX);
        QVERIFY2(value, qPrintable(reference));
        QCOMPARE(value->type(), MMS_STRUCTURE);
        QCOMPARE(*value, *m_model.value(kProt, item, {MmsAccessStep::element(index)}));
    }
    // Makes sure the model has different values in neighbouring elements. If 3 and 4 were equal, a
    // client that was off by one could still pass the comparison above.
    QVERIFY(!(*m_model.value(kProt, item, {MmsAccessStep::element(3)})
              == *m_model.value(kProt, item, {MmsAccessStep::element(4)})));
    // Inside an element, down to a leaf.
    const QList<MmsAccessStep> leaf {MmsAccessStep::element(5), MmsAccessStep::member("cVal"),
                                     MmsAccessStep::member("mag"), MmsAccessStep::member("f")};
    // The same path is written once as a reference and once as access steps: "(5)" is the element
    // step and each name after a dot is a member step.
    const std::unique_ptr<MmsValue> value = c.readObject(&error, array + "(5).cVal.mag.f", IEC61850_FC_MX);
    QVERIFY(value);
    QCOMPARE(value->type(), MMS_FLOAT);
    QCOMPARE(*value, *m_model.value(kProt, item, leaf));
    const std::unique_ptr<MmsVariableSpecification> spec =
        c.getVariableSpecification(&error, array + "(5).cVal.mag", IEC61850_FC_MX);
    QVERIFY(spec && spec->type() == MMS_STRUCTURE && spec->child("f"));

    // Past the end, and indexes that are none.
    QVERIFY(!c.getVariableSpecification(&error, array + "(8)", IEC61850_FC_MX));
    QCOMPARE(error, IED_ERROR_ACCESS);
    QVERIFY(!c.readObject(&error, array + "(8)", IEC61850_FC_MX));
    QCOMPARE(error, IED_ERROR_ACCESS);
    // Text, a negative number, unbalanced parentheses and an empty index must all be refused.
    // 4294967296 is 2^32, one more than a quint32 holds; cut to 32 bits it would become 0 and
    // wrongly read the first element.
    for (const char *bad : {"(x)", "(-1)", "(4294967296)", "(1", "1)", "()"}) {
        QVERIFY2(!c.readObject(&error, array + QLatin1String(bad), IEC61850_FC_MX), bad);
        QCOMPARE(error, IED_ERROR_ACCESS);
    }
    // After all the refusals a valid element reference is still answered, so a bad index does not
    // harm the association.
    QVERIFY(c.readObject(&error, array + "(1).q", IEC61850_FC_MX));
}

void TestVellocMmsClient::specificationsAndValues()
{
    IedConnection c;
    QCOMPARE(int(connect(c)), int(IED_ERROR_OK));
    IedClientError error = IED_ERROR_SERVICE;
    // One object in both notations. The constraint is a separate argument for the client but the
    // second part of the MMS item: "PTOC1.Str.general" with ST is "PTOC1$ST$Str$general".
    struct Case
    {
        QString reference;
        FunctionalConstraint fc;
        QString item;
    };
    // The cases range from a whole data object to leaves several levels down, over the constraints
    // ST, MX, DC and CO and both devices.
    const QList<Case> cases {
        {kProt + QStringLiteral("/PTOC1.Str"), IEC61850_FC_ST, QStringLiteral("PTOC1$ST$Str")},
        {kProt + QStringLiteral("/PTOC1.Str.general"), IEC61850_FC_ST, QStringLiteral("PTOC1$ST$Str$general")},
        {kProt + QStringLiteral("/MMXU1.TotW.mag.f"), IEC61850_FC_MX, QStringLiteral("MMXU1$MX$TotW$mag$f")},
        {kProt + QStringLiteral("/MMXU1.PhV.phsA.cVal.ang"), IEC61850_FC_MX, QStringLiteral("MMXU1$MX$PhV$phsA$cVal$ang")},
        {kProt + QStringLiteral("/LLN0.NamPlt.vendor"), IEC61850_FC_DC, QStringLiteral("LLN0$DC$NamPlt$vendor")},
        {kCtrl + QStringLiteral("/Q0XCBR1.Pos.Oper"), IEC61850_FC_CO, QStringLiteral("Q0XCBR1$CO$Pos$Oper")},
        {kCtrl + QStringLiteral("/Q0XCBR1.Pos.t"), IEC61850_FC_ST, QStringLiteral("Q0XCBR1$ST$Pos$t")},
    };
    for (const Case &k : cases) {
        // The part before the slash is the device, which the model needs apart from the item.
        const QString domain = k.reference.section(QLatin1Char('/'), 0, 0);
        const std::unique_ptr<MmsVariableSpecification> spec = c.getVariableSpecification(&error, k.reference, k.fc);
        QVERIFY2(spec, qPrintable(k.reference));
        QCOMPARE(error, IED_ERROR_OK);
        QVERIFY(*spec == *m_model.type(domain, k.item));
        const std::unique_ptr<MmsValue> value = c.readObject(&error, k.reference, k.fc);
        QVERIFY2(value, qPrintable(k.reference));
        QCOMPARE(error, IED_ERROR_OK);
        QCOMPARE(*value, *m_model.value(domain, k.item));
        // The printed form is compared as well, so that a value which is equal but shown
        // differently is also noticed.
        QCOMPARE(value->printToBuffer(), m_model.value(domain, k.item)->printToBuffer());
    }
    // a leaf that does not exist under the constraint asked for
    QVERIFY(!c.getVariableSpecification(&error, kProt + QStringLiteral("/PTOC1.Str.general"), IEC61850_FC_MX));
    QCOMPARE(error, IED_ERROR_ACCESS);
    QVERIFY(!c.readObject(&error, kProt + QStringLiteral("/PTOC1.Str.nothing"), IEC61850_FC_ST));
    QCOMPARE(error, IED_ERROR_ACCESS);
    // the connection still serves after refused objects
    QVERIFY(c.readObject(&error, kProt + QStringLiteral("/PTOC1.Op.general"), IEC61850_FC_ST));
}

void TestVellocMmsClient::dataDirectories()
{
    IedConnection c;
    QCOMPARE(int(connect(c)), int(IED_ERROR_OK));
    IedClientError error = IED_ERROR_SERVICE;
    // attributes of every constraint, each with its constraint, in the node's constraint order
    QCOMPARE(c.getDataDirectoryFC(&error, kProt + QStringLiteral("/MMXU1.TotW")),
             (QStringList {QStringLiteral("units[CF]"), QStringLiteral("db[CF]"), QStringLiteral("mag[MX]"),
                           QStringLiteral("q[MX]"), QStringLiteral("t[MX]")}));
    QCOMPARE(error, IED_ERROR_OK);
    // A constraint in brackets limits the listing to that constraint, and the names returned carry
    // it again.
    QCOMPARE(c.getDataDirectoryFC(&error, kProt + QStringLiteral("/MMXU1.TotW.mag[MX]")),
             (QStringList {QStringLiteral("f[MX]")}));
    QCOMPARE(c.getDataDirectoryFC(&error, kProt + QStringLiteral("/MMXU1.PhV")),
             (QStringList {QStringLiteral("phsA[MX]"), QStringLiteral("phsB[MX]")}));
    // a leaf has no sub-elements
    QCOMPARE(c.getDataDirectoryFC(&error, kProt + QStringLiteral("/MMXU1.TotW.mag.f")), QStringList());
    QCOMPARE(error, IED_ERROR_OK);
    // A leaf and an unknown object both give an empty list. The leaf leaves IED_ERROR_OK and the
    // unknown object IED_ERROR_ACCESS, so callers have to look at the error to tell them apart.
    QCOMPARE(c.getDataDirectoryFC(&error, kProt + QStringLiteral("/MMXU1.Nothing")), QStringList());
    QCOMPARE(error, IED_ERROR_ACCESS);
}

void TestVellocMmsClient::reportControlBlocks()
{
    IedConnection c;
    QCOMPARE(int(connect(c)), int(IED_ERROR_OK));
    IedClientError error = IED_ERROR_SERVICE;
    // Control blocks are addressed in the MMS form, with "$RP$" or "$BR$" between node and block
    // name. The data set reference inside the block uses "$" too, which is why
    // getDataSetDirectory() has to accept that form.
    std::unique_ptr<ClientReportControlBlock> rcb = c.getRCBValues(&error, kProt + QStringLiteral("/LLN0$RP$urcbEvents"));
    QVERIFY(rcb);
    QCOMPARE(error, IED_ERROR_OK);
    QCOMPARE(rcb->dataSetReference(), kProt + QStringLiteral("/LLN0$Events"));
    // with the node's type known to the connection, the block costs one request
    c.getLogicalNodeDirectory(&error, kProt + QStringLiteral("/LLN0"), ACSI_CLASS_BRCB);
    // Counted after the directory call, so that whatever the call had to fetch is not charged to
    // the block read below.
    const int before = m_server->requestCount;
    rcb = c.getRCBValues(&error, kProt + QStringLiteral("/LLN0$BR$brcbMeas"));
    QVERIFY(rcb);
    QCOMPARE(m_server->requestCount, before + 1);
    QCOMPARE(rcb->dataSetReference(), kProt + QStringLiteral("/LLN0$Measurements"));
    rcb = c.getRCBValues(&error, kProt + QStringLiteral("/LLN0$RP$urcbNone"));
    QVERIFY(rcb);
    // A block without a data set is a valid result with a null reference. A missing block, tested
    // next, gives no object at all.
    QVERIFY(rcb->dataSetReference().isNull());
    QVERIFY(!c.getRCBValues(&error, kProt + QStringLiteral("/LLN0$RP$missing")));
    QCOMPARE(error, IED_ERROR_ACCESS);
}

// A browse as the browser makes it: at most 3 + 2 x devices + nodes + datasets +
// report control blocks requests, plus the extra pages of name lists.
void TestVellocMmsClient::browseRequestBudget()
{
    // The pages lambda further down computes with the same 4, so the two have to be changed
    // together.
    m_server->pageSize = 4;
    IedConnection c;
    QCOMPARE(int(connect(c)), int(IED_ERROR_OK));
    IedClientError error = IED_ERROR_SERVICE;
    int nodes = 0;
    int dataSets = 0;
    int blocks = 0;
    // as the browser lists attributes: the reference is cut at its "[" before going deeper
    std::function<void(const QString &)> listAttributes = [&](const QString &ref) {
        // For "MMXU1.TotW.mag[MX]" this leaves "MMXU1.TotW.mag", so each level is asked for
        // without a constraint.
        const QString base = ref.section(QLatin1Char('['), 0, 0);
        for (const QString &name : c.getDataDirectoryFC(&error, base))
            listAttributes(base + QLatin1Char('.') + name);
    };
    const QStringList devices = c.getLogicalDeviceList(&error);
    for (const QString &ld : devices) {
        for (const QString &ln : c.getLogicalDeviceDirectory(&error, ld)) {
            ++nodes;
            const QString node = ld + QLatin1Char('/') + ln;
            for (const QString &dataObject : c.getLogicalNodeDirectory(&error, node, ACSI_CLASS_DATA_OBJECT))
                listAttributes(node + QLatin1Char('.') + dataObject);
            for (const QString &ds : c.getLogicalNodeDirectory(&error, node, ACSI_CLASS_DATA_SET)) {
                ++dataSets;
                bool deletable = false;
                for (const QString &member : c.getDataSetDirectory(&error, node + QLatin1Char('.') + ds, &deletable)) {
                    // For "PTOC1.Op[ST]" the section after the bracket is "ST]", and dropping the
                    // last character gives "ST". Array members work the same way, since their
                    // index is in parentheses and not in brackets.
                    const QString fc = member.section(QLatin1Char('['), 1).chopped(1);
                    QVERIFY(c.getVariableSpecification(&error, member.section(QLatin1Char('['), 0, 0),
                                                       FunctionalConstraint_fromString(fc)));
                }
            }
            for (AcsiClass cls : {ACSI_CLASS_URCB, ACSI_CLASS_BRCB}) {
                // The class picks the part between node and block name: RP for unbuffered and BR
                // for buffered reports.
                const QString fc = cls == ACSI_CLASS_URCB ? QStringLiteral("$RP$") : QStringLiteral("$BR$");
                for (const QString &name : c.getLogicalNodeDirectory(&error, node, cls)) {
                    ++blocks;
                    QVERIFY(c.getRCBValues(&error, node + fc + name));
                }
            }
        }
    }
    c.close();
    // Fixed counts show that the loops above really visited the model. Without them a browse that
    // found nothing would stay within any budget.
    QCOMPARE(devices.size(), 2);
    QCOMPARE(nodes, 7);
    QCOMPARE(dataSets, 3);
    QCOMPARE(blocks, 3);
    // pages: every name list of more than 4 names costs one request per further 4
    int extraPages = 0;
    // Up to 4 names fit in the first answer, so they cost nothing extra. 5 to 8 names give (n - 1)
    // / 4 = 1 further request and 9 names give 2.
    auto pages = [](int names) { return names <= 4 ? 0 : (names - 1) / 4; };
    for (const QString &ld : m_model.domainNames()) {
        extraPages += pages(m_model.domain(ld)->variableNames.size());
        extraPages += pages(m_model.domain(ld)->dataSets.size());
    }
    // With 2 devices, 7 nodes, 3 data sets and 3 blocks the limit is 3 + 4 + 7 + 3 + 3 = 20
    // requests plus the extra pages. Attribute listings and specifications have no share in the
    // sum, so a client that sent a request for each of them would soon exceed it.
    QVERIFY2(m_server->requestCount <= 3 + 2 * devices.size() + nodes + dataSets + blocks + extraPages,
             qPrintable(QString::number(m_server->requestCount)));
}

// A server whose PDUs are too small for a whole node's type refuses it; the
// client then asks for the node's data objects one by one.
void TestVellocMmsClient::largeNodeFallsBackToDataObjects()
{
    // Set before connecting, because MMS settles the PDU size while the association is being set
    // up.
    m_server->pduSize = 400;
    IedConnection c;
    QCOMPARE(int(connect(c)), int(IED_ERROR_OK));
    IedClientError error = IED_ERROR_SERVICE;
    const QString node = kProt + QStringLiteral("/LLN0");
    // The result must have the same names in the same order as when the type arrives in one piece,
    // so callers need not know which way was taken.
    QCOMPARE(c.getLogicalNodeDirectory(&error, node, ACSI_CLASS_DATA_OBJECT),
             modelDataObjects(m_model.domain(kProt)->nodes[QStringLiteral("LLN0")]));
    QCOMPARE(error, IED_ERROR_OK);
    QVERIFY(m_server->services.contains(MmsPdu::GetNameList));
    QCOMPARE(c.getLogicalNodeDirectory(&error, node, ACSI_CLASS_BRCB), QStringList {QStringLiteral("brcbMeas")});
    // Types put together from single data objects must also serve later lookups, here for one
    // object and below for a report block.
    const std::unique_ptr<MmsVariableSpecification> spec =
        c.getVariableSpecification(&error, kProt + QStringLiteral("/LLN0.Mod"), IEC61850_FC_ST);
    QVERIFY(spec);
    QVERIFY(*spec == *m_model.type(kProt, QStringLiteral("LLN0$ST$Mod")));
    std::unique_ptr<ClientReportControlBlock> rcb = c.getRCBValues(&error, node + QStringLiteral("$RP$urcbEvents"));
    QVERIFY(rcb);
    QCOMPARE(rcb->dataSetReference(), kProt + QStringLiteral("/LLN0$Events"));
}

void TestVellocMmsClient::unknownReferences()
{
    IedConnection c;
    QCOMPARE(int(connect(c)), int(IED_ERROR_OK));
    // Starts as success here, so the first refusal below has to be written by the call.
    IedClientError error = IED_ERROR_OK;
    QVERIFY(c.getLogicalDeviceDirectory(&error, QStringLiteral("NOSUCHLD")).isEmpty());
    QCOMPARE(error, IED_ERROR_ACCESS);
    QVERIFY(c.getLogicalNodeDirectory(&error, kProt + QStringLiteral("/XXXX1"), ACSI_CLASS_DATA_OBJECT).isEmpty());
    QCOMPARE(error, IED_ERROR_ACCESS);
    // Without a slash the reference cannot be divided into device and node. It ends in the same
    // error as an object the server does not know.
    QVERIFY(c.getLogicalNodeDirectory(&error, QStringLiteral("no slash"), ACSI_CLASS_DATA_OBJECT).isEmpty());
    QCOMPARE(error, IED_ERROR_ACCESS);
    // The object exists, but the constraint is part of the MMS item name, so without one there is
    // no item to read.
    QVERIFY(!c.readObject(&error, kProt + QStringLiteral("/PTOC1.Str.general"), IEC61850_FC_NONE));
    QCOMPARE(error, IED_ERROR_ACCESS);
}

void TestVellocMmsClient::closedPort()
{
    // Listening on port 0 lets the system choose a free port. Closing the probe leaves a port
    // number on which nobody listens. The number has to be taken before close(), after which
    // serverPort() returns 0.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    IedConnection c;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(c.connect(QStringLiteral("127.0.0.1"), port), IED_ERROR_REFUSED);
    // Refused at once, not after the connect time-out (10 s).
    QVERIFY(clock.elapsed() < 5000);
    IedClientError error = IED_ERROR_OK;
    // A call on a connection that was never established ends with IED_ERROR_REFUSED as well, and
    // with an empty result.
    QVERIFY(c.getLogicalDeviceList(&error).isEmpty());
    QCOMPARE(error, IED_ERROR_REFUSED);
}

void TestVellocMmsClient::silentServer()
{
    IedConnection c;
    // The time-outs lie far apart, so that which one ended a wait does not depend on
    // how loaded the machine is.
    c.setTimeouts(20000, 300, 300);
    QCOMPARE(int(connect(c)), int(IED_ERROR_OK));
    // Switched on after connecting, so the association is up and it is the request that stays
    // unanswered.
    m_server->silent = true;
    IedClientError error = IED_ERROR_OK;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(c.getLogicalDeviceList(&error).isEmpty());
    QCOMPARE(error, IED_ERROR_TIMEOUT);
    // The lower bound shows that the client did wait its 300 ms. The upper one lies far above that
    // and still well below the 20 s of the connect time-out.
    QVERIFY(clock.elapsed() >= 300);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    // later calls fail fast, without waiting for a request time-out
    c.setTimeouts(20000, 20000, 300);
    clock.restart();
    QVERIFY(!c.readObject(&error, kProt + QStringLiteral("/PTOC1.Op.general"), IEC61850_FC_ST));
    QCOMPARE(error, IED_ERROR_REFUSED);
    QVERIFY(clock.elapsed() < 10000);
    // a server that never completes the association
    m_server->silent = false;
    QTcpServer deaf;
    QVERIFY(deaf.listen(QHostAddress::LocalHost, 0)); // accepts, never answers
    IedConnection d;
    d.setTimeouts(300, 20000, 300);
    clock.restart();
    // The system completes the TCP connection for a listening socket, so this is a time-out and
    // not a refusal as with a closed port. The connect time-out therefore has to cover the
    // association too.
    QCOMPARE(d.connect(QStringLiteral("127.0.0.1"), deaf.serverPort()), IED_ERROR_TIMEOUT);
    QVERIFY(clock.elapsed() < 10000);
}

void TestVellocMmsClient::dropMidRequest()
{
    IedConnection c;
    QCOMPARE(int(connect(c)), int(IED_ERROR_OK));
    // Set after connecting, so that the connection is lost while the client waits for its answer.
    m_server->dropOnRequest = true;
    IedClientError error = IED_ERROR_OK;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(c.getLogicalDeviceList(&error).isEmpty());
    QCOMPARE(error, IED_ERROR_REFUSED);
    // At once, not after the request time-out (5 s).
    QVERIFY(clock.elapsed() < 2500);
    QVERIFY(!c.readObject(&error, kProt + QStringLiteral("/PTOC1.Op.general"), IEC61850_FC_ST));
    QCOMPARE(error, IED_ERROR_REFUSED);
}

void TestVellocMmsClient::serviceErrors_data()
{
    QTest::addColumn<int>("errorClass");
    QTest::addColumn<bool>("reject");
    QTest::addColumn<int>("expected");
    // Access and definition errors both become IED_ERROR_ACCESS: for the caller the object cannot
    // be had either way. The reject row passes -1 as its error class, since there the flag
    // decides.
    QTest::newRow("access error") << int(MmsPdu::ErrorAccess) << false << int(IED_ERROR_ACCESS);
    QTest::newRow("undefined object") << int(MmsPdu::ErrorDefinition) << false << int(IED_ERROR_ACCESS);
    QTest::newRow("service error") << int(MmsPdu::ErrorService) << false << int(IED_ERROR_SERVICE);
    QTest::newRow("reject") << -1 << true << int(IED_ERROR_REJECTED);
}

void TestVellocMmsClient::serviceErrors()
{
    QFETCH(int, errorClass);
    QFETCH(bool, reject);
    QFETCH(int, expected);
    IedConnection c;
    QCOMPARE(int(connect(c)), int(IED_ERROR_OK));
    m_server->errorClass = errorClass;
    m_server->rejectRequests = reject;
    // Limits the failure to reads. The device list requested afterwards uses another service and
    // succeeds without the fields being reset.
    m_server->failService = MmsPdu::Read;
    IedClientError error = IED_ERROR_OK;
    QVERIFY(!c.readObject(&error, kProt + QStringLiteral("/PTOC1.Op.general"), IEC61850_FC_ST));
    QCOMPARE(int(error), expected);
    // an answered error leaves the association up
    QCOMPARE(c.getLogicalDeviceList(&error), m_model.domainNames());
    QCOMPARE(error, IED_ERROR_OK);
}

void TestVellocMmsClient::wrongInvokeIdTimesOut()
{
    IedConnection c;
    c.setTimeouts(2000, 300, 300);
    QCOMPARE(int(connect(c)), int(IED_ERROR_OK));
    // The server does answer, but under an id the client did not use. Such an answer must not be
    // taken for the reply, so the call runs into its 300 ms request time-out.
    m_server->wrongInvokeId = true;
    IedClientError error = IED_ERROR_OK;
    QVERIFY(c.getLogicalDeviceList(&error).isEmpty());
    QCOMPARE(error, IED_ERROR_TIMEOUT);
}

void TestVellocMmsClient::refusedAssociation()
{
    // Has to be set before connecting, as the association is answered within connect(). The TCP
    // connection succeeds here, yet the caller sees the same error as for a closed port.
    m_server->refuseAssociation = true;
    IedConnection c;
    QCOMPARE(connect(c), IED_ERROR_REFUSED);
    IedClientError error = IED_ERROR_OK;
    QVERIFY(c.getLogicalDeviceList(&error).isEmpty());
    QCOMPARE(error, IED_ERROR_REFUSED);
}

void TestVellocMmsClient::splitAndMergedFrames_data()
{
    QTest::addColumn<int>("splitAt");
    QTest::addColumn<bool>("merge");
    QTest::addColumn<int>("delayMs");
    // A TPKT header has 4 bytes with the length in the last two. Cut after 2 bytes, the first
    // piece does not even tell how long the frame is, and the client has to keep it until more
    // arrives. A split position of 0 means no split.
    QTest::newRow("split inside the TPKT header") << 2 << false << 0;
    QTest::newRow("split inside the PDU") << 20 << false << 0;
    QTest::newRow("an extra TPKT before each answer") << 0 << true << 0;
    QTest::newRow("both") << 15 << true << 0;
    QTest::newRow("slow answers") << 0 << false << 100;
}

void TestVellocMmsClient::splitAndMergedFrames()
{
    QFETCH(int, splitAt);
    QFETCH(bool, merge);
    QFETCH(int, delayMs);
    // Set before connecting, so that they are in force from the start of the association.
    m_server->splitAt = splitAt;
    m_server->mergeFrames = merge;
    m_server->delayMs = delayMs;
    IedConnection c;
    QCOMPARE(int(connect(c)), int(IED_ERROR_OK));
    IedClientError error = IED_ERROR_SERVICE;
    QCOMPARE(c.getLogicalDeviceList(&error), m_model.domainNames());
    const std::unique_ptr<MmsValue> value = c.readObject(&error, kProt + QStringLiteral("/MMXU1.TotW.mag.f"), IEC61850_FC_MX);
    QVERIFY(value);
    QCOMPARE(*value, *m_model.value(kProt, QStringLiteral("MMXU1$MX$TotW$mag$f")));
    c.close();
}

void TestVellocMmsClient::malformedReplyEndsAssociation()
{
    IedConnection c;
    QCOMPARE(int(connect(c)), int(IED_ERROR_OK));
    // a confirmed response whose name list holds an INTEGER
    m_server->rawAnswer = QByteArray::fromHex("A10C020101A107A00502034C4431");
    IedClientError error = IED_ERROR_OK;
    QVERIFY(c.getLogicalDeviceList(&error).isEmpty());
    // the invoke id of the raw answer is 1, the first request's: it is read and refused
    QCOMPARE(error, IED_ERROR_MALFORMED);
    // From here the server would answer properly again. The refusal that follows shows that the
    // client itself gave up the association after the malformed reply.
    m_server->rawAnswer.clear();
    QVERIFY(c.getLogicalDeviceList(&error).isEmpty());
    QCOMPARE(error, IED_ERROR_REFUSED);
}

void TestVellocMmsClient::eventLoopRunsWhileWaiting()
{
    // A 300 ms answer leaves room for up to about 15 ticks of the 20 ms timer. Asking for 5
    // tolerates a loaded machine, while a wait that blocked the event loop would give none.
    m_server->delayMs = 300;
    IedConnection c;
    QCOMPARE(int(connect(c)), int(IED_ERROR_OK));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(20);
    IedClientError error = IED_ERROR_SERVICE;
    QCOMPARE(c.getLogicalDeviceList(&error), m_model.domainNames());
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
}

void TestVellocMmsClient::closeAndDestroyInAnyState()
{
    {
        // Closing without ever having connected, and closing twice, must both return without
        // effect.
        IedConnection never;
        never.close();
        never.close();
    }
    {
        IedConnection open;
        QCOMPARE(int(connect(open)), int(IED_ERROR_OK));
        open.close();
        open.close();
        IedClientError error = IED_ERROR_OK;
        QVERIFY(open.getLogicalDeviceList(&error).isEmpty());
        QCOMPARE(error, IED_ERROR_REFUSED);
        // and connect again on the same object
        QCOMPARE(int(connect(open)), int(IED_ERROR_OK));
        QCOMPARE(open.getLogicalDeviceList(&error), m_model.domainNames());
    }
    {
        IedConnection dropped;
        QCOMPARE(int(connect(dropped)), int(IED_ERROR_OK));
        m_server->dropOnRequest = true;
        IedClientError error = IED_ERROR_OK;
        dropped.getLogicalDeviceList(&error);
        dropped.close();
        // The blocks below connect to the same server, so the field has to be put back before they
        // run.
        m_server->dropOnRequest = false;
    }
    {
        // destroyed while associated, without closing
        auto associated = std::make_unique<IedConnection>();
        QCOMPARE(int(connect(*associated)), int(IED_ERROR_OK));
        associated.reset();
    }
    {
        // closing a connection to a server that stopped answering takes the close time-out at most
        IedConnection c;
        // The close time-out is the short one. If close() waited by either of the others, it would
        // take 20 s and break the 10 s limit.
        c.setTimeouts(20000, 20000, 200);
        QCOMPARE(int(connect(c)), int(IED_ERROR_OK));
        m_server->silent = true;
        QElapsedTimer clock;
        clock.start();
        c.close();
        QVERIFY(clock.elapsed() < 10000);
    }
}

// The guiless main creates a QCoreApplication, which gives sockets and timers their event loop
// without needing a display. The moc output is included below because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TestVellocMmsClient)
#include "tst_velloc_mmsclient.moc"
