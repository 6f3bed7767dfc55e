/*
 * Turns on mouse tracking so the tooltip follows the pointer even without a pressed button.
 */
#include "quillix/helplabel.h"

#include <QMouseEvent>
#include <QToolTip>

HelpLabel::HelpLabel(QWidget *parent)
    : QLabel(parent)
{
    setMouseTracking(true);
}

void HelpLabel::mouseMoveEvent(QMouseEvent *event)
{
    QToolTip::showText(event->globalPos(), helpText, this);
    QLabel::mouseMoveEvent(event);
}
