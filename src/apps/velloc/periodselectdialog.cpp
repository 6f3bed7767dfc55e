/*
 * Asks for a report period and keeps the accepted number apart from the one being edited, so
 * Cancel leaves the earlier value in place.
 */
#include "periodselectdialog.h"

#include "database/namedwidget.h"
#include "database/tablefieldcheck.h"
#include "database/wholespinbox.h"

#include <QGridLayout>
#include <QPushButton>

PeriodSelectDialog::PeriodSelectDialog(QWidget *parent)
    : QDialog(parent)
    , m_spinBox(named(new WholeSpinBox, "spinBox"))
{
    resize(218, 118);
    setWindowTitle(tr("Set Period"));
    auto *grid = named(new QGridLayout(this), "gridLayout");
    m_spinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_spinBox->setRange(0, 65535);
    grid->addWidget(m_spinBox, 0, 0, 1, 2);
    grid->addWidget(named(new QPushButton(tr("Ok")), "pushButton"), 1, 0);
    grid->addWidget(named(new QPushButton(tr("Cancel")), "pushButton_2"), 1, 1);
    // Slots are matched by object name, so the children must already be named and laid out under
    // the dialog here.
    QMetaObject::connectSlotsByName(this);
}

void PeriodSelectDialog::setPeriod(int period)
{
    m_period = period;
    m_spinBox->setValue(period);
}

void PeriodSelectDialog::on_pushButton_clicked()
{
    // A refused field keeps the dialog open and m_period unchanged.
    if (!TableFieldCheck::accepted(this, {}))
        return;
    m_period = m_spinBox->value();
    accept();
}

void PeriodSelectDialog::on_pushButton_2_clicked()
{
    reject();
}
