#pragma once

#include "records/fblock.h"

#include <QString>

// Helpers over compiled block records, all keyed by block category.
// Records are plain memory from the ordinary allocator; release them with
// releaseFbdBlock.
class BlockRecords
{
public:
    // reuse false: allocates a record of the category's size with its defaults,
    // every slot unconnected and the option word cleared (bit 11 set for the
    // run-time and aging member categories), and stores it through block.
    // reuse true: keeps the record already stored through block unchanged.
    // Either way stores the addresses of the input slots and of the output
    // slots (for a category without outputs: the slot after the inputs).
    // Returns false and stores null slot pointers for a category without
    // layout or, with reuse, when there is no record.
    static bool initGateData(int category, FBlock_t **block, quint16 **inputs, quint16 **outputs,
                             bool reuse);

    // Allocates a record of the category's size and copies the source into it.
    // Returns false (storing nothing) for a category without layout or a null source.
    static bool copyFbdBlock(int category, const FBlock_t *source, FBlock_t **copy);

    // Input and output slot counts of the category. For a category without
    // layout reports "IO Error on block", sets both counts to 0 and returns false.
    static bool getBlockIOCount(int category, quint8 &inputCount, quint8 &outputCount);

    // Sets the category's input and output slots to unconnected.
    static void cleanGateIO(int category, quint16 *inputs, quint16 *outputs);

    // Sets or clears option bit 0-15; other bit numbers change nothing.
    static void setOptionBit(FBlock_t *block, int bit, bool on);

    // Record size of a category, 0 when it has no layout.
    static int recordSize(int category);

    static FBlock_t *allocateFbdBlock(int size);
    static void releaseFbdBlock(FBlock_t *block);

    // The text of the error shown for a category without layout.
    static QString ioErrorText();

    // Where the "IO Error on block" report goes; the default writes a warning
    // to the debug output. The GUI installs a message box here.
    using ErrorReporter = void (*)(const QString &text);
    static void setErrorReporter(ErrorReporter reporter);
};
