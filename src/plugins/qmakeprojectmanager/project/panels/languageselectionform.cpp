/*
 * Shows the two radio buttons for the diagram language and reports the user's click through
 * completed.
 */
#include "project/panels/languageselectionform.h"
#include "ui_languageselectionform.h"

LanguageSelectionForm::LanguageSelectionForm(QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::LanguageSelectionForm)
{
    m_form->setupUi(this);
    for (QRadioButton *button : {m_form->radioButton_fbd, m_form->radioButton_ld})
        connect(button, &QRadioButton::clicked, this, [this, button] { emit completed(button->isChecked()); });
}

LanguageSelectionForm::~LanguageSelectionForm()
{
    delete m_form;
}

bool LanguageSelectionForm::ladderSelected() const
{
    // False while neither button is checked, so no choice reads the same as function block.
    return m_form->radioButton_ld->isChecked() && !m_form->radioButton_fbd->isChecked();
}
