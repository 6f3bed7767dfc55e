#pragma once

#include "model/plcparameterdata.h"
#include "model/projectdata.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class PackFileReading;
class AinConfigTableData;
class RegisterVarTableData;
class Iec61850TableData;
class Dnp3MasterTableData;
class IEC103MasterTableData;
class MqttTableData;
class RestTableData;
class NatTableData;
class SayacDataTable;
class KvoFilesTableData;
class TimeSyncSourceTableData;
class InterCommunicator;
class BlockNoManager;

// The whole project in memory: every loaded diagram by file name, the project's
// table objects, its device and display values and the online-value buffer.
// The tree neither creates nor deletes the table objects, the communicator or
// (outside selfDestruct) the diagram models.
class ProjectDataTree : public QObject
{
    Q_OBJECT

public:
    AinConfigTableData *ainTable = nullptr;
    AinConfigTableData *rtdTable = nullptr;
    RegisterVarTableData *registerTable = nullptr;
    Iec61850TableData *iec61850Table = nullptr;
    Dnp3MasterTableData *dnp3Table = nullptr;
    IEC103MasterTableData *iec103Table = nullptr;
    MqttTableData *mqttTable = nullptr;
    RestTableData *restTable = nullptr;
    NatTableData *natTable = nullptr;
    SayacDataTable *meterTable = nullptr;
    KvoFilesTableData *diagramFilesTable = nullptr;
    TimeSyncSourceTableData *timeSyncTable = nullptr;
    // Values of plcLanguage: the project file's PLC_LANGUAGE "LADDER" reads as LadderLanguage.
    static constexpr int FbdLanguage = 0;
    static constexpr int LadderLanguage = 1;

    int mainDeviceCode = 0;
    QString deviceArch;
    QList<int> extDeviceCodes;
    int plcLanguage = 0;
    PlcParameterData plcParameters;
    bool loggedIn = false;
    bool versionCompatible = false;
    bool deviceCompatible = false;
    // The connected device's firmware and CPU unit are the ones the project is made for:
    // only then is anything written to it.
    bool deviceMatchesProject() const { return versionCompatible && deviceCompatible; }
    QString bgColor;
    QString gateColor;
    bool showBlockNo = true;
    bool showMbusRegAdr = true;
    bool showBlockName = false;
    bool showBlockIO = false;
    InterCommunicator *communicator = nullptr;
    // Set when the project brought the diagrams in line with its project file.
    QString projectFilePath;
    bool synchronised = false;
    QHash<QString, ProjectData *> data;
    QHash<int, BlockLoadData_t *> onlineBuffer;

    ProjectDataTree();
    ProjectDataTree(const ProjectDataTree &other);
    ~ProjectDataTree() override;
    ProjectDataTree &operator=(const ProjectDataTree &) = delete;

    // Diagrams
    QHash<QString, ProjectData *> *getData() { return &data; }
    const QHash<QString, ProjectData *> *getData() const { return &data; }
    ProjectData *getData(const QString &fileName) const;
    ProjectData *getFiledataWithName(const QString &fileName) const;
    bool containsFileName(const QString &fileName) const;
    void insertKvoData(const QString &fileName, ProjectData *model);
    void removeKvoData(const QString &fileName);
    void selfDestruct();
    // The names in the order numbering and building take them, whatever the hash's:
    // main.kvo first, then by name.
    static QStringList orderedNames(const QHash<QString, ProjectData *> &models);
    // The names of the placed packs' instances (the models of their inner blocks).
    QSet<QString> packInstanceNames() const;
    // The diagrams' own models, pack instances left out, in the order of orderedNames:
    // the blocks a line label may name.
    QList<ProjectData *> labelledModels() const;
    // Reads the model of every block pack that the tree's diagrams (".kvo") place from
    // the pack folder libDir, under the instance's name, where the tree holds no model
    // of that name yet. A pack whose file cannot be read, or that is refused for what
    // it holds, gives none: its links stay as they are.
    // The files are read through reading, where one is given (else each now).
    void readPackModels(const QString &libDir, PackFileReading *reading = nullptr);

    // Blocks and labels across diagrams
    QList<BlockLoadData_t *> getAllBlocks() const;
    // The device's block memory and the bytes the records of all blocks take of it:
    // the one measure of the memory bar and of Build.
    static constexpr int BlockMemoryBytes = 13814;
    int usedBlockMemory() const;
    QList<ArrowLoadData_t *> getAllArrows() const;
    QList<BlockLoadData_t *> getAllCoilBlocks() const;
    QList<BlockLoadData_t *> getAllContactBlocks() const;
    BlockLoadData_t *getBlock(int number) const;
    BlockLoadData_t *getBlock(BlockProperty key, const QVariant &value, Qt::MatchFlag flags) const;
    QList<BlockLoadData_t *> getBlocks(BlockProperty key, const QVariant &value, Qt::MatchFlag flags) const;
    QString getFileNameContainingBlock(int number) const;
    QString getFileNameContainingLLabel(int id) const;
    LLabelLoadData_t *getLineLabel(int id) const;
    // Whether a line label of any diagram, bound or left without its block, names a
    // number of [first, first + count): a label stands for the block it named, so no
    // other block takes its number while it names it.
    bool labelNamesNumberIn(int first, int count) const;
    int lineLabelCount() const;
    // While one lives, the numbers the labels name are indexed from the models, for a
    // numbering that asks for many fresh numbers; the index goes with the last of them.
    class LabelNumbers
    {
    public:
        explicit LabelNumbers(ProjectDataTree *tree);
        ~LabelNumbers();
        LabelNumbers(const LabelNumbers &) = delete;
        LabelNumbers &operator=(const LabelNumbers &) = delete;

    private:
        QPointer<ProjectDataTree> m_tree;
    };
    // Labels were changed while the index is kept: it is made again from the models.
    void labelsChanged();
    QList<LLabelLoadData_t *> getLineLabels(const QString &text, Qt::MatchFlag flags) const;
    // Line-label look-ups (getBlock with LINE_LABEL too) see the blocks of
    // labelledModels only: a block inside a placed pack is no line-label target.
    QStringList getavailableLLlist() const;
    QMap<QString, int> getLLlistMap() const;
    // False when a block of the project already carries that line description.
    bool isLineLabelNameFree(const QString &name) const;
    // The labels the project's blocks carry (each description up to its first " :: ").
    QSet<QString> usedLineDescriptions() const;
    bool isUsingBlockpack(const QString &name) const;
    int requestUniqueId() const;
    // Null when the tree holds no diagram, the catalogue lacks the type or the
    // type's value kind has no number left.
    BlockLoadData_t *forceAddBlockWithType(int fbdType, BlockNoManager *manager);
    static int blocknoToRegAddress(quint16 number);

    // Tables and values
    QStringList stringTableWithIndex() const;
    PlcParameterData getPlcParameters() const { return plcParameters; }

    // The string table lives in the database layer, which installs its reader here.
    using StringTableReader = QStringList (*)(RegisterVarTableData *table);
    static void setStringTableReader(StringTableReader reader);

signals:
    void blockAddedToProject(int blockNo);
    void blockRemovedFromProject(int blockNo);
    void blockUpdatedOnProject();
    // A diagram's model came into the tree (read from its file) or left it.
    void diagramsChanged();

public slots:
    void updateRealtimeValues(const QHash<int, QVariant> &values);
    void setPlcParameters(const PlcParameterData &parameters);
    void clearOnlineBuffer();

private:
    void connectModel(ProjectData *model);
    void disconnectModel(ProjectData *model);
    bool blockMatches(BlockLoadData_t *block, BlockProperty key, const QVariant &value,
                      Qt::MatchFlag flags, bool cutLabel) const;
    void indexLabels();

    // Named number -> labels naming it, and all labels, while a LabelNumbers lives.
    QHash<int, int> m_labelNumbers;
    int m_labelTotal = 0;
    int m_labelIndexUsers = 0;
};
