/*
 * Toggles single-line comments on the lines a selection touches. A first pass checks whether every
 * line with text already starts with the marker; a second pass then removes the marker from all of
 * them or inserts it on all.
 */
#include "utils/uncommentselection.h"

#include <QPlainTextEdit>
#include <QTextBlock>

namespace Utils {

namespace {
int firstNonSpace(const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    // Equals the text's length for a blank line.
    return i;
}
} // namespace

void unCommentSelection(QPlainTextEdit *edit, const CommentDefinition &definition)
{
    if (!edit || !definition.hasSingleLineStyle())
        return;
    QTextCursor cursor = edit->textCursor();
    QTextDocument *doc = edit->document();
    QTextBlock first = doc->findBlock(cursor.selectionStart());
    QTextBlock last = doc->findBlock(cursor.selectionEnd());
    // A selection that ends at the start of a line leaves that line alone.
    if (cursor.hasSelection() && last != first && cursor.selectionEnd() == last.position())
        last = last.previous();
    const QString marker = definition.singleLine;
    bool allCommented = true;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const QString text = block.text();
        const int start = firstNonSpace(text);
        // Blank lines have no say, so a gap between commented lines does not prevent uncommenting.
        if (start < text.size() && !text.midRef(start).startsWith(marker))
            allCommented = false;
        if (block == last)
            break;
    }
    QTextCursor edit2(doc);
    // The edit block makes the whole toggle a single undo step.
    edit2.beginEditBlock();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const QString text = block.text();
        const int start = firstNonSpace(text);
        if (allCommented) {
            // Tested again because blank lines have no marker to remove.
            if (text.midRef(start).startsWith(marker)) {
                edit2.setPosition(block.position() + start);
                edit2.setPosition(block.position() + start + marker.size(), QTextCursor::KeepAnchor);
                edit2.removeSelectedText();
            }
        } else {
            // Goes to column 0, before the indentation: with marker "//", "  x" becomes "//  x",
            // and the next toggle restores "  x".
            edit2.setPosition(block.position());
            edit2.insertText(marker);
        }
        if (block == last)
            break;
    }
    edit2.endEditBlock();
}

} // namespace Utils
