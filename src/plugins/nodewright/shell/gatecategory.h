#pragma once

#include <QStringList>

struct GenericGateData;

// The categories of the block tree: their names in tree order, and the rule that
// files a gate under one of them.
namespace GateCategory {

// The 25 category names, untranslated, in tree order.
QStringList names();
// The tree position of the gate's category, or -1 when no rule takes the gate.
int of(const GenericGateData &gate);

} // namespace GateCategory
