/*
 * Shows a modal progress box that a caller drives with setProgress and ends with finish, after
 * which a timer closes it.
 */
#include "shell/progressingdialog.h"

#include "ui_progressingdialog.h"

ProgressingDialog::ProgressingDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::ProgressingDialog>())
{
    m_ui->setupUi(this);
    setModal(true);
    setWindowFlags(Qt::FramelessWindowHint);
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(600);
    connect(&m_closeTimer, &QTimer::timeout, this, &ProgressingDialog::selfKill);
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
ProgressingDialog::~ProgressingDialog() = default;

void ProgressingDialog::setProgress(int percentage)
{
    m_ui->loadingBar->setValue(percentage);
}

int ProgressingDialog::progress() const
{
    return m_ui->loadingBar->value();
}

QString ProgressingDialog::labelText() const
{
    return m_ui->label->text();
}

void ProgressingDialog::finish()
{
    m_ui->label->setText(tr("Loading Finished."));
    m_ui->loadingBar->setValue(100);
    // Single-shot: calling finish() again before it fires restarts the wait.
    m_closeTimer.start();
}

void ProgressingDialog::selfKill()
{
    close();
}
