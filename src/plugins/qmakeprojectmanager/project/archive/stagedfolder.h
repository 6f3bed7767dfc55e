#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

// A temporary folder on the target folder's file system (a hidden one in the
// target when it exists, else beside it) that is filled first and then moved
// into the target all at once. The staged entries join what the target already
// holds; a staged file replaces a file of the same name. Until commit() succeeds
// the target stays as it was, and a staging folder that is not committed is
// removed with everything in it.
class StagedFolder
{
    Q_DECLARE_TR_FUNCTIONS(StagedFolder)
public:
    explicit StagedFolder(const QString &target);
    ~StagedFolder();

    // Creates the staging folder (and the target's missing parent folders, which
    // are removed again when nothing is committed).
    bool open();
    // Where the entries go before they are committed.
    QString path() const;
    // Moves every staged entry into the target; when one cannot be moved, those
    // moved before are put back and the target is as it was.
    bool commit();
    QString errorString() const { return m_error; }

private:
    struct Move
    {
        QString from;
        QString to;
    };

    // The renames that put the staged entries into the target; false when an entry
    // of the target is in the way.
    bool plan(const QString &relative, QList<Move> *moves);
    // The first staged file in the staged entry (the entry itself when it is a file).
    QString firstFileBelow(const QString &relative) const;
    bool fail(const QString &error);

    QString m_target;
    std::unique_ptr<QTemporaryDir> m_staging;
    QStringList m_createdParents; // innermost last
    bool m_committed = false;
    QString m_error;
};
