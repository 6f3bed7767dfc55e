/*
 * Declares the widget that gives callers its two parameter boxes, its chart and the points last
 * drawn.
 */
#pragma once

#include <QVector>
#include <QWidget>

class QCustomPlot;
class QDoubleSpinBox;

namespace Ui {
class WidgetEquation;
}

// The slope calibrator's line Y = a * X + b, with its chart.
class WidgetEquation : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetEquation(QWidget *parent = nullptr);
    ~WidgetEquation() override;

    // The box belongs to the form's widget tree; callers must not delete it.
    QDoubleSpinBox *slopeBox() const;
    QDoubleSpinBox *offsetBox() const;
    QCustomPlot *plot() const;
    QVector<double> xValues() const { return m_x; }
    QVector<double> yValues() const { return m_y; }

private slots:
    void on_eq_param2_valueChanged(double value);
    void on_eq_param1_valueChanged(double value);

private:
    void updatePlot();

    Ui::WidgetEquation *m_form;
    // Refilled together with m_y by updatePlot, so equal indexes make one point; both are empty
    // before the first redraw.
    QVector<double> m_x;
    QVector<double> m_y;
};
