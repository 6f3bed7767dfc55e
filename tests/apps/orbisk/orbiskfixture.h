/*
 * Builds, in a temporary folder, the data file that the Orbisk tests open, and lets them look into
 * it. The constructor writes the diagrams and a project file under "ide", has LumaflwProjectCore
 * store them in a SQLite file, and copies that file to "orbisk", so the tests work on the copy. It
 * then starts the recording of prompts, with Ok as the scripted answer, and the destructor stops
 * it. The static SQL helpers take any path but share one connection name, so each closes its
 * connection before it returns.
 */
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
#include <QMap>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

struct OrbiskData
{
    QTemporaryDir dir;
    QString dataFile;

    // The diagram is "main.kvo"; further diagrams go beside it by name.
    explicit OrbiskData(const QString &name = QStringLiteral("plant"),
                        const QByteArray &diagram = CompileFixture::oneRungDiagram(),
                        const QMap<QString, QByteArray> &moreDiagrams = {})
    {
        QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
        const QString ide = dir.filePath(QStringLiteral("ide"));
        QDir().mkpath(ide);
        QMap<QString, QByteArray> diagrams = moreDiagrams;
        // Inserted last, so this diagram replaces a "main.kvo" that moreDiagrams may hold. The map
        // also sorts by name, which fixes the order of the KVO_FILES lines.
        diagrams.insert(QStringLiteral("main.kvo"), diagram);
        QByteArray projectFile;
        QStringList paths;
        for (auto it = diagrams.cbegin(); it != diagrams.cend(); ++it) {
            projectFile += "KVO_FILES += " + it.key().toUtf8() + '\n';
            write(ide + QLatin1Char('/') + it.key(), it.value());
            paths << ide + QLatin1Char('/') + it.key();
        }
        write(ide + QStringLiteral("/%1.kvopro").arg(name), projectFile);
        {
            // The core lives only in this block, so it is destroyed before its data file is
            // copied.
            LumaflwProjectCore core(ide + QStringLiteral("/%1.kvopro").arg(name));
            core.projectTree()->mainDeviceCode = CompileFixture::DefaultCpu;
            core.writeDeviceRows();
            core.syncProjectData(paths, {}, nullptr);
            core.archiver()->saveIntoSqliteDb();
        }
        // QFile::copy creates no folders, so the target folder must exist first.
        QDir().mkpath(dir.filePath(QStringLiteral("orbisk")));
        dataFile = dir.filePath(QStringLiteral("orbisk/%1.data").arg(name));
        QFile::copy(ide + QStringLiteral("/%1.data").arg(name), dataFile);
        UserPrompt::startRecording();
        // The recorder is static: a second fixture made within a test also clears what the first
        // one recorded.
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
    // Runs one statement on a data file through a connection of its own; the first
    // value of the first row.
    static QVariant onFile(const QString &path, const QString &sql)
    {
        // Stays an invalid QVariant when the statement fails or gives no row; toString() then
        // yields an empty string.
        QVariant value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(path);
            db.open();
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                value = query.value(0);
        }
        // The inner block has ended, so db and query are gone. Qt requires this: removing a
        // connection that is still in use makes it warn and leaves open queries unusable.
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        return value;
    }
    // Every table of a data file with all its rows, in a text that compares; empty
    // when the file is no database.
    static QStringList contents(const QString &path)
    {
        QStringList lines;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(path);
            // Opened for writing, SQLite would create a missing file; read-only, the open fails
            // and the list stays empty.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                QStringList tables = db.tables();
                // Sorted so that two files compare equal whatever order the driver lists their
                // tables in.
                tables.sort();
                for (const QString &table : qAsConst(tables)) {
                    lines << QStringLiteral("table ") + table;
                    QSqlQuery query(db);
                    query.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
                    while (query.next()) {
                        QStringList values;
                        for (int column = 0; column < query.record().count(); ++column)
                            values << query.value(column).toString();
                        // A row holding 1 and "a" becomes "1|a". NULL and empty text both come out
                        // as nothing between the bars.
                        lines << values.join(QLatin1Char('|'));
                    }
                }
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        return lines;
    }
    QString storedDiagram(const QString &diagram) const
    {
        // The name goes into the SQL as it is, so it must hold no single quote.
        return onFile(dataFile, QStringLiteral("SELECT file_data FROM kvofiles WHERE file_name = '%1'").arg(diagram))
            .toString();
    }
    static QStringList titles()
    {
        // One entry per prompt, in recorded order: the dialog class where there is one, otherwise
        // the title.
        QStringList texts;
        for (const UserPrompt::Record &record : UserPrompt::recorded())
            texts << (record.dialogClass.isEmpty() ? record.title : record.dialogClass);
        return texts;
    }
};
