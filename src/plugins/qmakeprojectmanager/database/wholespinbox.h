#pragma once

#include <QSpinBox>

// A whole-number box that lets every key through: a text that is no plain decimal
// number of its range stays as typed (never cut to the keys that fit, never put back
// silently on leaving the box or pressing Enter), so that the dialog's OK refuses it
// naming the range (TableFieldCheck::accepted).
class WholeSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

    // Whether the box's text is a number of its range; a box whose text was never
    // written yet (never shown, no value set) holds its value.
    bool holdsANumber() const;

    QValidator::State validate(QString &text, int &position) const override;
    void fixup(QString &text) const override;
    int valueFromText(const QString &text) const override;

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
