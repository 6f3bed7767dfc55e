/*
 * Draws the link records that no link item of the scene holds. refresh() throws the old items
 * away, compares the model's records with the scene's link items and makes one dashed item for
 * each record left over whose end item is found. endAt() turns the numbers of a record into an
 * item and, if there is one, a port; pointOf() turns these into a scene point and updatePath()
 * into a line. Ends are held as QPointers, so an item or port that is deleted later reads as null.
 */
#include "scene/keptlinkitem.h"

#include "scene/arrow.h"
#include "scene/baseitem.h"
#include "scene/editorscene.h"
#include "scene/itemtypes.h"
#include "scene/missingpackitem.h"
#include "scene/portwidget.h"

#include "model/arrowloaddata.h"
#include "model/projectdata.h"

#include <QCoreApplication>
#include <QPainterPath>
#include <QPen>
#include <QSet>

namespace {
// As a start item number, and with no start pack (-1), this stands for a busbar, for which no item
// is looked up.
constexpr int BusbarNumber = 0xFFFE;
// Where a link whose pack cannot be told starts: this far left of the input.
constexpr double StubLength = 40;
} // namespace

// A pack number other than -1 decides alone, and the block number is then ignored. A missing pack
// yields an item without a port, so the link is drawn to its edge. Callers that only ask whether
// the item exists pass -1 for pin and index.
KeptLinkItem::End KeptLinkItem::endAt(EditorScene *scene, int packNo, int pin, int blockNo, int index, bool input)
{
    End end;
    if (packNo != -1) {
        end.item = scene->blockItemWithNumber(packNo, {ItemType::PackBlock, ItemType::MissingPack});
        if (end.item && end.item->type() == ItemType::PackBlock)
            end.port = input ? end.item->inputPort(pin) : end.item->outputPort(pin);
        return end;
    }
    end.item = scene->blockItemWithNumber(blockNo, {ItemType::ContactCoil, ItemType::Block, ItemType::LibraryConnector});
    if (end.item)
        end.port = input ? end.item->inputPort(index) : end.item->outputPort(index);
    return end;
}

// Needs a port or an item in the end, which updatePath() checks first. Without a port the point is
// halfway up the body, on the left edge for an input and on the right edge for an output.
QPointF KeptLinkItem::pointOf(const End &end, bool input)
{
    if (end.port)
        return end.port->anchor();
    const QRectF body = end.item->body();
    return end.item->mapToScene(QPointF(input ? body.left() : body.right(), body.center().y()));
}

bool KeptLinkItem::endsAreInScene(const ArrowLoadData_t *record, EditorScene *scene)
{
    if (!endAt(scene, record->endSubBlockNo, -1, record->endItemNo, -1, true).item)
        return false;
    if (record->startLLID != -1)
        return scene->lineLabelPort(record->startLLID) != nullptr;
    if (record->startItemNo == BusbarNumber && record->startSubBlockNo == -1)
        return true;
    return endAt(scene, record->startSubBlockNo, -1, record->startItemNo, -1, false).item;
}

void KeptLinkItem::refresh(EditorScene *scene)
{
    QList<KeptLinkItem *> &drawn = scene->keptLinkItems();
    for (KeptLinkItem *item : qAsConst(drawn))
        delete item;
    // The pointers have just been deleted, so the list must be emptied before the early return
    // below.
    drawn.clear();
    const ProjectData *data = scene->projectData();
    if (!data)
        return;
    // Records are compared by address: one that a link item already holds is not drawn a second
    // time.
    QSet<const ArrowLoadData_t *> shown;
    for (QGraphicsItem *item : scene->items())
        if (item->type() == ItemType::Link)
            shown.insert(static_cast<Arrow *>(item)->loadData());
    const QSet<int> missing = MissingPackItem::numbersIn(scene);
    for (const ArrowLoadData_t *record : data->arrows) {
        if (shown.contains(record))
            continue;
        // Such a record belongs to a missing pack although neither of its ends names a pack
        // number, so its start pack has to be worked out by keptStartPack().
        const bool older = MissingPackItem::isKept(record, scene, missing) && record->startSubBlockNo == -1
                        && record->endSubBlockNo == -1;
        auto *item = new KeptLinkItem;
        item->m_record = record;
        item->setFlag(ItemIsSelectable, true);
        item->m_end = endAt(scene, record->endSubBlockNo, int(record->endSubIndexNo), record->endItemNo,
                            int(record->endIndexNo), true);
        if (record->startLLID != -1) {
            item->m_start.port = scene->lineLabelPort(record->startLLID);
        } else if (older) {
            const int pack = MissingPackItem::keptStartPack(record, scene, missing);
            // With no pack found the start stays empty, and updatePath() draws a short stub
            // instead.
            if (pack != -1)
                item->m_start = endAt(scene, pack, -1, -1, -1, false);
        } else if (record->startItemNo != BusbarNumber || record->startSubBlockNo != -1) {
            item->m_start = endAt(scene, record->startSubBlockNo, int(record->startSubIndexNo), record->startItemNo,
                                  int(record->startIndexNo), false);
        }
        // A link without a start is still drawn as a stub, but without an end item there is
        // nothing to draw to. The item is not in the scene or the list yet, so it is simply
        // deleted.
        if (!item->m_end.item) {
            delete item;
            continue;
        }
        item->setPen(QPen(Qt::darkRed, 1.5, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
        item->setZValue(8); // under the drawn links
        const bool atPack = older || MissingPackItem::isKept(record, scene, missing);
        item->setToolTip(atPack ? QCoreApplication::translate("KeptLinkItem", "A link kept for a block pack that is not there; it comes back with the pack.")
                                : QCoreApplication::translate("KeptLinkItem", "A link the diagram cannot draw, kept as its file holds it; it is not built until it is deleted."));
        scene->addItem(item);
        item->updatePath();
        drawn.append(item);
    }
}

void KeptLinkItem::follow(const QList<KeptLinkItem *> &items)
{
    for (KeptLinkItem *item : items)
        item->updatePath();
}

void KeptLinkItem::updatePath()
{
    // The end item may have gone since refresh(); the path then stays as it was until the next
    // refresh.
    if (!m_end.item)
        return;
    const QPointF end = pointOf(m_end, true);
    // With the end at (200, 80) and no start, the line begins at (160, 80) and runs straight. With
    // a start at (100, 20) the middle is 150, and the path goes by (150, 20) and (150, 80).
    const QPointF start = m_start.port || m_start.item ? pointOf(m_start, false) : end - QPointF(StubLength, 0);
    // Out of the start to the middle, across, and into the end.
    const double middle = (start.x() + end.x()) / 2;
    QPainterPath path(start);
    path.lineTo(middle, start.y());
    path.lineTo(middle, end.y());
    path.lineTo(end);
    setPath(path);
}
