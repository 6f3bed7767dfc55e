/*
 * Wraps widgets in docks, remembers the area each dock first lands in, and can send them all back
 * there. The reset action emits resetLayout, which runs restoreDefaultLayout, so other code can
 * react to the same signal. The area is stored as a property on the dock itself.
 */
#include "utils/fancymainwindow.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>

namespace Utils {

namespace {
const char kDefaultArea[] = "lumaflowDefaultArea";
}

FancyMainWindow::FancyMainWindow(QWidget *parent)
    : QMainWindow(parent),
      m_resetLayoutAction(new QAction(tr("Reset to Default Layout"), this))
{
    connect(m_resetLayoutAction, &QAction::triggered, this, &FancyMainWindow::resetLayout);
    connect(this, &FancyMainWindow::resetLayout, this, &FancyMainWindow::restoreDefaultLayout);
}

QDockWidget *FancyMainWindow::addDockForWidget(QWidget *widget, unsigned key)
{
    auto *dock = new QDockWidget(this);
    dock->setWidget(widget);
    const QString name = widget->objectName().isEmpty() ? QStringLiteral("Widget") : widget->objectName();
    // QMainWindow's saved state identifies docks by object name, so name and key together should
    // be unique: a widget "Log" with key 2 gives "Log.2.Dock".
    dock->setObjectName(QStringLiteral("%1.%2.Dock").arg(name).arg(key));
    dock->setWindowTitle(widget->windowTitle());
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                      | QDockWidget::DockWidgetFloatable);
    // The menu entry needs some text, so an untitled widget shows its object name.
    dock->toggleViewAction()->setText(widget->windowTitle().isEmpty() ? name : widget->windowTitle());
    connect(dock, &QDockWidget::dockLocationChanged, dock, [dock](Qt::DockWidgetArea area) {
        // Only the first placement is recorded; later moves by the user find the property set and
        // leave it alone.
        if (!dock->property(kDefaultArea).isValid())
            dock->setProperty(kDefaultArea, int(area));
    });
    return dock;
}

QList<QDockWidget *> FancyMainWindow::dockWidgets() const
{
    // Direct children only, so docks nested inside another widget are left out.
    return findChildren<QDockWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

QMenu *FancyMainWindow::createPopupMenu()
{
    auto *menu = new QMenu(this);
    for (QDockWidget *dock : dockWidgets())
        menu->addAction(dock->toggleViewAction());
    menu->addSeparator();
    menu->addAction(m_resetLayoutAction);
    return menu;
}

void FancyMainWindow::setDockActionsVisible(bool visible)
{
    for (QDockWidget *dock : dockWidgets())
        dock->toggleViewAction()->setVisible(visible);
}

void FancyMainWindow::restoreDefaultLayout()
{
    for (QDockWidget *dock : dockWidgets()) {
        dock->setFloating(false);
        const QVariant area = dock->property(kDefaultArea);
        // A dock that was never placed has no recorded area and is just shown.
        if (area.isValid())
            addDockWidget(Qt::DockWidgetArea(area.toInt()), dock);
        dock->show();
    }
}

} // namespace Utils
