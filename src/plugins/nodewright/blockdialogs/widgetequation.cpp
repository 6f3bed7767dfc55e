/*
 * Redraws the line whenever slope or offset changes, and keeps the plotted points for xValues and
 * yValues. The slots are connected by the object names in the form.
 */
#include "blockdialogs/widgetequation.h"
#include "ui_widgetequation.h"

#include "blockdialogs/calibrationplot.h"

WidgetEquation::WidgetEquation(QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::WidgetEquation)
{
    m_form->setupUi(this);
}

WidgetEquation::~WidgetEquation()
{
    delete m_form;
}

QDoubleSpinBox *WidgetEquation::slopeBox() const
{
    return m_form->eq_param1;
}

QDoubleSpinBox *WidgetEquation::offsetBox() const
{
    return m_form->eq_param2;
}

QCustomPlot *WidgetEquation::plot() const
{
    return m_form->widget_plot;
}

void WidgetEquation::on_eq_param2_valueChanged(double)
{
    updatePlot();
}

void WidgetEquation::on_eq_param1_valueChanged(double)
{
    updatePlot();
}

void WidgetEquation::updatePlot()
{
    const double a = m_form->eq_param1->value();
    const double b = m_form->eq_param2->value();
    m_x = {-10, 0, 10};
    // Three points of a * x + b in the order of m_x: a = 2 and b = 1 give -19, 1 and 21.
    m_y = {b - 10 * a, 0 * a + b, 10 * a + b};
    CalibrationPlot::draw(m_form->widget_plot, m_x, m_y, tr("Calibration line"));
}
