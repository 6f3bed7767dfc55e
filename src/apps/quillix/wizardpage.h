#pragma once

#include <QWidget>

namespace Ui {
class WizardPage;
}

class KomutWidget;

// One wizard step: an optional animation, the command's description and its row.
class WizardPage : public QWidget
{
    Q_OBJECT
public:
    explicit WizardPage(QWidget *parent);
    ~WizardPage() override;

    void addKomutWidget(KomutWidget *row);
    void setDescription(const QString &text);
    // A null name shows nothing; otherwise the animation "wizardimages/<name>"
    // beside the program, when it is a valid movie.
    void setImage(const QString &name);

signals:
    void nextClicked();
    void backClicked();

private slots:
    void on_pushButton_back_clicked();
    void on_pushButton_next_clicked();

private:
    Ui::WizardPage *ui;
};
