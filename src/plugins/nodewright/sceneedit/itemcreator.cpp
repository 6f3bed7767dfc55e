#include "sceneedit/itemcreator.h"

#include "sceneedit/addblockcommands.h"
#include "sceneedit/additemcommands.h"

#include "blockdialogs/childitem.h"
#include "scene/arrow.h"
#include "scene/blockgrouprectwidget.h"
#include "scene/blockpackblock.h"
#include "scene/contactcoilwidget.h"
#include "scene/editorscene.h"
#include "scene/keptblockitem.h"
#include "scene/keptlinkitem.h"
#include "scene/libraryioconnector.h"
#include "scene/linelabelwidget.h"
#include "scene/missingpackitem.h"
#include "scene/portwidget.h"
#include "scene/textitem.h"

#include "model/arrowloaddata.h"
#include "model/blockgrouprectloaddata.h"
#include "model/blockloaddata.h"
#include "model/blockpackpath.h"
#include "model/eventlogger.h"
#include "model/libioconnectorloaddata.h"
#include "model/llabelloaddata.h"
#include "model/outputmessage.h"
#include "model/programsettings.h"
#include "model/projectdata.h"
#include "model/sceneloaddata.h"
#include "model/textitemloaddata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>
#include <QUndoStack>

#include <memory>

Q_LOGGING_CATEGORY(lcItemCreator, "lumaflow.scene.loading")

namespace {

constexpr int ContactCoilType = 134;
constexpr int LineInsertMessage = 17;
constexpr int PackMissingMessage = 13;

// The log file of one load, open while a load runs.
QFile *g_loadLog = nullptr;

bool isLadderPhysicalIo(int type)
{
    return (type >= 28 && type <= 34) || (type >= 118 && type <= 123);
}

// The number of the block a port belongs to, "NULL" without one.
QString blockText(const PortWidget *port)
{
    const auto *block = port ? dynamic_cast<const BaseItem *>(port->parentItem()) : nullptr;
    return block ? QString::number(block->blockNo()) : QStringLiteral("NULL");
}

// A stored route is kept when the link's ends are still where it leads.
void restoreStoredRoute(Arrow *link, const ArrowLoadData_t *record)
{
    if (!record->hasRoute || !link->startPort() || !link->endPort()
        || record->routeDx.size() != record->routeDy.size())
        return;
    double sumX = 0;
    double sumY = 0;
    for (int i = 0; i < record->routeDx.size(); ++i) {
        sumX += record->routeDx.at(i);
        sumY += record->routeDy.at(i);
    }
    const QPointF start = link->startPort()->scenePos();
    const QPointF end = link->endPort()->scenePos();
    if (qAbs(end.x() - (start.x() + sumX)) > 1 || qAbs(end.y() - (start.y() + sumY)) > 1)
        return;
    QList<QPointF> points{start};
    for (int i = 0; i < record->routeDx.size(); ++i)
        points.append(points.last() + QPointF(record->routeDx.at(i), record->routeDy.at(i)));
    link->segmentsFromPoints(points);
    link->saveProfile();
    link->rebuildPath();
}

} // namespace

void ItemCreator::writeLog(const QString &text)
{
    if (!EventLogger::isActiveNow())
        return;
    if (g_loadLog) {
        g_loadLog->write(text.toUtf8());
        return;
    }
    QFile file(QStringLiteral("corvaLog.txt"));
    if (file.open(QIODevice::Append))
        file.write(text.toUtf8());
}

ChildItem *ItemCreator::createBlock(BlockLoadData_t *record, EditorScene *scene)
{
    if (!ChildItem::isKnownType(record->blockType())) {
        qCWarning(lcItemCreator) << "block" << record->blockNo() << "has the unknown type" << record->blockType();
        return nullptr;
    }
    AddCommand command(record, record->itemPosX, record->itemPosY, scene, true);
    command.redo();
    writeLog(command.item()->blockName());
    return command.item();
}

ContactCoilWidget *ItemCreator::createContactCoil(BlockLoadData_t *record, EditorScene *scene)
{
    AddContactCoilCommand command(record, scene, true);
    command.redo();
    writeLog(command.item()->blockName());
    return command.item();
}

LibraryIOConnector *ItemCreator::createLibIoConnectors(LibIOConnectorLoadData_t *record, EditorScene *scene)
{
    AddLibIoConnectorCommand command(record->connectorType, record->itemPosX, record->itemPosY, scene, true);
    LibraryIOConnector *connector = command.connector(record->connectorType == 1 ? 1 : 0);
    for (int i = 0; i < record->connectionNames.size(); ++i)
        connector->setConnectionName(i, record->connectionNames.at(i));
    command.redo();
    // The item's own record now stands in the model for the one read from the file.
    if (ProjectData *data = scene->projectData()) {
        const int index = data->libConnectors.indexOf(record);
        if (index >= 0 && data->libConnectors.contains(connector->updateConnected())) {
            data->libConnectors.removeAt(index);
            delete record;
        }
    }
    return connector;
}

BlockPackBlock *ItemCreator::createBlockPack(BlockLoadData_t *record, EditorScene *scene)
{
    AddSubRoutineCommand command(record, record->itemPosX, record->itemPosY, scene, true);
    command.item()->setSelected(true);
    if (!command.isValid())
        return nullptr; // nothing is placed for a pack that could not be read
    command.redo();
    return command.item();
}

MissingPackItem *ItemCreator::createMissingPack(BlockLoadData_t *record, EditorScene *scene)
{
    auto *item = new MissingPackItem(record, scene);
    item->setRefusal(blockPackRefusal(packFilePath(record->subRoutineName)));
    scene->addItem(item);
    item->setPos(record->itemPosX, record->itemPosY);
    return item;
}

LineLabelWidget *ItemCreator::createLineLabel(LLabelLoadData_t *record, EditorScene *scene)
{
    AddLineLabelCommand command(record, scene, true);
    command.redo();
    LineLabelWidget *label = command.label();
    if (!label->port())
        return nullptr;
    label->setLabelId(record->lineLabelId);
    return label;
}

BlockGroupRectWidget *ItemCreator::createBlockGroup(BlockGroupRectLoadData_t *record, EditorScene *scene)
{
    AddBGroupRectCommand command(record, scene, true);
    BlockGroupRectWidget *group = command.group();
    if (!group)
        return nullptr;
    command.redo();
    group->setViewType(record->viewType);
    if (QColor::isValidColor(record->color)) // a group never given a colour keeps none
        group->setColor(QColor(record->color));
    group->setTitle(record->headerText);
    group->setSelectable(record->selectable);
    return group;
}

Arrow *ItemCreator::createArrow(ArrowLoadData_t *record, EditorScene *scene, QStringList *failures)
{
    AddLineCommand command(record, scene, true);
    Arrow *link = command.arrow();
    const int status = link->status();
    if (status != Arrow::Ready) {
        command.undo();
        QString detail;
        if (status == Arrow::PortMissing) {
            detail = QStringLiteral("Terminal data error on line from block no: %1 to %2")
                         .arg(record->startItemNo, 0, 10, QLatin1Char(' '))
                         .arg(record->endItemNo, 0, 10, QLatin1Char(' '));
        } else {
            detail = QStringLiteral("Line insert error from block no: %1 to %2")
                         .arg(blockText(link->startPort()), blockText(link->endPort()));
        }
        if (!detail.isEmpty()) {
            if (failures)
                failures->append(detail);
            else
                OutputMessage::errorMessage(LineInsertMessage, detail);
        }
        return nullptr; // the command drops the link; the record stays the loader's
    }
    command.redo();
    scene->update();
    restoreStoredRoute(link, record);
    return link;
}

TextItem *ItemCreator::createTextItem(TextItemLoadData_t *record, EditorScene *scene)
{
    AddTextCommand command(record, scene, true);
    command.redo();
    // A note read without paper is shown without one and saved as it was read.
    return command.note();
}

bool ItemCreator::buildScene(ProjectData *data, EditorScene *scene, QUndoStack *stack,
                             const std::function<void(int made)> &progress, bool packsSaidElsewhere)
{
    int made = 0;
    // Counts a made item and tells the progress; gives back whether it was made.
    const auto count = [&](bool madeOne) {
        if (madeOne && progress)
            progress(++made);
        return madeOne;
    };
    QFile log(QStringLiteral("corvaLog.txt"));
    if (EventLogger::isActiveNow() && log.open(QIODevice::Append))
        g_loadLog = &log;
    bool complete = true;

    if (data->scene && data->scene->sceneRectWidth > 0 && data->scene->sceneRectHeight > 0)
        scene->setSceneRect(0, 0, data->scene->sceneRectWidth, data->scene->sceneRectHeight);
    scene->createBaraObjects();

    const bool ladder = scene->isLadder();
    QList<BlockLoadData_t *> contactsAndCoils;
    for (BlockLoadData_t *record : QList<BlockLoadData_t *>(data->blocks)) {
        if (record->blockType() == ContactCoilType) {
            contactsAndCoils.append(record);
            continue;
        }
        if (ladder && isLadderPhysicalIo(record->blockType()))
            continue;
        complete = count(createBlock(record, scene)) && complete;
    }
    for (BlockLoadData_t *record : qAsConst(contactsAndCoils))
        count(createContactCoil(record, scene));
    // A block the reader kept without knowing it: a stand-in shows where it is.
    for (const KeptItemLoadData_t *record : qAsConst(data->keptItems))
        if (record->isBlock())
            scene->addItem(new KeptBlockItem(record));
    for (LibIOConnectorLoadData_t *record : QList<LibIOConnectorLoadData_t *>(data->libConnectors))
        count(createLibIoConnectors(record, scene));
    // A pack whose file cannot be read stays in the model with its links, as the file
    // holds them, so that they come back with the file; a stand-in shows where it is.
    QList<const BlockLoadData_t *> unreadablePacks;
    for (BlockLoadData_t *record : QList<BlockLoadData_t *>(data->blockPacks))
        if (!count(createBlockPack(record, scene))) {
            unreadablePacks.append(record);
            createMissingPack(record, scene);
            complete = false;
        }
    const QSet<int> missing = MissingPackItem::numbersIn(scene);
    for (LLabelLoadData_t *record : QList<LLabelLoadData_t *>(data->lineLabels))
        complete = count(createLineLabel(record, scene)) && complete;
    for (BlockGroupRectLoadData_t *record : QList<BlockGroupRectLoadData_t *>(data->groupRects))
        complete = count(createBlockGroup(record, scene)) && complete;
    // Links at a pack come after the others: where a link at a pack and another link
    // feed one input, the link at the pack is the one that does not fit.
    QStringList failedLinks;
    // A link to a pin its pack's file no longer gives is kept as the file holds it, so
    // that the user deletes or links it again.
    QStringList gonePins;
    const auto atPack = [](const ArrowLoadData_t *record) {
        return record->startSubBlockNo != -1 || record->endSubBlockNo != -1;
    };
    for (bool packLinks : {false, true}) {
        for (ArrowLoadData_t *record : QList<ArrowLoadData_t *>(data->arrows)) {
            if (atPack(record) != packLinks || MissingPackItem::isKept(record, scene, missing))
                continue;
            QString gonePin;
            if (packLinks && BlockPackBlock::reachesGonePin(record, scene, &gonePin)) {
                gonePins.append(gonePin);
                BlockPackBlock::feedFromGonePin(scene, record, true);
                complete = false;
                continue;
            }
            const int at = data->arrows.indexOf(record);
            QStringList failed;
            if (!count(createArrow(record, scene, &failed))) {
                complete = false;
                // A link the scene cannot make stays in the model in its place, as the file
                // holds it, so that no save loses it: drawn as kept where both its ends are
                // in the scene, named in the box either way.
                for (const QString &line : qAsConst(failed))
                    failedLinks.append(line + QCoreApplication::translate("ItemCreator",
                                                                          "; the link is kept in the diagram"));
                // The command's undo took the record out of the model.
                data->arrows.removeAll(record);
                data->arrows.insert(at, record);
            }
        }
    }
    for (const ArrowLoadData_t *record : qAsConst(data->arrows))
        if (MissingPackItem::isKept(record, scene, missing))
            MissingPackItem::feedInput(scene, record, missing, true);
    KeptLinkItem::refresh(scene);
    for (TextItemLoadData_t *record : QList<TextItemLoadData_t *>(data->textItems))
        count(createTextItem(record, scene));

    stack->clear();
    stack->setClean();
    g_loadLog = nullptr;
    if (packsSaidElsewhere)
        reportFailures({}, {}, failedLinks);
    else
        reportFailures(unreadablePacks, gonePins, failedLinks);
    return complete;
}

QString ItemCreator::failedLinksText(const QStringList &failures)
{
    // The first links named, the rest counted; the log keeps every one.
    for (const QString &failure : failures)
        qCInfo(lcItemCreator).noquote() << failure;
    constexpr int Named = 10;
    QString text = QStringLiteral("\n") + failures.mid(0, Named).join(QLatin1Char('\n'));
    if (failures.size() > Named)
        text += QStringLiteral("\n")
                + QCoreApplication::translate("ItemCreator",
                                              "... and %n more links the diagram cannot draw, kept in the diagram.",
                                              nullptr, failures.size() - Named);
    return text;
}

void ItemCreator::reportFailures(const QList<const BlockLoadData_t *> &unreadablePacks, const QStringList &gonePins,
                                 const QStringList &failedLinks)
{
    if (unreadablePacks.isEmpty() && gonePins.isEmpty()) {
        if (failedLinks.size() == 1)
            OutputMessage::errorMessage(LineInsertMessage, failedLinks.first());
        else if (!failedLinks.isEmpty())
            OutputMessage::errorMessage(LineInsertMessage, failedLinksText(failedLinks));
        return;
    }
    // One box for the whole load: the pack files that could not be read, the pins gone,
    // then the links. It is the pack box only when a pack could not be placed.
    QString detail;
    for (const BlockLoadData_t *pack : unreadablePacks) {
        const QString refusal = blockPackRefusal(packFilePath(pack->subRoutineName));
        const QString line =
            refusal.isEmpty()
                ? QCoreApplication::translate("ItemCreator", "%1 cannot be read: %2 and its links are kept "
                                                             "in the diagram until the file is back.")
                      .arg(packFilePath(pack->subRoutineName), pack->customBlockName)
                : QCoreApplication::translate("ItemCreator", "%1. %2 and its links are kept in the diagram.")
                      .arg(refusal, pack->customBlockName);
        qCWarning(lcItemCreator).noquote() << line;
        detail += QStringLiteral("\n") + line;
    }
    for (const QString &line : gonePins) {
        qCWarning(lcItemCreator).noquote() << line;
        detail += QStringLiteral("\n") + line;
    }
    if (unreadablePacks.isEmpty()) {
        if (!failedLinks.isEmpty())
            detail += failedLinksText(failedLinks);
        OutputMessage::errorMessage(LineInsertMessage, detail);
        return;
    }
    if (!failedLinks.isEmpty())
        detail += QStringLiteral("\n") + OutputMessage::errorText(LineInsertMessage) + failedLinksText(failedLinks);
    OutputMessage::errorMessage(PackMissingMessage, detail);
}

QString ItemCreator::packFilePath(const QString &packName)
{
    const QDir folder(ProgramSettings::instance()->getCurrentProjectLibDir());
    return QDir::toNativeSeparators(folder.filePath(packName));
}

void ItemCreator::reportUnreadablePack(const QString &packName)
{
    const QString path = packFilePath(packName);
    const QString refusal = blockPackRefusal(path);
    const QString line = refusal.isEmpty() ? QCoreApplication::translate("ItemCreator", "%1 cannot be read.").arg(path)
                                           : refusal + QLatin1Char('.');
    qCWarning(lcItemCreator).noquote() << line;
    OutputMessage::errorMessage(PackMissingMessage, QStringLiteral("\n") + line);
}
