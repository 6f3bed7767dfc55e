#pragma once

#include <QByteArray>
#include <QStringList>

// The string-table section of the device image: one zero-terminated 64-byte entry
// per text, up to the last text that is not empty. "HEX{..}" embeds raw bytes.
class StringTableSection
{
public:
    static constexpr int EntrySize = 64;
    static constexpr int MaxTextBytes = EntrySize - 1;

    static QByteArray build(const QStringList &texts);
    // The 64-byte entry of one text.
    static QByteArray entry(const QString &text);
};
