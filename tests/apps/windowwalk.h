#pragma once

// The walk of a program's window: its editable fields found by type, as the window
// stands and behind each choice that reaches more; a row for each way a user leaves
// each field; each text typed through the focused widget, the field left the row's way
// and read back; and what the window's doors carried then checked.

#include "fieldwalk.h"

#include "userprompt/userprompt.h"

#include <QApplication>
#include <QLineEdit>
#include <QMetaType>
#include <QTest>

namespace FieldWalk {

// A row of a window's walk: the choice that reaches the field (none where the window
// shows it as it stands), the field's path, the doors that carry what it holds, how it
// is left and, for another page, the switch that turns its page away and back.
struct WalkRow
{
    Choice choice;
    QString field;
    QStringList doors;
    Leave how = Leave::Tab;
    PageSwitch turn;
};

// Shows the window and makes it the active one, as a user finds it; false when it does
// not become active.
inline bool showActive(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// The editable fields of `area` (the whole root when none), each with the choice that
// reaches it: first, with no choice, those the root shows as it stands; then each choice
// of `choicesReachingFields` with the fields it adds. Paths are the root's.
inline QList<QPair<Choice, QStringList>> fieldsByChoice(QWidget *root, QWidget *area = nullptr,
                                                         const QStringList &turners = {})
{
    if (!area)
        area = root;
    const auto fields = [area] { return editableFields(*area); };
    const auto rooted = [root, area](const QString &path) {
        return area == root ? path : pathOf(root, atPath(area, path));
    };
    QList<QPair<Choice, QStringList>> reached{{Choice(), {}}};
    for (QWidget *field : fields())
        reached.first().second << pathOf(root, field);
    for (const auto &[choice, paths] : choicesReachingFields(area, fields, turners)) {
        QStringList rootedPaths;
        for (const QString &path : paths)
            rootedPaths << rooted(path);
        reached.append({{rooted(choice.control), choice.option}, rootedPaths});
    }
    return reached;
}

// Whether a door tried with a marker is used once more with the field's own text back:
// a door whose use outlasts it (a file opened) leaves the window as it was.
enum class Reuse { No, WithOwnText };

// The doors that carry the field: those whose pieces change when its text is `marker`
// in place of its own. All of them when none does or the field is no line edit, so that
// the walk shows it. `use(door)` uses one and returns what it carried.
template <typename Use>
QStringList doorsCarrying(QWidget *field, const QStringList &doors, const QString &marker, Use use,
                          Reuse reuse = Reuse::No)
{
    QStringList own;
    if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        const QString was = edit->text();
        for (const QString &door : doors) {
            const Carried before = use(door);
            edit->setText(marker);
            const Carried marked = use(door);
            edit->setText(was);
            if (reuse == Reuse::WithOwnText)
                use(door);
            if (before != marked)
                own << door;
        }
    }
    return own.isEmpty() ? doors : own;
}

// What leaving a field may take besides the keys and the other tab: another page and
// back, when a choice (or one of the window's page turners) turns the field's page away.
enum class Pages { Stay, Turn };

// The rows of the field: one for each way a user leaves it there.
inline QList<WalkRow> rowsLeaving(QWidget *root, QWidget *field, const WalkRow &base, Pages pages = Pages::Stay,
                                  const QStringList &turners = {})
{
    QList<WalkRow> rows;
    for (Leave how : everyLeave())
        if (canLeave(root, field, how)) {
            rows.append(base);
            rows.last().how = how;
        }
    if (pages == Pages::Turn)
        if (const PageSwitch turn = pageSwitchOf(root, field, turners); turn.isValid()) {
            rows.append(base);
            rows.last().how = Leave::OtherPage;
            rows.last().turn = turn;
        }
    return rows;
}

// Adds the row to the test's data, named by its choice, `label` and the field's short
// path, and how it is left.
inline void addRow(const WalkRow &row, const QString &label = QString())
{
    const QString choice = row.choice.control.isEmpty() ? QString() : row.choice.name() + QStringLiteral(": ");
    QTest::addRow("%s%s%s, %s", qPrintable(choice), qPrintable(label), qPrintable(shortPath(row.field)),
                  leaveName(row.how))
        << row;
}

// How a row names its field: by its path, or by its caption and then its path.
enum class Naming { ByPath, ByCaption };

// Makes each choice and adds the rows of the fields it reaches, every way out of each,
// another page and back too: the doors of a field are `doorsOf(field)`.
template <typename DoorsOf>
void addRowsReached(QWidget *root, const QList<QPair<Choice, QStringList>> &reached, DoorsOf doorsOf,
                    const QStringList &turners = {}, Naming naming = Naming::ByPath)
{
    for (const auto &[choice, paths] : reached) {
        make(root, choice);
        for (const QString &path : paths) {
            QWidget *field = atPath(root, path);
            const WalkRow base{choice, path, doorsOf(field), Leave::Tab, PageSwitch()};
            const QList<WalkRow> rows = rowsLeaving(root, field, base, Pages::Turn, turners);
            const QString label = naming == Naming::ByCaption ? captionOf(field) + QLatin1Char(' ') : QString();
            for (const WalkRow &row : rows)
                addRow(row, label);
        }
    }
}

// What the field showed before a text was typed into it, and shows once it is left.
struct Typed
{
    QString text;
    QString before;
    QString shown;
};

// Types the text over the field's own through the focused widget, its tabs chosen first,
// and leaves the field `how`.
inline Typed typeAndLeave(QWidget *root, QWidget *field, const QString &text, Leave how,
                          const PageSwitch &turn = PageSwitch())
{
    bringForward(root, field);
    Typed typed{text, textOf(field), QString()};
    typeInto(field, text);
    leave(root, field, how, turn);
    typed.shown = textOf(field);
    return typed;
}

// Which prompts refuse a text: any the window showed, or only its message boxes (a
// dialog it opened is no refusal).
enum class Prompts { Any, Boxes };

// The prompts recorded since they were last cleared, as refusals: their texts.
inline QStringList refusalsRecorded(Prompts which = Prompts::Any)
{
    QStringList refusals;
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        if (which == Prompts::Any || record.dialogClass.isEmpty())
            refusals << record.text + record.informativeText;
    return refusals;
}

// The texts a field was walked with that were not carried as typed, a line each: the
// text (cut to `width` characters) and why.
class Misses
{
public:
    explicit Misses(int width = 20)
        : m_width(width)
    {}

    // Notes the text unless what the doors carried holds it as typed (`carriedAsTyped`).
    template <typename Same>
    void check(const Carried &baseline, const Carried &after, const Typed &typed, const QStringList &refusals,
               const QString &caption, Same same)
    {
        QString why;
        if (!carriedAsTyped(baseline, after, typed.text, typed.before, typed.shown, refusals, caption, same, &why))
            m_lines << QStringLiteral("\"%1\": %2").arg(typed.text.left(m_width), why);
    }
    bool isEmpty() const { return m_lines.isEmpty(); }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }

private:
    int m_width;
    QStringList m_lines;
};

// A row's field on its window: the row's choice made, the field found and its own text
// noted; typed into and left the row's way.
class WalkedField
{
public:
    WalkedField(QWidget *root, const WalkRow &row)
        : m_root(root)
        , m_row(row)
    {
        make(m_root, m_row.choice);
        m_field = atPath(m_root, m_row.field);
        if (m_field)
            m_initial = textOf(m_field);
    }

    QWidget *field() const { return m_field; }
    // Types the field's own text back where it shows another.
    void restore() { FieldWalk::restore(m_root, m_field, m_initial); }
    Typed type(const QString &text) { return typeAndLeave(m_root, m_field, text, m_row.how, m_row.turn); }

private:
    QWidget *m_root;
    WalkRow m_row;
    QWidget *m_field = nullptr;
    QString m_initial;
};

} // namespace FieldWalk

Q_DECLARE_METATYPE(FieldWalk::WalkRow)
