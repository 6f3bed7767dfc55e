#pragma once

#include <QObject>
#include <QString>

namespace Orbisk {

class LumaflwProject;

// Opens the data files of projects prepared in the IDE.
class LumaflowManager : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // A new project over the data file, or null: when path is no file (error names
    // it), or when the file is no project database (not SQLite, or without the
    // diagram texts): then a warning is queued and nothing is written into the file.
    LumaflwProject *openProject(const QString &path, QString *errorString = nullptr);

    // Whether the file is an SQLite database holding table kvofiles; read only.
    static bool isProjectDatabase(const QString &path);
};

} // namespace Orbisk
