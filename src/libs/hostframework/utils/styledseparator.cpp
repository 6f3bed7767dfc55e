/*
 * Draws a vertical line down the middle of a narrow widget.
 */
#include "utils/styledseparator.h"

#include <QPainter>

namespace Utils {

StyledSeparator::StyledSeparator(QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(10);
}

void StyledSeparator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Window).darker(130));
    const int x = width() / 2;
    // At height 20 it runs from 2 to 17, leaving two pixels free at each end.
    painter.drawLine(x, 2, x, height() - 3);
}

} // namespace Utils
