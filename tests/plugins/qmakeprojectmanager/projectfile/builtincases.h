#pragma once

// Shared by the built-in function tests: reads the case files in builtins/ and
// evaluates one case's project file with this system's evaluator.
//
// Case file format:
//   == name            starts the cases of one function
//   -- title [qmake]   starts a case; [qmake] marks it for the comparison with qmake
//   plain lines        the project file test.pro (until the first ">>")
//   >> sub/file.pri    the following plain lines go into that file instead
//   => text            an expected message()/warning()/error() line ("MESSAGE: x"
//                      stands for "Project MESSAGE: x")
//   !> text            an expected handler message (evaluation error or warning)
//   ?> false           evaluateProFile() is expected to fail (error() was called)
// "%DIR%" in a file or an expectation stands for the case's temporary folder.

#include "projectfile/prodeadline.h"
#include "projectfile/profile.h"
#include "projectfile/profilecache.h"
#include "projectfile/profileevaluator.h"
#include "projectfile/profileglobals.h"
#include "projectfile/qmakehandler.h"
#include "projectfile/qmakeparser.h"
#include "projectfile/qmakevfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVector>

struct BuiltinCase
{
    QString function;
    QString title;
    bool compareWithQmake = false;
    QMap<QString, QString> files;   // relative name -> text; "test.pro" is the project
    QStringList expectedOutput;     // "Project MESSAGE: ..." lines
    QStringList expectedMessages;   // handler messages
    bool expectedResult = true;
};

inline QVector<BuiltinCase> readBuiltinCases(const QString &path, QString *errorText)
{
    QVector<BuiltinCase> cases;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *errorText = QStringLiteral("cannot open %1").arg(path);
        return cases;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QString function;
    QString currentFile;
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNo;
        if (line.startsWith(QLatin1String("== "))) {
            function = line.mid(3).trimmed();
            continue;
        }
        if (line.startsWith(QLatin1String("-- "))) {
            BuiltinCase c;
            c.function = function;
            c.title = line.mid(3).trimmed();
            if (c.title.endsWith(QLatin1String("[qmake]"))) {
                c.compareWithQmake = true;
                c.title.chop(7);
                c.title = c.title.trimmed();
            }
            cases.append(c);
            currentFile = QStringLiteral("test.pro");
            cases.last().files[currentFile] = QString();
            continue;
        }
        if (cases.isEmpty()) {
            if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('#'))) {
                *errorText = QStringLiteral("%1:%2: text before the first case").arg(path).arg(lineNo);
                return {};
            }
            continue;
        }
        BuiltinCase &c = cases.last();
        if (line.startsWith(QLatin1String(">> "))) {
            currentFile = line.mid(3).trimmed();
            c.files[currentFile] = QString();
        } else if (line.startsWith(QLatin1String("=> "))) {
            c.expectedOutput.append(QStringLiteral("Project ") + line.mid(3));
        } else if (line == QLatin1String("=>")) {
            c.expectedOutput.append(QStringLiteral("Project MESSAGE: "));
        } else if (line.startsWith(QLatin1String("!> "))) {
            c.expectedMessages.append(line.mid(3));
        } else if (line.startsWith(QLatin1String("?> "))) {
            c.expectedResult = line.mid(3).trimmed() != QLatin1String("false");
        } else {
            c.files[currentFile] += line + QLatin1Char('\n');
        }
    }
    return cases;
}

// Writes the case's files into dir ("%DIR%" replaced); false when one fails.
inline bool writeBuiltinCaseFiles(const BuiltinCase &c, const QString &dir, const QString &header = QString())
{
    for (auto it = c.files.constBegin(); it != c.files.constEnd(); ++it) {
        const QString path = dir + QLatin1Char('/') + it.key();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        QString text = it.value();
        text.replace(QLatin1String("%DIR%"), dir);
        if (it.key() == QLatin1String("test.pro"))
            text.prepend(header);
        const QByteArray bytes = text.toUtf8();
        if (f.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

class RecordingHandler : public QMakeHandler
{
public:
    void message(int type, const QString &text, const QString &fileName, int lineNo) override
    {
        Q_UNUSED(fileName)
        Q_UNUSED(lineNo)
        types.append(type);
        messages.append(text);
    }
    void fileMessage(const QString &text) override { output.append(text); }
    void aboutToEval(ProFile *, ProFile *, EvalFileType) override {}
    void doneWithEval(ProFile *) override {}

    QVector<int> types;
    QStringList messages;
    QStringList output;
};

// One evaluation with its own parser, cache, file system and handler. The
// evaluation's clock stands still: a case's result never depends on how fast
// the build runs (an instrumented one too).
class BuiltinRun
{
public:
    BuiltinRun()
        : parser(&cache, &vfs, &handler), evaluator(&globals, &parser, &vfs, &handler)
    {
        ProDeadline::setThreadClock(stillClock);
    }
    ~BuiltinRun() { ProDeadline::setThreadClock(nullptr); }
    static qint64 stillClock() { return 0; }

    bool evaluate(const QString &projectFile)
    {
        ProFile *pro = parser.parseFile(projectFile, QMakeParser::ParseCached);
        if (!pro)
            return false;
        const bool ok = evaluator.evaluateProFile(pro);
        pro->deref();
        return ok;
    }

    ProFileGlobals globals;
    QMakeVfs vfs;
    ProFileCache cache;
    RecordingHandler handler;
    QMakeParser parser;
    ProFileEvaluator evaluator;
};
