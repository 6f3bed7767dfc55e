#pragma once

#include <QList>
#include <QRectF>

class BaraPortWidget;

// The rung grid of a ladder diagram: rows of the rung height, column lines at the
// column pitch and the power rail at the left, built from the scene rectangle.
struct BaraGrid
{
    static constexpr int RowHeight = 180;
    static constexpr int ColumnPitch = 100;
    static constexpr int RailWidth = 30;
    // An item sits this far inside its cell's top-left corner.
    static constexpr QPointF ItemOffset{25, 10};

    QList<QRectF> rows;
    QList<BaraPortWidget *> busbarPorts;
    QList<int> columns;
    QRectF railRect;

    void build(const QRectF &sceneRect);
    // The cell of a point: its row's top and the nearest column (the left one on a
    // tie); a point outside every row keeps its own coordinates.
    QRectF cellRectAt(const QPointF &point) const;
    // The row holding y (top inclusive, bottom exclusive); -1 for none.
    int rowAt(qreal y) const;
};
