/*
 * Lets tests read back what was painted: an engine that draws nothing turns the draw calls it
 * receives into a list of operations held by the paint device. QPainter obtains the engine through
 * paintEngine(), the draw methods reduce their shape to a bounding box, and record() adds the
 * painter's current pen and brush and appends the entry. The list grows across painters until
 * clear() empties it.
 */
#include "paintrecorder.h"

#include <QPaintEngine>
#include <QPainter>
#include <QStringList>
#include <QTextItem>

class RecordingPaintEngine : public QPaintEngine
{
public:
    // Claiming AllFeatures keeps QPainter from transforming the shapes itself, so they arrive in
    // logical coordinates and record() has to map them.
    explicit RecordingPaintEngine(PaintRecorder *device)
        : QPaintEngine(AllFeatures)
        , m_device(device)
    {
    }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // Nothing to keep here, as record() asks the painter for its state at each draw.
    void updateState(const QPaintEngineState &) override {}
    Type type() const override { return User; }

    void drawPath(const QPainterPath &path) override { record(PaintRecorder::Path, path.boundingRect()); }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode) override
    {
        record(PaintRecorder::Polygon, QPolygonF(QVector<QPointF>(points, points + count)).boundingRect());
    }
    void drawPolygon(const QPoint *points, int count, PolygonDrawMode) override
    {
        // The integer box counts both end pixels: points (0,0) and (10,10) give a width of 11
        // here, 10 in the floating-point overload.
        record(PaintRecorder::Polygon, QRectF(QPolygon(QVector<QPoint>(points, points + count)).boundingRect()));
    }
    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            record(PaintRecorder::Rects, rects[i]);
    }
    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            record(PaintRecorder::Rects, QRectF(rects[i]));
    }
    void drawLines(const QLineF *lines, int count) override
    {
        // A line from (10,5) to (2,5) starts as x 10, width -8; normalized() makes it x 2, width
        // 8.
        for (int i = 0; i < count; ++i)
            record(PaintRecorder::Lines, QRectF(lines[i].p1(), lines[i].p2()).normalized());
    }
    void drawLines(const QLine *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            record(PaintRecorder::Lines, QRectF(lines[i].p1(), lines[i].p2()).normalized());
    }
    void drawEllipse(const QRectF &rect) override { record(PaintRecorder::Ellipse, rect); }
    void drawEllipse(const QRect &rect) override { record(PaintRecorder::Ellipse, QRectF(rect)); }
    void drawTextItem(const QPointF &point, const QTextItem &item) override
    {
        record(PaintRecorder::Text, QRectF(point, QSizeF(item.width(), item.ascent())), item.text());
    }
    void drawPixmap(const QRectF &rect, const QPixmap &, const QRectF &) override
    {
        record(PaintRecorder::Pixmap, rect);
    }
    void drawImage(const QRectF &rect, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
    {
        record(PaintRecorder::Image, rect);
    }

private:
    void record(PaintRecorder::Kind kind, const QRectF &bounds, const QString &text = QString())
    {
        // The world transform is applied now, since it may change before the next draw. Under a
        // rotation mapRect() yields the upright box around the turned shape.
        const QPainter *p = painter();
        m_device->m_operations.append(
            {kind, p->pen(), p->brush(), p->transform().mapRect(bounds), text});
    }

    PaintRecorder *m_device;
};

PaintRecorder::PaintRecorder(const QSize &size)
    : m_size(size)
    , m_engine(new RecordingPaintEngine(this))
{
}

// Defined where QPaintEngine is a complete type, which the unique_ptr needs to delete it.
PaintRecorder::~PaintRecorder() = default;

QPaintEngine *PaintRecorder::paintEngine() const
{
    return m_engine.get();
}

QVector<PaintRecorder::Operation> PaintRecorder::operations(Kind kind) const
{
    QVector<Operation> matching;
    for (const Operation &operation : m_operations)
        if (operation.kind == kind)
            matching.append(operation);
    return matching;
}

QStringList PaintRecorder::texts() const
{
    QStringList all;
    for (const Operation &operation : m_operations)
        if (operation.kind == Text)
            all.append(operation.text);
    return all;
}

int PaintRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return m_size.width();
    case PdmHeight: return m_size.height();
    // Millimetres at the 96 dpi reported below, 25.4 / 96 kept in integers: 2000 pixels give
    // 508000 / 960 = 529.
    case PdmWidthMM: return m_size.width() * 254 / 960;
    case PdmHeightMM: return m_size.height() * 254 / 960;
    case PdmNumColors: return 0x7fffffff;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 96;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    }
    return 0;
}
