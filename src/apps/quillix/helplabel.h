#pragma once

#include <QLabel>

// A label that shows its help text as a tooltip as soon as the mouse moves over it.
class HelpLabel : public QLabel
{
    Q_OBJECT
public:
    explicit HelpLabel(QWidget *parent = nullptr);

    void setHelpText(const QString &text) { helpText = text; }
    QString help() const { return helpText; }

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QString helpText;
};
