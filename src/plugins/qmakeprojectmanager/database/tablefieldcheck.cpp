#include "database/tablefieldcheck.h"

#include "database/realspinbox.h"
#include "database/wholespinbox.h"
#include "records/fieldrule.h"
#include "records/floattext.h"
#include "records/hexbytestext.h"

#include "records/ipv4address.h"
#include "records/latin1text.h"
#include "records/wholenumbertext.h"
#include "userprompt/valuerefusal.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QStringList>

namespace TableFieldCheck {

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("TableFieldCheck", text);
}

bool mark(QWidget *field, bool refused, const QString &reason, QStringList *reasons)
{
    const QLatin1String type(qobject_cast<QPlainTextEdit *>(field) ? "QPlainTextEdit" : "QLineEdit");
    field->setStyleSheet(refused ? QStringLiteral("%1 { border: 2px solid red; }").arg(type) : QString());
    field->setToolTip(refused ? reason : QString());
    if (refused)
        reasons->append(reason);
    return !refused;
}

bool numberIn(const QString &text, bool emptyAllowed, qint64 least, qint64 most)
{
    if (text.isEmpty())
        return emptyAllowed && least <= 0 && most >= 0;
    qint64 value = 0;
    return readWholeNumber(text, &value) && value >= least && value <= most;
}

bool checkNumber(QLineEdit *field, const QString &caption, qint64 least, qint64 most, bool emptyAllowed,
                 QStringList *reasons)
{
    return mark(field, !numberIn(field->text(), emptyAllowed, least, most),
                tr("%1: a whole number from %2 to %3.").arg(caption).arg(least).arg(most), reasons);
}

bool checkIpv4(QLineEdit *field, const QString &caption, bool emptyAllowed, QStringList *reasons)
{
    const QString text = field->text();
    quint32 address = 0;
    const bool ok = text.isEmpty() ? emptyAllowed : Ipv4Address::fieldValue(text, &address);
    return mark(field, !ok, tr("%1: %2").arg(caption, Ipv4Address::fieldRule()), reasons);
}
} // namespace

namespace {
bool checkLatin1(QWidget *field, const QString &text, const QString &caption, int bytes, QStringList *reasons)
{
    const QString refusal = FieldRule::latin1Text(text, bytes);
    return mark(field, !refusal.isEmpty(), tr("%1: %2").arg(caption, refusal), reasons);
}
} // namespace

bool latin1Text(QLineEdit *field, const QString &caption, int bytes, QStringList *reasons)
{
    return checkLatin1(field, field->text(), caption, bytes, reasons);
}

bool latin1Text(QPlainTextEdit *field, const QString &caption, int bytes, QStringList *reasons)
{
    return checkLatin1(field, field->toPlainText(), caption, bytes, reasons);
}

bool utf8Text(QLineEdit *field, const QString &caption, int bytes, QStringList *reasons)
{
    const int length = field->text().toUtf8().size();
    return mark(field, length > bytes,
                tr("%1: at most %2 bytes of UTF-8 (this text takes %3).").arg(caption).arg(bytes).arg(length),
                reasons);
}

bool hexBytes(QLineEdit *field, const QString &caption, int bytes, QStringList *reasons)
{
    const QString refusal = FieldRule::hexBytes(field->text(), bytes);
    return mark(field, !refusal.isEmpty(),
                tr("%1: %2 (This text has %3 pieces.)").arg(caption, refusal).arg(hexBytePieces(field->text()).size()),
                reasons);
}

bool number(QLineEdit *field, const QString &caption, qint64 least, qint64 most, QStringList *reasons)
{
    return checkNumber(field, caption, least, most, true, reasons);
}

bool requiredNumber(QLineEdit *field, const QString &caption, qint64 least, qint64 most, QStringList *reasons)
{
    return checkNumber(field, caption, least, most, false, reasons);
}

bool ipv4(QLineEdit *field, const QString &caption, QStringList *reasons)
{
    return checkIpv4(field, caption, true, reasons);
}

bool requiredIpv4(QLineEdit *field, const QString &caption, QStringList *reasons)
{
    return checkIpv4(field, caption, false, reasons);
}

namespace {
// The text of the label beside or above a field in its grid, else the field's name.
QString captionOf(QWidget *field)
{
    QWidget *parent = field->parentWidget();
    const auto *grid = parent ? qobject_cast<QGridLayout *>(parent->layout()) : nullptr;
    const int index = grid ? grid->indexOf(field) : -1;
    if (index >= 0) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        for (const QPoint place : {QPoint(column - 1, row), QPoint(column, row - 1)}) {
            QLayoutItem *item = place.x() >= 0 && place.y() >= 0 ? grid->itemAtPosition(place.y(), place.x()) : nullptr;
            if (const auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr) {
                const QString text = QTextDocumentFragment::fromHtml(label->text()).toPlainText().remove(QLatin1Char('&'));
                return text.trimmed().remove(QRegularExpression(QStringLiteral("\\s*:$")));
            }
        }
    }
    return field->objectName();
}
} // namespace

bool accepted(QWidget *dialog, const QStringList &reasons)
{
    QStringList all = reasons;
    const auto refused = [dialog](QAbstractSpinBox *box, bool holdsANumber) {
        const bool refuse = box->isVisibleTo(dialog) && box->isEnabled() && !holdsANumber;
        box->setStyleSheet(refuse ? QStringLiteral("QAbstractSpinBox { border: 2px solid red; }") : QString());
        return refuse;
    };
    for (WholeSpinBox *box : dialog->findChildren<WholeSpinBox *>())
        if (refused(box, box->holdsANumber()))
            all.append(tr("%1: a whole number from %2 to %3.").arg(captionOf(box)).arg(box->minimum()).arg(box->maximum()));
    for (RealSpinBox *box : dialog->findChildren<RealSpinBox *>())
        if (refused(box, box->holdsANumber()))
            all.append(tr("%1: a number from %2 to %3.")
                           .arg(captionOf(box), floatText(float(box->minimum())), floatText(float(box->maximum()))));
    if (all.isEmpty())
        return true;
    showValueRefusal(dialog, all);
    return false;
}

} // namespace TableFieldCheck
