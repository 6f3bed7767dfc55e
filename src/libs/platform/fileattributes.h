#pragma once

#include <QString>

// Stand-in for the Windows attribute query of a path: tells whether the path
// exists and whether it is a directory.
class FileAttributes
{
public:
    enum Kind {
        Missing = 0,   // the query failed: nothing at that path
        File = 1,      // anything that is not a directory
        Directory = 2
    };

    static Kind query(const QString &path);

private:
    FileAttributes() = delete;
};
