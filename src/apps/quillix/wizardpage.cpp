/*
 * A wizard page that fills its form from outside and passes its button clicks on as signals.
 */
#include "quillix/wizardpage.h"

#include "quillix/komutwidget.h"
#include "ui_wizardpage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMovie>

WizardPage::WizardPage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::WizardPage)
{
    ui->setupUi(this);
}

WizardPage::~WizardPage()
{
    delete ui;
}

void WizardPage::addKomutWidget(KomutWidget *row)
{
    // Index 0 puts the row in front of what the form's layout already holds, and the layout makes
    // it a child of the page.
    ui->horizontalLayout_komut->insertWidget(0, row);
}

void WizardPage::setDescription(const QString &text)
{
    ui->label_description->setText(text);
}

void WizardPage::setImage(const QString &name)
{
    if (name.isNull())
        return;
    // Only a file name: the definition file cannot point outside the folder.
    const QString fileName = QFileInfo(name).fileName();
    const QString path = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QLatin1String("/wizardimages/")
        + fileName;
    // The page owns the movie, so it outlives this call while the label plays it.
    auto *movie = new QMovie(path, QByteArray(), this);
    if (!movie->isValid())
        return;
    ui->label_image->setMovie(movie);
    movie->start();
}

void WizardPage::on_pushButton_back_clicked()
{
    emit backClicked();
}

void WizardPage::on_pushButton_next_clicked()
{
    emit nextClicked();
}
