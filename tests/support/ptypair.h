#pragma once

#include <QObject>
#include <QTemporaryDir>

class QProcess;
class QSerialPort;

// Two linked pseudo-terminals made by socat: the PC side, opened by the code
// under test through pcPort(), and the device side, held open here.
class PtyPair : public QObject
{
    Q_OBJECT
public:
    explicit PtyPair(QObject *parent = nullptr);
    ~PtyPair() override;

    // Starts socat and opens the device side; false when socat is missing or fails.
    bool start();
    // The PC side, a link to the pseudo-terminal, and the device it points to.
    QString pcPort() const;
    QString pcDevice() const;
    QSerialPort *device() const { return m_device; }
    void write(const QByteArray &bytes);
    // Ends socat: both ends of the pair go away.
    void stop();

private:
    QString devicePort() const;

    QTemporaryDir m_dir;
    QProcess *m_socat = nullptr;
    QSerialPort *m_device = nullptr;
};
