/*
 * Shows a status-bar entry for a future passed to addTask() and announces when the last running
 * task of a type has ended. A watcher inside the entry drives the bar and relays the future's end.
 * A closure made in addTask() then takes the entry off the manager's list and, unless KeepOnFinish
 * is set, removes the widget.
 */
#include "coreplugin/progressmanager.h"

#include "coreplugin/icore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>

namespace Core {

FutureProgress::FutureProgress(const QFuture<void> &future, const QString &title, Id type, QWidget *parent)
    : QWidget(parent), m_title(new QLabel(title)), m_bar(new QProgressBar), m_type(type)
{
    setObjectName(QStringLiteral("FutureProgress"));
    m_bar->setMaximumWidth(160);
    m_bar->setMaximumHeight(14);
    m_bar->setTextVisible(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(m_title);
    layout->addWidget(m_bar);
    connect(&m_watcher, &QFutureWatcherBase::progressRangeChanged, m_bar, &QProgressBar::setRange);
    connect(&m_watcher, &QFutureWatcherBase::progressValueChanged, m_bar, &QProgressBar::setValue);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &FutureProgress::finished);
    // Set after the connections, so that no signal of the watcher is missed.
    m_watcher.setFuture(future);
    // Copies the range already known, since the watcher's own signals arrive only through the
    // event loop.
    m_bar->setRange(future.progressMinimum(), future.progressMaximum());
}

QString FutureProgress::title() const
{
    return m_title->text();
}

ProgressManager *ProgressManager::instance()
{
    static ProgressManager *manager = new ProgressManager;
    return manager;
}

FutureProgress *ProgressManager::addTask(const QFuture<void> &future, const QString &title, Id type,
                                         ProgressFlags flags)
{
    ProgressManager *pm = instance();
    QMainWindow *window = ICore::mainWindow();
    auto *progress = new FutureProgress(future, title, type);
    if (window)
        window->statusBar()->addPermanentWidget(progress);
    pm->m_tasks.append(progress);
    emit pm->taskStarted(type);
    auto done = [pm, progress, type, flags] {
        // The ending task leaves the list before the scan below, or it would count as still
        // running. With two tasks of one type, the first to end finds the other and stays silent;
        // the second emits allTasksFinished().
        pm->m_tasks.removeAll(progress);
        pm->m_tasks.removeAll(nullptr);
        bool typeRunning = false;
        for (const QPointer<FutureProgress> &task : qAsConst(pm->m_tasks))
            if (task && task->type() == type)
                typeRunning = true;
        // Gone from the status bar at once: a modal loop started meanwhile defers the deletion.
        if (!(flags & KeepOnFinish)) {
            progress->hide();
            progress->deleteLater();
        }
        if (!typeRunning)
            emit pm->allTasksFinished(type);
    };
    // For a future that has already ended the closure is queued, so the caller receives the entry
    // before it can be hidden and deleted.
    if (future.isFinished() && !future.isRunning())
        QMetaObject::invokeMethod(progress, done, Qt::QueuedConnection);
    else
        connect(progress, &FutureProgress::finished, pm, done);
    return progress;
}

QList<FutureProgress *> ProgressManager::runningTasks()
{
    QList<FutureProgress *> result;
    for (const QPointer<FutureProgress> &task : qAsConst(instance()->m_tasks))
        if (task && !task->isFinished())
            result.append(task);
    return result;
}

} // namespace Core
