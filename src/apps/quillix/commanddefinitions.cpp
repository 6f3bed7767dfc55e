/*
 * Turns an XML definition file into command and template lists, and derives a device entry from a
 * file's name alone, without opening it. load walks the templates directly under the root, then
 * the commands inside "Komutlar", passing each command element through readCommand, which takes
 * its fields from childText. Resources are registered before a path is handed out or opened, so
 * built-in and disk files load the same way.
 */
#include "quillix/commanddefinitions.h"

#include "quillix/resources.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

namespace CommandDefinitionFile {

namespace {

// The text of the first child element of that name: null when there is none.
QString childText(const QDomElement &parent, const QString &tag)
{
    const QDomElement child = parent.firstChildElement(tag);
    if (child.isNull())
        return QString();
    // Makes an empty element's text non-null, so that callers can tell it from a missing element,
    // as wizardImage requires.
    const QString text = child.text();
    return text.isNull() ? QStringLiteral("") : text;
}

CommandDefinition readCommand(const QDomElement &element, qint32 isStatic, const QString &language)
{
    CommandDefinition command;
    command.name = childText(element, QStringLiteral("KomutAdi"));
    // Without an "Aciklama" element the lookup goes on from a null element and yields a null
    // description.
    command.description = childText(element.firstChildElement(QStringLiteral("Aciklama")),
                                    language == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("tr"));
    command.defaultValue = childText(element, QStringLiteral("Default"));
    command.wizardImage = childText(element, QStringLiteral("WizardImage"));
    command.isStatic = isStatic;
    bool ok = false;
    const int readWrite = childText(element, QStringLiteral("ReadWrite")).toInt(&ok, 10);
    // Missing or non-numeric text counts as 0, which means both reading and writing.
    command.readWrite = ok ? readWrite : 0;
    command.level = childText(element, QStringLiteral("Level"));
    return command;
}

} // namespace

QString builtInPath()
{
    registerQuillixResources();
    return QStringLiteral(":/definitions/commands.cmdx");
}

CommandDefinitions load(const QString &path, const QString &language)
{
    registerQuillixResources();
    CommandDefinitions definitions;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return definitions;
    QDomDocument document;
    if (!document.setContent(file.readAll()))
        return definitions;
    const QDomElement root = document.documentElement();

    for (QDomElement element = root.firstChildElement(QStringLiteral("KomutSablon")); !element.isNull();
         element = element.nextSiblingElement(QStringLiteral("KomutSablon"))) {
        CommandTemplate commandTemplate;
        commandTemplate.name = element.attribute(QStringLiteral("name"));
        for (QDomElement name = element.firstChildElement(QStringLiteral("KomutAdi")); !name.isNull();
             name = name.nextSiblingElement(QStringLiteral("KomutAdi")))
            commandTemplate.commandNames << name.text();
        definitions.templates << commandTemplate;
    }

    // When this element is missing, both passes below find nothing and the templates already read
    // are still returned.
    const QDomElement list = root.firstChildElement(QStringLiteral("Komutlar"));
    // Two passes give an order by kind, not by place in the file: a "StaticKomut" written first
    // still lands after every "Komut".
    for (const auto &[tag, isStatic] : {std::pair{QStringLiteral("Komut"), 0}, std::pair{QStringLiteral("StaticKomut"), 1}}) {
        for (QDomElement element = list.firstChildElement(tag); !element.isNull(); element = element.nextSiblingElement(tag))
            definitions.commands << readCommand(element, isStatic, language);
    }
    return definitions;
}

DeviceEntry deviceEntry(const QString &path)
{
    DeviceEntry entry;
    entry.filePath = path;
    entry.name = QStringLiteral("commands");
    QString base = QFileInfo(path).fileName();
    base.remove(QStringLiteral(".cmdx"));
    const QStringList parts = base.split(QLatin1Char('+'));
    // The first part is not used and parts after the third are ignored: "a+b+c+d.cmdx" gives group
    // b, subgroup c, while "a+b.cmdx" has only two parts and takes the defaults.
    if (parts.size() > 2) {
        entry.group = parts.at(1);
        entry.subGroup = parts.at(2);
    } else {
        entry.group = QStringLiteral("General");
        entry.subGroup = QStringLiteral("Device");
    }
    return entry;
}

} // namespace CommandDefinitionFile
