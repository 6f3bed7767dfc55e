/*
 * Builds the main window and connects it to the host's shared services. The constructor makes the
 * mode bar and stack first, then the editor manager, Output pane and sidebar, and last the menus,
 * actions and modes, because later steps use what earlier ones made. Menu entries are commands of
 * the ActionManager, and most hand their work to EditorManager or ICore. A change of the current
 * editor runs updateDocumentActions(), which keeps Save, Save As and Close in step with the
 * document. The destructor takes the shared objects down in a fixed order.
 */
#include "coreplugin/mainwindow.h"

#include "coreplugin/actioncontainer.h"
#include "coreplugin/actionmanager.h"
#include "coreplugin/command.h"
#include "coreplugin/documentmanager.h"
#include "coreplugin/editormanager.h"
#include "coreplugin/editormanagerplaceholder.h"
#include "coreplugin/icore.h"
#include "coreplugin/id.h"
#include "coreplugin/idocument.h"
#include "coreplugin/imode.h"
#include "coreplugin/messagemanager.h"
#include "coreplugin/modemanager.h"
#include "coreplugin/navigationwidget.h"
#include "coreplugin/navigationwidgetplaceholder.h"
#include "coreplugin/outputpane.h"
#include "coreplugin/outputpaneplaceholder.h"
#include "extensionsystem/pluginmanager.h"
#include "extensionsystem/pluginspec.h"
#include "userprompt/userprompt.h"
#include "utils/minisplitter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace Core {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("LumaflowMainWindow"));
    setWindowTitle(QStringLiteral("Lumaflow"));
    // The commands' shortcuts live here, in a menu or not.
    ActionManager::setMainWindow(this);

    m_modeBar = new QToolBar(tr("Modes"), this);
    // QMainWindow::saveState() and restoreState() tell tool bars apart by object name, so the name
    // has to stay the same between runs.
    m_modeBar->setObjectName(QStringLiteral("ModeBar"));
    m_modeBar->setMovable(false);
    m_modeBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::LeftToolBarArea, m_modeBar);
    // Needs no parent here: setCentralWidget() takes ownership.
    m_modeStack = new QStackedWidget;
    setCentralWidget(m_modeStack);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));

    // The shared widgets exist before any page that shows them.
    m_modeManager = new ModeManager(m_modeBar, m_modeStack, this);
    m_editorManager = new EditorManager(this);
    // Made without a parent, like the sidebar below. Both move between mode pages, so QPointers
    // track them and the destructor deletes them explicitly.
    m_outputPane = new OutputPane;
    // Also delivers the lines that were written before the pane existed.
    MessageManager::instance()->setOutputPane(m_outputPane);
    m_navigationWidget = new NavigationWidget;

    // The menus come first because registerDefaultActions() looks up their containers by id.
    createMenus();
    registerDefaultActions();
    createModes();
    // Connected only after registerDefaultActions(): the slot dereferences the three action
    // members, which are null until then.
    connect(m_editorManager, &EditorManager::currentEditorChanged, this, &MainWindow::updateDocumentActions);
    // Sets the starting state by hand, without waiting for the first change of editor.
    updateDocumentActions();
    resize(1200, 800);
}

MainWindow::~MainWindow()
{
    // Editors go first, while everything they may reach still stands.
    delete m_editorManager;
    // The message manager is a singleton that outlives this window and holds a plain pointer.
    // Clearing it sends later lines to the pending list instead of a deleted pane; the test leaves
    // a pane set by someone else alone.
    if (MessageManager::instance()->outputPane() == m_outputPane)
        MessageManager::instance()->setOutputPane(nullptr);
    // Goes while the mode bar and the stack it was given still exist; those are child widgets,
    // freed by the base class after this body.
    delete m_modeManager;
    // If a parent has already deleted the widget, the QPointer is null and the delete does
    // nothing, so neither widget is freed twice.
    delete m_outputPane.data();
    delete m_navigationWidget.data();
}

QTabWidget *MainWindow::editorArea() const
{
    return EditorManager::editorArea();
}

void MainWindow::createMenus()
{
    m_fileMenu = menuBar()->addMenu(tr("&File"));
    m_editMenu = menuBar()->addMenu(tr("&Edit"));
    m_toolsMenu = menuBar()->addMenu(tr("&Tools"));
    m_helpMenu = menuBar()->addMenu(tr("&Help"));
    ActionManager::registerMenu(Id(Constants::M_FILE), m_fileMenu);
    ActionManager::registerMenu(Id(Constants::M_EDIT), m_editMenu);
    ActionManager::registerMenu(Id(Constants::M_TOOLS), m_toolsMenu);
    ActionManager::registerMenu(Id(Constants::M_HELP), m_helpMenu);
}

void MainWindow::registerDefaultActions()
{
    ActionContainer *file = ActionManager::actionContainer(Id(Constants::M_FILE));
    ActionContainer *edit = ActionManager::actionContainer(Id(Constants::M_EDIT));
    ActionContainer *tools = ActionManager::actionContainer(Id(Constants::M_TOOLS));
    ActionContainer *help = ActionManager::actionContainer(Id(Constants::M_HELP));

    // Registers the action under the id and puts the resulting command, not the bare action, into
    // the menu. An empty key leaves the command without a default shortcut. The slot is a generic
    // parameter so that each lambda can be passed as it is, and the action is returned for callers
    // that switch it on and off later.
    auto add = [this](ActionContainer *menu, const char *id, const QString &text, const QKeySequence &key,
                      auto slot) {
        auto *action = new QAction(text, this);
        Command *command = ActionManager::registerAction(action, Id(id));
        if (!key.isEmpty())
            command->setDefaultKeySequence(key);
        menu->addAction(command);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // Placeholders: disabled until an editor registers its own action in its context.
    auto addPlaceholder = [this](ActionContainer *menu, const char *id, const QString &text,
                                 const QKeySequence &key, bool updateText) {
        auto *action = new QAction(text, this);
        action->setEnabled(false);
        Command *command = ActionManager::registerAction(action, Id(id));
        if (!key.isEmpty())
            command->setDefaultKeySequence(key);
        // Only Undo and Redo ask for this. It is set on the command because an editor's own action
        // takes over from the placeholder.
        if (updateText)
            command->setAttribute(Command::CA_UpdateText);
        menu->addAction(command);
    };

    add(file, Constants::NEW, tr("&New File or Project..."), QKeySequence::New, [] {
        ICore::showNewItemDialog(tr("New File or Project"), DocumentManager::fileDialogInitialDirectory());
    });
    add(file, Constants::OPEN, tr("&Open File or Project..."), QKeySequence::Open, [this] { openFile(); });
    file->addSeparator();
    // This action, Save As and Close are kept in members because updateDocumentActions() enables
    // and disables them.
    m_saveAction = add(file, Constants::SAVE, tr("&Save"), QKeySequence::Save, [] { EditorManager::saveDocument(); });
    m_saveAsAction = add(file, Constants::SAVEAS, tr("Save &As..."), QKeySequence(), [] {
        EditorManager::saveDocumentAs();
    });
    add(file, Constants::SAVEALL, tr("Save A&ll"), QKeySequence(tr("Ctrl+Shift+S")), [] {
        EditorManager::saveAllDocuments();
    });
    file->addSeparator();
    // Ctrl+P shows the Gate Types sidebar; Print has no key of its own.
    addPlaceholder(file, Constants::PRINT, tr("&Print..."), QKeySequence(), false);
    addPlaceholder(file, Constants::PRINTPREVIEW, tr("Print Pre&view"), QKeySequence(), false);
    file->addSeparator();
    m_closeAction = add(file, Constants::CLOSE, tr("&Close"), QKeySequence(tr("Ctrl+W")), [] {
        EditorManager::closeEditor();
    });
    add(file, Constants::CLOSEALL, tr("Close All"), QKeySequence(tr("Ctrl+Shift+W")), [] {
        EditorManager::closeAllEditors();
    });
    file->addSeparator();
    // close() goes through closeEvent(), so Exit asks the same questions as the window's own close
    // button and can be refused in the same way.
    add(file, Constants::EXIT, tr("E&xit"), QKeySequence::Quit, [this] { close(); });

    addPlaceholder(edit, Constants::UNDO, tr("&Undo"), QKeySequence::Undo, true);
    addPlaceholder(edit, Constants::REDO, tr("&Redo"), QKeySequence::Redo, true);
    edit->addSeparator();
    addPlaceholder(edit, Constants::CUT, tr("Cu&t"), QKeySequence::Cut, false);
    addPlaceholder(edit, Constants::COPY, tr("&Copy"), QKeySequence::Copy, false);
    addPlaceholder(edit, Constants::PASTE, tr("&Paste"), QKeySequence::Paste, false);
    edit->addSeparator();
    addPlaceholder(edit, Constants::SELECTALL, tr("Select &All"), QKeySequence::SelectAll, false);

    add(tools, Constants::OPTIONS, tr("&Options..."), QKeySequence(), [] { ICore::showOptionsDialog(); });
    tools->addSeparator();
    add(help, Constants::ABOUT_PLUGINS, tr("About &Plug-ins..."), QKeySequence(), [this] { showAboutPlugins(); });
}

// Builds each mode's page completely before the mode is added. The pages hold placeholders tied to
// their mode, not the shared widgets themselves, so both modes can show the one Output pane in
// turn.
void MainWindow::createModes()
{
    // Edit: sidebar on the left, editor area over the Output pane on the right.
    m_editMode = new IMode(this);
    m_editMode->setId(Id(Constants::MODE_EDIT));
    m_editMode->setDisplayName(tr("Edit"));
    m_editMode->setPriority(90);
    m_editMode->setContext(Context(Id(Constants::C_EDIT_MODE)));
    auto *editPage = new Utils::MiniSplitter(Qt::Horizontal);
    editPage->setObjectName(QStringLiteral("EditModePage"));
    auto *editRight = new Utils::MiniSplitter(Qt::Vertical);
    auto *navigationHolder = new NavigationWidgetPlaceHolder(m_editMode);
    auto *editorHolder = new EditorManagerPlaceHolder(m_editMode);
    auto *editOutput = new OutputPanePlaceHolder(m_editMode, editRight);
    editRight->addWidget(editorHolder);
    editRight->addWidget(editOutput);
    // Extra height is shared 4 to 1 between editors and output, the same ratio as the starting
    // heights of 600 and 150.
    editRight->setStretchFactor(0, 4);
    editRight->setStretchFactor(1, 1);
    editRight->setSizes({600, 150});
    editPage->addWidget(navigationHolder);
    editPage->addWidget(editRight);
    // With a stretch of 0 the sidebar keeps its width when the window grows, and the right side
    // takes the difference. The starting widths, 260 and 940, add up to the 1200 the constructor
    // gives the window.
    editPage->setStretchFactor(0, 0);
    editPage->setStretchFactor(1, 1);
    editPage->setSizes({260, 940});
    m_editMode->setWidget(editPage);

    // Project: the project page over the Output pane.
    m_projectMode = new IMode(this);
    m_projectMode->setId(Id(Constants::MODE_PROJECT));
    m_projectMode->setDisplayName(tr("Project"));
    m_projectMode->setPriority(85);
    m_projectMode->setContext(Context(Id(Constants::C_PROJECT_MODE)));
    auto *projectSplitter = new Utils::MiniSplitter(Qt::Vertical);
    m_projectPage = new QWidget;
    m_projectPage->setObjectName(QStringLiteral("ProjectPage"));
    auto *projectLayout = new QVBoxLayout(m_projectPage);
    auto *noProject = new QLabel(tr("No project is open."));
    // The name lets the label be found with findChild(), as no member points to it.
    noProject->setObjectName(QStringLiteral("NoProjectLabel"));
    noProject->setAlignment(Qt::AlignCenter);
    projectLayout->addWidget(noProject);
    projectSplitter->addWidget(m_projectPage);
    projectSplitter->addWidget(new OutputPanePlaceHolder(m_projectMode, projectSplitter));
    projectSplitter->setStretchFactor(0, 4);
    projectSplitter->setStretchFactor(1, 1);
    projectSplitter->setSizes({600, 150});
    m_projectMode->setWidget(projectSplitter);

    // Activation names a mode by its id, so the modes are added first.
    ModeManager::addMode(m_editMode);
    ModeManager::addMode(m_projectMode);
    ModeManager::activateMode(Id(Constants::MODE_EDIT));
}

// Without a current document the pointer is null and all three actions are disabled. Save As also
// needs the document's consent, and the null test in front guards that call.
void MainWindow::updateDocumentActions()
{
    IDocument *document = EditorManager::currentDocument();
    m_saveAction->setEnabled(document);
    m_saveAsAction->setEnabled(document && document->isSaveAsAllowed());
    m_closeAction->setEnabled(document);
}

void MainWindow::openFile()
{
    QFileDialog dialog(this, tr("Open File"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setDirectory(DocumentManager::fileDialogInitialDirectory());
    if (UserPrompt::exec(dialog) != QDialog::Accepted)
        return;
    // Several files can be chosen, and the folder of the first is remembered: picking /a/x.txt and
    // /a/y.txt stores /a.
    const QStringList files = dialog.selectedFiles();
    if (!files.isEmpty())
        DocumentManager::setLastVisitedDirectory(QFileInfo(files.first()).absolutePath());
    ICore::openFiles(files);
}

// The listeners are asked first; if they refuse, the short-circuit leaves the editors untouched.
// If closing the editors then returns false, the window stays open too. aboutToClose() is emitted
// only when both have agreed, so its receivers may take the closing as settled.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!ICore::askPreCloseListeners() || !EditorManager::closeAllEditors(true)) {
        event->ignore();
        return;
    }
    emit aboutToClose();
    event->accept();
}

void MainWindow::showAboutPlugins()
{
    QString text;
    for (ExtensionSystem::PluginSpec *spec : ExtensionSystem::PluginManager::plugins()) {
        // Gives lines such as "Viewer 1.2 (Vendor)", followed by ": " and the error text for a
        // plug-in that has one. Passing the strings to one arg() call fills the markers in a
        // single pass, so a percent sign inside a name is not taken for a marker.
        text += QStringLiteral("%1 %2 (%3)%4\n")
                    .arg(spec->name(), spec->version(), spec->vendor(),
                         spec->hasError() ? QStringLiteral(": ") + spec->errorString() : QString());
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Lumaflow"), tr("Installed plug-ins"),
                    QMessageBox::Ok, this);
    box.setInformativeText(text);
    UserPrompt::exec(box);
}

} // namespace Core
