#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// A device on a loopback TCP port speaking the application protocol from the
// device's side: acknowledges chunks, pushes and serves files, answers logins.
// Hooks drop, split, delay, coalesce and corrupt what it sends.
class StandInDevice : public QObject
{
    Q_OBJECT
public:
    struct Frame
    {
        quint8 command = 0;
        QByteArray payload;
    };

    explicit StandInDevice(QObject *parent = nullptr, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    ~StandInDevice() override;

    quint16 port() const;
    bool hasClient() const { return m_socket != nullptr; }
    void closeClient();

    static QByteArray frame(quint8 command, const QByteArray &payload);
    static QByteArray u32le(quint32 value);
    static quint32 getU32(const QByteArray &bytes, int offset);

    void sendFrame(quint8 command, const QByteArray &payload);
    void sendRaw(const QByteArray &bytes);
    void flushHeld(); // writes the frames held back while coalescing
    // Pushes one of its files unasked, as a device may push its log.
    void push(quint8 file) { pushFile(file, false); }
    // Writes the pushed chunks held back by pushChunksBeforeHold.
    void releasePushes();

    QList<Frame> frames;            // every frame received, in order
    QList<Frame> framesWith(quint8 command) const;
    QByteArray rawReceived;         // every byte received
    QHash<quint8, QByteArray> files;    // files the device can push or serve
    QHash<quint8, QByteArray> received; // files sent to the device

    // Hooks.
    int dropAcks = 0;               // leave this many acknowledgements unsent
    QList<quint32> ackPositions;    // acknowledge these positions instead of the true ones
    QHash<quint32, quint32> ackInsteadAt; // the first chunk at a position gets this acknowledgement
    int corruptSums = 0;            // checked parts sent with a wrong byte sum
    int splitAt = -1;               // split every frame written at this offset ...
    int splitDelayMs = 20;          // ... and send the rest after this delay
    bool coalesce = false;          // hold frames until flushHeld()
    bool answerRequests = true;     // push/serve files on request
    int pushChunkSize = 256;
    quint8 loginAnswer = 1;         // second byte of the SEND_LOGIN reply
    bool skipSecondChunk = false;   // push: leave out the chunk at position chunk size
    qint64 closeAfterAcking = -1;   // close the link right after acknowledging this position
    qint64 silentAfterAcking = -1;  // acknowledge nothing once this position was acknowledged
    qint64 closeAfterServing = -1;  // close the link right after a checked part reaching this position
    qint64 silentAfterServing = -1; // serve no checked part once one reached this position
    int pushChunksBeforeHold = -1;  // push this many chunks of a file, the rest on releasePushes()
    qint64 longPartsFrom = -1;      // checked parts from this position on carry a byte more than asked
    qint64 longAcksFrom = -1;       // acknowledgements from this position on carry a byte more

signals:
    void frameReceived(quint8 command);
    void clientConnected();
    void clientDisconnected();

private:
    void onNewConnection();
    void onReadyRead();
    void handle(const Frame &f);
    void pushFile(quint8 file, bool mayHold = true);
    void write(const QByteArray &bytes);
    void writeNextPiece();

    QTcpServer *m_server = nullptr;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_rx;
    QByteArray m_held;
    QList<QByteArray> m_pieces;
    QList<QByteArray> m_heldPushes;
    bool m_pumping = false;
    bool m_silent = false; // silentAfterAcking was reached
};
