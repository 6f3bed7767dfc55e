#pragma once

#include <QDialog>

namespace Ui {
class ProgressingDialog;
}

// The small frameless window that shows the conversion's progress.
class ProgressingDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProgressingDialog(QWidget *parent = nullptr);
    ~ProgressingDialog() override;

    void setValue(int value);
    int value() const;

public slots:
    void selfKill();

private:
    Ui::ProgressingDialog *ui;
};
