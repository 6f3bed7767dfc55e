/*
 * Gives the navigation sidebar a new block-pack view on each createWidget() call and records it in
 * a static list, from which the view's own destructor removes it.
 */
#include "shell/blockpacksidebarwidgetfactory.h"

#include "shell/blockpacksidebar.h"

QList<BlockPackSidebar *> BlockPackSidebarWidgetFactory::sidebars;

BlockPackSidebarWidgetFactory::BlockPackSidebarWidgetFactory(QObject *parent)
    : Core::INavigationWidgetFactory(parent)
{
}

QString BlockPackSidebarWidgetFactory::displayName() const
{
    return tr("BlockPacks");
}

Core::NavigationView BlockPackSidebarWidgetFactory::createWidget()
{
    auto *sidebar = new BlockPackSidebar;
    sidebars.append(sidebar);
    Core::NavigationView view;
    view.widget = sidebar;
    return view;
}
