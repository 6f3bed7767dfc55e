#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include "ptypair.h"

// A pseudo-terminal pair from socat: the communicator opens pcPort(), and the
// stand-in device answers on the other end as the device does ("AT+" commands,
// FILEWRITE pieces, FILEREAD parts, the online stream).
class QTimer;

class SerialStandIn : public QObject
{
    Q_OBJECT
public:
    explicit SerialStandIn(QObject *parent = nullptr);

    // The communicator's timings against a stand-in that answers: the fixed waits short,
    // and the timers that give up on a silent device beyond any wait of a test, so that
    // a late answer on a loaded machine is never taken for silence. The stand-in's own
    // drop of an upload is likewise far beyond the pause a loaded machine puts between
    // two pieces, and the wait after an upload cut short outlasts that drop by as much.
    static void useAnsweringTimings();
    static constexpr int DropsUploadMs = 2000;
    static constexpr int PcWaitsForTheDropMs = 4000;
    ~SerialStandIn() override;

    bool start();          // starts socat and opens the device end
    QString pcPort() const;

    void write(const QByteArray &bytes);
    // The device goes: both ends of the pair close.
    void unplug();
    void writeInPieces(const QByteArray &bytes, int splitAt, int delayMs);
    // Writes the replies held back while holding, and holds no more.
    void release();
    bool insideUpload() const { return m_uploadFile >= 0; }
    bool streaming() const { return m_streaming; }
    // One packet of the online stream: block 16 on, block 3000 holding the bytes of
    // "+." (a value is any byte; these are an upload's confirmations).
    static QByteArray onlinePacket();

    QStringList commands;       // command lines received, without their line end
    QByteArray raw;             // every byte received
    QList<int> pieceSizes;      // raw upload pieces received
    QHash<int, QByteArray> files;    // what FILEREAD serves
    QHash<int, QByteArray> uploaded; // what FILEWRITE received
    QHash<QString, QByteArray> replies; // command word -> reply written for "AT+<word>=..."

    // Hooks.
    bool silentUpload = false;  // no answer at all during uploads
    int minusAtPiece = -1;      // answer "-" after this upload piece
    int silentAfterPiece = -1;  // no answer once this many upload pieces are held
    int unplugAfterPiece = -1;  // the device goes once this many upload pieces are held
    int replySplitAt = -1;      // write replies in two pieces ...
    int replySplitDelayMs = 100; // ... this far apart
    bool reportZeroSize = false;
    bool answerParts = true;
    bool answerSize = true;     // answer a FILEREAD size request
    QSet<int> partsNotServed;   // files whose parts it never sends (their size it gives)
    int cutNextPartTo = -1;     // the next part sent loses all but this many bytes on the line
    bool holding = false;       // hold replies back until release()
    // The device's own time-out: an upload that gets no byte for this long is dropped.
    int dropsUploadMs = DropsUploadMs;
    int uploadsDropped = 0;
    int streamEveryMs = 0;      // the online stream's packet period (0: values never change,
                                // so no packet follows)

signals:
    void commandReceived(const QString &line);

private:
    void onReadyRead();
    void handleCommand(const QString &line);
    void reply(const QByteArray &bytes);
    void dropUpload();

    PtyPair m_pair;
    QByteArray m_rx;
    // Upload in progress.
    int m_uploadFile = -1;
    int m_uploadSize = 0;
    int m_pieceHeld = 0;
    QByteArray m_held;
    QTimer *m_uploadSilence = nullptr;
    QTimer *m_stream = nullptr;
    bool m_streaming = false; // "AT+ONLINE=<period>": only the online commands are taken
};
