#include "model/blockpackpath.h"

#include "model/arrowloaddata.h"
#include "model/blockloaddata.h"
#include "model/keptitemloaddata.h"
#include "model/canvasnames.h"
#include "model/diagramblocks.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "records/blockrecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <memory>

QString blockPackPath(const QString &folder, const QString &fileName)
{
    if (folder.isEmpty() || fileName.isEmpty() || !fileName.endsWith(QLatin1String(".skvo"))
        || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')))
        return QString();
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString resolved = QFileInfo(QDir(folder).filePath(fileName)).canonicalFilePath();
    if (root.isEmpty() || resolved.isEmpty() || !resolved.startsWith(root + QLatin1Char('/')))
        return QString();
    return QDir(folder).filePath(fileName);
}

namespace {
constexpr int Connections = 8;
constexpr int InputConnector = 65000;
constexpr int OutputConnector = 65001;

void erased(ProjectData *data)
{
    if (data)
        data->erase();
    delete data;
}

// A pin of a gate as a refusal names it: "input I2 of block 1 (NAND)".
QString pinNamed(const BlockLoadData_t &block, int index, bool input)
{
    return (input ? QCoreApplication::translate("BlockPack", "input %1 of %2")
                  : QCoreApplication::translate("BlockPack", "output %1 of %2"))
        .arg(input ? inputAsDrawn(block, index) : outputAsDrawn(block, index), blockAsDrawn(block));
}

// The refusal of a pack's model, its blocks named by the numbers the model gives them.
QString refusalOf(const ProjectData &model, const QString &file)
{
    // A block the pack holds that this version cannot make would be left out of every
    // placed pack: nothing else of the pack is judged without it.
    for (const KeptItemLoadData_t *kept : model.keptItems)
        if (kept->isBlock())
            return keptBlockProblem(*kept, file);
    if (!model.blockPacks.isEmpty())
        return QCoreApplication::translate("BlockPack",
                                           "%1 holds a block pack itself; a block pack cannot be placed inside "
                                           "another")
            .arg(file);
    // A line of the input side or of the output side, naming the file and a number.
    const auto line = [&file](bool inputs, const char *input, const char *output, int number) {
        return QCoreApplication::translate("BlockPack", inputs ? input : output).arg(file).arg(number);
    };
    // One connector of each side: the pack's inputs and its outputs.
    const LibIOConnectorLoadData_t *connectors[2] = {};
    int connectorCounts[2] = {};
    for (const LibIOConnectorLoadData_t *connector : model.libConnectors) {
        const int side = connector->connectorType != 0;
        connectors[side] = connector;
        ++connectorCounts[side];
    }
    for (const bool inputs : {true, false}) {
        const int count = connectorCounts[inputs ? 0 : 1];
        if (count == 0)
            return (inputs ? QCoreApplication::translate("BlockPack", "%1 has no input connector")
                           : QCoreApplication::translate("BlockPack", "%1 has no output connector"))
                .arg(file);
        if (count > 1)
            return line(inputs, QT_TRANSLATE_NOOP("BlockPack", "%1 has %2 input connectors; a block pack has one"),
                        QT_TRANSLATE_NOOP("BlockPack", "%1 has %2 output connectors; a block pack has one"), count);
    }
    // A link between a connection and a pin its gate has not.
    for (const ArrowLoadData_t *link : model.arrows) {
        const bool inputs = link->startItemNo == InputConnector;
        if (!inputs && link->endItemNo != OutputConnector)
            continue;
        const BlockLoadData_t *gate = const_cast<ProjectData &>(model).getBlock(inputs ? link->endItemNo
                                                                                        : link->startItemNo);
        const int index = int(inputs ? link->endIndexNo : link->startIndexNo);
        quint8 inputCount = 0;
        quint8 outputCount = 0;
        if (!gate || !BlockRecords::getBlockIOCount(gate->blockCategory, inputCount, outputCount)
            || index < (inputs ? inputCount : outputCount))
            continue;
        return line(inputs,
                    QT_TRANSLATE_NOOP("BlockPack", "%1: input connection %2 is linked to %3, which that gate does "
                                                   "not have"),
                    QT_TRANSLATE_NOOP("BlockPack", "%1: output connection %2 is linked to %3, which that gate does "
                                                   "not have"),
                    int(inputs ? link->startIndexNo : link->endIndexNo))
            .arg(pinNamed(*gate, index, inputs));
    }
    // The pins as a placed pack finds them (it only reads the model).
    QList<ProjectData::PackPin> pins[2] = {const_cast<ProjectData &>(model).packPins(true),
                                           const_cast<ProjectData &>(model).packPins(false)};
    // A connection stands for one pin: the input or output of one gate.
    for (const bool inputs : {true, false}) {
        QHash<int, const ProjectData::PackPin *> first;
        for (const ProjectData::PackPin &pin : pins[inputs ? 0 : 1]) {
            const ProjectData::PackPin *other = first.value(pin.connection);
            if (!other) {
                first.insert(pin.connection, &pin);
                continue;
            }
            // The pins in the order the file links them.
            const ProjectData::PackPin &a = pin;
            const ProjectData::PackPin &b = *other;
            if (a.block == b.block)
                return line(inputs,
                            QT_TRANSLATE_NOOP("BlockPack", "%1: input connection %2 is linked to inputs %3 and %4 of "
                                                           "%5"),
                            QT_TRANSLATE_NOOP("BlockPack", "%1: output connection %2 is linked to outputs %3 and %4 of "
                                                           "%5"),
                            pin.connection)
                    .arg(inputs ? inputAsDrawn(*a.block, a.index) : outputAsDrawn(*a.block, a.index),
                         inputs ? inputAsDrawn(*b.block, b.index) : outputAsDrawn(*b.block, b.index),
                         blockAsDrawn(*a.block));
            return line(inputs,
                        QT_TRANSLATE_NOOP("BlockPack", "%1: input connection %2 is linked to two gates: %3 and %4"),
                        QT_TRANSLATE_NOOP("BlockPack", "%1: output connection %2 is linked to two gates: %3 and %4"),
                        pin.connection)
                .arg(pinNamed(*a.block, a.index, inputs), pinNamed(*b.block, b.index, inputs));
        }
    }
    // A connection marked connected has a link, and a linked one is marked: a placed
    // pack draws its pins by the one and wires them by the other.
    for (const bool inputs : {true, false}) {
        QSet<int> linked;
        for (const ProjectData::PackPin &pin : pins[inputs ? 0 : 1])
            linked.insert(pin.connection);
        const QList<bool> &flags = connectors[inputs ? 0 : 1]->connectedFlags;
        for (int c = 0; c < Connections; ++c) {
            if (flags.value(c) && !linked.contains(c))
                return line(inputs,
                            QT_TRANSLATE_NOOP("BlockPack", "%1: input connection %2 is marked connected but linked "
                                                           "to no gate"),
                            QT_TRANSLATE_NOOP("BlockPack", "%1: output connection %2 is marked connected but linked "
                                                           "to no gate"),
                            c);
            if (!flags.value(c) && linked.contains(c))
                return line(inputs,
                            QT_TRANSLATE_NOOP("BlockPack", "%1: input connection %2 is linked to a gate but not "
                                                           "marked connected"),
                            QT_TRANSLATE_NOOP("BlockPack", "%1: output connection %2 is linked to a gate but not "
                                                           "marked connected"),
                            c);
        }
        for (const int c : qAsConst(linked))
            if (c < 0 || c >= Connections)
                return line(inputs,
                            QT_TRANSLATE_NOOP("BlockPack", "%1: a link leaves input connection %2, which a connector "
                                                           "does not have"),
                            QT_TRANSLATE_NOOP("BlockPack", "%1: a link reaches output connection %2, which a "
                                                           "connector does not have"),
                            c);
    }
    return QString();
}
} // namespace

QString blockPackRefusal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // What the reader would tell of the file is told where the file is read for placing.
    KvoFileProcessor::LoadMessages untold;
    const std::unique_ptr<ProjectData, void (*)(ProjectData *)> model(
        KvoFileProcessor::loadFileData(file.readAll(), nullptr, QString(), &untold), erased);
    return model ? blockPackRefusal(*model, path) : QString();
}

QString blockPackRefusal(const ProjectData &model, const QString &path)
{
    const QString file = QDir::toNativeSeparators(path);
    const QString refusal = refusalOf(model, file);
    if (refusal.isEmpty() || model.packSource.isEmpty())
        return refusal;
    // A placed pack's blocks carry the project's numbers: its reason names them as the
    // pack's own file does.
    const std::shared_ptr<ProjectData> filed = packAsFiled(model);
    const QString filedRefusal = filed ? refusalOf(*filed, file) : QString();
    return filedRefusal.isEmpty() ? refusal : filedRefusal;
}

ProjectData *placeablePackModel(const QByteArray &bytes, const QString &path)
{
    std::unique_ptr<ProjectData, void (*)(ProjectData *)> model(KvoFileProcessor::loadFileData(bytes), erased);
    if (!model || !blockPackRefusal(*model, path).isEmpty())
        return nullptr;
    model->packSource = bytes;
    return model.release();
}

std::shared_ptr<ProjectData> packAsFiled(const ProjectData &model)
{
    if (model.packSource.isEmpty())
        return nullptr;
    KvoFileProcessor::LoadMessages untold;
    return std::shared_ptr<ProjectData>(KvoFileProcessor::loadFileData(model.packSource, nullptr, QString(), &untold),
                                        erased);
}
