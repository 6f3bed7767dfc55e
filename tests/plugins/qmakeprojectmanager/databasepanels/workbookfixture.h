#pragma once

#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "userprompt/userprompt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

// Where write_workbook.py lives: beside this header (other test folders define it).
#ifndef LF_WORKBOOK_SCRIPTS
#define LF_WORKBOOK_SCRIPTS LF_TEST_DATA_DIR
#endif

// A project core with labelled blocks, and workbooks written by openpyxl.
struct WorkbookFixture
{
    // A sheet of one row. (Written as QJsonArray{QJsonArray{...}}, one compiler makes a
    // copy of the row, another a list holding it.)
    static QJsonArray oneRow(const QJsonArray &row)
    {
        QJsonArray rows;
        rows.append(row);
        return rows;
    }

    QTemporaryDir dir;
    std::unique_ptr<LumaflwProjectCore> core;
    ProjectData *diagram = nullptr;

    WorkbookFixture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
        core = std::make_unique<LumaflwProjectCore>(dir.filePath(QStringLiteral("p.kvopro")));
        diagram = new ProjectData;
        core->projectTree()->insertKvoData(QStringLiteral("main.kvo"), diagram);
        UserPrompt::startRecording();
        UserPrompt::clearRecorded();
        UserPrompt::setScriptedAnswer(QMessageBox::Ok);
    }
    ~WorkbookFixture()
    {
        core.reset();
        UserPrompt::stopRecording();
    }

    BlockLoadData_t *addBlock(int number, const QString &label, int type = 0, int category = 2)
    {
        auto *block = new BlockLoadData_t;
        block->blockCategory = category;
        block->setBlockNo(number);
        block->setBlockType(type);
        block->lineDescription = label;
        diagram->addBlock(block);
        return block;
    }

    // A child widget by object name; a missing one ends the test.
    template <class Widget>
    static Widget *child(const QObject *parent, const char *name)
    {
        auto *widget = parent->findChild<Widget *>(QLatin1String(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }

    // sheets: [[name, [[row 1], [row 2], ...]], ...]
    QString workbook(const QString &name, const QList<QJsonArray> &sheetList)
    {
        QJsonArray sheets;
        for (const QJsonArray &sheet : sheetList)
            sheets.append(sheet);
        const QString path = dir.filePath(name);
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(LF_WORKBOOK_SCRIPTS "/write_workbook.py"), path,
                      QString::fromUtf8(QJsonDocument(sheets).toJson(QJsonDocument::Compact))});
        if (!python.waitForFinished(60000) || python.exitCode() != 0)
            qWarning() << "openpyxl failed:" << python.readAllStandardError();
        return path;
    }

    // An MQTT workbook's four sheets: the given ones, the others with a heading row only.
    static QList<QJsonArray> withMqttSheets(QList<QJsonArray> sheets)
    {
        for (const char *name : {"TopicsPublish", "BlocksForTopicsPublish", "TopicsSubscribe",
                                 "BlocksForTopicsSubscribed"}) {
            const bool given = std::any_of(sheets.cbegin(), sheets.cend(), [name](const QJsonArray &sheet) {
                return sheet.at(0).toString() == QLatin1String(name);
            });
            if (!given)
                sheets.append(QJsonArray{QLatin1String(name), QJsonArray{QJsonArray{QStringLiteral("header")}}});
        }
        return sheets;
    }

    // What openpyxl reads from a workbook (see read_template.py).
    static QJsonObject readWorkbook(const QString &path)
    {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(LF_WORKBOOK_SCRIPTS "/read_template.py"), path});
        python.waitForFinished(60000);
        return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    }

    static QStringList warnings()
    {
        QStringList texts;
        // Message boxes only: run dialogs are recorded under their class.
        for (const UserPrompt::Record &record : UserPrompt::recorded())
            if (record.dialogClass.isEmpty())
                texts.append(record.text);
        return texts;
    }
};
