/*
 * Lays out the rung grid from the scene size and answers which cell or row a point falls in. The
 * lookups read what build() stored, so it must run again when the scene rectangle changes.
 */
#include "scene/baragrid.h"

#include <QtMath>

void BaraGrid::build(const QRectF &sceneRect)
{
    rows.clear();
    // Only whole rows count: a height of 1000 gives five, ending at 900.
    const int rowCount = int(sceneRect.height() / RowHeight);
    for (int k = 0; k < rowCount; ++k)
        rows.append(QRectF(0, RowHeight * k, sceneRect.width(), RowHeight));
    railRect = QRectF(0, 0, RailWidth, rows.isEmpty() ? 0 : rows.last().bottom());
    columns.clear();
    const int columnCount = int(sceneRect.width() / ColumnPitch);
    for (int i = 0; i < columnCount; ++i)
        columns.append(ColumnPitch * (i + 1));
}

QRectF BaraGrid::cellRectAt(const QPointF &point) const
{
    qreal x = point.x();
    qreal y = point.y();
    for (const QRectF &row : rows) {
        // Edges count, so a point on a border ends with the lower row.
        if (point.y() < row.top() || point.y() > row.bottom() || point.x() < row.left() || point.x() > row.right())
            continue;
        y = row.top();
        const int px = int(point.x());
        // The strict comparison keeps the earlier column on a tie: x = 150 lies between 100 and
        // 200 and gives 100.
        int best = -1;
        for (int column : columns)
            if (best < 0 || qAbs(column - px) < qAbs(best - px))
                best = column;
        if (best >= 0)
            x = best;
    }
    return QRectF(x, y, ColumnPitch, RowHeight);
}

int BaraGrid::rowAt(qreal y) const
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).top() <= y && y < rows.at(i).bottom())
            return i;
    return -1;
}
