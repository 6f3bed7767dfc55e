/*
 * Paints a flat strip with a line along its bottom edge, in shades derived from the palette's
 * window colour. The settings live in dynamic properties rather than fields, so they can also be
 * read and set by name.
 */
#include "utils/styledbar.h"

#include <QPainter>
#include <QVariant>

namespace Utils {

StyledBar::StyledBar(QWidget *parent)
    : QWidget(parent)
{
    setProperty("panelwidget", true);
    setProperty("panelwidget_singlerow", true);
    setProperty("lightColored", false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StyledBar::setSingleRow(bool singleRow)
{
    setProperty("panelwidget_singlerow", singleRow);
}

bool StyledBar::isSingleRow() const
{
    return property("panelwidget_singlerow").toBool();
}

void StyledBar::setLightColored(bool lightColored)
{
    setProperty("lightColored", lightColored);
    // Setting a dynamic property does not repaint by itself, and paintEvent reads this one.
    update();
}

bool StyledBar::isLightColored() const
{
    return property("lightColored").toBool();
}

void StyledBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor base = palette().color(QPalette::Window);
    painter.fillRect(rect(), isLightColored() ? base.lighter(108) : base.darker(104));
    painter.setPen(base.darker(130));
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
    // An unset property converts to false, so there is no top line by default.
    if (property("topBorder").toBool())
        painter.drawLine(rect().topLeft(), rect().topRight());
}

} // namespace Utils
