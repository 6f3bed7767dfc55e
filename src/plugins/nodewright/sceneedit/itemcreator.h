#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Arrow;
class BaseItem;
class BlockGroupRectWidget;
class BlockPackBlock;
class ChildItem;
class ContactCoilWidget;
class EditorScene;
class LibraryIOConnector;
class LineLabelWidget;
class MissingPackItem;
class ProjectData;
class QUndoStack;
class TextItem;
struct ArrowLoadData_t;
struct BlockGroupRectLoadData_t;
struct BlockLoadData_t;
struct LibIOConnectorLoadData_t;
struct LLabelLoadData_t;
struct TextItemLoadData_t;

// Turns the records of a loaded diagram into scene items, each through the loaded
// variant of its add command, run once and not kept (loading is not undone); what
// cannot be made is reported and left out.
class ItemCreator
{
public:
    static ChildItem *createBlock(BlockLoadData_t *record, EditorScene *scene);
    static ContactCoilWidget *createContactCoil(BlockLoadData_t *record, EditorScene *scene);
    static LibraryIOConnector *createLibIoConnectors(LibIOConnectorLoadData_t *record, EditorScene *scene);
    static BlockPackBlock *createBlockPack(BlockLoadData_t *record, EditorScene *scene);
    // The stand-in of a pack whose file cannot be read, where the record places it.
    static MissingPackItem *createMissingPack(BlockLoadData_t *record, EditorScene *scene);
    static LineLabelWidget *createLineLabel(LLabelLoadData_t *record, EditorScene *scene);
    static BlockGroupRectWidget *createBlockGroup(BlockGroupRectLoadData_t *record, EditorScene *scene);
    // A link that cannot be made is reported at once, or, with failures given,
    // its detail is appended there.
    static Arrow *createArrow(ArrowLoadData_t *record, EditorScene *scene, QStringList *failures = nullptr);
    static TextItem *createTextItem(TextItemLoadData_t *record, EditorScene *scene);

    // The whole diagram in the loader's order; the stack is cleared and clean after,
    // so loading cannot be undone. Returns false when an item could not be made.
    // A pack whose file cannot be read keeps its record and the records of its links
    // in the model, unchanged, and is shown by a stand-in; an input such a link feeds
    // counts as fed. Other links that cannot be made are kept in the model too, drawn as
    // kept where both their ends are in the scene. All are reported in one box once the
    // load is done. A block the diagram reader kept without knowing its type is shown by a
    // stand-in.
    // The progress is told the number of items made so far after each one.
    // Packs read again while the diagram is open are said in the project's Output
    // pane (and by Build): with packsSaidElsewhere, their box is left out.
    static bool buildScene(ProjectData *data, EditorScene *scene, QUndoStack *stack,
                           const std::function<void(int made)> &progress = {}, bool packsSaidElsewhere = false);

    // Appends the text to "corvaLog.txt" in the working folder while the event log
    // is switched on; during a load the file is opened once.
    static void writeLog(const QString &text);

    // The error box for a block pack that cannot be placed, naming its file.
    static void reportUnreadablePack(const QString &packName);

private:
    // The pack file in the block-pack folder, as the user reads a path.
    static QString packFilePath(const QString &packName);
    // One error box for what one load could not make: the packs whose file cannot be
    // read, the links kept at pins their pack no longer has, then the links.
    static void reportFailures(const QList<const BlockLoadData_t *> &unreadablePacks, const QStringList &gonePins,
                               const QStringList &failedLinks);
    // The links that could not be made, a line each, as a box's detail.
    static QString failedLinksText(const QStringList &failures);
};
