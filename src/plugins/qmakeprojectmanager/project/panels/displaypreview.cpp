/*
 * Paints a sample function block on a dotted grid so that colour and label choices can be seen
 * before they are used. setOptions() stores the choices, builds the grid tile and asks for a
 * repaint; paintEvent() draws from that stored state. The constructor goes through setOptions()
 * too, so the tile exists before the first paint.
 */
#include "project/panels/displaypreview.h"

#include <QPainter>

namespace ProjectExplorer {
namespace Internal {

namespace {
const QColor DefaultBackground(QStringLiteral("#bebebe"));
const QColor DefaultBlock(0xFF9933);
const QColor PinText(0x004016);

QPen pen(const QColor &color, int width)
{
    return QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}
} // namespace

DisplayPreview::DisplayPreview(const QColor &bgColor, const QColor &gateColor, bool showBlockNo, bool showRegAdr,
                               bool showBlockName, bool showBlockIO, QWidget *parent)
    : QWidget(parent)
{
    setOptions(bgColor, gateColor, showBlockNo, showRegAdr, showBlockName, showBlockIO);
}

void DisplayPreview::setOptions(const QColor &bgColor, const QColor &gateColor, bool showBlockNo, bool showRegAdr,
                                bool showBlockName, bool showBlockIO)
{
    // A default-constructed QColor is invalid, so callers can pass one to get the standard colour.
    m_bgColor = bgColor.isValid() ? bgColor : DefaultBackground;
    m_gateColor = gateColor.isValid() ? gateColor : DefaultBlock;
    m_showBlockNo = showBlockNo;
    m_showRegAdr = showRegAdr;
    m_showBlockName = showBlockName;
    m_showBlockIO = showBlockIO;
    // The diagram's grid: one dark dot per 10 x 10 tile.
    m_tile = QImage(10, 10, QImage::Format_RGB32);
    m_tile.fill(m_bgColor);
    // The dot sits in the tile's last pixel, so repeated tiles put dots at 9, 19, 29 and so on in
    // both directions.
    m_tile.setPixel(9, 9, qRgb(0, 0, 0));
    update();
}

// Texts switched off are left out of the list, so the rest move up without a gap.
QStringList DisplayPreview::textsUnderBlock() const
{
    QStringList texts;
    if (m_showBlockName)
        texts << QStringLiteral("N: ") + QStringLiteral("BlockName");
    if (m_showBlockNo)
        texts << QStringLiteral("B: ") + QStringLiteral("12345");
    if (m_showRegAdr)
        texts << QStringLiteral("M: ") + QStringLiteral("54321");
    return texts;
}

void DisplayPreview::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    // Worked out at each paint to stay centred after a resize: in a 200 x 200 widget the block
    // starts at 80, 50.
    m_blockRect = QRect(w / 2 - 20, h / 2 - 50, 40, 100);

    QPainter painter(this);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(QBrush(m_tile));
    painter.fillRect(rect(), QBrush(m_tile));

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen(Qt::black, 1));
    painter.setBrush(QBrush(Qt::black, Qt::SolidPattern));
    // The shadow comes first so that the block covers most of it. The opacity must go back to 1.0
    // afterwards, or the block and pins would be as faint.
    painter.setOpacity(0.1);
    painter.drawRect(m_blockRect.translated(4, 4));
    painter.setOpacity(1.0);
    painter.setBrush(QBrush(m_gateColor, Qt::SolidPattern));
    painter.drawRect(m_blockRect);

    QFont font = painter.font();
    font.setPointSize(8);
    painter.setFont(font);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setBrush(Qt::NoBrush);

    const int left = m_blockRect.left();
    const int top = m_blockRect.top();
    for (int k = 0; k < 4; ++k) {
        // Four pins 20 apart: with the block's top at 50 they lie at 70, 90, 110 and 130.
        const int y = top + 20 + 20 * k;
        painter.setPen(pen(PinText, 1));
        painter.drawText(QPoint(left - 20, y + 11), QStringLiteral("In%1").arg(k));
        painter.setPen(pen(Qt::black, 2));
        painter.drawLine(left - 10, y, left, y);
        painter.setPen(pen(Qt::black, 1));
        painter.drawEllipse(QPoint(left - 10, y), 2, 2);
    }
    const int y = top + 20;
    // QRect::right() is left + width - 1, so a block from 80 and 40 wide gives 119, and the output
    // line runs from 131 to 121.
    const int right = m_blockRect.right();
    painter.setPen(pen(PinText, 1));
    painter.drawText(QPoint(right + 2, y + 11), QStringLiteral("Out0"));
    painter.setPen(pen(Qt::black, 2));
    painter.drawLine(right + 12, y, right + 2, y);
    painter.setPen(pen(Qt::black, 1));
    painter.drawEllipse(QPoint(right + 12, y), 2, 2);

    // bottom() is likewise the last row inside the block, so adding 1 starts the texts just below
    // it: 150, then 162 and 174 for a block from 50.
    int textTop = m_blockRect.bottom() + 1;
    for (const QString &text : textsUnderBlock()) {
        painter.drawText(QRect(left - 10, textTop, 80, 12), Qt::AlignLeft, text);
        textTop += 12;
    }
}

} // namespace Internal
} // namespace ProjectExplorer
