/*
 * Keeps the list of block-pack names of one folder, watches that folder, and parses a pack down to
 * its two connectors. setLibDir() picks the folder and fills the list, packFiles() refills it from
 * disk, and hasPack() answers from the last fill. readPack() and parsePack() write into the single
 * m_currentPack that currentPack() points at, so a second read changes what an earlier caller
 * still looks at.
 */
#include "scene/blockpackfilesreader.h"

#include "model/blockpackpath.h"
#include "model/kvofileprocessor.h"
#include "model/libioconnectorloaddata.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

const QString BlockPackFilesReader::NoFolder = QStringLiteral("none");

BlockPackFilesReader::BlockPackFilesReader()
    : m_libDir(NoFolder)
    , m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &BlockPackFilesReader::onDirectoryChanged);
}

BlockPackFilesReader::~BlockPackFilesReader() = default;

QString BlockPackFilesReader::libFolderFor(const QString &diagramPath, const QString &projectFile)
{
    const QDir folder = QFileInfo(projectFile.isEmpty() ? diagramPath : projectFile).absoluteDir();
    return QDir::cleanPath(folder.absoluteFilePath(QStringLiteral("lib")));
}

BlockPackFilesReader *BlockPackFilesReader::instance()
{
    // Created on first use and kept until the process ends; the private destructor stops callers
    // from deleting it.
    static BlockPackFilesReader *reader = new BlockPackFilesReader;
    return reader;
}

void BlockPackFilesReader::setLibDir(const QString &dir)
{
    m_libDir = dir;
    // The watcher accepts just paths that exist, so a folder created later is watched after
    // another setLibDir() call.
    if (dir != NoFolder && QFileInfo(dir).isDir() && !m_watcher->directories().contains(dir))
        m_watcher->addPath(dir);
    rescan();
}

void BlockPackFilesReader::rescan()
{
    m_files.clear();
    if (m_libDir == NoFolder)
        return;
    // Only the names a diagram and Build read a pack by.
    const QStringList names =
        QDir(m_libDir).entryList({QStringLiteral("*.skvo")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names)
        if (!blockPackPath(m_libDir, name).isEmpty())
            m_files.append(name);
}

QStringList BlockPackFilesReader::packFiles()
{
    rescan();
    return m_files;
}

bool BlockPackFilesReader::hasPack(const QString &name) const
{
    // The comparison is case-sensitive although the "*.skvo" filter of rescan() is not, so a name
    // must be spelled as the folder lists it.
    return m_files.contains(name);
}

QStringList BlockPackFilesReader::watchedFolders() const
{
    return m_watcher->directories();
}

bool BlockPackFilesReader::readPack(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_currentPack.fileName = QFileInfo(path).fileName();
    return parsePack(file.readAll());
}

// On true, each side was assigned exactly once, so both come from these bytes. On false, a side
// may still be the one of an earlier read, so callers must check the result before using
// currentPack().
bool BlockPackFilesReader::parsePack(const QByteArray &bytes)
{
    // Parsed as a diagram is, so pins carry the names the pack's diagram gives them.
    QDomDocument document;
    if (!KvoFileProcessor::parseDocument(bytes, &document))
        return false;
    const QDomElement items = document.documentElement().firstChildElement(QStringLiteral("ItemList"));
    int inputs = 0;
    int outputs = 0;
    for (QDomElement item = items.firstChildElement(QStringLiteral("Item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("Item"))) {
        if (item.firstChildElement(QStringLiteral("ItemType")).text().simplified() != QLatin1String("LibraryIOConnector"))
            continue;
        std::unique_ptr<LibIOConnectorLoadData_t> connector(KvoFileProcessor::lioItemFromXML(item));
        if (!connector)
            continue;
        if (connector->connectorType != 0) {
            ++outputs;
            m_currentPack.output = std::move(connector);
        } else {
            ++inputs;
            m_currentPack.input = std::move(connector);
        }
    }
    // A pack has one side of each kind; two of one kind would leave the other empty.
    return inputs == 1 && outputs == 1;
}

void BlockPackFilesReader::onDirectoryChanged(const QString &)
{
    // The list is not refilled here; a listener gets the new names by calling packFiles().
    emit libDirModified();
}
