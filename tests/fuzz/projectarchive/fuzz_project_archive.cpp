// A project archive from a device: unpacking writes only below its target folder,
// and either everything or nothing.

#include "project/archive/foldercompressor.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target"));
    FolderCompressor compressor;
    const bool unpacked = compressor.unpackData(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)), target, true);
    // Nothing beside the target folder.
    const QStringList beside = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (!beside.isEmpty() && beside != QStringList{QStringLiteral("target")}) {
        fprintf(stderr, "the archive wrote outside its target: %s\n", qPrintable(beside.join(QLatin1Char(' '))));
        abort();
    }
    if (!unpacked && QDir(target).exists() && !QDir(target).isEmpty()) {
        fprintf(stderr, "a refused archive left files behind\n");
        abort();
    }
    return 0;
}
