/*
 * Keeps a project selector and a row of tabs in step with the session, with tabs made by the
 * pooled panel factories. Session signals and the selector lead to setCurrentProject, which stores
 * the project and has refresh replace the old panels with new ones. m_panels and m_panelIds grow
 * together with the tabs, so one index means the same panel in all three. Capabilities are kept
 * per project and change only the visibility of tabs, so they may arrive while the tabs are still
 * being built.
 */
#include "projectexplorer/projectwindow.h"

#include "extensionsystem/pluginmanager.h"
#include "projectexplorer/iprojectpanelfactory.h"
#include "projectexplorer/project.h"
#include "projectexplorer/propertiespanel.h"
#include "projectexplorer/session.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ProjectExplorer {
namespace Internal {

namespace {
// tabShown compares these with the factory ids. A factory whose id no longer matches loses its
// link to the capability flag, and its tab then stays visible.
const char kDnp3Panel[] = "ProjectExplorer.Dnp3MasterTable";
const char kIec61850Panel[] = "ProjectExplorer.Iec61850Table";
} // namespace

ProjectWindow::ProjectWindow(QWidget *parent)
    : QWidget(parent), m_selector(new QComboBox), m_tabs(new QTabWidget), m_noProject(new QLabel(tr("No project is open.")))
{
    setObjectName(QStringLiteral("ProjectWindow"));
    m_selector->setObjectName(QStringLiteral("ProjectSelector"));
    m_tabs->setObjectName(QStringLiteral("PanelTabs"));
    m_noProject->setObjectName(QStringLiteral("NoProjectLabel"));
    m_noProject->setAlignment(Qt::AlignCenter);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Project:")));
    top->addWidget(m_selector, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_noProject, 1);

    SessionManager *session = SessionManager::instance();
    connect(session, &SessionManager::projectAdded, this, [this] { updateSelector(); });
    // The project is still alive during this signal. Its hash entry is dropped because the key is
    // a plain pointer, which a later project could reuse, and m_project is cleared first so that
    // the rebuild makes no panel for the dying project.
    connect(session, &SessionManager::aboutToRemoveProject, this, [this](Project *project) {
        m_capabilities.remove(project);
        if (project == m_project) {
            m_project = nullptr;
            refresh();
        }
    });
    connect(session, &SessionManager::projectRemoved, this, [this] { updateSelector(); });
    // Fills an empty page only; a change of startup project does not replace the project being
    // shown.
    connect(session, &SessionManager::startupProjectChanged, this, [this](Project *project) {
        if (!m_project && project)
            setCurrentProject(project);
    });
    connect(m_selector, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        setCurrentProject(SessionManager::projects().value(m_selector->itemData(index).toInt()));
    });
    auto *pool = ExtensionSystem::PluginManager::instance();
    // A factory pooled after the tabs were built gets its tab through a rebuild. With no current
    // project there is nothing to rebuild, and the next refresh asks the pool anyway.
    connect(pool, &ExtensionSystem::PluginManager::objectAdded, this, [this](QObject *obj) {
        if (qobject_cast<IProjectPanelFactory *>(obj) && m_project)
            refresh();
    });
    updateSelector();
}

ProjectWindow::~ProjectWindow()
{
    // This runs before the child widgets are destroyed, so each panel deletes its widget while the
    // page around it still exists.
    qDeleteAll(m_panels);
}

void ProjectWindow::updateSelector()
{
    // The startup project comes first.
    QList<Project *> projects = SessionManager::projects();
    if (Project *startup = SessionManager::startupProject()) {
        projects.removeOne(startup);
        projects.prepend(startup);
    }
    const QSignalBlocker blocker(m_selector);
    m_selector->clear();
    // Each row carries the project's position in the session's own order, which differs from the
    // row number once the startup project is moved up. With A, B, C open and C as startup, the
    // rows read C, A, B and carry 2, 0, 1.
    for (Project *project : qAsConst(projects))
        m_selector->addItem(project->displayName(), SessionManager::projects().indexOf(project));
    // A current project that is gone gives way to the first row, or to null when the list is
    // empty.
    if (!m_project || !projects.contains(m_project))
        setCurrentProject(projects.value(0));
    else
        m_selector->setCurrentIndex(projects.indexOf(m_project));
}

void ProjectWindow::setCurrentProject(Project *project)
{
    // The same project is skipped only if it already has panels. The first call with null
    // therefore still reaches refresh, which shows the "no project" label.
    if (project == m_project && !m_panels.isEmpty())
        return;
    m_project = project;
    const int index = m_selector->findData(SessionManager::projects().indexOf(project));
    if (index >= 0) {
        const QSignalBlocker blocker(m_selector);
        m_selector->setCurrentIndex(index);
    }
    refresh();
}

void ProjectWindow::refresh()
{
    // A nested call made while a panel is being created returns at once, since it would delete
    // panels the outer loop is still collecting.
    if (m_building)
        return;
    m_building = true;
    m_tabs->clear();
    qDeleteAll(m_panels);
    m_panels.clear();
    m_panelIds.clear();
    m_tabs->setVisible(m_project);
    m_noProject->setVisible(!m_project);
    if (m_project) {
        QList<IProjectPanelFactory *> factories = ExtensionSystem::PluginManager::getObjects<IProjectPanelFactory>();
        // The stable sort keeps factories of equal priority in the pool's order: 20, 10a, 10b
        // becomes 10a, 10b, 20.
        std::stable_sort(factories.begin(), factories.end(), [](IProjectPanelFactory *a, IProjectPanelFactory *b) {
            return a->priority() < b->priority();
        });
        for (IProjectPanelFactory *factory : qAsConst(factories)) {
            if (!factory->supports(m_project))
                continue;
            PropertiesPanel *panel = factory->createPanel(m_project);
            if (!panel)
                continue;
            auto *page = new QWidget;
            auto *pageLayout = new QVBoxLayout(page);
            // The label reads this text as HTML, so a name containing < or & has to be escaped.
            auto *heading = new QLabel(QStringLiteral("<b>%1</b>").arg(panel->displayName().toHtmlEscaped()));
            heading->setObjectName(QStringLiteral("PanelHeading"));
            auto *headingRow = new QHBoxLayout;
            auto *iconLabel = new QLabel;
            iconLabel->setPixmap(panel->icon().pixmap(24, 24));
            headingRow->addWidget(iconLabel);
            headingRow->addWidget(heading, 1);
            pageLayout->addLayout(headingRow);
            // The layout gives the widget the page as its parent. If the page is destroyed first,
            // the panel's QPointer becomes null and the widget is not deleted twice.
            if (QWidget *widget = panel->widget())
                pageLayout->addWidget(widget, 1);
            auto *scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setWidget(page);
            m_tabs->addTab(scroll, factory->displayName());
            m_panels.append(panel);
            m_panelIds.append(factory->id());
        }
    }
    m_building = false;
    applyCapabilities();
}

void ProjectWindow::updatetabs(Project *project, bool flag, bool dnp3, bool iec61850)
{
    // Stored even for a project that is not shown; its flags then take effect when a later refresh
    // for it ends.
    m_capabilities.insert(project, Capabilities{flag, dnp3, iec61850});
    applyCapabilities();
}

bool ProjectWindow::tabShown(const QString &panelId) const
{
    // A project without an entry gets the struct's defaults, all true, so its tabs stay visible
    // until updatetabs reports otherwise.
    const Capabilities caps = m_capabilities.value(m_project);
    if (panelId == QLatin1String(kDnp3Panel))
        return caps.dnp3;
    if (panelId == QLatin1String(kIec61850Panel))
        return caps.iec61850;
    return true; // the first flag hides nothing
}

void ProjectWindow::applyCapabilities()
{
    // Tabs made so far in a running build are set now; later ones when the build ends.
    for (int i = 0; i < m_panelIds.size() && i < m_tabs->count(); ++i)
        m_tabs->setTabVisible(i, tabShown(m_panelIds.at(i)));
}

} // namespace Internal
} // namespace ProjectExplorer
