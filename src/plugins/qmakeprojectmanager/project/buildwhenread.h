#pragma once

#include <QList>
#include <QObject>

#include <functional>

// Builds asked for while the project file is being read wait for that reading: one
// build runs once it ends, however many were asked meanwhile, and each asker goes on
// with its result. Nothing waits inside a call; the GUI turns meanwhile.
class BuildWhenRead : public QObject
{
    Q_OBJECT
public:
    enum Outcome { Built, Failed, BeingRead };
    // The build's steps; BeingRead, with nothing built, when the project file is being
    // read (a save among the steps may start that).
    using Attempt = std::function<Outcome()>;
    using Then = std::function<void(bool built)>;

    explicit BuildWhenRead(const Attempt &attempt, QObject *parent = nullptr);

    // Builds now, or joins the build that waits; then (may be empty) gets the result.
    void request(const Then &then);
    // The reading ended: the waiting build runs.
    void readingEnded();
    // The waiting build is dropped without an answer to its askers; false when none was asked.
    bool cancel();
    bool isWaiting() const { return m_waiting; }

signals:
    // A build started to wait for the reading.
    void waiting();

private:
    void run();

    Attempt m_attempt;
    QList<Then> m_askers;
    bool m_waiting = false;
    bool m_running = false;
};
