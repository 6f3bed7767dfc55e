#pragma once

#include "compiler/compilableproject.h"
#include "database/registervartabledata.h"
#include "database/sqliteconnector.h"
#include "model/blockloaddata.h"
#include "model/blocknomanager.h"
#include "model/deviceconfigreader.h"
#include "model/gateconfigreader.h"
#include "model/genericgatedata.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "records/blockrecords.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <memory>

// A project built in memory: diagrams, blocks and links made by hand, a project
// database in a temporary folder, and the project file path the compiler derives
// the block description file from.
class CompileFixture : public CompilableProject
{
public:
    static constexpr int DefaultCpu = 62;

    // The CPU models the catalogue offers, in code order; with fixtureFirst, the
    // fixture's own CPU leads them.
    static QList<int> catalogueCpus(bool fixtureFirst = false)
    {
        QList<int> cpus;
        if (fixtureFirst)
            cpus << DefaultCpu;
        const QMap<int, pProductFeature_t *> catalogue = DeviceConfigReader::instance()->getGlobalDeviceFeatures();
        for (auto it = catalogue.cbegin(); it != catalogue.cend(); ++it)
            if (DeviceConfigReader::isMainDevice(it.value()))
                cpus << it.key();
        return cpus;
    }

    CompileFixture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
        m_connector.reset(new SqliteConnector);
        m_connector->setDatabaseName(m_dir.filePath(QStringLiteral("plant.data")));
        m_connector->open();
        m_tree = new ProjectDataTree;
        m_tree->mainDeviceCode = DefaultCpu;
        m_registers = new RegisterVarTableData(m_connector.get(), m_tree);
        m_registers->createTables();
        m_tree->registerTable = m_registers;
    }

    ~CompileFixture() override
    {
        m_tree->selfDestruct();
        delete m_tree;
        m_connector.reset();
    }

    ProjectDataTree *projectTree() const override { return m_tree; }
    BlockNoManager *blockNumberManager() const override { return const_cast<BlockNoManager *>(&m_numbers); }
    QString projectFilePath() const override { return m_dir.filePath(QStringLiteral("plant.kvopro")); }
    QString folder() const { return m_dir.path(); }
    RegisterVarTableData *registers() const { return m_registers; }

    ProjectData *diagram(const QString &name)
    {
        if (ProjectData *existing = m_tree->getData(name))
            return existing;
        auto *model = new ProjectData;
        m_tree->insertKvoData(name, model);
        return model;
    }

    static BlockLoadData_t *makeBlock(int fbdType, int number, int x = 0, int y = 0)
    {
        const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(fbdType);
        auto *block = new BlockLoadData_t;
        block->blockCategory = gate->category;
        block->outputType = gate->outputType;
        quint16 *inputs = nullptr;
        quint16 *outputs = nullptr;
        BlockRecords::initGateData(block->blockCategory, &block->fblock, &inputs, &outputs, false);
        block->setBlockType(fbdType);
        block->setBlockNo(number);
        block->itemPosX = x;
        block->itemPosY = y;
        return block;
    }

    BlockLoadData_t *addBlock(const QString &diagramName, int fbdType, int number, int x = 0, int y = 0)
    {
        BlockLoadData_t *block = makeBlock(fbdType, number, x, y);
        diagram(diagramName)->addBlock(block);
        return block;
    }

    // A ladder contact (1, 3) or coil (2, 4) on the given block, fed by predecessors.
    BlockLoadData_t *addContactCoil(const QString &diagramName, int number, int kind, int target,
                                    const QList<int> &predecessors, int x, int y)
    {
        BlockLoadData_t *element = addBlock(diagramName, 134, number, x, y);
        element->contactCoilType = kind;
        element->ccBlockNumber = target;
        element->ccInputs = predecessors;
        return element;
    }

    // A block as the editor makes it: record defaults, then its number through the
    // numbering (which fills the output slots).
    BlockLoadData_t *addNumberedBlock(const QString &diagramName, int fbdType, int number)
    {
        BlockLoadData_t *block = makeBlock(fbdType, 0);
        m_numbers.setBlockNo(block, number);
        diagram(diagramName)->addBlock(block);
        return block;
    }

    void link(const QString &diagramName, int start, int startIndex, int end, int endIndex)
    {
        diagram(diagramName)->forceAddArrow(start, startIndex, end, endIndex);
    }

    // The text of a one-rung ladder diagram: input 5 through a contact (100) to a
    // coil (101) on output 40.
    static QByteArray oneRungDiagram()
    {
        ProjectData diagram;
        diagram.addBlock(makeBlock(28, 5));
        diagram.addBlock(makeBlock(29, 40));
        BlockLoadData_t *contact = makeBlock(134, 100, 125, 10);
        contact->contactCoilType = 1;
        contact->ccBlockNumber = 5;
        contact->ccInputs = {0xFFFE};
        diagram.addBlock(contact);
        BlockLoadData_t *coil = makeBlock(134, 101, 225, 10);
        coil->contactCoilType = 2;
        coil->ccBlockNumber = 40;
        coil->ccInputs = {100};
        diagram.addBlock(coil);
        diagram.forceAddArrow(100, 0, 101, 0);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        KvoFileProcessor::saveFileData(QStringLiteral("main.kvo"), &diagram, &buffer);
        diagram.erase();
        return buffer.data();
    }

    // The text of a ladder diagram whose rung joins seventeen contacts (200-216) on input 5
    // into one coil (101) on output 40: more than one gate of the simulator can take.
    static QByteArray tooWideRungDiagram()
    {
        ProjectData diagram;
        diagram.addBlock(makeBlock(28, 5));
        diagram.addBlock(makeBlock(29, 40));
        QList<int> predecessors;
        for (int i = 0; i < 17; ++i) {
            BlockLoadData_t *contact = makeBlock(134, 200 + i, 125, 180 * i + 10);
            contact->contactCoilType = 1;
            contact->ccBlockNumber = 5;
            contact->ccInputs = {0xFFFE};
            diagram.addBlock(contact);
            predecessors.append(200 + i);
        }
        BlockLoadData_t *coil = makeBlock(134, 101, 225, 10);
        coil->contactCoilType = 2;
        coil->ccBlockNumber = 40;
        coil->ccInputs = predecessors;
        diagram.addBlock(coil);
        for (int predecessor : predecessors)
            diagram.forceAddArrow(predecessor, 0, 101, 0);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        KvoFileProcessor::saveFileData(QStringLiteral("rungs.kvo"), &diagram, &buffer);
        diagram.erase();
        return buffer.data();
    }

    // Registers every block number with the numbering, as opening a project does.
    void initNumbers() { m_numbers.init(m_tree); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SqliteConnector> m_connector;
    ProjectDataTree *m_tree = nullptr;
    RegisterVarTableData *m_registers = nullptr;
    BlockNoManager m_numbers;
};

