#include "blockdialogs/wholenumberspinbox.h"

#include "blockdialogs/fieldcheck.h"
#include "blockdialogs/typedtextkeeper.h"

#include <QKeyEvent>
#include <QLineEdit>

QValidator::State WholeNumberSpinBox::validate(QString &text, int &) const
{
    qint64 value = 0;
    return FieldCheck::wholeNumber(text, &value) && value >= minimum() && value <= maximum()
               ? QValidator::Acceptable
               : QValidator::Intermediate;
}

void WholeNumberSpinBox::fixup(QString &) const
{
}

int WholeNumberSpinBox::valueFromText(const QString &text) const
{
    qint64 value = 0;
    return FieldCheck::wholeNumber(text, &value) ? int(qBound<qint64>(minimum(), value, maximum())) : this->value();
}

void WholeNumberSpinBox::focusOutEvent(QFocusEvent *event)
{
    const TypedTextKeeper keeper(this, lineEdit());
    QSpinBox::focusOutEvent(event);
}

void WholeNumberSpinBox::keyPressEvent(QKeyEvent *event)
{
    // Enter would put the last value back before the dialog's OK reads the box.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QSpinBox::keyPressEvent(event);
        return;
    }
    const TypedTextKeeper keeper(this, lineEdit());
    QSpinBox::keyPressEvent(event);
}
