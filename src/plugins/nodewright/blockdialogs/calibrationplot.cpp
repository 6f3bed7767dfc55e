#include "blockdialogs/calibrationplot.h"

#include <qcustomplot.h>

#include <algorithm>

namespace CalibrationPlot {

double lowerBound(const QVector<double> &values)
{
    return *std::min_element(values.cbegin(), values.cend());
}

double upperBound(const QVector<double> &values)
{
    // The search starts from 0, so the bound never falls below it.
    return std::max(0.0, *std::max_element(values.cbegin(), values.cend()));
}

void draw(QCustomPlot *plot, const QVector<double> &x, const QVector<double> &y, const QString &graphName)
{
    plot->clearGraphs();
    if (x.isEmpty())
        return;
    QCPGraph *graph = plot->addGraph();
    graph->setLineStyle(QCPGraph::lsLine);
    graph->setName(graphName);
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssTriangle, 6));
    graph->setPen(QPen(Qt::darkRed));
    graph->setData(x, y);
    plot->axisRect()->setupFullAxesBox(true);
    // Plain number tick labels and automatic ticks are the default numeric ticker here.
    QFont font;
    font.setPointSize(8);
    plot->xAxis->setTickLabelFont(font);
    plot->yAxis->setTickLabelFont(font);
    plot->xAxis->setLabel(QStringLiteral("X"));
    plot->yAxis->setLabel(QStringLiteral("Y"));
    plot->xAxis->setRange(lowerBound(x) - 3, upperBound(x) + 3);
    plot->yAxis->setRange(lowerBound(y) - 3, upperBound(y) + 3);
    plot->legend->setVisible(false);
    plot->replot();
}

} // namespace CalibrationPlot
