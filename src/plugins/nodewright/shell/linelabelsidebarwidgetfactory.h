#pragma once

#include <coreplugin/inavigationwidgetfactory.h>

#include <QList>

class LineLabelSidebar;

// Makes the "Line Labels" views of the navigation sidebar and keeps a list of them.
class LineLabelSidebarWidgetFactory : public Core::INavigationWidgetFactory
{
    Q_OBJECT
public:
    explicit LineLabelSidebarWidgetFactory(QObject *parent = nullptr);

    QString displayName() const override;
    int priority() const override { return 2; }
    Core::Id id() const override { return Core::Id("LineLabel"); }
    Core::NavigationView createWidget() override;

    // Every view made so far that still exists, in creation order.
    static QList<LineLabelSidebar *> sidebars;
};
