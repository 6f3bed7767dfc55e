/*
 * Builds a keyword proposal by walking back from the cursor to the start of the word and matching
 * that prefix against the keyword lists.
 */
#include "texteditor/codeassist.h"

#include <QTextDocument>

namespace TextEditor {

namespace {
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}
} // namespace

QChar AssistInterface::characterAt(int position) const
{
    return m_document ? m_document->characterAt(position) : QChar();
}

AssistProposal *KeywordsCompletionAssistProcessor::perform(const AssistInterface &interface)
{
    int start = interface.position();
    while (start > 0 && isWordCharacter(interface.characterAt(start - 1)))
        --start;
    const int length = interface.position() - start;
    // In "x = foo" with the cursor at 7, start stops at 4 and the length is 3, enough while
    // typing. An explicit request may have an empty prefix, which matches every keyword.
    if (interface.reason() != ExplicitlyInvoked && length < 3)
        return nullptr;
    const QString prefix = interface.textDocument()->toPlainText().mid(start, length);
    QStringList items;
    for (const QStringList &list : {m_keywords.variables(), m_keywords.functions()})
        for (const QString &word : list)
            if (word.startsWith(prefix, Qt::CaseInsensitive) && !items.contains(word))
                items.append(word);
    if (items.isEmpty())
        return nullptr;
    return new AssistProposal(start, items);
}

} // namespace TextEditor
