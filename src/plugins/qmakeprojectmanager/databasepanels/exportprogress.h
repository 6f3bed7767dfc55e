#pragma once

#include <QString>

class QProgressBar;
class QWidget;

// The progress bar of a table export: a step per row (100 / rows, or 100 for no
// rows), a pause after each row and at the end so the window stays live.
class ExportProgress
{
public:
    ExportProgress(QProgressBar *bar, int rows);

    // The next row was written.
    void advance();
    // The file was written or not: 100 and the closing pause, or a warning.
    void finish(bool saved, const QString &fileName, QWidget *parent);

    // Pauses after a row and at the end (20 ms and 2 s; tests set 0).
    static void setPauses(int rowMilliseconds, int endMilliseconds);

private:
    static void pause(int milliseconds);

    QProgressBar *m_bar;
    int m_step;
    int m_progress;
};
