#pragma once

#include <QString>

// Forms built in code give their widgets fixed object names (slots are bound to them by
// name, tests find them by name): the widget, named.
template <class Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
