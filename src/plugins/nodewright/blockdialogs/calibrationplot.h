#pragma once

#include <QString>
#include <QVector>

class QCustomPlot;

// Draws a calibration line with its points on a chart: the one place that speaks
// QCustomPlot for the calibration widgets.
namespace CalibrationPlot {

void draw(QCustomPlot *plot, const QVector<double> &x, const QVector<double> &y, const QString &graphName);
// Smallest value, and largest value but at least 0.
double lowerBound(const QVector<double> &values);
double upperBound(const QVector<double> &values);

} // namespace CalibrationPlot
