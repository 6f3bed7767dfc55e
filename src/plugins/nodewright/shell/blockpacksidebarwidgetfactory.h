#pragma once

#include <coreplugin/inavigationwidgetfactory.h>

#include <QList>

class BlockPackSidebar;

// Makes the "BlockPacks" views of the navigation sidebar and keeps a list of them.
class BlockPackSidebarWidgetFactory : public Core::INavigationWidgetFactory
{
    Q_OBJECT
public:
    explicit BlockPackSidebarWidgetFactory(QObject *parent = nullptr);

    QString displayName() const override;
    int priority() const override { return 3; }
    Core::Id id() const override { return Core::Id("BlockPack"); }
    Core::NavigationView createWidget() override;

    // Every view made so far that still exists, in creation order.
    static QList<BlockPackSidebar *> sidebars;
};
