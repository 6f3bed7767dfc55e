#pragma once

#include <QString>
#include <Qt>

class QStandardItem;

// What a tree item stands for, stored on the item under TreeItemKind::Role.
namespace TreeItemKind {
constexpr int Role = Qt::UserRole + 1;
enum Kind {
    LogicalDevice = 1,
    LogicalNode = 2,
    DataObject = 3,
    Dataset = 4,
    UnbufferedReport = 5,
    BufferedReport = 6,
    DataAttribute = 7,
    DatasetMember = 8,
    MemberValue = 9
};
} // namespace TreeItemKind

// An item of the trees: its text, icon (none for null) and kind (none for 0). Its text
// is the reference that reads and table rows take: no item is edited.
QStandardItem *makeTreeItem(const QString &text, const char *icon, int kind);

// The parts of a tree item's text "reference[FC,type]": the reference before the first
// "[", the functional constraint up to "]" or ",", and the type after the comma.
struct ItemText
{
    QString reference;
    QString fc;
    QString type;
};
ItemText splitItemText(const QString &text);
