/*
 * Moves an export's progress bar by whole steps and keeps the window responsive between them, then
 * reports a failed write and resets the bar.
 */
#include "databasepanels/exportprogress.h"

#include "userprompt/userprompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

namespace {
int rowPause = 20;
int endPause = 2000;
} // namespace

// With 4 rows the step is 25 and the bar starts at 50, two steps in; above 100 rows the step is 0
// and the bar stands still until finish().
ExportProgress::ExportProgress(QProgressBar *bar, int rows)
    : m_bar(bar)
    , m_step(rows > 0 ? 100 / rows : 100)
    , m_progress(2 * m_step)
{
    m_bar->setValue(m_progress);
}

void ExportProgress::setPauses(int rowMilliseconds, int endMilliseconds)
{
    rowPause = rowMilliseconds;
    endPause = endMilliseconds;
}

void ExportProgress::pause(int milliseconds)
{
    if (milliseconds <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // A local event loop instead of a sleep, so the window repaints and takes input during the
    // wait.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void ExportProgress::advance()
{
    m_progress += m_step;
    pause(rowPause);
    m_bar->setValue(m_progress);
}

void ExportProgress::finish(bool saved, const QString &fileName, QWidget *parent)
{
    if (saved) {
        m_bar->setValue(100);
    } else {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Lumaflow"),
                        QCoreApplication::translate("ExportProgress", "%1 could not be written.")
                            .arg(QDir::toNativeSeparators(fileName)),
                        QMessageBox::Ok, parent);
        UserPrompt::exec(box);
    }
    pause(endPause);
    m_bar->setValue(0);
}
