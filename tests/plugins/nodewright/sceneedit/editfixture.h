/*
 * Builds and checks diagrams for the edit tests. EditDiagram ties a shell, a document and a model
 * together; its helpers push a command on the undo stack and return the item the command made, so
 * a test can undo what it set up. inconsistencies() then walks the scene and compares it with the
 * model lists and the reserved numbers. The free functions prepare surroundings: single block
 * records, a pack file in a library folder, and automatic answers to dialogs.
 */
#pragma once

// One open diagram with its model in a private project tree, edited through the
// undo commands as the editor edits it, and a check that scene, model and block
// numbering agree.

#include "scenefixture.h"

#include "sceneedit/addblockcommands.h"
#include "sceneedit/additemcommands.h"
#include "sceneedit/clipboardactions.h"
#include "sceneedit/deletecommand.h"
#include "sceneedit/gateclipboard.h"
#include "sceneedit/itemcreator.h"

#include "blockdialogs/childitem.h"
#include "model/arrowloaddata.h"
#include "model/blocknomanager.h"
#include "model/gateconfigreader.h"
#include "model/llabelloaddata.h"
#include "model/sceneloaddata.h"
#include "records/blockrecords.h"
#include "model/kvofileprocessor.h"
#include "model/libioconnectorloaddata.h"
#include "model/programsettings.h"
#include "scene/arrow.h"
#include "scene/blockgrouprectwidget.h"
#include "scene/blockpackblock.h"
#include "scene/connectionwidget.h"
#include "scene/contactcoilwidget.h"
#include "scene/libraryioconnector.h"
#include "scene/linelabelwidget.h"
#include "scene/textitem.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QUndoStack>

namespace Gate {
// Type numbers as the gate configuration knows them: record() looks up the category by type, and
// addBlock() hands the type to AddCommand.
constexpr int And = 5;
constexpr int Or = 2;
constexpr int WordRegister = 11;
constexpr int SmsReceiver = 9;
constexpr int StringManipulation = 73;
constexpr int CustomGate = 105;
} // namespace Gate

// Records as a diagram file gives them: the category's defaults, a number and a place.
namespace BlockProjectRecords {
inline BlockLoadData_t *record(int type, int number, int x = 0, int y = 0)
{
    // The caller gets a new record and has to give it to a model or delete it. A type the
    // configuration does not know gets category -1.
    const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(type);
    auto *record = new BlockLoadData_t;
    record->blockCategory = gate ? gate->category : -1;
    quint16 *inputs = nullptr;
    quint16 *outputs = nullptr;
    // The defaults go in before the type, number and place, so they cannot overwrite them. The
    // call also wants the two pointers, which are not used afterwards.
    BlockRecords::initGateData(record->blockCategory, &record->fblock, &inputs, &outputs, false);
    record->setBlockType(type);
    record->setBlockNo(number);
    record->localBlockNo = 0;
    record->itemPosX = x;
    record->itemPosY = y;
    return record;
}
} // namespace BlockProjectRecords

struct EditDiagram
{
    // Declared before the document, which gets its address. Members are destroyed in reverse, so
    // the document goes first.
    RecordingShell shell;
    DiagramFile document{&shell};
    // The constructor enters it in the project tree; it is not deleted here.
    ProjectData *data;

    // A diagram with the given model (read from a file), or an empty one.
    explicit EditDiagram(ProjectData *model = nullptr, const QString &name = QStringLiteral("main.kvo"))
        : data(model ? model : new ProjectData)
    {
        QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
        shell.setDocument(&document);
        // A new model, or one read without a scene record, gets an empty one before it enters the
        // tree.
        if (!data->scene)
            data->scene = new SceneLoadData_t;
        tree()->insertKvoData(name, data);
        document.setProjectData(data);
        tree()->mainDeviceCode = 62;
        // As a project does: the numbering holds the numbers of the diagrams it has.
        numbers()->init(tree());
    }
    ~EditDiagram()
    {
        // Items go while the document they ask about is still there.
        scene()->clear();
    }

    EditorScene *scene() { return shell.scene(); }
    ProjectDataTree *tree() { return document.projectTree(); }
    BlockNoManager *numbers() { return scene()->blockNoManager(); }
    QUndoStack *stack() { return document.undoStack(); }

    ChildItem *addBlock(int type, const QPointF &at = QPointF(100, 100))
    {
        // push() runs the command at once, so the item exists when it is asked for on the next
        // line. From then on the stack owns the command; the other helpers work the same way.
        auto *command = new AddCommand(type, at, scene(), false);
        stack()->push(command);
        return command->item();
    }
    Arrow *link(BaseItem *from, int output, BaseItem *to, int input)
    {
        auto *command = new AddLineCommand(from->outputPort(output), to->inputPort(input), scene());
        stack()->push(command);
        return command->arrow();
    }
    LineLabelWidget *label(BaseItem *block, const QPointF &at)
    {
        // The reference is set after the push and so is no undo step of its own. With a null block
        // the label stays unbound.
        auto *command = new AddLineLabelCommand(at, scene(), true, false);
        stack()->push(command);
        LineLabelWidget *label = command->label();
        label->setReference(block ? block->loadData() : nullptr);
        return label;
    }
    TextItem *note(const QPointF &at, const QString &text)
    {
        auto *command = new AddTextCommand(at, scene(), text);
        stack()->push(command);
        return command->note();
    }
    BlockGroupRectWidget *group(const QRectF &rect)
    {
        // The command takes two corners, not a size: QRectF(100, 100, 200, 120) is passed as 100,
        // 100, 300, 220.
        auto *command = new AddBGroupRectCommand(rect.left(), rect.top(), rect.right(), rect.bottom(), scene(), true);
        stack()->push(command);
        return command->group();
    }
    void select(const QList<QGraphicsItem *> &items)
    {
        scene()->clearSelection();
        for (QGraphicsItem *item : items)
            item->setSelected(true);
    }
    template <typename T>
    QList<T *> itemsOfType(int type)
    {
        // The cast is not checked, so the caller has to name a T that fits the items with this
        // type number.
        QList<T *> found;
        for (QGraphicsItem *item : scene()->items())
            if (item->type() == type)
                found.append(static_cast<T *>(item));
        return found;
    }
};

// Scene items, model lists and block numbering in step; empty when they agree.
inline QStringList inconsistencies(EditDiagram &d)
{
    QStringList problems;
    // Records are compared by address, not by content. The lists come by value, so sorting them
    // leaves the order in the model alone, and a record listed twice on one side shows up as a
    // difference.
    const auto compare = [&problems](const char *what, QList<const void *> scene, QList<const void *> model) {
        std::sort(scene.begin(), scene.end());
        std::sort(model.begin(), model.end());
        if (scene != model)
            problems << QStringLiteral("%1: %2 in the scene, %3 in the model").arg(what).arg(scene.size()).arg(model.size());
    };
    const auto records = [](const auto &list) {
        QList<const void *> out;
        for (const auto *record : list)
            out << record;
        return out;
    };
    QList<const void *> blocks;
    QHash<int, int> perType;
    // Blocks and contacts or coils share one block list in the model, so both item types are
    // gathered before it is compared.
    for (BaseItem *block : d.itemsOfType<BaseItem>(ItemType::Block) + d.itemsOfType<BaseItem>(ItemType::ContactCoil)) {
        blocks << block->loadData();
        ++perType[block->blockType()];
        if (!d.numbers()->checkBlockNo(block->blockNo()))
            problems << QStringLiteral("block %1 is not reserved").arg(block->blockNo());
        if (!d.numbers()->listForBlockType(block->blockType())->contains(block->localBlockNo()))
            problems << QStringLiteral("local number %1 of block %2 is not reserved").arg(block->localBlockNo()).arg(block->blockNo());
    }
    // The loop above finds numbers that are missing, while comparing sizes finds those left over:
    // two blocks of a type with three local numbers reserved is a problem. It covers the types
    // that have a block in the scene.
    for (auto it = perType.cbegin(); it != perType.cend(); ++it)
        if (d.numbers()->listForBlockType(it.key())->size() != it.value())
            problems << QStringLiteral("type %1: %2 local numbers for %3 blocks")
                            .arg(it.key())
                            .arg(d.numbers()->listForBlockType(it.key())->size())
                            .arg(it.value());
    compare("blocks", blocks, records(d.data->blocks));
    QList<const void *> links;
    for (Arrow *link : d.itemsOfType<Arrow>(ItemType::Link))
        links << link->loadData();
    compare("links", links, records(d.data->arrows));
    QList<const void *> labels;
    for (LineLabelWidget *label : d.itemsOfType<LineLabelWidget>(ItemType::LineLabel))
        labels << label->loadData();
    compare("labels", labels, records(d.data->lineLabels));
    QList<const void *> notes;
    for (TextItem *note : d.itemsOfType<TextItem>(ItemType::Note))
        notes << note->loadData();
    compare("notes", notes, records(d.data->textItems));
    QList<const void *> groups;
    for (BlockGroupRectWidget *group : d.itemsOfType<BlockGroupRectWidget>(ItemType::BlockGroup))
        groups << group->loadData();
    compare("groups", groups, records(d.data->groupRects));
    return problems;
}

// A one-input, one-output pack of a single OR block.
inline bool writePack(const QString &path)
{
    ProjectData data;
    BlockLoadData_t *inner = BlockProjectRecords::record(Gate::Or, 100);
    data.addBlock(inner);
    // Connector type 0 gets the number 65000 and type 1 gets 65001, and the arrows below name
    // their ends by these: 65000 to 100, then 100 to 65001. Of the eight connections of a
    // connector only the first is marked connected, which makes the pack one input and one output
    // wide.
    for (int type = 0; type < 2; ++type) {
        auto *connector = new LibIOConnectorLoadData_t;
        connector->connectorType = type;
        connector->blockType = 65000 + type;
        for (int i = 0; i < 8; ++i) {
            connector->connectionNames.append(QStringLiteral("C%1").arg(i));
            connector->connectedFlags.append(i == 0);
        }
        data.libConnectors.append(connector);
    }
    auto *in = new ArrowLoadData_t;
    in->startItemNo = 65000;
    in->endItemNo = 100;
    auto *out = new ArrowLoadData_t;
    out->startItemNo = 100;
    out->endItemNo = 65001;
    data.arrows << in << out;
    // Saving reads the records, so it comes before erase(). The result is kept so that the model
    // is erased after a failed save too.
    const bool ok = KvoFileProcessor::saveFileData(path, &data);
    data.erase();
    return ok;
}

// A "lib" folder in dir holding valve.skvo (see writePack), made the folder packs are
// read from.
inline bool makeValvePackFolder(const QString &dir)
{
    if (!QDir(dir).mkpath(QStringLiteral("lib")))
        return false;
    // The setting lives in a shared instance and stays after this call, so a later test may still
    // find this folder set.
    ProgramSettings::instance()->setCurrentProjectLibDir(dir + QStringLiteral("/lib"));
    return writePack(dir + QStringLiteral("/lib/valve.skvo"));
}

// Answers the group dialog a new group opens with OK.
inline void acceptGroupDialogs()
{
    UserPrompt::startRecording();
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        // Clicking OK lets the dialog do its own work on acceptance; the returned code reports the
        // same outcome.
        if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
            buttons->button(QDialogButtonBox::Ok)->click();
        return int(QDialog::Accepted);
    });
}
