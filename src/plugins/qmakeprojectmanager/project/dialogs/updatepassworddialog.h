#pragma once

#include <QDialog>

namespace Ui {
class UpdatePasswordDialog;
}

// Sets, changes or switches off the device's login password. It only collects the
// texts; the caller sends them.
class UpdatePasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit UpdatePasswordDialog(QWidget *parent = nullptr);
    ~UpdatePasswordDialog() override;

    // The form for a first password, and the one for switching the password off.
    void prepareForEnable();
    void prepareForDisable();

    QString currentPassword() const { return m_currentPassword; }
    QString newPassword() const { return m_newPassword; }

private slots:
    void on_pushButton_upwd_clicked();
    void on_lineEdit_upwdCur_textChanged(const QString &text);
    void on_lineEdit_upwdNew_textChanged(const QString &text);
    void on_lineEdit_upwdNew2_textChanged(const QString &text);
    void on_pushButton_cancel_clicked();

private:
    enum Mode { Change, Enable, Disable };
    void update();

    Ui::UpdatePasswordDialog *m_form;
    QString m_newPassword;
    QString m_currentPassword;
    Mode m_mode = Change;
};
