/*
 * Shows two exclusive options and keeps the choice in m_selection, which is set by setSelection or
 * by a click. The click slots are connected by name in setupUi, so they must match the button
 * names in the form.
 */
#include "blockdialogs/radioboxwidget.h"
#include "ui_radioboxwidget.h"

RadioBoxWidget::RadioBoxWidget(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::RadioBoxWidget)
{
    m_form->setupUi(this);
    m_form->radiobox_gbox2->setTitle(title);
}

RadioBoxWidget::~RadioBoxWidget()
{
    delete m_form;
}

void RadioBoxWidget::setOptionTexts(const QString &first, const QString &second)
{
    m_form->rboption1->setText(first);
    m_form->rboption2->setText(second);
}

void RadioBoxWidget::setSelection(int value)
{
    // Stored unchecked: after setSelection(5) no button is checked and selection() returns 5 until
    // a click. setChecked does not emit clicked, so the slots cannot overwrite it.
    m_selection = value;
    // Any other value leaves both unchecked, which exclusive buttons do not allow.
    for (QRadioButton *button : {m_form->rboption1, m_form->rboption2})
        button->setAutoExclusive(false);
    m_form->rboption1->setChecked(value == 0);
    m_form->rboption2->setChecked(value == 1);
    for (QRadioButton *button : {m_form->rboption1, m_form->rboption2})
        button->setAutoExclusive(true);
}

void RadioBoxWidget::on_rboption1_clicked(bool checked)
{
    m_selection = checked ? 0 : 1;
}

void RadioBoxWidget::on_rboption2_clicked(bool checked)
{
    m_selection = checked ? 1 : 0;
}
