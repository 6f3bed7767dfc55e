#pragma once

// Walking the fields of a dialog or panel as a user finds them: what is typed into each,
// how it is typed, and the bytes a record may keep the typed value in.

#include "typing.h"

#include "records/floattext.h"
#include "records/ipv4address.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolBox>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace FieldWalk {

inline bool isPlainField(const QLineEdit *edit)
{
    const QWidget *parent = edit->parentWidget();
    return !qobject_cast<const QAbstractSpinBox *>(parent) && !qobject_cast<const QComboBox *>(parent);
}

// A page of a tab widget: hidden while another tab is shown, reached by its tab.
inline bool isTabPage(const QWidget *widget)
{
    const QWidget *stack = widget->parentWidget();
    return stack && qobject_cast<const QStackedWidget *>(stack) && qobject_cast<const QTabWidget *>(stack->parentWidget());
}

// Whether a user reaches the widget: shown once the tabs holding it are chosen.
inline bool reachable(const QWidget *root, const QWidget *widget)
{
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget())
        if (w->isHidden() && !isTabPage(w))
            return false;
    return true;
}

// Where a widget sits below the root: each step its object name, or for a widget
// without one its class and place among its siblings of that class; a name that
// siblings share (rows made from one form) with its place among them.
inline QString pathOf(const QWidget *root, const QWidget *widget)
{
    QStringList steps;
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget()) {
        const QString name = w->objectName();
        const auto alike = [w, &name](const QObject *sibling) {
            return sibling->isWidgetType()
                   && (name.isEmpty() ? sibling->metaObject() == w->metaObject() && sibling->objectName().isEmpty()
                                      : sibling->objectName() == name);
        };
        int index = 0;
        int count = 0;
        if (const QWidget *parent = w->parentWidget())
            for (const QObject *sibling : parent->children()) {
                if (sibling == w)
                    index = count;
                count += alike(sibling) ? 1 : 0;
            }
        if (name.isEmpty())
            steps.prepend(QStringLiteral("%1#%2").arg(QLatin1String(w->metaObject()->className())).arg(index));
        else
            steps.prepend(count > 1 ? QStringLiteral("%1#%2").arg(name).arg(index) : name);
    }
    return steps.join(QLatin1Char('/'));
}

// A path as a row names it: its last two steps.
inline QString shortPath(const QString &path)
{
    return path.section(QLatin1Char('/'), -2);
}

inline QWidget *atPath(QWidget *root, const QString &path)
{
    for (QWidget *widget : root->findChildren<QWidget *>())
        if (pathOf(root, widget) == path)
            return widget;
    return nullptr;
}

// Chooses the tabs that hold the widget, as a click on each tab does.
inline void bringForward(QWidget *root, QWidget *widget)
{
    for (QWidget *w = widget; w && w != root; w = w->parentWidget())
        if (isTabPage(w)) {
            auto *tabs = static_cast<QTabWidget *>(w->parentWidget()->parentWidget());
            const int index = tabs->indexOf(w);
            if (tabs->currentIndex() != index)
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier,
                                  tabs->tabBar()->tabRect(index).center());
        }
}

// The ways a user leaves a field: the Tab key, a click on another tab (and back on the
// field's own), a click on another tab and then OK there, Return, and another page
// turned to and back (an interface switched, another page of a stack or tool box: a
// `PageSwitch`).
enum class Leave { Tab, OtherTab, OkFromOtherTab, Return, OtherPage };

inline const char *leaveName(Leave how)
{
    switch (how) {
    case Leave::Tab: return "Tab";
    case Leave::OtherTab: return "another tab and back";
    case Leave::OkFromOtherTab: return "OK from another tab";
    case Leave::Return: return "Return";
    case Leave::OtherPage: return "another page and back";
    }
    return "";
}

inline QList<Leave> everyLeave()
{
    return {Leave::Tab, Leave::OtherTab, Leave::OkFromOtherTab, Leave::Return};
}

// The innermost tab widget one of whose pages holds the widget, with that page's index.
inline QTabWidget *tabsHolding(QWidget *root, QWidget *widget, int *page = nullptr)
{
    for (QWidget *w = widget; w && w != root; w = w->parentWidget())
        if (isTabPage(w)) {
            auto *tabs = static_cast<QTabWidget *>(w->parentWidget()->parentWidget());
            if (tabs->count() < 2)
                continue;
            if (page)
                *page = tabs->indexOf(w);
            return tabs;
        }
    return nullptr;
}

// A field of several lines: Tab and Return are text there, Ctrl+Tab leaves it.
inline bool takesLines(const QWidget *field)
{
    return qobject_cast<const QPlainTextEdit *>(field) || qobject_cast<const QTextEdit *>(field);
}

// Whether a field can be left that way: another tab needs a tab widget holding it;
// Return is a line break in a field of several lines.
inline bool canLeave(QWidget *root, QWidget *field, Leave how)
{
    if (how == Leave::Return)
        return !takesLines(field);
    if (how == Leave::OtherPage)
        return false; // found with pageSwitchOf
    return (how != Leave::OtherTab && how != Leave::OkFromOtherTab) || tabsHolding(root, field);
}

inline void clickTab(QTabWidget *tabs, int index)
{
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(index).center());
}

// A choice a user makes that reaches a field or turns its page: a check box, radio
// button, checkable button or check-able group box clicked, a page of a tool box or a
// window's page turner (Next, Back) clicked (option -1), or a combo box's entry chosen.
struct Choice
{
    QString control; // its path
    int option = -1;
    QString name() const
    {
        return option < 0 ? shortPath(control) : QStringLiteral("%1=%2").arg(shortPath(control)).arg(option);
    }
};

inline void make(QWidget *root, const Choice &choice)
{
    QWidget *control = atPath(root, choice.control);
    if (!control)
        return;
    bringForward(root, control);
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        combo->setCurrentIndex(choice.option);
        emit combo->activated(choice.option);
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        button->click();
    } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
        // The title's check box, as the space key on the group box ticks it.
        group->setFocus();
        QTest::keyClick(group, Qt::Key_Space);
    }
}

inline bool isToolBoxButton(const QWidget *widget)
{
    return widget->objectName() == QLatin1String("qt_toolbox_toolboxbutton")
           && qobject_cast<const QToolBox *>(widget->parentWidget());
}

// The choices a user can make in the root as it stands, found by type: each other entry
// of a combo box, each radio button not checked, each check box, checkable button and
// check-able group box, each page of a tool box; and the buttons named (by path or
// object name) as the window's page turners.
inline QList<Choice> choicesOf(QWidget *root, const QStringList &turners = {})
{
    QList<Choice> choices;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!reachable(root, widget) || !widget->isEnabled())
            continue;
        const QString path = pathOf(root, widget);
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                if (i != combo->currentIndex())
                    choices.append({path, i});
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            const bool turner = turners.contains(path) || turners.contains(button->objectName());
            const bool radio = qobject_cast<QRadioButton *>(button);
            if ((radio && !button->isChecked()) || (!radio && button->isCheckable()) || isToolBoxButton(button)
                || turner)
                choices.append({path, -1});
        } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
            if (group->isCheckable())
                choices.append({path, -1});
        }
    }
    return choices;
}

// The choice that puts the control back as it stands: its entry, the radio or
// checkable button of its group checked now, its own tick clicked again. None for a
// page turner or a tool box.
inline Choice standingOf(QWidget *root, QWidget *control)
{
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return {pathOf(root, combo), combo->currentIndex()};
    if (auto *group = qobject_cast<QGroupBox *>(control))
        return {pathOf(root, group), -1};
    auto *button = qobject_cast<QAbstractButton *>(control);
    if (!button || !button->isCheckable())
        return {};
    const bool exclusive = qobject_cast<QRadioButton *>(button) || button->autoExclusive() || button->group();
    if (!exclusive)
        return {pathOf(root, button), -1};
    for (QAbstractButton *other : button->parentWidget()->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (other->isChecked() && other->metaObject() == button->metaObject())
            return other == button ? Choice() : Choice{pathOf(root, other), -1};
    return {};
}

// A way to turn a field's page away and back: a choice that hides the field (another
// interface, another page of a stack or tool box) and the choice that shows it again.
struct PageSwitch
{
    Choice away;
    Choice back;
    bool isValid() const { return !away.control.isEmpty() && !back.control.isEmpty(); }
};

// The first choice that hides the field, and the one that shows it again: the control
// put back as it stood, else the first choice that shows the field on its own. The
// root is left with the field shown; invalid when no choice hides it.
inline PageSwitch pageSwitchOf(QWidget *root, QWidget *field, const QStringList &turners = {})
{
    const QString fieldPath = pathOf(root, field);
    const auto shown = [&] {
        QWidget *widget = atPath(root, fieldPath);
        return widget && reachable(root, widget) && widget->isEnabled();
    };
    const auto tryChoice = [&](const Choice &choice, bool wantShown) {
        QWidget *control = atPath(root, choice.control);
        if (!control || !reachable(root, control) || !control->isEnabled())
            return false;
        const Choice undo = standingOf(root, control);
        make(root, choice);
        if (shown() == wantShown)
            return true;
        if (!undo.control.isEmpty())
            make(root, undo);
        return false;
    };
    for (const Choice &away : choicesOf(root, turners)) {
        QWidget *control = atPath(root, away.control);
        if (!control || control == field || control->isAncestorOf(field))
            continue;
        const Choice undo = control ? standingOf(root, control) : Choice();
        if (!tryChoice(away, false))
            continue;
        if (!undo.control.isEmpty() && tryChoice(undo, true))
            return {away, undo};
        for (const Choice &back : choicesOf(root, turners))
            if (tryChoice(back, true))
                return {away, back};
        return {};
    }
    return {};
}

// Leaves the field as a user does: the key on the widget that has the focus, a click
// on another tab of the tab widget holding the field (then on the field's tab again,
// unless OK is to be clicked from there), or the page switch's two choices. Return
// also presses the window's default button.
inline void leave(QWidget *root, QWidget *field, Leave how, const PageSwitch &turn = PageSwitch())
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !field->isAncestorOf(focused))
        focused = field;
    switch (how) {
    case Leave::Tab:
        QTest::keyClick(focused, Qt::Key_Tab, takesLines(field) ? Qt::ControlModifier : Qt::NoModifier);
        break;
    case Leave::Return:
        QTest::keyClick(focused, Qt::Key_Return);
        break;
    case Leave::OtherTab:
    case Leave::OkFromOtherTab: {
        int page = 0;
        QTabWidget *tabs = tabsHolding(root, field, &page);
        if (!tabs)
            break;
        clickTab(tabs, page == 0 ? 1 : page - 1); // the tab beside it
        if (how == Leave::OtherTab)
            clickTab(tabs, page);
        break;
    }
    case Leave::OtherPage:
        make(root, turn.away);
        make(root, turn.back);
        break;
    }
}

// The editable fields of a dialog or panel, found by their type whatever their name
// and on every tab: shown (once their tab is chosen), enabled, writable; a line edit
// inside a widget of its own (a command row, a picker) among them, and an editable
// combo box as one field.
inline QList<QWidget *> editableFields(QWidget &dialog)
{
    QList<QWidget *> fields;
    for (QWidget *widget : dialog.findChildren<QWidget *>()) {
        if (!reachable(&dialog, widget) || !widget->isEnabled())
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            if (isPlainField(edit) && !edit->isReadOnly())
                fields << edit;
        } else if (auto *box = qobject_cast<QAbstractSpinBox *>(widget)) {
            if (!box->isReadOnly())
                fields << box;
        } else if (auto *text = qobject_cast<QPlainTextEdit *>(widget)) {
            if (!text->isReadOnly())
                fields << text;
        } else if (auto *rich = qobject_cast<QTextEdit *>(widget)) {
            if (!rich->isReadOnly())
                fields << rich;
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            if (combo->isEditable() && combo->lineEdit() && !combo->lineEdit()->isReadOnly())
                fields << combo;
        }
    }
    return fields;
}

// The choices that reach fields `fields` does not find as the dialog stands: each
// choice of `choicesOf` tried and put back, the first that reaches a field kept for it.
// With each choice, the paths of the fields it reaches.
template <typename Fields>
QList<QPair<Choice, QStringList>> choicesReachingFields(QWidget *root, Fields fields, const QStringList &turners = {})
{
    QSet<QString> reached;
    for (QWidget *field : fields())
        reached.insert(pathOf(root, field));
    QList<QPair<Choice, QStringList>> found;
    for (const Choice &choice : choicesOf(root, turners)) {
        QWidget *control = atPath(root, choice.control);
        if (!control || !reachable(root, control) || !control->isEnabled())
            continue;
        if (auto *radio = qobject_cast<QRadioButton *>(control); radio && radio->isChecked())
            continue;
        const Choice undo = standingOf(root, control);
        make(root, choice);
        QStringList newly;
        for (QWidget *field : fields()) {
            const QString path = pathOf(root, field);
            if (!reached.contains(path)) {
                reached.insert(path);
                newly << path;
            }
        }
        if (!newly.isEmpty())
            found.append({choice, newly});
        if (!undo.control.isEmpty())
            make(root, undo);
    }
    return found;
}

// What is typed into a field: its bounds and one past each, a separator, a typo, a
// character beyond Latin-1, long texts (one of digits, which a field of hexadecimal
// bytes keeps), a nine-digit real.
inline QStringList probesOf(QWidget *field)
{
    if (auto *box = qobject_cast<QSpinBox *>(field)) {
        const qint64 least = box->minimum();
        const qint64 most = box->maximum();
        QStringList probes{QString::number(least), QString::number(most), QString::number(least - 1),
                           QString::number(most + 1), QStringLiteral("1x")};
        if (most >= 1000)
            probes << QStringLiteral("1,000");
        else
            probes << QStringLiteral("1,5");
        return probes;
    }
    if (qobject_cast<QDoubleSpinBox *>(field))
        return {QStringLiteral("0.123456789"), QStringLiteral("-3.4028235e+38"), QStringLiteral("3.4028235e+38"),
                QStringLiteral("3.5e+38"), QStringLiteral("1,5"), QStringLiteral("1x"), QStringLiteral("0.001")};
    return {QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("255"), QStringLiteral("256"),
            QStringLiteral("65535"), QStringLiteral("65536"), QStringLiteral("4294967295"),
            QStringLiteral("4294967296"), QStringLiteral("1,000"), QStringLiteral("10.0.0"),
            QStringLiteral("10.0.0.7"), QStringLiteral("x y"), QStringLiteral("x\u20ACy"),
            QString(300, QLatin1Char('w')), QString(600, QLatin1Char('9'))};
}

inline void typeInto(QWidget *field, const QString &text)
{
    QWidget *target = field;
    if (auto *box = qobject_cast<QAbstractSpinBox *>(field))
        target = box->findChild<QLineEdit *>();
    else if (auto *combo = qobject_cast<QComboBox *>(field))
        target = combo->lineEdit();
    else if (auto *text = qobject_cast<QPlainTextEdit *>(field))
        target = text->viewport();
    else if (auto *rich = qobject_cast<QTextEdit *>(field))
        target = rich->viewport();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    typeText(target, text);
}

inline QString textOf(QWidget *field)
{
    if (auto *box = qobject_cast<QAbstractSpinBox *>(field))
        return box->findChild<QLineEdit *>()->text();
    if (auto *combo = qobject_cast<QComboBox *>(field))
        return combo->lineEdit() ? combo->lineEdit()->text() : combo->currentText();
    if (auto *text = qobject_cast<QPlainTextEdit *>(field))
        return text->toPlainText();
    if (auto *rich = qobject_cast<QTextEdit *>(field))
        return rich->toPlainText();
    return qobject_cast<QLineEdit *>(field)->text();
}

// Types the field's former text back where it shows another, and leaves it with Tab.
inline void restore(QWidget *root, QWidget *field, const QString &text)
{
    if (textOf(field) == text)
        return;
    bringForward(root, field);
    typeInto(field, text);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : field, Qt::Key_Tab,
                    takesLines(field) ? Qt::ControlModifier : Qt::NoModifier);
}

inline quint32 bitsOf(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The bytes a record may keep a typed value in: its text, its float's bits, the whole
// number in the fewest bytes that hold it, the IPv4 address in either byte order.
inline QList<QByteArray> encodingsOf(const QString &typed, bool real)
{
    QList<QByteArray> encodings;
    const auto littleEndian = [](quint64 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xFF));
        return out;
    };
    bool typedReal = false;
    const float value = floatOfText(typed, &typedReal);
    if (real) {
        if (typedReal)
            encodings << littleEndian(bitsOf(value), 4);
        return encodings;
    }
    // A text as UTF-8, and as Latin-1 where it has no other character: a record of
    // either holds it.
    encodings << typed.toUtf8();
    if (std::all_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.unicode() < 256; }))
        encodings << typed.toLatin1();
    static const QRegularExpression hexPairs(QStringLiteral("^[0-9A-F]{2}( [0-9A-F]{2})*$"));
    if (hexPairs.match(typed).hasMatch())
        encodings << QByteArray::fromHex(typed.toLatin1());
    bool whole = false;
    const qint64 number = typed.toLongLong(&whole);
    if (whole) {
        int bytes = 1;
        while (bytes < 8 && (number < -(qint64(1) << (8 * bytes - 1)) || number >= (qint64(1) << (8 * bytes))))
            ++bytes;
        encodings << littleEndian(quint64(number), bytes);
    }
    quint32 address = 0;
    if (Ipv4Address::wholeValue(typed, &address)) {
        encodings << littleEndian(address, 4);
        encodings << littleEndian(qToBigEndian(address), 4);
    }
    return encodings;
}

// The bytes a record keeps a typed value in, each with the byte that may follow it up
// to the end of its field: a text's zero fill, a negative number's sign bytes.
struct Placed
{
    QByteArray bytes;
    char fill = 0;
};

inline QList<Placed> placedEncodingsOf(const QString &typed, bool real)
{
    QList<Placed> placed;
    bool whole = false;
    const qint64 number = typed.toLongLong(&whole);
    for (const QByteArray &bytes : encodingsOf(typed, real))
        placed.append({bytes, char(whole && number < 0 && bytes.size() <= 8 && bytes != typed.toUtf8() ? 0xFF : 0)});
    return placed;
}

// Whether the record written after a value was typed is the one before with the value
// in one place: every changed byte lies in the value's own bytes or in the fill after
// them (a value cut, or written beside its field, leaves a change outside). A record
// with nothing changed holds the value only when the field showed that value before
// it was typed. Tells what changed otherwise.
// Whether two texts give one value: the same text, whole number, float or address.
inline bool sameValue(const QString &a, const QString &b, bool real)
{
    if (a == b)
        return true;
    bool wholeA = false, wholeB = false;
    const qint64 numberA = a.toLongLong(&wholeA);
    const qint64 numberB = b.toLongLong(&wholeB);
    if (wholeA && wholeB)
        return numberA == numberB;
    if (real) {
        bool realA = false, realB = false;
        const float valueA = floatOfText(a, &realA);
        const float valueB = floatOfText(b, &realB);
        return realA && realB && bitsOf(valueA) == bitsOf(valueB);
    }
    quint32 addressA = 0, addressB = 0;
    return Ipv4Address::wholeValue(a, &addressA) && Ipv4Address::wholeValue(b, &addressB) && addressA == addressB;
}

inline bool writtenInPlace(const QByteArray &before, const QByteArray &after, const QString &typed, bool real,
                           QString *changedBytes, const QString &shownBefore)
{
    int first = -1;
    int last = -1;
    for (int i = 0; i < qMin(before.size(), after.size()); ++i)
        if (before.at(i) != after.at(i)) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (before.size() != after.size())
        last = qMax(before.size(), after.size()) - 1;
    if (first < 0 && before.size() == after.size()) {
        if (sameValue(typed, shownBefore, real))
            return true;
        *changedBytes = QStringLiteral("nothing changed (the field showed \"%1\" before)").arg(shownBefore.left(40));
        return false;
    }
    if (first < 0)
        first = qMin(before.size(), after.size());
    for (const Placed &encoding : placedEncodingsOf(typed, real)) {
        const int size = encoding.bytes.size();
        for (int k = qMax(0, first - size + 1); k <= first; ++k) {
            if (after.mid(k, size) != encoding.bytes)
                continue;
            bool filled = true;
            for (int i = k + size; i <= last && filled; ++i)
                filled = i < after.size() && after.at(i) == encoding.fill;
            if (filled)
                return true;
        }
    }
    *changedBytes = QStringLiteral("bytes %1 to %2 became %3").arg(first).arg(last).arg(
        QString::fromLatin1(after.mid(first, qMin(last - first + 1, 24)).toHex(' ')));
    return false;
}

// ---- What a program carries out of a field: sent to a device, dialled, stored

// What a window sends or stores when its doors are used, one text each (a command line
// the device received, an address and port dialled, a setting, a file made), compared
// with what the same doors carry with nothing typed.
using Carried = QStringList;

// Whether the piece after is the piece before with the field's former text replaced, in
// one place, by a text `same` takes for the typed one.
template <typename Same>
bool replacedOnce(const QString &from, const QString &to, const QString &before, Same same)
{
    for (int i = 0; i <= from.size() - before.size(); ++i) {
        if (from.midRef(i, before.size()) != before)
            continue;
        const QStringRef head = from.leftRef(i);
        const QStringRef tail = from.midRef(i + before.size());
        if (to.size() >= head.size() + tail.size() && to.startsWith(head) && to.endsWith(tail)
            && same(to.mid(head.size(), to.size() - head.size() - tail.size())))
            return true;
    }
    return false;
}

// The label a user reads the field by: its buddy, else the label before it in its
// row (of a grid, or of a row of widgets: a command row's name), else its placeholder;
// empty when there is none.
inline QString captionOf(QWidget *field)
{
    const auto textOfLabel = [](const QLabel *label) {
        return label->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed();
    };
    const auto worded = [&textOfLabel](const QLabel *label) {
        const QString text = textOfLabel(label);
        return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    };
    QWidget *window = field->window();
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy() == field || (label->buddy() && label->buddy()->isAncestorOf(field)))
            return textOfLabel(label);
    for (QWidget *w = field; w && w != window; w = w->parentWidget()) {
        QWidget *parent = w->parentWidget();
        QLayout *layout = parent ? parent->layout() : nullptr;
        const int index = layout ? layout->indexOf(w) : -1;
        if (index < 0) {
            if (auto *edit = qobject_cast<QLineEdit *>(w); edit && !edit->placeholderText().isEmpty())
                return edit->placeholderText();
            continue;
        }
        if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            for (int c = column - 1; c >= 0; --c)
                if (QLayoutItem *item = grid->itemAtPosition(row, c))
                    if (auto *label = qobject_cast<QLabel *>(item->widget()); label && worded(label))
                        return textOfLabel(label);
        } else if (qobject_cast<QHBoxLayout *>(layout)) {
            for (int i = index - 1; i >= 0; --i)
                if (auto *label = qobject_cast<QLabel *>(layout->itemAt(i)->widget()); label && worded(label))
                    return textOfLabel(label);
        }
        if (auto *edit = qobject_cast<QLineEdit *>(field); edit && !edit->placeholderText().isEmpty())
            return edit->placeholderText();
        break;
    }
    return QString();
}

// Whether what the doors carried after a text was typed and the field left holds the
// text as typed, or the text was refused: a refusal that names the field (when it has a
// label), the text kept as typed, nothing carried that was not carried with nothing
// typed. Taken, the field shows what was typed (or its value, by `same`) and each piece
// that changed is a piece carried before with the field's former text replaced by the
// typed one; nothing changed only when the field showed that value before. `same`
// tells whether a carried text stands for the typed one. Says why not otherwise.
template <typename Same>
bool carriedAsTyped(const Carried &baseline, const Carried &after, const QString &typed, const QString &before,
                    const QString &shown, const QStringList &refusals, const QString &caption, Same same, QString *why)
{
    Carried removed = baseline;
    Carried added;
    for (const QString &piece : after)
        if (!removed.removeOne(piece))
            added << piece;
    const auto list = [](const QStringList &pieces) {
        QStringList cut;
        for (const QString &piece : pieces)
            cut << piece.left(120);
        return cut.join(QStringLiteral(" | "));
    };
    if (!refusals.isEmpty()) {
        if (!added.isEmpty()) {
            *why = QStringLiteral("refused (%1), yet carried: %2").arg(refusals.join(QLatin1Char(' ')), list(added));
            return false;
        }
        if (!caption.isEmpty()
            && std::none_of(refusals.cbegin(), refusals.cend(), [&](const QString &r) { return r.contains(caption); })) {
            *why = QStringLiteral("the refusal does not name \"%1\": %2").arg(caption, refusals.join(QLatin1Char(' ')));
            return false;
        }
        if (shown != typed) {
            *why = QStringLiteral("refused, but the field shows \"%1\"").arg(shown.left(60));
            return false;
        }
        return true;
    }
    if (shown != typed && !same(shown)) {
        *why = QStringLiteral("the field shows \"%1\" for \"%2\"").arg(shown.left(60), typed.left(60));
        return false;
    }
    if (added.isEmpty()) {
        if (same(before))
            return true;
        *why = QStringLiteral("neither carried nor refused (the field showed \"%1\" before; carried: %2)")
                   .arg(before.left(60), list(after));
        return false;
    }
    for (const QString &piece : qAsConst(added)) {
        const bool replaced = std::any_of(removed.cbegin(), removed.cend(), [&](const QString &was) {
            return replacedOnce(was, piece, before, same);
        });
        if (!replaced && !(removed.isEmpty() && same(piece))) {
            *why = QStringLiteral("carried \"%1\" for \"%2\" (with nothing typed: %3)")
                       .arg(piece.left(120), typed.left(60), list(removed));
            return false;
        }
    }
    return true;
}

// A carried text stands for the typed one when it is that text.
inline auto exactly(const QString &typed)
{
    return [typed](const QString &text) { return text == typed; };
}

// ... or the same whole number or IPv4 address by the one rules.
inline auto byValue(const QString &typed)
{
    return [typed](const QString &text) { return sameValue(text, typed, false); };
}

} // namespace FieldWalk
