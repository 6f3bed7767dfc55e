#include "project/core/firstreadbinding.h"

#include "model/blockloaddata.h"
#include "model/blocknomanager.h"
#include "model/blockpackpath.h"
#include "model/diagramnumbers.h"
#include "model/kvofileprocessor.h"
#include "model/packfilereading.h"
#include "model/projectdata.h"
#include "project/core/lumaflwprojectcore.h"

#include "database/programsettingstable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The pack files a diagram's links were bound against, by path: their bytes.
using PackFiles = QHash<QString, QByteArray>;

struct PositionBinding
{
    QStringList bindings; // what each link took
    PackFiles packs;
    bool bound = false;
    QString error; // of the save, when it failed
    QString rest;  // what the save did to the rest of the file
};

// Gives the links of a diagram, as its file holds it, that name no connection of their
// packs the connections their pin positions give against the packs (the files in
// libDir as reading has them, or the bytes given), and writes it to path when a link
// gained one.
PositionBinding bindByPosition(ProjectData *diagram, const QString &path, const QString &libDir,
                               const PackFiles *given, PackFileReading &reading)
{
    PositionBinding result;
    if (!BlockNoManager::hasUnboundPackLinks(diagram))
        return result;
    QHash<const BlockLoadData_t *, ProjectData *> packs;
    for (const BlockLoadData_t *pack : qAsConst(diagram->blockPacks)) {
        const QString packPath = blockPackPath(libDir, pack->subRoutineName);
        if (packPath.isEmpty())
            continue;
        auto bytes = result.packs.constFind(packPath);
        if (bytes == result.packs.cend()) {
            bytes = result.packs.insert(packPath, given ? given->value(packPath) : reading.bytes(packPath));
        }
        // A model of its own for each instance; a refused pack gives no pins.
        if (ProjectData *model = bytes->isEmpty() ? nullptr : placeablePackModel(*bytes, packPath))
            packs.insert(pack, model);
    }
    const DiagramNumbers before(diagram);
    result.bound = BlockNoManager::bindPackLinksByPosition(diagram, packs);
    for (ProjectData *model : qAsConst(packs)) {
        model->erase();
        delete model;
    }
    if (!result.bound)
        return result;
    result.bindings = before.bindingsIn(diagram);
    const QByteArray was = FirstReadBinding::fileBytes(path);
    if (!KvoFileProcessor::saveFileData(path, diagram, nullptr, &result.error)) {
        if (result.error.isEmpty())
            result.error = FirstReadBinding::tr("the file cannot be written");
        return result;
    }
    result.rest = FirstReadBinding::restOfTheFile(was, path);
    return result;
}

// A reason to go inside a sentence.
QString withoutFullStop(QString text)
{
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}
} // namespace

QByteArray FirstReadBinding::fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString FirstReadBinding::restOfTheFile(const QByteArray &was, const QString &path)
{
    static const QStringList connections{QStringLiteral("StartSubroutineConnection"),
                                         QStringLiteral("EndSubroutineConnection")};
    return KvoFileProcessor::sameElements(was, fileBytes(path), connections)
               ? tr("nothing else in it is changed.")
               : tr("the rest of it is written as this version writes it.");
}

FirstReadBinding::FirstReadBinding(LumaflwProjectCore *project)
    : QObject(project)
    , m_project(project)
{
}

QString FirstReadBinding::settingsKey(const QString &path) const
{
    return QStringLiteral("FIRST_READ_PACKS ") + QDir::fromNativeSeparators(m_project->diagramName(path));
}

const FirstReadBinding::Unsaved *FirstReadBinding::unsavedFor(const QString &path)
{
    const auto held = m_unsavedBindings.constFind(path);
    ProgramSettingsTable *settings = m_project->programSettingsTable();
    const QString kept = held != m_unsavedBindings.cend() || !settings
                             ? QString()
                             : settings->getSettingsValue(settingsKey(path), QString());
    if (held == m_unsavedBindings.cend() && kept.isEmpty())
        return nullptr;
    // Held for the file as it was then: a file changed since is read for the first time.
    const QByteArray diagram = QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha1);
    if (held != m_unsavedBindings.cend())
        return held->diagram == diagram ? &*held : nullptr;
    // An earlier session could not save the file: its packs as they were read then.
    const QJsonObject record = QJsonDocument::fromJson(kept.toUtf8()).object();
    if (QByteArray::fromHex(record.value(QStringLiteral("diagram")).toString().toLatin1()) != diagram)
        return nullptr;
    Unsaved unsaved{diagram, {}, {}};
    const QJsonObject packs = record.value(QStringLiteral("packs")).toObject();
    const QDir libDir(m_project->packFolder());
    for (auto it = packs.constBegin(); it != packs.constEnd(); ++it)
        unsaved.packs.insert(libDir.filePath(it.key()),
                             QByteArray::fromBase64(it.value().toString().toLatin1()));
    return &*m_unsavedBindings.insert(path, unsaved);
}

void FirstReadBinding::holdUnsaved(const QString &path, const Unsaved &unsaved)
{
    m_unsavedBindings.insert(path, unsaved);
    ProgramSettingsTable *settings = m_project->programSettingsTable();
    if (!settings)
        return;
    // Where a later session finds it: the project's settings, the packs by their place in "lib".
    QJsonObject packs;
    const QDir libDir(m_project->packFolder());
    for (auto it = unsaved.packs.cbegin(); it != unsaved.packs.cend(); ++it)
        packs.insert(libDir.relativeFilePath(it.key()), QString::fromLatin1(it.value().toBase64()));
    QJsonObject record;
    record.insert(QStringLiteral("diagram"), QString::fromLatin1(unsaved.diagram.toHex()));
    record.insert(QStringLiteral("packs"), packs);
    pProgSettingsTable_Row_t row;
    row.setting_key = settingsKey(path);
    row.setting_value = QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
    settings->updateProgSettingsRow(row);
}

void FirstReadBinding::dropUnsaved(const QString &path)
{
    m_unsavedBindings.remove(path);
    ProgramSettingsTable *settings = m_project->programSettingsTable();
    if (!settings || settings->getSettingsValue(settingsKey(path), QString()).isEmpty())
        return;
    pProgSettingsTable_Row_t row;
    row.setting_key = settingsKey(path);
    settings->updateProgSettingsRow(row);
}

bool FirstReadBinding::saveBindings(const QString &path, ProjectData *diagram, PackFileReading &packs)
{
    if (!BlockNoManager::hasUnboundPackLinks(diagram)) {
        // The file names its connections now (saved from elsewhere): nothing is held for it.
        dropUnsaved(path);
        return false;
    }
    const QString libDir = m_project->packFolder();
    const QByteArray diagramHash = QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha1);
    const bool heldHere = m_unsavedBindings.contains(path);
    const Unsaved *unsaved = unsavedFor(path);
    // A file that could not be saved is bound against the packs it was first bound against.
    const PackFiles *given = unsaved ? &unsaved->packs : nullptr;
    if (m_fileWriting)
        m_fileWriting(path, true);
    const PositionBinding binding = bindByPosition(diagram, path, libDir, given, packs);
    if (m_fileWriting)
        m_fileWriting(path, false);
    if (!binding.bound)
        return false;
    if (binding.error.isEmpty())
        m_project->modelWritten(path);
    const QString name = m_project->diagramName(path);
    if (binding.error.isEmpty()) {
        dropUnsaved(path);
        emit m_project->outputLine(LumaflwProjectCore::coloured(QStringLiteral("#0000FF"),
                                 tr("%1 is saved with the connections its links to block packs take from their pins: "
                                    "%2; %3")
                                     .arg(name, binding.bindings.join(QLatin1String(", ")), binding.rest)
                                     .toHtmlEscaped()));
        return true;
    }
    if (given) {
        m_unsavedBindings[path].error = binding.error; // said when it first failed in this session
        if (heldHere)
            return false;
    } else {
        holdUnsaved(path, {diagramHash, binding.packs, binding.error});
    }
    emit m_project->outputLine(LumaflwProjectCore::coloured(QStringLiteral("#FF0000"),
                             tr("%1 cannot be saved with the connections its links to block packs take from their "
                                "pins: %2. Build refuses it until it is saved.")
                                 .arg(name, withoutFullStop(binding.error))
                                 .toHtmlEscaped()));
    return false;
}

bool FirstReadBinding::saveBindings(const QString &path, PackFileReading &packs)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ProjectData *diagram = KvoFileProcessor::loadFileData(file.readAll());
    file.close();
    if (!diagram)
        return false;
    const bool saved = saveBindings(path, diagram, packs);
    diagram->erase();
    delete diagram;
    return saved;
}

QStringList FirstReadBinding::unsavedBindingRefusals()
{
    QStringList refusals;
    const QStringList paths = m_unsavedBindings.keys();
    PackFileReading reading;
    for (const QString &path : paths) {
        const PackFiles packs = m_unsavedBindings.value(path).packs;
        if (saveBindings(path, reading) || !m_unsavedBindings.contains(path))
            continue;
        // Such a file is read with other connections in a session that cannot know the
        // packs it was first bound against: it is refused in every session.
        QString changed;
        for (auto it = packs.cbegin(); it != packs.cend() && changed.isEmpty(); ++it) {
            QFile pack(it.key());
            if (!pack.open(QIODevice::ReadOnly) || pack.readAll() != it.value())
                changed = it.key();
        }
        const QString name = m_project->diagramName(path);
        refusals.append(changed.isEmpty()
                            ? tr("%1: its links to block packs name no connections, and it cannot be saved with the "
                                 "ones their pins give: %2; it is not built until it can be.")
                                  .arg(name, withoutFullStop(m_unsavedBindings.value(path).error))
                            : tr("%1: its links to block packs name no connections, and %2 changed since their pins "
                                 "gave them theirs; it is not built until it can be saved with them.")
                                  .arg(name, QDir::toNativeSeparators(changed)));
    }
    refusals.sort();
    return refusals;
}
