#pragma once

#include <QString>

class ProjectData;
struct ArrowLoadData_t;
struct KeptItemLoadData_t;

// Whether number names a block of the diagram: one of its blocks, or one it keeps
// without knowing its type. Every rule that asks which blocks a diagram has asks this.
bool diagramHoldsBlock(const ProjectData *diagram, int number);

// A link from a block pack's output as an older writer left it: no pack fields, and a
// start that names no block of the diagram (a diagram that places no pack has none).
bool isOlderPackLink(const ProjectData *diagram, const ArrowLoadData_t *a);

// Why a block a file keeps without knowing it cannot be built (its type unknown, or a
// category without layout), named with where it stands: "main.kvo: block 40 is of type
// 200, which this version does not know".
QString keptBlockProblem(const KeptItemLoadData_t &kept, const QString &where);
