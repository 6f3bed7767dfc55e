#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One command of a definition file ("Komut" or "StaticKomut").
struct CommandDefinition
{
    QString name;          // the command word, verbatim
    QString description;   // in the interface language
    QString defaultValue;
    QString wizardImage;   // null: no element; empty: an empty element
    qint32 isStatic = 0;   // 1 for a read-only command
    qint32 readWrite = 0;  // 1 read only, 2 write only, else both
    QString level;         // the page keyword
};

// A wizard choice ("KomutSablon"): a named list of commands.
struct CommandTemplate
{
    QString name;
    QStringList commandNames;
};

// One definition file offered as a device.
struct DeviceEntry
{
    QString name;
    QString group;
    QString subGroup;
    QString filePath;
};

struct CommandDefinitions
{
    QList<CommandDefinition> commands;
    QList<CommandTemplate> templates;
};

namespace CommandDefinitionFile {

// The definition file built into the terminal.
QString builtInPath();

// Reads a ".cmdx" file: all "Komut" records, then all "StaticKomut" ones, and
// the templates. Descriptions are English for the language "en", Turkish for
// any other. A file that cannot be opened or is not well-formed gives nothing.
CommandDefinitions load(const QString &path, const QString &language);

// The device entry of a definition file: "a+b+c.cmdx" is group b, subgroup c;
// any other name is "General", "Device".
DeviceEntry deviceEntry(const QString &path);

} // namespace CommandDefinitionFile
