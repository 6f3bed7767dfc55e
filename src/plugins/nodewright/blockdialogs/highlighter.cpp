/*
 * Colours one text block at a time in two passes: first the single-line rules in the order they
 * were added, then the block comments, which can span blocks. setFormat replaces what an earlier
 * rule painted, so the order of the rules decides which colour wins. The block state carries an
 * open comment on to the next block.
 */
#include "blockdialogs/highlighter.h"

Highlighter::Highlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
    , m_commentStart(QStringLiteral("/\\*"))
    , m_commentEnd(QStringLiteral("\\*/"))
{
    // Rules 1 to 7 share one format, changed between them.
    m_keywordFormat.setFontWeight(75);
    m_keywordFormat.setForeground(Qt::darkBlue);
    // The rule stores a copy of the format, so later changes to the shared format do not reach
    // rules already added.
    const auto add = [this](const QString &pattern, const QTextCharFormat &format) {
        m_rules.append({QRegExp(pattern), format});
    };
    // The caret is not first and the hyphen is last, so both are plain characters in this set.
    add(QStringLiteral("[%^&*_+=<>|/,-]"), m_keywordFormat);
    add(QStringLiteral("[bkne]"), m_keywordFormat);
    m_keywordFormat.setForeground(Qt::darkRed);
    add(QStringLiteral("[]]"), m_keywordFormat);
    add(QStringLiteral("[[]"), m_keywordFormat);
    m_keywordFormat.setForeground(Qt::darkYellow);
    add(QStringLiteral("\\bIF\\b"), m_keywordFormat);
    add(QStringLiteral("\\bif\\b"), m_keywordFormat);
    m_keywordFormat.setForeground(Qt::white);
    m_keywordFormat.setBackground(Qt::black);
    add(QStringLiteral("\\bE\\b"), m_keywordFormat);

    m_registerFormat.setFontWeight(75);
    m_registerFormat.setForeground(Qt::darkMagenta);
    add(QStringLiteral("(\\$)[\\d]+"), m_registerFormat);
    m_lineCommentFormat.setForeground(Qt::red);
    add(QStringLiteral("//[^\n]*"), m_lineCommentFormat);
    m_quotationFormat.setForeground(Qt::darkGreen);
    add(QStringLiteral("\".*\""), m_quotationFormat);
    m_functionFormat.setFontItalic(true);
    m_functionFormat.setForeground(Qt::blue);
    // The lookahead leaves the bracket out of the match. In "ln(x)" the single-letter rule has
    // painted the n, and this later rule repaints all of "ln".
    add(QStringLiteral("\\b[A-Za-z0-9_]+(?=\\()"), m_functionFormat);
    m_blockCommentFormat.setForeground(Qt::red);
}

void Highlighter::highlightBlock(const QString &text)
{
    for (const Rule &rule : qAsConst(m_rules)) {
        QRegExp expression(rule.pattern);
        int index = expression.indexIn(text);
        while (index >= 0) {
            const int length = expression.matchedLength();
            setFormat(index, length, rule.format);
            // Steps on by at least one character, so an empty match could not loop forever.
            index = expression.indexIn(text, index + qMax(length, 1));
        }
    }

    // State 1 means that the block ends inside a comment, 0 that it does not. Qt highlights the
    // next block again when this state changes.
    setCurrentBlockState(0);
    int start = previousBlockState() == 1 ? 0 : m_commentStart.indexIn(text);
    while (start >= 0) {
        // The search for the end starts at the comment's first character: "/*/" is closed.
        const int end = m_commentEnd.indexIn(text, start);
        int length;
        if (end == -1) {
            setCurrentBlockState(1);
            length = text.length() - start;
        } else {
            length = end - start + m_commentEnd.matchedLength();
        }
        setFormat(start, length, m_blockCommentFormat);
        start = m_commentStart.indexIn(text, start + length);
    }
}
