#include "coreplugin/mainwindow.h"

#include "coreplugin/actionmanager.h"
#include "coreplugin/id.h"
#include "coreplugin/imode.h"
#include "coreplugin/messagemanager.h"
#include "coreplugin/modemanager.h"
#include "coreplugin/outputpane.h"
#include "extensionsystem/pluginmanager.h"
#include "extensionsystem/pluginspec.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace Core {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("LumaflowMainWindow"));
    setWindowTitle(QStringLiteral("Lumaflow"));

    m_fileMenu = menuBar()->addMenu(tr("&File"));
    m_toolsMenu = menuBar()->addMenu(tr("&Tools"));
    m_helpMenu = menuBar()->addMenu(tr("&Help"));
    ActionManager::registerMenu(Id(Constants::M_FILE), m_fileMenu);
    ActionManager::registerMenu(Id(Constants::M_TOOLS), m_toolsMenu);
    ActionManager::registerMenu(Id(Constants::M_HELP), m_helpMenu);

    QAction *exitAction = new QAction(tr("E&xit"), this);
    exitAction->setShortcut(QKeySequence::Quit);
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    m_fileMenu->addAction(exitAction);
    ActionManager::registerAction(exitAction, Id("Lumaflow.Exit"));

    QAction *aboutPlugins = new QAction(tr("About &Plug-ins..."), this);
    connect(aboutPlugins, &QAction::triggered, this, &MainWindow::showAboutPlugins);
    m_helpMenu->addAction(aboutPlugins);
    ActionManager::registerAction(aboutPlugins, Id("Lumaflow.AboutPlugins"));

    m_modeBar = new QToolBar(tr("Modes"), this);
    m_modeBar->setObjectName(QStringLiteral("ModeBar"));
    m_modeBar->setMovable(false);
    m_modeBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::LeftToolBarArea, m_modeBar);

    m_modeStack = new QStackedWidget;
    m_outputPane = new OutputPane;
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(m_modeStack);
    splitter->addWidget(m_outputPane);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({560, 180});
    setCentralWidget(splitter);
    MessageManager::instance()->setOutputPane(m_outputPane);

    m_modeManager = new ModeManager(m_modeBar, m_modeStack, this);

    m_editorArea = new QTabWidget;
    m_editorArea->setObjectName(QStringLiteral("EditorArea"));
    m_editorArea->setTabsClosable(true);
    m_editorArea->setDocumentMode(true);
    m_editMode = new IMode(this);
    m_editMode->setId(Id(Constants::MODE_EDIT));
    m_editMode->setDisplayName(tr("Edit"));
    m_editMode->setPriority(90);
    m_editMode->setWidget(m_editorArea);
    ModeManager::addMode(m_editMode);

    m_projectPage = new QWidget;
    m_projectPage->setObjectName(QStringLiteral("ProjectPage"));
    auto *projectLayout = new QVBoxLayout(m_projectPage);
    auto *noProject = new QLabel(tr("No project is open."));
    noProject->setObjectName(QStringLiteral("NoProjectLabel"));
    noProject->setAlignment(Qt::AlignCenter);
    projectLayout->addWidget(noProject);
    m_projectMode = new IMode(this);
    m_projectMode->setId(Id(Constants::MODE_PROJECT));
    m_projectMode->setDisplayName(tr("Project"));
    m_projectMode->setPriority(85);
    m_projectMode->setWidget(m_projectPage);
    ModeManager::addMode(m_projectMode);

    ModeManager::activateMode(Id(Constants::MODE_EDIT));
    resize(1200, 800);
}

MainWindow::~MainWindow()
{
    if (MessageManager::instance()->outputPane() == m_outputPane)
        MessageManager::instance()->setOutputPane(nullptr);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    emit aboutToClose();
    event->accept();
}

void MainWindow::showAboutPlugins()
{
    QString text;
    for (ExtensionSystem::PluginSpec *spec : ExtensionSystem::PluginManager::plugins()) {
        text += QStringLiteral("%1 %2 (%3)%4\n")
                    .arg(spec->name(), spec->version(), spec->vendor(),
                         spec->hasError() ? QStringLiteral(": ") + spec->errorString() : QString());
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Lumaflow"), tr("Installed plug-ins"),
                    QMessageBox::Ok, this);
    box.setInformativeText(text);
    box.exec();
}

} // namespace Core
