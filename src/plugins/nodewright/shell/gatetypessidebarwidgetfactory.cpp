/*
 * Makes the gate tree views and notes each in a shared static list, from which a view removes
 * itself when destroyed. A new view is filled by the current diagram's main widget, if there is
 * one; otherwise it stays new and is filled later.
 */
#include "shell/gatetypessidebarwidgetfactory.h"

#include "shell/gatetypessidebar.h"

#include "shell/mainwidget.h"
#include "shell/nodewright.h"
#include "shell/nodewrightwidget.h"

#include <coreplugin/editormanager.h>

QList<GateTypesSidebar *> GateTypesSidebarWidgetFactory::sidebars;

GateTypesSidebarWidgetFactory::GateTypesSidebarWidgetFactory(QObject *parent)
    : Core::INavigationWidgetFactory(parent)
{
}

QString GateTypesSidebarWidgetFactory::displayName() const
{
    return tr("Gate Types");
}

QKeySequence GateTypesSidebarWidgetFactory::activationSequence() const
{
    return QKeySequence(tr("Ctrl+P"));
}

Core::NavigationView GateTypesSidebarWidgetFactory::createWidget()
{
    auto *sidebar = new GateTypesSidebar;
    // MainWidget::refreshSidebars walks this list to fill or update the views.
    sidebars.append(sidebar);
    // A view opened while a diagram is in front comes filled.
    if (auto *diagram = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor()))
        diagram->editorWidget()->mainWidget()->initGateTreeWidget(sidebar->treeWidget());
    Core::NavigationView view;
    view.widget = sidebar;
    return view;
}
