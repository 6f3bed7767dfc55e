#pragma once

#include <QString>
#include <QStringList>

class BaseItem;
class BlockNoManager;
class DialogFormBuilder;

// Moves a block's own parameters between the fields of its dialog and the bytes of
// its record, type by type. The common fields (name, notes, line description,
// log, sync and view options) are the dialog's.
namespace BlockParameterMap {

struct Context
{
    DialogFormBuilder *builder = nullptr;
    BaseItem *item = nullptr;
    BlockNoManager *numbers = nullptr; // may be null: numbers are then left alone
    QString shortName;                 // the gate's short name, for renumbered I/O
};

// Record to dialog.
void fill(const Context &context);
// Dialog to record.
void store(const Context &context);
// What the dialog's fields hold that each field takes but the block cannot work with
// together, a line each; empty when OK may store them. The field to correct is
// marked where there is one.
QStringList refusals(const Context &context);

// The Real Time Pulse Generator's periods in seconds, by list index.
int pulsePeriod(int index);

} // namespace BlockParameterMap
