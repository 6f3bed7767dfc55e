#pragma once

#include <QByteArray>

// ISO 8823 presentation in normal mode with two contexts: 1 for ACSE and 3 for
// MMS, both in BER. Connect PPDUs carry the ACSE PDU, data PPDUs one PDU of
// either context as fully encoded data.
class IsoPresentation
{
public:
    static constexpr int AcseContext = 1;
    static constexpr int MmsContext = 3;

    struct Ppdu
    {
        int contextId = 0;
        QByteArray pdu;
    };

    // CP-type with the two context definitions and the AARQ.
    static QByteArray connectRequest(const QByteArray &acsePdu);
    // CPA-type accepting both contexts, with the AARE.
    static QByteArray connectAccept(const QByteArray &acsePdu);
    static QByteArray userData(int contextId, const QByteArray &pdu);

    // A CP or CPA: its user data. A CPA that does not accept every context is refused.
    static bool decodeConnect(const QByteArray &bytes, Ppdu *ppdu);
    static bool decodeUserData(const QByteArray &bytes, Ppdu *ppdu);
};
