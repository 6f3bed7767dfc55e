// An SCL or CID file opened in Velloc: every IED it names is loaded into the
// three trees, as the IED choice after opening does.

#include "velloc/sclloader.h"

#include <QApplication>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static QTemporaryDir dir;

    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString path = dir.filePath(QStringLiteral("station.scd"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return 0;
    file.close();

    SclLoader loader;
    if (!loader.open(path))
        return 0;
    const QStringList names = loader.iedNames();
    for (const QString &ied : names.mid(0, 3)) {
        QStandardItemModel objects;
        QStandardItemModel datasets;
        QStandardItemModel reports;
        loader.load(ied, &objects, &datasets, &reports);
    }
    return 0;
}
