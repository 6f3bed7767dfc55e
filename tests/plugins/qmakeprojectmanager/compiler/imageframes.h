/*
 * Walks a device image from its first block record to its last, sizing each step from the engine's
 * own block table, and returns the blocks keyed by number for lookup or filtering by type.
 */
#pragma once

#include "records/fbdcommondef.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QtEndian>

// Reads the compiled blocks back out of a device image.
inline quint16 u16(const QByteArray &image, int offset)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(image.constData()) + offset);
}

// A compiled block as the image holds it.
struct Frame
{
    int type = -1;
    int number = -1;
    QList<int> inputs;
    QByteArray record;
    // Offsets count from the type word, after the marker: word(2) is the number, word(6) the first
    // input.
    int word(int offset) const { return u16(record, offset); }
};

inline QMap<int, Frame> readFrames(const QByteArray &image)
{
    QMap<int, Frame> frames;
    const int count = u16(image, 6);
    int at = 184;
    for (int i = 0; i < count; ++i) {
        Q_ASSERT(u16(image, at) == 0x9F9F);
        Frame frame;
        frame.type = u16(image, at + 2);
        frame.number = u16(image, at + 4);
        const FbdCommonDef_t &def = vFbdCommonDefTable[frame.type];
        for (int k = 0; k < def.inputCount; ++k)
            frame.inputs.append(u16(image, at + 8 + 2 * k));
        frame.record = image.mid(at + 2, def.recordSize);
        // Marker, record and two trailing bytes: a 20-byte record at 184 puts the next marker at
        // 208.
        at += 2 + def.recordSize + 2;
        // A repeated number replaces the earlier frame.
        frames.insert(frame.number, frame);
    }
    return frames;
}

inline QList<Frame> framesOfType(const QMap<int, Frame> &frames, int type)
{
    // Map order keeps the result ascending by block number.
    QList<Frame> result;
    for (const Frame &frame : frames)
        if (frame.type == type)
            result.append(frame);
    return result;
}
