/*
 * Collects the current and new login passwords as text, with the fields shown depending on the
 * mode. prepareForEnable and prepareForDisable set the mode and hide what it does not need. Each
 * edit runs update, which copies the fields and, except in Disable mode, decides whether the
 * confirm button can be pressed.
 */
#include "project/dialogs/updatepassworddialog.h"
#include "ui_updatepassworddialog.h"

#include "project/dialogs/quintvalidator.h"

UpdatePasswordDialog::UpdatePasswordDialog(QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::UpdatePasswordDialog)
{
    m_form->setupUi(this);
    for (QLineEdit *edit : {m_form->lineEdit_upwdCur, m_form->lineEdit_upwdNew, m_form->lineEdit_upwdNew2})
        edit->setValidator(new QUIntValidator(0, 4294967295u, this));
}

UpdatePasswordDialog::~UpdatePasswordDialog()
{
    delete m_form;
}

void UpdatePasswordDialog::prepareForEnable()
{
    m_mode = Enable;
    setWindowTitle(tr("Select a password for device login"));
    m_form->label_upwdCur->hide();
    m_form->lineEdit_upwdCur->hide();
    m_form->pushButton_upwd->setText(tr("Set Password"));
    // Runs this class's own update, not QWidget's repaint: while the new password fields are
    // empty, the button is disabled.
    update();
}

void UpdatePasswordDialog::prepareForDisable()
{
    m_mode = Disable;
    setWindowTitle(tr("Enter current password to disable password login"));
    m_form->pushButton_upwd->setText(tr("Disable Password Login"));
    // update leaves the button alone in this mode, so it has to be enabled here.
    m_form->pushButton_upwd->setEnabled(true);
    for (QWidget *widget : {static_cast<QWidget *>(m_form->label_upwdNew), static_cast<QWidget *>(m_form->lineEdit_upwdNew),
                            static_cast<QWidget *>(m_form->label_upwdNew2),
                            static_cast<QWidget *>(m_form->lineEdit_upwdNew2)})
        widget->hide();
}

void UpdatePasswordDialog::on_pushButton_upwd_clicked()
{
    // accept() hides the dialog first, so the close() after it does not turn the result into a
    // rejection.
    accept();
    close();
}

void UpdatePasswordDialog::on_lineEdit_upwdCur_textChanged(const QString &)
{
    update();
}

void UpdatePasswordDialog::on_lineEdit_upwdNew_textChanged(const QString &)
{
    update();
}

void UpdatePasswordDialog::on_lineEdit_upwdNew2_textChanged(const QString &)
{
    update();
}

void UpdatePasswordDialog::on_pushButton_cancel_clicked()
{
    reject();
    close();
}

void UpdatePasswordDialog::update()
{
    m_currentPassword = m_form->lineEdit_upwdCur->text();
    m_newPassword = m_form->lineEdit_upwdNew->text();
    if (m_mode == Disable)
        return;
    // A new password must be given; "0" would switch the login off instead of setting it.
    const bool same = m_form->lineEdit_upwdNew->text() == m_form->lineEdit_upwdNew2->text();
    // In Enable mode "0" and "000" both count as not given, while "12" typed twice passes and "12"
    // with "13" fails on same. In other modes 0 is allowed.
    const bool given = !m_newPassword.isEmpty() && !(m_mode == Enable && m_newPassword.toUInt() == 0);
    m_form->pushButton_upwd->setEnabled(same && given);
}
