#pragma once

#include <QByteArray>
#include <QStringList>

class SectionWriter;

// The string-table section of the device image: one zero-terminated 64-byte entry
// per text, up to the last text that is not empty. "HEX{..}" embeds raw bytes. A text
// its entry cannot hold whole is refused, naming its row.
class StringTableSection
{
public:
    static constexpr int EntrySize = 64;
    static constexpr int MaxTextBytes = EntrySize - 1;

    static void write(const QStringList &texts, SectionWriter &writer);
};
