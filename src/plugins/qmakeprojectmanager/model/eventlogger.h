#pragma once

#include <QObject>
#include <QVariant>

class QFile;
struct ArrowLoadData_t;

// The optional event log: time-stamped lines appended to a file in the home folder
// while logging is switched on.
class EventLogger : public QObject
{
    Q_OBJECT
public:
    enum DebugElement {
        LoadingBlockNumber = 0,   // the value is the number of a block being loaded
        PlainValue = 1
    };

    explicit EventLogger(QObject *parent = nullptr);

    // Takes the on/off state from the write-log-file setting.
    static void init();
    static void activate();
    static void deactivate();
    static bool isActiveNow();

    static void logData(const char *text);
    // Logs a link being created.
    static void logData(const ArrowLoadData_t *arrow);
    static void logData(DebugElement kind, const QVariant &value);

    static QString logFilePath();

private:
    static void appendLine(const QByteArray &text);
    static void closeFile();

    static bool isActive;
    static bool m_init;
    static bool m_failed;
    static QFile *m_file;
};
