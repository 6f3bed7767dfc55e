/*
 * Draws the line between two points typed into four boxes, and redraws it after a change to any
 * coordinate. Setting several boxes in turn therefore draws passing lines from a mix of old and
 * new values.
 */
#include "blockdialogs/widgetlinearline.h"
#include "ui_widgetlinearline.h"

#include "blockdialogs/calibrationplot.h"

WidgetLinearLine::WidgetLinearLine(QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::WidgetLinearLine)
{
    m_form->setupUi(this);
}

WidgetLinearLine::~WidgetLinearLine()
{
    delete m_form;
}

QDoubleSpinBox *WidgetLinearLine::xaBox() const
{
    return m_form->xa;
}

QDoubleSpinBox *WidgetLinearLine::yaBox() const
{
    return m_form->ya;
}

QDoubleSpinBox *WidgetLinearLine::xbBox() const
{
    return m_form->xb;
}

QDoubleSpinBox *WidgetLinearLine::ybBox() const
{
    return m_form->yb;
}

QCustomPlot *WidgetLinearLine::plot() const
{
    return m_form->widget_plot;
}

void WidgetLinearLine::on_xa_valueChanged(double)
{
    updatePlot();
}

void WidgetLinearLine::on_ya_valueChanged(double)
{
    updatePlot();
}

void WidgetLinearLine::on_xb_valueChanged(double)
{
    updatePlot();
}

void WidgetLinearLine::on_yb_valueChanged(double)
{
    updatePlot();
}

void WidgetLinearLine::updatePlot()
{
    // Points keep the order A, B and are not sorted by X: (0, 4) and (100, 20) give {0, 100} and
    // {4, 20}.
    m_x = {m_form->xa->value(), m_form->xb->value()};
    m_y = {m_form->ya->value(), m_form->yb->value()};
    CalibrationPlot::draw(m_form->widget_plot, m_x, m_y, tr("Calibration line"));
}
