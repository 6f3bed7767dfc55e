/*
 * Ties a context object to its widget and has the core recompute the active contexts on each
 * setWidget() call.
 */
#include "coreplugin/icontext.h"

#include "coreplugin/icore.h"

namespace Core {

IContext::IContext(QObject *parent)
    : QObject(parent)
{
}

void IContext::setWidget(QWidget *widget)
{
    // Otherwise the former widget's destruction would still remove this object from the core.
    if (m_widgetWatch)
        disconnect(m_widgetWatch);
    m_widget = widget;
    if (widget)
        m_widgetWatch = connect(widget, &QObject::destroyed, this, [this] { ICore::removeContextObject(this); });
    ICore::updateContext();
}

} // namespace Core
