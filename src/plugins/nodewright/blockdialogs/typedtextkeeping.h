#pragma once

#include <QAbstractSpinBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

// A spin box that leaves a text it does not take as typed where the box itself would
// put its last value back (leaving the box, Enter): the text stays, to be refused by
// the dialog's OK rather than replaced without a word.
template <typename Box>
class TypedTextKeeping : public Box
{
public:
    using Box::Box;

protected:
    void focusOutEvent(QFocusEvent *event) override
    {
        const QString typed = keptText();
        Box::focusOutEvent(event);
        putBack(typed);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
            Box::keyPressEvent(event);
            return;
        }
        const QString typed = keptText();
        Box::keyPressEvent(event);
        putBack(typed);
    }

private:
    // The text to put back: null when the box takes what it shows.
    QString keptText() const { return this->hasAcceptableInput() ? QString() : this->lineEdit()->text(); }
    void putBack(const QString &typed)
    {
        if (typed.isNull() || this->lineEdit()->text() == typed)
            return;
        this->lineEdit()->setText(typed);
        this->lineEdit()->setModified(true);
    }
};
