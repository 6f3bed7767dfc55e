#pragma once

#include "model/arrowloaddata.h"
#include "model/blockgrouprectloaddata.h"
#include "model/blockloaddata.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QObject>
#include <QPointer>
#include <QPointF>

#include <memory>
#include <vector>

class BaseItem;
class LineLabelWidget;
class QGraphicsItem;

// What a paste makes one item from, read from a copied item or kept by a cut.
struct ClipItem
{
    int type = 0;
    QPointF pos;
    QGraphicsItem *item = nullptr;          // the copied item; null in a kept copy
    const BlockLoadData_t *record = nullptr; // a block or pack
    BlockLoadData_t *labelBlock = nullptr;   // the block a line label names, while it exists
    // The record of the copied block a line label names, when that block is copied too.
    const BlockLoadData_t *labelCopied = nullptr;
    int labelId = -1;
    // A kept line label's block, found again by these in the project of that file; the
    // line is that of any bound label.
    int labelBlockNo = -1;
    QString labelLine;
    QString labelProject;
    QString text;                            // a note's
    QFont font;
    QColor color;
    BlockGroupRectLoadData_t group;          // a group's size, view, colour, title, selectability
};

// A link a cut took out with one of its ends while the other stayed in the diagram: made
// again, once, when a paste brings the end that went back into that diagram.
struct LinkLeftByCut
{
    ArrowLoadData_t record; // as it was, its ends by the numbers and ids they had
    bool startStays = false;
    // The diagram file the staying end is in: found there again by the record, in the
    // editor open on that file now.
    QString diagram;
    // A link the diagram kept in its model without a link item (at a stand-in), put
    // back into the model rather than drawn.
    bool kept = false;
    // Its ends as the cut named them, for a paste that does not make it.
    QString from;
    QString to;
    // What the last paste made of it: the link item, or the kept record put back.
    QPointer<QObject> made;
    const ArrowLoadData_t *madeRecord = nullptr;
};

// The items and links a paste makes copies of. A kept copy owns its records.
struct ClipContent
{
    QList<ClipItem> items;
    QList<ArrowLoadData_t> links;
    std::vector<std::unique_ptr<BlockLoadData_t>> records;
    // Links copied with their blocks that their diagram keeps as its file holds them,
    // drawn dashed: not pasted, and the paste says so.
    int keptLinks = 0;
    // The copied items a paste cannot make, as the user knows them: the copy and each
    // paste say so.
    QStringList leftOut;
};

// The process-wide clipboard of diagram items: copy and cut keep the items
// themselves; a paste in any diagram builds new items from them and maps each
// copied block and line label to the item pasted in its place. Items that are gone
// (their diagram closed) are skipped, and their going is announced like a copy. Copy
// and cut also keep a copy of their own, pasted once the items went: a cut's for good,
// a copy's while the diagram it was taken from is open (its scene made again).
class GateClipBoard : public QObject
{
    Q_OBJECT
public:
    struct PasteMapping
    {
        BaseItem *oldBlock = nullptr;
        BaseItem *newBlock = nullptr;
        LineLabelWidget *oldLabel = nullptr;
        LineLabelWidget *newLabel = nullptr;
    };

    // The editor the items were copied in: a paste into another kind is refused whole.
    enum class Kind { Unknown, Diagram, Ladder, Pack };
    // What the system clipboard holds: the mark of the last copy or cut of this clipboard,
    // the mark of another instance's, or anything else (or nothing).
    enum class SystemHolds { OurItems, OtherInstanceItems, SomethingElse };
    // The type under which a copy or cut marks the system clipboard.
    static const char MimeType[];

    static GateClipBoard *instance();

    // A copy or cut: the items replace the clipboard's, and the system clipboard is
    // marked as holding them, so that a later copy anywhere else is seen.
    void setItems(const QList<QGraphicsItem *> &items);
    void setKind(Kind kind) { m_kind = kind; }
    Kind kind() const { return m_kind; }
    // Whether the system clipboard still holds the mark of the last copy or cut; without
    // a system clipboard (no GUI), it does.
    SystemHolds systemHolds() const;
    // The copied items that still exist, in copy order.
    QList<QGraphicsItem *> items() const;
    // Whether every copied item still exists.
    bool itemsLive() const;
    // A copy of the items, kept until the next copy or cut; with openWhile, only while
    // that object lives.
    void keep(std::shared_ptr<const ClipContent> content, QObject *openWhile = nullptr);
    std::shared_ptr<const ClipContent> kept() const;
    bool hasItems() const { return m_hasItems; }
    // The labels the last cut left behind without their block, by that block's number:
    // its pasted copy is theirs.
    void setLabelsLeftByCut(const QHash<int, QList<QPointer<LineLabelWidget>>> &labels) { m_leftByCut = labels; }
    QList<QPointer<LineLabelWidget>> labelsLeftByCut(int blockNo) const { return m_leftByCut.value(blockNo); }
    // The links the last cut took out with one end while the other stayed.
    void setLinksLeftByCut(const QList<LinkLeftByCut> &links) { m_linksLeftByCut = links; }
    QList<LinkLeftByCut> &linksLeftByCut() { return m_linksLeftByCut; }
    // The file of the project the items were cut from (none for a copy): only a paste
    // into that project keeps the blocks' numbers, also after it was opened again.
    void setCutFrom(const QString &projectFile) { m_cutFrom = projectFile; }
    bool isCutFrom(const QString &projectFile) const { return !projectFile.isEmpty() && m_cutFrom == projectFile; }

    void addPasteMapping(const PasteMapping &mapping);
    void addPastedItem(QGraphicsItem *item);
    QList<QGraphicsItem *> pastedItems() const { return m_pastedItems; }
    BaseItem *pastedBlockFor(BaseItem *old) const { return m_blocks.value(old); }
    LineLabelWidget *pastedLineLabelFor(LineLabelWidget *old) const { return m_labels.value(old); }
    // The pasted copies of copied labels, by the copied label's id.
    QList<LineLabelWidget *> pastedLineLabelsWithId(int labelId) const;
    void clearPasteState();

signals:
    void clipboardEvent();

private:
    GateClipBoard() = default;
    // Announces, once the running change is over, that copied items went.
    void copiedItemGone();

    struct Held
    {
        QGraphicsItem *item;
        QPointer<QObject> guard; // every diagram item is also a QObject
    };
    QList<Held> m_items;
    std::shared_ptr<const ClipContent> m_kept;
    QHash<int, QList<QPointer<LineLabelWidget>>> m_leftByCut;
    QList<LinkLeftByCut> m_linksLeftByCut;
    QString m_cutFrom;
    QPointer<QObject> m_keptWhile;
    bool m_keptBound = false;
    QList<QGraphicsItem *> m_pastedItems;
    QHash<BaseItem *, BaseItem *> m_blocks;
    QHash<LineLabelWidget *, LineLabelWidget *> m_labels;
    QList<PasteMapping> m_pasteMap;
    bool m_hasItems = false;
    bool m_gonePending = false;
    Kind m_kind = Kind::Unknown;
    QByteArray m_mark; // this instance's and this copy's, put on the system clipboard
};
