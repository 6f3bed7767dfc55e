/*
 * Encodes session SPDUs and decodes a received TSDU into a kind and its user data. Apart from data
 * transfer, an SPDU is an identifier octet, a length field and a list of parameters, put together
 * by spdu() and parameter() and walked again by decode(). Data transfer has a fixed four-octet
 * prefix, after which the user data runs to the end of the TSDU without a length of its own.
 * lengthField() and readLength() are counterparts and have to agree on the short and long forms.
 */
#include "mmsclient/isosession.h"

namespace {

constexpr quint8 kGiveTokensOrData = 1;
constexpr quint8 kFinish = 9;
constexpr quint8 kDisconnect = 10;
constexpr quint8 kRefuse = 12;
constexpr quint8 kConnect = 13;
constexpr quint8 kAccept = 14;
constexpr quint8 kAbort = 25;

constexpr quint8 kConnectAcceptItem = 5;
constexpr quint8 kProtocolOptions = 19;
constexpr quint8 kVersionNumber = 22;
constexpr quint8 kUserRequirements = 20;
constexpr quint8 kCallingSelector = 51;
constexpr quint8 kCalledSelector = 52;
constexpr quint8 kUserData = 193;
constexpr quint8 kExtendedUserData = 194;

// Code, length, value: the version parameter, for instance, becomes 16 01 02.
QByteArray parameter(quint8 code, const QByteArray &value)
{
    QByteArray out;
    out.append(char(code));
    out.append(IsoSession::lengthField(value.size()));
    out.append(value);
    return out;
}

QByteArray spdu(quint8 si, const QByteArray &parameters)
{
    QByteArray out;
    out.append(char(si));
    out.append(IsoSession::lengthField(parameters.size()));
    out.append(parameters);
    return out;
}

// Shared by connect and accept; only connect names the selectors. The user data goes last, behind
// the negotiation parameters.
QByteArray connectParameters(const QByteArray &userData, bool selectors)
{
    QByteArray item = parameter(kProtocolOptions, QByteArray(1, char(0)));
    item.append(parameter(kVersionNumber, QByteArray(1, char(2))));
    // The options and the version are nested inside one item, so its length covers both: 05 06 13
    // 01 00 16 01 02.
    QByteArray p = parameter(kConnectAcceptItem, item);
    p.append(parameter(kUserRequirements, QByteArray::fromHex("0002")));
    if (selectors) {
        p.append(parameter(kCallingSelector, QByteArray::fromHex("0001")));
        p.append(parameter(kCalledSelector, QByteArray::fromHex("0001")));
    }
    p.append(parameter(kUserData, userData));
    return p;
}

// Reads a length field at pos; -1 when it does not fit.
int readLength(const QByteArray &data, int &pos)
{
    // Moves pos past the length field, so on success it stands on the first octet of the value.
    // After -1 pos may have moved too, and callers have to give up.
    if (pos >= data.size())
        return -1;
    const int first = quint8(data.at(pos++));
    if (first != 0xFF)
        return first;
    if (pos + 2 > data.size())
        return -1;
    const int length = (quint8(data.at(pos)) << 8) | quint8(data.at(pos + 1));
    pos += 2;
    return length;
}

} // namespace

QByteArray IsoSession::lengthField(int length)
{
    QByteArray out;
    // 0xFF marks the long form, so 254 is the largest length in one octet: 255 becomes FF 00 FF
    // and 300 becomes FF 01 2C. Two octets hold at most 65535, which limits what a caller may
    // pass.
    if (length <= 254) {
        out.append(char(length));
    } else {
        out.append(char(0xFF)).append(char(length >> 8)).append(char(length & 0xFF));
    }
    return out;
}

QByteArray IsoSession::connect(const QByteArray &userData)
{
    return spdu(kConnect, connectParameters(userData, true));
}

QByteArray IsoSession::accept(const QByteArray &userData)
{
    return spdu(kAccept, connectParameters(userData, false));
}

QByteArray IsoSession::refuse(const QByteArray &userData)
{
    return spdu(kRefuse, parameter(kUserData, userData));
}

QByteArray IsoSession::finish(const QByteArray &userData)
{
    return spdu(kFinish, parameter(kUserData, userData));
}

QByteArray IsoSession::disconnect(const QByteArray &userData)
{
    return spdu(kDisconnect, parameter(kUserData, userData));
}

QByteArray IsoSession::abort()
{
    return spdu(kAbort, QByteArray());
}

QByteArray IsoSession::data(const QByteArray &userData)
{
    QByteArray out;
    out.reserve(userData.size() + 4);
    // The octets 01 00 01 00: an empty give-tokens SPDU, then a data transfer SPDU without
    // parameters.
    out.append(char(kGiveTokensOrData)).append(char(0)).append(char(kGiveTokensOrData)).append(char(0));
    out.append(userData);
    return out;
}

bool IsoSession::decode(const QByteArray &tsdu, Spdu *out)
{
    int pos = 0;
    if (tsdu.isEmpty())
        return false;
    const quint8 si = quint8(tsdu.at(pos++));
    const int length = readLength(tsdu, pos);
    if (length < 0 || pos + length > tsdu.size())
        return false;
    // Filled locally and copied out at the end, so a failed decode leaves the caller's Spdu as it
    // was.
    Spdu result;
    // Both headers use code 1, so they are told apart by position alone.
    if (si == kGiveTokensOrData) {
        // Give tokens (empty), then data transfer (empty parameters) and the user data.
        if (length != 0 || pos >= tsdu.size() || quint8(tsdu.at(pos)) != kGiveTokensOrData)
            return false;
        ++pos;
        const int dataLength = readLength(tsdu, pos);
        if (dataLength < 0 || pos + dataLength > tsdu.size())
            return false;
        // Parameters of the data transfer header are skipped; what follows them is user data.
        pos += dataLength;
        result.kind = Kind::Data;
        result.userData = tsdu.mid(pos);
        *out = result;
        return true;
    }
    switch (si) {
    case kConnect: result.kind = Kind::Connect; break;
    case kAccept: result.kind = Kind::Accept; break;
    case kRefuse: result.kind = Kind::Refuse; break;
    case kFinish: result.kind = Kind::Finish; break;
    case kDisconnect: result.kind = Kind::Disconnect; break;
    case kAbort: result.kind = Kind::Abort; break;
    default: return false;
    }
    // The parameters end where the SPDU length says; octets of the TSDU beyond that are not looked
    // at.
    const int end = pos + length;
    while (pos < end) {
        const quint8 code = quint8(tsdu.at(pos++));
        const int plen = readLength(tsdu, pos);
        // A parameter must end within the SPDU, not merely within the TSDU.
        if (plen < 0 || pos + plen > end)
            return false;
        // Other parameters are stepped over by their length. If user data occurs twice the later
        // one stays; if it is absent, userData remains empty.
        if (code == kUserData || code == kExtendedUserData)
            result.userData = tsdu.mid(pos, plen);
        pos += plen;
    }
    *out = result;
    return true;
}
