/*
 * Keeps the tree below a project or include file's node in step with its evaluation, and edits
 * that file's text. update() collects existing files per type from the exact and cumulative
 * readers, builds a temporary FolderEntry tree and lets matchFolder() change the node tree to
 * match, keeping nodes that still fit. The second half goes the other way: adding, removing and
 * renaming files end in editProFile(), which has open editors saved, reads and parses the file,
 * applies a ProFileWriter change to its lines and writes them back if they differ.
 */
#include "project/qmakeprifilenode.h"

#include "project/core/lumaflwprojectcore.h"
#include "project/lumaflwproject.h"
#include "project/profilereader.h"
#include "project/provirtualfoldernode.h"
#include "project/qmakeprifile.h"
#include "project/qmakeprofilenode.h"

#include <coreplugin/documentmanager.h>
#include <coreplugin/editormanager.h>
#include <coreplugin/fileiconprovider.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QMultiHash>

#include <algorithm>
#include <functional>
#include <memory>

using namespace ProjectExplorer;

namespace QmakeProjectManager {

namespace {

struct FileTypeRow
{
    FileType type;
    QString name;
    QIcon icon;
};

// The file-type folders in priority order (row i has priority -i); made once.
const QVector<FileTypeRow> &fileTypeTable()
{
    static const QVector<FileTypeRow> table = [] {
        auto icon = [](const char *picture) {
            return Core::FileIconProvider::overlayIcon(QStyle::SP_DirIcon, QIcon(QString::fromLatin1(picture)),
                                                       QSize(16, 16));
        };
        auto name = [](const char *text) { return QCoreApplication::translate("QmakePriFileNode", text); };
        // ProjectFileType has no row: sub-projects named in SUBDIRS are not listed as files,
        // although varNames() knows the type. The row order sets the priority, so moving a row
        // changes the priorities that matchFolder() compares.
        return QVector<FileTypeRow>{
            {HeaderType, name("Headers"), icon(":/qmakeprojectmanager/images/headers.png")},
            {SourceType, name("Sources"), icon(":/qmakeprojectmanager/images/sources.png")},
            {FormType, name("Forms"), icon(":/qtsupport/images/forms.png")},
            {ResourceType, name("Resources"), icon(":/qtsupport/images/qt_qrc.png")},
            {QMLType, name("QML"), icon(":/qtsupport/images/qml.png")},
            {KvoFileType, name("Kvo"), icon(":/qmakeprojectmanager/images/app-icon.png")},
            {UnknownFileType, name("Other files"), icon(":/qmakeprojectmanager/images/unknown.png")},
        };
    }();
    return table;
}

QIcon projectIcon()
{
    static const QIcon icon = Core::FileIconProvider::overlayIcon(
        QStyle::SP_DirIcon, QIcon(QStringLiteral(":/qtsupport/images/qt_project.png")), QSize(16, 16));
    return icon;
}

QStringList withoutDuplicates(const QStringList &list)
{
    QStringList result;
    for (const QString &item : list)
        if (!result.contains(item))
            result.append(item);
    return result;
}

} // namespace

// The description of one folder to show, built afresh on every update.
struct FolderEntry
{
    // Not copyable: the destructor deletes the children, so two copies would delete them twice.
    FolderEntry() = default;
    FolderEntry(const FolderEntry &) = delete;
    FolderEntry &operator=(const FolderEntry &) = delete;
    ~FolderEntry()
    {
        qDeleteAll(virtualFolders);
        qDeleteAll(subFolders);
    }

    void fill(const QString &baseDirectory, const QSet<QString> &files, FileType fileType);
    void mergeSingleFolderChains();

    QList<FolderEntry *> virtualFolders;
    QMap<QString, FolderEntry *> subFolders;
    QStringList files;
    FileType type = UnknownFileType;
    int priority = 0;
    QString displayName;
    // Set for the file-type folders only; matchFolder() makes a ProVirtualFolderNode when it is
    // filled and a plain FolderNode when it is empty.
    QString typeName;
    QString fullPath;
    QIcon icon;
};

// Sorts the files into a tree of sub-folders and then shortens it. With base /p, the file
// /p/src/a/x.cpp gives the folders /p/src and /p/src/a and is stored in the second; if src holds
// nothing else, the two are then joined into one folder shown as src/a. A file directly in /p goes
// to this entry itself.
void FolderEntry::fill(const QString &baseDirectory, const QSet<QString> &fileSet, FileType fileType)
{
    const QString base = QDir::fromNativeSeparators(baseDirectory);
    for (const QString &file : fileSet) {
        QString accumulated;
        QString rest;
        // The slash belongs to the test: without it /pq/x.cpp would count as lying below /p.
        if (!base.isEmpty() && file.startsWith(base + QLatin1Char('/'))) {
            rest = file.mid(base.size() + 1);
            accumulated = base + QLatin1Char('/');
        } else if (!base.isEmpty()) {
            // A file brought in from elsewhere sits in its folder, named as the project
            // reaches it ("../other").
            const QString folder = QFileInfo(file).absolutePath();
            // operator[] inserts a null pointer for a new folder, and the reference lets the new
            // entry be stored in place. The folder isn't split into its parts: /other/a/x.cpp with
            // base /p is shown under ../other/a.
            FolderEntry *&sub = subFolders[folder];
            if (!sub) {
                sub = new FolderEntry;
                sub->type = fileType;
                sub->fullPath = folder;
                sub->displayName = QDir(base).relativeFilePath(folder);
            }
            sub->files.append(file);
            continue;
        } else {
            rest = file;
        }
        const QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        FolderEntry *current = this;
        for (int i = 0; i < parts.size() - 1; ++i) {
            accumulated += parts.at(i);
            FolderEntry *&sub = current->subFolders[accumulated];
            if (!sub) {
                sub = new FolderEntry;
                sub->type = fileType;
                sub->fullPath = accumulated;
                sub->displayName = parts.at(i);
            }
            current = sub;
            accumulated += QLatin1Char('/');
        }
        current->files.append(file);
    }
    mergeSingleFolderChains();
}

// Joins folders that hold nothing but one sub-folder, working from the deepest up so that chains
// of any length shrink. With files only in /p/a/b/c, c first takes the name b/c, then a/b/c, and
// ends up keyed by /p/a/b/c. This entry itself isn't joined with its child, which keeps a
// file-type folder visible.
void FolderEntry::mergeSingleFolderChains()
{
    QMap<QString, FolderEntry *> merged;
    for (auto it = subFolders.begin(); it != subFolders.end(); ++it) {
        FolderEntry *child = it.value();
        child->mergeSingleFolderChains();
        if (child->files.isEmpty() && child->subFolders.size() == 1) {
            FolderEntry *grandChild = child->subFolders.first();
            // The grandchild has to leave the child's map first, or deleting the child would
            // delete it too.
            child->subFolders.clear();
            grandChild->displayName = child->displayName + QLatin1Char('/') + grandChild->displayName;
            merged.insert(grandChild->fullPath, grandChild);
            delete child;
        } else {
            merged.insert(it.key(), child);
        }
    }
    subFolders = merged;
}

// The QmakePriFile asks this node for its path in its own constructor, which works because the
// ProjectNode base was given the path first.
QmakePriFileNode::QmakePriFileNode(LumaflwProject *project, QmakeProFileNode *proFileNode, const QString &filePath)
    : ProjectNode(filePath),
      m_project(project),
      m_proFileNode(proFileNode),
      m_filePath(QDir::fromNativeSeparators(filePath)),
      m_fileDirectory(QFileInfo(filePath).absolutePath()),
      m_document(new QmakePriFile(this))
{
    setDisplayName(QFileInfo(filePath).completeBaseName());
    setIcon(projectIcon());
    Core::DocumentManager::addDocument(m_document, true);
}

QmakePriFileNode::~QmakePriFileNode()
{
    // The project was handed this node for its watched folders, so it must let go of it before the
    // node is destroyed.
    watchFolders(QSet<QString>());
    Core::DocumentManager::removeDocument(m_document);
}

void QmakePriFileNode::scheduleUpdate()
{
    if (m_proFileNode)
        m_proFileNode->scheduleUpdate();
}

QList<QmakePriFileNode *> QmakePriFileNode::subProjectNodesExact() const
{
    QList<QmakePriFileNode *> nodes;
    for (ProjectNode *sub : subProjectNodes()) {
        auto *node = qobject_cast<QmakePriFileNode *>(sub);
        if (node && node->includedInExactParse())
            nodes.append(node);
    }
    return nodes;
}

AddNewInformation QmakePriFileNode::addNewInformation(const QStringList &, Node *context) const
{
    return AddNewInformation(QFileInfo(path()).fileName(), context == this ? 120 : 90);
}

// Tells whether the folder is a watched one or lies below it, comparing whole path parts. With
// /p/img watched, /p/img and /p/img/x match, while /p/imgs does not because the character after
// the prefix is s. The slash appended to f makes sure that character exists. After update(), which
// watches nothing, the answer is false.
bool QmakePriFileNode::deploysFolder(const QString &folder) const
{
    QString f = folder;
    if (!f.endsWith(QLatin1Char('/')))
        f.append(QLatin1Char('/'));
    for (const QString &watched : m_watchedFolderSet) {
        if (!f.startsWith(watched))
            continue;
        if (watched.endsWith(QLatin1Char('/')) || f.at(watched.size()) == QLatin1Char('/'))
            return true;
    }
    return false;
}

// Lists the variables whose values count as files of a type when reading; varNameForAdding() is
// the counterpart for writing. QML and other files share OTHER_FILES and are told apart later by
// filterFilesProVariables().
QStringList QmakePriFileNode::varNames(FileType type, ProFileReader *reader)
{
    QStringList vars;
    switch (type) {
    case HeaderType:
        vars << QStringLiteral("HEADERS") << QStringLiteral("PRECOMPILED_HEADER");
        break;
    case SourceType: {
        vars << QStringLiteral("SOURCES");
        const QStringList compilers = reader ? reader->variableValues(QStringLiteral("QMAKE_EXTRA_COMPILERS"))
                                             : QStringList();
        // Inputs of extra compilers are shown as sources: a compiler protoc with protoc.input =
        // PROTOS adds PROTOS. FORMS, RESOURCES and HEADERS have types of their own and would
        // otherwise appear twice. Without a reader the list is empty, so the null pointer isn't
        // used.
        for (const QString &compiler : compilers)
            for (const QString &input : reader->variableValues(compiler + QLatin1String(".input")))
                if (input != QLatin1String("FORMS") && input != QLatin1String("RESOURCES")
                    && input != QLatin1String("HEADERS"))
                    vars << input;
        break;
    }
    case FormType:
        vars << QStringLiteral("FORMS");
        break;
    case ResourceType:
        vars << QStringLiteral("RESOURCES");
        break;
    case QMLType:
        vars << QStringLiteral("OTHER_FILES");
        break;
    case ProjectFileType:
        vars << QStringLiteral("SUBDIRS");
        break;
    case KvoFileType:
        vars << QStringLiteral("KVO_FILES");
        break;
    default:
        vars << QStringLiteral("OTHER_FILES") << QStringLiteral("ICON");
        break;
    }
    return vars;
}

QStringList QmakePriFileNode::baseVPaths(ProFileReader *reader, const QString &projectDir, const QString &buildDir,
                                         FileChecks *checks)
{
    QStringList paths;
    if (!reader)
        return paths;
    paths += existingDirs(reader, QStringLiteral("VPATH"), projectDir, checks);
    paths << projectDir;
    // An empty build folder would make "/name" of a relative name: it is left out.
    if (!buildDir.isEmpty())
        paths << buildDir;
    return withoutDuplicates(paths);
}

// The variable's own folders, such as VPATH_HEADERS for HEADERS, are placed before the general
// ones; a folder in both lists keeps the earlier place.
QStringList QmakePriFileNode::fullVPaths(const QStringList &baseVPaths, ProFileReader *reader,
                                         const QString &qmakeVariable, const QString &projectDir, FileChecks *checks)
{
    QStringList paths;
    if (!reader)
        return paths;
    paths = existingDirs(reader, QLatin1String("VPATH_") + qmakeVariable, projectDir, checks);
    paths += baseVPaths;
    return withoutDuplicates(paths);
}

// Splits what OTHER_FILES gives: QMLType keeps the .qml names and UnknownFileType keeps the rest,
// so a file lands in just one of the two folders. Other types pass unchanged.
QSet<QString> QmakePriFileNode::filterFilesProVariables(FileType type, const QSet<QString> &files)
{
    if (type != QMLType && type != UnknownFileType)
        return files;
    QSet<QString> result;
    for (const QString &file : files)
        if (file.endsWith(QLatin1String(".qml")) == (type == QMLType))
            result.insert(file);
    return result;
}

// Files found by listing a folder, rather than named in a variable, count only as QML or other
// files; a .cpp found that way doesn't become a source.
QSet<QString> QmakePriFileNode::filterFilesRecursiveEnumerata(FileType type, const QSet<QString> &files)
{
    if (type != QMLType && type != UnknownFileType)
        return QSet<QString>();
    return filterFilesProVariables(type, files);
}

QSet<QString> QmakePriFileNode::recursiveEnumerate(const QString &folder)
{
    QSet<QString> result;
    if (!QFileInfo(folder).isDir())
        return result;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QFileInfo info = it.fileInfo();
        // A link to a folder is listed like a file and not entered, so a link back to a parent
        // can't cause endless recursion.
        if (!info.isDir() || info.isSymLink()) {
            if (!Core::EditorManager::isAutoSaveFile(info.fileName()))
                result.insert(entry);
        } else {
            result += recursiveEnumerate(entry);
        }
    }
    return result;
}

namespace {

// What a list of values resolves to depends on the values and the folders only.
QString checkKey(const QStringList &values, const QString &baseDir, const QStringList &searchDirs)
{
    // The control character separates the three parts and the line feed the items, so that values
    // don't run into folder names. The variable isn't in the key: two variables with the same
    // values share one answer.
    return values.join(QLatin1Char('\n')) + QLatin1Char('\x1') + baseDir + QLatin1Char('\x1')
           + searchDirs.join(QLatin1Char('\n'));
}

// Looks up through the checks: a known answer, nothing once the worker's deadline
// passed (the evaluation fails), else lookUp's answer, kept.
QStringList checked(QHash<QString, QStringList> &known, const QString &key, FileChecks *checks, const QString &var,
                    const std::function<QStringList(ProDeadline *)> &lookUp)
{
    const auto it = known.constFind(key);
    if (it != known.constEnd())
        return it.value();
    // A running deadline marks a worker's evaluation. Otherwise the lookup gets a null deadline
    // and runs to its end.
    const bool filling = checks->deadline.isRunning();
    if (filling && !checks->stoppedIn.isEmpty())
        return QStringList();
    const QStringList paths = lookUp(filling ? &checks->deadline : nullptr);
    // A lookup cut short may have returned part of the answer, so it is not kept: a later call
    // would take it for complete. stoppedIn names the variable and makes further unknown lookups
    // return at once.
    if (filling && checks->deadline.passed()) {
        checks->stoppedIn = var;
        return QStringList();
    }
    known.insert(key, paths);
    return paths;
}

} // namespace

QStringList QmakePriFileNode::existingDirs(ProFileReader *reader, const QString &var, const QString &baseDir,
                                           FileChecks *checks)
{
    if (!checks)
        return reader->existingDirValues(var, baseDir);
    return checked(checks->existingDirs, checkKey(reader->variableValues(var), baseDir, QStringList()), checks, var,
                   [&](ProDeadline *deadline) { return reader->existingDirValues(var, baseDir, deadline); });
}

QStringList QmakePriFileNode::existingPaths(ProFileReader *reader, const QString &var, const QString &baseDir,
                                            const QStringList &searchDirs, const ProFile *pro, FileChecks *checks)
{
    if (!checks)
        return reader->existingFileValues(var, baseDir, searchDirs, pro);
    const QStringList values = pro ? reader->valuesOfFile(var, pro) : reader->variableValues(var);
    return checked(checks->existingPaths, checkKey(values, baseDir, searchDirs), checks, var,
                   [&](ProDeadline *deadline) {
                       return reader->existingFileValues(var, baseDir, searchDirs, pro, deadline);
                   });
}

// Narrows existingPaths() to files, since a variable may also name a folder. The answer per path
// is kept in the checks, so a path that comes up again isn't asked from the disk a second time.
QStringList QmakePriFileNode::existingFiles(ProFileReader *reader, const QString &var, const QString &baseDir,
                                            const QStringList &searchDirs, const ProFile *pro, FileChecks *checks)
{
    const QStringList paths = existingPaths(reader, var, baseDir, searchDirs, pro, checks);
    const auto isFile = [checks](const QString &path) {
        if (!checks)
            return QFileInfo(path).isFile();
        auto it = checks->isFile.find(path);
        if (it == checks->isFile.end())
            it = checks->isFile.insert(path, QFileInfo(path).isFile());
        return it.value();
    };
    QStringList files;
    for (const QString &path : paths)
        if (isFile(path))
            files.append(path);
    return files;
}

// Collects, per type, the existing files that one project or include file names: passing file on
// limits the values to the ones from it. The result has an entry for each type of the table, an
// empty set if nothing was found; without a file or reader it has no entries.
QHash<int, QSet<QString>> QmakePriFileNode::listedFiles(ProFile *file, ProFileReader *reader, const QString &rootDir,
                                                        FileChecks *checks)
{
    QHash<int, QSet<QString>> found;
    if (!file || !reader)
        return found;
    const QStringList base = baseVPaths(reader, rootDir, QString(), checks);
    for (const FileTypeRow &row : fileTypeTable()) {
        QSet<QString> &typeFound = found[row.type];
        for (const QString &var : varNames(row.type, reader)) {
            const QStringList vpaths = fullVPaths(base, reader, var, rootDir, checks);
            for (const QString &path : existingFiles(reader, var, rootDir, vpaths, file, checks))
                typeFound.insert(path);
        }
    }
    return found;
}

// Changes only the difference: with a and b watched, asking for b and c stops a and starts c, and
// b is left running. An empty set stops everything, which the destructor relies on. Without a
// project just the set is remembered.
void QmakePriFileNode::watchFolders(const QSet<QString> &folders)
{
    const QSet<QString> toStop = m_watchedFolderSet - folders;
    const QSet<QString> toStart = folders - m_watchedFolderSet;
    if (m_project && !toStop.isEmpty())
        m_project->unwatchFolders(QStringList(toStop.cbegin(), toStop.cend()), this);
    if (m_project && !toStart.isEmpty())
        m_project->watchFolders(QStringList(toStart.cbegin(), toStart.cend()), this);
    m_watchedFolderSet = folders;
}

void QmakePriFileNode::buildTypeFolders(FolderEntry &top, const QHash<int, QSet<QString>> &filesByType) const
{
    const QVector<FileTypeRow> &table = fileTypeTable();
    for (int i = 0; i < table.size(); ++i) {
        const QSet<QString> files = filesByType.value(table.at(i).type);
        if (files.isEmpty())
            continue;
        auto *entry = new FolderEntry;
        entry->type = table.at(i).type;
        entry->icon = table.at(i).icon;
        entry->displayName = table.at(i).name;
        entry->typeName = table.at(i).name;
        entry->fullPath = m_fileDirectory;
        // The type folders share one path, m_fileDirectory; the priority, 0 for Headers, -1 for
        // Sources and so on, is what tells them apart in matchFolder().
        entry->priority = -i;
        top.virtualFolders.append(entry);
        entry->fill(m_fileDirectory, files, table.at(i).type);
    }
}

// Rebuilds the node's content after an evaluation. Either pair of file and reader may be null and
// then adds nothing, since listedFiles() returns an empty result for it.
void QmakePriFileNode::update(ProFile *exactFile, ProFileReader *exactReader, ProFile *cumulativeFile,
                              ProFileReader *cumulativeReader)
{
    // The file's own node, once.
    bool hasOwnNode = false;
    for (FileNode *file : fileNodes())
        if (file->path() == m_filePath && file->fileType() == ProjectFileType)
            hasOwnNode = true;
    if (!hasOwnNode)
        addFileNodes({new FileNode(m_filePath, ProjectFileType, false)});

    // No key names folders whose files are listed by directory: nothing is watched.
    m_folderFiles.clear();
    watchFolders(QSet<QString>());

    // Names in an include file are resolved against the root project file's folder, not the
    // include file's.
    const QString rootDir = m_proFileNode ? m_proFileNode->fileDirectory() : m_fileDirectory;
    QHash<int, QSet<QString>> found = listedFiles(exactFile, exactReader, rootDir, m_fileChecks);
    const QHash<int, QSet<QString>> cumulativeFound = listedFiles(cumulativeFile, cumulativeReader, rootDir, m_fileChecks);
    // Union of both evaluations: a file named only in a branch that the exact one skipped is still
    // shown.
    for (auto it = cumulativeFound.cbegin(); it != cumulativeFound.cend(); ++it)
        found[it.key()] += it.value();

    const QVector<FileTypeRow> &table = fileTypeTable();
    QHash<int, QSet<QString>> shown;
    for (const FileTypeRow &row : table) {
        const QSet<QString> newFiles = filterFilesProVariables(row.type, found.value(row.type))
                                       | filterFilesRecursiveEnumerata(row.type, m_folderFiles);
        // Only files found below watched folders are kept per type; none here.
        m_typeFiles[row.type] = m_watchedFolderSet.isEmpty() ? QSet<QString>() : newFiles;
        if (!newFiles.isEmpty())
            shown.insert(row.type, newFiles);
    }
    // top owns the entries and frees them on return; the nodes made by matchFolder() take paths,
    // names and icons from them and keep no pointer to an entry.
    FolderEntry top;
    buildTypeFolders(top, shown);
    matchFolder(top, this);
}

bool QmakePriFileNode::folderChanged(const QString &changedFolder, const QSet<QString> &newFiles)
{
    const QSet<QString> added = newFiles - m_folderFiles;
    QSet<QString> removed;
    for (const QString &file : qAsConst(m_folderFiles))
        if (!newFiles.contains(file) && file.startsWith(changedFolder))
            removed.insert(file);
    if (added.isEmpty() && removed.isEmpty())
        return false;
    m_folderFiles = newFiles;
    QHash<int, QSet<QString>> shown;
    for (const FileTypeRow &row : fileTypeTable()) {
        QSet<QString> &files = m_typeFiles[row.type];
        files += filterFilesRecursiveEnumerata(row.type, added);
        files -= filterFilesRecursiveEnumerata(row.type, removed);
        if (!files.isEmpty())
            shown.insert(row.type, files);
    }
    FolderEntry top;
    buildTypeFolders(top, shown);
    matchFolder(top, this);
    return true;
}

// Makes a folder node's content equal to the entry with few changes: nodes that still fit stay the
// same objects, the others are removed or added in batches, and then the sub-folders are handled
// likewise. File nodes of other types and generated ones are not touched, nor are those of a
// ResourceType entry's folder. The top entry has no files and type UnknownFileType, so the project
// file's own node survives the pass.
void QmakePriFileNode::matchFolder(FolderEntry &entry, FolderNode *folder)
{
    // Files of the entry's type: one merge pass over both sorted lists.
    if (entry.type != ResourceType) {
        QList<FileNode *> existing;
        for (FileNode *file : folder->fileNodes())
            if (file->fileType() == entry.type && !file->isGenerated())
                existing.append(file);
        // Both lists must be sorted by the same comparison, or the pass below would remove and add
        // files that are present in both.
        std::sort(existing.begin(), existing.end(), [](FileNode *a, FileNode *b) { return a->path() < b->path(); });
        QStringList files = entry.files;
        std::sort(files.begin(), files.end());
        QList<FileNode *> toRemove;
        QList<FileNode *> toAdd;
        int e = 0;
        int f = 0;
        // With nodes a, c and files b, c: a is smaller than b and is removed, b is smaller than c
        // and is added, then c equals c and stays. When one list is used up, the rest of the other
        // is removed or added.
        while (e < existing.size() || f < files.size()) {
            if (f >= files.size() || (e < existing.size() && existing.at(e)->path() < files.at(f))) {
                toRemove.append(existing.at(e++));
            } else if (e >= existing.size() || files.at(f) < existing.at(e)->path()) {
                toAdd.append(new FileNode(files.at(f++), entry.type, false));
            } else {
                ++e;
                ++f;
            }
        }
        if (!toRemove.isEmpty())
            folder->removeFileNodes(toRemove);
        if (!toAdd.isEmpty())
            folder->addFileNodes(toAdd);
    }

    // Several folders may have one path, as the type folders do, hence a multi hash. Sub-projects
    // are skipped and so never end up among the stale folders.
    QMultiHash<QString, FolderNode *> existing;
    for (FolderNode *sub : folder->subFolderNodes())
        if (sub->nodeType() != ProjectNodeType)
            existing.insert(sub->path(), sub);

    QList<QPair<FolderEntry *, FolderNode *>> pairs;
    QList<FolderNode *> toAdd;
    // Finds a node of the right path and kind and takes it out of existing, so it can't be paired
    // twice and what remains at the end is stale. For virtual folders the priority must match too,
    // or Headers (0) could be paired with the node of Sources (-1), which has the same path.
    auto take = [&existing](const QString &path, NodeType type, int priority) -> FolderNode * {
        for (auto it = existing.find(path); it != existing.end() && it.key() == path; ++it) {
            FolderNode *node = it.value();
            if (node->nodeType() != type)
                continue;
            if (type == VirtualFolderNodeType && static_cast<VirtualFolderNode *>(node)->priority() != priority)
                continue;
            existing.erase(it);
            return node;
        }
        return nullptr;
    };
    auto makeNode = [](FolderEntry *child) -> FolderNode * {
        FolderNode *node = child->typeName.isEmpty()
                               ? new FolderNode(child->fullPath, FolderNodeType)
                               : new ProVirtualFolderNode(child->fullPath, child->priority, child->typeName);
        node->setDisplayName(child->displayName);
        if (!child->icon.isNull())
            node->setIcon(child->icon);
        return node;
    };
    for (FolderEntry *child : qAsConst(entry.virtualFolders)) {
        FolderNode *node = take(child->fullPath, VirtualFolderNodeType, child->priority);
        if (!node) {
            node = makeNode(child);
            toAdd.append(node);
        }
        pairs.append({child, node});
    }
    for (FolderEntry *child : qAsConst(entry.subFolders)) {
        FolderNode *node = take(child->fullPath, FolderNodeType, 0);
        if (!node) {
            node = makeNode(child);
            toAdd.append(node);
        }
        pairs.append({child, node});
    }
    const QList<FolderNode *> stale = existing.values();
    if (!stale.isEmpty())
        folder->removeFolderNodes(stale);
    if (!toAdd.isEmpty())
        folder->addFolderNodes(toAdd);
    // Recursion comes last, when new folders are already part of the tree and stale ones are out
    // of it.
    for (const auto &pair : qAsConst(pairs))
        matchFolder(*pair.first, pair.second);
}

} // namespace QmakeProjectManager

// ---------------------------------------------------------------------------
// Editing the project file's text

#include "project/lumaflowmanager.h"
#include "project/promessagehandler.h"
#include "projectfile/profile.h"
#include "projectfile/profilewriter.h"
#include "projectfile/qmakeparser.h"
#include "projectfile/qmakevfs.h"
#include "userprompt/userprompt.h"

#include <coreplugin/documentmodel.h>
#include <coreplugin/icore.h>
#include <coreplugin/mimedatabase.h>
#include <projectexplorer/nodesvisitor.h>
#include <utils/fileutils.h>

#include <QMainWindow>
#include <QMessageBox>
#include <QXmlStreamReader>
#include <QtDebug>

namespace QmakeProjectManager {

namespace {
QMap<QString, QStringList> byMimeType(const QStringList &filePaths)
{
    QMap<QString, QStringList> grouped;
    for (const QString &path : filePaths)
        grouped[Core::MimeDatabase::findByFile(QFileInfo(path)).type()].append(path);
    return grouped;
}

void appendOnce(QStringList *list, const QStringList &items)
{
    for (const QString &item : items)
        if (!list->contains(item))
            list->append(item);
}

// a/b/b.pro is written as a/b.
QString subProjectShortForm(const QString &path)
{
    const QFileInfo info(path);
    return info.absoluteDir().dirName() == info.completeBaseName() ? info.absolutePath() : path;
}
} // namespace

QString QmakePriFileNode::varNameForAdding(const QString &mimeType)
{
    if (mimeType == QLatin1String("text/x-c++hdr") || mimeType == QLatin1String("text/x-chdr"))
        return QStringLiteral("HEADERS");
    if (mimeType == QLatin1String("text/x-c++src") || mimeType == QLatin1String("text/x-csrc"))
        return QStringLiteral("SOURCES");
    if (mimeType == QLatin1String("application/vnd.qt.xml.resource"))
        return QStringLiteral("RESOURCES");
    if (mimeType == QLatin1String("application/x-designer"))
        return QStringLiteral("FORMS");
    if (mimeType == QLatin1String("application/d-editor"))
        return QStringLiteral("KVO_FILES");
    if (mimeType == QLatin1String("application/vnd.qt.qmakeprofile"))
        return QStringLiteral("SUBDIRS");
    return QStringLiteral("OTHER_FILES");
}

// Removal looks in many variables regardless of mime type, because a file may be listed by hand
// under another variable than varNameForAdding() would choose; OBJECTIVE_SOURCES, for example, is
// searched here but not written by adding.
QStringList QmakePriFileNode::varNamesForRemoving()
{
    return {QStringLiteral("HEADERS"), QStringLiteral("OBJECTIVE_HEADERS"), QStringLiteral("PRECOMPILED_HEADER"),
            QStringLiteral("SOURCES"), QStringLiteral("OBJECTIVE_SOURCES"), QStringLiteral("RESOURCES"),
            QStringLiteral("FORMS"), QStringLiteral("OTHER_FILES"), QStringLiteral("SUBDIRS"), QStringLiteral("ICON"),
            QStringLiteral("KVO_FILES")};
}

QList<ProjectAction> QmakePriFileNode::supportedActions(Node *node) const
{
    QList<ProjectAction> actions;
    const FolderNode *folder = this;
    // The kind of project comes from the nearest project-file node at or above this one, so an
    // include file takes its actions from its root. Without such a node the type is
    // InvalidProject, and at most Rename is offered.
    while (folder && !qobject_cast<const QmakeProFileNode *>(folder))
        folder = folder->parentFolderNode();
    const auto *root = qobject_cast<const QmakeProFileNode *>(folder);
    const QmakeProjectType type = root ? root->projectType() : InvalidProject;
    if (type == ApplicationTemplate || type == LibraryTemplate || type == AuxTemplate) {
        actions << AddNewFile;
        // A file found by listing a folder has no entry in the project text to remove, so it is
        // offered for erasing instead.
        actions << (node && m_folderFiles.contains(node->path()) ? EraseFile : RemoveFile);
        bool deployed = node && deploysFolder(node->path());
        if (!deployed && node && node->nodeType() == VirtualFolderNodeType) {
            QStringList paths;
            for (FolderNode *sub : static_cast<FolderNode *>(node)->subFolderNodes())
                paths << sub->path() + QLatin1Char('/');
            deployed = deploysFolder(Utils::commonPath(paths));
        }
        if (!deployed)
            actions << AddExistingFile << AddExistingDirectory;
    } else if (type == SubDirsTemplate) {
        actions << AddSubProject << RemoveSubProject;
    }
    if (auto *file = qobject_cast<FileNode *>(node))
        if (file->fileType() != ProjectFileType)
            actions << Rename;
    return actions;
}

QSet<QString> QmakePriFileNode::filesInSubTree()
{
    FindAllFilesVisitor visitor;
    accept(&visitor);
    const QStringList paths = visitor.filePaths();
    return QSet<QString>(paths.cbegin(), paths.cend());
}

bool QmakePriFileNode::prepareFileChange()
{
    // Tests beforehand what editProFile() will need, so a caller can stop before it changes files;
    // unlike there, a text that doesn't parse is reported to the user.
    if (!saveModifiedEditors() || !ensureWriteableProFile(m_filePath))
        return false;
    const QPair<ProFile *, QStringList> read = readProFile(m_filePath);
    if (!read.first)
        return false;
    // Read before deref(), which may free the file.
    const bool parses = read.first->isOk();
    read.first->deref();
    if (!parses) {
        QMessageBox box(QMessageBox::Warning, tr("Failed!"),
                        tr("The project file %1 does not parse: it is not edited, and nothing is changed.")
                            .arg(QDir::toNativeSeparators(m_filePath)),
                        QMessageBox::Ok, Core::ICore::mainWindow());
        UserPrompt::exec(box);
    }
    return parses;
}

bool QmakePriFileNode::addExistingFiles(const QStringList &filePaths, QStringList *notAdded)
{
    LumaflwProjectCore *core = m_project ? m_project->core() : nullptr;
    // Without a core the files go straight to addFiles(); with one the request goes through the
    // core, which gets addFiles() as a callback.
    if (!core)
        return addFiles(filePaths, notAdded);
    return core->addExistingFiles(
        filePaths, [this](const QStringList &files, QStringList *failed) { return addFiles(files, failed); },
        notAdded);
}

// Adds files to the text, with separate edits per mime type. Files already in the node's tree are
// dropped first, so they aren't listed twice. If nothing is left to add, the project file isn't
// touched and the result is true.
bool QmakePriFileNode::addFiles(const QStringList &filePaths, QStringList *notAdded)
{
    const QSet<QString> known = filesInSubTree();
    const QMap<QString, QStringList> grouped = byMimeType(filePaths);
    QStringList failedAll;
    bool lastOk = true;
    for (auto it = grouped.cbegin(); it != grouped.cend(); ++it) {
        QStringList files = it.value();
        QStringList resources;
        if (it.key() == QLatin1String("application/vnd.qt.xml.resource"))
            for (const QString &file : files)
                appendOnce(&resources, formResources(file));
        auto drop = [&known](QStringList &list) {
            for (int i = list.size() - 1; i >= 0; --i)
                if (known.contains(list.at(i)))
                    list.removeAt(i);
        };
        drop(files);
        drop(resources);
        QStringList failed;
        if (!files.isEmpty()) {
            changeFiles(it.key(), files, &failed, AddToProFile);
            appendOnce(&failedAll, failed);
            lastOk = failed.isEmpty();
        }
        if (!resources.isEmpty()) {
            changeFiles(QStringLiteral("application/vnd.qt.xml.resource"), resources, &failed, AddToProFile);
            appendOnce(&failedAll, failed);
            lastOk = failed.isEmpty();
        }
    }
    if (notAdded)
        *notAdded = failedAll;
    return lastOk;
}

bool QmakePriFileNode::removeFiles(const QStringList &filePaths, QStringList *notRemoved)
{
    // Every mime type's failures are reported, not only the last one's.
    QStringList failedAll;
    const QMap<QString, QStringList> grouped = byMimeType(filePaths);
    for (auto it = grouped.cbegin(); it != grouped.cend(); ++it) {
        QStringList failed;
        changeFiles(it.key(), it.value(), &failed, RemoveFromProFile);
        appendOnce(&failedAll, failed);
    }
    if (notRemoved)
        *notRemoved = failedAll;
    return failedAll.isEmpty();
}

bool QmakePriFileNode::deleteFiles(const QStringList &filePaths)
{
    removeFiles(filePaths, nullptr);
    return true;
}

bool QmakePriFileNode::renameFile(const QString &filePath, const QString &newFilePath)
{
    if (newFilePath.isEmpty())
        return false;
    const bool optional = deploysFolder(QFileInfo(filePath).absolutePath());
    const QString type = Core::MimeDatabase::findByFile(QFileInfo(newFilePath)).type();
    QStringList failed;
    changeFiles(type, {filePath}, &failed, RemoveFromProFile);
    if (!failed.isEmpty() && !optional)
        return false;
    changeFiles(type, {newFilePath}, &failed, AddToProFile);
    return failed.isEmpty() || optional;
}

bool QmakePriFileNode::addSubProjects(const QStringList &proFilePaths)
{
    const QSet<QString> known = filesInSubTree();
    QStringList shortForms;
    for (const QString &path : proFilePaths)
        if (!known.contains(path))
            shortForms << subProjectShortForm(path);
    QStringList failed;
    changeFiles(QStringLiteral("application/vnd.qt.qmakeprofile"), shortForms, &failed, AddToProFile);
    return failed.isEmpty();
}

// Tries two spellings, as the text may name a sub-project by file or by folder: /p/b/b.pro that
// isn't removed is tried again as /p/b. If the first round removes everything, the second has an
// empty list, does nothing and the result is true.
bool QmakePriFileNode::removeSubProjects(const QStringList &proFilePaths)
{
    QStringList failed;
    changeFiles(QStringLiteral("application/vnd.qt.qmakeprofile"), proFilePaths, &failed, RemoveFromProFile);
    QStringList shortForms;
    for (const QString &path : qAsConst(failed))
        shortForms << subProjectShortForm(path);
    QStringList stillFailed;
    changeFiles(QStringLiteral("application/vnd.qt.qmakeprofile"), shortForms, &stillFailed, RemoveFromProFile);
    return stillFailed.isEmpty();
}

void QmakePriFileNode::changeFiles(const QString &mimeType, const QStringList &filePaths, QStringList *notChanged,
                                   ChangeType change)
{
    // notChanged keeps its old content in this case, so callers pass a list that is still empty.
    if (filePaths.isEmpty())
        return;
    *notChanged = filePaths;
    const QString dir = m_proFileNode ? m_proFileNode->fileDirectory() : m_fileDirectory;
    // notChanged starts out as the full list, so if editProFile() gives up before calling the
    // function, everything is reported as failed. Adding clears it; removing leaves what the
    // writer returns.
    editProFile([&](ProFile *file, QStringList *lines) {
        if (change == AddToProFile) {
            ProFileWriter::proFileAddFiles(file, lines, dir, filePaths, varNameForAdding(mimeType));
            notChanged->clear();
        } else {
            *notChanged = ProFileWriter::proFileRemoveFiles(file, lines, dir, filePaths, varNamesForRemoving());
        }
    });
}

bool QmakePriFileNode::setProVariable(const QString &variable, const QStringList &values, const QString &scope,
                                      int flags)
{
    return editProFile([&](ProFile *file, QStringList *lines) {
        ProFileWriter::proFilePutVarValues(file, lines, values, variable, flags, scope);
    });
}

bool QmakePriFileNode::editProFile(const std::function<void(ProFile *, QStringList *)> &edit)
{
    // The file on disk is what gets edited: unsaved text of an open editor is saved
    // first, or nothing is written.
    if (!saveModifiedEditors() || !ensureWriteableProFile(m_filePath))
        return false;
    QPair<ProFile *, QStringList> read = readProFile(m_filePath);
    if (!read.first)
        return false;
    if (!read.first->isOk()) { // a text that does not parse is not edited
        read.first->deref();
        return false;
    }
    const QStringList before = read.second;
    edit(read.first, &read.second);
    read.first->deref();
    // An unchanged text is not written: opening a panel changes no file.
    if (read.second != before)
        save(read.second);
    return true;
}

// Returns the parsed file together with the lines of the same text. The caller must call deref()
// on a file that isn't null. If reading fails, the error is reported and null is returned; a
// syntax error shows in the file's isOk() instead.
QPair<ProFile *, QStringList> QmakePriFileNode::readProFile(const QString &path)
{
    Utils::FileReader reader;
    if (!reader.fetch(path, QIODevice::Text)) {
        LumaflwProject::proFileParseError(reader.errorString());
        return {nullptr, QStringList()};
    }
    // The local 8-bit encoding here and in save() must stay the same, or characters beyond ASCII
    // would change when the file is written back.
    const QString text = QString::fromLocal8Bit(reader.data());
    const QStringList lines = text.split(QLatin1Char('\n'));
    QMakeVfs vfs;
    // Lives only for this call; what it posted can still reach the pane, since the queued call
    // shares its outbox.
    ProMessageHandler handler(true);
    QMakeParser parser(nullptr, &vfs, &handler);
    return {parser.parseText(text, path, 1), lines};
}

void QmakePriFileNode::save(const QStringList &lines)
{
    // The write is announced so that the host doesn't take it for a change by another program. For
    // the same reason the manager is told of the change directly, before unexpectFileChange().
    Core::DocumentManager::expectFileChange(m_filePath);
    Utils::FileSaver saver(m_filePath, QIODevice::Text);
    saver.write(lines.join(QLatin1Char('\n')).toLocal8Bit());
    saver.finalize(Core::ICore::mainWindow());
    if (m_project && m_project->qmakeProjectManager())
        m_project->qmakeProjectManager()->notifyChanged(m_filePath);
    Core::DocumentManager::unexpectFileChange(m_filePath);

    // An open editor still shows the old text, so it reloads what was just written; editProFile()
    // had unsaved text saved before the edit.
    QStringList errors;
    if (Core::DocumentModel *model = Core::EditorManager::documentModel())
        if (Core::IDocument *document = model->documentForFilePath(m_filePath)) {
            QString error;
            if (!document->reload(&error, Core::IDocument::FlagReload, Core::IDocument::TypeContents))
                errors << error;
        }
    if (!errors.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, tr("File Error"), errors.join(QLatin1Char('\n')), QMessageBox::Ok,
                        Core::ICore::mainWindow());
        UserPrompt::exec(box);
    }
}

bool QmakePriFileNode::saveModifiedEditors()
{
    Core::DocumentModel *model = Core::EditorManager::documentModel();
    Core::IDocument *document = model ? model->documentForFilePath(m_filePath) : nullptr;
    if (!document || !document->isModified())
        return true;
    if (!Core::DocumentManager::saveDocument(document, tr("There are unsaved changes for project file %1.").arg(m_filePath)))
        return false;
    if (m_project && m_project->qmakeProjectManager())
        m_project->qmakeProjectManager()->notifyChanged(m_filePath);
    return true;
}

bool QmakePriFileNode::ensureWriteableProFile(const QString &path)
{
    // QFileInfo caches what it read, so the test after setPermissions() uses a fresh one. A
    // missing file ends at the warning too, as its permissions can't be set.
    const QFileInfo info(path);
    if (info.isWritable())
        return true;
    // No version control is consulted here: the user-write permission is added.
    if (QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteUser) && QFileInfo(path).isWritable())
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Failed!"), tr("Could not write project file %1.").arg(path),
                    QMessageBox::Ok, Core::ICore::mainWindow());
    UserPrompt::exec(box);
    return false;
}

// Collects the resource files a form refers to, from iconset and include elements, as absolute
// paths. For /p/ui/a.ui the location ../res.qrc gives /p/res.qrc. A file named several times is
// returned several times; addFiles() drops the repeats. A form that can't be opened gives an empty
// list, and a malformed one gives what was found before the error.
QStringList QmakePriFileNode::formResources(const QString &formFile)
{
    QStringList resources;
    QFile file(formFile);
    if (!file.open(QIODevice::ReadOnly))
        return resources;
    const QDir dir = QFileInfo(formFile).absoluteDir();
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("iconset") && reader.attributes().hasAttribute(QLatin1String("resource")))
            resources << QDir::cleanPath(dir.absoluteFilePath(reader.attributes().value(QLatin1String("resource")).toString()));
        else if (reader.name() == QLatin1String("include") && reader.attributes().hasAttribute(QLatin1String("location")))
            resources << QDir::cleanPath(dir.absoluteFilePath(reader.attributes().value(QLatin1String("location")).toString()));
    }
    if (reader.hasError())
        qWarning() << "Could not read form file:" << formFile;
    return resources;
}

} // namespace QmakeProjectManager
