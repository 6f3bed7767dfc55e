/*
 * Blocks the caller in a nested event loop; other slots may run meanwhile.
 */
#include "comm/commwait.h"

#include <QEventLoop>
#include <QTimer>

void CommWait::wait(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}
