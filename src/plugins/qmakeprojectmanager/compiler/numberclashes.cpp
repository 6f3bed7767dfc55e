/*
 * Reduces each diagram to plain runs of numbers and pack entries, then compares those of the whole
 * project. The search visits the diagrams in a fixed order and remembers which one first took each
 * number and each instance name; a later holder of the same one yields a message naming both.
 * Blocks and packs share one map of numbers, so a pack can clash with an ordinary block, while
 * instance names are kept in a map of their own.
 */
#include "compiler/numberclashes.h"

#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "records/fbdcommondef.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {
const QLatin1String MainDiagram("main.kvo");
// The numbers a placed pack owns.
constexpr int PackRun = 8;

QString tr(const char *text)
{
    return QCoreApplication::translate("NumberClashes", text);
}

// The numbers a block owns: one per output, at least its own.
int runLength(const BlockLoadData_t *block)
{
    const int type = block->blockType();
    // A type outside the table counts as one number, and so does a block without outputs. A block
    // numbered 20 with three outputs owns 20, 21 and 22.
    return type >= 0 && type < FbdTypeCount ? qMax(1, int(vFbdCommonDefTable[type].outputCount)) : 1;
}
} // namespace

NumberClashes::Holding NumberClashes::holding(const ProjectData *diagram)
{
    Holding holding;
    if (!diagram)
        return holding;
    holding.runs.reserve(diagram->blocks.size());
    for (const BlockLoadData_t *block : diagram->blocks)
        holding.runs.append({block->blockNo(), runLength(block)});
    for (const BlockLoadData_t *pack : diagram->blockPacks)
        holding.packs.append({pack->blockNo(), pack->customBlockName});
    return holding;
}

QStringList NumberClashes::find(const QHash<QString, Holding> &diagrams)
{
    // Hash keys come in no dependable order; sorting them keeps the messages, and which diagram is
    // named first, the same from run to run.
    QStringList paths = diagrams.keys();
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        const bool aMain = QFileInfo(a).fileName() == MainDiagram;
        const bool bMain = QFileInfo(b).fileName() == MainDiagram;
        return aMain != bMain ? aMain : a < b;
    });

    QStringList clashes;
    QSet<QString> reported;
    // Three blocks with one number in the same diagram would give the same line twice; it is
    // listed once.
    const auto report = [&clashes, &reported](const QString &line) {
        if (!reported.contains(line)) {
            reported.insert(line);
            clashes.append(line);
        }
    };
    const auto where = [](const QString &first, const QString &second) {
        const QString a = QFileInfo(first).fileName();
        const QString b = QFileInfo(second).fileName();
        return first == second ? tr("twice in %1").arg(a) : tr("in %1 and in %2").arg(a, b);
    };
    QHash<int, QString> numberOwners;
    // The first number of a run that another run meets, or -1.
    const auto taken = [&numberOwners](int first, int length) {
        for (int number = first; number < first + length; ++number)
            if (numberOwners.contains(number))
                return number;
        return -1;
    };
    // Numbers already owned keep their first owner. If A holds 10 to 12 and B brings 12 to 14, 12
    // stays with A while 13 and 14 go to B.
    const auto take = [&numberOwners](int first, int length, const QString &path) {
        for (int number = first; number < first + length; ++number)
            if (!numberOwners.contains(number))
                numberOwners.insert(number, path);
    };
    QHash<QString, QString> instanceOwners;
    for (const QString &path : qAsConst(paths)) {
        const Holding &diagram = diagrams[path];
        for (const QPair<int, int> &run : diagram.runs) {
            // Looked up before the run is taken, or the run would clash with itself.
            const int number = taken(run.first, run.second);
            if (number >= 0)
                report(tr("Block number %1 is used %2.").arg(number).arg(where(numberOwners.value(number), path)));
            take(run.first, run.second, path);
        }
        for (const QPair<int, QString> &pack : diagram.packs) {
            const int number = taken(pack.first, PackRun);
            if (number >= 0)
                report(tr("Block pack number %1 is used %2.").arg(number).arg(where(numberOwners.value(number), path)));
            take(pack.first, PackRun, path);
            const QString &name = pack.second;
            // Packs without an instance name can clash only by number.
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
