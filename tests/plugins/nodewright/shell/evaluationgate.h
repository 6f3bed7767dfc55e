#pragma once

#include "projectfile/prodeadline.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <time.h>

namespace {

// Holds every evaluation in the worker pool at its first look at the clock until the
// test opens the gate. An evaluation on the GUI thread passes and reads the real clock.
// Past the gate a worker's clock stands still, so how far an evaluation gets never
// depends on the machine's speed; a test that wants the deadline reached moves it. Its
// first looks past the gate may each wait for a step of the test's: the evaluation
// then cannot get further than the test's steps.
struct EvaluationGate
{
    QSemaphore open;
    std::atomic<int> held{0};
    std::atomic<bool> timedOut{false};
    // The worker's clock (ns) past the gate.
    std::atomic<qint64> now{0};
    // Looks at the clock past the gate that wait for one step of the test's; -1: all.
    std::atomic<int> lockedLooks{0};
    QSemaphore steps;
};
EvaluationGate *s_gate = nullptr;

qint64 gatedClock()
{
    if (s_gate && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        ++s_gate->held;
        // Only a GUI thread that waits for the worker leaves it here this long.
        if (s_gate->open.tryAcquire(1, 30000))
            s_gate->open.release();
        else
            s_gate->timedOut = true;
        --s_gate->held;
        const int locked = s_gate->lockedLooks;
        if (locked != 0) {
            if (locked > 0)
                --s_gate->lockedLooks;
            if (!s_gate->steps.tryAcquire(1, 30000))
                s_gate->timedOut = true;
        }
        return s_gate->now;
    }
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

class GateInstaller
{
public:
    GateInstaller()
    {
        s_gate = &gate;
        ProDeadline::setThreadClock(gatedClock);
    }
    ~GateInstaller()
    {
        gate.lockedLooks = 0;
        gate.steps.release(1 << 20);
        openGate();
        QThreadPool::globalInstance()->waitForDone();
        ProDeadline::setThreadClock(nullptr);
        s_gate = nullptr;
    }
    void openGate()
    {
        if (!opened) {
            opened = true;
            gate.open.release();
        }
    }
    // Moves the worker's clock on and lets it look once more.
    void step(qint64 nanoseconds)
    {
        gate.now += nanoseconds;
        gate.steps.release();
    }
    EvaluationGate gate;
    bool opened = false;
};

} // namespace
