#pragma once

#include <QDialog>

// A dialog that announces that it is closing.
class LDialog : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;

signals:
    void aboutToClose();

protected:
    void closeEvent(QCloseEvent *event) override
    {
        emit aboutToClose();
        QDialog::closeEvent(event);
    }
};

// The block-group and block-pack connector dialogs are the same closing-announcing dialog.
using BDialog = LDialog;
using LibIODialog = LDialog;
