/*
 * Shows the one input group that matches the kind, and collects its value through the valueChanged
 * slots. setKind picks the group and refits the height; accept checks the visible field before it
 * lets the dialog close.
 */
#include "blockdialogs/valuesetdialog.h"
#include "ui_valuesetdialog.h"

#include "blockdialogs/fieldcheck.h"

#include <QLayout>
#include <QLineEdit>

#include <limits>

ValueSetDialog::ValueSetDialog(QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::ValueSetDialog)
{
    m_form->setupUi(this);
    m_form->spinBox_long->setRange(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    for (QWidget *group : {m_form->groupBox_binary, m_form->groupBox_word, m_form->groupBox_long, m_form->groupBox_float})
        group->hide();
    fitHeight();
}

void ValueSetDialog::showEvent(QShowEvent *event)
{
    fitHeight(); // fonts and style are final now
    QDialog::showEvent(event);
}

void ValueSetDialog::fitHeight()
{
    constexpr int CompactHeight = 100;
    // The old limit is lifted first so that it cannot constrain the new layout; activate() then
    // brings the size hint up to date with the groups now shown.
    setMaximumHeight(QWIDGETSIZE_MAX);
    layout()->activate();
    setMaximumHeight(qMax(CompactHeight, minimumSizeHint().height()));
}

ValueSetDialog::~ValueSetDialog()
{
    delete m_form;
}

void ValueSetDialog::setKind(int kind)
{
    m_kind = kind;
    // The position is the kind, so float comes before long here, unlike in the other lists. A kind
    // outside 0 to 3 hides all four groups.
    QWidget *groups[] = {m_form->groupBox_binary, m_form->groupBox_word, m_form->groupBox_float, m_form->groupBox_long};
    for (int k = 0; k < 4; ++k)
        groups[k]->setVisible(k == kind);
    fitHeight();
}

void ValueSetDialog::accept()
{
    QStringList reasons;
    for (QGroupBox *group : {m_form->groupBox_binary, m_form->groupBox_word, m_form->groupBox_long, m_form->groupBox_float}) {
        auto *box = group->findChild<QAbstractSpinBox *>();
        // isVisibleTo asks whether the group would show with the dialog, so hidden groups cannot
        // block OK.
        if (group->isVisibleTo(this) && !box->hasAcceptableInput())
            reasons << tr("%1: %2").arg(group->title(), FieldCheck::reasonOf(box->findChild<QLineEdit *>()));
    }
    if (!reasons.isEmpty()) {
        FieldCheck::showRefusal(this, reasons);
        return;
    }
    QDialog::accept();
}

void ValueSetDialog::on_spinBox_binary_valueChanged(int value)
{
    m_value = value;
}

void ValueSetDialog::on_spinBox_word_valueChanged(int value)
{
    m_value = value;
}

void ValueSetDialog::on_spinBox_long_valueChanged(int value)
{
    m_value = value;
}

void ValueSetDialog::on_doubleSpinBox_float_valueChanged(double value)
{
    // Stores a double, while the other three slots store an int.
    m_value = value;
}
