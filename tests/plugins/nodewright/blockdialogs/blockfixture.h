#pragma once

// A project with a string table and one open diagram, for the block-item tests:
// items are made inside the diagram's scene or, as the device configurator makes
// them, outside any scene over the same project.

#include "scenefixture.h"

#include "blockdialogs/childitem.h"
#include "blockdialogs/dialogformbuilder.h"
#include "blockdialogs/formguienabledisable.h"
#include "blockdialogs/mdialog.h"
#include "ui_geneldialogform.h" // generated beside each test that includes this file


#include "compiler/kvocompiler.h"
#include "database/registervartabledata.h"
#include "database/sqliteconnector.h"
#include "model/blocknomanager.h"
#include "model/gateconfigreader.h"
#include "records/blockrecords.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>

struct BlockProject
{
    static inline const QStringList Strings = {QStringLiteral("Start"), QStringLiteral("10.0.0.7 gateway"),
                                               QStringLiteral("Stop"), QStringLiteral("Alarm")};

    QTemporaryDir dir;
    SqliteConnector database;
    RecordingShell shell;
    DiagramFile document{&shell};
    std::unique_ptr<RegisterVarTableData> strings;

    BlockProject()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
        shell.setDocument(&document);
        database.setDatabaseName(dir.filePath(QStringLiteral("p.data")));
        database.open();
        strings = std::make_unique<RegisterVarTableData>(&database, tree());
        tree()->registerTable = strings.get();
        strings->createTables();
        strings->initVarTableModels();
        for (int i = 0; i < Strings.size(); ++i)
            strings->updateStringDatabaseColumn(1, Strings.at(i), i);
        strings->initVarTableModels();
        tree()->mainDeviceCode = 62; // a CPU with physical inputs to number
        numbers()->updateDeviceConfig(tree());
    }
    ~BlockProject() { tree()->registerTable = nullptr; }

    EditorScene *scene() { return shell.scene(); }
    ProjectDataTree *tree() { return document.projectTree(); }
    BlockNoManager *numbers() { return scene()->blockNoManager(); }

    // A new block of the type in the scene (owned by the scene).
    ChildItem *inScene(int type)
    {
        auto *item = new ChildItem(type, scene());
        scene()->addItem(item);
        return item;
    }
    // A record of the type with the category's defaults, as a loaded diagram holds it.
    static BlockLoadData_t *record(int type)
    {
        const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(type);
        auto *record = new BlockLoadData_t;
        record->blockCategory = gate ? gate->category : -1;
        quint16 *inputs = nullptr;
        quint16 *outputs = nullptr;
        KvoCompiler::initGateData(record->blockCategory, &record->fblock, &inputs, &outputs, false);
        record->setBlockType(type);
        return record;
    }
    // The same block outside any scene, over this project.
    std::unique_ptr<ChildItem> outside(int type)
    {
        return std::make_unique<ChildItem>(record(type), tree(), numbers());
    }
};

// The record bytes of an item.
inline QByteArray recordBytes(BaseItem *item)
{
    return QByteArray(reinterpret_cast<const char *>(item->fblock()),
                      BlockRecords::recordSize(item->loadData()->blockCategory));
}

inline QPushButton *dialogButton(ChildItem *item, QDialogButtonBox::StandardButton which)
{
    return item->form()->buttonBox->button(which);
}

// Deletions the dialog scheduled.
inline void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <typename T>
T *dialogField(ChildItem *item, const char *name)
{
    return item->builder() ? item->builder()->field<T>(QLatin1String(name)) : nullptr;
}
