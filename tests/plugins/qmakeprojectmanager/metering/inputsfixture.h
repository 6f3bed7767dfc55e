#pragma once

// The two input tables over a fresh database and a project tree whose one diagram
// holds the input blocks a test adds.

#include "database/sqliteconnector.h"
#include "metering/ainconfigtabledata.h"
#include "model/blockloaddata.h"
#include "model/gateconfigreader.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "records/blockrecords.h"

#include <QLoggingCategory>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// An input block of the type on the channel, added to the diagram.
inline BlockLoadData_t *addInputBlock(ProjectData *diagram, int type, int number, int channel)
{
    const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(type);
    auto *block = new BlockLoadData_t;
    block->blockCategory = gate->category;
    quint16 *inputs = nullptr;
    quint16 *outputs = nullptr;
    BlockRecords::initGateData(block->blockCategory, &block->fblock, &inputs, &outputs, false);
    block->setBlockType(type);
    block->setBlockNo(number);
    block->setInput(1, quint16(channel));
    diagram->addBlock(block);
    return block;
}

struct InputTables
{
    QTemporaryDir dir;
    SqliteConnector connector;
    ProjectDataTree tree;
    ProjectData *diagram = new ProjectData;
    std::unique_ptr<AinConfigTableData> analog;
    std::unique_ptr<AinConfigTableData> rtd;

    InputTables()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
        connector.setDatabaseName(dir.filePath(QStringLiteral("p.data")));
        connector.open();
        tree.insertKvoData(QStringLiteral("main.kvo"), diagram);
        analog = std::make_unique<AinConfigTableData>(&tree, &connector, false, nullptr);
        rtd = std::make_unique<AinConfigTableData>(&tree, &connector, true, nullptr);
        analog->createTables();
        rtd->createTables();
    }
    ~InputTables()
    {
        analog.reset();
        rtd.reset();
        tree.selfDestruct();
    }
    // An input block of the type on the channel, added to the diagram.
    BlockLoadData_t *addInput(int type, int number, int channel) { return addInputBlock(diagram, type, number, channel); }
    void removeInput(BlockLoadData_t *block)
    {
        diagram->removeBlock(block);
        delete block;
    }
    static QString cell(AinConfigTableData &t, int row, int column) { return t.tableModel()->item(row, column)->text(); }
    int stored(AinConfigTableData &t, const QString &sql)
    {
        QSqlQuery q(connector.database());
        return q.exec(sql.arg(t.tableName())) && q.next() ? q.value(0).toInt() : -99;
    }
};
