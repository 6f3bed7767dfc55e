#include "compiler/numberclashes.h"

#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "records/fbdcommondef.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace {
const QLatin1String MainDiagram("main.kvo");

QString tr(const char *text)
{
    return QCoreApplication::translate("NumberClashes", text);
}

// The numbers a block owns: one per output, at least its own.
int runLength(const BlockLoadData_t *block)
{
    const int type = block->blockType();
    return type >= 0 && type < FbdTypeCount ? qMax(1, int(vFbdCommonDefTable[type].outputCount)) : 1;
}
} // namespace

QStringList NumberClashes::find(const QHash<QString, const ProjectData *> &diagrams)
{
    QStringList paths = diagrams.keys();
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        const bool aMain = QFileInfo(a).fileName() == MainDiagram;
        const bool bMain = QFileInfo(b).fileName() == MainDiagram;
        return aMain != bMain ? aMain : a < b;
    });

    QStringList clashes;
    const auto report = [&clashes](const QString &line) {
        if (!clashes.contains(line))
            clashes.append(line);
    };
    const auto where = [](const QString &first, const QString &second) {
        const QString a = QFileInfo(first).fileName();
        const QString b = QFileInfo(second).fileName();
        return first == second ? tr("twice in %1").arg(a) : tr("in %1 and in %2").arg(a, b);
    };
    QHash<int, QString> numberOwners;
    QHash<QString, QString> instanceOwners;
    for (const QString &path : qAsConst(paths)) {
        const ProjectData *diagram = diagrams.value(path);
        if (!diagram)
            continue;
        for (const BlockLoadData_t *block : diagram->blocks) {
            const int first = block->blockNo();
            const int length = runLength(block);
            for (int number = first; number < first + length; ++number) {
                const auto owner = numberOwners.constFind(number);
                if (owner != numberOwners.cend()) {
                    report(tr("Block number %1 is used %2.").arg(number).arg(where(owner.value(), path)));
                    break;
                }
            }
            for (int number = first; number < first + length; ++number)
                if (!numberOwners.contains(number))
                    numberOwners.insert(number, path);
        }
        for (const BlockLoadData_t *pack : diagram->blockPacks) {
            const QString name = pack->customBlockName;
            if (name.isEmpty())
                continue;
            const auto owner = instanceOwners.constFind(name);
            if (owner != instanceOwners.cend())
                report(tr("Block pack %1 is used %2.").arg(name, where(owner.value(), path)));
            else
                instanceOwners.insert(name, path);
        }
    }
    return clashes;
}
