#pragma once

// Data files of many large diagrams, prepared as the IDE prepares them.

#include "orbiskfixture.h"

#include "model/kvofileprocessor.h"
#include "model/projectdata.h"

#include <QBuffer>
#include <QSqlDatabase>
#include <QSqlQuery>

// A diagram of NOT gates in chains of ten, numbered from first; every adjustableEvery-th
// block (when not 0) is adjustable.
inline QByteArray diagramOf(int blocks, int first, int adjustableEvery = 0)
{
    ProjectData diagram;
    for (int i = 0; i < blocks; ++i) {
        BlockLoadData_t *block = CompileFixture::makeBlock(1, (first + i) % 3000, 100 * (i % 10), 100 * (i / 10));
        block->adjustable = adjustableEvery && (first + i) % adjustableEvery == 0;
        diagram.addBlock(block);
        if (i % 10)
            diagram.forceAddArrow((first + i - 1) % 3000, 0, (first + i) % 3000, 0);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    KvoFileProcessor::saveFileData(QStringLiteral("d.kvo"), &diagram, &buffer);
    diagram.erase();
    return buffer.data();
}

// The fixture's data file with `diagrams` diagrams of `blocks` blocks in place of its one.
struct LargeData : OrbiskData
{
    LargeData(int diagrams, int blocks, int adjustableEvery = 0, const QString &name = QStringLiteral("plant"))
        : OrbiskData(name)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
            db.setDatabaseName(dataFile);
            db.open();
            QSqlQuery query(db);
            query.exec(QStringLiteral("DELETE FROM kvofiles"));
            query.prepare(QStringLiteral("INSERT INTO kvofiles(file_name, file_data) VALUES (?, ?)"));
            for (int i = 0; i < diagrams; ++i) {
                query.addBindValue(QStringLiteral("d%1.kvo").arg(i));
                query.addBindValue(QString::fromUtf8(diagramOf(blocks, i * 90, adjustableEvery)));
                query.exec();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    }
};
