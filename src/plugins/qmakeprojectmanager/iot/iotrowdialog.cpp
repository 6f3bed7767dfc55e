/*
 * Runs the button flow the row dialogs share: a confirming slot asks fieldsAccepted, then calls
 * readRow, then either accepts or passes the row on through handOver.
 */
#include "iot/iotrowdialog.h"

#include "iot/formgrid.h"

#include "database/rowdialogfields.h"
#include "database/tablefieldcheck.h"

IotRowDialog::IotRowDialog(QWidget *parent)
    : QDialog(parent)
{
}

void IotRowDialog::finishForm(FormGrid &grid, int firstRow, int column)
{
    m_ok = grid.button("pushButton_ok", tr("Add"), firstRow, column);
    m_addAndContinue = grid.button("pushButton_addAndCont", tr("Add and Continue"), firstRow + 1, column);
    grid.button("pushButton_cancel", tr("Cancel"), firstRow + 2, column);
    // Called from a derived constructor's body, this also sees the derived class's slots; from the
    // base constructor it would not.
    QMetaObject::connectSlotsByName(this);
}

void IotRowDialog::enterEditMode()
{
    RowDialogFields::setEditMode(m_ok, m_addAndContinue);
}

bool IotRowDialog::fieldsAccepted()
{
    return TableFieldCheck::accepted(this, {});
}

void IotRowDialog::on_pushButton_ok_clicked()
{
    if (!fieldsAccepted())
        return;
    readRow();
    accept();
}

void IotRowDialog::on_pushButton_addAndCont_clicked()
{
    if (!fieldsAccepted())
        return;
    readRow();
    handOver();
}

void IotRowDialog::on_pushButton_cancel_clicked()
{
    reject();
    close();
}
