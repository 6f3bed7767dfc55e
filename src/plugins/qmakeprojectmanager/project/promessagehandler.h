#pragma once

#include "projectfile/qmakehandler.h"

#include <coreplugin/messagemanager.h>

#include <QObject>

// Writes the project-file reader's error messages to the Output pane. Parser errors
// always; evaluator errors only when verbose. Messages may come from worker threads.
class ProMessageHandler : public QObject, public QMakeHandler
{
    Q_OBJECT
public:
    explicit ProMessageHandler(bool verbose = true);

    void message(int type, const QString &text, const QString &fileName = QString(), int lineNo = 0) override;
    void fileMessage(const QString &text) override;
    void aboutToEval(ProFile *, ProFile *, EvalFileType) override {}
    void doneWithEval(ProFile *) override {}
    void setVerbose(bool on) { m_verbose = on; }
    bool isVerbose() const { return m_verbose; }

    // The shown text of a message at a line: "%1(%2): %3", "%1: %3" or the text alone.
    static QString formatMessage(const QString &text, const QString &fileName, int lineNo);

signals:
    void writeMessage(const QString &text, Core::MessageManager::PrintToOutputPaneFlags flags);

private:
    bool m_verbose;
};
