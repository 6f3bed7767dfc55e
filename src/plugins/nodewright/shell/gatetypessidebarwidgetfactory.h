#pragma once

#include <coreplugin/inavigationwidgetfactory.h>

#include <QList>

class GateTypesSidebar;

// Makes the "Gate Types" views of the navigation sidebar and keeps a list of them.
class GateTypesSidebarWidgetFactory : public Core::INavigationWidgetFactory
{
    Q_OBJECT
public:
    explicit GateTypesSidebarWidgetFactory(QObject *parent = nullptr);

    QString displayName() const override;
    int priority() const override { return 1; }
    Core::Id id() const override { return Core::Id("GateTypes"); }
    QKeySequence activationSequence() const override;
    Core::NavigationView createWidget() override;

    // Every view made so far that still exists, in creation order.
    static QList<GateTypesSidebar *> sidebars;
};
