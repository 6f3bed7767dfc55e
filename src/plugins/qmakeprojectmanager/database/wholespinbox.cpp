#include "database/wholespinbox.h"

#include "records/wholenumbertext.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
// The number part of a box's text: without its prefix and suffix, trimmed.
QString numberPart(const QString &text, const QString &prefix, const QString &suffix)
{
    QString part = text;
    if (!prefix.isEmpty() && part.startsWith(prefix))
        part.remove(0, prefix.size());
    if (!suffix.isEmpty() && part.endsWith(suffix))
        part.chop(suffix.size());
    return part.trimmed();
}
} // namespace

bool WholeSpinBox::holdsANumber() const
{
    return hasAcceptableInput() || (lineEdit()->text().isEmpty() && !lineEdit()->isModified());
}

QValidator::State WholeSpinBox::validate(QString &text, int &) const
{
    qint64 value = 0;
    const bool number = readWholeNumber(numberPart(text, prefix(), suffix()), &value);
    return number && value >= minimum() && value <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void WholeSpinBox::fixup(QString &) const
{
    // What was typed stays.
}

int WholeSpinBox::valueFromText(const QString &text) const
{
    qint64 value = 0;
    readWholeNumber(numberPart(text, prefix(), suffix()), &value);
    return int(qBound<qint64>(minimum(), value, maximum()));
}

void WholeSpinBox::focusOutEvent(QFocusEvent *event)
{
    if (holdsANumber()) {
        QSpinBox::focusOutEvent(event);
        return;
    }
    QCoreApplication::sendEvent(lineEdit(), event);
    QWidget::focusOutEvent(event);
}

void WholeSpinBox::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !holdsANumber()) {
        // Left to the dialog's default button, whose check refuses the text.
        event->ignore();
        return;
    }
    QSpinBox::keyPressEvent(event);
}
