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
    explicit WidgetMacroInput(QWidget *parent = nullptr);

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
