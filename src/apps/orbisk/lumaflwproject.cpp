/*
 * Keeps a project's diagrams in step with the texts stored in its database. syncProjectData parses
 * changed rows into the project tree, saveFileWithName writes one diagram back to its row, and
 * stageProjectFiles writes the rows out as files. buildProject syncs first, then compiles and
 * passes the simulation image to the engine. Reading and saving share m_storedTexts, the text each
 * diagram was last read from or saved as, which decides whether a row is parsed again.
 */
#include "lumaflwproject.h"

#include "lumaflowmanager.h"

#include "database/kvofilestabledata.h"
#include "database/registervartabledata.h"
#include "engine/fbdengine.h"
#include "model/gateconfigreader.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "project/core/projectdevicelink.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QVector>
#include <QtConcurrent>

namespace Orbisk {

namespace {
constexpr int NameColumn = 1;
constexpr int TextColumn = 2;
} // namespace

LumaflwProject::LumaflwProject(LumaflowManager *manager, const QString &dataFilePath)
    : LumaflwProjectCore(QFileInfo(dataFilePath).absoluteFilePath(), manager)
{
    connect(deviceLink(), &ProjectDeviceLink::stopOnlinePlugin, this, &LumaflwProject::stopOnlinePlugin);
    connect(deviceLink(), &ProjectDeviceLink::plcParametersChanged, this, &LumaflwProject::plcParametersChanged);
    // Text that is no number gives device code 0, since toInt returns 0 when it fails.
    if (ProgramSettingsTable *settings = programSettingsTable())
        projectTree()->mainDeviceCode = settings->getSettingsValue(QStringLiteral("MAIN_DEVICE"), QString()).toInt();
    syncProjectData();
}

LumaflwProject::~LumaflwProject() = default;

bool LumaflwProject::isPlainName(const QString &name)
{
    // Both slashes are refused on every platform, because fileName alone would accept "a\b" on
    // Linux, where a backslash is an ordinary character.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && QFileInfo(name).fileName() == name;
}

void LumaflwProject::syncProjectData()
{
    ProjectDataTree *tree = projectTree();
    if (!tree)
        return;
    // The rows whose diagram is to be (re)read: an edit not yet saved wins, and an
    // unchanged text keeps its diagram (and whatever was edited in it).
    struct Row
    {
        QString name;
        QString text;
        ProjectData *model = nullptr;
        KvoFileProcessor::LoadMessages messages;
    };
    QVector<Row> toRead;
    if (tree->diagramFilesTable) {
        const QStandardItemModel *rows = tree->diagramFilesTable->getKvoFilesTableModel();
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QStandardItem *nameItem = rows->item(row, NameColumn);
            const QStandardItem *textItem = rows->item(row, TextColumn);
            // A row without both items or with a name that is no plain file name is passed over
            // here, whereas stageProjectFiles fails on such a name.
            if (!nameItem || !textItem || !isPlainName(nameItem->text()))
                continue;
            const QString name = nameItem->text();
            ProjectData *known = tree->containsFileName(name) ? tree->getData(name) : nullptr;
            // A name not yet in the tree has no known diagram and is queued. A saved diagram
            // remembered with text "A" is queued once its row holds "B".
            if (known && (!known->isSaved || m_storedTexts.value(name) == textItem->text()))
                continue;
            toRead.append({name, textItem->text(), nullptr, {}});
        }
    }
    // Parsed on worker threads, which collect their messages; the tree is filled
    // and the messages are shown here, in row order.
    GateConfigReader::instance();
    // blockingMap returns only when all rows are parsed, so the loop below reads finished results.
    // Each worker writes to its own Row alone and needs no lock.
    QtConcurrent::blockingMap(toRead, [](Row &row) {
        row.model = KvoFileProcessor::loadFileData(row.text.toUtf8(), nullptr, row.name, &row.messages);
    });
    QList<ProjectData *> replaced;
    KvoFileProcessor::LoadMessages messages;
    bool loaded = false;
    for (const Row &row : qAsConst(toRead)) {
        messages += row.messages;
        // A text that gave no model leaves the earlier diagram in the tree and the remembered text
        // as it was, so the next sync tries the row again.
        if (!row.model)
            continue;
        if (ProjectData *known = tree->containsFileName(row.name) ? tree->getData(row.name) : nullptr) {
            tree->removeKvoData(row.name);
            replaced.append(known);
        }
        tree->insertKvoData(row.name, row.model);
        m_storedTexts.insert(row.name, row.text);
        loaded = true;
    }
    // The variable models are set up again only when at least one diagram was put into the tree.
    if (loaded && tree->registerTable)
        tree->registerTable->initVarTableModels();
    finishSync();
    emit projectSynched();
    // Whoever still showed a replaced diagram has been told; now it goes.
    for (ProjectData *old : qAsConst(replaced)) {
        old->erase();
        delete old;
    }
    KvoFileProcessor::showLoadMessages(messages);
}

bool LumaflwProject::buildProject()
{
    syncProjectData();
    // After a failed build the engine is left alone: it gets neither an image nor a reload of its
    // networks.
    if (!buildImage())
        return false;
    const QByteArray sim = simImage();
    fbd_set_image(reinterpret_cast<const uint8_t *>(sim.constData()), uint32_t(sim.size()));
    NetLoadsNetworks();
    return true;
}

bool LumaflwProject::sendProject()
{
    // The build is handed over as a callback, so the device link decides when it runs.
    return deviceLink()->sendProject([this] { return buildProject(); });
}

bool LumaflwProject::proceedSendfile(const QByteArray &data, FileSendType type, bool closeOnFinish)
{
    return deviceLink()->proceedSendfile(data, type, closeOnFinish);
}

bool LumaflwProject::saveFileWithName(const QString &fileName)
{
    ProjectDataTree *tree = projectTree();
    ProjectData *diagram = tree && tree->containsFileName(fileName) ? tree->getData(fileName) : nullptr;
    if (!diagram || !tree->diagramFilesTable)
        return false;
    // The text is first written to memory, and the row is updated only if that worked, so a failed
    // write leaves the stored text alone.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!KvoFileProcessor::saveFileData(fileName, diagram, &buffer))
        return false;
    pKvoFilesTableRow_t row;
    row.file_name = fileName;
    row.file_data = QString::fromUtf8(bytes);
    if (!tree->diagramFilesTable->updateFileRow(row))
        return false;
    // Remembering the saved text lets the next syncProjectData see an unchanged row and keep this
    // diagram; otherwise the text would count as new and the diagram would be replaced.
    const_cast<LumaflwProject *>(this)->m_storedTexts.insert(fileName, row.file_data);
    return true;
}

bool LumaflwProject::stageProjectFiles(const QString &folder, QString *error)
{
    ProjectDataTree *tree = projectTree();
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!tree || !tree->diagramFilesTable)
        return fail(tr("The project has no diagram texts."));
    const QStandardItemModel *rows = tree->diagramFilesTable->getKvoFilesTableModel();
    for (int row = 0; row < rows->rowCount(); ++row) {
        // A missing name item gives an empty name, which isPlainName refuses, so staging stops
        // instead of leaving a diagram out.
        const QString name = rows->item(row, NameColumn) ? rows->item(row, NameColumn)->text() : QString();
        // Stored names become file names here: plain names only.
        if (!isPlainName(name))
            return fail(tr("The stored diagram name \"%1\" is no file name.").arg(name));
        QFile file(folder + QLatin1Char('/') + name);
        // flush brings out errors that buffered writing can hide, such as a full disk.
        if (!file.open(QIODevice::WriteOnly)
            || file.write(rows->item(row, TextColumn)->text().toUtf8()) < 0 || !file.flush())
            return fail(tr("Cannot write %1: %2").arg(file.fileName(), file.errorString()));
    }
    const QString copy = folder + QLatin1Char('/') + QFileInfo(dataFilePath()).fileName();
    // QFile::copy does not overwrite, so a copy left from an earlier staging has to go first.
    QFile::remove(copy);
    if (!QFile::copy(dataFilePath(), copy))
        return fail(tr("Cannot copy %1 to %2.").arg(dataFilePath(), folder));
    return true;
}

} // namespace Orbisk
