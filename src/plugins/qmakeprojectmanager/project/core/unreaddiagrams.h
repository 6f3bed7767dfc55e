#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// The diagrams a project lists that its last reading could not take, each with why:
// no such file, a folder in its place, a file that cannot be opened or holds no
// diagram. Nothing is built from the project while one is left. Each is said once
// when it is first met, and again in every refusal.
class UnreadDiagrams
{
    Q_DECLARE_TR_FUNCTIONS(UnreadDiagrams)
public:
    // Why the listed file read from path did not read, from the reader's error.
    static QString reasonFor(const QString &path, const QString &error);

    // What the last reading could not take, in list order: (file, why). The others read.
    void setUnread(const QVector<QPair<QString, QString>> &unread);
    bool isEmpty() const { return m_unread.isEmpty(); }
    QStringList files() const;
    // A line for each, naming the diagram as the project names it, why, and the way on.
    QStringList lines(const QString &projectFilePath) const;
    // The lines of those not said since they last read; they count as said now.
    QStringList takeUnsaid(const QString &projectFilePath);

private:
    QString line(const QString &projectFilePath, const QPair<QString, QString> &unread) const;

    QVector<QPair<QString, QString>> m_unread;
    // File -> why, as it was last said.
    QHash<QString, QString> m_said;
};
