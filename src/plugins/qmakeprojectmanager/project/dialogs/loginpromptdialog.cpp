/*
 * Parses the field again at each text change, so the number is already stored when the dialog is
 * accepted.
 */
#include "project/dialogs/loginpromptdialog.h"
#include "ui_loginpromptdialog.h"

#include "project/dialogs/quintvalidator.h"

LoginPromptDialog::LoginPromptDialog(QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::LoginPromptDialog)
{
    m_form->setupUi(this);
    m_form->lineEdit_loginPwd->setValidator(new QUIntValidator(0, 4294967295u, this));
}

LoginPromptDialog::~LoginPromptDialog()
{
    delete m_form;
}

void LoginPromptDialog::on_buttonBox_accepted()
{
}

void LoginPromptDialog::on_lineEdit_loginPwd_textChanged(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    // Cleared text does not parse and gives 0, not the last number typed.
    m_password = ok ? value : 0;
}
