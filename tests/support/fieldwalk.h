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
// without one its class and place among its siblings of that class.
inline QString pathOf(const QWidget *root, const QWidget *widget)
{
    QStringList steps;
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget()) {
        QString step = w->objectName();
        if (step.isEmpty()) {
            int index = 0;
            if (const QWidget *parent = w->parentWidget())
                for (const QObject *sibling : parent->children()) {
                    if (sibling == w)
                        break;
                    if (sibling->isWidgetType() && sibling->metaObject() == w->metaObject()
                        && sibling->objectName().isEmpty())
                        ++index;
                }
            step = QStringLiteral("%1#%2").arg(QLatin1String(w->metaObject()->className())).arg(index);
        }
        steps.prepend(step);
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
// field's own), a click on another tab and then OK there, and Return.
enum class Leave { Tab, OtherTab, OkFromOtherTab, Return };

inline const char *leaveName(Leave how)
{
    switch (how) {
    case Leave::Tab: return "Tab";
    case Leave::OtherTab: return "another tab and back";
    case Leave::OkFromOtherTab: return "OK from another tab";
    case Leave::Return: return "Return";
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
    return (how != Leave::OtherTab && how != Leave::OkFromOtherTab) || tabsHolding(root, field);
}

inline void clickTab(QTabWidget *tabs, int index)
{
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(index).center());
}

// Leaves the field as a user does: the key on the widget that has the focus, or a click
// on another tab of the tab widget holding the field (then on the field's tab again,
// unless OK is to be clicked from there). Return also presses the window's default button.
inline void leave(QWidget *root, QWidget *field, Leave how)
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
    }
}

// The editable fields of a dialog or panel, found by their type whatever their name
// and on every tab: shown (once their tab is chosen), enabled, writable.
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
        }
    }
    return fields;
}

// A choice a user makes that reaches a field: a check box or radio button clicked
// (option -1), or a combo box's entry chosen.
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
    }
}

// The choices that reach fields `fields` does not find as the dialog stands: each
// check box, radio button and combo entry tried and put back, the first that reaches
// a field kept for it. With each choice, the paths of the fields it reaches.
template <typename Fields>
QList<QPair<Choice, QStringList>> choicesReachingFields(QWidget *root, Fields fields)
{
    QSet<QString> reached;
    for (QWidget *field : fields())
        reached.insert(pathOf(root, field));
    QList<Choice> choices;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!reachable(root, widget) || !widget->isEnabled())
            continue;
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                if (i != combo->currentIndex())
                    choices.append({pathOf(root, combo), i});
        } else if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget)) {
            choices.append({pathOf(root, widget), -1});
        }
    }
    QList<QPair<Choice, QStringList>> found;
    for (const Choice &choice : qAsConst(choices)) {
        QWidget *control = atPath(root, choice.control);
        if (!control || !reachable(root, control) || !control->isEnabled())
            continue;
        // What to put back: the entry chosen, or the radio button checked before.
        auto *combo = qobject_cast<QComboBox *>(control);
        const int before = combo ? combo->currentIndex() : -1;
        QAbstractButton *checked = nullptr;
        if (auto *radio = qobject_cast<QRadioButton *>(control)) {
            if (radio->isChecked())
                continue;
            for (QRadioButton *other : root->findChildren<QRadioButton *>())
                if (other != radio && other->isChecked() && other->parentWidget() == radio->parentWidget())
                    checked = other;
        }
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
        if (combo)
            make(root, {choice.control, before});
        else if (checked)
            checked->click();
        else if (qobject_cast<QCheckBox *>(control))
            static_cast<QAbstractButton *>(control)->click();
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
    else if (auto *text = qobject_cast<QPlainTextEdit *>(field))
        target = text->viewport();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    typeText(target, text);
}

inline QString textOf(QWidget *field)
{
    if (auto *box = qobject_cast<QAbstractSpinBox *>(field))
        return box->findChild<QLineEdit *>()->text();
    if (auto *text = qobject_cast<QPlainTextEdit *>(field))
        return text->toPlainText();
    return qobject_cast<QLineEdit *>(field)->text();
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

} // namespace FieldWalk
