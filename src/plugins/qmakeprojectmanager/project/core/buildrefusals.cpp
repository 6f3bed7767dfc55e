#include "project/core/buildrefusals.h"
#include "project/core/lumaflwprojectcore.h"

#include "compiler/ladderconverter.h"
#include "model/blockloaddata.h"
#include "model/blockpackpath.h"
#include "model/canvasnames.h"
#include "model/diagramblocks.h"
#include "model/projectdatatree.h"
#include "records/fbdcommondef.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

// The packs placed in the diagrams whose file cannot be read, or places a pack itself,
// a line each naming the diagram and the file: an image without their logic is not what
// the diagrams show.
QStringList BuildRefusals::unreadableBlockPacks(const ProjectDataTree &tree, const QString &libDir)
{
    QStringList lines;
    const QHash<QString, ProjectData *> &diagrams = *tree.getData();
    for (auto it = diagrams.cbegin(); it != diagrams.cend(); ++it) {
        // A pack's own model: the pack inside it is named with the pack.
        if (!it.value() || QFileInfo(it.key()).suffix() != QLatin1String("kvo"))
            continue;
        const QString diagramName = LumaflwProjectCore::diagramName(tree.projectFilePath, it.key());
        for (const BlockLoadData_t *pack : qAsConst(it.value()->blockPacks)) {
            const QString path = blockPackPath(libDir, pack->subRoutineName);
            const bool loaded = !path.isEmpty() && tree.containsFileName(pack->customBlockName);
            const ProjectData *model = loaded ? tree.getData(pack->customBlockName) : nullptr;
            const QString refusal = path.isEmpty() ? QString()
                                   : model         ? blockPackRefusal(*model, path)
                                                   : blockPackRefusal(path);
            if (loaded && refusal.isEmpty())
                continue;
            if (!refusal.isEmpty())
                lines.append(BuildRefusals::tr("%1: the block pack %2 is refused: %3.")
                                 .arg(diagramName, pack->customBlockName, refusal));
            if (loaded || !refusal.isEmpty())
                continue;
            lines.append(BuildRefusals::tr("%1: the block pack %2 cannot be read from %3.")
                             .arg(diagramName, pack->customBlockName,
                                  QDir::toNativeSeparators(QDir(libDir).filePath(pack->subRoutineName))));
        }
    }
    lines.sort();
    return lines;
}

namespace {
// The links of a diagram at its blocks (not packs) that the compiler cannot wire as
// drawn: from an output or to an input the block's type does not have, or a second link
// to one input; a contact or coil takes any number of links.
QStringList unbuildableBlockLinks(const ProjectData &diagram, const QString &diagramName)
{
    QStringList lines;
    QHash<int, const BlockLoadData_t *> blocks;
    for (const BlockLoadData_t *block : qAsConst(diagram.blocks))
        if (!blocks.contains(block->blockNo()))
            blocks.insert(block->blockNo(), block);
    QSet<QPair<int, quint32>> fed;
    QSet<QPair<int, quint32>> saidTwice;
    // Whether a block has the type's table row, and is not a contact or coil.
    const auto tabled = [](const BlockLoadData_t *block) {
        return block && block->blockType() >= 0 && block->blockType() < FbdTypeCount
            && block->blockType() != LadderConverter::ContactCoilType;
    };
    for (const ArrowLoadData_t *a : qAsConst(diagram.arrows)) {
        const BlockLoadData_t *start =
            a->startLLID == -1 && a->startSubBlockNo == -1 ? blocks.value(a->startItemNo) : nullptr;
        if (tabled(start) && a->startIndexNo >= vFbdCommonDefTable[start->blockType()].outputCount)
            lines.append(BuildRefusals::tr("%1: a link leaves output %2 of %3, which has no such output; "
                                                "it is not built until it is deleted.")
                             .arg(diagramName, outputAsDrawn(*start, int(a->startIndexNo)), blockAsDrawn(*start)));
        const BlockLoadData_t *end = a->endSubBlockNo == -1 ? blocks.value(a->endItemNo) : nullptr;
        if (!tabled(end))
            continue;
        const int type = end->blockType();
        const QPair<int, quint32> input(a->endItemNo, a->endIndexNo);
        if (a->endIndexNo >= vFbdCommonDefTable[type].inputCount)
            lines.append(BuildRefusals::tr("%1: a link reaches input %2 of %3, which has no such input; "
                                                "it is not built until it is deleted.")
                             .arg(diagramName, inputAsDrawn(*end, int(a->endIndexNo)), blockAsDrawn(*end)));
        else if (fed.contains(input) && !saidTwice.contains(input)) {
            saidTwice.insert(input);
            lines.append(BuildRefusals::tr("%1: two links reach input %2 of %3; it is not built until "
                                                "one of them is deleted.")
                             .arg(diagramName, inputAsDrawn(*end, int(a->endIndexNo)), blockAsDrawn(*end)));
        }
        fed.insert(input);
    }
    return lines;
}

// The blocks a diagram keeps without knowing them (a type the gate catalogue lacks, a
// category without layout): a line each naming the diagram, the block and its type.
QStringList unknownBlocks(const ProjectData &diagram, const QString &diagramName)
{
    QStringList lines;
    for (const KeptItemLoadData_t *kept : diagram.keptItems) {
        if (!kept->isBlock())
            continue;
        lines.append(BuildRefusals::tr("%1; it is kept in the diagram, and the project is not built until it is "
                                       "deleted.")
                         .arg(keptBlockProblem(*kept, diagramName)));
    }
    return lines;
}

} // namespace

// Blocks the diagrams keep without knowing them; links at a port a block does not have,
// a second link to one input of a block, links to a pin that a placed pack's file no
// longer gives it, to a connection the diagram file does not name readably, or a second
// link to one input pin of a pack: a line each naming the diagram, the block or pack
// instance and the input. The compiler would wire them by a number that no input stands
// for, or keep one link of two.
QStringList BuildRefusals::unbuildableLinks(const ProjectDataTree &tree, const QString &libDir)
{
    QStringList lines;
    const QHash<QString, ProjectData *> &models = *tree.getData();
    for (const QString &name : ProjectDataTree::orderedNames(models)) {
        const ProjectData *diagram = models.value(name);
        // A placed pack's model is checked with the diagram that places it.
        if (!diagram || QFileInfo(name).suffix() != QLatin1String("kvo"))
            continue;
        const QString diagramName = LumaflwProjectCore::diagramName(tree.projectFilePath, name);
        lines += unbuildableBlockLinks(*diagram, diagramName);
        lines += unknownBlocks(*diagram, diagramName);
        for (const BlockLoadData_t *pack : qAsConst(diagram->blockPacks)) {
            ProjectData *model = tree.getData(pack->customBlockName);
            // A pack that places a pack is refused for that.
            if (!model || model == diagram || !model->blockPacks.isEmpty())
                continue;
            // Inside the pack, its blocks are named as its own file numbers them.
            const QString inPack = BuildRefusals::tr("%1, block pack %2 (%3)")
                                       .arg(diagramName, pack->customBlockName, pack->subRoutineName);
            QStringList packLines = unbuildableBlockLinks(*model, inPack);
            if (!packLines.isEmpty())
                if (const std::shared_ptr<ProjectData> filed = packAsFiled(*model)) {
                    const QStringList filedLines = unbuildableBlockLinks(*filed, inPack);
                    if (!filedLines.isEmpty())
                        packLines = filedLines;
                }
            lines += packLines;
            const QList<ProjectData::PackPin> inputPins = model->packPins(true);
            const quint32 inputs = quint32(inputPins.size());
            const quint32 outputs = quint32(model->packPins(false).size());
            const int packNo = pack->blockNo();
            const QString file = QDir::toNativeSeparators(QDir(libDir).filePath(pack->subRoutineName));
            // A link made to a connection is named by it; one of an older file by its pin.
            const auto pinText = [](qint32 connection, quint32 index, bool input) {
                if (connection != -1)
                    return (input ? BuildRefusals::tr("input connection %1")
                                  : BuildRefusals::tr("output connection %1"))
                        .arg(connection);
                if (index == ArrowLoadData_t::GonePin)
                    return input ? BuildRefusals::tr("an input") : BuildRefusals::tr("an output");
                return (input ? BuildRefusals::tr("input pin %1") : BuildRefusals::tr("output pin %1"))
                    .arg(index);
            };
            // A connection the file gave that names none: the diagram, the link's block and what it gave.
            const auto unreadable = [&](const QStringList &texts, int block, bool input) {
                return (input ? BuildRefusals::tr("%1: the link from block %2 to the block pack %3 gives its "
                                                       "input connection as %4, which names none; the link is "
                                                       "kept, and not built until it is deleted or drawn again.")
                              : BuildRefusals::tr("%1: the link from the block pack %3 to block %2 gives its "
                                                       "output connection as %4, which names none; the link is "
                                                       "kept, and not built until it is deleted or drawn again."))
                    .arg(diagramName)
                    .arg(block)
                    .arg(pack->customBlockName, ArrowLoadData_t::quoted(texts));
            };
            QSet<quint32> fed;
            QSet<quint32> saidTwice;
            for (const ArrowLoadData_t *a : qAsConst(diagram->arrows)) {
                if (a->endSubBlockNo == packNo && a->endSubConnection == ArrowLoadData_t::UnreadableConnection)
                    lines.append(unreadable(a->endSubConnectionTexts, a->startItemNo, true));
                else if (a->endSubBlockNo == packNo && a->endSubIndexNo >= inputs)
                    lines.append(BuildRefusals::tr("%1: a link reaches %2 of the block pack %3, which %4 no "
                                                        "longer gives it.")
                                     .arg(diagramName, pinText(a->endSubConnection, a->endSubIndexNo, true),
                                          pack->customBlockName, file));
                else if (a->endSubBlockNo == packNo && fed.contains(a->endSubIndexNo)
                         && !saidTwice.contains(a->endSubIndexNo)) {
                    // An input takes one link: the compiler would keep one of them.
                    saidTwice.insert(a->endSubIndexNo);
                    lines.append(BuildRefusals::tr("%1: two links reach %2 of the block pack %3; it is not "
                                                        "built until one of them is deleted.")
                                     .arg(diagramName,
                                          pinText(inputPins.at(int(a->endSubIndexNo)).connection, a->endSubIndexNo,
                                                  true),
                                          pack->customBlockName));
                }
                if (a->endSubBlockNo == packNo)
                    fed.insert(a->endSubIndexNo);
                if (a->startSubBlockNo == packNo && a->startSubConnection == ArrowLoadData_t::UnreadableConnection)
                    lines.append(unreadable(a->startSubConnectionTexts, a->endItemNo, false));
                else if (a->startSubBlockNo == packNo && a->startSubIndexNo >= outputs)
                    lines.append(BuildRefusals::tr("%1: a link leaves %2 of the block pack %3, which %4 no "
                                                        "longer gives it.")
                                     .arg(diagramName, pinText(a->startSubConnection, a->startSubIndexNo, false),
                                          pack->customBlockName, file));
            }
        }
    }
    return lines;
}

// Links from a line label that stands for no block of the project (none chosen, its
// block deleted or cut, a number no block has): the compiler would leave the input they
// reach unfed. A line each, naming the diagram, the label and the block it feeds.
QStringList BuildRefusals::unboundLineLabels(const ProjectDataTree &tree)
{
    QStringList lines;
    const QHash<QString, ProjectData *> &models = *tree.getData();
    for (const QString &name : ProjectDataTree::orderedNames(models)) {
        const ProjectData *diagram = models.value(name);
        if (!diagram || diagram->lineLabels.isEmpty())
            continue;
        QHash<int, const LLabelLoadData_t *> labels;
        for (const LLabelLoadData_t *label : qAsConst(diagram->lineLabels))
            labels.insert(label->lineLabelId, label);
        QSet<QPair<int, int>> said;
        for (const ArrowLoadData_t *a : qAsConst(diagram->arrows)) {
            const LLabelLoadData_t *label = a->startLLID == -1 ? nullptr : labels.value(a->startLLID);
            if (!label || (label->parentBlockNo >= 0 && tree.getBlock(label->parentBlockNo)))
                continue;
            const bool toPack = a->endSubBlockNo != -1;
            const int fed = toPack ? a->endSubBlockNo : a->endItemNo;
            if (said.contains({label->lineLabelId, fed}))
                continue;
            said.insert({label->lineLabelId, fed});
            QString packName;
            for (const BlockLoadData_t *pack : qAsConst(diagram->blockPacks))
                if (toPack && pack->blockNo() == fed)
                    packName = pack->customBlockName;
            const QString labelText = !label->lastLineDescription.isEmpty()
                ? label->lastLineDescription
                : BuildRefusals::tr("at %1, %2").arg(label->itemPosX).arg(label->itemPosY);
            const QString fedText = toPack ? BuildRefusals::tr("the block pack %1").arg(packName)
                                           : BuildRefusals::tr("block %1").arg(fed);
            lines.append(BuildRefusals::tr("%1: the line label %2 feeding %3 stands for no block; it is not "
                                                "built until it is bound or deleted.")
                             .arg(LumaflwProjectCore::diagramName(tree.projectFilePath, name), labelText, fedText));
        }
    }
    return lines;
}

QString BuildRefusals::failedLine(int problems, quint8 imageFormat, bool diagramsRead)
{
    QString why;
    if (problems == 1)
        why = tr("the problem listed above");
    else if (problems > 1)
        why = tr("the %1 problems listed above").arg(problems);
    else if (imageFormat != 17 && imageFormat != 18)
        why = tr("the device takes image format %1, and images are built in formats 17 and 18 only")
                  .arg(imageFormat);
    else if (!diagramsRead)
        why = tr("the project's diagrams are not read");
    else
        why = tr("the diagrams could not be compiled");
    return tr("Build failed (image format %1): %2; nothing was written.").arg(imageFormat).arg(why);
}

QStringList BuildRefusals::overBlockMemory(const ProjectDataTree &tree)
{
    const int used = tree.usedBlockMemory();
    if (used <= ProjectDataTree::BlockMemoryBytes)
        return {};
    return {tr("The blocks take %1 bytes of block memory; the device has %2 bytes. Remove blocks until they take at "
               "most %2 bytes (the memory bar shows the share).")
                .arg(used)
                .arg(ProjectDataTree::BlockMemoryBytes)};
}
