// MMS, ACSE, presentation, session and transport PDUs against vectors worked out
// by hand from the ASN.1 of ISO 9506-2, ISO 8650, ISO 8823, ISO 8327, ISO 8073
// and RFC 1006. Each vector's derivation stands beside it.

#include "mmsclient/acseassociation.h"
#include "mmsclient/berwriter.h"
#include "mmsclient/isopresentation.h"
#include "mmsclient/isosession.h"
#include "mmsclient/isotransport.h"
#include "mmsclient/mmspdu.h"

#include <QtTest>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

MmsPdu::Message decoded(const QByteArray &pdu)
{
    MmsPdu::Message m;
    if (!MmsPdu::decode(pdu, &m))
        m.kind = MmsPdu::Kind::Unknown;
    return m;
}

} // namespace

class TestVellocMmsPdu : public QObject
{
    Q_OBJECT

private slots:
    void requests_data();
    void requests();
    void nameListResponses();
    void readResponses();
    void accessAttributesResponse();
    void namedVariableListResponse();
    void namedVariableListWithArrayElements();
    void alternateAccessRefused_data();
    void alternateAccessRefused();
    void errorsAndRejects();
    void initiateAndConclude();
    void serverSideRoundTrip();
    void malformedPdusRefused_data();
    void malformedPdusRefused();
    void transportFrames();
    void transportReassembly();
    void sessionLengths();
    void presentationAndAcse();
};

void TestVellocMmsPdu::requests_data()
{
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<QByteArray>("expected");
    // Confirmed-RequestPDU A0 { invokeID 02 01 01, getNameList [1] A1 { objectClass [0] A0 { basicObjectClass
    // [0] 80 01 09 (domain) }, objectScope [1] A1 { vmdSpecific [0] NULL 80 00 } } }
    QTest::newRow("GetNameList of domains")
        << MmsPdu::confirmedRequest(1, MmsPdu::getNameListRequest(MmsPdu::Domain, QString(), QString()))
        << hex("A0 0E 02 01 01 A1 09 A0 03 80 01 09 A1 02 80 00");
    // objectClass namedVariable (0); objectScope domainSpecific [1] Identifier "LD1" (81 03);
    // continueAfter [2] Identifier "LLN0" (82 04): 5 + 7 + 6 = 18 octets.
    QTest::newRow("GetNameList of a domain's variables, continued")
        << MmsPdu::confirmedRequest(4, MmsPdu::getNameListRequest(MmsPdu::NamedVariable, QStringLiteral("LD1"),
                                                                  QStringLiteral("LLN0")))
        << hex("A0 17 02 01 04 A1 12 A0 03 80 01 00 A1 05 81 03 4C 44 31 82 04 4C 4C 4E 30");
    // read [4] A4 { variableAccessSpecification [1] A1 { listOfVariable [0] A0 { SEQUENCE 30 {
    // variableSpecification: name [0] A0 { domain-specific [1] A1 { "IED1LD0" 1A 07, "LLN0$ST$Mod$stVal"
    // 1A 11 } } } } } }: 9 + 19 = 28 (1C), then 1E, 20, 22, 24, 26; with the invoke id 2B.
    QTest::newRow("Read")
        << MmsPdu::confirmedRequest(5, MmsPdu::readRequest({QStringLiteral("IED1LD0"), QStringLiteral("LLN0$ST$Mod$stVal")}))
        << hex("A0 2B 02 01 05 A4 26 A1 24 A0 22 30 20 A0 1E A1 1C 1A 07 49 45 44 31 4C 44 30"
               "1A 11 4C 4C 4E 30 24 53 54 24 4D 6F 64 24 73 74 56 61 6C");
    // An array element's component: the list entry 30 { name [0] A0 { "LD1", "LN$MX$HA$phsAHar" }, alternate
    // access [5] A5 { selectAlternateAccess [0] A0 { index [1] 81 01 03, AlternateAccess 30 { selectAccess
    // component [1] 81 04 "cVal" } } } }
    QTest::newRow("Read of an array element's component")
        << MmsPdu::confirmedRequest(5, MmsPdu::readRequest({QStringLiteral("LD1"), QStringLiteral("LN$MX$HA$phsAHar"),
                                                            {MmsAccessStep::element(3), MmsAccessStep::member("cVal")}}))
        << hex("A0 35 02 01 05 A4 30 A1 2E A0 2C 30 2A A0 19 A1 17 1A 03 4C 44 31"
               "1A 10 4C 4E 24 4D 58 24 48 41 24 70 68 73 41 48 61 72"
               "A5 0D A0 0B 81 01 03 30 06 81 04 63 56 61 6C");
    // getVariableAccessAttributes [6] A6 { name [0] A0 { domain-specific A1 { "LD1", "LLN0" } } }
    QTest::newRow("GetVariableAccessAttributes")
        << MmsPdu::confirmedRequest(2, MmsPdu::getVariableAccessAttributesRequest({QStringLiteral("LD1"), QStringLiteral("LLN0")}))
        << hex("A0 14 02 01 02 A6 0F A0 0D A1 0B 1A 03 4C 44 31 1A 04 4C 4C 4E 30");
    // getNamedVariableListAttributes [12] AC, explicit around the ObjectName CHOICE
    QTest::newRow("GetNamedVariableListAttributes")
        << MmsPdu::confirmedRequest(3, MmsPdu::getNamedVariableListAttributesRequest({QStringLiteral("LD1"), QStringLiteral("LLN0$ds1")}))
        << hex("A0 16 02 01 03 AC 11 A1 0F 1A 03 4C 44 31 1A 08 4C 4C 4E 30 24 64 73 31");
    // conclude-RequestPDU [11] IMPLICIT NULL
    QTest::newRow("Conclude") << MmsPdu::concludeRequest() << hex("8B 00");
    // invoke ids above 127 take a leading zero octet
    QTest::newRow("invoke id 200")
        << MmsPdu::confirmedRequest(200, MmsPdu::getNameListRequest(MmsPdu::Domain, QString(), QString()))
        << hex("A0 0F 02 02 00 C8 A1 09 A0 03 80 01 09 A1 02 80 00");
}

void TestVellocMmsPdu::requests()
{
    QFETCH(QByteArray, pdu);
    QFETCH(QByteArray, expected);
    QCOMPARE(pdu.toHex(' '), expected.toHex(' '));
}

void TestVellocMmsPdu::nameListResponses()
{
    // getNameList [1] { listOfIdentifier [0] A0 { "LD1", "LD2" }, moreFollows [1] 81 01 00 }
    MmsPdu::Message m = decoded(hex("A1 14 02 01 01 A1 0F A0 0A 1A 03 4C 44 31 1A 03 4C 44 32 81 01 00"));
    QCOMPARE(int(m.kind), int(MmsPdu::Kind::ConfirmedResponse));
    QCOMPARE(m.invokeId, 1u);
    QStringList names;
    bool more = true;
    QVERIFY(MmsPdu::decodeGetNameListResponse(m, &names, &more));
    QCOMPARE(names, (QStringList {QStringLiteral("LD1"), QStringLiteral("LD2")}));
    QVERIFY(!more);
    // moreFollows left out: it is TRUE by default
    m = decoded(hex("A1 11 02 01 01 A1 0C A0 0A 1A 03 4C 44 31 1A 03 4C 44 32"));
    QVERIFY(MmsPdu::decodeGetNameListResponse(m, &names, &more));
    QVERIFY(more);
    // the encoder writes the same bytes
    QCOMPARE(MmsPdu::confirmedResponse(1, MmsPdu::getNameListResponse({QStringLiteral("LD1"), QStringLiteral("LD2")}, false)),
             hex("A1 14 02 01 01 A1 0F A0 0A 1A 03 4C 44 31 1A 03 4C 44 32 81 01 00"));
}

void TestVellocMmsPdu::readResponses()
{
    // read [4] { listOfAccessResult [1] A1 { floating-point 87 05 08 3F 80 00 00 } }
    MmsPdu::Message m = decoded(hex("A1 0E 02 01 05 A4 09 A1 07 87 05 08 3F 80 00 00"));
    std::vector<MmsValue> results;
    QVERIFY(MmsPdu::decodeReadResponse(m, &results));
    QCOMPARE(int(results.size()), 1);
    QCOMPARE(results.front(), MmsValue::floatingPoint(1.0, false));
    // failure [0] IMPLICIT DataAccessError 10 (object-non-existent)
    m = decoded(hex("A1 0A 02 01 05 A4 05 A1 03 80 01 0A"));
    QVERIFY(MmsPdu::decodeReadResponse(m, &results));
    QCOMPARE(results.front().type(), MMS_DATA_ACCESS_ERROR);
    QCOMPARE(results.front().errorCode(), 10);
    QCOMPARE(MmsPdu::confirmedResponse(5, MmsPdu::readResponse({MmsValue::accessError(10)})),
             hex("A1 0A 02 01 05 A4 05 A1 03 80 01 0A"));
}

void TestVellocMmsPdu::accessAttributesResponse()
{
    // getVariableAccessAttributes [6] { mmsDeletable [0] 80 01 00, typeSpecification [2] A2 { structure [2] A2 {
    // components [1] A1 { SEQUENCE 30 { componentName [0] 80 05 "stVal", componentType [1] A1 { integer [5] 85 01 08 } } } } } }
    const QByteArray bytes = hex("A1 1C 02 01 02 A6 17 80 01 00 A2 12 A2 10 A1 0E 30 0C 80 05 73 74 56 61 6C A1 03 85 01 08");
    MmsVariableSpecification spec;
    QVERIFY(MmsPdu::decodeGetVariableAccessAttributesResponse(decoded(bytes), &spec));
    QCOMPARE(spec.type(), MMS_STRUCTURE);
    QCOMPARE(spec.getSize(), 1);
    QCOMPARE(spec.getChildSpecificationByIndex(0)->name(), QStringLiteral("stVal"));
    QCOMPARE(spec.getChildSpecificationByIndex(0)->type(), MMS_INTEGER);
    QCOMPARE(MmsPdu::confirmedResponse(2, MmsPdu::getVariableAccessAttributesResponse(spec)), bytes);
}

void TestVellocMmsPdu::namedVariableListResponse()
{
    // getNamedVariableListAttributes [12] { mmsDeletable 80 01 00, listOfVariable [1] A1 { 30 { name [0] A0 {
    // domain-specific A1 { "LD1", "LLN0$ST$Mod$stVal" } } } } }
    const QByteArray bytes = hex("A1 28 02 01 03 AC 23 80 01 00 A1 1E 30 1C A0 1A A1 18 1A 03 4C 44 31"
                                 "1A 11 4C 4C 4E 30 24 53 54 24 4D 6F 64 24 73 74 56 61 6C");
    bool deletable = true;
    QList<MmsObjectName> variables;
    QVERIFY(MmsPdu::decodeGetNamedVariableListAttributesResponse(decoded(bytes), &deletable, &variables));
    QVERIFY(!deletable);
    QCOMPARE(variables.size(), 1);
    QCOMPARE(variables.first().domain, QStringLiteral("LD1"));
    QCOMPARE(variables.first().item, QStringLiteral("LLN0$ST$Mod$stVal"));
    QCOMPARE(MmsPdu::confirmedResponse(3, MmsPdu::getNamedVariableListAttributesResponse(false, variables)), bytes);
}

void TestVellocMmsPdu::namedVariableListWithArrayElements()
{
    // Two members of one array: element 3 (selectAccess index [2] 82 01 03), and element 5's cVal.mag
    // (selectAlternateAccess [0] { index [1] 81 01 05, 30 { selectAlternateAccess [0] { component [0]
    // 80 04 "cVal", 30 { selectAccess component [1] 81 03 "mag" } } } }).
    const QByteArray name = hex("A0 19 A1 17 1A 03 4C 44 31 1A 10 4C 4E 24 4D 58 24 48 41 24 70 68 73 41 48 61 72");
    const QByteArray bytes = hex("A1 61 02 01 03 AC 5C 80 01 00 A1 57") + hex("30 20") + name + hex("A5 03 82 01 03")
                             + hex("30 33") + name
                             + hex("A5 16 A0 14 81 01 05 30 0F A0 0D 80 04 63 56 61 6C 30 05 81 03 6D 61 67");
    bool deletable = true;
    QList<MmsObjectName> variables;
    QVERIFY(MmsPdu::decodeGetNamedVariableListAttributesResponse(decoded(bytes), &deletable, &variables));
    QCOMPARE(variables.size(), 2);
    QCOMPARE(variables.at(0).item, QStringLiteral("LN$MX$HA$phsAHar"));
    QVERIFY(variables.at(0).alternateAccess == QList<MmsAccessStep>({MmsAccessStep::element(3)}));
    QVERIFY(variables.at(1).alternateAccess
            == QList<MmsAccessStep>(
                {MmsAccessStep::element(5), MmsAccessStep::member("cVal"), MmsAccessStep::member("mag")}));
    QVERIFY(!(variables.at(0) == variables.at(1)));
    QCOMPARE(MmsPdu::confirmedResponse(3, MmsPdu::getNamedVariableListAttributesResponse(false, variables)), bytes);
}

void TestVellocMmsPdu::alternateAccessRefused_data()
{
    QTest::addColumn<QByteArray>("access");
    // Selections that name no single element, or are cut short.
    QTest::newRow("index range") << hex("A5 08 A3 06 80 01 01 81 01 02");
    QTest::newRow("all elements") << hex("A5 02 84 00");
    QTest::newRow("named") << hex("A5 08 A5 06 80 01 61 82 01 03");
    QTest::newRow("two selections") << hex("A5 06 82 01 03 82 01 04");
    QTest::newRow("nothing selected") << hex("A5 00");
    QTest::newRow("no inner access") << hex("A5 05 A0 03 81 01 03");
    QTest::newRow("empty component") << hex("A5 02 81 00");
    QTest::newRow("index of five octets") << hex("A5 07 82 05 01 00 00 00 00");
    QTest::newRow("something after it") << hex("A5 03 82 01 03 80 00");
}

void TestVellocMmsPdu::alternateAccessRefused()
{
    QFETCH(QByteArray, access);
    const QByteArray name = hex("A0 0D A1 0B 1A 03 4C 44 31 1A 04 4C 4C 4E 30");
    const QByteArray entry = BerWriter::element(0x30, name + access);
    const QByteArray service = BerWriter::element(0xAC, hex("80 01 00") + BerWriter::element(0xA1, entry));
    bool deletable = false;
    QList<MmsObjectName> variables;
    QVERIFY(!MmsPdu::decodeGetNamedVariableListAttributesResponse(
        decoded(MmsPdu::confirmedResponse(3, service)), &deletable, &variables));
}

void TestVellocMmsPdu::errorsAndRejects()
{
    // Confirmed-ErrorPDU [2] { invokeID [0] 80 01 07, serviceError [2] A2 { errorClass [0] A0 { access [7] 87 01 02 } } }
    const QByteArray error = hex("A2 0A 80 01 07 A2 05 A0 03 87 01 02");
    MmsPdu::Message m = decoded(error);
    QCOMPARE(int(m.kind), int(MmsPdu::Kind::ConfirmedError));
    QCOMPARE(m.invokeId, 7u);
    QCOMPARE(m.errorClass, 7);
    QCOMPARE(m.errorCode, 2);
    QCOMPARE(MmsPdu::confirmedError(7, MmsPdu::ErrorAccess, 2), error);
    // RejectPDU [4] { originalInvokeID [0] 80 01 03, confirmed-requestPDU [1] 81 01 01 }
    m = decoded(hex("A4 06 80 01 03 81 01 01"));
    QCOMPARE(int(m.kind), int(MmsPdu::Kind::Reject));
    QCOMPARE(m.invokeId, 3u);
    QCOMPARE(MmsPdu::reject(3, 1), hex("A4 06 80 01 03 81 01 01"));
}

void TestVellocMmsPdu::initiateAndConclude()
{
    // initiate-ResponsePDU [9] { localDetailCalled [0] 80 02 03 E8 (1000), ... }
    MmsPdu::Message m = decoded(MmsPdu::initiateResponse(1000));
    QCOMPARE(int(m.kind), int(MmsPdu::Kind::InitiateResponse));
    QCOMPARE(m.pduSize, 1000);
    // initiate-RequestPDU [8] { localDetailCalling 80 03 00 FD E8, maxServOutstandingCalling 81 01 05, ...Called
    // 82 01 05, dataStructureNestingLevel 83 01 0A, mmsInitRequestDetail A4 16 { version 80 01 01,
    // parameterCBB 81 03 05 F1 00, servicesSupportedCalling 82 0C 03 4A 08 00.. (getNameList, read,
    // getVariableAccessAttributes, getNamedVariableListAttributes of 85 bits) } }: 5 + 3 + 3 + 3 + 24 = 38
    QCOMPARE(MmsPdu::initiateRequest(65000),
             hex("A8 26 80 03 00 FD E8 81 01 05 82 01 05 83 01 0A A4 16 80 01 01 81 03 05 F1 00"
                 "82 0C 03 4A 08 00 00 00 00 00 00 00 00 00"));
    QCOMPARE(int(decoded(hex("8C 00")).kind), int(MmsPdu::Kind::ConcludeResponse));
}

void TestVellocMmsPdu::serverSideRoundTrip()
{
    int objectClass = -1;
    QString domain;
    QString after;
    QVERIFY(MmsPdu::decodeGetNameListRequest(
        decoded(MmsPdu::confirmedRequest(4, MmsPdu::getNameListRequest(MmsPdu::NamedVariable, QStringLiteral("LD1"),
                                                                       QStringLiteral("LLN0")))),
        &objectClass, &domain, &after));
    QCOMPARE(objectClass, int(MmsPdu::NamedVariable));
    QCOMPARE(domain, QStringLiteral("LD1"));
    QCOMPARE(after, QStringLiteral("LLN0"));
    const MmsObjectName name {QStringLiteral("LD1"), QStringLiteral("LLN0$ST$Mod")};
    MmsObjectName back;
    QVERIFY(MmsPdu::decodeObjectNameRequest(decoded(MmsPdu::confirmedRequest(1, MmsPdu::readRequest(name))), &back));
    QVERIFY(back == name);
    QVERIFY(MmsPdu::decodeObjectNameRequest(
        decoded(MmsPdu::confirmedRequest(1, MmsPdu::getVariableAccessAttributesRequest(name))), &back));
    QVERIFY(back == name);
    QVERIFY(MmsPdu::decodeObjectNameRequest(
        decoded(MmsPdu::confirmedRequest(1, MmsPdu::getNamedVariableListAttributesRequest(name))), &back));
    QVERIFY(back == name);
    // A read of an array element keeps its alternate access.
    const MmsObjectName element {QStringLiteral("LD1"), QStringLiteral("LN$MX$HA$phsAHar"),
                                 {MmsAccessStep::element(7), MmsAccessStep::member("q")}};
    QVERIFY(MmsPdu::decodeObjectNameRequest(decoded(MmsPdu::confirmedRequest(1, MmsPdu::readRequest(element))), &back));
    QVERIFY(back == element);
}

void TestVellocMmsPdu::malformedPdusRefused_data()
{
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<int>("service");
    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("unknown PDU tag") << hex("A5 00") << -1;
    QTest::newRow("truncated") << hex("A1 14 02 01 01 A1 0F A0 0A 1A 03 4C") << -1;
    QTest::newRow("trailing bytes") << hex("8C 00 00") << -1;
    QTest::newRow("response without invoke id") << hex("A1 02 A1 00") << -1;
    QTest::newRow("response without service") << hex("A1 03 02 01 01") << -1;
    QTest::newRow("indefinite length") << hex("A1 80 02 01 01 00 00") << -1;
    QTest::newRow("name that is no identifier") << hex("A1 0C 02 01 01 A1 07 A0 05 02 03 4C 44 31") << int(MmsPdu::GetNameList);
    QTest::newRow("name list missing") << hex("A1 08 02 01 01 A1 03 81 01 00") << int(MmsPdu::GetNameList);
    QTest::newRow("read result of unknown tag") << hex("A1 0C 02 01 05 A4 07 A1 05 8E 03 02 FF FF") << int(MmsPdu::Read);
    QTest::newRow("type by name") << hex("A1 10 02 01 02 A6 0B 80 01 00 A2 06 A0 04 80 02 54 31") << int(MmsPdu::GetVariableAccessAttributes);
    QTest::newRow("variable without name") << hex("A1 0C 02 01 03 AC 07 80 01 00 A1 02 30 00") << int(MmsPdu::GetNamedVariableListAttributes);
}

void TestVellocMmsPdu::malformedPdusRefused()
{
    QFETCH(QByteArray, pdu);
    QFETCH(int, service);
    MmsPdu::Message m;
    if (service < 0) {
        QVERIFY(!MmsPdu::decode(pdu, &m));
        return;
    }
    QVERIFY(MmsPdu::decode(pdu, &m));
    QStringList names;
    bool flag = false;
    std::vector<MmsValue> values;
    MmsVariableSpecification spec;
    QList<MmsObjectName> variables;
    switch (service) {
    case MmsPdu::GetNameList: QVERIFY(!MmsPdu::decodeGetNameListResponse(m, &names, &flag)); break;
    case MmsPdu::Read: QVERIFY(!MmsPdu::decodeReadResponse(m, &values)); break;
    case MmsPdu::GetVariableAccessAttributes: QVERIFY(!MmsPdu::decodeGetVariableAccessAttributesResponse(m, &spec)); break;
    default: QVERIFY(!MmsPdu::decodeGetNamedVariableListAttributesResponse(m, &flag, &variables)); break;
    }
}

void TestVellocMmsPdu::transportFrames()
{
    // TPKT 03 00 00 16; COTP CR: LI 11, E0, dst-ref 0000, src-ref 0001, class 0, tpdu-size C0 01 0A (1024),
    // calling TSAP C1 02 00 01, called TSAP C2 02 00 01
    QCOMPARE(IsoTransport::connectRequest(1), hex("03 00 00 16 11 E0 00 00 00 01 00 C0 01 0A C1 02 00 01 C2 02 00 01"));
    // DT: LI 02, F0, EOT 80
    QCOMPARE(IsoTransport::dataFrames(hex("8B 00")), hex("03 00 00 09 02 F0 80 8B 00"));
    // A 3000-octet TSDU in TPDUs of 1024 octets (header included): 1021 + 1021 + 958 data octets,
    // TPKTs of 1028, 1028 and 965 octets, only the last with EOT.
    const QByteArray big(3000, 'x');
    const QByteArray frames = IsoTransport::dataFrames(big);
    QCOMPARE(frames.size(), 3000 + 3 * 7);
    QCOMPARE(frames.mid(0, 7), hex("03 00 04 04 02 F0 00"));
    QCOMPARE(frames.mid(1028, 7), hex("03 00 04 04 02 F0 00"));
    QCOMPARE(frames.mid(2056, 7), hex("03 00 03 C5 02 F0 80"));
}

void TestVellocMmsPdu::transportReassembly()
{
    IsoTransport transport;
    IsoTransport::Tpdu tpdu;
    // two TPKTs in one read
    transport.append(IsoTransport::dataFrames(hex("8C 00")) + IsoTransport::connectConfirm(1, 2, 0x09));
    QVERIFY(transport.next(&tpdu));
    QCOMPARE(int(tpdu.kind), int(IsoTransport::Kind::Data));
    QCOMPARE(tpdu.tsdu, hex("8C 00"));
    QVERIFY(transport.next(&tpdu));
    QCOMPARE(int(tpdu.kind), int(IsoTransport::Kind::ConnectConfirm));
    QCOMPARE(tpdu.tpduSizeCode, quint8(0x09));
    QVERIFY(!transport.next(&tpdu));
    // one TPKT split across reads, a TSDU in three TPDUs
    const QByteArray big(2500, 'y');
    const QByteArray frames = IsoTransport::dataFrames(big);
    for (int i = 0; i < frames.size(); i += 700) {
        transport.append(frames.mid(i, 700));
        if (i + 700 < frames.size())
            QVERIFY(!transport.next(&tpdu));
    }
    QVERIFY(transport.next(&tpdu));
    QCOMPARE(tpdu.tsdu, big);
    QVERIFY(!transport.hasError());
    // a TSDU larger than allowed, and a frame that is no TPKT, break the stream
    transport.setMaxTsduSize(2000);
    transport.append(frames);
    QVERIFY(!transport.next(&tpdu));
    QVERIFY(transport.hasError());
    IsoTransport other;
    other.append(hex("04 00 00 09 02 F0 80 8C 00"));
    QVERIFY(!other.next(&tpdu));
    QVERIFY(other.hasError());
}

void TestVellocMmsPdu::sessionLengths()
{
    // Data transfer: give tokens (01 00) and data transfer (01 00), then the user data.
    QCOMPARE(IsoSession::data(hex("61 00")), hex("01 00 01 00 61 00"));
    // Connect with 300 octets of user data: its length and the SPDU's take FF + two octets.
    const QByteArray user(300, 'u');
    const QByteArray cn = IsoSession::connect(user);
    QCOMPARE(quint8(cn.at(0)), quint8(13));
    QCOMPARE(quint8(cn.at(1)), quint8(0xFF));
    QVERIFY(cn.contains(hex("C1 FF 01 2C")));
    IsoSession::Spdu spdu;
    QVERIFY(IsoSession::decode(cn, &spdu));
    QCOMPARE(int(spdu.kind), int(IsoSession::Kind::Connect));
    QCOMPARE(spdu.userData, user);
    QVERIFY(IsoSession::decode(IsoSession::accept(hex("31 00")), &spdu));
    QCOMPARE(int(spdu.kind), int(IsoSession::Kind::Accept));
    QCOMPARE(spdu.userData, hex("31 00"));
    QVERIFY(IsoSession::decode(hex("01 00 01 00 61 00"), &spdu));
    QCOMPARE(int(spdu.kind), int(IsoSession::Kind::Data));
    QCOMPARE(spdu.userData, hex("61 00"));
    // lengths past the end, and unknown SPDUs
    QVERIFY(!IsoSession::decode(hex("0D 10 05"), &spdu));
    QVERIFY(!IsoSession::decode(hex("0D FF 01"), &spdu));
    QVERIFY(!IsoSession::decode(hex("07 00"), &spdu));
}

void TestVellocMmsPdu::presentationAndAcse()
{
    // The MMS PDU crosses ACSE and presentation unchanged.
    const QByteArray initiate = MmsPdu::initiateRequest(65000);
    const QByteArray cp = IsoPresentation::connectRequest(AcseAssociation::request(initiate));
    // CP-type SET 31 { mode-selector A0 03 80 01 01, normal-mode-parameters A2 { calling 81 04 00 00 00 01,
    // called 82 04 00 00 00 01, context list A4 23 { 30 0F { 02 01 01, ACSE 06 04 52 01 00 01, 30 04 06 02 51 01 },
    // 30 10 { 02 01 03, MMS 06 05 28 CA 22 02 01, 30 04 06 02 51 01 } }, user data 61 ... } }
    QVERIFY(cp.contains(hex("A0 03 80 01 01")));
    QVERIFY(cp.contains(hex("81 04 00 00 00 01 82 04 00 00 00 01 A4 23 30 0F 02 01 01 06 04 52 01 00 01 30 04 06 02 51 01"
                            "30 10 02 01 03 06 05 28 CA 22 02 01 30 04 06 02 51 01")));
    IsoPresentation::Ppdu ppdu;
    QVERIFY(IsoPresentation::decodeConnect(cp, &ppdu));
    QCOMPARE(ppdu.contextId, int(IsoPresentation::AcseContext));
    AcseAssociation::Apdu apdu;
    QVERIFY(AcseAssociation::decode(ppdu.pdu, &apdu));
    QCOMPARE(int(apdu.kind), int(AcseAssociation::Kind::Request));
    QCOMPARE(apdu.userInformation, initiate);
    // AARQ: application context 1.0.9506.2.3
    QVERIFY(ppdu.pdu.contains(hex("A1 07 06 05 28 CA 22 02 03")));

    // An association refused by the called side: AARE result 1.
    QVERIFY(AcseAssociation::decode(AcseAssociation::response(AcseAssociation::RejectedPermanent, QByteArray()), &apdu));
    QCOMPARE(int(apdu.kind), int(AcseAssociation::Kind::Response));
    QCOMPARE(apdu.result, int(AcseAssociation::RejectedPermanent));
    // A CPA that refuses a context carries no association.
    const QByteArray refused = hex("31 1E A0 03 80 01 01 A2 17 83 04 00 00 00 01 A5 0F 30 07 80 01 00 81 02 51 01 30 04 80 02 00 02");
    QVERIFY(!IsoPresentation::decodeConnect(refused, &ppdu));
    // Data: fully-encoded-data 61 { PDV-list 30 { context 02 01 03, single-ASN1-type A0 { PDU } } }
    QCOMPARE(IsoPresentation::userData(3, hex("8B 00")), hex("61 09 30 07 02 01 03 A0 02 8B 00"));
    QVERIFY(IsoPresentation::decodeUserData(hex("61 09 30 07 02 01 03 A0 02 8B 00"), &ppdu));
    QCOMPARE(ppdu.contextId, 3);
    QCOMPARE(ppdu.pdu, hex("8B 00"));
    QCOMPARE(AcseAssociation::releaseRequest(), hex("62 03 80 01 00"));
}

QTEST_GUILESS_MAIN(TestVellocMmsPdu)
#include "tst_velloc_mmspdu.moc"
