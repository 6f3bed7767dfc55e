#pragma once

#include <QDialog>

// The frame of a block's parameter dialog; it tells when the window is closed.
class MDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MDialog(QWidget *parent = nullptr)
        : QDialog(parent)
    {
    }

signals:
    void aboutToClose();

protected:
    void closeEvent(QCloseEvent *event) override
    {
        emit aboutToClose();
        QDialog::closeEvent(event);
    }
};
