#pragma once

#include <Qt>

// What a tree item stands for, stored on the item under ItemKindRole.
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
