#pragma once

// Builds small simulator images by hand for the engine tests: the 184-byte header,
// framed block records and the macro texts.

#include "engine/fbdengine.h"
#include "engine/fbdinternal.h"

#include <QByteArray>
#include <QStringList>
#include <QtEndian>
#include <QVector>

#include <algorithm>
#include <cstring>

class ImageBuilder
{
public:
    struct Record
    {
        QByteArray bytes;
        QByteArray macroText;
        bool hasMacroText = false;
    };

    ImageBuilder &io(quint16 di, quint16 dq, quint16 ai, quint16 aq, quint16 rq, quint16 rtd)
    {
        m_io[0] = di, m_io[1] = dq, m_io[2] = ai, m_io[3] = aq, m_io[4] = rq, m_io[5] = rtd;
        return *this;
    }

    // Adds a record of the type's size with every input unconnected and output slot
    // j holding blockNo + j - 1 for the outputs the type owns. Returns its index.
    int add(quint16 type, quint16 blockNo, int size = -1)
    {
        Record r;
        const int recordSize = size >= 0 ? size : vFbdCommonDefTable[type].recordSize;
        r.bytes = QByteArray(recordSize, '\0');
        put16(r.bytes, 0, type);
        put16(r.bytes, 2, blockNo);
        const int in = FbdEngine::typeInputSlots(type);
        const int out = FbdEngine::typeOutputSlots(type);
        for (int s = 0; s < in && 6 + 2 * s + 1 < recordSize; ++s)
            put16(r.bytes, 6 + 2 * s, 0xFFFF);
        for (int s = 0; s < out && 6 + 2 * (in + s) + 1 < recordSize; ++s) {
            const bool owned = s < vFbdCommonDefTable[type].outputCount;
            put16(r.bytes, 6 + 2 * (in + s), owned ? quint16(blockNo + s) : quint16(0xFFFF));
        }
        m_records.append(r);
        return m_records.size() - 1;
    }

    ImageBuilder &in(int index, int slot, quint16 blockNo) { return u16(index, 6 + 2 * (slot - 1), blockNo); }
    ImageBuilder &out(int index, int slot, quint16 blockNo)
    {
        const quint16 type = qFromLittleEndian<quint16>(m_records[index].bytes.constData());
        return u16(index, 6 + 2 * (FbdEngine::typeInputSlots(type) + slot - 1), blockNo);
    }
    ImageBuilder &options(int index, quint16 v) { return u16(index, 4, v); }
    ImageBuilder &u8(int index, int offset, quint8 v)
    {
        m_records[index].bytes[offset] = char(v);
        return *this;
    }
    ImageBuilder &u16(int index, int offset, quint16 v)
    {
        put16(m_records[index].bytes, offset, v);
        return *this;
    }
    ImageBuilder &u32(int index, int offset, quint32 v)
    {
        put32(m_records[index].bytes, offset, v);
        return *this;
    }
    ImageBuilder &i32(int index, int offset, qint32 v) { return u32(index, offset, quint32(v)); }
    ImageBuilder &f32(int index, int offset, float v)
    {
        quint32 bits;
        std::memcpy(&bits, &v, 4);
        return u32(index, offset, bits);
    }
    ImageBuilder &macro(int index, const QByteArray &text)
    {
        m_records[index].macroText = text;
        m_records[index].hasMacroText = true;
        return *this;
    }

    QByteArray build(int blockCount = -1) const
    {
        QByteArray image(184, '\0');
        put32(image, 0, 0x1F2F3F4F);
        put32(image, 180, 0x5F6F7F8F);
        put16(image, 4, 0x1234);
        put16(image, 6, quint16(blockCount >= 0 ? blockCount : m_records.size()));
        for (int k = 0; k < 6; ++k)
            put16(image, 8 + 2 * k, m_io[k]);
        QVector<int> macroOffsets;
        for (const Record &r : m_records) {
            image.append("\x9F\x9F", 2);
            macroOffsets.append(image.size());
            image.append(r.bytes);
            image.append("\x9E\x9E", 2);
        }
        for (int i = 0; i < m_records.size(); ++i) {
            if (!m_records[i].hasMacroText)
                continue;
            put32(image, macroOffsets[i] + 20, quint32(image.size()));
            put16(image, macroOffsets[i] + 24, quint16(m_records[i].macroText.size()));
            image.append(m_records[i].macroText);
        }
        return image;
    }

    int count() const { return m_records.size(); }

    // Orders the records by block number (stable); returns each old index's new one.
    QVector<int> sortByNumber()
    {
        QVector<int> order(m_records.size());
        for (int i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return number(a) < number(b); });
        QVector<Record> sorted;
        QVector<int> newIndex(order.size());
        for (int i = 0; i < order.size(); ++i) {
            sorted.append(m_records[order[i]]);
            newIndex[order[i]] = i;
        }
        m_records = sorted;
        return newIndex;
    }

    quint16 number(int index) const
    {
        const QByteArray &r = m_records[index].bytes;
        return quint16(quint8(r[2]) | (quint8(r[3]) << 8));
    }

    static void put16(QByteArray &a, int offset, quint16 v)
    {
        a[offset] = char(v & 0xFF);
        a[offset + 1] = char(v >> 8);
    }
    static void put32(QByteArray &a, int offset, quint32 v)
    {
        put16(a, offset, quint16(v & 0xFFFF));
        put16(a, offset + 2, quint16(v >> 16));
    }

private:
    QVector<Record> m_records;
    quint16 m_io[6] = {};
};

// Loads an image into the engine; the image stays alive until the next load.
inline int loadImage(const QByteArray &image)
{
    static QByteArray kept;
    kept = image;
    fbd_set_image(reinterpret_cast<const uint8_t *>(kept.constData()), uint32_t(kept.size()));
    return NetLoadsNetworks();
}

inline void clearValueMemory()
{
    fbd_clear_values();
    vPlcRunState = 1;
}

// A block under test fed by source blocks: one source per input, of the kind given
// by the character at that position of `inputs` ('b' bit, 'w' word, 'f' float,
// 'l' long, '1' the constant one, '-' unconnected). Sources are blocks of a type
// that only marks its output (string reference), so their values stay as the test
// writes them. Source i of a kind has block number base + i (100, 3100, 5100, 6100).
struct SourcedBlock
{
    ImageBuilder builder;
    int index = -1;

    static quint16 source(QChar kind, int i)
    {
        switch (kind.toLatin1()) {
        case 'b': return quint16(100 + i);
        case 'w': return quint16(3100 + i);
        case 'f': return quint16(5100 + i);
        case 'l': return quint16(6100 + i);
        case '1': return 0xFFFE;
        default: return 0xFFFF;
        }
    }

    SourcedBlock(quint16 type, quint16 blockNo, const QString &inputs, const QVector<quint16> &extraSources = {})
    {
        QVector<quint16> numbers;
        for (int i = 0; i < inputs.size(); ++i) {
            const quint16 n = source(inputs[i], i);
            if (n < 0xFFFE && !numbers.contains(n))
                numbers.append(n);
        }
        for (quint16 n : extraSources)
            if (!numbers.contains(n))
                numbers.append(n);
        for (quint16 n : numbers)
            builder.add(72, n);
        const int dut = builder.add(type, blockNo);
        for (int i = 0; i < inputs.size(); ++i)
            builder.in(dut, i + 1, source(inputs[i], i));
        index = builder.sortByNumber()[dut];
    }

    static void set(QChar kind, int i, double v)
    {
        fbd_update_blockvalue(source(kind, i), float(v));
        if (kind == QLatin1Char('l'))
            fbd_update_longs(source(kind, i), qint32(v));
    }
};

// Test clock: the engine reads MillisecondClock, whose hook returns this value.
inline quint32 &testClock()
{
    static quint32 now = 0;
    return now;
}

// Runs scans written as space-separated tokens "ms/v1,v2,...:out": set the clock
// to ms (kept when "ms/" is left out), give input i the value vi (inputs in the
// order of the `inputs` string; unconnected ones are skipped), scan once and
// compare the value at `outputNo`. Returns a description of the first mismatch.
inline QString runTimed(const QString &inputs, const QString &sequence, quint16 outputNo, double tolerance = 0)
{
    const QStringList tokens = sequence.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int s = 0; s < tokens.size(); ++s) {
        QString token = tokens[s];
        const int slash = token.indexOf(QLatin1Char('/'));
        if (slash >= 0) {
            testClock() = quint32(token.left(slash).toULongLong());
            token = token.mid(slash + 1);
        }
        const int colon = token.lastIndexOf(QLatin1Char(':'));
        const QStringList values = token.left(colon).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (int i = 0; i < values.size() && i < inputs.size(); ++i)
            SourcedBlock::set(inputs[i], i, values[i].toDouble());
        if (fbd_cycle_network() < 0)
            return QStringLiteral("scan %1 (%2) failed at block %3").arg(s + 1).arg(tokens[s]).arg(fbd_get_error_block());
        const double got = fbd_get_pathtype(outputNo) == FbdKindLong ? double(fbd_get_longs(outputNo))
                                                                      : double(fbd_get_analogs(outputNo));
        const double want = token.mid(colon + 1).toDouble();
        if (qAbs(got - want) > tolerance)
            return QStringLiteral("scan %1 (%2): got %3").arg(s + 1).arg(tokens[s]).arg(got, 0, 'g', 10);
    }
    return QString();
}

// Writes record fields given as "offset=value" words: plain offsets are u16,
// "b" u8, "l" 32-bit integer, "f" float (e.g. "16=5 b24=1 f28=50.5 l14=-3").
inline void applyFields(ImageBuilder &builder, int index, const QString &fields)
{
    for (const QString &field : fields.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString key = field.section(QLatin1Char('='), 0, 0);
        const QString value = field.section(QLatin1Char('='), 1);
        QChar kind = QLatin1Char('w');
        if (!key[0].isDigit()) {
            kind = key[0];
            key = key.mid(1);
        }
        const int offset = key.toInt();
        switch (kind.toLatin1()) {
        case 'b': builder.u8(index, offset, quint8(value.toUInt())); break;
        case 'l': builder.i32(index, offset, qint32(value.toLongLong())); break;
        case 'f': builder.f32(index, offset, value.toFloat()); break;
        default: builder.u16(index, offset, quint16(value.toUInt())); break;
        }
    }
}
