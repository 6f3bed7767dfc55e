// A strings file from outside: whatever loads must save, and load back equal.

#include "model/kvofileprocessor.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    if (size > 256 * 1024 || !dir.isValid())
        return 0;
    const QString input = dir.filePath(QStringLiteral("input.kvstr"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QStringList table;
    if (!KvoFileProcessor::loadStringsTable(input, table))
        return 0;
    const QString project = dir.filePath(QStringLiteral("plant.kvopro"));
    if (!KvoFileProcessor::saveStringsTable(project, &table))
        abort(); // a table that loaded must save
    QStringList back;
    if (!KvoFileProcessor::loadStringsTable(dir.filePath(QStringLiteral("plant.kvstr")), back) || back != table)
        abort();
    return 0;
}
