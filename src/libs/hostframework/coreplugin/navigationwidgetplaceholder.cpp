#include "coreplugin/navigationwidgetplaceholder.h"

#include "coreplugin/navigationwidget.h"

namespace Core {

NavigationWidgetPlaceHolder::NavigationWidgetPlaceHolder(IMode *mode, QWidget *parent)
    : ModePlaceHolder(mode, parent)
{
    setObjectName(QStringLiteral("NavigationWidgetPlaceHolder"));
    followMode();
}

QWidget *NavigationWidgetPlaceHolder::sharedWidget() const
{
    return NavigationWidget::instance();
}

} // namespace Core
