#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

// Watches the system's serial ports. Once enabled it looks at once and then on
// every poll, and emits hasChanged with all port names, sorted, whenever the
// list differs from the one it reported last (an empty list at start is not
// reported).
class SerialDeviceEnumerator : public QObject
{
    Q_OBJECT
public:
    explicit SerialDeviceEnumerator(QObject *parent = nullptr);

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_poll.isActive(); }
    void setPollInterval(int milliseconds) { m_poll.setInterval(milliseconds); }
    int pollInterval() const { return m_poll.interval(); }
    QStringList devicesAvailable() const;

    // Ports the system does not list (pseudo-terminals), reported with the rest
    // by every enumerator.
    static void setExtraPorts(const QStringList &ports);

signals:
    void hasChanged(const QStringList &ports);

protected:
    // The names the system lists now.
    virtual QStringList systemPorts() const;

private:
    void check();

    QTimer m_poll;
    QStringList m_lastReported;
};
