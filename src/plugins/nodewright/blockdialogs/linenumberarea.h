#pragma once

#include <QWidget>

class WidgetMacroInput;

// The margin of the macro editor that numbers its lines.
class LineNumberArea : public QWidget
{
    Q_OBJECT
public:
    explicit LineNumberArea(WidgetMacroInput *editor);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WidgetMacroInput *m_editor;
};
