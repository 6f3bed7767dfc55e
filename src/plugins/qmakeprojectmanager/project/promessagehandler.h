#pragma once

#include "projectfile/qmakehandler.h"

#include <QObject>

#include <memory>

// Writes the project-file reader's error messages to the Output pane. Parser errors
// always; evaluator errors only when verbose. Messages may come from worker threads:
// they reach the pane in batches (one queued call at a time), and of one reader only
// the first MessagesShown are shown, the rest counted in one closing line (the last
// error past them, such as the one that stopped the evaluation, follows it).
class ProMessageHandler : public QObject, public QMakeHandler
{
    Q_OBJECT
public:
    static constexpr int MessagesShown = 300;

    explicit ProMessageHandler(bool verbose = true);
    ~ProMessageHandler() override;

    void message(int type, const QString &text, const QString &fileName = QString(), int lineNo = 0) override;
    void fileMessage(const QString &text) override;
    void aboutToEval(ProFile *, ProFile *, EvalFileType) override {}
    void doneWithEval(ProFile *) override {}
    void setVerbose(bool on) { m_verbose = on; }
    bool isVerbose() const { return m_verbose; }
    // The evaluation of fileName has ended: the messages not shown are counted in
    // "... N more messages from <fileName>".
    void finishMessages(const QString &fileName);

    // The shown text of a message at a line: "%1(%2): %3", "%1: %3" or the text alone.
    static QString formatMessage(const QString &text, const QString &fileName, int lineNo);

private:
    struct Outbox;
    void post(const QString &line, const QString &fileName, bool error);

    bool m_verbose;
    // Shared with the queued calls that empty it, which may run after this handler went.
    std::shared_ptr<Outbox> m_outbox;
};
