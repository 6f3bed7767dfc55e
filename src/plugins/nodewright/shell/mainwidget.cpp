/*
 * Runs the editor of one diagram: its tool bar and menus, scene and view, loading, saving and
 * undo. Gestures arrive as scene signals or actions; the insert and delete handlers turn them into
 * commands on the document's undo stack, emit `modified` and refresh what depends on the diagram.
 * The document has to be set before a load, and the load creates the undo actions; until then the
 * handlers find no undo stack and do nothing. Gate trees, label lists and host commands are shared
 * between editors, so each editor has to claim them when its turn comes.
 */
#include "shell/mainwidget.h"

#include "ui_mainwidget.h"

#include "shell/blockpacksidebar.h"
#include "shell/blockpacksidebarwidgetfactory.h"
#include "shell/currentdoptionsdialog.h"
#include "shell/finddialog.h"
#include "shell/gatecategory.h"
#include "shell/gatetypessidebar.h"
#include "shell/gatetypessidebarwidgetfactory.h"
#include "shell/linelabelsidebar.h"
#include "shell/myprogressbar.h"
#include "shell/nodewright.h"
#include "shell/nodewrightfactory.h"
#include "shell/nodewrightplugin.h"
#include "shell/progressingdialog.h"

#include "blockdialogs/childitem.h"
#include "scene/arrow.h"
#include "scene/baseitem.h"
#include "scene/blockgrouprectwidget.h"
#include "scene/blockpackblock.h"
#include "scene/blockpackfilesreader.h"
#include "scene/connectionwidget.h"
#include "scene/contactcoilwidget.h"
#include "document/diagramfile.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/itemtypes.h"
#include "scene/libraryioconnector.h"
#include "scene/linelabelwidget.h"
#include "scene/portwidget.h"
#include "scene/textitem.h"
#include "sceneedit/addblockcommands.h"
#include "sceneedit/additemcommands.h"
#include "sceneedit/clipboardactions.h"
#include "sceneedit/deletecommand.h"
#include "sceneedit/gateclipboard.h"
#include "sceneedit/itemcreator.h"

#include "model/blocknomanager.h"
#include "model/canvasnames.h"
#include "model/eventlogger.h"
#include "model/gateconfigreader.h"
#include "model/genericgatedata.h"
#include "model/kvofileprocessor.h"
#include "model/outputmessage.h"
#include "model/programsettings.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "model/sceneloaddata.h"
#include "project/lumaflwproject.h"
#include "records/fbdcommondef.h"

#include "userprompt/userprompt.h"

#include <coreplugin/actionmanager.h>
#include <coreplugin/command.h>
#include <coreplugin/documentmanager.h>
#include <coreplugin/editormanager.h>
#include <coreplugin/icontext.h>
#include <coreplugin/icore.h>
#include <coreplugin/messagemanager.h>
#include <coreplugin/modemanager.h>
#include <extensionsystem/pluginmanager.h>

#include <QButtonGroup>
#include <QCoreApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainterPath>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QXmlStreamReader>

namespace {

// The actions are registered for this context, so the host's shared commands reach them only while
// an editor with this context is active.
const char EditorContext[] = "Nodewright Context";
const char DeleteCommandId[] = "NodewrightPlugin.Delete";
// Cut from a file name by `save`, to find the model under the diagram's own name.
const QString AutoSaveSuffix = QStringLiteral(".autosave");
// The largest scene side a diagram may ask for.
constexpr int MaxSceneSide = 20000;
// Error boxes of the inserts.
constexpr int WrongConnectionMessage = 1;
// Passed with the gate's name when the block numbering refuses another block of that type.
constexpr int DeviceLimitMessage = 4;
constexpr int OneLibIoMessage = 12;
// Gate items and "Add Block" actions carry the gate type plus this.
constexpr int GateItemBase = 1001;

// A pin as the canvas shows it: "In0 of the input connector", "input I1 of block 4
// (NAND)", "In0 of the block pack pump1".
QString pinNamed(const PortWidget *port)
{
    // The tests run from the special owners to the plain gate, and the first that fits gives the
    // wording: connector, line label, block pack, then the pin's own block.
    const QGraphicsItem *owner = port->ownerItem();
    if (owner && owner->type() == ItemType::LibraryConnector) {
        const auto *connector = static_cast<const LibraryIOConnector *>(owner);
        // `value` gives an empty string for an index beyond the list, so an unnamed and an unknown
        // connection both get the numbered text below.
        QString pin = connector->connectionNames().value(port->index());
        if (pin.isEmpty())
            pin = MainWidget::tr("connection %1").arg(port->index());
        return connector->connectorType() == LibraryIOConnector::InputConnector
                   ? MainWidget::tr("%1 of the input connector").arg(pin)
                   : MainWidget::tr("%1 of the output connector").arg(pin);
    }
    if (port->portClass() == PortWidget::LineLabelPort)
        return MainWidget::tr("the line label");
    // A connection pin whose owner is not a block pack falls through to the gate wording.
    if (const auto *pin = qobject_cast<const ConnectionWidget *>(port))
        if (const auto *pack = dynamic_cast<const BlockPackBlock *>(pin->packItem()))
            return MainWidget::tr("%1 of the block pack %2")
                .arg(pack->pinNamed(port->direction() == PortWidget::Input, pin->packIndex()), pack->customBlockName());
    const BlockLoadData_t *block = port->block();
    // A pin without a block has nothing to be named after.
    if (!block)
        return MainWidget::tr("the pin");
    return port->direction() == PortWidget::Input
               ? MainWidget::tr("input %1 of %2").arg(inputAsDrawn(*block, port->index()), blockAsDrawn(*block))
               : MainWidget::tr("output %1 of %2").arg(outputAsDrawn(*block, port->index()), blockAsDrawn(*block));
}

// Which pins a refused link would join, and why the rule refuses it.
QString linkRefusal(Arrow::Status status, const PortWidget *start, const PortWidget *end)
{
    switch (status) {
    case Arrow::ConnectorsJoined:
        return MainWidget::tr("%1 cannot be linked straight to %2: an input connection of a block pack feeds a gate "
                              "inside it, and an output connection takes the output of a gate.")
            .arg(pinNamed(start), pinNamed(end));
    case Arrow::ConnectionGiven: {
        // The connection's existing link tells which gate input it feeds already; the first link
        // is enough to name it.
        const QList<Arrow *> links = start->arrows();
        const PortWidget *fed = links.isEmpty() ? nullptr : links.first()->endPort();
        return MainWidget::tr("%1 feeds %2 already: an input connection of a block pack stands for one input of one "
                              "gate, so it cannot feed %3 too.")
            .arg(pinNamed(start), fed ? pinNamed(fed) : MainWidget::tr("a gate"), pinNamed(end));
    }
    // Takes every status not handled above and words it as an input that is fed already. The
    // feeder is named when the end pin has a link to show it.
    default: {
        const QList<Arrow *> links = end->arrows();
        const PortWidget *feeding = links.isEmpty() ? nullptr : links.first()->startPort();
        return (feeding ? MainWidget::tr("%1 is fed by %2 already: an input takes one link, so %3 cannot feed it too.")
                              .arg(pinNamed(end), pinNamed(feeding), pinNamed(start))
                        : MainWidget::tr("%1 is fed already: an input takes one link, so %2 cannot feed it too.")
                              .arg(pinNamed(end), pinNamed(start)));
    }
    }
}

// Mode buttons, in tool-bar order: icon, tool tip, scene mode.
struct ModeButton
{
    const char *icon;
    // Only marked for translation here; createToolBar passes it through tr.
    const char *toolTip;
    // Also the button's id in m_modeGroup, so a checked id can be given to the scene as its mode
    // without a lookup.
    int mode;
};
// Modes from InsertContact up are the ladder's: addModeButton collects their buttons so that they
// can be hidden for other languages.
const ModeButton ModeButtons[] = {
    {":/images/pointer.png", QT_TRANSLATE_NOOP("MainWidget", "Object Move Mode"), EditMode::MoveItem},
    {":/images/linepointer.png", QT_TRANSLATE_NOOP("MainWidget", "Objects Connect Mode"), EditMode::InsertLine},
    {":/images/INSERT.png", QT_TRANSLATE_NOOP("MainWidget", "Objects Add Mode"), EditMode::InsertItem},
    {":/images/textpointer.png", QT_TRANSLATE_NOOP("MainWidget", "Text Add Mode"), EditMode::AddText},
    {":/images/hatLabel.png", QT_TRANSLATE_NOOP("MainWidget", "Add Line Label (Ctrl+H)"), EditMode::InsertLineLabel},
    {":/images/groupBlocks.png", QT_TRANSLATE_NOOP("MainWidget", "Group Blocks"), EditMode::InsertBlockGroup},
    {":/images/libIOs.png", QT_TRANSLATE_NOOP("MainWidget", "Subroutine I/O s"), EditMode::InsertLibIO},
    {":/images/contact-icon.png", QT_TRANSLATE_NOOP("MainWidget", "Add Contact"), EditMode::InsertContact},
    {":/images/coil-icon.png", QT_TRANSLATE_NOOP("MainWidget", "Add Coil"), EditMode::InsertCoil},
    {":/images/contact-inverted-icon.png", QT_TRANSLATE_NOOP("MainWidget", "Add Inverted Contact"),
     EditMode::InsertInvertedContact},
    {":/images/coil-inverted-icon.png", QT_TRANSLATE_NOOP("MainWidget", "Add Inverted Coil"),
     EditMode::InsertInvertedCoil},
};

// The command buttons' ids in their group.
enum CommandButton { SaveButton = 3, SaveAsButton, SettingsButton, ZoomInButton, ZoomOutButton, ZoomNormButton, FindButton };

// The viewport cursor of each scene mode, by mode name; a null path is the arrow.
struct ModeCursor
{
    // Must equal the text that the scene sends with `currentMode`, letter for letter.
    const char *name;
    const char *cursor;
    // When false, the tool bar keeps the button that was checked before.
    bool checksButton;
};
// The row number is used as the mode's button id, so the rows must stay in the order of the
// EditMode values. "InsertContact", for example, is row 10 and "InsertInvertedCoil" is row 13, the
// modes that contactCoilInserted expects.
const ModeCursor ModeCursors[] = {
    {"Insert Item", ":/images/ins_cursor.png", true},
    {"Insert Line", ":/images/link_cursor.png", true},
    {"Add Text", ":/images/text_cursor.png", true},
    {"Move Item", nullptr, true},
    {"Secim", nullptr, true},
    {"InsertLineLabel", ":/images/lineLabelCursor.png", true},
    {"InsertBlockGroup", ":/images/groupBlocksCursor.png", true},
    {"InsertLibIO", ":/images/libIOCursor.png", false},
    {"InsertSubRoutineBlocks", ":/images/subRoutineCursor.png", false},
    {"InsertLineLabel_Init", ":/images/lineLabelCursor.png", false},
    {"InsertContact", ":/images/lineLabelCursor.png", true},
    {"InsertCoil", ":/images/lineLabelCursor.png", true},
    {"InsertInvertedContact", ":/images/lineLabelCursor.png", true},
    {"InsertInvertedCoil", ":/images/lineLabelCursor.png", true},
};

// Well-formed XML of another kind is no diagram; the parser reports broken XML itself.
bool isDiagramDocument(const QByteArray &bytes)
{
    // Reads no further than the root element, so a large file is not parsed twice.
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.name() == QLatin1String("DiagramFile");
    // Reached when no element was found. Bytes that broke the reader, empty ones included, are let
    // through, so loadFile hands them to the parser and can pass on its error text.
    return reader.hasError();
}

bool currentModeIsEdit()
{
    const Core::IMode *mode = Core::ModeManager::currentMode();
    return mode && mode->id() == Core::Id(Core::Constants::MODE_EDIT);
}

QAction *hostCommandAction(const char *id)
{
    // Null while the host has not registered the command; callers test for it.
    Core::Command *command = Core::ActionManager::command(Core::Id(id));
    return command ? command->action() : nullptr;
}

} // namespace

// The order matters: the form creates the actions that the menus take, and the menus must exist
// before the scene is given them.
MainWidget::MainWidget(QWidget *parent, EditorShell *shell)
    : QWidget(parent)
    , m_ui(std::make_unique<MainWidgetUi>())
{
    EventLogger::logData("MainWidget Init Start...");
    m_ui->setupUi(this);
    createMenus();
    m_progressDialog = std::make_unique<ProgressingDialog>();
    createSceneAndView(shell);
    // The list is copied, but its entries are pointers to the reader's gates, which therefore have
    // to outlive this widget.
    m_gateTypes = *GateConfigReader::instance()->getAllAvailableGates();
    m_editorData.sceneSize = std::make_unique<SceneSize>();
    m_settingsDialog = std::make_unique<CurrentDoptionsDialog>();
    // Single-shot with a zero interval: it fires once control is back in the event loop, so
    // several requests during one edit lead to one sum.
    m_memoryBarTimer.setSingleShot(true);
    m_memoryBarTimer.setInterval(0);
    connect(&m_memoryBarTimer, &QTimer::timeout, this, &MainWidget::updateMemoryBar);
    m_portName = ProgramSettings::instance()->getPortName();
    connect(m_settingsDialog.get(), &CurrentDoptionsDialog::settingsChanged, this, &MainWidget::applySettings);

    // Without the plugin there is no clock, and the blocks are then not repainted periodically.
    if (NodewrightPlugin *plugin = NodewrightPlugin::instance()) {
        m_clock = plugin->clock();
        connect(m_clock, &QTimer::timeout, this, &MainWidget::updateAllBlocks);
        // The print job shows its preview before anything is printed.
        connect(m_ui->printPreviewAction, &QAction::triggered, plugin, &NodewrightPlugin::printContents);
    }
    if (Core::ModeManager *modes = Core::ModeManager::instance())
        connect(modes, &Core::ModeManager::currentModeChanged, this,
                [this](Core::IMode *mode) { modeChanged(mode); });
    // The widget may be created while the host is in another mode, and no mode change would follow
    // to disable it.
    setEditingDisabled(!currentModeIsEdit() || m_runState != RunState::Editing);
    EventLogger::logData("MainWidget Init Done...");
}

MainWidget::~MainWidget()
{
    // A closed editor's actions leave the host's commands.
    for (auto it = m_registered.cbegin(); it != m_registered.cend(); ++it)
        if (it.value())
            Core::ActionManager::unregisterAction(it.value(), it.key());
    // The clock belongs to the plugin and can tick on after this editor is gone.
    if (m_clock)
        disconnect(m_clock, &QTimer::timeout, this, &MainWidget::updateAllBlocks);
    // Items go before the scene's menus and form do.
    if (m_editorData.scene)
        m_editorData.scene->clear();
}

void MainWidget::createMenus()
{
    m_objectMenu = new QMenu(tr("Object"), this);
    if (m_objectMenu->actions().isEmpty()) {
        m_objectMenu->addAction(m_ui->propertiesAction);
        m_objectMenu->addSeparator();
        m_objectMenu->addAction(m_ui->cutAction);
        m_objectMenu->addAction(m_ui->copyAction);
        m_objectMenu->addAction(m_ui->deleteAction);
        m_objectMenu->setDefaultAction(m_ui->propertiesAction);
        m_objectMenu->addSeparator();
        m_objectMenu->addAction(m_ui->actionAlignHorizontal);
        m_objectMenu->addAction(m_ui->actionAlignVertical);
    }
    m_backgroundMenu = new QMenu(this);
    // Besides pasting, this action marks the place: fillGateTree inserts the "Add Block" menu
    // before it.
    m_backgroundMenu->addAction(m_ui->pasteAction);
    m_backgroundMenu->addAction(m_ui->selectAllAction);
    // createUndoActions appends undo and redo below this separator once there is a stack.
    m_backgroundMenu->addSeparator();
}

// Called once, from the constructor. The scene is created first because the view is built on it
// and the connections need it.
void MainWidget::createSceneAndView(EditorShell *shell)
{
    auto *scene = new EditorScene(m_objectMenu, m_backgroundMenu, shell, this);
    m_editorData.scene = scene;
    scene->setBackgroundBrush(QPixmap(QStringLiteral(":/images/background1.png")));

    m_view = new DiagramView(scene, this);
    // The editor gets the keyboard in its view, inside its context.
    setFocusProxy(m_view);
    createToolBar();
    m_ui->layout->addWidget(m_toolBar);
    m_ui->layout->addWidget(m_view);

    connect(scene, &EditorScene::currentMode, this, &MainWidget::showModeOnStatusBar);
    connect(scene, &EditorScene::packEditorRequested, this,
            [](const QString &path) { Core::EditorManager::openEditor(path); });
    connect(scene, &EditorScene::itemMoved, this, &MainWidget::itemMoved);
    // The handlers have a further `paste` parameter that the signal does not carry. The lambda
    // leaves it at its default, so a click in the scene counts as a new item and not as a pasted
    // one.
    connect(scene, &EditorScene::itemInserted, this, [this](int type, QPointF pos) { itemInserted(type, pos); });
    connect(scene, &EditorScene::lineLabelInserted, this, [this](QPointF pos) { lineLabelInserted(pos); });
    connect(scene, &EditorScene::contactCoilInserted, this,
            [this](QPointF pos, int kind) { contactCoilInserted(pos, kind); });
    connect(scene, &EditorScene::lineLabelInserted_Init, this, &MainWidget::lineLabelInserted_init);
    connect(scene, &EditorScene::libIOBlocksInserted, this, &MainWidget::libIOBlocksInserted);
    connect(scene, &EditorScene::subRoutineBlockInserted, this,
            [this](QPointF pos) { subRoutineBlockInserted(pos); });
    connect(scene, &EditorScene::blockGroupWidInserted, this,
            [this](QPointF topLeft, QPointF bottomRight) { blockGroupWidInserted(topLeft, bottomRight); });
    connect(scene, &EditorScene::textInserted, this,
            [this](QPointF pos, const QString &text) { textInserted(pos, text); });
    connect(scene, &EditorScene::lineInserted, this, &MainWidget::lineInserted);
    connect(scene, &EditorScene::deleteMe, this, &MainWidget::deleteSingleItem);
    // The clipboard is shared by all diagrams, so a copy made in one updates the Paste action of
    // the others too.
    connect(GateClipBoard::instance(), &GateClipBoard::clipboardEvent, this, &MainWidget::updateActions);
    // Gives the add mode a gate type before the user has picked one in the tree.
    scene->setItemType(1);
}

QToolButton *MainWidget::addModeButton(const QString &icon, const QString &toolTip, int id)
{
    auto *button = new QToolButton(this);
    button->setIcon(QIcon(icon));
    button->setToolTip(toolTip);
    button->setCheckable(true);
    button->setMinimumSize(30, 30);
    m_modeGroup->addButton(button, id);
    // A widget in a tool bar is shown and hidden through the action that addWidget returns, not
    // through the button, so that action is what has to be kept.
    QAction *action = m_toolBar->addWidget(button);
    if (id >= EditMode::InsertContact)
        m_ladderActions.append(action);
    return button;
}

// With a null action the button is only placed, and the caller connects it. The id must be unique
// in m_fileGroup, since updateActions finds the buttons by it.
QToolButton *MainWidget::addCommandButton(const QString &icon, const QString &toolTip, QAction *action, int id)
{
    auto *button = new QToolButton(this);
    button->setIcon(QIcon(icon));
    button->setToolTip(toolTip);
    button->setMinimumSize(30, 30);
    if (action)
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
    m_fileGroup->addButton(button, id);
    m_toolBar->addWidget(button);
    return button;
}

void MainWidget::createToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("editorToolBar"));
    m_toolBar->setIconSize(QSize(30, 30));
    m_toolBar->setMinimumHeight(45);
    m_toolBar->setMovable(false);

    m_modeGroup = new QButtonGroup(this);
    // One mode at a time: checking a button releases the one before, also when it is checked from
    // code.
    m_modeGroup->setExclusive(true);
    for (const ModeButton &mode : ModeButtons) {
        QToolButton *button = addModeButton(QString::fromLatin1(mode.icon), tr(mode.toolTip), mode.mode);
        if (mode.mode == EditMode::MoveItem)
            button->setChecked(true);
        if (mode.mode == EditMode::InsertLineLabel) {
            button->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
            // A click also reaches pointerGroupClicked through the group. Both paths set the same
            // scene mode, so their order does not matter.
            connect(button, &QToolButton::clicked, m_ui->actionHatEtiketi, &QAction::trigger);
        }
        if (mode.mode == EditMode::InsertLibIO)
            connect(button, &QToolButton::clicked, m_ui->actionLibIOs, &QAction::trigger);
    }
    // idClicked comes from clicks and not from setChecked, so showModeOnStatusBar can check a
    // button without setting the mode again.
    connect(m_modeGroup, &QButtonGroup::idClicked, this, &MainWidget::pointerGroupClicked);

    m_toolBar->addSeparator();
    m_fileGroup = new QButtonGroup(this);
    // These buttons start commands and are not checkable, so none of them excludes another.
    m_fileGroup->setExclusive(false);
    // Save and Save As follow the host's commands, looked up when clicked: the host
    // may register them after this widget exists.
    addCommandButton(QStringLiteral(":/images/save.png"), tr("Save"), nullptr, SaveButton);
    addCommandButton(QStringLiteral(":/images/saveas.png"), tr("Save As.."), nullptr, SaveAsButton);
    connect(m_fileGroup->button(SaveButton), &QToolButton::clicked, this, [] {
        if (QAction *save = hostCommandAction(Core::Constants::SAVE))
            save->trigger();
    });
    connect(m_fileGroup->button(SaveAsButton), &QToolButton::clicked, this, [] {
        if (QAction *saveAs = hostCommandAction(Core::Constants::SAVEAS))
            saveAs->trigger();
    });
    addCommandButton(QStringLiteral(":/images/c_settings.png"), tr("Diagram Settings"), m_ui->actionAyarlar,
                     SettingsButton);
    m_toolBar->addSeparator();
    addCommandButton(QStringLiteral(":/images/zoomInIcon.png"), tr("Zoom In"), m_ui->actionZoomin, ZoomInButton);
    addCommandButton(QStringLiteral(":/images/zoomOutIcon.png"), tr("Zoom Out"), m_ui->actionZoomout, ZoomOutButton);
    addCommandButton(QStringLiteral(":/images/zoomNormIcon.png"), tr("Reset Zoom"), m_ui->actionZoomNorm,
                     ZoomNormButton);
    addCommandButton(QStringLiteral(":/images/search-icon.png"), tr("Find"), m_ui->actionFind, FindButton)
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    m_toolBar->addSeparator();

    m_memoryBar = new myProgressBar(this);
    m_memoryBar->setMaximumHeight(15);
    m_memoryBar->setMinimumWidth(170);
    m_memoryBar->setMinimumHeight(20);
    // The bar's full length is the whole block memory, so the byte count can be shown as it is.
    m_memoryBar->setMaximum(ProjectDataTree::BlockMemoryBytes);
    m_memoryBar->setValue(0);
    m_toolBar->addWidget(m_memoryBar);

    auto *spacer = new QWidget(this);
    auto *spacerLayout = new QHBoxLayout(spacer);
    spacerLayout->setContentsMargins(0, 0, 0, 0);
    spacerLayout->addStretch();
    m_toolBar->addWidget(spacer);
}

// Has to come before loadFile or loadData, which return false without a document.
void MainWidget::setDocument(DiagramFile *document)
{
    m_document = document;
    m_editorData.scene->setDocument(document);
    showLadderActions();
}

void MainWidget::showLadderActions()
{
    // Without a document or a project tree the language is unknown, and the ladder buttons are
    // hidden.
    const ProjectDataTree *tree = m_document ? m_document->projectTree() : nullptr;
    const bool ladder = tree && tree->plcLanguage == ProjectDataTree::LadderLanguage;
    for (QAction *action : qAsConst(m_ladderActions))
        action->setVisible(ladder);
}

// Brings the editor in line with its document's project: ladder buttons, scene options and memory
// sum.
void MainWidget::followProject()
{
    showLadderActions();
    EditorScene *scene = m_editorData.scene;
    scene->updateOptions();
    if (scene->isLadder())
        scene->createBaraObjects();
    scheduleMemoryBarUpdate();
    // The side views are shared, so only the diagram in front may claim them. Any other diagram
    // updates just its own actions.
    if (auto *diagram = qobject_cast<Nodewright *>(m_editor); diagram && isCurrentEditor())
        NodewrightFactory::pointSideBarsAt(diagram);
    else
        updateActions();
}

// ---- modes, run state and actions ----

void MainWidget::pointerGroupClicked(int)
{
    // The group has checked the clicked button by now, so checkedId is the new mode.
    m_editorData.scene->setMode(m_modeGroup->checkedId());
}

void MainWidget::showModeOnStatusBar(const QString &modeName)
{
    // A name missing from the table shows the arrow cursor and checks the Move button.
    int id = EditMode::MoveItem;
    const ModeCursor *entry = nullptr;
    for (int i = 0; i < int(std::size(ModeCursors)); ++i)
        if (modeName == QLatin1String(ModeCursors[i].name)) {
            // The row becomes the button id: "InsertCoil" is found in row 11 and checks button 11.
            entry = &ModeCursors[i];
            id = i;
        }
    if (!entry || !entry->cursor)
        m_view->viewport()->setCursor(Qt::ArrowCursor);
    else
        m_view->viewport()->setCursor(QCursor(QPixmap(QString::fromLatin1(entry->cursor)), 0, 0));
    // Modes chosen outside the button row change the cursor only.
    if (entry && !entry->checksButton)
        return;
    // The selection mode has no button of its own, so it shows as Move.
    if (id == EditMode::Selection)
        id = EditMode::MoveItem;
    if (QAbstractButton *button = m_modeGroup->button(id))
        button->setChecked(true);
}

void MainWidget::setEditingDisabled(bool disabled)
{
    m_toolBar->setDisabled(disabled);
    // Only the drag flag is changed; whether an item can be selected is left alone.
    for (QGraphicsItem *item : m_editorData.scene->items())
        item->setFlag(QGraphicsItem::ItemIsMovable, !disabled);
}

void MainWidget::modeChanged(Core::IMode *mode)
{
    const bool edit = mode && mode->id() == Core::Id(Core::Constants::MODE_EDIT);
    // Being in edit mode is not enough: a running diagram stays locked when the user returns to
    // it.
    setEditingDisabled(!(edit && m_runState == RunState::Editing));
}

// Simulation and online state lock the diagram whatever the host's mode is. Leaving them unlocks
// it only if the host is in edit mode at that moment; otherwise modeChanged does so later.
void MainWidget::setRunMode(int state)
{
    m_runState = state;
    m_editorData.scene->setRunState(state);
    if (state == RunState::Simulation || state == RunState::Online)
        setEditingDisabled(true);
    else
        setEditingDisabled(!currentModeIsEdit());
    // Repaints at once, so the blocks show the new state before the next tick.
    updateAllBlocks();
}

// The block, link, paste and delete handlers ask this first, since they would change the diagram
// that is being run.
bool MainWidget::isRunning() const
{
    return m_runState == RunState::Simulation || m_runState == RunState::Online;
}

// Runs on each load, so everything in it must bear being repeated.
void MainWidget::createUndoActions()
{
    QUndoStack *stack = m_document ? m_document->undoStack() : nullptr;
    // A null stack here is what the edit handlers take as "no editing yet".
    m_editorData.undoStack = stack;
    // A reload makes them again from the current stack, in place of the old ones.
    delete m_undoAction;
    // Deleting an action also takes it out of the menus that hold it, so the background menu does
    // not collect old entries.
    delete m_redoAction;
    m_undoAction = nullptr;
    m_redoAction = nullptr;
    if (stack) {
        // Actions made by the stack enable themselves and change their text as the stack changes.
        m_undoAction = stack->createUndoAction(this, tr("&Undo"));
        m_undoAction->setIcon(QIcon(QStringLiteral(":/core/images/undo.png")));
        m_redoAction = stack->createRedoAction(this, tr("&Redo"));
        m_redoAction->setIcon(QIcon(QStringLiteral(":/core/images/redo.png")));
        m_backgroundMenu->addAction(m_undoAction);
        m_backgroundMenu->addAction(m_redoAction);
    }
    // Off until updateActions has asked the clipboard.
    m_ui->pasteAction->setEnabled(false);
    // These actions live as long as the form. Connected again on each reload, one click on Paste
    // would paste several times.
    if (!m_undoConnectionsMade) {
        m_undoConnectionsMade = true;
        connect(m_ui->selectAllAction, &QAction::triggered, this, &MainWidget::selectAll);
        connect(m_ui->copyAction, &QAction::triggered, this, &MainWidget::onCopyItems);
        connect(m_ui->pasteAction, &QAction::triggered, this, &MainWidget::onPasteItems);
        connect(m_ui->cutAction, &QAction::triggered, this, &MainWidget::onCutItems);
    }
    // The undo and redo actions are new objects, so the host's commands must be pointed at them.
    registerActions();
}

void MainWidget::registerActions()
{
    // The context object is made once and reused, since this function runs again after loads and
    // inserts.
    if (!m_context) {
        m_context = new Core::IContext(this);
        m_context->setContext(Core::Context(Core::Id(EditorContext)));
        m_context->setWidget(this);
        Core::ICore::addContextObject(m_context);
    }
    const Core::Context context{Core::Id(EditorContext)};
    const QList<QPair<const char *, QAction *>> registrations = {
        {Core::Constants::UNDO, m_undoAction},
        {Core::Constants::REDO, m_redoAction},
        {Core::Constants::SELECTALL, m_ui->selectAllAction},
        {Core::Constants::PRINTPREVIEW, m_ui->printPreviewAction},
        {Core::Constants::COPY, m_ui->copyAction},
        {Core::Constants::PASTE, m_ui->pasteAction},
        {Core::Constants::CUT, m_ui->cutAction},
        {DeleteCommandId, m_ui->deleteAction},
    };
    for (const auto &registration : registrations) {
        // Undo and redo are null while the document has no stack.
        if (!registration.second)
            continue;
        const Core::Id id(registration.first);
        // Only this editor's own earlier action makes way; other diagrams keep theirs.
        QPointer<QAction> &registered = m_registered[id];
        // The entry is a guarded pointer: an undo action deleted by createUndoActions reads as
        // null here and is not unregistered through a dead pointer.
        if (registered && registered != registration.second)
            Core::ActionManager::unregisterAction(registered, id);
        // Remembered so that the destructor can take exactly these actions back from the host.
        registered = registration.second;
        Core::Command *command = Core::ActionManager::registerAction(registration.second, id, context);
        if (id == Core::Id(DeleteCommandId))
            command->setDefaultKeySequence(QKeySequence::Delete);
    }
}

void MainWidget::updateActions()
{
    // The host's shared Save commands follow the diagram in front only.
    Core::IEditor *current = Core::EditorManager::currentEditor();
    // A diagram with library connectors can be saved only as a block pack, with the suffix skvo.
    // With connectors and another suffix, Save and line labels are both off; with connectors and
    // skvo, Save is on and line labels stay off; with neither, both are on.
    const bool hasLibIO = m_editorData.scene->hasLibIOConnectors();
    const bool isPacket = current && current->document()
        && QFileInfo(current->document()->filePath()).suffix() == QLatin1String("skvo");
    const bool saveEnabled = !hasLibIO || isPacket;
    const bool lineLabelEnabled = !hasLibIO && !isPacket;

    if (current && current == m_editor) {
        if (QAction *save = hostCommandAction(Core::Constants::SAVE))
            save->setEnabled(saveEnabled);
        if (QAction *saveAs = hostCommandAction(Core::Constants::SAVEAS))
            saveAs->setEnabled(saveEnabled);
        if (QAction *saveAll = hostCommandAction(Core::Constants::SAVEALL))
            saveAll->setEnabled(!hasLibIO);
    }
    m_modeGroup->button(EditMode::InsertLineLabel)->setEnabled(lineLabelEnabled);
    m_fileGroup->button(SaveButton)->setEnabled(saveEnabled);
    m_fileGroup->button(SaveAsButton)->setEnabled(saveEnabled);
    m_ui->pasteAction->setEnabled(ClipboardActions::canPaste());
    // Find searches a project's model: a diagram outside any project has none.
    const bool findEnabled = m_document && m_document->project();
    m_ui->actionFind->setEnabled(findEnabled);
    m_fileGroup->button(FindButton)->setEnabled(findEnabled);
}

// ---- loading and saving ----

void MainWidget::rememberFolderOf(const QString &fileName)
{
    // The host's file dialogs start where this diagram lives.
    const QString folder = QFileInfo(fileName).absolutePath();
    Core::DocumentManager::setLastVisitedDirectory(folder);
    Core::DocumentManager::setProjectsDirectory(folder);
}

void MainWidget::dropUndoHistory()
{
    // What the commands hold out of the scene is freed before the scene and model change.
    m_document->undoStack()->clear();
}

// True for a diagram outside any project and for a block pack. Their models belong to the editor,
// which may delete them.
bool MainWidget::hasPrivateModel() const
{
    return !m_document->project() || m_document->isPacket();
}

// Frees a model only if nobody else needs it. One that a project lists under a key is left alone,
// while one without a key, or in a private tree, is deleted.
void MainWidget::discardModel(ProjectData *data)
{
    ProjectDataTree *tree = m_document->projectTree();
    const QString key = tree->getData()->key(data);
    // A model the project still lists is the project's.
    if (!key.isEmpty() && !hasPrivateModel())
        return;
    // The tree must forget the model before it is deleted, or it would keep a dangling pointer.
    if (!key.isEmpty())
        tree->removeKvoData(key);
    data->erase();
    delete data;
}

void MainWidget::replaceData(ProjectData *data)
{
    ProjectData *old = m_document->projectData();
    // Loading the same model again must not delete it before it is shown.
    if (old && old != data) {
        // Items point at the old records: they go first.
        clearScene();
        discardModel(old);
    }
    m_document->setProjectData(data);
}

// Expects m_fileName to be set, as the model is listed in the tree under it. When the bytes cannot
// be read, the diagram shown stays, but its undo history is already gone.
bool MainWidget::loadFile(const QByteArray &bytes, QString *errorText)
{
    if (!m_document)
        return false;
    // Must come first: the commands may hold items that refer to the old model.
    dropUndoHistory();
    rememberFolderOf(m_fileName);

    if (!isDiagramDocument(bytes)) {
        if (errorText)
            *errorText = tr("The file holds no diagram.");
        return false;
    }
    QString error;
    ProjectData *data = KvoFileProcessor::loadFileData(bytes, &error);
    if (!data) {
        if (errorText)
            *errorText = error.isEmpty() ? tr("The file holds no diagram.") : error;
        return false;
    }
    // Must run before the lookup below: it may remove the old model from the tree, where it can
    // stand under this same name.
    replaceData(data);
    ProjectDataTree *tree = m_document->projectTree();
    ProjectData *held = tree->getData(m_fileName);
    // If the tree still holds another model under the name, a private one is freed before its
    // entry is taken over; a project's model is not deleted here.
    if (held != data) {
        if (held && hasPrivateModel())
            discardModel(held);
        tree->insertKvoData(m_fileName, data);
    }
    createUndoActions();
    if (!m_document->project() || m_document->isPacket()) {
        // A diagram of its own reads its packs first, as its project would: the numbering
        // binds its links to their pins, those written without pack fields too.
        if (!m_document->isPacket())
            tree->readPackModels(ProgramSettings::instance()->getCurrentProjectLibDir());
        // The numbering has to know the tree's blocks before buildScene creates items for them.
        m_editorData.scene->blockNoManager()->init(tree);
    }
    const bool built = buildScene(data);
    finishLoad();
    return built;
}

// For a model that has already been read, such as one the project holds. Unlike loadFile, it
// neither parses nor lists the model in the tree.
bool MainWidget::loadData(ProjectData *data)
{
    if (!m_document || !data)
        return false;
    dropUndoHistory();
    rememberFolderOf(m_fileName);
    replaceData(data);
    createUndoActions();
    const bool built = buildScene(data);
    finishLoad();
    return built;
}

bool MainWidget::buildScene(ProjectData *data)
{
    if (!data)
        return false;
    qDebug() << "Start" << QDateTime::currentDateTime().toString(Qt::TextDate);
    // A model without a scene record leaves the size and item count as they were.
    if (data->scene) {
        // A damaged record would lay out millions of ladder cells.
        SceneLoadData_t *record = data->scene;
        if (record->sceneRectWidth > MaxSceneSide || record->sceneRectHeight > MaxSceneSide) {
            qWarning("The diagram's scene of %d x %d is cut to at most %d x %d.", record->sceneRectWidth,
                     record->sceneRectHeight, MaxSceneSide, MaxSceneSide);
            // Cut in the record itself, so the smaller size is also what a later save starts from.
            // A scene of 50000 x 300 becomes 20000 x 300.
            record->sceneRectWidth = qMin(record->sceneRectWidth, MaxSceneSide);
            record->sceneRectHeight = qMin(record->sceneRectHeight, MaxSceneSide);
        }
        m_editorData.sceneSize->width = record->sceneRectWidth;
        m_editorData.sceneSize->height = record->sceneRectHeight;
        m_editorData.itemCount = record->itemCount;
    }
    QUndoStack *stack = m_document->undoStack();
    const int total = m_editorData.itemCount;
    // What cannot be made is reported by the creator; the rest of the diagram opens.
    // A scene built again for packs the project read again: the Output pane says why.
    const bool retaking = m_document && m_document->isRetakingPacks();
    ItemCreator::buildScene(
        data, m_editorData.scene, stack, [this, total](int made) { showLoadProgress(total, made); }, retaking);
    // The counterpart of the limit in showLoadProgress: below 50 items the dialog was not opened.
    if (total > 49)
        m_progressDialog->finish();
    qDebug() << "Stop" << QDateTime::currentDateTime().toString(Qt::TextDate);
    return true;
}

void MainWidget::showLoadProgress(int total, int done)
{
    if (total < 50)
        return;
    // -1 is no item count but the sign that the building is over.
    if (done == -1) {
        m_progressDialog->finish();
        return;
    }
    if (m_progressDialog->isVisible()) {
        // Updates about a hundred times at most, however large the diagram. With 250 items the
        // step is 250 / 100 + 1 = 3, so every third item moves the bar, and item 150 sets it to
        // 60.
        if (done % (total / 100 + 1) == 0) {
            m_progressDialog->setProgress(done * 100 / total);
            // Repaints the dialog; clicks and keys wait until the diagram is built.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    } else {
        // The first call only opens the dialog; later calls find it visible and move the bar.
        m_progressDialog->setProgress(0);
        m_progressDialog->show();
    }
}

void MainWidget::finishLoad()
{
    // Called directly and not through the timer: the load is complete, so nothing more is to be
    // gathered.
    updateMemoryBar();
    updateActions();
    m_editorData.scene->updateOptions();
}

// Returns false with a reason when there is no model or the write fails; errorText may be null.
// `silent` suppresses only the success message, so a failure is reported in any case.
bool MainWidget::save(const QString &fileName, bool silent, QString *errorText)
{
    rememberFolderOf(fileName);

    ProjectDataTree *tree = m_document ? m_document->projectTree() : nullptr;
    // The diagram shown here is written, under its name, its autosave name or another
    // (Save As over a diagram the project holds writes this one, not the one held).
    ProjectData *data = !tree ? nullptr : m_document->projectData();
    // The key is the name without the suffix: "a.kvo.autosave" looks up "a.kvo". The name is
    // copied first because `remove` changes the string it is called on.
    if (!data && tree)
        data = tree->getData(QString(fileName).remove(AutoSaveSuffix));
    if (!data) {
        if (errorText)
            *errorText = tr("the editor holds no diagram to write.");
        return false;
    }
    // The size is written into this record below, so a model without one gets it now.
    if (!data->scene)
        data->scene = new SceneLoadData_t;
    // Brings the connectors' records up to date with their links before the model is written.
    for (QGraphicsItem *item : m_editorData.scene->libIoConnectorItems())
        static_cast<LibraryIOConnector *>(item)->updateConnected();
    // A diagram read without a size grows with its items and is saved without one.
    const SceneSize &size = *m_editorData.sceneSize;
    // Takes the size from the scene, which may differ from the one that was read.
    if (size.width > 0 || size.height > 0) {
        const QRectF rect = m_editorData.scene->sceneRect();
        data->scene->sceneRectWidth = int(rect.width());
        data->scene->sceneRectHeight = int(rect.height());
    }

    QString error;
    if (!KvoFileProcessor::saveFileData(fileName, data, nullptr, &error)) {
        Core::MessageManager::writeHtml(
            QStringLiteral("<b><FONT COLOR=#FF0000> > %1</FONT></b>")
                .arg(Core::DocumentManager::saveFailureText(fileName, error).toHtmlEscaped()),
            Core::MessageManager::Flash);
        if (errorText)
            *errorText = error;
        return false;
    }
    // Changed only after a successful write, so a failed Save As leaves the editor with its
    // earlier name.
    m_fileName = fileName;
    if (!silent)
        Core::MessageManager::writeHtml(
            QStringLiteral("<b><FONT COLOR=#0000FF> > %1</FONT></b>").arg(tr("The file is saved.")),
            Core::MessageManager::Flash);
    return true;
}

void MainWidget::clearScene()
{
    m_editorData.scene->clear();
}

// An unknown number clears the selection and moves nothing, but the message is written all the
// same.
void MainWidget::focusOnItem(int blockNumber)
{
    EditorScene *scene = m_editorData.scene;
    BaseItem *item = scene->findBlockItem(0, blockNumber, 0);
    scene->clearSelection();
    if (item) {
        m_view->centerOn(item);
        item->setSelected(true);
    }
    Core::MessageManager::writeHtml(QStringLiteral("<b><FONT COLOR=#FF0000> > %1%2</FONT></b>")
                                        .arg(tr("fbd_get_error_block() ="))
                                        .arg(blockNumber),
                                    Core::MessageManager::Silent);
}

// Connected to the clock, so it runs on each tick and its cost grows with the number of items.
void MainWidget::updateAllBlocks()
{
    EditorScene *scene = m_editorData.scene;
    scene->update();
    for (QGraphicsItem *item : scene->items())
        item->update();
}

// ---- clipboard, delete and selection ----

void MainWidget::selectAll()
{
    // An item that is only partly inside the scene's rectangle is selected too.
    QPainterPath path;
    path.addRect(m_editorData.scene->sceneRect());
    m_editorData.scene->setSelectionArea(path, Qt::IntersectsItemShape);
}

void MainWidget::onCopyItems()
{
    // Allowed while the diagram runs, since copying changes nothing in it.
    ClipboardActions::copySelection(m_editorData.scene);
}

void MainWidget::onCutItems()
{
    if (isRunning() || !m_editorData.undoStack)
        return;
    const bool cut = ClipboardActions::cutSelection(m_editorData.scene, m_editorData.undoStack);
    m_ui->pasteAction->setEnabled(ClipboardActions::canPaste());
    // afterDelete updates the actions itself, so the other branch is for a cut that took nothing.
    if (cut)
        afterDelete();
    else
        updateActions();
}

void MainWidget::onPasteItems()
{
    if (isRunning() || !m_editorData.undoStack)
        return;
    // Stays empty when the mouse is outside the visible diagram, for example on a menu; `paste`
    // then has no cursor position to go by.
    std::optional<QPointF> cursor;
    // Scene positions are mapped from the viewport, inside the view's frame.
    QWidget *viewport = m_view->viewport();
    const QPoint inView = viewport->mapFromGlobal(QCursor::pos());
    if (viewport->isVisible() && viewport->rect().contains(inView))
        cursor = m_view->mapToScene(inView);
    // An empty result means that nothing was pasted, and the diagram is not marked as modified.
    if (!ClipboardActions::paste(m_editorData.scene, m_editorData.undoStack, cursor).isEmpty())
        emit modified();
    updateActions();
}

void MainWidget::on_deleteAction_triggered()
{
    if (isRunning() || !m_editorData.undoStack || m_editorData.scene->selectedItems().isEmpty())
        return;
    // push runs the command's redo at once, so the items are gone when it returns, and the stack
    // owns the command.
    m_editorData.undoStack->push(new DeleteCommand(m_editorData.scene));
    afterDelete();
}

void MainWidget::deleteSingleItem(QGraphicsItem *item)
{
    if (isRunning() || !m_editorData.undoStack || !item)
        return;
    m_editorData.undoStack->push(new DeleteCommand(item, m_editorData.scene));
    afterDelete();
}

// The shared ending of cut and delete. It must run after the push, because the memory sum and the
// actions depend on what is left.
void MainWidget::afterDelete()
{
    emit modified();
    m_editorData.scene->update();
    scheduleMemoryBarUpdate();
    updateActions();
    // The deleted items may have carried line labels, so the project is told to renew its list.
    if (m_document && m_document->project())
        emit m_document->project()->updateLineLabelList();
}

void MainWidget::on_exitAction_triggered()
{
    close();
}

// ---- block tree and side lists ----

bool MainWidget::isCurrentEditor() const
{
    // Tested before tree and menu clicks are acted on, so a diagram in the background does not
    // insert anything.
    return m_editor && Core::EditorManager::currentEditor() == m_editor;
}

void MainWidget::activateEditMode()
{
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
}

void MainWidget::setMode(int mode)
{
    m_editorData.scene->setMode(mode);
}

// The tree is shared by all open diagrams. Dropping every receiver of itemClicked before
// connecting leaves one diagram listening; otherwise a click would reach each diagram that had
// ever claimed the tree. A connection made elsewhere to this signal is lost as well.
void MainWidget::routeTreeClicks(QTreeWidget *tree)
{
    disconnect(tree, &QTreeWidget::itemClicked, nullptr, nullptr);
    connect(tree, &QTreeWidget::itemClicked, this, &MainWidget::treeWidgetClicked);
}

void MainWidget::initGateTreeWidget(QTreeWidget *tree)
{
    if (!tree)
        return;
    fillGateTree(tree);
    routeTreeClicks(tree);
}

// Builds the tree and the "Add Block" menu side by side. Both lists below are filled in the order
// of GateCategory::names, so one position finds a gate's tree node and its submenu.
void MainWidget::fillGateTree(QTreeWidget *tree)
{
    tree->setEnabled(true);
    tree->clear();
    // One "Add Block" menu at a time: a refill replaces the previous one.
    if (m_addBlockMenu) {
        // Taken out of the background menu at once but deleted later, as the call may come while
        // the menu is still in use.
        m_backgroundMenu->removeAction(m_addBlockMenu->menuAction());
        m_addBlockMenu->deleteLater();
    }
    m_addBlockMenu = new QMenu(tr("Add Block"), this);
    QList<QTreeWidgetItem *> categories;
    QList<QMenu *> subMenus;
    for (const QString &name : GateCategory::names()) {
        // The name is looked up at run time, in the same context in which it was marked for
        // translation.
        const QString title = tr(name.toLatin1().constData());
        auto *category = new QTreeWidgetItem(tree);
        category->setText(0, title);
        category->setIcon(0, QIcon(QStringLiteral(":/images/folder3.png")));
        categories.append(category);
        QMenu *subMenu = m_addBlockMenu->addMenu(title);
        subMenu->setTearOffEnabled(true);
        subMenus.append(subMenu);
    }
    m_backgroundMenu->insertMenu(m_ui->pasteAction, m_addBlockMenu);
    for (const GenericGateData *gate : qAsConst(m_gateTypes)) {
        if (!gate->active)
            continue;
        // A gate that no rule takes gives -1 and is left out of both tree and menu; used as an
        // index it would be out of range.
        const int position = GateCategory::of(*gate);
        if (position >= 0)
            createGateItem(gate, categories.at(position), subMenus.at(position));
    }
    tree->expandAll();
    const ProjectDataTree *projectTree = m_editorData.scene->projectTree();
    // The first category, the physical I/O blocks, is not offered in a ladder project.
    categories.first()->setHidden(projectTree && projectTree->plcLanguage == ProjectDataTree::LadderLanguage);
}

void MainWidget::createGateItem(const GenericGateData *gate, QTreeWidgetItem *category, QMenu *subMenu)
{
    const QIcon icon(QStringLiteral(":/images/") + gate->iconFile);
    // The offset keeps gate items apart from category items: type 16 is stored as 1017, while a
    // category has the default type 0. Qt leaves the values from 1000 up to applications.
    auto *item = new QTreeWidgetItem(category, gate->fbdType + GateItemBase);
    item->setIcon(0, icon);
    item->setText(0, gate->blockName);
    item->setToolTip(0, gate->blockName);
    QAction *action = subMenu->addAction(icon, gate->blockName);
    action->setData(gate->fbdType + GateItemBase);
    connect(action, &QAction::triggered, this, &MainWidget::onAddActionClicked);
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(action)));
    // A count of 0 means that the device takes no such block, so the gate is shown but cannot be
    // chosen, in the tree as in the menu.
    if (m_editorData.scene->blockNoManager()->maxPossibleCount(gate->fbdType) == 0) {
        item->setDisabled(true);
        action->setEnabled(false);
    }
}

// Refreshes a filled tree in place, without clearing it, so the expanded nodes and the filter's
// order survive. Only what depends on the diagram is set again: the gates on offer, the first
// category and the receiver of the clicks.
void MainWidget::updateGateTypesTreeWidget(QTreeWidget *tree)
{
    if (!tree)
        return;
    qDebug() << "MainWidget::updateGateTypesTreeWidget() start";
    tree->setEnabled(true);
    BlockNoManager *numbers = m_editorData.scene->blockNoManager();
    qDebug() << "MainWidget::updateGateTypesTreeWidget() 1";
    // Categories have a type below the base and are skipped: disabling one would disable its gates
    // with it.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->type() >= GateItemBase)
            (*it)->setDisabled(numbers->maxPossibleCount((*it)->type() - GateItemBase) == 0);
    // The "Add Block" menu offers what the tree offers.
    if (m_addBlockMenu)
        for (QAction *category : m_addBlockMenu->actions())
            if (QMenu *subMenu = category->menu())
                for (QAction *action : subMenu->actions())
                    action->setEnabled(numbers->maxPossibleCount(action->data().toInt() - GateItemBase) != 0);
    qDebug() << "MainWidget::updateGateTypesTreeWidget() 2";
    const ProjectDataTree *projectTree = m_editorData.scene->projectTree();
    if (tree->topLevelItemCount() > 0)
        tree->topLevelItem(0)->setHidden(projectTree && projectTree->plcLanguage != 0);
    qDebug() << "MainWidget::updateGateTypesTreeWidget() 3";
    // The tree may have served another diagram until now, so its clicks are brought over to this
    // one.
    routeTreeClicks(tree);
    qDebug() << "MainWidget::updateGateTypesTreeWidget() 4";
}

void MainWidget::treeWidgetClicked(QTreeWidgetItem *item, int)
{
    if (!item || !isCurrentEditor())
        return;
    activateEditMode();
    // Gives the gate type back: 1017 becomes 16, and a category becomes -1001 and is ignored.
    const int type = item->type() - GateItemBase;
    if (type < 0 || item->isDisabled())
        return;
    // Checking the button from code does not emit idClicked, so the mode is set explicitly below.
    m_modeGroup->button(EditMode::InsertItem)->setChecked(true);
    m_editorData.scene->setItemType(type);
    setMode(EditMode::InsertItem);
}

void MainWidget::onAddActionClicked()
{
    // `sender` is valid only in a slot called by a signal, so this function cannot be called
    // directly.
    auto *action = qobject_cast<QAction *>(sender());
    if (!action || !isCurrentEditor())
        return;
    activateEditMode();
    const int type = action->data().toInt() - GateItemBase;
    // The block goes where the context menu was opened, not where the mouse is now, which is on
    // the menu entry.
    if (type >= 0)
        itemInserted(type, m_editorData.scene->contextMenuPos());
}

// The names are remembered even when there is no list to show them in.
void MainWidget::updateLLabelListWidget(QListWidget *list)
{
    const ProjectDataTree *tree = m_editorData.scene->projectTree();
    m_lineLabelNames = tree ? tree->getavailableLLlist() : QStringList();
    if (list)
        LineLabelSidebar::showLabels(list, m_lineLabelNames);
}

void MainWidget::initLLabelListWidget(QListWidget *list)
{
    updateLLabelListWidget(list);
    if (!list)
        return;
    // The list is shared between diagrams like the gate tree, so the previous receivers go first.
    disconnect(list, &QListWidget::itemPressed, nullptr, nullptr);
    disconnect(list, &QListWidget::itemActivated, nullptr, nullptr);
    connect(list, &QListWidget::itemPressed, this, &MainWidget::llabelItemPressed);
    // Activation adds the keyboard. If both signals arrive for one item, the second merely repeats
    // the same choice.
    connect(list, &QListWidget::itemActivated, this, &MainWidget::llabelItemPressed);
}

void MainWidget::llabelItemPressed(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString text = item->text();
    // Only the part before " ::" is the label's name: "Start ::3" is searched as "Start". A text
    // without the mark is used whole.
    const int cut = text.indexOf(QLatin1String(" ::"));
    const QString name = cut < 0 ? text : text.left(cut);
    // Collected afresh right before the search, so no item deleted in the meantime is looked at.
    refreshBlockList();
    // Null when no block of this diagram carries the name; lineLabelInserted_init refuses a null
    // source.
    m_editorData.scene->setLineLabelSource(findItemByLineDescription(m_blockItems, name));
    setMode(EditMode::InsertLineLabelInit);
}

void MainWidget::updateSRListWidget(QListWidget *list)
{
    const QStringList packs = BlockPackFilesReader::instance()->packFiles();
    if (!list)
        return;
    list->setEnabled(true);
    list->clear();
    for (const QString &name : packs)
        list->addItem(new QListWidgetItem(QIcon(QStringLiteral(":/images/subRoutineBlock.png")), name));
}

void MainWidget::initSRListWidget(QListWidget *list)
{
    updateSRListWidget(list);
    if (!list)
        return;
    disconnect(list, &QListWidget::itemPressed, nullptr, nullptr);
    disconnect(list, &QListWidget::itemActivated, nullptr, nullptr);
    connect(list, &QListWidget::itemPressed, this, &MainWidget::srItemPressed);
    connect(list, &QListWidget::itemActivated, this, &MainWidget::srItemPressed);
}

void MainWidget::srItemPressed(QListWidgetItem *item)
{
    if (!item)
        return;
    // Remembered until the user clicks in the scene, when subRoutineBlockInserted takes the pack
    // from here.
    m_blockPackName = item->text();
    setMode(EditMode::InsertSubRoutineBlocks);
}

void MainWidget::refreshBlockList()
{
    m_blockItems = m_editorData.scene->blockItems();
    // Sorted by block number, so that of several blocks with the same description the lowest
    // number is found first.
    std::stable_sort(m_blockItems.begin(), m_blockItems.end(),
                     [](const BaseItem *a, const BaseItem *b) { return a->blockNo() < b->blockNo(); });
}

BaseItem *MainWidget::findItemByLineDescription(const QList<BaseItem *> &items, const QString &text)
{
    for (BaseItem *item : items)
        if (item->lineDescription() == text)
            return item;
    return nullptr;
}

void MainWidget::refreshSidebars()
{
    // The factory is looked up among the plugin objects first, so nothing is done while it is not
    // registered.
    if (ExtensionSystem::PluginManager::getObject<GateTypesSidebarWidgetFactory>())
        for (GateTypesSidebar *sidebar : qAsConst(GateTypesSidebarWidgetFactory::sidebars)) {
            // A view opened before any diagram holds no gates yet.
            if (sidebar->isNew())
                initGateTreeWidget(sidebar->treeWidget());
            else
                updateGateTypesTreeWidget(sidebar->treeWidget());
        }
    if (ExtensionSystem::PluginManager::getObject<BlockPackSidebarWidgetFactory>())
        for (BlockPackSidebar *sidebar : qAsConst(BlockPackSidebarWidgetFactory::sidebars))
            sidebar->updateForEditor();
}

// To be called when side views and host commands have to match this diagram again.
void MainWidget::updateDockWindows()
{
    refreshSidebars();
    registerActions();
    scheduleMemoryBarUpdate();
}

// ---- inserting ----

ChildItem *MainWidget::itemInserted(int type, QPointF pos, bool paste)
{
    if (isRunning() || !m_editorData.undoStack)
        return nullptr;
    EditorScene *scene = m_editorData.scene;
    if (!scene->blockNoManager()->canAddBlockWithType(type, false)) {
        const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(type);
        OutputMessage::errorMessage(DeviceLimitMessage, gate ? gate->blockName : QString());
        // Back to moving, so that the next click does not bring up the same error.
        setMode(EditMode::MoveItem);
        updateActions();
        return nullptr;
    }
    // In a ladder the point only selects a cell. The item is placed at the cell's own position,
    // and an occupied cell refuses it without a message.
    if (scene->isLadder()) {
        const QRectF cell = scene->ladderGrid()->cellRectAt(pos);
        if (!scene->isLadderCellEmpty(cell))
            return nullptr;
        pos = EditorScene::ladderItemPos(cell);
        qDebug() << "SLOT POS: " << cell.topLeft();
    }
    auto *command = new AddCommand(type, pos, scene, false);
    // The push runs the command, and from here on the stack owns it; the pointer is used below
    // only to ask for the item.
    m_editorData.undoStack->push(command);
    emit modified();
    if (paste)
        GateClipBoard::instance()->addPastedItem(command->item());
    scheduleMemoryBarUpdate();
    updateActions();
    return command->item();
}

ContactCoilWidget *MainWidget::contactCoilInserted(QPointF pos, int kind, bool paste)
{
    if (isRunning() || !m_editorData.undoStack)
        return nullptr;
    // The scene passes its insert mode (10 to 13); the item wants its kind (1 to 4).
    if (kind >= EditMode::InsertContact && kind <= EditMode::InsertInvertedCoil)
        kind = kind - EditMode::InsertContact + ContactCoilWidget::Contact;
    // Rejects whatever is neither an insert mode nor a kind.
    if (kind < ContactCoilWidget::Contact || kind > ContactCoilWidget::InvertedCoil)
        return nullptr;
    EditorScene *scene = m_editorData.scene;
    if (scene->isLadder()) {
        if (!scene->isLadderCellFree(pos))
            return nullptr;
        const QRectF cell = scene->ladderGrid()->cellRectAt(pos);
        pos = EditorScene::ladderItemPos(cell);
        qDebug() << "SLOT POS: " << cell.topLeft();
    }
    auto *command = new AddContactCoilCommand(pos, kind, scene, paste, false);
    m_editorData.undoStack->push(command);
    if (paste)
        GateClipBoard::instance()->addPastedItem(command->item());
    emit modified();
    setMode(EditMode::MoveItem);
    return command->item();
}

// A diagram holds the library connectors once at most; a second insert is refused with a message.
void MainWidget::libIOBlocksInserted(QPointF pos)
{
    if (isRunning() || !m_editorData.undoStack)
        return;
    if (m_editorData.scene->hasLibIOConnectors()) {
        OutputMessage::errorMessage(OneLibIoMessage);
        setMode(EditMode::MoveItem);
    } else {
        m_editorData.undoStack->push(new AddLibIoConnectorCommand(pos, m_editorData.scene, false));
        emit modified();
        setMode(EditMode::MoveItem);
        // Tells the user that the diagram can now be saved only as a block pack, the rule that
        // updateActions applies to the Save commands.
        QMessageBox box(QMessageBox::Warning, QString(), QStringLiteral("Uyar\u0131"), QMessageBox::Ok);
        box.setInformativeText(QStringLiteral(
            "Diagrama BlokPaketi giri\u015f/\u00e7\u0131k\u0131\u015f\u0131 eklediniz. BlokPaketi "
            "giri\u015f/\u00e7\u0131k\u0131\u015f\u0131 ekledi\u011finiz diagram\u0131, sadece "
            "blokpaketi(skvo) olarak kaydedebilirsiniz."));
        UserPrompt::exec(box);
    }
    // The connectors change what may be saved and whether line labels are allowed, so the actions
    // are asked again.
    updateActions();
}

BlockPackBlock *MainWidget::subRoutineBlockInserted(QPointF pos, bool paste)
{
    return subRoutineBlockInserted(m_blockPackName, pos, paste);
}

BlockPackBlock *MainWidget::subRoutineBlockInserted(const QString &packName, QPointF pos, bool paste)
{
    if (isRunning() || !m_editorData.undoStack)
        return nullptr;
    if (!BlockPackFilesReader::instance()->hasPack(packName)) {
        setMode(EditMode::MoveItem);
        return nullptr;
    }
    // The constructor already makes the block, so validity can be checked before the command
    // reaches the stack. Until then the unique_ptr owns it and frees it on the early return.
    auto command = std::make_unique<AddSubRoutineCommand>(packName, pos, m_editorData.scene, false);
    if (!command->isValid()) {
        ItemCreator::reportUnreadablePack(packName);
        // Takes back what the constructor made; a command that was not pushed is not undone by the
        // stack.
        command->undo();
        setMode(EditMode::MoveItem);
        return nullptr;
    }
    // Fetched before the command is released to the stack.
    BlockPackBlock *block = command->item();
    m_editorData.undoStack->push(command.release());
    if (paste)
        GateClipBoard::instance()->addPastedItem(block);
    emit modified();
    block->setSelected(true);
    setMode(EditMode::MoveItem);
    return block;
}

LineLabelWidget *MainWidget::lineLabelInserted(QPointF pos, bool paste)
{
    if (isRunning() || !m_editorData.undoStack)
        return nullptr;
    auto *command = new AddLineLabelCommand(pos, m_editorData.scene, paste, false);
    m_editorData.undoStack->push(command);
    // A label may change what the side views offer, so they are brought up to date with it.
    refreshSidebars();
    registerActions();
    scheduleMemoryBarUpdate();
    if (paste)
        GateClipBoard::instance()->addPastedItem(command->label());
    emit modified();
    return command->label();
}

// Places a label that refers to a block chosen beforehand, usually from the label list.
LineLabelWidget *MainWidget::lineLabelInserted_init(BaseItem *source, QPointF pos)
{
    if (isRunning() || !m_editorData.undoStack || !source)
        return nullptr;
    auto *command = new AddLineLabelCommand(pos, m_editorData.scene, true, false);
    m_editorData.undoStack->push(command);
    refreshSidebars();
    registerActions();
    scheduleMemoryBarUpdate();
    emit modified();
    LineLabelWidget *label = command->label();
    // A block of another project's diagram is no reference for this one.
    const EditorScene *sourceScene = qobject_cast<EditorScene *>(source->scene());
    // Two diagrams may be open from different projects, so the documents' project cores are
    // compared, not the scenes.
    SceneDocument *sourceDocument = sourceScene ? sourceScene->document() : nullptr;
    const bool sameProject = sourceDocument && m_document && sourceDocument->projectCore() == m_document->projectCore();
    // A label from elsewhere is still placed, but without a reference.
    label->setReference(sameProject ? source->loadData() : nullptr);
    // Each label gets a number of its own from the project's tree; without a tree it keeps the one
    // it has.
    if (ProjectDataTree *tree = m_editorData.scene->projectTree())
        label->setLabelId(tree->requestUniqueId());
    emit modified();
    setMode(EditMode::MoveItem);
    return label;
}

TextItem *MainWidget::textInserted(QPointF pos, const QString &text, bool paste)
{
    if (!m_editorData.undoStack)
        return nullptr;
    auto *command = new AddTextCommand(pos, m_editorData.scene, text);
    m_editorData.undoStack->push(command);
    if (paste)
        GateClipBoard::instance()->addPastedItem(command->note());
    emit modified();
    setMode(EditMode::MoveItem);
    return command->note();
}

BlockGroupRectWidget *MainWidget::blockGroupWidInserted(QPointF topLeft, QPointF bottomRight, bool paste)
{
    if (!m_editorData.undoStack)
        return nullptr;
    // The group's dialog belongs to the command's construction, so the answer is known before
    // anything is pushed, and a cancelled group leaves no undo step.
    auto command = std::make_unique<AddBGroupRectCommand>(topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y(),
                                                          m_editorData.scene, paste);
    // A group whose dialog was cancelled is not made.
    if (!command->isAccepted())
        return nullptr;
    BlockGroupRectWidget *group = command->group();
    m_editorData.undoStack->push(command.release());
    if (paste)
        GateClipBoard::instance()->addPastedItem(group);
    emit modified();
    return group;
}

// Checked twice: mayLink judges the two pins before anything is made, and the finished arrow's own
// status is looked at afterwards. Only a link that passes both becomes an undo step.
void MainWidget::lineInserted(PortWidget *start, PortWidget *end)
{
    if (isRunning() || !m_editorData.undoStack || !start || !end)
        return;
    // An input fed twice, or a pack's connection given twice, is the user's to hear
    // about; the rest leave silently.
    const Arrow::Status allowed = Arrow::mayLink(start, end);
    if (allowed != Arrow::Ready) {
        OutputMessage::errorMessageSaying(WrongConnectionMessage, linkRefusal(allowed, start, end));
        return;
    }
    auto command = std::make_unique<AddLineCommand>(start, end, m_editorData.scene);
    const int status = command->arrow()->status();
    if (status != Arrow::Ready) {
        // Takes the refused arrow back out; the command is then freed by its unique_ptr without
        // having been on the stack.
        command->undo();
        return;
    }
    m_editorData.undoStack->push(command.release());
    emit modified();
    m_editorData.scene->update();
    start->updateArrows();
}

// Called after the items have moved, by a drag in the scene and by align. The two lists belong
// together by index.
void MainWidget::itemMoved(const QList<QGraphicsItem *> &items, const QList<QPointF> &oldPositions)
{
    if (!m_editorData.undoStack)
        return;
    // A click that selects, or a drag back to the start, moves nothing.
    bool moved = false;
    // An item without an old position counts as moved. The loop stops at the first item found
    // moved.
    for (int i = 0; i < items.size() && !moved; ++i)
        moved = i >= oldPositions.size() || items.at(i)->pos() != oldPositions.at(i);
    if (!moved)
        return;
    m_editorData.undoStack->push(new MoveCommand(items, oldPositions));
    emit modified();
    updateActions();
}

// Without a project tree there are no other labels to clash with, so any name is free.
bool MainWidget::isLineLabelNameFree(const QString &name)
{
    const ProjectDataTree *tree = m_editorData.scene->projectTree();
    return !tree || tree->isLineLabelNameFree(name);
}

void MainWidget::scheduleMemoryBarUpdate()
{
    // The sum runs over every block of the project: once, when the edit has returned.
    m_memoryBarTimer.start();
}

void MainWidget::updateMemoryBar()
{
    // A direct call makes a pending update needless, since the sum is taken now.
    m_memoryBarTimer.stop();
    const ProjectDataTree *tree = m_document ? m_document->projectTree() : nullptr;
    m_memoryBar->showUsage(tree ? tree->usedBlockMemory() : 0);
}

// ---- alignment, view and settings ----

void MainWidget::align(Qt::Orientation orientation)
{
    // Puts the selected blocks on one line, horizontally at the y of the leftmost, vertically at
    // the x of the topmost. Blocks that would overlap are pushed along the line. With x of 10, 50
    // and 200 and a width of 60, the second collides with the first and moves to 70, while the
    // third stays at 200.
    const bool horizontal = orientation == Qt::Horizontal;
    QList<QGraphicsItem *> blocks;
    for (QGraphicsItem *item : m_editorData.scene->selectedItems())
        if (item->type() == ItemType::Block)
            blocks.append(item);
    if (blocks.isEmpty())
        return;
    // Recorded before anything moves, and in the order of `blocks`, because itemMoved pairs the
    // two lists by index.
    QList<QPointF> before;
    for (QGraphicsItem *block : qAsConst(blocks))
        before.append(block->pos());
    const auto along = [horizontal](const QGraphicsItem *item) { return horizontal ? item->x() : item->y(); };
    const QGraphicsItem *reference = blocks.first();
    for (const QGraphicsItem *block : qAsConst(blocks))
        if (along(block) < along(reference))
            reference = block;
    const int line = int(horizontal ? reference->y() : reference->x());

    QList<QGraphicsItem *> ordered = blocks;
    // Sorted along the line, so that each block needs to be compared only with the one placed just
    // before it.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const QGraphicsItem *a, const QGraphicsItem *b) { return along(a) < along(b); });
    for (int i = 0; i < ordered.size(); ++i) {
        QGraphicsItem *block = ordered.at(i);
        block->setPos(horizontal ? QPointF(block->x(), line) : QPointF(line, block->y()));
        if (i == 0)
            continue;
        const QGraphicsItem *previous = ordered.at(i - 1);
        // The second test catches a previous block that was itself pushed beyond this one, where
        // the two need not touch at all.
        if (block->collidesWithItem(previous) || along(previous) > along(block)) {
            const QRectF bounds = previous->boundingRect();
            block->setPos(horizontal ? QPointF(previous->x() + bounds.width(), line)
                                     : QPointF(line, previous->y() + bounds.height()));
        }
    }
    // Makes the whole alignment one undo step, or none if every block was in place already.
    itemMoved(blocks, before);
}

void MainWidget::on_actionAlignHorizontal_triggered()
{
    align(Qt::Horizontal);
}

void MainWidget::on_actionAlignVertical_triggered()
{
    align(Qt::Vertical);
}

void MainWidget::on_actionZoomin_triggered()
{
    m_view->zoomIn(1);
}

void MainWidget::on_actionZoomout_triggered()
{
    m_view->zoomOut(1);
}

void MainWidget::on_actionZoomNorm_triggered()
{
    m_view->resetZoom();
}

void MainWidget::on_actionFind_triggered()
{
    // The button is off without a project, and the check covers the other ways to trigger the
    // action.
    LumaflwProject *project = m_document ? m_document->project() : nullptr;
    if (!project)
        return;
    FindDialog *dialog = FindDialog::instance(project);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MainWidget::on_actionAyarlar_triggered()
{
    // The dialog gets the address of the stored width, not a copy. The size object is created once
    // in the constructor, so the address stays valid while this widget lives.
    m_settingsDialog->setSceneSize(&m_editorData.sceneSize->width);
    m_settingsDialog->show();
}

void MainWidget::applySettings()
{
    EditorScene *scene = m_editorData.scene;
    // The bounds a diagram is read with: a side that is not positive stays as it was,
    // a larger one than a diagram may have is cut.
    SceneSize &size = *m_editorData.sceneSize;
    // A width of 0 or less takes the scene's present width, and one of 30000 is cut to 20000; the
    // height is treated alike.
    if (size.width <= 0)
        size.width = int(scene->sceneRect().width());
    if (size.height <= 0)
        size.height = int(scene->sceneRect().height());
    size.width = qMin(size.width, MaxSceneSide);
    size.height = qMin(size.height, MaxSceneSide);
    scene->setSceneRect(0, 0, size.width, size.height);
    scene->update();
    emit modified();
    // No command takes this back: the diagram stays modified until it is saved.
    emit scene->modified();
    for (QGraphicsItem *item : scene->items())
        item->update();
    // The ladder's objects depend on the scene's size, so they are made again after the new
    // rectangle is set.
    if (scene->isLadder())
        scene->createBaraObjects();
}

void MainWidget::on_actionHatEtiketi_triggered()
{
    setMode(EditMode::InsertLineLabel);
}

void MainWidget::on_actionLibIOs_triggered()
{
    setMode(EditMode::InsertLibIO);
}

void MainWidget::on_propertiesAction_triggered()
{
    const QList<QGraphicsItem *> selection = m_editorData.scene->selectedItems();
    // The last selected item decides. The type test also makes the cast below valid.
    if (selection.isEmpty() || selection.last()->type() != ItemType::Block)
        return;
    auto *block = static_cast<ChildItem *>(selection.last());
    // Emits the block's own signal, so what opens is up to the receivers connected to that block.
    emit block->shown();
    block->update();
}
