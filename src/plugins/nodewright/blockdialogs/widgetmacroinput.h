#pragma once

#include <QPlainTextEdit>

class Highlighter;
class LineNumberArea;

// The macro block's text editor: numbered non-empty lines, the current line
// highlighted, the language coloured.
class WidgetMacroInput : public QPlainTextEdit
{
    Q_OBJECT
public:
    // The most bytes a text may take: the block record's size field is 16 bits wide,
    // and each character is one byte in the image.
    static constexpr int MaxTextBytes = 0xFFFF;

    explicit WidgetMacroInput(QWidget *parent = nullptr);

    // Why the text cannot be stored, or empty when it can.
    QString refusal() const;

    int numberAreaWidth() const;
    void paintNumberArea(QPaintEvent *event);
    // The number shown beside a line: blank for an empty line, else its place among
    // the non-empty lines.
    QString lineLabel(const QTextBlock &block) const;
    LineNumberArea *numberArea() const { return m_numberArea; }

public slots:
    void updateLineNumberAreaWidth(int blockCount);
    void highlightCurrentLine();
    void updateLineNumberArea(const QRect &rect, int dy);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int nonEmptyLinesBefore(const QTextBlock &block) const;

    Highlighter *m_highlighter;
    LineNumberArea *m_numberArea;
};
