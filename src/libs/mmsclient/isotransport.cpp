/*
 * Frames COTP TPDUs in TPKT packets and turns a received byte stream back into whole TPDUs. The
 * static encoders each finish by passing their TPDU through tpkt(). On the receiving side append()
 * collects bytes in m_buffer, and next() is called until it returns false; it cuts off one packet
 * at a time and gathers data fragments in m_pending until the end mark. A framing error is sticky:
 * fail() drops both buffers, and next() yields nothing more until reset().
 */
#include "mmsclient/isotransport.h"

namespace {

constexpr quint8 kCodeCR = 0xE0;
constexpr quint8 kCodeCC = 0xD0;
constexpr quint8 kCodeDT = 0xF0;
constexpr quint8 kCodeDR = 0x80;
constexpr quint8 kCodeER = 0x70;
constexpr quint8 kEndOfTsdu = 0x80;
constexpr quint8 kParamTpduSize = 0xC0;
constexpr quint8 kParamCallingTsap = 0xC1;
constexpr quint8 kParamCalledTsap = 0xC2;

QByteArray tpkt(const QByteArray &tpdu)
{
    // The length counts the TPKT header too: a 7-octet TPDU gives 03 00 00 0B. It has 16 bits, so
    // a TPDU may have at most 65531 octets.
    const int length = tpdu.size() + IsoTransport::HeaderSize;
    QByteArray out;
    out.reserve(length);
    out.append(char(3)).append(char(0)).append(char(length >> 8)).append(char(length & 0xFF));
    out.append(tpdu);
    return out;
}

void appendU16(QByteArray &out, quint16 value)
{
    out.append(char(value >> 8)).append(char(value & 0xFF));
}

QByteArray connectTpdu(quint8 code, quint16 destinationRef, quint16 sourceRef, quint8 sizeCode, bool tsaps)
{
    QByteArray tpdu;
    tpdu.append(char(0)); // length indicator, set below
    tpdu.append(char(code));
    appendU16(tpdu, destinationRef);
    appendU16(tpdu, sourceRef);
    tpdu.append(char(0)); // class 0, no options
    tpdu.append(char(kParamTpduSize)).append(char(1)).append(char(sizeCode));
    if (tsaps) {
        tpdu.append(char(kParamCallingTsap)).append(char(2));
        appendU16(tpdu, 1);
        tpdu.append(char(kParamCalledTsap)).append(char(2));
        appendU16(tpdu, 1);
    }
    // The length indicator does not count itself. With both TSAPs the TPDU has 7 fixed octets, 3
    // for the size and 8 for the TSAPs, 18 in all, so 17 is stored.
    tpdu[0] = char(tpdu.size() - 1);
    return tpkt(tpdu);
}

} // namespace

QByteArray IsoTransport::connectRequest(quint16 sourceRef, quint8 tpduSizeCode)
{
    return connectTpdu(kCodeCR, 0, sourceRef, tpduSizeCode, true);
}

QByteArray IsoTransport::connectConfirm(quint16 destinationRef, quint16 sourceRef, quint8 tpduSizeCode)
{
    return connectTpdu(kCodeCC, destinationRef, sourceRef, tpduSizeCode, true);
}

QByteArray IsoTransport::disconnectRequest(quint16 destinationRef, quint16 sourceRef)
{
    QByteArray tpdu;
    // 6 octets follow the indicator: the code, two references of two octets each and the reason.
    tpdu.append(char(6)).append(char(kCodeDR));
    appendU16(tpdu, destinationRef);
    appendU16(tpdu, sourceRef);
    tpdu.append(char(0)); // reason: not specified
    return tpkt(tpdu);
}

int IsoTransport::tpduSize(quint8 sizeCode)
{
    // The code is a power of two: 7 gives 128 and 13 gives 8192. Codes outside that range, 0
    // included, count as 128.
    return sizeCode >= 7 && sizeCode <= 13 ? 1 << sizeCode : 128;
}

QByteArray IsoTransport::dataFrames(const QByteArray &tsdu, quint8 tpduSizeCode)
{
    // The data header takes 3 octets of the TPDU size, so code 10 leaves 1021 for user data.
    const int room = tpduSize(tpduSizeCode) - 3;
    QByteArray out;
    int at = 0;
    // The body runs once even for an empty TSDU, so the end mark is still sent. With code 10, 2500
    // octets go out as 1021, 1021 and 458, with the mark on the last.
    do {
        const int take = qMin(room, tsdu.size() - at);
        const bool last = at + take >= tsdu.size();
        QByteArray tpdu;
        tpdu.reserve(take + 3);
        tpdu.append(char(2)).append(char(kCodeDT)).append(char(last ? kEndOfTsdu : 0));
        tpdu.append(tsdu.constData() + at, take);
        out.append(tpkt(tpdu));
        at += take;
    } while (at < tsdu.size());
    return out;
}

void IsoTransport::reset()
{
    // The size limit set by setMaxTsduSize() is kept.
    m_buffer.clear();
    m_pending.clear();
    m_error = false;
}

bool IsoTransport::fail()
{
    m_error = true;
    m_buffer.clear();
    m_pending.clear();
    return false;
}

bool IsoTransport::next(Tpdu *tpdu)
{
    while (!m_error) {
        if (m_buffer.size() < HeaderSize)
            return false;
        const auto *b = reinterpret_cast<const uchar *>(m_buffer.constData());
        if (b[0] != 3 || b[1] != 0)
            return fail();
        const int length = (b[2] << 8) | b[3];
        // An indicator and a code are the least a TPDU can have; this makes t[0] and t[1] below
        // readable.
        if (length < HeaderSize + 2)
            return fail();
        // The packet stays in the buffer until the rest of it has been appended.
        if (m_buffer.size() < length)
            return false;
        const QByteArray frame = m_buffer.mid(HeaderSize, length - HeaderSize);
        m_buffer.remove(0, length);

        const auto *t = reinterpret_cast<const uchar *>(frame.constData());
        const int li = t[0];
        if (li + 1 > frame.size() || li < 1)
            return fail();
        // The low four bits are masked off, so they do not affect which code is recognised.
        const quint8 code = t[1] & 0xF0;
        Tpdu out;
        if (code == kCodeDT) {
            if (li != 2)
                return fail();
            m_pending.append(frame.constData() + 3, frame.size() - 3);
            // Checked after each fragment, so a TSDU that does not end cannot grow without bound.
            if (m_pending.size() > m_maxTsdu)
                return fail();
            // More fragments have to come. The loop goes on with the next packet, and m_pending
            // keeps the data across calls when the buffer runs out.
            if (!(t[2] & kEndOfTsdu))
                continue;
            out.kind = Kind::Data;
            out.tsdu = m_pending;
            m_pending.clear();
        } else if (code == kCodeCR || code == kCodeCC) {
            // Six octets after the indicator cover the code, both references and the class, so the
            // parameters start at index 7.
            if (li < 6)
                return fail();
            out.kind = code == kCodeCR ? Kind::ConnectRequest : Kind::ConnectConfirm;
            out.sourceRef = quint16((t[4] << 8) | t[5]);
            // Parameters: code, length, value; unknown ones are skipped.
            for (int p = 7; p + 1 <= li;) {
                const int plen = t[p + 1];
                // The header's last octet has index li, so a value may reach up to li + 1 and no
                // further.
                if (p + 2 + plen > li + 1)
                    return fail();
                if (t[p] == kParamTpduSize && plen == 1)
                    out.tpduSizeCode = t[p + 2];
                p += 2 + plen;
            }
        } else if (code == kCodeDR) {
            out.kind = Kind::DisconnectRequest;
        } else if (code == kCodeER) {
            out.kind = Kind::Error;
        } else {
            return fail();
        }
        *tpdu = out;
        return true;
    }
    return false;
}
