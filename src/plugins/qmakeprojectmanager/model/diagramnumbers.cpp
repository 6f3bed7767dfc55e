/*
 * Takes a snapshot of a diagram's numbers, keyed by the addresses of its blocks, packs, links and
 * line labels, and later words the differences. The snapshot has to be taken before the
 * renumbering, and the same objects must still be in the diagram afterwards: one that was added or
 * replaced since has no entry and is passed over. letGoOfLabelsNamingNoOwnBlock needs no snapshot
 * and is the one method here that changes the diagram. Run between snapshot and comparison, it
 * marks its labels so that changesIn does not name them a second time.
 */
#include "model/diagramnumbers.h"

#include "model/projectdata.h"
#include "model/arrowloaddata.h"
#include "model/blockloaddata.h"
#include "model/llabelloaddata.h"

#include <QSet>

namespace {
// The name of the diagram's pack of that number; the number where none has it.
QString packName(const ProjectData *diagram, qint32 number)
{
    // Searches the packs as they are now, so the texts built with it carry a pack's new name, not
    // the one held in the snapshot.
    for (const BlockLoadData_t *p : diagram->blockPacks)
        if (p->blockNo() == number)
            return p->customBlockName;
    return QString::number(number);
}

QString labelPlace(const LLabelLoadData_t *label)
{
    return QStringLiteral("%1, %2").arg(label->itemPosX).arg(label->itemPosY);
}

// "a", "a and b", "a, b and c".
QString listed(const QStringList &texts)
{
    if (texts.size() < 2)
        return texts.join(QString());
    // For a, b and c the first two are joined to "a, b" and the last one is added after "and".
    return texts.mid(0, texts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + texts.last();
}
} // namespace

DiagramNumbers::DiagramNumbers(const ProjectData *diagram)
{
    if (!diagram)
        return;
    for (const BlockLoadData_t *b : diagram->blocks)
        m_blocks.insert(b, {b->blockNo(), QString()});
    // Packs share the hash with blocks, so the numbers later collected from it cover both.
    for (const BlockLoadData_t *p : diagram->blockPacks)
        m_blocks.insert(p, {p->blockNo(), p->customBlockName});
    // The braces fill Ends by position; the order here must stay that of its fields.
    for (const ArrowLoadData_t *a : diagram->arrows)
        m_links.insert(a, {a->startItemNo, a->endItemNo, a->startSubBlockNo, a->endSubBlockNo, a->startSubConnection,
                           a->endSubConnection});
    for (const LLabelLoadData_t *label : diagram->lineLabels)
        m_labels.insert(label, label->parentBlockNo);
}

QStringList DiagramNumbers::changesIn(const ProjectData *diagram) const
{
    QStringList changes;
    if (!diagram)
        return changes;
    bool blocksChanged = false;
    for (const BlockLoadData_t *b : diagram->blocks) {
        const auto held = m_blocks.constFind(b);
        if (held == m_blocks.cend() || held->number == b->blockNo())
            continue;
        blocksChanged = true;
        QStringList places;
        // A label followed the block when it named the block's old number then and names the new
        // one now. For block 0 becoming 3 that is a label held as 0 and now at 3. Both tests are
        // needed, since another block may have had number 3 before, with labels of its own.
        for (const LLabelLoadData_t *label : diagram->lineLabels)
            if (m_labels.value(label, -1) == held->number && label->parentBlockNo == b->blockNo())
                places.append(labelPlace(label));
        const QString followers = places.isEmpty() ? QString()
            : places.size() == 1                   ? QStringLiteral(" with its line label at %1").arg(places.first())
                                 : QStringLiteral(" with its line labels at %1").arg(listed(places));
        changes.append(QStringLiteral("block %1 becomes %2%3").arg(held->number).arg(b->blockNo()).arg(followers));
    }
    // A diagram whose blocks clashed came from elsewhere: a label naming none of its own
    // blocks may stand for another block here than it did there.
    if (blocksChanged) {
        QSet<int> own;
        // These are the numbers held in the snapshot, not the present ones: a label naming 3 is
        // not excused because some block has become 3 since.
        for (auto it = m_blocks.cbegin(); it != m_blocks.cend(); ++it)
            own.insert(it->number);
        constexpr int NoBlock = 0xFFFF;
        for (const LLabelLoadData_t *label : diagram->lineLabels) {
            // Passed over are labels without a snapshot entry, those that named no block then
            // (negative or 0xFFFF), and those whose number belonged to a block or pack of the
            // diagram.
            const auto held = m_labels.constFind(label);
            // One let go names itself.
            if (held == m_labels.cend() || held.value() < 0 || held.value() == NoBlock || own.contains(held.value())
                || label->parentBlockNo == NoBlock)
                continue;
            changes.append(QStringLiteral("the line label at %1 names block %2, which none of its blocks had")
                               .arg(labelPlace(label))
                               .arg(held.value()));
        }
    }
    for (const BlockLoadData_t *p : diagram->blockPacks) {
        const auto held = m_blocks.constFind(p);
        // A pack is reported when either its number or its name differs, and the text gives both,
        // so one half of it may read the same before and after.
        if (held != m_blocks.cend() && (held->number != p->blockNo() || held->name != p->customBlockName))
            changes.append(QStringLiteral("pack %1 (%2) becomes %3 (%4)")
                               .arg(held->name).arg(held->number).arg(p->customBlockName).arg(p->blockNo()));
    }
    // A link end at a pack names the inner block behind the pin.
    for (const ArrowLoadData_t *a : diagram->arrows) {
        const auto held = m_links.constFind(a);
        if (held == m_links.cend())
            continue;
        // A sub-block number of -1 marks an end that is not at a pack. Such an end changes along
        // with its block, which is already reported above, so only pack ends are compared here.
        if (a->startSubBlockNo != -1 && held->startItem != a->startItemNo)
            changes.append(QStringLiteral("%1 inner block %2 becomes %3")
                               .arg(packName(diagram, a->startSubBlockNo)).arg(held->startItem).arg(a->startItemNo));
        if (a->endSubBlockNo != -1 && held->endItem != a->endItemNo)
            changes.append(QStringLiteral("%1 inner block %2 becomes %3")
                               .arg(packName(diagram, a->endSubBlockNo)).arg(held->endItem).arg(a->endItemNo));
    }
    // Several links at one pack pin give the same text; the first is kept, so the order stands.
    changes.removeDuplicates();
    return changes;
}

QStringList DiagramNumbers::letGoOfLabelsNamingNoOwnBlock(ProjectData *diagram)
{
    QStringList letGo;
    if (!diagram)
        return letGo;
    constexpr quint16 NoBlock = 0xFFFF;
    QHash<int, BlockLoadData_t *> own;
    // Maps each number to its block, so that a link's end can be followed to the input it feeds.
    for (BlockLoadData_t *b : qAsConst(diagram->blocks))
        own.insert(b->blockNo(), b);
    // Packs count as owners of their numbers but are entered as null, so the step that clears an
    // input skips them.
    for (const BlockLoadData_t *p : qAsConst(diagram->blockPacks))
        own.insert(p->blockNo(), nullptr);
    for (LLabelLoadData_t *label : qAsConst(diagram->lineLabels)) {
        const int named = label->parentBlockNo;
        if (named < 0 || named == NoBlock || own.contains(named))
            continue;
        letGo.append(QStringLiteral("the line label at %1 names block %2, which none of its blocks had")
                         .arg(labelPlace(label))
                         .arg(named));
        label->parentBlockNo = NoBlock;
        // Clearing the label alone would leave its number in the links that start at it and in the
        // inputs they feed, so all three places are set to 0xFFFF.
        for (ArrowLoadData_t *a : qAsConst(diagram->arrows)) {
            if (a->startLLID != label->lineLabelId)
                continue;
            a->startItemNo = NoBlock;
            // At a pack, endItemNo names an inner block, whose number may equal that of an
            // unrelated block of this diagram; only a plain end may be followed. With endItemNo 5
            // and endIndexNo 1, input 1 of block 5 is set to 0xFFFF. An unknown number yields null
            // and is skipped.
            if (a->endSubBlockNo == -1)
                if (BlockLoadData_t *fed = own.value(a->endItemNo))
                    fed->setInput(int(a->endIndexNo), NoBlock);
        }
    }
    return letGo;
}

QStringList DiagramNumbers::bindingsIn(const ProjectData *diagram) const
{
    QStringList bindings;
    if (!diagram)
        return bindings;
    for (const ArrowLoadData_t *a : diagram->arrows) {
        const auto held = m_links.constFind(a);
        if (held == m_links.cend())
            continue;
        // The other end: a block, or the pin of another pack.
        if (a->endSubBlockNo != -1 && held->endConnection == -1 && a->endSubConnection >= 0)
            bindings.append(QStringLiteral("the link from %1 takes %2's input connection %3")
                                .arg(a->startSubBlockNo != -1 ? packName(diagram, a->startSubBlockNo)
                                                              : QStringLiteral("block %1").arg(a->startItemNo))
                                .arg(packName(diagram, a->endSubBlockNo))
                                .arg(a->endSubConnection));
        // Same rule as for the end above: -1 in the snapshot and 0 or more now means the link was
        // bound since. A link between two packs can yield both texts.
        if (a->startSubBlockNo != -1 && held->startConnection == -1 && a->startSubConnection >= 0)
            bindings.append(QStringLiteral("the link to %1 takes %2's output connection %3")
                                .arg(a->endSubBlockNo != -1 ? packName(diagram, a->endSubBlockNo)
                                                            : QStringLiteral("block %1").arg(a->endItemNo))
                                .arg(packName(diagram, a->startSubBlockNo))
                                .arg(a->startSubConnection));
    }
    return bindings;
}
