#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class QFileSystemWatcher;
struct LibIOConnectorLoadData_t;

// The block packs (".skvo" diagrams) of the current block-pack folder: their names,
// a watch on the folder, and the two connectors of the pack read last.
class BlockPackFilesReader : public QObject
{
    Q_OBJECT
public:
    // The folder name that stands for no block-pack folder.
    static const QString NoFolder;

    struct Pack
    {
        QString fileName;
        std::unique_ptr<LibIOConnectorLoadData_t> input;
        std::unique_ptr<LibIOConnectorLoadData_t> output;
    };

    static BlockPackFilesReader *instance();
    // The "lib" folder a build reads the packs from: beside the project file, or beside
    // the diagram when no project holds it (whether or not the folder exists yet).
    static QString libFolderFor(const QString &diagramPath, const QString &projectFile = QString());

    void setLibDir(const QString &dir);
    QString libDir() const { return m_libDir; }
    void rescan();
    QStringList packFiles();
    bool hasPack(const QString &name) const;
    bool readPack(const QString &path);
    // True for a pack with exactly one input and one output connector.
    bool parsePack(const QByteArray &bytes);
    const Pack *currentPack() const { return &m_currentPack; }
    QStringList watchedFolders() const;

signals:
    void libDirModified();

private slots:
    void onDirectoryChanged(const QString &path);

private:
    BlockPackFilesReader();
    ~BlockPackFilesReader() override;

    QStringList m_files;
    QString m_libDir;
    Pack m_currentPack;
    QFileSystemWatcher *m_watcher;
};
