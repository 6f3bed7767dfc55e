#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// Diagrams added to a project from outside its folder: each comes in as a copy under a
// free name, with the block packs it places that "lib" lacks (one that differs from the
// project's pack of that name under a free name, which the copy then places). What the
// project file then does not list leaves nothing behind, and only what stays is said.
class DiagramImport
{
    Q_DECLARE_TR_FUNCTIONS(DiagramImport)
public:
    DiagramImport(const QString &projectFilePath, const QString &packFolder);

    // The files to add: each diagram from outside replaced by its copy, made now.
    QStringList bringIn(const QStringList &files);
    // The file as it was chosen, for a file to add (a copy stands for its source).
    QString chosenFile(const QString &file) const;
    // The project lists the files to add but notAdded: the copies it does not list, and
    // the packs that came only for them, are removed. The Output lines (HTML) of what
    // was copied and stays, and of what could not be copied.
    QStringList finish(const QStringList &notAdded);

private:
    struct Copy
    {
        QString source;
        QString target;
        QStringList lines;
        // The pack files in "lib" the copy places.
        QSet<QString> packs;
    };
    void bringPacksAlong(Copy &copy);

    QString m_folder;
    QString m_libDir;
    QVector<Copy> m_copies;
    // Pack files this import copied into "lib".
    QStringList m_packsCopied;
    QStringList m_failures;
    // Whether this import made the "lib" folder.
    bool m_libMade = false;
};
