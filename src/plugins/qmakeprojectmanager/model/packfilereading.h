#pragma once

#include "platform/filestamp.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// The pack files one reading of a project's diagrams takes: each file is read once, its
// state taken just before, so that the links bound against a pack and the model made of
// it come from the same bytes, however the file is being written meanwhile.
class PackFileReading
{
public:
    // The file's bytes as this reading has them, read at the first ask; null when the
    // file cannot be read.
    QByteArray bytes(const QString &path);
    // Each file asked for, with its state just before it was read.
    const QHash<QString, FileStamp> &stamps() const { return m_stamps; }

private:
    QHash<QString, FileStamp> m_stamps;
    QHash<QString, QByteArray> m_bytes;
};
