#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class LumaflwProjectCore;
class QTemporaryDir;

// The project's file copies: "Save Project As", the packed copy kept on the device
// ("project.zip", in a temporary folder of this project's own) and the diagram texts
// in the project database.
class ProjectArchiver : public QObject
{
    Q_OBJECT
public:
    explicit ProjectArchiver(LumaflwProjectCore *project);
    ~ProjectArchiver() override;

    // Run once the new project file is chosen, before the copy: false copies nothing
    // (copyHolds then says why, unless the user cancelled); copyHolds says what the copy
    // holds of what editors show (said with the result).
    using BeforeCopy = std::function<bool(QString *copyHolds)>;
    // Asks for the new project file and copies the project folder there.
    void saveProjectAs(const BeforeCopy &beforeCopy = BeforeCopy());
    // The copy itself: the project folder into <folder of newProjectFile>/<its base name>,
    // the project's own files renamed. Files that could not be copied or renamed are
    // listed in problems (the copy goes on); false when nothing was copied.
    bool saveProjectAs(const QString &newProjectFile, QStringList *problems);
    // Recursive folder copy; an existing destination file is kept and listed.
    static void copyPath(const QString &source, const QString &destination, QStringList *notCopied);

    // Every diagram under its bare name, the project file and its database, side by
    // side in folder, and the block packs of the project's lib/ in folder/lib. Stops at
    // the first file it cannot read or whose bare name is already taken, naming it in
    // errorString().
    bool copyKvoFiles(const QString &folder);
    // Packs the files above into the archive file; false (and no archive) when a
    // file is missing.
    bool createProjectZip();
    QString archiveFilePath() const;
    bool readProjectZipFile(QByteArray *out) const;
    bool writeProjectZipFile(const QByteArray &bytes) const;

    // One row of table kvofiles per diagram, holding its text; nothing while a listed
    // diagram does not read (the Output pane says which).
    void saveIntoSqliteDb();

    QString errorString() const { return m_error; }

private:
    QString workFolder() const;
    // One file into folder under its own name, replacing one there.
    bool copyInto(const QString &source, const QString &folder);

    LumaflwProjectCore *m_project;
    mutable std::unique_ptr<QTemporaryDir> m_temporary;
    QString m_error;
};
