/*
 * Keeps the typed password as a number that can be read once the prompt has closed.
 */
#pragma once

#include <QDialog>

namespace Ui {
class LoginPromptDialog;
}

// Asks for the device's numeric login password.
class LoginPromptDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LoginPromptDialog(QWidget *parent = nullptr);
    ~LoginPromptDialog() override;

    // 0 means either a typed 0 or an empty field.
    quint32 password() const { return m_password; }

private slots:
    void on_buttonBox_accepted();
    void on_lineEdit_loginPwd_textChanged(const QString &text);

private:
    Ui::LoginPromptDialog *m_form;
    quint32 m_password = 0;
};
