#pragma once

#include "model/keptelement.h"
#include "records/fblock.h"

#include <QList>
#include <QString>
#include <QVariant>

class BaseItem;

// One block of a diagram in memory. Owns its compiled record (fblock) and
// keeps two views into it (inputs, outputs). The block number, the fbd type
// and the option word live in the compiled record.
struct BlockLoadData_t
{
    struct AinConfig
    {
        quint16 meanSize = 128;
        quint8 options = 0;
        quint8 offset = 0;
        float alfa = 0.0f; // 0.0: the block carries no analogue settings
    };

    FBlock_t *fblock = nullptr;
    qint32 lcdMenuDurum = 0;
    AinConfig ainConfig;
    QString blockText;
    QString customBlockName;
    QString itemName;
    QString notes;
    QString lineDescription;
    QString subRoutineName;
    bool adjustable = false;
    qint32 outputType = -1;       // Category::IOType
    QVariant onlineValue = QVariant(0);
    qint32 onlineToggle = 0;      // 0, then 2, 1, 2, ... per received value
    qint32 contactCoilType = 0;
    qint32 ccBlockNumber = -1;
    QList<qint32> ccInputs;
    qint32 localBlockNo = -1;
    qint32 blockCategory = -1;    // Category::BlockCategory
    qint32 itemPosX = 0;
    qint32 itemPosY = 0;
    // What the file held in the block's item that this version does not read.
    KeptElements keptElements;
    BaseItem *baseItem = nullptr; // the editor's item; not owned
    bool viewsReady = false;
    quint16 *inputs = nullptr;
    quint16 *outputs = nullptr;

    BlockLoadData_t() = default;
    // Deep copy: own compiled record, no editor item, not adjustable, views unbound.
    BlockLoadData_t(const BlockLoadData_t &other);
    BlockLoadData_t &operator=(const BlockLoadData_t &) = delete;
    ~BlockLoadData_t();

    // The name the block goes by: its own, else its gate's short name followed by its
    // local number, as a new block is named. Derived, never stored: a block its file
    // left unnamed is saved unnamed.
    QString shownName() const;
    // The text of the file's "ItemName": the block's own name, else what the file held there.
    QString storedItemName() const;

    // -1 while the block has no compiled record.
    int blockNo() const;
    void setBlockNo(int number);
    int blockType() const;
    void setBlockType(int type);

    // Slot index counts from 0. Reading a slot of a block without record, or
    // outside the category's slots, gives 0xFFFF (unconnected). Setting a slot
    // creates the compiled record of the category first when there is none.
    quint16 getInput(int index);
    quint16 getOutput(int index);
    void setInput(int index, quint16 value);
    void setOutput(int index, quint16 value);

    // Binds inputs/outputs to the existing compiled record; never allocates.
    // Returns whether the views are bound.
    bool init();

    // Option bits 0-15; other bit numbers read false and change nothing.
    bool getBit(int n) const;
    void setBit(int n, bool on);
    // Analogue configuration bits 0-7; others read false and change nothing.
    bool analogconf_getBit(int n) const;
    void analogconf_setBit(int n, bool on);

    BaseItem *getBaseItem() const { return baseItem; }

    // Stores a value received in online mode and flips onlineToggle (2, 1, 2, ...).
    void setOnlineValue(const QVariant &value);

private:
    // Creates the category's compiled record when there is none, then binds the views.
    bool ensureRecord();
    int inputSlotCount() const;
    int outputSlotCount() const;
};
