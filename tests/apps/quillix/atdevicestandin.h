#pragma once

#include "ptypair.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>

// A device at the far end of a pseudo-terminal pair that answers "AT+" command
// lines ended by CR LF, optionally sending each reply in two pieces.
class AtDeviceStandIn : public QObject
{
    Q_OBJECT
public:
    explicit AtDeviceStandIn(QObject *parent = nullptr);

    bool start();
    QString pcPort() const { return pair.pcPort(); }
    void write(const QByteArray &bytes) { pair.write(bytes); }

    QByteArray raw;                      // every byte received
    QStringList lines;                   // command lines received, without CR LF
    QHash<QString, QByteArray> replies;  // command line -> reply bytes
    bool inPieces = false;               // send a reply's halves 150 ms apart

private:
    void onReadyRead();

    PtyPair pair;
    QByteArray m_line;
};
