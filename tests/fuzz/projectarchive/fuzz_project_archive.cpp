// A project archive from a device, unpacked into a folder that already holds a
// file: a refused archive changes nothing in the folder and leaves nothing beside
// it; an accepted one packs again and unpacks to the same files.

#include "project/archive/foldercompressor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

using Files = QMap<QString, QByteArray>;

// Aborts on a broken rule, which the fuzzer reports as a crash along with the input; the line on
// stderr tells which rule it was.
void require(bool condition, const char *what, const QString &detail = QString())
{
    if (!condition) {
        fprintf(stderr, "%s %s\n", what, qPrintable(detail));
        abort();
    }
}

enum Listing { Everything, PackedFiles };

// The files below root with their contents; Everything adds hidden entries and
// the folders (as "name/"), PackedFiles is what packing takes.
Files tree(const QString &root, Listing listing = Everything)
{
    Files files;
    // Without QDir::Hidden the listing leaves out dot files; the other filters are the same for
    // both listings.
    const QDir::Filters hidden = listing == Everything ? QDir::Hidden : QDir::Filters();
    const QFileInfoList entries = QDir(root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | hidden);
    for (const QFileInfo &info : entries) {
        // A link to a folder is not entered, so a link to a parent folder cannot make the
        // recursion endless.
        if (info.isDir() && !info.isSymLink()) {
            // The folder itself is an entry, so an empty one is compared too: the target's lib
            // shows up only as "lib/".
            if (listing == Everything)
                files.insert(info.fileName() + QLatin1Char('/'), QByteArray());
            // Keys grow on the way back up: a file x in lib is "x" in the inner call and "lib/x"
            // here.
            const Files below = tree(info.absoluteFilePath(), listing);
            for (auto it = below.cbegin(); it != below.cend(); ++it)
                files.insert(info.fileName() + QLatin1Char('/') + it.key(), it.value());
            continue;
        }
        QFile file(info.absoluteFilePath());
        require(file.open(QIODevice::ReadOnly), "cannot read", info.absoluteFilePath());
        files.insert(info.fileName(), file.readAll());
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    // A new folder for each input, as an accepted archive leaves its files in the target.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target"));
    QDir().mkpath(target + QStringLiteral("/lib"));
    QFile kept(target + QStringLiteral("/keep.txt"));
    require(kept.open(QIODevice::WriteOnly) && kept.write("mine") == 4, "cannot prepare the target");
    kept.close();
    const Files before = tree(target);

    FolderCompressor compressor;
    // fromRawData does not copy: the array points into data, which stays valid until this function
    // returns.
    const bool unpacked = compressor.unpackData(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)), target, true);
    // Checked for both outcomes, and before again.zip and second are created beside the target.
    const QStringList beside = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    require(beside == QStringList{QStringLiteral("target")}, "the archive left something beside its target:",
            beside.join(QLatin1Char(' ')));
    if (!unpacked) {
        require(!compressor.errorString().isEmpty(), "a refused archive gives no reason");
        require(tree(target) == before, "a refused archive changed the target:", compressor.errorString());
        return 0;
    }
    const QString again = dir.filePath(QStringLiteral("again.zip"));
    const QString second = dir.filePath(QStringLiteral("second"));
    require(compressor.packFolder(target, again, true), "an unpacked archive does not pack:", compressor.errorString());
    require(compressor.unpackArchive(again, second, true), "a packed archive does not unpack:", compressor.errorString());
    // Compared as PackedFiles because an empty folder such as lib is not expected to come back.
    require(tree(second, PackedFiles) == tree(target, PackedFiles), "an accepted archive does not come back the same");
    // Only the presence of keep.txt is required; its contents are not compared with "mine".
    require(QFile::exists(target + QStringLiteral("/keep.txt")), "an accepted archive removed the folder's own file");
    return 0;
}
