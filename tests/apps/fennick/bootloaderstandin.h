#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include "ptypair.h"

// A device's boot loader at the far end of a socat pseudo-terminal pair: it takes
// "AT+FIRMWARE=N\r", answers '+' for the first chunk and after every 256 bytes
// received, and when all N bytes are in, writes a text holding "nd_". It never
// echoes.
class BootLoaderStandIn : public QObject
{
    Q_OBJECT
public:
    explicit BootLoaderStandIn(QObject *parent = nullptr);
    ~BootLoaderStandIn() override;

    bool start();
    QString pcPort() const;
    void write(const QByteArray &bytes);
    // Ends socat: both ends of the pair go away.
    void stop();

    QByteArray raw;        // every byte received
    QByteArray firmware;   // the image bytes received after the announcement
    QList<int> chunks;     // sizes of the pieces between two '+'
    QStringList lines;     // text lines received (outside an image)
    bool answer = true;    // send '+' at all
    QByteArray doneText = "flash end_ok\r\n";

signals:
    void finished();

private:
    void onReadyRead();

    PtyPair m_pair;
    int m_expected = -1;
    int m_sinceAck = 0;
    QByteArray m_line;
};
