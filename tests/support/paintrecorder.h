#pragma once

// A paint device whose engine records what is drawn (pen, brush, shape, text) so
// that tests can check an item's paint without comparing pixels.

#include <QBrush>
#include <QPaintDevice>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QVector>

#include <memory>

class PaintRecorder : public QPaintDevice
{
public:
    enum Kind { Path, Polygon, Rects, Lines, Ellipse, Text, Pixmap, Image };

    struct Operation
    {
        Kind kind;
        QPen pen;
        QBrush brush;
        QRectF bounds; // in device coordinates
        QString text;
    };

    explicit PaintRecorder(const QSize &size = QSize(2000, 2000));
    ~PaintRecorder() override;

    QPaintEngine *paintEngine() const override;
    const QVector<Operation> &operations() const { return m_operations; }
    QVector<Operation> operations(Kind kind) const;
    QStringList texts() const;
    void clear() { m_operations.clear(); }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class RecordingPaintEngine;
    QSize m_size;
    QVector<Operation> m_operations;
    std::unique_ptr<QPaintEngine> m_engine;
};
