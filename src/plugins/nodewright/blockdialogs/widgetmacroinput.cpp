/*
 * Implements a plain text editor with a strip of line numbers in its left margin. Signals keep the
 * two in step: a new block count resizes the margin, a viewport update scrolls or repaints the
 * strip, and a cursor move redraws the line highlight. The text is judged only when refusal is
 * called, so typing past the limit is not blocked.
 */
#include "blockdialogs/widgetmacroinput.h"

#include "records/fieldrule.h"

#include "blockdialogs/highlighter.h"
#include "blockdialogs/linenumberarea.h"
#include "engine/fbdengine.h"

#include <QLocale>

#include <QPainter>
#include <QTextBlock>

const int WidgetMacroInput::MaxTextBytes = FbdMacroTextBytes;

QString WidgetMacroInput::limitText()
{
    return tr("At most %1 bytes: the engine's macro memory holds the texts of all the project's macro blocks "
              "together.")
        .arg(QLocale(QLocale::English).toString(MaxTextBytes));
}

QString WidgetMacroInput::refusal() const
{
    // The rule Build asks of the text.
    const QString characters = FieldRule::latin1Characters(toPlainText());
    // This check comes first because the count below equals bytes only when each character fits
    // Latin-1.
    if (!characters.isEmpty())
        return tr("Macro: %1").arg(characters);
    // Line breaks count as one each: "ab", a break and "c" give 5 with the closing mark, so 4
    // bytes.
    const int bytes = document()->characterCount() - 1; // without the closing paragraph mark
    if (bytes <= MaxTextBytes)
        return QString();
    return tr("Macro: the text takes %1 bytes. %2").arg(bytes).arg(limitText());
}

WidgetMacroInput::WidgetMacroInput(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_highlighter(new Highlighter(document()))
    , m_numberArea(new LineNumberArea(this))
{
    connect(this, &QPlainTextEdit::blockCountChanged, this, &WidgetMacroInput::updateLineNumberAreaWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &WidgetMacroInput::updateLineNumberArea);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &WidgetMacroInput::highlightCurrentLine);
    // No signal has fired yet, so margin and highlight are set by hand for the first display.
    updateLineNumberAreaWidth(0);
    highlightCurrentLine();
}

int WidgetMacroInput::numberAreaWidth() const
{
    int digits = 1;
    // 120 blocks step through 120, 12 and 1, giving 3 digits. Empty lines are counted here too, so
    // the width suffices for the highest label.
    for (int count = qMax(1, blockCount()); count >= 10; count /= 10)
        ++digits;
    return 3 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

// The argument is ignored: the width comes from blockCount(), so callers may pass 0.
void WidgetMacroInput::updateLineNumberAreaWidth(int)
{
    setViewportMargins(numberAreaWidth(), 0, 0, 0);
}

void WidgetMacroInput::updateLineNumberArea(const QRect &rect, int dy)
{
    if (dy)
        m_numberArea->scroll(0, dy);
    else
        m_numberArea->update(0, rect.y(), m_numberArea->width(), rect.height());
    if (rect.contains(viewport()->rect()))
        updateLineNumberAreaWidth(0);
}

void WidgetMacroInput::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect contents = contentsRect();
    // The strip lies in the margin, outside the viewport, so the base class does not place it.
    m_numberArea->setGeometry(QRect(contents.left(), contents.top(), numberAreaWidth(), contents.height()));
}

void WidgetMacroInput::highlightCurrentLine()
{
    QList<QTextEdit::ExtraSelection> selections;
    if (!isReadOnly()) {
        QTextEdit::ExtraSelection selection;
        selection.format.setBackground(QColor(Qt::yellow).lighter(160));
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selection.cursor = textCursor();
        selection.cursor.clearSelection();
        selections.append(selection);
    }
    // This replaces the previous list, so the old line loses its highlight, and an empty list
    // clears it when read-only.
    setExtraSelections(selections);
}

// Walks from the first block, so the cost grows with the block's position in the text.
int WidgetMacroInput::nonEmptyLinesBefore(const QTextBlock &block) const
{
    int count = 0;
    for (QTextBlock b = document()->firstBlock(); b.isValid() && b != block; b = b.next())
        if (!b.text().isEmpty())
            ++count;
    return count;
}

QString WidgetMacroInput::lineLabel(const QTextBlock &block) const
{
    return block.text().isEmpty() ? QStringLiteral(" ") : QString::number(nonEmptyLinesBefore(block) + 1);
}

void WidgetMacroInput::paintNumberArea(QPaintEvent *event)
{
    QPainter painter(m_numberArea);
    painter.fillRect(event->rect(), Qt::lightGray);
    QTextBlock block = firstVisibleBlock();
    // The numbering counts the non-empty lines above, so scrolling does not change it.
    int counter = nonEmptyLinesBefore(block);
    // Block geometry is in document coordinates; contentOffset turns it into viewport ones, which
    // the strip shares vertically.
    int top = int(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + int(blockBoundingRect(block).height());
    painter.setPen(Qt::black);
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top()) {
            const QString label = block.text().isEmpty() ? QStringLiteral(" ") : QString::number(counter + 1);
            painter.drawText(0, top, m_numberArea->width(), fontMetrics().height(), Qt::AlignRight, label);
        }
        // Counted even when the block was not drawn, or the labels below would differ from
        // lineLabel.
        if (!block.text().isEmpty())
            ++counter;
        block = block.next();
        top = bottom;
        bottom = top + int(blockBoundingRect(block).height());
    }
}
