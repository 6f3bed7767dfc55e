#pragma once

#include <QtGlobal>

// Per-category layout of the compiled block record (FBlock_t). The layout is
// chosen by the block category, never by the fbd type.
class BlockLayout
{
public:
    // Text: 8-bit characters; Raw: a run of engine bytes.
    enum FieldKind { U8, U16, U32, U64, I16, I32, F32, Text, Raw };

    struct Field
    {
        const char *name;    // element name in the diagram file; "reserved" when unused
        quint16 offset;      // from the start of the record
        FieldKind kind;
        quint16 length;      // bytes taken by the field
        double defaultValue; // written by initGateData; a text field is filled with
                             // the character of this code, a raw one is zeroed
    };

    struct Category
    {
        int category;
        quint16 recordSize;
        quint8 inputSlots;
        quint8 outputSlots;
        const Field *fields;
        int fieldCount;
    };

    // Highest category value; values above have no layout.
    static constexpr int MaxCategory = 76;

    // The layout of a category, or null for a category without layout.
    static const Category *find(int category);
    static bool hasLayout(int category) { return find(category) != nullptr; }

    // Field of a category by its element name, or null.
    static const Field *field(int category, const char *name);
    // Field of a category that starts at the offset, or null.
    static const Field *fieldAt(int category, int offset);

    // The whole numbers a field of a number kind holds, by its width and sign;
    // the bounds of a float kind are those of the whole numbers it holds exactly.
    static qint64 least(FieldKind kind);
    static qint64 most(FieldKind kind);

    // Byte offsets of input and output slots. Slot numbers count from 1;
    // returns -1 when the category has no such slot.
    static int inputSlotOffset(int category, int slotNo);
    static int outputSlotOffset(int category, int slotNo);
    // Byte offset of the first output slot (the slot after the inputs).
    static int outputArrayOffset(int category);
};
