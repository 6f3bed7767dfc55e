/*
 * Defines the names the host uses as keys, and ordered lists of them. An Id wraps a byte array and
 * compares, sorts and hashes by those bytes, so Ids built from equal text in different places are
 * the same key. A Context gathers Ids, which ICore::updateContext() merges into the list of active
 * ones. The constants spell the shared names in one place.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace Core {

// A name that identifies a command, menu, mode or context.
class Id
{
public:
    Id() = default;
    // Not explicit, so the character constants below can be passed wherever an Id is wanted. The
    // text is copied into the byte array.
    Id(const char *name) : m_name(name) {}
    explicit Id(const QByteArray &name) : m_name(name) {}
    static Id fromString(const QString &name) { return Id(name.toUtf8()); }

    QByteArray name() const { return m_name; }
    QString toString() const { return QString::fromUtf8(m_name); }
    // False for a default Id and for one made from empty text; such Ids compare equal to each
    // other.
    bool isValid() const { return !m_name.isEmpty(); }
    // Id("Edit").withSuffix(".2") gives "Edit.2"; the Id it is called on stays unchanged.
    Id withSuffix(const char *suffix) const { return Id(m_name + suffix); }

    bool operator==(const Id &other) const { return m_name == other.m_name; }
    bool operator!=(const Id &other) const { return m_name != other.m_name; }
    bool operator<(const Id &other) const { return m_name < other.m_name; }

private:
    QByteArray m_name;
};

// Lets an Id serve as a QHash key. It has to hash the same bytes that operator== compares, or
// equal Ids could be missed in a lookup.
inline uint qHash(const Id &id, uint seed = 0) { return ::qHash(id.name(), seed); }

// The contexts in which a command is active.
class Context
{
public:
    Context() = default;
    explicit Context(Id id) { m_ids.append(id); }
    Context(Id id1, Id id2) { m_ids << id1 << id2; }

    // Keeps the order of adding and does not filter duplicates; ICore::updateContext() drops
    // repeats when it merges.
    void add(Id id) { m_ids.append(id); }
    bool contains(Id id) const { return m_ids.contains(id); }
    bool isEmpty() const { return m_ids.isEmpty(); }
    QList<Id> ids() const { return m_ids; }

private:
    QList<Id> m_ids;
};

namespace Constants {
// The quotes are part of the host's ids.
const char C_GLOBAL[] = "Global Context";
const char C_EDIT_MODE[] = "Core.EditMode";
const char C_PROJECT_MODE[] = "Core.ProjectMode";
const char M_FILE[] = "\"Corvanta\".Menu.File";
const char M_EDIT[] = "\"Corvanta\".Menu.Edit";
const char M_TOOLS[] = "\"Corvanta\".Menu.Tools";
const char M_HELP[] = "\"Corvanta\".Menu.Help";
const char NEW[] = "\"Corvanta\".New";
const char OPEN[] = "\"Corvanta\".Open";
const char SAVE[] = "\"Corvanta\".Save";
const char SAVEAS[] = "\"Corvanta\".SaveAs";
const char SAVEALL[] = "\"Corvanta\".SaveAll";
const char PRINT[] = "\"Corvanta\".Print";
const char PRINTPREVIEW[] = "\"Corvanta\".PrintPreview";
const char CLOSE[] = "\"Corvanta\".Close";
const char CLOSEALL[] = "\"Corvanta\".CloseAll";
const char EXIT[] = "\"Corvanta\".Exit";
const char UNDO[] = "\"Corvanta\".Undo";
const char REDO[] = "\"Corvanta\".Redo";
const char CUT[] = "\"Corvanta\".Cut";
const char COPY[] = "\"Corvanta\".Copy";
const char PASTE[] = "\"Corvanta\".Paste";
const char SELECTALL[] = "\"Corvanta\".SelectAll";
const char OPTIONS[] = "\"Corvanta\".Options";
const char ABOUT_PLUGINS[] = "\"Corvanta\".AboutPlugins";
const char MODE_EDIT[] = "Edit";
const char MODE_PROJECT[] = "Project";
} // namespace Constants

} // namespace Core
