/*
 * Assembles the page of one host mode around a dockable main window and shows or hides that
 * window's dock as the mode is entered and left. The constructor subscribes to the mode manager,
 * build() nests the host's placeholders and the main window in splitters and hands the outermost
 * one to the mode, and addDock() records the dock that modeChanged() and the popup menu then work
 * on. Both addDock() and modeChanged() use the main window unchecked, so build() has to run before
 * either of them.
 */
#include "shell/modeuiswitcher.h"

#include <coreplugin/editormanagerplaceholder.h>
#include <coreplugin/findtoolbarplaceholder.h>
#include <coreplugin/imode.h>
#include <coreplugin/modemanager.h>
#include <coreplugin/navigationwidgetplaceholder.h>
#include <coreplugin/outputpaneplaceholder.h>
#include <coreplugin/rightpaneplaceholder.h>
#include <utils/minisplitter.h>
#include <utils/styledbar.h>
#include <utils/styledseparator.h>

#include <QDockWidget>
#include <QHBoxLayout>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

ModeMainWindow::ModeMainWindow(ModeUiSwitcher *switcher)
    : m_switcher(switcher)
{
}

// Offers the toggle of the recorded dock alone; the parent check leaves out a dock that has since
// moved to another window.
QMenu *ModeMainWindow::createPopupMenu()
{
    auto *menu = new QMenu(this);
    QDockWidget *dock = m_switcher->modeDock().dock;
    if (dock && dock->parentWidget() == this)
        menu->addAction(dock->toggleViewAction());
    menu->addSeparator();
    return menu;
}

ModeUiSwitcher::ModeUiSwitcher(Core::IMode *mode, const QByteArray &modeId, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
    , m_modeId(modeId)
{
    // With this object as the connection's context, Qt drops the connection on destruction, so the
    // lambda can't run on a dead switcher.
    if (Core::ModeManager *modes = Core::ModeManager::instance())
        connect(modes, &Core::ModeManager::currentModeChanged, this,
                [this](Core::IMode *current) { modeChanged(current); });
}

ModeUiSwitcher::~ModeUiSwitcher()
{
    // The mode must let go of the page before the delete below, or it would keep a pointer to a
    // destroyed widget. A page set by someone else stays in place.
    if (m_mode && m_mode->widget() == m_outerSplitter)
        m_mode->setWidget(nullptr);
    delete m_outerSplitter.data();
}

QWidget *ModeUiSwitcher::modeWidget() const
{
    return m_outerSplitter;
}

void ModeUiSwitcher::build(ModeMainWindow *mainWindow, bool withRightPaneAndToolBar)
{
    m_toolBarStack = new QStackedWidget;
    m_mainWindow = mainWindow;
    m_mainWindow->setDocumentMode(true);
    connect(m_mainWindow, &Utils::FancyMainWindow::resetLayout, this, &ModeUiSwitcher::resetDebuggerLayout);

    auto *editorHolder = new QWidget;
    auto *editorLayout = new QVBoxLayout(editorHolder);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    editorLayout->addWidget(new Core::EditorManagerPlaceHolder(m_mode));
    editorLayout->addWidget(new Core::FindToolBarPlaceHolder(editorHolder));

    auto *editorSplitter = new Utils::MiniSplitter;
    editorSplitter->addWidget(editorHolder);
    // Stretch factors apply to widgets already in the splitter, so each call follows its
    // addWidget().
    editorSplitter->setStretchFactor(0, 1);
    if (withRightPaneAndToolBar) {
        editorSplitter->addWidget(new Core::RightPanePlaceHolder(m_mode));
        editorSplitter->setStretchFactor(1, 0);
    }

    auto *central = new QWidget;
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    centralLayout->addWidget(editorSplitter, 1);
    if (withRightPaneAndToolBar) {
        auto *strip = new Utils::StyledBar;
        strip->setObjectName(QStringLiteral("modeToolBarStrip"));
        strip->setProperty("topBorder", true);
        auto *stripLayout = new QHBoxLayout(strip);
        stripLayout->setContentsMargins(0, 0, 0, 0);
        stripLayout->setSpacing(0);
        stripLayout->addWidget(m_toolBarStack);
        stripLayout->addStretch();
        stripLayout->addWidget(new Utils::StyledSeparator);
        centralLayout->addWidget(strip, 0);
    } else {
        // Without the strip no layout adopts the stack; parenting it to the central widget gives
        // it an owner, and hiding it keeps it from showing over the editor.
        m_toolBarStack->setParent(central);
        m_toolBarStack->hide();
    }
    m_mainWindow->setCentralWidget(central);

    auto *vertical = new Utils::MiniSplitter(Qt::Vertical);
    vertical->addWidget(m_mainWindow);
    vertical->addWidget(new Core::OutputPanePlaceHolder(m_mode, vertical));
    vertical->setStretchFactor(0, 10);
    vertical->setStretchFactor(1, 0);

    m_outerSplitter = new Utils::MiniSplitter(Qt::Horizontal);
    m_outerSplitter->addWidget(new Core::NavigationWidgetPlaceHolder(m_mode));
    m_outerSplitter->addWidget(vertical);
    m_outerSplitter->setStretchFactor(0, 0);
    m_outerSplitter->setStretchFactor(1, 1);
    m_mode->setWidget(m_outerSplitter);
}

QDockWidget *ModeUiSwitcher::addDock(unsigned key, QWidget *widget, Qt::DockWidgetArea area, bool visibleByDefault)
{
    // Only one dock is on record. removeDockWidget() takes the earlier one out of the layout and
    // hides it but doesn't delete it.
    if (m_dock.dock)
        m_mainWindow->removeDockWidget(m_dock.dock);
    QDockWidget *dock = m_mainWindow->addDockForWidget(widget, key);
    m_mainWindow->addDockWidget(area, dock);
    m_dock = ModeDockRecord{dock, visibleByDefault};
    return dock;
}

// Entering the mode shows a dock that is visible by default, even if the user had closed it;
// leaving hides whichever dock is open. So a dock with visibleByDefault false that the user opened
// is hidden on leaving and stays hidden on return. A null mode counts as leaving.
void ModeUiSwitcher::modeChanged(Core::IMode *mode)
{
    m_inMode = mode && mode->id() == Core::Id(m_modeId.constData());
    m_mainWindow->setDockActionsVisible(m_inMode);
    QDockWidget *dock = m_dock.dock;
    if (!dock)
        return;
    // Visibility within the page: the host may have hidden the whole page already.
    if (m_inMode) {
        if (m_dock.visibleByDefault && !dock->isVisibleTo(m_mainWindow))
            dock->show();
    } else if (dock->isVisibleTo(m_mainWindow)) {
        dock->hide();
    }
}

// Moves nothing itself: the arranging is left to whatever is connected to dockArranged().
void ModeUiSwitcher::resetDebuggerLayout()
{
    emit dockArranged();
}
