/*
 * Appends time-stamped lines to one log file shared by the whole program. Each logData overload
 * returns early while logging is off, and otherwise builds its text and hands it to appendLine,
 * which opens the file when the first line arrives. Logging starts switched off, so nothing is
 * written before init or activate has run. A mutex guards the file, and a failed open sets a flag
 * that is not cleared again.
 */
#include "model/eventlogger.h"

#include "model/arrowloaddata.h"

#include "model/programsettings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTime>

bool EventLogger::isActive = false;
bool EventLogger::m_init = false;
bool EventLogger::m_failed = false;
QFile *EventLogger::m_file = nullptr;

namespace {
// Diagrams are read on worker threads; the log file is shared.
QMutex &fileLock()
{
    static QMutex lock;
    return lock;
}
} // namespace

EventLogger::EventLogger(QObject *parent)
    : QObject(parent)
{
    init();
}

void EventLogger::init()
{
    // Switching on only sets the flag; switching off also closes the file, which a later line
    // reopens for appending.
    isActive = ProgramSettings::instance()->isWriteLogFile();
    if (!isActive)
        closeFile();
}

void EventLogger::activate()
{
    // Has no effect after a failed open, because isActiveNow also tests m_failed.
    isActive = true;
}

void EventLogger::deactivate()
{
    isActive = false;
    closeFile();
}

bool EventLogger::isActiveNow()
{
    return isActive && !m_failed;
}

QString EventLogger::logFilePath()
{
    return QDir::homePath() + QLatin1Char('/') + QStringLiteral("Halvorix") + QStringLiteral("log.txt");
}

void EventLogger::logData(const char *text)
{
    if (!isActiveNow())
        return;
    appendLine(QByteArray(text));
}

void EventLogger::logData(const ArrowLoadData_t *arrow)
{
    if (!isActiveNow() || !arrow)
        return;
    const QString text = QStringLiteral("Creating Line =>")
        + QStringLiteral(" startItemNo :") + QString::number(arrow->startItemNo)
        + QStringLiteral("; startIndexNo :") + QString::number(arrow->startIndexNo)
        + QStringLiteral("; endItemNo :") + QString::number(arrow->endItemNo)
        + QStringLiteral("; endIndexNo :") + QString::number(arrow->endIndexNo)
        + QStringLiteral("; startSubBlockNo :") + QString::number(arrow->startSubBlockNo)
        + QStringLiteral("; startSubIndexNo :") + QString::number(arrow->startSubIndexNo)
        + QStringLiteral("; endSubBlockNo :") + QString::number(arrow->endSubBlockNo)
        + QStringLiteral("; endSubIndexNo :") + QString::number(arrow->endSubIndexNo)
        + QStringLiteral("; startLLID :") + QString::number(arrow->startLLID);
    appendLine(text.toLocal8Bit());
}

void EventLogger::logData(DebugElement kind, const QVariant &value)
{
    if (!isActiveNow())
        return;
    QString text = value.toString();
    // A block number of 12 is logged as "Loading Block With Number : 12"; with PlainValue the text
    // stays as it is.
    if (kind == LoadingBlockNumber)
        text = QStringLiteral("Loading Block With Number : ") + text;
    appendLine(text.toLocal8Bit());
}

void EventLogger::closeFile()
{
    QMutexLocker locker(&fileLock());
    // Destroying a QFile closes it. The null set next is what makes appendLine open the file
    // again.
    delete m_file;
    m_file = nullptr;
}

// The file stays open while logging is on, so long loads do not reopen it per line;
// every line is flushed at once.
void EventLogger::appendLine(const QByteArray &text)
{
    // Held from opening to flushing, so lines of different threads do not mix. The mutex is not
    // recursive: calling closeFile from in here would deadlock.
    QMutexLocker locker(&fileLock());
    // Another thread may have failed to open the file after this one passed isActiveNow.
    if (m_failed)
        return;
    if (!m_file) {
        m_file = new QFile(logFilePath());
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            // An unwritable log turns logging off for the rest of the run, with one warning.
            qWarning() << "File open error" << m_file->fileName();
            delete m_file;
            m_file = nullptr;
            m_failed = true;
            return;
        }
    }
    const QByteArray now = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toLatin1();
    QByteArray line;
    // The session heading is written once per run, even if the file is closed and reopened in
    // between, and goes out in the same write as the first line.
    if (!m_init) {
        line += "\n" + now + " ### NEW_SESSION ###\n\n";
        m_init = true;
    }
    line += now + " Debug: " + text + "\n";
    m_file->write(line);
    m_file->flush();
}
