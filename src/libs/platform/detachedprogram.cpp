/*
 * Starts a program detached from this process; on failure the optional error receives a QProcess
 * error number, FailedToStart when the file is not executable.
 */
#include "detachedprogram.h"

#include <QFileInfo>
#include <QProcess>

bool startDetachedProgram(const QString &program, const QStringList &arguments, int *error)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    qint64 pid = 0;
    if (process.startDetached(&pid))
        return true;
    if (error)
        *error = QFileInfo(program).isExecutable() ? int(process.error()) : int(QProcess::FailedToStart);
    return false;
}
