#pragma once

#include "compiler/imagesection.h"
#include "records/netheader.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>

class BlockNoManager;
struct BlockLoadData_t;
class BlockDescriptionFile;
class CompilableProject;
class ProjectData;
class ProjectDataTree;
struct FBlock_t;
struct pProductFeature_t;

// Compiles a project's diagrams into the device image (formats 18 and 17) and the
// simulator image that the engine runs.
class KvoCompiler : public QObject
{
    Q_OBJECT
public:
    static KvoCompiler *instance();

    // True when the image was built. An unknown format, or a project without data,
    // builds nothing and clears both images, so nothing stale is written or run.
    bool compileProject(CompilableProject *project, quint8 imageFormat);
    int createBinary(CompilableProject *project);
    int createBinary_v17(CompilableProject *project);

    QByteArray compiledBinary() const { return m_compiledBinary; }
    QByteArray simBinary() const { return m_simBinary; }
    // The header of the last image; null when there is none.
    const pNetHeader_t *pHeaderPtr() const;
    // What the last compile met: links skipped because their end slot does not exist,
    // section limits exceeded (the build failed), table cells naming no block.
    QStringList lastConnectionErrors() const { return m_connectionErrors; }
    // Why the last compile's simulator image is not the device's network: a ladder rung
    // the conversion for the engine could not take (the device runs it as drawn). Empty
    // when the simulator runs what the device does.
    QStringList simulatorErrors() const { return m_simulatorErrors; }
    // The number whose value the simulator image keeps for a block's output: a
    // ladder contact or coil that became gates answers the number its output
    // became; any other block its own number.
    int simulatedBlockNo(int blockNo) const { return m_simulatedNumbers.value(blockNo, blockNo); }

    // One diagram holding the blocks, links and line labels of all ("main.kvo" first).
    static ProjectData *mergeProjectData(const QHash<QString, ProjectData *> &data);
    // Writes each link into its end block's input slot. Links whose end slot lies
    // outside the block's input slots are skipped and reported in errors.
    static void makeConnections(ProjectData *diagram, QStringList *errors = nullptr);
    // Stable sort of the block list by block number.
    static void sortItems(ProjectData *diagram);
    static QByteArray prepareStrTableBinary(const QStringList &texts);

    // Plugs in the builder of one configuration section.
    static void setSectionBuilder(ImageSection section, ImageSectionBuilder builder);
    // Plugs in the limit check run before any section is built.
    static void setSectionLimitCheck(ImageSection section, ImageSectionLimitCheck check);
    // What the project's tables hold that the sections of the format cannot carry as
    // stored (every limit check of the format, then every value their writers refuse);
    // Build refuses the image for them.
    static QStringList tableRefusals(ProjectDataTree *tree, int imageFormat);
    // Plugs in what tells whether the project's table places its section.
    static void setSectionPlaced(ImageSection section, ImageSectionPlaced placed);
    // Whether the project's table places the section in the image.
    static bool sectionPlaced(ImageSection section, ProjectDataTree *tree);
    // Whether the device model runs what the section configures (a section no model
    // flag speaks of is run by every model); a null model runs none of the flagged.
    static bool deviceHasSection(ImageSection section, const pProductFeature_t *model);
    // Every configuration section of the image, in the order they are appended.
    static QList<ImageSection> imageSections();
    // Where the image's header says the section starts; 0 when the image has none.
    static quint32 sectionStart(const QByteArray &image, ImageSection section);

    // Record helpers shared with the diagram model and editor.
    static bool initGateData(int category, FBlock_t **block, quint16 **inputs, quint16 **outputs, bool reuse);
    static bool copyFbdBlock(int category, const FBlock_t *source, FBlock_t **copy);
    static bool getBlockIOCount(int category, quint8 &inputCount, quint8 &outputCount);

private:
    // An input slot that a link filled: its block, slot and the number written.
    struct FilledSlot
    {
        BlockLoadData_t *block;
        int slot;
        quint16 value;
    };

    struct MergedProject;

    KvoCompiler();
    static void connectLinks(ProjectData *diagram, QStringList *errors, QList<FilledSlot> *filled);
    // Fills the inputs from the links; a ladder network is converted to blocks first.
    // A converted ladder element's output number goes to outputs, when given.
    static bool connectNetwork(MergedProject &project, bool convertLadder, QStringList *errors,
                               QHash<int, int> *outputs = nullptr);
    // Header, block records, line records and macro texts; the description file, when
    // given, lists the blocks. Counts and lengths their fields cannot hold, and macro
    // texts the engine's macro memory cannot take, are listed in limits when given.
    static QByteArray networkImage(MergedProject &project, int imageFormat, BlockDescriptionFile *description,
                                   QByteArray *lineRecords, QByteArray *macroTexts, QStringList *limits);
    int buildImage(CompilableProject *project, int imageFormat);
    // The configuration sections the project's tables place for protocols its device
    // model lacks, each a line naming the table's tab and the model.
    static QStringList sectionsOffDevice(ProjectDataTree *tree);
    // The counts and sizes the tables' sections cannot carry.
    static QStringList limitRefusals(ProjectDataTree *tree, int imageFormat);
    // Every section the tables place, written once, in image order; what their writers
    // refused is added to refusals.
    static QList<QPair<ImageSection, QByteArray>> buildSections(ProjectDataTree *tree, BlockNoManager *numbers,
                                                                int imageFormat, QStringList *refusals);
    void appendSections(const QList<QPair<ImageSection, QByteArray>> &sections);
    void clearImages();

    QString m_projectFilePath;
    QByteArray m_compiledBinary;
    QByteArray m_simBinary;
    QByteArray m_lineRecords;
    QByteArray m_macroTexts;
    QStringList m_connectionErrors;
    QStringList m_simulatorErrors;
    QHash<int, int> m_simulatedNumbers;
};
