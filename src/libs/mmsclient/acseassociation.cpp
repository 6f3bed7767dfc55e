/*
 * Builds and reads the ACSE layer that wraps MMS PDUs when an association is opened, released or
 * aborted. The builders nest BerWriter elements from the inside out, because each length is known
 * only once its contents are complete. decode() goes the other way with BerReader, turning the
 * outer identifier into a Kind and picking out the result and the MMS PDU. No state is kept
 * between calls.
 */
#include "mmsclient/acseassociation.h"

#include "mmsclient/berreader.h"
#include "mmsclient/berwriter.h"
#include "mmsclient/isopresentation.h"

#include <QList>

namespace {

// Encodes as 28 CA 22 02 03: the first two arcs share one octet (1 * 40 + 0 = 40), and 9506 = 74 *
// 128 + 34 takes two.
const QList<quint32> kMmsApplicationContext {1, 0, 9506, 2, 3};

QByteArray contextName()
{
    return BerWriter::element(0xA1, BerWriter::objectIdentifier(0x06, kMmsApplicationContext));
}

// user-information [30]: one EXTERNAL in the MMS presentation context.
QByteArray userInformation(const QByteArray &mmsPdu)
{
    QByteArray external = BerWriter::integer(0x02, IsoPresentation::MmsContext);
    external.append(BerWriter::element(0xA0, mmsPdu));
    return BerWriter::element(0xBE, BerWriter::element(0x28, external));
}

// Only the first EXTERNAL is looked at, and parts ahead of its [0] element are passed over. False
// means that no PDU was found or the nesting is broken.
bool readUserInformation(BerReader &fields, const BerElement &e, QByteArray *out)
{
    BerReader info = fields.enter(e);
    BerElement external;
    if (!info.next(&external) || !external.is(0x28))
        return false;
    BerReader parts = info.enter(external);
    BerElement part;
    while (parts.next(&part)) {
        if (part.is(0xA0)) {
            *out = part.bytes();
            return true;
        }
    }
    return false;
}

} // namespace

QByteArray AcseAssociation::request(const QByteArray &mmsPdu)
{
    QByteArray fields = contextName();
    fields.append(userInformation(mmsPdu));
    return BerWriter::element(0x60, fields);
}

QByteArray AcseAssociation::response(int result, const QByteArray &mmsPdu)
{
    QByteArray fields = contextName();
    fields.append(BerWriter::element(0xA2, BerWriter::integer(0x02, result)));
    fields.append(BerWriter::element(0xA3, BerWriter::element(0xA1, BerWriter::integer(0x02, 0))));
    // An empty PDU leaves the whole user-information field out, whereas request() writes it in
    // every case.
    if (!mmsPdu.isEmpty())
        fields.append(userInformation(mmsPdu));
    return BerWriter::element(0x61, fields);
}

QByteArray AcseAssociation::releaseRequest()
{
    return BerWriter::element(0x62, BerWriter::integer(0x80, 0));
}

QByteArray AcseAssociation::releaseResponse()
{
    return BerWriter::element(0x63, BerWriter::integer(0x80, 0));
}

QByteArray AcseAssociation::abort()
{
    return BerWriter::element(0x64, BerWriter::integer(0x80, 1));
}

// The caller's apdu is written only on success. Unknown fields are skipped, but a response without
// a result field is refused, as its default would read as Accepted.
bool AcseAssociation::decode(const QByteArray &bytes, Apdu *apdu)
{
    BerReader top(bytes);
    BerElement e;
    if (!top.next(&e))
        return false;
    Apdu out;
    switch (e.identifier) {
    case 0x60: out.kind = Kind::Request; break;
    case 0x61: out.kind = Kind::Response; break;
    case 0x62: out.kind = Kind::ReleaseRequest; break;
    case 0x63: out.kind = Kind::ReleaseResponse; break;
    case 0x64: out.kind = Kind::Abort; break;
    default: return false;
    }
    BerReader fields = top.enter(e);
    BerElement field;
    bool haveResult = false;
    while (fields.next(&field)) {
        if (field.is(0xA2) && out.kind == Kind::Response) {
            BerReader r = fields.enter(field);
            BerElement value;
            qint64 result = 0;
            if (!r.next(&value) || !value.is(0x02) || !BerReader::toInteger(value, &result))
                return false;
            out.result = int(result);
            haveResult = true;
        } else if (field.is(0xBE)) {
            if (!readUserInformation(fields, field, &out.userInformation))
                return false;
        }
    }
    // next() returns false both at the end and on a fault, so the error flag has to be checked
    // after the loop.
    if (fields.hasError() || (out.kind == Kind::Response && !haveResult))
        return false;
    *apdu = out;
    return true;
}
