#pragma once

#include <QString>

// The CPU time of its own thread that one evaluation may take, and the one place
// where every kind of work (loop passes, calls, file reads, parsing, pattern
// matching) asks whether it must stop. Asking is cheap: the thread's clock is read
// only once a coarse wall clock says the time could be up.
class ProDeadline
{
public:
    // Seconds of the evaluating thread's CPU time one evaluation may take.
    static constexpr int Seconds = 2;

    // Starts counting now, unless it already runs.
    void begin();
    // Stops counting; the next begin() starts afresh.
    void end();
    bool isRunning() const { return m_end >= 0; }
    // True once the time is up (and from then on). False while not running.
    // work: what the asker did since its last question, in plain questions
    // (see WorkPerQuestion): a costly step makes the clock be looked at sooner.
    bool passed(qint64 work = 1)
    {
        if (m_passed)
            return true;
        if (m_end < 0)
            return false;
        m_countdown -= work;
        if (m_countdown > 0)
            return false;
        m_countdown = QuestionsPerLook;
        return lookAtClock();
    }
    // Units of work (characters copied, entries compared) worth one question.
    static constexpr qint64 WorkPerQuestion = 256;
    // The work of n such units, in questions.
    static qint64 questionsFor(qint64 units) { return units / WorkPerQuestion + 1; }
    // Keeps back from the time left what freeing the values and blocks an
    // evaluation holds will take once it ends: the teardown counts in its time,
    // so millions of them made before a stop cannot take the run past it.
    void keepBackFreeing(qint64 values, qint64 blocks);
    // What freeing one costs, in nanoseconds of the thread's CPU time (two to
    // three times what a development machine takes): a value held in a list,
    // and a block allocated on its own (a variable's entry, a text, a list).
    static constexpr qint64 NanosecondsToFreeValue = 20;
    static constexpr qint64 NanosecondsToFreeBlock = 300;
    // True once after the time is up: the caller reports it.
    bool takeReport();
    static QString message(const QString &fileName, int line);

    // The thread's CPU clock (nanoseconds) as tests make it stand still or move;
    // null: the real one.
    using ThreadClock = qint64 (*)();
    static void setThreadClock(ThreadClock clock);

private:
    // Every kind of work asks often: only every so many questions look at a clock.
    static constexpr qint64 QuestionsPerLook = 32;

    bool lookAtClock();

    // Thread CPU time (ns) at which the time is up; -1: not running.
    qint64 m_end = -1;
    // Coarse wall time (ns) before which the thread's CPU time cannot reach m_end.
    qint64 m_nextLook = 0;
    qint64 m_countdown = 0;
    bool m_passed = false;
    bool m_reported = false;
};
