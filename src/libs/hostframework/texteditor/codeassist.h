#pragma once

#include "coreplugin/id.h"
#include "texteditor/keywords.h"

#include <QObject>
#include <QStringList>

class QTextDocument;

namespace TextEditor {

enum AssistReason { IdleEditor, ActivationCharacter, ExplicitlyInvoked };

// Where completion was asked for.
class AssistInterface
{
public:
    AssistInterface(QTextDocument *document, int position, const QString &fileName, AssistReason reason)
        : m_document(document), m_position(position), m_fileName(fileName), m_reason(reason)
    {
    }
    QTextDocument *textDocument() const { return m_document; }
    int position() const { return m_position; }
    QString fileName() const { return m_fileName; }
    AssistReason reason() const { return m_reason; }
    QChar characterAt(int position) const;

private:
    QTextDocument *m_document;
    int m_position;
    QString m_fileName;
    AssistReason m_reason;
};

// The words offered, and where the word they replace begins.
class AssistProposal
{
public:
    AssistProposal(int basePosition = -1, const QStringList &items = QStringList())
        : m_basePosition(basePosition), m_items(items)
    {
    }
    int basePosition() const { return m_basePosition; }
    QStringList items() const { return m_items; }
    bool isEmpty() const { return m_items.isEmpty(); }

private:
    int m_basePosition;
    QStringList m_items;
};

class IAssistProcessor
{
public:
    virtual ~IAssistProcessor() = default;
    // The proposal for the interface, or null when there is nothing to offer.
    virtual AssistProposal *perform(const AssistInterface &interface) = 0;
};

// Offers the keywords that start with the word before the cursor (any case), in
// list order, variables before functions.
class KeywordsCompletionAssistProcessor : public IAssistProcessor
{
public:
    explicit KeywordsCompletionAssistProcessor(const Keywords &keywords) : m_keywords(keywords) {}
    AssistProposal *perform(const AssistInterface &interface) override;

private:
    Keywords m_keywords;
};

// Completion for the editors it supports; the host asks it for a processor per request.
class CompletionAssistProvider : public QObject
{
    Q_OBJECT
public:
    explicit CompletionAssistProvider(QObject *parent = nullptr) : QObject(parent) {}
    virtual bool supportsEditor(Core::Id editorId) const = 0;
    // A new processor, owned by the caller.
    virtual IAssistProcessor *createProcessor() const = 0;
};

} // namespace TextEditor
