/*
 * Draws one module as its product picture, with an address band at the top unless it is the CPU,
 * and a strip for name and channels at the bottom. The picture's size sets the module's bounds,
 * its vertical position and its name font. Modules form a chain through their neighbour pointers,
 * which placeFrom follows to the right. Address and channel starts are set from outside and read
 * afresh by paint, so a change to them needs an update().
 */
#include "project/panels/plcwidget.h"

#include "model/deviceconfigreader.h"
#include "project/panels/plcscene.h"
#include "project/panels/railmodules.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QTextDocument>

namespace {
// The name font is sized so that a text of this length fits the picture.
const QString NameSample = QStringLiteral("ABC12345678");
constexpr int RailCentre = 200;

void drawRichText(QPainter *painter, const QPointF &topLeft, const QString &html, const QColor &colour,
                  const QFont &font)
{
    // The document layout takes its text colour from the paint context, so the painter's pen has
    // no effect on it.
    QTextDocument text;
    text.setDocumentMargin(0);
    text.setDefaultFont(font);
    text.setHtml(html);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, colour);
    painter->save();
    painter->translate(topLeft);
    text.documentLayout()->draw(painter, context);
    painter->restore();
}
} // namespace

PlcWidget::PlcWidget(PlcScene *scene, pProductFeature_t *record, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_scene(scene)
    , m_record(record)
    , m_isCpu(DeviceConfigReader::isMainDevice(record))
{
    setFlag(ItemIsSelectable);
    // The image comes first, since the bounds, the vertical position and the font are taken from
    // its size. A height of 120 puts y at 140, centred on the rail.
    m_image.load(QStringLiteral(":/qmakeprojectmanager/images/products/%1.png").arg(record->picture));
    m_rect = QRectF(0, 0, m_image.width(), m_image.height());
    setY(RailCentre - m_image.height() / 2);
    m_nameFont.setPointSizeF(fitPointSize(NameSample, m_image.width()));
    connect(this, &PlcWidget::selected, scene, &PlcScene::widgetSelected);
}

void PlcWidget::placeFrom(int x)
{
    setX(x);
    PlcWidget *previous = this;
    // Needs correct neighbour links. With widths 100 and 60, placing the first at 0 puts the
    // second at 100 and a third at 160.
    for (PlcWidget *next = rightNeighbour; next; next = next->rightNeighbour) {
        next->setX(previous->x() + previous->pictureWidth());
        previous = next;
    }
}

QString PlcWidget::addressText() const
{
    // Address 5 reads 05 for kind 211 and 0101 otherwise.
    return m_record->kind == 211 ? QStringLiteral("%1").arg(m_address, 2, 10, QLatin1Char('0'))
                                 : QStringLiteral("%1").arg(m_address, 4, 2, QLatin1Char('0'));
}

QStringList PlcWidget::channelLines() const
{
    const QList<int> kinds = channelKinds(m_record);
    if (m_isCpu || kinds.isEmpty())
        return {QStringLiteral("CPU")};
    const PlcWidget *cpu = m_scene ? m_scene->cpu() : nullptr;
    QStringList lines;
    const int starts[2] = {m_firstStart, m_secondStart};
    // Only two starts are stored, so at most two kinds are listed. The CPU's own channels come
    // first: start 8, with 8 channels on the CPU and 8 here, reads 16-23.
    for (int i = 0; i < qMin(2, kinds.size()); ++i) {
        const int kind = kinds.at(i);
        const int first = starts[i] + (cpu ? channelCount(cpu->record(), kind) : 0);
        const int last = first + channelCount(m_record, kind) - 1;
        lines.append(QStringLiteral("<b>%1</b> %2-%3").arg(channelKindLabel(kind)).arg(first).arg(last));
    }
    return lines;
}

QRectF PlcWidget::boundingRect() const
{
    return m_rect;
}

void PlcWidget::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const int w = m_image.width();
    const int h = m_image.height();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(0, 0, m_image);

    QString name = DeviceConfigReader::storedName(m_record).remove(QLatin1Char('\t'));
    QStringList nameLines{name};
    // A.B.C becomes the lines A and B; a dot wins over an underscore.
    if (name.contains(QLatin1Char('.')))
        nameLines = name.split(QLatin1Char('.')).mid(0, 2);
    else if (name.contains(QLatin1Char('_')))
        nameLines = name.split(QLatin1Char('_')).mid(0, 2);

    QFont bold = m_nameFont;
    bold.setBold(true);
    painter->setFont(bold);
    const int fh = QFontMetrics(bold).height();

    if (!m_isCpu) {
        const QRect box(0, 0, w, fh + 5);
        painter->setPen(QColor(QStringLiteral("#A1CAE5")));
        painter->setBrush(QColor(QStringLiteral("#6190C9")));
        painter->drawRect(box);
        painter->setPen(Qt::white);
        painter->drawText(QPoint(3, 3 + QFontMetrics(bold).ascent()), addressText());
    }

    const QRect info(0, h - 4 * fh - 3, w, 4 * fh + 3);
    const QColor outline = m_isCpu ? QColor(Qt::white) : QColor(Qt::black);
    // Only the strip is see-through; full opacity returns before the text.
    painter->setOpacity(90.0 / 255.0);
    painter->setPen(outline);
    painter->setBrush(m_isCpu ? QColor(Qt::black) : QColor(QStringLiteral("#33A92D")));
    painter->drawRect(info);
    painter->setOpacity(1.0);

    const QRect nameArea = info.adjusted(2, 2, -2, -fh);
    painter->setPen(outline);
    painter->drawText(nameArea, Qt::AlignLeft | Qt::AlignTop, nameLines.join(QLatin1Char('\n')));

    // With a line height of 15 the strip is 63 high, and this area runs from 32 below its top down
    // to its lower edge, two lines tall.
    QRect channels = nameArea.adjusted(0, 2 * fh, 0, fh);
    painter->setFont(m_nameFont);
    const QStringList lines = channelLines();
    if (lines.size() == 1 && lines.first() == QLatin1String("CPU")) {
        painter->drawText(channels, Qt::AlignLeft | Qt::AlignTop, lines.first());
    } else {
        if (lines.size() == 1)
            channels.adjust(0, fh / 2, 0, 0);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(QStringLiteral("#D8ECD5")));
        painter->drawRect(channels);
        const QColor textColour(QStringLiteral("#212F3D"));
        for (int i = 0; i < lines.size(); ++i)
            drawRichText(painter, channels.topLeft() + QPointF(0, i * fh), lines.at(i), textColour, m_nameFont);
    }

    if (isSelected()) {
        const QColor frame(97, 144, 211, 100);
        painter->setPen(QPen(frame, 3));
        painter->setBrush(frame);
        painter->drawRect(QRect(1, 1, w - 2, h - 2));
    } else {
        painter->setPen(QPen(QColor(QStringLiteral("#33A92D")), 1));
        // The brush is cleared because the last one is opaque and would fill over the picture.
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(0, 0, w, h));
    }
}

void PlcWidget::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Sent before the base class changes the selection, so a directly connected slot still sees
    // the earlier one.
    emit selected(this);
    QGraphicsObject::mousePressEvent(event);
}
