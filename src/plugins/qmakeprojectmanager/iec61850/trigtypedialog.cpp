/*
 * Converts between a trigger mask and five check boxes. The mask changes only in setTrigType and
 * on confirmation, so a cancelled dialog still returns the value it was given.
 */
#include "iec61850/trigtypedialog.h"
#include "ui_trigtypedialog.h"

TrigTypeDialog::TrigTypeDialog(QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::TrigTypeDialog)
{
    m_form->setupUi(this);
}

TrigTypeDialog::~TrigTypeDialog()
{
    delete m_form;
}

// The position in this list is the bit number in both directions.
QList<QCheckBox *> TrigTypeDialog::boxes() const
{
    return {m_form->checkBox_TRG_OPT_DATA_CHANGED, m_form->checkBox_TRG_OPT_QUALITY_CHANGED,
            m_form->checkBox_TRG_OPT_DATA_UPDATE, m_form->checkBox_TRG_OPT_INTEGRITY, m_form->checkBox_TRG_OPT_GI};
}

void TrigTypeDialog::setTrigType(int mask)
{
    m_mask = quint8(mask & 0xFF);
    const QList<QCheckBox *> all = boxes();
    for (int bit = 0; bit < all.size(); ++bit)
        all.at(bit)->setChecked(m_mask & (1 << bit));
}

void TrigTypeDialog::on_pushButton_clicked()
{
    // Built from zero, so only the five shown bits remain: 0x21 comes back as 0x01.
    quint8 mask = 0;
    const QList<QCheckBox *> all = boxes();
    for (int bit = 0; bit < all.size(); ++bit)
        if (all.at(bit)->isChecked())
            mask |= quint8(1 << bit);
    m_mask = mask;
    accept();
}

void TrigTypeDialog::on_pushButton_2_clicked()
{
    reject();
}
