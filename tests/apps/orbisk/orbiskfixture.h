#pragma once

// A project prepared for Orbisk by the IDE's own code: a project file and a diagram,
// opened by the host-free core, its diagram texts stored in kvofiles, the data file
// copied into a folder of its own.

#include "compiler/compilefixture.h"

#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectarchiver.h"
#include "userprompt/userprompt.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

struct OrbiskData
{
    QTemporaryDir dir;
    QString dataFile;

    explicit OrbiskData(const QString &name = QStringLiteral("plant"),
                        const QByteArray &diagram = CompileFixture::oneRungDiagram())
    {
        QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
        const QString ide = dir.filePath(QStringLiteral("ide"));
        QDir().mkpath(ide);
        write(ide + QStringLiteral("/%1.kvopro").arg(name), "KVO_FILES += main.kvo\n");
        write(ide + QStringLiteral("/main.kvo"), diagram);
        {
            LumaflwProjectCore core(ide + QStringLiteral("/%1.kvopro").arg(name));
            core.projectTree()->mainDeviceCode = CompileFixture::DefaultCpu;
            core.writeDeviceRows();
            core.syncProjectData({ide + QStringLiteral("/main.kvo")}, {}, nullptr);
            core.archiver()->saveIntoSqliteDb();
        }
        QDir().mkpath(dir.filePath(QStringLiteral("orbisk")));
        dataFile = dir.filePath(QStringLiteral("orbisk/%1.data").arg(name));
        QFile::copy(ide + QStringLiteral("/%1.data").arg(name), dataFile);
        UserPrompt::startRecording();
        UserPrompt::clearRecorded();
        UserPrompt::setScriptedAnswer(QMessageBox::Ok);
    }
    ~OrbiskData() { UserPrompt::stopRecording(); }

    static void write(const QString &path, const QByteArray &contents)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
    }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    static QStringList titles()
    {
        QStringList texts;
        for (const UserPrompt::Record &record : UserPrompt::recorded())
            texts << (record.dialogClass.isEmpty() ? record.title : record.dialogClass);
        return texts;
    }
};
