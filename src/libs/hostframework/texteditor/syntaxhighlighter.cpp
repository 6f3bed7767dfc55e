/*
 * Keeps a table of text formats indexed by a subclass's own category numbers and fills it from the
 * shared colour scheme. A subclass first hands over its styles, then looks formats up by category
 * while highlighting.
 */
#include "texteditor/syntaxhighlighter.h"

namespace TextEditor {

SyntaxHighlighter::SyntaxHighlighter(QObject *parent)
    : QSyntaxHighlighter(parent)
{
}

void SyntaxHighlighter::setTextFormatCategories(const QVector<TextStyle> &categories)
{
    // Cleared first because position is the category number; appending to an old table would shift
    // the new categories.
    m_formats.clear();
    for (TextStyle style : categories)
        m_formats.append(formatForStyle(style));
}

QTextCharFormat SyntaxHighlighter::formatForCategory(int category) const
{
    // QVector::value gives a default format for an index out of range, so an unknown category
    // leaves text unstyled.
    return m_formats.value(category);
}

QTextCharFormat SyntaxHighlighter::formatForStyle(TextStyle style)
{
    QTextCharFormat format;
    switch (style) {
    case C_TYPE:
        format.setForeground(QColor(0x80, 0x00, 0x80));
        break;
    case C_KEYWORD:
        format.setForeground(QColor(0x80, 0x80, 0x00));
        break;
    case C_COMMENT:
        format.setForeground(QColor(0x00, 0x80, 0x00));
        break;
    case C_VISUAL_WHITESPACE:
        format.setForeground(QColor(0xc0, 0xc0, 0xc0));
        break;
    case C_STRING:
        format.setForeground(QColor(0x00, 0x80, 0x00));
        break;
    case C_NUMBER:
        format.setForeground(QColor(0x00, 0x00, 0x80));
        break;
    case C_PREPROCESSOR:
        format.setForeground(QColor(0x00, 0x00, 0x80));
        break;
    case C_LINK:
        format.setForeground(Qt::blue);
        format.setFontUnderline(true);
        break;
    // Styles without a case keep the default format.
    default:
        break;
    }
    return format;
}

void SyntaxHighlighter::applyFormatToSpaces(const QString &text, const QTextCharFormat &format)
{
    int i = 0;
    while (i < text.size()) {
        if (!text.at(i).isSpace()) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < text.size() && text.at(i).isSpace())
            ++i;
        // For "a  b" the run starts at 1 and ends at 3, giving setFormat(1, 2, format).
        setFormat(start, i - start, format);
    }
}

} // namespace TextEditor
