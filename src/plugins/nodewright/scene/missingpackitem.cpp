#include "scene/missingpackitem.h"

#include "scene/arrow.h"
#include "scene/editorscene.h"
#include "scene/portwidget.h"

#include "model/arrowloaddata.h"
#include "model/blockloaddata.h"
#include "model/diagramblocks.h"
#include "model/projectdata.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {
// The value of an input slot that nothing feeds.
constexpr int FreeInput = 0xFFFF;
const QLatin1String PackSuffix(".skvo");
constexpr int BusbarNumber = 0xFFFE;
} // namespace

MissingPackItem::MissingPackItem(BlockLoadData_t *record, EditorScene *scene)
    : BaseItem(scene)
{
    setRecord(record);
    releaseRecord();
    // The name is copied first, because remove changes the string it is called on and the record
    // must keep the full file name: "pump.skvo" gives "pump" here.
    m_shortName = QString(record->subRoutineName).remove(PackSuffix);
    m_blockName = record->customBlockName;
    m_body = QRect(5, 0, 90, 40);
    prepareGeometryChange();
    // The bounds must cover all that paint draws: the box ends at y 40 and the number below it
    // takes y 45 to 57, inside the range -5 to 62.
    m_bounds = QRectF(0, -5, 100, 67);
    setToolTip(tr("The file %1 of this block pack cannot be read.").arg(record->subRoutineName));
}

void MissingPackItem::setRefusal(const QString &reason)
{
    // An empty reason turns the caption back to "file missing".
    m_refused = !reason.isEmpty();
    if (m_refused)
        setToolTip(reason + QLatin1Char('.'));
    update();
}

QSet<int> MissingPackItem::numbersIn(const EditorScene *scene)
{
    QSet<int> numbers;
    for (const BaseItem *item : scene->missingPackItems())
        numbers.insert(item->blockNo());
    return numbers;
}

namespace {
// A link written without pack fields whose start names no block of the scene.
bool isOlderPackLink(const ArrowLoadData_t *record, const EditorScene *scene)
{
    // The busbar's number names no block either, so it is ruled out by itself. The model is asked
    // after the scene, so a block that has a record but no item of the listed types still counts
    // as known.
    const ProjectData *data = scene->projectData();
    return record->startLLID == -1 && record->startSubBlockNo == -1 && record->endSubBlockNo == -1
        && record->startItemNo != BusbarNumber
        && !scene->blockItemWithNumber(record->startItemNo,
                                       {ItemType::ContactCoil, ItemType::Block, ItemType::LibraryConnector})
        && !(data && diagramHoldsBlock(data, record->startItemNo));
}
} // namespace

bool MissingPackItem::isKept(const ArrowLoadData_t *record, const EditorScene *scene, const QSet<int> &missing)
{
    // Without this exit a link of the older form with an unknown start would count as kept
    // although no pack is missing.
    if (missing.isEmpty())
        return false;
    return (record->startSubBlockNo != -1 && missing.contains(record->startSubBlockNo))
        || (record->endSubBlockNo != -1 && missing.contains(record->endSubBlockNo)) || isOlderPackLink(record, scene);
}

int MissingPackItem::keptStartPack(const ArrowLoadData_t *record, const EditorScene *scene, const QSet<int> &missing)
{
    // A start pack field settles the question alone, and the search below is skipped.
    if (record->startSubBlockNo != -1)
        return missing.contains(record->startSubBlockNo) ? record->startSubBlockNo : -1;
    // A link that only ends at a missing pack leaves here too: its end field is set, so it is not
    // of the older form.
    if (missing.isEmpty() || !isOlderPackLink(record, scene))
        return -1;
    // The pack's inner blocks have numbers of their own: a link with pack fields that
    // names the same inner block tells the instance.
    QSet<int> named;
    if (const ProjectData *data = scene->projectData())
        for (const ArrowLoadData_t *other : data->arrows) {
            if (other->startSubBlockNo != -1 && other->startItemNo == record->startItemNo
                && missing.contains(other->startSubBlockNo))
                named.insert(other->startSubBlockNo);
            if (other->endSubBlockNo != -1 && other->endItemNo == record->startItemNo
                && missing.contains(other->endSubBlockNo))
                named.insert(other->endSubBlockNo);
        }
    // With packs 12 and 15 missing and a link from inner block 3, another record with end pack 15
    // and end block 3 leaves {15}, so 15 is returned. If a further record names block 3 in pack
    // 12, the set has two members and the answer is -1.
    if (named.size() == 1)
        return *named.cbegin();
    return named.isEmpty() && missing.size() == 1 ? *missing.cbegin() : -1;
}

void MissingPackItem::feedInput(EditorScene *scene, const ArrowLoadData_t *record, const QSet<int> &missing,
                                bool fed)
{
    // Only the start counts here: a link that merely ends at a missing pack feeds no input of the
    // scene.
    const bool fromPack = record->startSubBlockNo != -1 ? missing.contains(record->startSubBlockNo)
                                                        : !missing.isEmpty() && isOlderPackLink(record, scene);
    if (!fromPack)
        return;
    PortWidget *input = nullptr;
    const BaseItem *end = Arrow::endOfRecord(record, scene, &input);
    // A contact or coil takes its sources from the links it has.
    if (!end || !input || end->type() == ItemType::ContactCoil)
        return;
    // The number the pack's output pin would put on the wire.
    const int source = (record->startItemNo + int(record->startIndexNo)) & 0xFFFF;
    // Block 300 with pin index 2 gives source 302. An input holding any other number is left alone
    // in both directions, so a value set by another link survives.
    if (fed && input->portValue() == FreeInput)
        input->assignNumber(source);
    else if (!fed && input->portValue() == source)
        input->assignNumber(FreeInput);
}

void MissingPackItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    // There is no pack to open and no dialog to show.
}

void MissingPackItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const QColor orange(255, 153, 51);
    const bool hovered = option && (option->state & QStyle::State_MouseOver);
    painter->setPen(QPen(Qt::darkRed, 2, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(isSelected() || hovered ? orange : QColor(235, 235, 235));
    painter->drawRoundedRect(m_body, 6, 6);

    QFont font = painter->font();
    font.setPointSize(8);
    painter->setFont(font);
    const QFontMetrics metrics(font);
    // The two captions share the 40 high box: the name gets y 4 to 20, the state y 20 to 36, both
    // 84 wide.
    const QRect top(m_body.x() + 3, m_body.y() + 4, m_body.width() - 6, m_body.height() / 2 - 4);
    const QRect bottom(m_body.x() + 3, m_body.y() + m_body.height() / 2, m_body.width() - 6,
                       m_body.height() / 2 - 4);
    painter->setPen(Qt::black);
    painter->drawText(top, Qt::AlignCenter,
                      metrics.elidedText(loadData()->customBlockName, Qt::ElideRight, top.width()));
    painter->setPen(Qt::darkRed);
    painter->drawText(bottom, Qt::AlignCenter, m_refused ? tr("refused") : tr("file missing"));
    painter->setPen(Qt::black);
    painter->drawText(QRectF(m_body.x(), m_body.height() + 5, m_body.width(), 12), Qt::AlignCenter,
                      QString::number(blockNo()));

    if (isSelected()) {
        // The brush is still orange from the box; without clearing it the selection frame would be
        // filled over everything drawn so far.
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::blue, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawRect(boundingRect());
    }
}
