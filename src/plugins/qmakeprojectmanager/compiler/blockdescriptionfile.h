#pragma once

#include <QString>

#include <memory>

class QSettings;
struct FBlock_t;

// The INI file written beside the project file at every compile: one group of
// keys per compiled block (type, line description, log, retention, access).
class BlockDescriptionFile
{
public:
    // The file's path: the project file path with ".kvo" removed from its file name;
    // for a file name without ".kvo", its base name with "pro" (plant.data: plantpro).
    // Never the project file's own path.
    static QString pathForProject(const QString &projectFilePath);

    // Writes nothing when the path names a file that is not a description file.
    explicit BlockDescriptionFile(const QString &path);
    ~BlockDescriptionFile();

    void addBlock(const FBlock_t *block, const QString &lineDescription);
    // Writes the file; false when it cannot be written.
    bool close();

private:
    std::unique_ptr<QSettings> m_settings;
};
