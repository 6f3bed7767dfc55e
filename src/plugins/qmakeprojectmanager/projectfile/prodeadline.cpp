#include "prodeadline.h"

#include <atomic>

#include <time.h>

namespace {

qint64 nanoseconds(clockid_t clock)
{
    timespec ts;
    if (clock_gettime(clock, &ts) != 0)
        return 0;
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::atomic<ProDeadline::ThreadClock> threadClock {nullptr};

qint64 threadCpuTime()
{
    const ProDeadline::ThreadClock clock = threadClock.load(std::memory_order_relaxed);
    return clock ? clock() : nanoseconds(CLOCK_THREAD_CPUTIME_ID);
}

} // namespace

void ProDeadline::setThreadClock(ThreadClock clock)
{
    threadClock.store(clock);
}

void ProDeadline::begin()
{
    if (isRunning())
        return;
    m_passed = false;
    m_reported = false;
    m_countdown = 0;
    m_end = threadCpuTime() + qint64(Seconds) * 1000000000;
    m_nextLook = nanoseconds(CLOCK_MONOTONIC_COARSE) + qint64(Seconds) * 1000000000;
}

void ProDeadline::end()
{
    m_end = -1;
}

void ProDeadline::keepBackFreeing(qint64 values, qint64 blocks)
{
    if (!isRunning())
        return;
    const qint64 nanoseconds = values * NanosecondsToFreeValue + blocks * NanosecondsToFreeBlock;
    m_end -= nanoseconds;
    m_nextLook -= nanoseconds;
}

bool ProDeadline::lookAtClock()
{
    // Reading the thread's clock is a system call; the coarse one is not. A
    // clock set by a test is read every time: it need not follow the wall clock.
    const qint64 wall = nanoseconds(CLOCK_MONOTONIC_COARSE);
    if (wall < m_nextLook && !threadClock.load(std::memory_order_relaxed))
        return false;
    const qint64 cpu = threadCpuTime();
    if (cpu >= m_end) {
        m_passed = true;
        return true;
    }
    // The thread cannot spend more CPU time than the wall clock moves on.
    m_nextLook = wall + (m_end - cpu);
    return false;
}

bool ProDeadline::takeReport()
{
    if (!m_passed || m_reported)
        return false;
    m_reported = true;
    return true;
}

QString ProDeadline::message(const QString &fileName, int line)
{
    return QStringLiteral("Evaluation too long (more than %1 s), stopped at %2:%3.")
        .arg(Seconds)
        .arg(fileName)
        .arg(line);
}
