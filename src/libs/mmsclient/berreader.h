#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// One BER element found by BerReader: its identifier octet, tag number and where
// its contents lie (inside the reader's data, which must outlive it).
struct BerElement
{
    quint8 identifier = 0;  // first octet: class, constructed bit, low tag number
    quint32 number = 0;     // the tag number (also for the high-number form)
    const uchar *contents = nullptr;
    int size = 0;

    bool constructed() const { return identifier & 0x20; }
    // True for the one-octet identifier given (tag numbers below 31).
    bool is(quint8 id) const { return identifier == id; }
    QByteArray bytes() const { return QByteArray(reinterpret_cast<const char *>(contents), size); }
};

// Walks the elements of one level of BER data. Lengths must be definite and lie
// inside the data; a reader made for a nested element counts its depth, and past
// MaxDepth it refuses to read. Any fault sets the error flag, which stays set.
class BerReader
{
public:
    static constexpr int MaxDepth = 32;

    BerReader() = default;
    // Keeps a (shared) copy of the data, so a temporary may be passed.
    explicit BerReader(const QByteArray &data);
    BerReader(const uchar *data, int size, int depth = 0);

    bool atEnd() const { return m_pos >= m_size; }
    bool hasError() const { return m_error; }
    int depth() const { return m_depth; }

    // Reads the next element; false at the end or on malformed data (then also
    // hasError()).
    bool next(BerElement *element);
    // A reader over a constructed element's contents, one level deeper.
    BerReader enter(const BerElement &element);

    // Contents decoders; false when the contents do not fit the type.
    static bool toInteger(const BerElement &e, qint64 *value);
    static bool toUnsigned(const BerElement &e, quint64 *value);
    // Integers up to 128 bits.
    static bool toInteger128(const BerElement &e, __int128 *value);
    static bool toBoolean(const BerElement &e, bool *value);
    static bool toFloatingPoint(const BerElement &e, double *value, bool *doublePrecision);
    static bool toBitString(const BerElement &e, QByteArray *bits, int *bitCount);
    static bool toObjectIdentifier(const BerElement &e, QList<quint32> *arcs);

private:
    void fail() { m_error = true; m_pos = m_size; }

    QByteArray m_owned;
    const uchar *m_data = nullptr;
    int m_size = 0;
    int m_pos = 0;
    int m_depth = 0;
    bool m_error = false;
};
