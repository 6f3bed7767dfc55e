/*
 * Builds fixture paths, reads files whole and copies a block's compiled record into a byte array.
 */
#pragma once

// Helpers of the diagram file tests.

#include "diagramptr.h"
#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "records/blockrecords.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>


inline QString fixture(const QString &name)
{
    return QStringLiteral(LF_TEST_DATA_DIR "/kvofile/") + name;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The block's compiled record, byte for byte.
inline QByteArray recordBytes(const BlockLoadData_t *block)
{
    // A block without a record gives no bytes.
    if (!block->fblock)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(block->fblock), BlockRecords::recordSize(block->blockCategory));
}
