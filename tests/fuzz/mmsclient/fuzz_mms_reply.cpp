// Feeds arbitrary bytes to every decoder a server's reply goes through: the
// transport stream, session, presentation, ACSE, and the MMS PDU with each
// service's response and the values and types inside.

#include "mmsclient/acseassociation.h"
#include "mmsclient/berreader.h"
#include "mmsclient/isopresentation.h"
#include "mmsclient/isosession.h"
#include "mmsclient/isotransport.h"
#include "mmsclient/mmspdu.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void decodeMms(const QByteArray &bytes)
{
    MmsPdu::Message m;
    if (!MmsPdu::decode(bytes, &m))
        return;
    QStringList names;
    bool flag = false;
    std::vector<MmsValue> values;
    MmsVariableSpecification spec;
    QList<MmsObjectName> variables;
    MmsPdu::decodeGetNameListResponse(m, &names, &flag);
    if (MmsPdu::decodeReadResponse(m, &values))
        for (const MmsValue &v : values)
            v.printToBuffer();
    MmsPdu::decodeGetVariableAccessAttributesResponse(m, &spec);
    MmsPdu::decodeGetNamedVariableListAttributesResponse(m, &flag, &variables);
    int objectClass = 0;
    QString domain;
    QString after;
    MmsPdu::decodeGetNameListRequest(m, &objectClass, &domain, &after);
    MmsObjectName name;
    MmsPdu::decodeObjectNameRequest(m, &name);
}

void decodeUpperLayers(const QByteArray &tsdu)
{
    IsoSession::Spdu spdu;
    if (!IsoSession::decode(tsdu, &spdu))
        return;
    IsoPresentation::Ppdu ppdu;
    if (IsoPresentation::decodeConnect(spdu.userData, &ppdu) || IsoPresentation::decodeUserData(spdu.userData, &ppdu)) {
        AcseAssociation::Apdu apdu;
        if (AcseAssociation::decode(ppdu.pdu, &apdu))
            decodeMms(apdu.userInformation);
        decodeMms(ppdu.pdu);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    // The bytes as they come off the socket, in two reads.
    IsoTransport transport;
    transport.setMaxTsduSize(66000);
    transport.append(bytes.left(int(size / 2)));
    transport.append(bytes.mid(int(size / 2)));
    IsoTransport::Tpdu tpdu;
    while (transport.next(&tpdu))
        if (tpdu.kind == IsoTransport::Kind::Data)
            decodeUpperLayers(tpdu.tsdu);
    // And each layer on its own.
    decodeUpperLayers(bytes);
    decodeMms(bytes);
    return 0;
}
