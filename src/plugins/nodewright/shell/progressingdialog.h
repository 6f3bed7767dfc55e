#pragma once

#include <QDialog>
#include <QTimer>

#include <memory>

namespace Ui {
class ProgressingDialog;
}

// The frameless "Loading" box shown while a large diagram is built.
class ProgressingDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProgressingDialog(QWidget *parent = nullptr);
    ~ProgressingDialog() override;

    void setProgress(int percentage);
    int progress() const;
    QString labelText() const;
    // Shows "Loading Finished." at 100 and closes 600 ms later.
    void finish();

public slots:
    void selfKill();

private:
    std::unique_ptr<Ui::ProgressingDialog> m_ui;
    QTimer m_closeTimer;
};
