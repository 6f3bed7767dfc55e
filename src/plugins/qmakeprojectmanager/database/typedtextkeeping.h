#pragma once

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalBlocker>

// A number box that lets every key through: a text it cannot take stays as typed
// (never cut to the keys that fit, never put back to the last value on leaving the
// box, on Enter, or when the box is hidden and shown again: another tab, another
// page, the window closed), so that the dialog's OK refuses it naming the range. The
// box reads its text without its prefix and suffix.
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
    void hideEvent(QHideEvent *event) override
    {
        keepingTypedText([&] { Box::hideEvent(event); });
    }

    void showEvent(QShowEvent *event) override
    {
        keepingTypedText([&] { Box::showEvent(event); });
    }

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

private:
    // Runs what the box does on its own (hidden, shown), which would put its last
    // number back in place of a text it cannot take; that text is shown again.
    template <typename Step>
    void keepingTypedText(Step step)
    {
        if (holdsANumber()) {
            step();
            return;
        }
        QLineEdit *edit = this->lineEdit();
        const QString typed = edit->text();
        const int cursor = edit->cursorPosition();
        step();
        if (edit->text() == typed)
            return;
        // The text the user sees again: nothing to tell anyone (the box may be going).
        const QSignalBlocker quiet(edit);
        edit->setText(typed);
        edit->setModified(true);
        edit->setCursorPosition(cursor);
    }
};
