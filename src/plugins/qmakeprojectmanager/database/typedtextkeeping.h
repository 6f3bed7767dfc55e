#pragma once

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

// A number box that lets every key through: a text it cannot take stays as typed
// (never cut to the keys that fit, never put back to the last value on leaving the
// box or on Enter), so that the dialog's OK refuses it naming the range. The box
// reads its text without its prefix and suffix.
template <typename Box>
class TypedTextKeeping : public Box
{
public:
    using Box::Box;

    // Whether the box's text is a number of its range; a box whose text was never
    // written yet (never shown, no value set) holds its value.
    bool holdsANumber() const
    {
        return this->hasAcceptableInput() || (this->lineEdit()->text().isEmpty() && !this->lineEdit()->isModified());
    }

    void fixup(QString &) const override
    {
        // What was typed stays.
    }

    // The number part of a text of the box: without its prefix and suffix.
    QString numberText(const QString &text) const
    {
        QString part = text;
        if (!this->prefix().isEmpty() && part.startsWith(this->prefix()))
            part.remove(0, this->prefix().size());
        if (!this->suffix().isEmpty() && part.endsWith(this->suffix()))
            part.chop(this->suffix().size());
        return part;
    }

protected:

    void focusOutEvent(QFocusEvent *event) override
    {
        if (holdsANumber()) {
            Box::focusOutEvent(event);
            return;
        }
        QCoreApplication::sendEvent(this->lineEdit(), event);
        QWidget::focusOutEvent(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !holdsANumber()) {
            // Left to the dialog's default button, whose check refuses the text.
            event->ignore();
            return;
        }
        Box::keyPressEvent(event);
    }
};
