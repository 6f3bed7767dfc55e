/*
 * Wraps ACSE and MMS PDUs in the presentation layer and unwraps them again, writing through
 * BerWriter and reading through BerReader. Both connect encoders build a SET from the mode
 * selector and a parameter block that ends with the output of userData(), which also serves alone
 * for data transfer. Both decoders check the outer tag and pass the [APPLICATION 1] element to
 * decodeFullyEncoded(), which yields the context id and the inner PDU. Nothing is kept between
 * calls, so the caller has to compare the context id with the layer it expects.
 */
#include "mmsclient/isopresentation.h"

#include "mmsclient/berreader.h"
#include "mmsclient/berwriter.h"

#include <QList>

namespace {

const QList<quint32> kAcseAbstractSyntax {2, 2, 1, 0, 1};
const QList<quint32> kMmsAbstractSyntax {1, 0, 9506, 2, 1};
const QList<quint32> kBasicEncoding {2, 1, 1};
const QByteArray kSelector = QByteArray::fromHex("00000001");

QByteArray normalMode()
{
    return BerWriter::element(0xA0, BerWriter::integer(0x80, 1));
}

QByteArray contextDefinition(int id, const QList<quint32> &abstractSyntax)
{
    QByteArray item = BerWriter::integer(0x02, id);
    item.append(BerWriter::objectIdentifier(0x06, abstractSyntax));
    item.append(BerWriter::element(0x30, BerWriter::objectIdentifier(0x06, kBasicEncoding)));
    return BerWriter::element(0x30, item);
}

// One entry of the result list: outcome 0, which decodeConnect() demands of every entry, and the
// transfer syntax taken for that context.
QByteArray acceptance()
{
    QByteArray result = BerWriter::integer(0x80, 0);
    result.append(BerWriter::objectIdentifier(0x81, kBasicEncoding));
    return BerWriter::element(0x30, result);
}

// fully-encoded-data [APPLICATION 1]: one PDV list with a single ASN.1 value.
bool decodeFullyEncoded(const BerElement &userData, BerReader &parent, IsoPresentation::Ppdu *out)
{
    BerReader list = parent.enter(userData);
    BerElement pdvList;
    if (!list.next(&pdvList) || !pdvList.is(0x30))
        return false;
    BerReader pdv = list.enter(pdvList);
    BerElement e;
    qint64 context = -1;
    // The context id has to come before the value: an 0xA0 element met while context is still -1
    // is refused, because its PDU could not be assigned to ACSE or MMS.
    while (pdv.next(&e)) {
        if (e.is(0x02)) {
            if (!BerReader::toInteger(e, &context))
                return false;
        } else if (e.is(0xA0)) {
            if (context < 0)
                return false;
            out->contextId = int(context);
            out->pdu = e.bytes();
            return true;
        }
        // a transfer-syntax name or octet-aligned data: not used here
    }
    return false;
}

} // namespace

QByteArray IsoPresentation::connectRequest(const QByteArray &acsePdu)
{
    QByteArray contexts = contextDefinition(AcseContext, kAcseAbstractSyntax);
    contexts.append(contextDefinition(MmsContext, kMmsAbstractSyntax));
    QByteArray parameters = BerWriter::string(0x81, kSelector);
    parameters.append(BerWriter::string(0x82, kSelector));
    parameters.append(BerWriter::element(0xA4, contexts));
    parameters.append(userData(AcseContext, acsePdu));
    QByteArray set = normalMode();
    set.append(BerWriter::element(0xA2, parameters));
    return BerWriter::element(0x31, set);
}

QByteArray IsoPresentation::connectAccept(const QByteArray &acsePdu)
{
    // Results match the offered contexts by position, so there are two, one for each definition in
    // connectRequest(). A further context there needs a further result here.
    QByteArray results = acceptance();
    results.append(acceptance());
    QByteArray parameters = BerWriter::string(0x83, kSelector);
    parameters.append(BerWriter::element(0xA5, results));
    parameters.append(userData(AcseContext, acsePdu));
    QByteArray set = normalMode();
    set.append(BerWriter::element(0xA2, parameters));
    return BerWriter::element(0x31, set);
}

QByteArray IsoPresentation::userData(int contextId, const QByteArray &pdu)
{
    // The nesting for context 3 is 61 { 30 { 02 01 03, A0 { pdu } } }; decodeFullyEncoded() takes
    // it apart in the same order.
    QByteArray pdv = BerWriter::integer(0x02, contextId);
    pdv.append(BerWriter::element(0xA0, pdu));
    return BerWriter::element(0x61, BerWriter::element(0x30, pdv));
}

bool IsoPresentation::decodeConnect(const QByteArray &bytes, Ppdu *ppdu)
{
    BerReader top(bytes);
    BerElement set;
    if (!top.next(&set) || !set.is(0x31))
        return false;
    BerReader fields = top.enter(set);
    BerElement e;
    while (fields.next(&e)) {
        if (!e.is(0xA2))
            continue;
        BerReader parameters = fields.enter(e);
        BerElement p;
        while (parameters.next(&p)) {
            if (p.is(0xA5)) {
                BerReader results = parameters.enter(p);
                BerElement result;
                while (results.next(&result)) {
                    BerReader r = results.enter(result);
                    BerElement value;
                    // Starts at a value that is not acceptance; the entry passes only if its first
                    // element is a [0] integer equal to 0.
                    qint64 outcome = -1;
                    if (!r.next(&value) || !value.is(0x80) || !BerReader::toInteger(value, &outcome) || outcome != 0)
                        return false;
                }
                // The loop may also stop on a bad encoding, so the reader's error flag is checked
                // before the list counts as accepted.
                if (results.hasError())
                    return false;
            } else if (p.is(0x61)) {
                // Decoding ends at the user data, which both encoders write last, after the
                // definition or result list. Parameters without user data give false.
                return decodeFullyEncoded(p, parameters, ppdu);
            }
        }
        return false;
    }
    return false;
}

bool IsoPresentation::decodeUserData(const QByteArray &bytes, Ppdu *ppdu)
{
    BerReader top(bytes);
    BerElement e;
    if (!top.next(&e) || !e.is(0x61))
        return false;
    return decodeFullyEncoded(e, top, ppdu);
}
