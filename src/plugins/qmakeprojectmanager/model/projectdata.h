#pragma once

#include "model/arrowloaddata.h"
#include "model/blockgrouprectloaddata.h"
#include "model/blockloaddata.h"
#include "model/keptitemloaddata.h"
#include "model/libioconnectorloaddata.h"
#include "model/llabelloaddata.h"
#include "model/sceneloaddata.h"
#include "model/textitemloaddata.h"
#include "records/psettingstype0.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QVariant>

#include <vector>

// Key of a block search.
enum BlockProperty {
    BLOCK_NO = 0,        // block number
    MODBUS_ADDRESS = 1,  // Modbus register address of the block number
    BLOCK_NAME = 2,      // customBlockName (project model only)
    LINE_LABEL = 3,      // lineDescription
    OUTPUT_NO = 4        // a number one of the block's outputs occupies (project model only)
};

// One diagram (".kvo" program page or ".skvo" block pack) in memory. The model
// owns the records in its lists, but only erase() deletes them.
class ProjectData : public QObject
{
    Q_OBJECT

public:
    QList<ArrowLoadData_t *> arrows;
    QList<LLabelLoadData_t *> lineLabels;
    QList<BlockLoadData_t *> blockPacks;
    QList<LibIOConnectorLoadData_t *> libConnectors;
    QList<TextItemLoadData_t *> textItems;
    QList<BlockGroupRectLoadData_t *> groupRects;
    SceneLoadData_t *scene = nullptr;
    bool isSaved = true;
    QList<int> deviceCodes;
    QList<BlockLoadData_t *> blocks;
    // What the file holds that this version cannot make: written back as read.
    QList<KeptItemLoadData_t *> keptItems;
    // Elements of the document and of its item list that this version does not read.
    KeptElements keptRootElements;
    KeptElements keptListElements;
    pSettingsType0_t parameters;
    // A block-pack model: the bytes of the pack file it was parsed from.
    QByteArray packSource;

    ProjectData();
    ProjectData(const ProjectData &other);
    ~ProjectData() override;
    ProjectData &operator=(const ProjectData &) = delete;

    QList<BlockLoadData_t *> *getBlocks() { return &blocks; }
    void addBlock(BlockLoadData_t *block);
    void insertBlock(int position, BlockLoadData_t *block);
    void removeBlock(BlockLoadData_t *block);
    void removeBlockPack(BlockLoadData_t *block);
    BlockLoadData_t *getBlock(int number);
    BlockLoadData_t *getBlock(BlockProperty key, const QVariant &value, Qt::MatchFlag flags);
    void replaceBlockInputs(int oldNumber, int newNumber);

    ArrowLoadData_t *forceAddArrow(int startBlock, int outputIndex, int endBlock, int inputIndex);
    bool arrowExists(int value, int blockNumber) const;
    // Input values that no link stands for (unconnected, constants, system values).
    static bool isFixedSource(int value);
    void removeConductorConnection(int startBlock, int outputIndex, int endBlock, int inputIndex);
    void replaceConductorConnection(int oldNumber, int newNumber, int kept);
    void replaceConductorStarts(int oldNumber, int newNumber, int endBlock);

    void removeLineLabel(LLabelLoadData_t *label);
    void removeTextItem(TextItemLoadData_t *text);
    void removeBgroupItems(BlockGroupRectLoadData_t *group);

    bool blockHasError(BlockLoadData_t *block) const;
    QList<BlockLoadData_t *> checkForBlockNoError() const;
    QList<int> checkForCopyPasteError() const;
    // The blocks whose line label (case ignored) another block carries too. A block that
    // packInstanceOf gives a pack instance for meets only the blocks of its own instance;
    // the blocks outside any pack meet only each other.
    QList<BlockLoadData_t *> checkForDublicateLineLabels(
        const QHash<const BlockLoadData_t *, QString> &packInstanceOf = {}) const;
    // Unconnects every connected input that no link ends at; a block is listed once per
    // input repaired.
    QList<int> fixLoopBackError();
    QList<int> checkLoop(BlockLoadData_t *block);
    void traverseBlock(BlockLoadData_t *block, int key, QMap<int, std::vector<int>> &paths,
                       std::vector<int> &done, QList<int> &visited);
    void checkForLoopBack(QMap<int, std::vector<int>> &map);
    void levelOrder(BlockLoadData_t *block, QMap<int, std::vector<int>> &map);

    // A pin of a block pack: the inner block and its input or output index, and the
    // connection of the pack's connector that the pin stands for.
    struct PackPin
    {
        BlockLoadData_t *block = nullptr;
        int index = 0;
        int connection = 0;
    };
    // The pins this block-pack model offers, one for each link from its input connector
    // (inputs) or into its output connector, in the order a placed pack shows them (the
    // last link found is pin 0). A link to a block or pin the model lacks gives none.
    QList<PackPin> packPins(bool inputs);
    // The pin of pins that a link's pack end stands for: the one of its connection (the
    // one at index when several share it); an end without a connection, the one at
    // index. -1 when there is none.
    static int pinOf(const QList<PackPin> &pins, qint32 connection, quint32 index);
    // Binds a link's pack end to pins: its pin index follows its connection (GonePin
    // when the pack no longer gives it); an end without a connection takes that of the
    // pin at its index, once.
    static void bindPackEnd(const QList<PackPin> &pins, qint32 *connection, quint32 *index);

    bool equals(const ProjectData &other) const;
    void clear();
    void erase();

    // Block numbers are changed in place by the numbering and the editor; whoever
    // does so outside this class, or puts another block in an entry of `blocks`,
    // calls this so the number index is made again.
    static void noteBlockNumbersChanged();

signals:
    void blockAddedToProject(int blockNo);
    void blockRemovedFromProject(int blockNo);
    void blockUpdatedOnProject();

private:
    void checkLoopInto(BlockLoadData_t *block, QList<int> &result, QSet<BlockLoadData_t *> &onPath);
    BlockLoadData_t *indexedBlock(int number);
    bool indexIsCurrent() const;
    void noteIndexedList();
    void rebuildIndex();

    // number -> position of the first block with it in `blocks`
    QHash<int, int> m_index;
    quint64 m_indexGeneration = ~quint64(0);
    int m_indexSize = -1;
    const void *m_indexData = nullptr;
};
