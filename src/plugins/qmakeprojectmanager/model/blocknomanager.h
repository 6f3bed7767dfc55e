#pragma once

#include "model/category.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

struct BlockLoadData_t;
class ProjectData;
class ProjectDataTree;
class ProjectDeviceConfiguration;

// Hands out block numbers by value kind and local numbers by fbd type for one
// project, and knows how many blocks of each type the project's devices allow.
// Each kind's numbers are kept as offsets from the kind's base in insertion order
// (entries may repeat); a count per offset answers "in use?" in constant time.
class BlockNoManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int kGateTypeCount = 141;
    static constexpr int kKindCount = 5;

    explicit BlockNoManager(QObject *parent = nullptr);
    BlockNoManager(const BlockNoManager &other);
    ~BlockNoManager() override;
    BlockNoManager &operator=(const BlockNoManager &) = delete;

    bool init(ProjectDataTree *tree);
    void updateDeviceConfig(ProjectDataTree *tree);
    void appendNewProjectData(ProjectDataTree *tree, ProjectData *data, const QString &fileName);
    void removeProjectData(ProjectDataTree *tree, const QString &fileName);

    // Gives the block a fresh run of numbers, none that a line label of the project
    // names; -1 (block unchanged) when its kind has no run left that fits its range.
    int assignBlockNo(BlockLoadData_t *block);
    void unAssisgnBlockNo(BlockLoadData_t *block);
    void setBlockNo(BlockLoadData_t *block, int number);
    bool checkBlockNo(int number) const;

    int chooseLocalBlockNo(BlockLoadData_t *block);
    void setLocalBlockNo(BlockLoadData_t *block, int number);
    void removeLocalBlockNo(BlockLoadData_t *block, int number);
    QList<int> *listForBlockType(int fbdType);
    QList<int> listForBlockTypeWithLockeds(int fbdType);
    QHash<int, QList<int> *> *hashListForBlockType();
    // The kind's offsets, for reading; null outside 0-4.
    QList<int> *listForOutputType(Category::IOType kind);

    int maxPossibleCount(int fbdType) const;
    int maxPossibleCountForOutputType(Category::IOType kind) const;
    int blockCountWithType(int fbdType);
    bool canAddBlockWithType(int fbdType, bool existing);
    bool isReadyToLoad();
    QString getNotReadyToLoadError() const;

    static int blocknoToRegAddress(quint16 number, QString &kindName);
    static int blocknoToRegAddress(quint16 number);
    static Category::IOType blocknoToVarType(quint16 number);
    static unsigned char blocknoToVarSize(quint16 number);

    static int kindBase(int kind);
    // Offsets a kind's numbers may take: a run must end below this.
    static int kindRange(int kind);
    // The twin of a plain or locked physical I/O type, or -1.
    static int twinType(int fbdType);
    // The fbd type whose device count bounds the channel of a block of this type (its
    // local number: a physical input or output, fast counter or PWM output), or -1
    // for a type without a channel.
    static int channelType(int fbdType);
    // Where a record of the category keeps its local number (the channel of a physical
    // input or output), or -1.
    static int localNoOffset(int category);

    // Whether a diagram as its file holds it has links to its packs that name no
    // connection: ends at a pack without one, or links from a pack's output that name
    // its inner block only.
    static bool hasUnboundPackLinks(const ProjectData *diagram);
    // Gives those links the connections their pin positions stand for in the packs
    // (each placed pack -> a model of its own, as its file reads); whether any link
    // gained one.
    static bool bindPackLinksByPosition(ProjectData *diagram, const QHash<const BlockLoadData_t *, ProjectData *> &packs);

signals:
    void blockAddedToProject(int blockNo);
    void blockRemovedFromProject(int blockNo);
    // The device set changed what it takes of some block type.
    void limitsChanged();

private:
    struct KindList
    {
        QList<int> entries;
        QHash<int, int> counts;
        int lowestFree = 0;    // every offset 0 .. lowestFree-1 is in use
        int indexedSize = 0;   // entries.size() when counts was last right
        int maxEntry = -1;     // the largest entry, -1 while there is none

        bool contains(int offset)
        {
            sync();
            return counts.contains(offset);
        }
        void add(int offset);
        void removeAll(int offset);
        void clear();
        void rebuildIndex();
        // The list is handed out for reading; should it change behind our back,
        // the index is made again.
        void sync()
        {
            if (entries.size() != indexedSize)
                rebuildIndex();
        }
    };

    int chooseaBlockNo(Category::IOType kind, int count);
    bool canAddOutTypeBlockWithType(int fbdType);
    static int runLength(const BlockLoadData_t *block);
    static int kindOf(const BlockLoadData_t *block);
    // The value kind whose range holds the number.
    static int kindOfNumber(int number);
    // Keeps a number from new blocks (one a missing pack's links name); a block that
    // has it may still keep it.
    void reserveNumber(int number);
    // Keeps from new blocks the numbers of the blocks a diagram keeps without knowing
    // them, and the numbers its links name that no block of it has: a block placed later
    // would take those links over.
    void reserveNamedNumbers(const ProjectData *data);
    static quint16 *outputArray(BlockLoadData_t *block);
    static void writeLocalNo(BlockLoadData_t *block, int number, bool lockedToo);
    void registerBlock(BlockLoadData_t *block);
    bool runInUse(const BlockLoadData_t *block);
    void releaseRun(int kind, int number, int length);
    void registerLocalNo(BlockLoadData_t *block);
    void releaseLocalNo(BlockLoadData_t *block);
    // A diagram's blocks and packs whose numbers were in use when it was entered.
    struct Aside
    {
        ProjectData *data = nullptr;
        QList<BlockLoadData_t *> blocks[2];
        QSet<int> ownNumbers[2];
    };
    void registerDiagram(ProjectData *data, bool clashTest);
    void enterDiagram(ProjectData *data, bool clashTest, Aside *aside);
    void renumberAside(const Aside &aside);
    void numberDiagrams(ProjectDataTree *tree, const QList<ProjectData *> &diagrams, bool mainFirst);
    bool runFreeAt(const BlockLoadData_t *block, int number);
    static void writeRun(BlockLoadData_t *block, int number);
    static void separateSharedPackNumbers(ProjectDataTree *tree, const QList<ProjectData *> &diagrams);
    KindList *kindList(int kind);

    mutable KindList m_kinds[kKindCount];
    // The project whose line labels keep their numbers from new blocks (the tree last
    // numbered); none in a copy.
    QPointer<ProjectDataTree> m_tree;
    QSet<int> m_reserved;
    QHash<int, QList<int> *> m_localLists;
    QList<int> m_limits;
    ProjectDeviceConfiguration *m_deviceConfig = nullptr;
    QString m_notReadyText;
};
