#include "project/buildwhenread.h"

#include <QPointer>

#include <utility>

BuildWhenRead::BuildWhenRead(const Attempt &attempt, QObject *parent)
    : QObject(parent),
      m_attempt(attempt)
{
}

void BuildWhenRead::request(const Then &then)
{
    m_askers.append(then);
    // A build that waits or runs answers this asker too.
    if (m_waiting || m_running)
        return;
    run();
}

void BuildWhenRead::readingEnded()
{
    if (m_waiting && !m_running)
        run();
}

bool BuildWhenRead::cancel()
{
    const bool pending = m_waiting || m_running;
    m_waiting = false;
    m_askers.clear();
    return pending;
}

void BuildWhenRead::run()
{
    const QPointer<BuildWhenRead> alive(this);
    m_running = true;
    const Outcome outcome = m_attempt();
    // A box of the build's may have let the project close meanwhile.
    if (!alive)
        return;
    m_running = false;
    if (outcome == BeingRead) {
        if (!m_waiting) {
            m_waiting = true;
            emit waiting();
        }
        return;
    }
    m_waiting = false;
    // An asker may ask again or close the project: the list is taken first.
    const QList<Then> askers = std::exchange(m_askers, {});
    for (const Then &then : askers)
        if (then)
            then(outcome == Built);
}
