/*
 * Registers the resources before building the generated form, then overwrites its label text; a
 * mouse press reaching the dialog closes it without deleting it.
 */
#include "quillix/about.h"

#include "quillix/resources.h"
#include "ui_about.h"

About::About(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::About)
{
    registerQuillixResources();
    ui->setupUi(this);
    setModal(true);
    ui->label->setText(QStringLiteral("Quillix 3.5.0 \nFramework: Qt 5.15 (32 bit)\n\n\n\n\n")
                       + tr("Copyright Corvanta. All rights reserved."));
}

About::~About()
{
    delete ui;
}

void About::mousePressEvent(QMouseEvent *)
{
    close();
}
