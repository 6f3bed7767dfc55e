#pragma once

#include <QByteArray>

// ISO transport class 0 over TCP (RFC 1006): TPKT framing and the COTP TPDUs
// connect request and confirm, data and disconnect. Outgoing frames come from the
// static encoders; incoming bytes are fed in and come out as whole TPDUs, data
// TPDUs joined up to their end-of-TSDU mark.
class IsoTransport
{
public:
    enum class Kind { None, ConnectRequest, ConnectConfirm, Data, DisconnectRequest, Error };

    struct Tpdu
    {
        Kind kind = Kind::None;
        QByteArray tsdu;        // data: the whole TSDU
        quint8 tpduSizeCode = 0; // connect request/confirm: the proposed size, 0 when absent
        quint16 sourceRef = 0;
    };

    static constexpr int HeaderSize = 4;          // TPKT
    static constexpr quint8 DefaultSizeCode = 0x0A; // 1024-octet TPDUs

    // The TPKT with a COTP connect request, calling and called TSAP 0x0001.
    static QByteArray connectRequest(quint16 sourceRef, quint8 tpduSizeCode = DefaultSizeCode);
    static QByteArray connectConfirm(quint16 destinationRef, quint16 sourceRef, quint8 tpduSizeCode);
    static QByteArray disconnectRequest(quint16 destinationRef, quint16 sourceRef);
    // The TSDU as data TPDUs of at most the TPDU size, each in its own TPKT.
    static QByteArray dataFrames(const QByteArray &tsdu, quint8 tpduSizeCode = DefaultSizeCode);
    static int tpduSize(quint8 sizeCode);

    // Largest TSDU that reassembly accepts.
    void setMaxTsduSize(int size) { m_maxTsdu = size; }
    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    // The next whole TPDU; false when more bytes are needed or the stream is broken.
    bool next(Tpdu *tpdu);
    bool hasError() const { return m_error; }
    void reset();

private:
    bool fail();

    QByteArray m_buffer;
    QByteArray m_pending; // data of a TSDU whose end has not come yet
    int m_maxTsdu = 65536;
    bool m_error = false;
};
