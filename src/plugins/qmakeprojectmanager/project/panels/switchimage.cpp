/*
 * Paints a module's address as a picture of its hardware switch. setModuleId turns the address
 * into a string of digits and asks for a repaint; paintEvent then picks the DIP or the rotary
 * drawing by mode, and both read that string rather than the number. In any other mode the widget
 * stays blank.
 */
#include "project/panels/switchimage.h"

#include "project/panels/railmodules.h"

#include <QPainter>
#include <QPolygonF>

SwitchImage::SwitchImage(QWidget *parent)
    : QLabel(parent)
    , m_rotary(QStringLiteral(":/qmakeprojectmanager/images/rotary_switch.png"))
    , m_idSwitch(QStringLiteral(":/qmakeprojectmanager/images/id_switch.png"))
{
}

void SwitchImage::setModuleId(int mode, int address)
{
    m_mode = mode;
    m_address = address;
    // Binary for a DIP switch, decimal for a rotary one: 5 gives "0101" or "05". The width is only
    // a minimum, so 16 becomes "10000" and 100 stays "100"; the paint methods check the length and
    // then leave out the levers or pointers.
    m_digits = mode != Rotary ? QStringLiteral("%1").arg(address, 4, 2, QLatin1Char('0'))
                              : QStringLiteral("%1").arg(address, 2, 10, QLatin1Char('0'));
    update();
}

void SwitchImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_mode == Dip)
        paintDip(painter);
    else if (m_mode == Rotary)
        paintRotary(painter);
}

void SwitchImage::paintDip(QPainter &painter)
{
    // The largest 110:80 rectangle that fits the widget: 220 x 200 gives 220 x 160. All later
    // coordinates are fractions of it, so the drawing scales as a whole.
    const QSize scaled = QSize(110, 80).scaled(size(), Qt::KeepAspectRatio);
    m_drawRect = QRect(QPoint(0, 0), scaled);
    const double sw = scaled.width();
    const double sh = scaled.height();
    painter.setPen(Qt::gray);
    painter.setBrush(QColor(QStringLiteral("#EE5161")));
    painter.drawRect(m_drawRect);
    if (m_digits.size() == 4) {
        QFont numberFont;
        numberFont.setBold(true);
        numberFont.setPointSizeF(fitPointSize(QStringLiteral("3"), int(sw / 10)));
        // Switch i takes digit 3 - i, so the lowest bit is at the left under the number 1. Address
        // 5, "0101", puts the switches numbered 1 and 3 on.
        for (int i = 3; i >= 0; --i) {
            // Switch 3 shows the most significant digit.
            const bool on = m_digits.at(3 - i) != QLatin1Char('0');
            const double x = sw * (7 * i + 4) / 32;
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::darkGray);
            painter.drawRect(QRectF(x, sh * 0.1 / 7, sh / 8, sh / 3));
            painter.setBrush(Qt::white);
            // The lever sits near the top of its slot when on and near the bottom when off.
            painter.drawRect(QRectF(x, sh * (on ? 0.2 : 1.7) / 7, sh / 8, sh / 8));
            painter.setPen(Qt::white);
            painter.setFont(numberFont);
            painter.drawText(QPointF(x, 4 * sh / 7), QString::number(i + 1));
        }
    }
    QFont onFont;
    onFont.setPointSizeF(fitPointSize(QStringLiteral("ON"), int(sw / 4)));
    painter.setFont(onFont);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(3 * sw / 32, 6 * sh / 7), QStringLiteral("ON"));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    const double x = 2 * sw / 32;
    painter.drawLine(QPointF(x, 3 * sh / 7), QPointF(x, 5 * sh / 7));
    painter.drawLine(QPointF(x - 3, 4.5 * sh / 7), QPointF(x, 5 * sh / 7));
    painter.drawLine(QPointF(x + 2, 4.5 * sh / 7), QPointF(x, 5 * sh / 7));
}

void SwitchImage::paintRotary(QPainter &painter)
{
    const QImage picture = m_rotary.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_drawRect = picture.rect();
    painter.drawImage(0, 0, picture);
    if (m_digits.size() != 2)
        return;
    const double sw = picture.width();
    const double sh = picture.height();
    // The arrow's tip is at (0, 15), and y grows downwards, so it points down for digit 0. Its
    // size is in pixels and does not follow the picture's scale.
    const QPolygonF pointer({{-6, 9}, {0, 15}, {6, 9}, {2, 9}, {2, -15}, {-2, -15}, {-2, 9}});
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const double centres[2] = {sw / 4, 3 * sw / 4};
    for (int i = 0; i < 2; ++i) {
        // Without save and restore the second pointer would add its shift and turn to those of the
        // first.
        painter.save();
        painter.translate(centres[i], 2 * sh / 3 - 15);
        // Ten digits share the circle at 36 degrees each, clockwise: digit 5 turns by 180 degrees
        // and points up.
        painter.rotate(36.0 * m_digits.at(i).digitValue());
        painter.drawPolygon(pointer);
        painter.restore();
    }
}
