#pragma once

#include <QByteArray>

// ACSE (ISO 8650) APDUs of an MMS association: AARQ and AARE with the MMS
// application context and the MMS initiate PDU as user information, release
// request and response, and abort.
class AcseAssociation
{
public:
    enum Result { Accepted = 0, RejectedPermanent = 1, RejectedTransient = 2 };
    enum class Kind { None, Request, Response, ReleaseRequest, ReleaseResponse, Abort };

    struct Apdu
    {
        Kind kind = Kind::None;
        int result = Accepted;       // AARE only
        QByteArray userInformation;  // the MMS PDU, when present
    };

    static QByteArray request(const QByteArray &mmsPdu);
    static QByteArray response(int result, const QByteArray &mmsPdu);
    static QByteArray releaseRequest();
    static QByteArray releaseResponse();
    static QByteArray abort();

    static bool decode(const QByteArray &bytes, Apdu *apdu);
};
