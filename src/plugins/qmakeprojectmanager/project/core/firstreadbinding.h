#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class LumaflwProjectCore;
class PackFileReading;
class ProjectData;

// An older diagram's links to block packs name no connection, only pin positions. When
// the project first reads such a file, the links take the connections their pins give
// in the packs as they are then, and the file is written with them (said in the Output
// pane), so that a later change of a pack cannot move them.
class FirstReadBinding : public QObject
{
    Q_OBJECT
public:
    explicit FirstReadBinding(LumaflwProjectCore *project);

    // Told before (true) and after (false) a diagram file is written here.
    void setFileWriting(const std::function<void(const QString &path, bool before)> &writing)
    {
        m_fileWriting = writing;
    }

    // A diagram file whose links name no connection of their packs is written with the
    // ones their pins give (against the packs it was first bound against, where that
    // save failed before, else the pack files as packs reads them), said in the Output
    // pane; the diagram read from it, when given, is the one bound. Whether the file was
    // written.
    bool saveBindings(const QString &path, ProjectData *diagram, PackFileReading &packs);
    bool saveBindings(const QString &path, PackFileReading &packs);
    // Files whose bindings could not be saved are tried again; a line for each that
    // still cannot be: such a file is not built until it is saved with them.
    QStringList unsavedBindingRefusals();

    // The end of the line that tells of a file saved with its links' connections: that
    // nothing else in it is changed only when the file at path holds what it held
    // before (was) but for those, element for element.
    static QString restOfTheFile(const QByteArray &was, const QString &path);
    // The file's bytes; empty when it cannot be read.
    static QByteArray fileBytes(const QString &path);

private:
    // Diagram files whose links could not be saved with the connections their pins gave:
    // the file's SHA-1 then, the pack files (path -> bytes) they were bound against, and
    // why the last save failed.
    struct Unsaved
    {
        QByteArray diagram;
        QHash<QString, QByteArray> packs;
        QString error;
    };
    // What a file that could not be saved was bound against, in this session or (kept in
    // the project's settings) an earlier one; null when nothing is held for the file as
    // it is now.
    const Unsaved *unsavedFor(const QString &path);
    void holdUnsaved(const QString &path, const Unsaved &unsaved);
    void dropUnsaved(const QString &path);
    QString settingsKey(const QString &path) const;

    LumaflwProjectCore *m_project;
    std::function<void(const QString &, bool)> m_fileWriting;
    QHash<QString, Unsaved> m_unsavedBindings;
};
