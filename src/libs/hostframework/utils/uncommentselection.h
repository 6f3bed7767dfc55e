#pragma once

#include <QString>

class QPlainTextEdit;

namespace Utils {

// How a language writes comments; an empty text means the style is not used.
class CommentDefinition
{
public:
    void clearCommentStyles()
    {
        singleLine.clear();
        multiLineStart.clear();
        multiLineEnd.clear();
    }
    bool hasSingleLineStyle() const { return !singleLine.isEmpty(); }

    QString singleLine;
    QString multiLineStart;
    QString multiLineEnd;
};

// Comments out the selected lines (or the cursor's line) with the single-line style,
// or removes the comment when every one of them already starts with it.
void unCommentSelection(QPlainTextEdit *edit, const CommentDefinition &definition);

} // namespace Utils
