/*
 * Checks the input fields of a dialog, marks the refused ones in red and gathers the reasons, so
 * that the user sees them together. Each field check appends to a QStringList, which the caller
 * then passes to accepted; that adds the spin boxes without a number and shows the refusal if the
 * list is not empty. To name a field and to leave out those not in use, caption and inUse climb
 * from the field through its parent widgets.
 */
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
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QStringList>

namespace TableFieldCheck {

namespace {
QString tr(const char *text)
{
    // These are free functions without a QObject::tr of their own. Translation files must list the
    // texts under this same context, or they stay untranslated.
    return QCoreApplication::translate("TableFieldCheck", text);
}

bool mark(QWidget *field, bool refused, const QString &reason, QStringList *reasons)
{
    // Naming the class in the selector keeps the border off child widgets such as scroll bars. A
    // field that passes gets an empty style sheet and tooltip, which removes the mark of an
    // earlier check but also any style or tooltip set elsewhere.
    const QLatin1String type(qobject_cast<QPlainTextEdit *>(field) ? "QPlainTextEdit" : "QLineEdit");
    field->setStyleSheet(refused ? QStringLiteral("%1 { border: 2px solid red; }").arg(type) : QString());
    field->setToolTip(refused ? reason : QString());
    if (refused)
        reasons->append(reason);
    return !refused;
}

bool numberIn(const QString &text, bool emptyAllowed, qint64 least, qint64 most)
{
    // Empty text stands for 0, so it passes only where 0 is in range: with emptyAllowed it is
    // accepted for 0 to 10 but refused for 1 to 10.
    if (text.isEmpty())
        return emptyAllowed && least <= 0 && most >= 0;
    qint64 value = 0;
    return readWholeNumber(text, &value) && value >= least && value <= most;
}

// What a number field takes, after what in its text is wrong where that is more than
// the range.
QString numberReason(const QString &caption, const QString &text, const QString &range, bool whole)
{
    const QString fault = numberTextFault(text, whole);
    return fault.isEmpty() ? tr("%1: %2").arg(caption, range) : tr("%1: %2 Enter %3").arg(caption, fault, range);
}

QString wholeRange(qint64 least, qint64 most)
{
    return tr("a whole number from %1 to %2.").arg(least).arg(most);
}

bool checkNumber(QLineEdit *field, const QString &caption, qint64 least, qint64 most, bool emptyAllowed,
                 QStringList *reasons)
{
    const QString text = field->text();
    const bool refused = !numberIn(text, emptyAllowed, least, most);
    return mark(field, refused, refused ? numberReason(caption, text, wholeRange(least, most), true) : QString(),
                reasons);
}

bool checkIpv4(QLineEdit *field, const QString &caption, bool emptyAllowed, QStringList *reasons)
{
    const QString text = field->text();
    quint32 address = 0;
    // A field holding only spaces counts as empty. The address that is read is not used; only
    // whether it could be read matters.
    const bool empty = text.trimmed().isEmpty();
    const bool ok = empty ? emptyAllowed : Ipv4Address::fieldValue(text, &address);
    // All texts go into a single arg call, so a %1 or %3 typed by the user is not taken for a
    // placeholder.
    const QString reason = empty ? tr("%1: enter an IPv4 address such as 192.168.1.10.").arg(caption)
                                 : tr("%1: \"%2\" is no complete IPv4 address. %3")
                                       .arg(caption, text.trimmed(), Ipv4Address::fieldRule());
    return mark(field, !ok, ok ? QString() : reason, reasons);
}
} // namespace

namespace {
bool checkLatin1(QWidget *field, const QString &text, const QString &caption, int bytes, QStringList *reasons)
{
    const QString refusal = FieldRule::latin1Text(text, bytes);
    // An empty refusal means the text fits. The reason is built either way, but mark uses it only
    // for a refused field.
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
    // The limit counts bytes, not characters: é takes two bytes in UTF-8, so ten of them need 20.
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
    // An empty field passes here if the range includes 0; requiredNumber refuses it whatever the
    // range.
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
QString labelText(const QLabel *label)
{
    // Turns label text into a plain name: markup, the & of a shortcut and a closing colon go, so
    // "&Port :" becomes "Port".
    const QString text = QTextDocumentFragment::fromHtml(label->text()).toPlainText().remove(QLatin1Char('&'));
    return text.trimmed().remove(QRegularExpression(QStringLiteral("\\s*:$")));
}

// The label beside or above a widget in its parent's grid, or before it in its row.
const QLabel *labelBeside(QWidget *widget)
{
    QWidget *parent = widget->parentWidget();
    QLayout *layout = parent ? parent->layout() : nullptr;
    // indexOf sees only the direct items of the layout. A widget in a nested layout gives -1 and
    // no label here, and caption goes on with its parent.
    const int index = layout ? layout->indexOf(widget) : -1;
    if (index < 0)
        return nullptr;
    if (const auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        // The points hold the column as x and the row as y, while itemAtPosition takes the row
        // first. For a widget in row 2, column 1 the cell in row 2, column 0 is tried first, then
        // row 1, column 1.
        for (const QPoint place : {QPoint(column - 1, row), QPoint(column, row - 1)}) {
            QLayoutItem *item = place.x() >= 0 && place.y() >= 0 ? grid->itemAtPosition(place.y(), place.x()) : nullptr;
            if (const auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr)
                return label;
        }
        return nullptr;
    }
    if (const auto *form = qobject_cast<QFormLayout *>(layout))
        return qobject_cast<QLabel *>(form->labelForField(widget));
    QLayoutItem *before = index > 0 ? layout->itemAt(index - 1) : nullptr;
    return before ? qobject_cast<QLabel *>(before->widget()) : nullptr;
}

} // namespace

QString caption(QWidget *field)
{
    const QWidget *window = field->window();
    // A buddy is an explicit link between label and field, so it wins over anything found by
    // position.
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy() == field)
            return labelText(label);
    // Climbing finds the label of a container when the field itself has none beside it. The
    // nearest level wins, and within a level a label comes before the title of the surrounding
    // group box.
    for (QWidget *widget = field; widget && widget != window; widget = widget->parentWidget()) {
        if (const QLabel *label = labelBeside(widget))
            return labelText(label);
        if (const auto *group = qobject_cast<QGroupBox *>(widget->parentWidget()))
            if (!group->title().isEmpty())
                return group->title().remove(QLatin1Char('&')).trimmed();
    }
    // A dialog of one field is named by its title.
    if (!field->accessibleName().isEmpty())
        return field->accessibleName();
    return window->windowTitle().isEmpty() ? tr("A field") : window->windowTitle();
}

bool inUse(const QWidget *dialog, const QWidget *field)
{
    // This is also false when a parent is disabled, so fields in a switched-off group are left out
    // without a walk.
    if (!field->isEnabled())
        return false;
    // isHidden tells whether this one widget was hidden, so each parent up to the dialog has to be
    // asked. isVisible would also be false for fields on a tab that is not in front, and those
    // still count.
    for (const QWidget *w = field; w && w != dialog; w = w->parentWidget()) {
        if (!w->isHidden())
            continue;
        // A page of a tab widget is hidden while another tab is shown.
        const QWidget *stack = w->parentWidget();
        // Only a stack inside a QTabWidget is excused. A field on a page of a plain QStackedWidget
        // that is not shown counts as not in use.
        if (!stack || !qobject_cast<const QStackedWidget *>(stack)
            || !qobject_cast<const QTabWidget *>(stack->parentWidget()))
            return false;
    }
    return true;
}

bool accepted(QWidget *dialog, const QStringList &reasons)
{
    // The caller's reasons come first, then those of the whole-number boxes, then those of the
    // real-number ones.
    QStringList all = reasons;
    const auto refused = [dialog](QAbstractSpinBox *box, bool holdsANumber) {
        const bool refuse = inUse(dialog, box) && !holdsANumber;
        // Set on every box at each call, so a box that was corrected or is no longer in use loses
        // its border.
        box->setStyleSheet(refuse ? QStringLiteral("QAbstractSpinBox { border: 2px solid red; }") : QString());
        return refuse;
    };
    for (WholeSpinBox *box : dialog->findChildren<WholeSpinBox *>())
        if (refused(box, box->holdsANumber()))
            all.append(numberReason(caption(box), box->numberText(box->text()),
                                    wholeRange(box->minimum(), box->maximum()), true));
    for (RealSpinBox *box : dialog->findChildren<RealSpinBox *>())
        if (refused(box, box->holdsANumber()))
            all.append(numberReason(caption(box), box->numberText(box->text()),
                                    tr("a number from %1 to %2.")
                                        .arg(floatText(float(box->minimum())), floatText(float(box->maximum()))),
                                    false));
    if (all.isEmpty())
        return true;
    showValueRefusal(dialog, all);
    return false;
}

} // namespace TableFieldCheck
