/*
 * Declares the widget that gives callers the four coordinate boxes, the chart and the two points
 * last drawn.
 */
#pragma once

#include <QVector>
#include <QWidget>

class QCustomPlot;
class QDoubleSpinBox;

namespace Ui {
class WidgetLinearLine;
}

// The point calibrator's line through (X1, Y1) and (X2, Y2), with its chart.
class WidgetLinearLine : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetLinearLine(QWidget *parent = nullptr);
    ~WidgetLinearLine() override;

    QDoubleSpinBox *xaBox() const;
    QDoubleSpinBox *yaBox() const;
    QDoubleSpinBox *xbBox() const;
    QDoubleSpinBox *ybBox() const;
    QCustomPlot *plot() const;
    // Returns the points of the last redraw, empty before the first one; Y values at the same
    // index belong to them.
    QVector<double> xValues() const { return m_x; }
    QVector<double> yValues() const { return m_y; }

private slots:
    void on_xa_valueChanged(double value);
    void on_ya_valueChanged(double value);
    void on_xb_valueChanged(double value);
    void on_yb_valueChanged(double value);

private:
    // Refills both vectors before drawing, so they match the chart.
    void updatePlot();

    Ui::WidgetLinearLine *m_form;
    QVector<double> m_x;
    QVector<double> m_y;
};
