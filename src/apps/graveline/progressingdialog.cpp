/*
 * Shows a progress bar in a frameless modal dialog. The bar itself holds the value: setValue
 * writes to it and value reads it back, so there is no second copy to keep in step.
 */
#include "graveline/progressingdialog.h"

#include "ui_progressingdialog.h"

#include <QTimer>

namespace {
const char kBarStyle[] =
    "QProgressBar{\n"
    "    border: 1px solid grey;\n"
    "    border-radius: 5px;\n"
    "    text-align: center\n"
    "}\n"
    "\n"
    "QProgressBar::chunk {\n"
    "background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,\n"
    "stop: 0 #4CF000, stop: 0.08 #45DB00,\n"
    "stop: 0.39999 #3EC400, stop: 0.4 #37AD00,\n"
    "stop: 0.9 #319C00, stop: 1 #2C8A00);\n"
    "}\n"
    "\n";
}

ProgressingDialog::ProgressingDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ProgressingDialog)
{
    ui->setupUi(this);
    // Changing the flags hides a widget that is already visible, so this belongs here, before the
    // caller shows the dialog. The existing flags are kept and one is added.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setModal(true);
    ui->loadingBar->setStyleSheet(QLatin1String(kBarStyle));
    // A single-shot timer that would close the dialog; nothing starts it.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(600);
    connect(timer, &QTimer::timeout, this, &ProgressingDialog::selfKill);
}

ProgressingDialog::~ProgressingDialog()
{
    delete ui;
}

void ProgressingDialog::setValue(int value)
{
    ui->loadingBar->setValue(value);
}

int ProgressingDialog::value() const
{
    return ui->loadingBar->value();
}

void ProgressingDialog::selfKill()
{
    close();
}
