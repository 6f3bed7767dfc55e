/*
 * Holds the patterns and formats that the constructor sets up once and highlightBlock then applies
 * to each text block.
 */
#pragma once

#include <QList>
#include <QRegExp>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

// Colours the macro language: operators, keywords, registers, comments, strings, calls.
class Highlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit Highlighter(QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;

private:
    struct Rule
    {
        QRegExp pattern;
        QTextCharFormat format;
    };
    // Applied in list order, later rules painting over earlier ones; block comments are kept apart
    // because they can span several text blocks.
    QList<Rule> m_rules;
    QRegExp m_commentStart;
    QRegExp m_commentEnd;
    QTextCharFormat m_keywordFormat;
    QTextCharFormat m_registerFormat;
    QTextCharFormat m_lineCommentFormat;
    QTextCharFormat m_quotationFormat;
    QTextCharFormat m_functionFormat;
    QTextCharFormat m_blockCommentFormat;
};
