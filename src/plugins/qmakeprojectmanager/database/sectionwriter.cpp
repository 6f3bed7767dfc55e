/*
 * Turns stored values into the bytes of a section and can report the layout it writes. The caller
 * names a row with setRow, then appends fields in order, the size of m_data being the offset of
 * the next one. A value that fails its check adds a line to m_refusals and writing goes on, so one
 * pass gathers the refusals of many rows. Packed values collect in m_packed until appendPacked
 * writes them. While a FieldWalk is open on the thread, the same calls also record a Field for
 * what they write.
 */
#include "database/sectionwriter.h"

#include "records/fieldrule.h"
#include "records/hexbytestext.h"
#include "records/ipv4address.h"

#include <QCoreApplication>

#include <cstring>
#include <limits>

namespace {
// The innermost open walk of this thread; writers on other threads do not see it.
thread_local SectionWriter::FieldWalk *openWalk = nullptr;

QString tr(const char *text)
{
    return QCoreApplication::translate("SectionWriter", text);
}

// 16 bits give 65535. From 63 bits on the result is capped at the largest qint64, since shifting a
// signed 1 that far would overflow; an 8-byte field therefore takes no value above that.
qint64 mostUnsigned(int bits)
{
    return bits >= 63 ? std::numeric_limits<qint64>::max() : (qint64(1) << bits) - 1;
}
} // namespace

QString StoredColumn::shownCaption() const
{
    // On one line, without the blanks a header pads it with.
    return caption.simplified();
}

// Walks nest like a stack: the new one hides the outer one, which receives no fields until the
// inner one is destroyed. They must end in reverse order of creation.
SectionWriter::FieldWalk::FieldWalk()
    : m_outer(openWalk)
{
    openWalk = this;
}

SectionWriter::FieldWalk::~FieldWalk()
{
    openWalk = m_outer;
}

SectionWriter::SectionWriter(bool bigEndian, int section)
    : m_bigEndian(bigEndian)
    , m_section(section)
{
}

void SectionWriter::setRow(const QString &table, const QString &rowId, const QVariant &key, const QString &keyColumn)
{
    m_table = table;
    m_rowId = rowId;
    m_key = key;
    m_keyColumn = keyColumn;
}

// Has to run before the bytes are appended, because callers pass the current size as the offset.
// The returned pointer is for filling in extra details at once, as a later append to the list may
// invalidate it; it is null when no walk is open.
SectionWriter::Field *SectionWriter::walk(Field::Kind kind, int offset, int size, const StoredColumn *column,
                                          const QString &what)
{
    if (!openWalk)
        return nullptr;
    Field field;
    field.kind = kind;
    field.section = m_section;
    field.offset = offset;
    field.size = size;
    // The width starts out equal to the size; writers of variable-length fields replace it with
    // their maximum.
    field.width = size;
    if (column) {
        field.column = *column;
        field.key = m_key;
        field.keyColumn = m_keyColumn;
        field.table = m_table;
        field.rowId = m_rowId;
    }
    field.what = what;
    openWalk->m_fields.append(field);
    return &openWalk->m_fields.last();
}

void SectionWriter::refuse(const StoredColumn &column, const QString &rule)
{
    m_refusals << tr("%1, row %2, %3: %4").arg(m_table, m_rowId, column.shownCaption(), rule);
}

// Writes the low bytes of the value, at most 8 of them. For 0x1234 in two bytes, big-endian gives
// 12 34 and little-endian 34 12. Negative values arrive in two's complement, so -2 in two
// little-endian bytes becomes FE FF.
void SectionWriter::appendRaw(quint64 value, int bytes)
{
    char out[8];
    for (int i = 0; i < bytes; ++i) {
        const int shift = m_bigEndian ? (bytes - 1 - i) * 8 : i * 8;
        out[i] = char((value >> shift) & 0xFF);
    }
    m_data.append(out, bytes);
}

void SectionWriter::appendFixed(const QByteArray &bytes, const char *what)
{
    walk(Field::Fixed, m_data.size(), bytes.size(), nullptr, QLatin1String(what));
    m_data.append(bytes);
}

void SectionWriter::appendZeros(int count, const char *what)
{
    if (count > 0)
        appendFixed(QByteArray(count, '\0'), what);
}

void SectionWriter::appendFixedU16(quint16 value, const char *what)
{
    walk(Field::Fixed, m_data.size(), 2, nullptr, QLatin1String(what));
    appendRaw(value, 2);
}

void SectionWriter::appendFixedU32(quint32 value, const char *what)
{
    walk(Field::Fixed, m_data.size(), 4, nullptr, QLatin1String(what));
    appendRaw(value, 4);
}

// A count belongs to no single row, so its refusal carries only the description. A count of 300 in
// one byte is refused with a limit of 255 and written as 0.
void SectionWriter::appendCount(qint64 value, int bytes, const QString &what)
{
    const qint64 most = mostUnsigned(bytes * 8);
    if (value < 0 || value > most) {
        m_refusals << tr("%1: %2, but its field holds at most %3.").arg(what).arg(value).arg(most);
        value = 0;
    }
    walk(Field::Count, m_data.size(), bytes, nullptr, what);
    appendRaw(quint64(value), bytes);
}

// The returned offset is what patch needs later; it holds only until take empties the buffer.
int SectionWriter::reserveCount(int bytes, const char *what)
{
    const int offset = m_data.size();
    walk(Field::Count, offset, bytes, nullptr, QLatin1String(what));
    m_data.append(bytes, '\0');
    return offset;
}

// Overwrites bytes already present, so the range must lie inside the buffer. The value is not
// range-checked: bytes above the given width are dropped. The byte order is the one set at the
// time of patching.
void SectionWriter::patch(int offset, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        const int shift = m_bigEndian ? (bytes - 1 - i) * 8 : i * 8;
        m_data[offset + i] = char((value >> shift) & 0xFF);
    }
}

bool SectionWriter::checkNumber(qint64 value, qint64 least, qint64 most, const StoredColumn &column)
{
    const QString rule = FieldRule::wholeNumber(value, least, most);
    if (rule.isEmpty())
        return true;
    refuse(column, rule);
    return false;
}

void SectionWriter::appendNumber(qint64 value, int bytes, const StoredColumn &column)
{
    if (!checkNumber(value, 0, mostUnsigned(bytes * 8), column))
        value = 0;
    walk(Field::Number, m_data.size(), bytes, &column);
    appendRaw(quint64(value), bytes);
}

// The range is that of two's complement: -32768 to 32767 for two bytes.
void SectionWriter::appendSignedNumber(qint64 value, int bytes, const StoredColumn &column)
{
    const qint64 most = mostUnsigned(bytes * 8 - 1);
    if (!checkNumber(value, -most - 1, most, column))
        value = 0;
    walk(Field::SignedNumber, m_data.size(), bytes, &column);
    appendRaw(quint64(value), bytes);
}

// Accepts the signed and the unsigned range together, so two bytes take -32768 to 65535, and both
// -1 and 65535 are written as FF FF.
void SectionWriter::appendWord(qint64 value, int bytes, const StoredColumn &column)
{
    if (!checkNumber(value, -mostUnsigned(bytes * 8 - 1) - 1, mostUnsigned(bytes * 8), column))
        value = 0;
    walk(Field::Word, m_data.size(), bytes, &column);
    appendRaw(quint64(value), bytes);
}

void SectionWriter::packBits(qint64 value, int bits, int shift, const StoredColumn &column, int storedShift)
{
    // The check also protects the neighbours: a value wider than its bits would spill into them
    // through the OR below. 5 in 3 bits at shift 4 adds 0x50. Fields sharing a packed value must
    // not overlap.
    if (!checkNumber(value, 0, mostUnsigned(bits), column))
        value = 0;
    m_packed |= quint64(value) << shift;
    pendBits(bits, shift, column, storedShift, {});
}

// The stored code is an index into codes: with codes {0, 2, 3}, code 1 at shift 4 adds 0x20. The
// list must not be empty, since a refused code falls back to codes[0]. The entries themselves are
// not checked against bits.
void SectionWriter::packCode(qint64 code, const QVector<int> &codes, int shift, const StoredColumn &column, int bits)
{
    if (!checkNumber(code, 0, codes.size() - 1, column))
        code = 0;
    m_packed |= quint64(codes.at(int(code))) << shift;
    pendBits(bits, shift, column, 0, codes);
}

// The offset is still unknown here, so the field waits in m_pendingBits; the row is copied now
// because setRow may change it before the bytes are written.
void SectionWriter::pendBits(int bits, int shift, const StoredColumn &column, int storedShift,
                             const QVector<int> &codes)
{
    if (!openWalk)
        return;
    Field field;
    field.kind = Field::Bits;
    field.bits = bits;
    field.shift = shift;
    field.storedShift = storedShift;
    field.codes = codes;
    field.column = column;
    field.key = m_key;
    field.keyColumn = m_keyColumn;
    field.table = m_table;
    field.rowId = m_rowId;
    m_pendingBits.append(field);
}

// Gives the waiting bit fields their common offset, then writes and resets the packed value so
// that the next group starts from zero.
void SectionWriter::appendPacked(int bytes)
{
    for (Field &field : m_pendingBits) {
        field.section = m_section;
        field.offset = m_data.size();
        field.size = bytes;
        if (openWalk)
            openWalk->m_fields.append(field);
    }
    m_pendingBits.clear();
    appendRaw(m_packed, bytes);
    m_packed = 0;
}

void SectionWriter::appendReal(double value, const StoredColumn &column)
{
    // Checked as a double, before narrowing to float could lose what the rule has to judge.
    const QString rule = FieldRule::singleReal(value);
    if (!rule.isEmpty()) {
        refuse(column, rule);
        value = 0;
    }
    walk(Field::Real, m_data.size(), 4, &column);
    const float single = float(value);
    quint32 bits = 0;
    // Copies the bit pattern rather than converting the number, so 1.0 is written as 0x3F800000 in
    // the section's byte order.
    std::memcpy(&bits, &single, sizeof bits);
    appendRaw(bits, 4);
}

QByteArray SectionWriter::textBytes(const QString &text, int bytes, TextCode code, const StoredColumn &column)
{
    const QString rule = code == TextCode::Utf8 ? FieldRule::utf8Text(text, bytes) : FieldRule::latin1Text(text, bytes);
    if (!rule.isEmpty()) {
        refuse(column, rule);
        return QByteArray();
    }
    return code == TextCode::Utf8 ? text.toUtf8() : text.toLatin1();
}

// Takes only as many bytes as the text has, without padding; width records the maximum for the
// walk.
void SectionWriter::appendTextBytes(const QByteArray &bytes, int width, TextCode code, const StoredColumn &column)
{
    if (Field *field = walk(Field::Text, m_data.size(), bytes.size(), &column)) {
        field->width = width;
        field->code = code;
    }
    m_data.append(bytes);
}

void SectionWriter::appendText(const QString &text, int bytes, TextCode code, const StoredColumn &column, char fill)
{
    const QByteArray kept = textBytes(text, bytes, code, column);
    if (Field *field = walk(Field::Text, m_data.size(), bytes, &column))
        field->code = code;
    m_data.append(kept);
    // The rule has limited kept to the field's width, so the padding is never negative. A refused
    // text leaves a field made entirely of fill.
    m_data.append(bytes - kept.size(), fill);
}

void SectionWriter::appendIpv4(const QString &text, bool required, const StoredColumn &column, bool asNumber)
{
    quint32 address = 0;
    const bool whole = required ? Ipv4Address::wholeValue(text, &address) : Ipv4Address::fieldValue(text, &address);
    if (!whole) {
        refuse(column, required ? FieldRule::ipv4(text) : Ipv4Address::fieldRule());
        address = 0;
    }
    if (Field *field = walk(Field::Ipv4, m_data.size(), 4, &column)) {
        field->asNumber = asNumber;
        field->required = required;
    }
    for (int i = 0; i < 4; ++i)
        m_data.append(char((address >> (asNumber ? 8 * i : 24 - 8 * i)) & 0xFF));
}

QByteArray SectionWriter::hexBytes(const QString &text, int bytes, const StoredColumn &column)
{
    const QString rule = FieldRule::hexBytes(text, bytes);
    if (!rule.isEmpty()) {
        refuse(column, rule);
        return QByteArray();
    }
    QByteArray out;
    // The conversion result needs no check, since the rule has already accepted the text; the
    // piece "1F" becomes the byte 0x1F.
    for (const QString &piece : hexBytePieces(text))
        out.append(char(piece.toUInt(nullptr, 16)));
    return out;
}

void SectionWriter::appendHexBytes(const QByteArray &bytes, int width, const StoredColumn &column)
{
    if (Field *field = walk(Field::Bytes, m_data.size(), bytes.size(), &column))
        field->width = width;
    m_data.append(bytes);
}

// Written without a range check or refusal, so 0xFFFF for no block passes through unchanged.
void SectionWriter::appendBlock(quint16 number, int bytes, const StoredColumn &column)
{
    walk(Field::Block, m_data.size(), bytes, &column);
    appendRaw(number, bytes);
}

// Leaves the writer empty, so later offsets start at 0 again; refusals, the current row and the
// byte order stay.
QByteArray SectionWriter::take()
{
    QByteArray out;
    out.swap(m_data);
    return out;
}
