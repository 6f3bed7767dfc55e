#pragma once

#include <QString>

struct BlockLoadData_t;

// A block as the editor's canvas shows it, for the lines that tell the user about it:
// its number and its gate's short name ("block 1 (OR)").
QString blockAsDrawn(const BlockLoadData_t &block);
// One of its inputs or outputs as the canvas labels the pin ("I1"); the pin counted
// from 1 where it has no label or the block's type has no such pin.
QString inputAsDrawn(const BlockLoadData_t &block, int input);
QString outputAsDrawn(const BlockLoadData_t &block, int output);
