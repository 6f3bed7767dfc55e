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
    Id(const char *name) : m_name(name) {}
    explicit Id(const QByteArray &name) : m_name(name) {}

    QByteArray name() const { return m_name; }
    QString toString() const { return QString::fromUtf8(m_name); }
    bool isValid() const { return !m_name.isEmpty(); }
    Id withSuffix(const char *suffix) const { return Id(m_name + suffix); }

    bool operator==(const Id &other) const { return m_name == other.m_name; }
    bool operator!=(const Id &other) const { return m_name != other.m_name; }
    bool operator<(const Id &other) const { return m_name < other.m_name; }

private:
    QByteArray m_name;
};

inline uint qHash(const Id &id, uint seed = 0) { return ::qHash(id.name(), seed); }

// The contexts in which a command is active.
class Context
{
public:
    Context() = default;
    explicit Context(Id id) { m_ids.append(id); }
    Context(Id id1, Id id2) { m_ids << id1 << id2; }

    void add(Id id) { m_ids.append(id); }
    bool contains(Id id) const { return m_ids.contains(id); }
    bool isEmpty() const { return m_ids.isEmpty(); }
    QList<Id> ids() const { return m_ids; }

private:
    QList<Id> m_ids;
};

namespace Constants {
const char C_GLOBAL[] = "Global Context";
const char M_FILE[] = "\"Corvanta\".Menu.File";
const char M_TOOLS[] = "\"Corvanta\".Menu.Tools";
const char M_HELP[] = "\"Corvanta\".Menu.Help";
const char MODE_EDIT[] = "Edit";
const char MODE_PROJECT[] = "Project";
} // namespace Constants

} // namespace Core
