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
    // The most bytes a text may take, each character one byte in the image: what the
    // engine's macro memory holds of every macro block's text together.
    static const int MaxTextBytes;
    // What the field takes, said where the text is typed.
    static QString limitText();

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
