/*
 * Builds the trees' non-editable items and splits their "reference[FC,type]" text back into its
 * parts.
 */
#include "treeitemkind.h"

#include <QIcon>
#include <QStandardItem>

QStandardItem *makeTreeItem(const QString &text, const char *icon, int kind)
{
    auto *item = icon ? new QStandardItem(QIcon(QLatin1String(icon)), text) : new QStandardItem(text);
    if (kind)
        item->setData(kind, TreeItemKind::Role);
    item->setEditable(false);
    return item;
}

ItemText splitItemText(const QString &text)
{
    ItemText parts;
    const int open = text.indexOf(QLatin1Char('['));
    parts.reference = (open < 0 ? text : text.left(open)).left(511);
    if (open < 0)
        return parts;
    const int close = text.indexOf(QLatin1Char(']'), open);
    const int comma = text.indexOf(QLatin1Char(','), open);
    // The comma ends the constraint only when it comes before the bracket: "a[ST,INT]" gives "ST"
    // and "INT", "a[ST]" gives "ST" and no type. With neither, fcEnd is -1 and mid() takes the
    // rest.
    const int fcEnd = comma >= 0 && (close < 0 || comma < close) ? comma : close;
    parts.fc = text.mid(open + 1, fcEnd < 0 ? -1 : fcEnd - open - 1).left(127);
    if (fcEnd == comma && comma >= 0)
        parts.type = text.mid(comma + 1, close < 0 ? -1 : close - comma - 1).left(127);
    return parts;
}
