/*
 * Makes the line label views and notes each in a shared static list, which a view leaves in its
 * destructor. A new view fills itself while being built.
 */
#include "shell/linelabelsidebarwidgetfactory.h"

#include "shell/linelabelsidebar.h"

QList<LineLabelSidebar *> LineLabelSidebarWidgetFactory::sidebars;

LineLabelSidebarWidgetFactory::LineLabelSidebarWidgetFactory(QObject *parent)
    : Core::INavigationWidgetFactory(parent)
{
}

QString LineLabelSidebarWidgetFactory::displayName() const
{
    return tr("Line Labels");
}

Core::NavigationView LineLabelSidebarWidgetFactory::createWidget()
{
    auto *sidebar = new LineLabelSidebar;
    sidebars.append(sidebar);
    Core::NavigationView view;
    view.widget = sidebar;
    return view;
}
