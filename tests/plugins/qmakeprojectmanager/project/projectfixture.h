#pragma once

#include "project/lumaflowmanager.h"
#include "project/lumaflwproject.h"
#include "project/qmakeprofilenode.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

// A project folder made from a map of relative path -> contents, and projects opened
// from it without the IDE's settings.
class ProjectFixture
{
public:
    QString write(const QString &relativePath, const QByteArray &contents = QByteArray("x"))
    {
        const QString path = m_dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qWarning("cannot write %s", qPrintable(path));
        file.write(contents);
        return QDir::cleanPath(path);
    }
    QString path(const QString &relativePath = QString()) const
    {
        return relativePath.isEmpty() ? m_dir.path() : QDir::cleanPath(m_dir.filePath(relativePath));
    }
    // Opens the project file as the host would and waits for its first evaluation.
    LumaflwProject *open(const QString &relativePath)
    {
        QString error;
        auto *project = static_cast<LumaflwProject *>(manager.openProject(path(relativePath), &error));
        if (project) {
            project->openRootNode();
            waitUntilOpened(project);
        }
        return project;
    }
    // The first evaluation runs in the worker pool: true once its result has arrived.
    static bool waitUntilOpened(LumaflwProject *project)
    {
        return QTest::qWaitFor([project] { return !project->isOpening(); }, 20000);
    }
    // Every evaluation runs in the worker pool: true once none is running or waiting.
    static bool waitUntilEvaluated(LumaflwProject *project)
    {
        return QTest::qWaitFor([project] { return project->updateState() == LumaflwProject::Evaluated; }, 20000);
    }

    LumaflowManager manager;

private:
    QTemporaryDir m_dir;
};
