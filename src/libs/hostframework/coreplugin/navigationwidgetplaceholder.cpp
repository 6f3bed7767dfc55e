/*
 * Ties a mode page's spot for the sidebar to NavigationWidget: it mirrors the sidebar's
 * availability as its own visibility and leaves the moving to ModePlaceHolder.
 */
#include "coreplugin/navigationwidgetplaceholder.h"

#include "coreplugin/navigationwidget.h"

namespace Core {

NavigationWidgetPlaceHolder::NavigationWidgetPlaceHolder(IMode *mode, QWidget *parent)
    : ModePlaceHolder(mode, parent)
{
    setObjectName(QStringLiteral("NavigationWidgetPlaceHolder"));
    // An empty sidebar takes no room.
    if (NavigationWidget *sidebar = NavigationWidget::instance()) {
        setVisible(sidebar->isAvailable());
        connect(sidebar, &NavigationWidget::availabilityChanged, this, &QWidget::setVisible);
    }
    // May call sharedWidget() at once, which works here because this class is already the dynamic
    // type.
    followMode();
}

QWidget *NavigationWidgetPlaceHolder::sharedWidget() const
{
    return NavigationWidget::instance();
}

} // namespace Core
