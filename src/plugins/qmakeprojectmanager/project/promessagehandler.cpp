/*
 * Filters the project reader's messages, formats them and gathers them in an outbox that one
 * queued call on the application object writes to the Output pane. message() and fileMessage() go
 * through post(), which applies the cap; finishMessages() then reports what the cap held back. The
 * outbox's mutex guards the lines and counters shared with that call.
 */
#include "project/promessagehandler.h"

#include <coreplugin/messagemanager.h>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

struct ProMessageHandler::Outbox
{
    QMutex mutex;
    QStringList lines;
    bool flushQueued = false;
    int shown = 0;
    int dropped = 0;
    // The last error past the cap (such as the one that stopped the evaluation),
    // shown after the count.
    QString heldError;
    QString lastFile;

    // Called with the mutex held: one queued call writes what has gathered by then.
    void queueFlush(const std::shared_ptr<Outbox> &self)
    {
        if (flushQueued)
            return;
        // Without an application object nothing is queued: the lines stay, and flushQueued stays
        // false so a later post can try again.
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        flushQueued = true;
        QMetaObject::invokeMethod(
            app,
            [self] {
                QStringList taken;
                {
                    // The lines are taken under the lock and written after it is released, so
                    // posting threads don't wait for the pane and a write that posts again can't
                    // deadlock.
                    QMutexLocker lock(&self->mutex);
                    taken.swap(self->lines);
                    self->flushQueued = false;
                }
                for (const QString &line : qAsConst(taken))
                    Core::MessageManager::write(line, Core::MessageManager::NoModeSwitch);
            },
            Qt::QueuedConnection);
    }
};

ProMessageHandler::ProMessageHandler(bool verbose)
    : m_verbose(verbose),
      m_outbox(std::make_shared<Outbox>())
{
}

ProMessageHandler::~ProMessageHandler()
{
    finishMessages(m_outbox->lastFile);
}

QString ProMessageHandler::formatMessage(const QString &text, const QString &fileName, int lineNo)
{
    if (lineNo > 0)
        return QStringLiteral("%1(%2): %3").arg(fileName).arg(lineNo).arg(text);
    if (lineNo < 0)
        return QStringLiteral("%1: %3").arg(fileName, text);
    return text;
}

void ProMessageHandler::message(int type, const QString &text, const QString &fileName, int lineNo)
{
    if ((type & CategoryMask) != ErrorMessage)
        return;
    if ((type & SourceMask) != SourceParser && !m_verbose)
        return;
    post(formatMessage(text, fileName, lineNo), fileName, true);
}

void ProMessageHandler::fileMessage(const QString &text)
{
    if (m_verbose)
        post(text, QString(), false);
}

void ProMessageHandler::post(const QString &line, const QString &fileName, bool error)
{
    QMutexLocker lock(&m_outbox->mutex);
    if (!fileName.isEmpty())
        m_outbox->lastFile = fileName;
    if (m_outbox->shown >= MessagesShown) {
        if (!error) {
            ++m_outbox->dropped;
        } else {
            // Only the newest error is held; the one it replaces joins the count. With 300 shown,
            // errors A, B and C leave C held and dropped at 2.
            if (!m_outbox->heldError.isNull())
                ++m_outbox->dropped;
            m_outbox->heldError = line;
        }
        return;
    }
    ++m_outbox->shown;
    m_outbox->lines.append(line);
    m_outbox->queueFlush(m_outbox);
}

void ProMessageHandler::finishMessages(const QString &fileName)
{
    QMutexLocker lock(&m_outbox->mutex);
    if (m_outbox->dropped == 0 && m_outbox->heldError.isNull())
        return;
    if (m_outbox->dropped > 0)
        m_outbox->lines.append(QStringLiteral("... %1 more messages from %2").arg(m_outbox->dropped).arg(fileName));
    if (!m_outbox->heldError.isNull())
        m_outbox->lines.append(m_outbox->heldError);
    // shown isn't reset, so the cap spans the handler's life; clearing these two makes a second
    // call silent unless more came.
    m_outbox->dropped = 0;
    m_outbox->heldError = QString();
    m_outbox->queueFlush(m_outbox);
}
