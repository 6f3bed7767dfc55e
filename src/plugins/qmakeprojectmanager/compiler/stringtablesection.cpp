#include "compiler/stringtablesection.h"

namespace {

class EntryWriter
{
public:
    EntryWriter() : m_entry(StringTableSection::EntrySize, '\0') {}

    void writeBytes(const QByteArray &bytes)
    {
        for (char c : bytes) {
            if (m_pos >= StringTableSection::MaxTextBytes)
                return;
            m_entry[m_pos++] = c;
        }
    }

    // Each whole pair of hexadecimal digits gives one byte; a pair that is not
    // hexadecimal gives 0 and a lone last digit is ignored.
    static int hexDigit(QChar c)
    {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    }

    void writeHexPairs(const QString &digits)
    {
        // A pair that is not two hex digits gives 0 (toUInt would take " 1" or "+1").
        for (int i = 0; i + 1 < digits.size(); i += 2) {
            const int high = hexDigit(digits.at(i));
            const int low = hexDigit(digits.at(i + 1));
            writeBytes(QByteArray(1, char(high < 0 || low < 0 ? 0 : high * 16 + low)));
        }
    }

    QByteArray entry() const { return m_entry; }

private:
    QByteArray m_entry;
    int m_pos = 0;
};

const QString hexMarker = QStringLiteral("HEX{");

} // namespace

QByteArray StringTableSection::entry(const QString &text)
{
    EntryWriter writer;
    QString rest = text;
    // Every complete marker is expanded; a marker without its closing brace is
    // kept as plain text.
    for (;;) {
        const int marker = rest.indexOf(hexMarker, 0, Qt::CaseInsensitive);
        const int close = marker < 0 ? -1 : rest.indexOf(QLatin1Char('}'), marker + hexMarker.size());
        if (marker < 0 || close < 0) {
            writer.writeBytes(rest.toUtf8());
            break;
        }
        writer.writeBytes(rest.left(marker).toUtf8());
        writer.writeHexPairs(rest.mid(marker + hexMarker.size(), close - marker - hexMarker.size()));
        rest = rest.mid(close + 1);
    }
    return writer.entry();
}

QByteArray StringTableSection::build(const QStringList &texts)
{
    int last = 0;
    for (int i = 0; i < texts.size(); ++i)
        if (!texts.at(i).isEmpty())
            last = i;
    QByteArray section;
    section.reserve(EntrySize * (last + 1));
    for (int i = 0; i <= last; ++i)
        section += entry(i < texts.size() ? texts.at(i) : QString());
    return section;
}
