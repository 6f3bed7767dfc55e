#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

struct FBlock_t;

// The INI file written beside the project file at every compile: one group of
// keys per compiled block (type, line description, log, retention, access).
// Its bytes are those QSettings writes for the same keys and values.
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
    // Writes nothing: the compile failed.
    void discard();

private:
    // A string value as QSettings writes it in an INI file.
    static void appendIniValue(const QString &value, QByteArray *out);

    struct BlockEntry
    {
        QByteArray number; // the block number's text
        quint16 fbdType;
        bool logged;
        bool retentive;
        QString lineDescription;
    };

    QByteArray contents();

    QString m_path; // empty: nothing to write
    std::vector<BlockEntry> m_blocks; // in the order added

};
