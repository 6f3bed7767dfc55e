/*
 * Writes the texts as entries of one fixed size, so that row i starts at i times that size, and
 * stops after the last text that is not empty. A refused text is reported to the writer and its
 * entry left blank.
 */
#include "compiler/stringtablesection.h"

#include "database/sectionwriter.h"
#include "database/tabledata.h"
#include "records/stringtabletext.h"

#include <QCoreApplication>

static_assert(StringTableSection::EntrySize == StringTableText::EntrySize, "one entry size");

void StringTableSection::write(const QStringList &texts, SectionWriter &writer)
{
    static const StoredColumn text{QStringLiteral("string_table"), QStringLiteral("strtext"),
                                   QCoreApplication::translate("StrTable", "String Text")};
    // Starting at 0 means that even an empty list writes one entry. With "A", "", "C", "" the last
    // is 2, so three entries are written.
    int last = 0;
    for (int i = 0; i < texts.size(); ++i)
        if (!texts.at(i).isEmpty())
            last = i;
    writer.reserve(EntrySize * (last + 1));
    const QString table = QCoreApplication::translate("StringTableSection", "String Table");
    for (int i = 0; i <= last; ++i) {
        const QString entry = i < texts.size() ? texts.at(i) : QString();
        // Rows go by the ids the panel shows; the table keeps row i under uid i + 1.
        writer.setRow(table, TableData::paddedId(i, 3), i + 1, QStringLiteral("uid"));
        const QString rule = StringTableText::refusal(entry);
        if (!rule.isEmpty())
            writer.refuse(text, rule);
        // A refused text adds no bytes of its own, so the zeros fill its whole entry and later
        // rows keep their places.
        const QByteArray bytes = rule.isEmpty() ? StringTableText::bytes(entry) : QByteArray();
        writer.appendTextBytes(bytes, MaxTextBytes, TextCode::Utf8, text);
        writer.appendZeros(EntrySize - bytes.size(), "the entry's zero bytes");
    }
}
