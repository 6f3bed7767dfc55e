#pragma once

namespace QXlsx {

// Cell format passed to Document::write. Only the default format is used: it
// leaves the style of the cell (or of its row or column) as the workbook has it.
class Format
{
public:
    Format() = default;

    bool isEmpty() const { return true; }
};

} // namespace QXlsx
