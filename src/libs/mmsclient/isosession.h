#pragma once

#include <QByteArray>

// The ISO 8327 session SPDUs an MMS association uses: connect, accept, refuse,
// finish, disconnect, abort and data transfer (give tokens + data transfer).
// Parameter lengths above 254 take the three-octet form.
class IsoSession
{
public:
    enum class Kind { None, Connect, Accept, Refuse, Finish, Disconnect, Abort, Data };

    struct Spdu
    {
        Kind kind = Kind::None;
        QByteArray userData;
    };

    static QByteArray connect(const QByteArray &userData);
    static QByteArray accept(const QByteArray &userData);
    static QByteArray refuse(const QByteArray &userData);
    static QByteArray finish(const QByteArray &userData);
    static QByteArray disconnect(const QByteArray &userData);
    static QByteArray abort();
    static QByteArray data(const QByteArray &userData);

    // False for a TSDU that is no well-formed SPDU of the kinds above.
    static bool decode(const QByteArray &tsdu, Spdu *spdu);
    static QByteArray lengthField(int length);
};
