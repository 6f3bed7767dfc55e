/*
 * Declares the entry widget that watches one future and the singleton that lists such entries. The
 * manager creates entries and listens for their finished() signal.
 */
#pragma once

#include "coreplugin/id.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace Core {

// The status-bar entry of one running task.
class FutureProgress : public QWidget
{
    Q_OBJECT
public:
    FutureProgress(const QFuture<void> &future, const QString &title, Id type, QWidget *parent = nullptr);

    QString title() const;
    Id type() const { return m_type; }
    bool isFinished() const { return m_watcher.isFinished(); }

signals:
    void finished();
    void clicked();

private:
    QFutureWatcher<void> m_watcher;
    QLabel *m_title;
    QProgressBar *m_bar;
    Id m_type;
};

// Shows running tasks (project evaluation and the like) in the main window's status bar.
class ProgressManager : public QObject
{
    Q_OBJECT
public:
    // The values are separate bits, so they can be combined in ProgressFlags.
    enum ProgressFlag { KeepOnFinish = 1, ShowInApplicationIcon = 2 };
    Q_DECLARE_FLAGS(ProgressFlags, ProgressFlag)

    static ProgressManager *instance();
    // The returned entry is deleted after its task ends unless KeepOnFinish is given, so a caller
    // that keeps it longer needs a QPointer.
    static FutureProgress *addTask(const QFuture<void> &future, const QString &title, Id type,
                                   ProgressFlags flags = ProgressFlags());
    static QList<FutureProgress *> runningTasks();

signals:
    void taskStarted(Core::Id type);
    void allTasksFinished(Core::Id type);

private:
    ProgressManager() = default;
    // Guarded pointers: an entry deleted elsewhere turns null here and is dropped when the next
    // task ends.
    QList<QPointer<FutureProgress>> m_tasks;
};

} // namespace Core

Q_DECLARE_OPERATORS_FOR_FLAGS(Core::ProgressManager::ProgressFlags)
