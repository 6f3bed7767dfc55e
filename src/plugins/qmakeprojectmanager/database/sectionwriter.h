#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QtGlobal>

// A stored value's column: where it is kept, and the field as the user sees it (its
// caption, as the table's header shows it).
struct StoredColumn
{
    QString table;
    QString column;
    QString caption;

    QString shownCaption() const;
};

// How a text field keeps its characters.
enum class TextCode { Latin1, Utf8 };

// Appends the fields of an image section one after another, each at its own width,
// little-endian unless big-endian is asked for. A stored value goes in whole or not at
// all: one its field cannot hold is written as zeros and recorded as a refusal naming
// the table, the row and the field, and Build refuses the image for it. Every byte is
// written as some field, so that the fields of a section can be walked.
class SectionWriter
{
public:
    // What one write put into the section.
    struct Field
    {
        enum Kind { Fixed, Count, Number, SignedNumber, Word, Bits, Real, Text, Ipv4, Bytes, Block };
        Kind kind = Fixed;
        int section = -1;
        int offset = 0;
        int size = 0;
        // Bits: the bits the value takes in the bytes at offset, from shift on.
        int bits = 0;
        int shift = 0;
        // Bits that carry a code: the stored value n as codes[n].
        QVector<int> codes;
        TextCode code = TextCode::Latin1;
        // Ipv4: written as a little-endian number rather than in text order.
        bool asNumber = false;
        // The most bytes (a text's, a byte list's) or bits the field takes, where that is
        // not its size; whether an address must be given; where a bit field sits in its
        // stored value.
        int width = 0;
        bool required = false;
        int storedShift = 0;
        // A stored value's column and its row's key there (a stored row's key column
        // is the column's table's rowid unless keyColumn names another); the row as
        // refusals name it.
        StoredColumn column;
        QString keyColumn;
        QVariant key;
        QString table;
        QString rowId;
        // A count's or fixed bytes' meaning.
        QString what;

        bool isStored() const { return kind != Fixed && kind != Count; }
    };

    // Collects, while it lives, every field every section writer writes.
    class FieldWalk
    {
    public:
        FieldWalk();
        ~FieldWalk();
        FieldWalk(const FieldWalk &) = delete;
        FieldWalk &operator=(const FieldWalk &) = delete;
        const QList<Field> &fields() const { return m_fields; }

    private:
        friend class SectionWriter;
        FieldWalk *m_outer;
        QList<Field> m_fields;
    };

    // `section` tells the walk which section the fields belong to.
    explicit SectionWriter(bool bigEndian = false, int section = -1);

    void setBigEndian(bool bigEndian) { m_bigEndian = bigEndian; }
    bool isBigEndian() const { return m_bigEndian; }

    // The stored row the next values come from: its table as refusals name it, the id
    // the user finds the row by, and the row's key in its stored table (under
    // keyColumn, the rowid when empty).
    void setRow(const QString &table, const QString &rowId, const QVariant &key, const QString &keyColumn = QString());
    void setRow(const QString &table, qint64 id) { setRow(table, QString::number(id), id); }

    // Bytes that no stored value gives: markers, reserved bytes, a checksum.
    void appendFixed(const QByteArray &bytes, const char *what = "fixed bytes");
    void appendZeros(int count, const char *what = "reserved bytes");
    void appendFixedU8(quint8 value, const char *what) { appendFixed(QByteArray(1, char(value)), what); }
    void appendFixedU16(quint16 value, const char *what);
    void appendFixedU32(quint32 value, const char *what);
    // A count or a length the section derives from the rows; one its field cannot hold
    // is refused, said as what it counts.
    void appendCount(qint64 value, int bytes, const QString &what);
    // Where a count or checksum goes that is known only after what follows: zeros now,
    // patched later.
    int reserveCount(int bytes, const char *what);
    void patch(int offset, quint32 value, int bytes);

    // Stored values, each at its width.
    void appendNumber(qint64 value, int bytes, const StoredColumn &column);
    void appendSignedNumber(qint64 value, int bytes, const StoredColumn &column);
    // The raw bits of a stored word, which the table may keep signed or unsigned.
    void appendWord(qint64 value, int bytes, const StoredColumn &column);
    // A stored number packed with others into `bytes` bytes: checked to fit `bits` bits
    // and placed from `shift` on in the packed value that appendPacked writes next.
    void packBits(qint64 value, int bits, int shift, const StoredColumn &column, int storedShift = 0);
    // The same for a stored code the packed value carries as codes[code] in `bits` bits.
    void packCode(qint64 code, const QVector<int> &codes, int shift, const StoredColumn &column, int bits = 2);
    void appendPacked(int bytes);
    void appendReal(double value, const StoredColumn &column);
    // A text in a field of `bytes` bytes, the rest of it `fill`; in Latin-1 one byte a
    // character, in UTF-8 its bytes (at most `bytes`).
    void appendText(const QString &text, int bytes, TextCode code, const StoredColumn &column, char fill = '\0');
    // A text's bytes when its field holds them (at most `bytes` of them), else refused
    // and empty; appendTextBytes writes what it gave.
    QByteArray textBytes(const QString &text, int bytes, TextCode code, const StoredColumn &column);
    void appendTextBytes(const QByteArray &bytes, int width, TextCode code, const StoredColumn &column);
    // A dotted IPv4 address as four bytes in text order (or, as a number, least significant
    // byte first); an empty text is 0.0.0.0 unless the field must name an address.
    void appendIpv4(const QString &text, bool required, const StoredColumn &column, bool asNumber = false);
    // Bytes written as two hexadecimal digits each: at most `bytes` of them, else refused
    // and empty; appendHexBytes writes what it gave.
    QByteArray hexBytes(const QString &text, int bytes, const StoredColumn &column);
    void appendHexBytes(const QByteArray &bytes, int width, const StoredColumn &column);
    // The number of the block a cell names, as the cell resolves it (no block is 0xFFFF).
    void appendBlock(quint16 number, int bytes, const StoredColumn &column);

    // Writes nothing; a stored value its field cannot hold is refused as above. For
    // the refusals of a value written elsewhere (packed with others by hand).
    bool checkNumber(qint64 value, qint64 least, qint64 most, const StoredColumn &column);
    // A refusal of the stored row's field for a reason of its own.
    void refuse(const StoredColumn &column, const QString &rule);

    // What the values written so far their fields could not hold, a line each.
    const QStringList &refusals() const { return m_refusals; }
    void takeRefusals(const SectionWriter &other) { m_refusals += other.m_refusals; }

    void reserve(int bytes) { m_data.reserve(bytes); }
    int size() const { return m_data.size(); }
    const QByteArray &data() const { return m_data; }
    QByteArray take();

private:
    void appendRaw(quint64 value, int bytes);
    // The field the walk is told of, when one is open.
    Field *walk(Field::Kind kind, int offset, int size, const StoredColumn *column, const QString &what = QString());
    // A packed field of the stored row, told to the walk (when one is open) once
    // appendPacked places its bytes.
    void pendBits(int bits, int shift, const StoredColumn &column, int storedShift, const QVector<int> &codes);

    QByteArray m_data;
    bool m_bigEndian;
    int m_section;
    QString m_table;
    QString m_rowId;
    QVariant m_key;
    QString m_keyColumn;
    quint64 m_packed = 0;
    QList<Field> m_pendingBits;
    QStringList m_refusals;
};
