#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

class ProFile;

// Parsed blocks by file name; a null entry remembers a failed read.
class ProFileCache
{
public:
    ProFileCache();
    ~ProFileCache();

    void discardFile(const QString &fileName);
    void discardFiles(const QString &prefix);

private:
    friend class QMakeParser;

    // Shared by the readers of every evaluation thread and the GUI thread: all
    // access to the entries goes through this lock (the parser takes it too).
    QMutex m_mutex;
    QHash<QString, ProFile *> m_entries;
};
