/*
 * Leads the user through the commands of a chosen template, one page per command. The constructor
 * makes a button for each template; pressing one looks up its command names, adds their pages to
 * the stack and moves to page 1. Next and Back then step through the stack, and each page's row
 * sends through the serial handler. The dialog only borrows both lists and the handler, so they
 * must outlive it.
 */
#include "quillix/wizarddialog.h"

#include "quillix/komutwidget.h"
#include "quillix/sphandler.h"
#include "quillix/wizardpage.h"
#include "ui_wizarddialog.h"

#include <QPushButton>

WizardDialog::WizardDialog(const QList<CommandDefinition> *commands, const QList<CommandTemplate> *templates,
                           SpHandler *handler, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::WizardDialog)
    , commands(commands)
    , templates(templates)
    , handler(handler)
{
    ui->setupUi(this);
    for (int i = 0; i < templates->size(); ++i) {
        auto *button = new QPushButton(templates->at(i).name);
        connect(button, &QPushButton::pressed, this, &WizardDialog::onButtonPressed);
        // Inserting at i keeps template order and leaves whatever the layout already holds behind
        // the buttons.
        ui->horizontalLayout_buttons->insertWidget(i, button);
    }
}

WizardDialog::~WizardDialog()
{
    delete ui;
}

void WizardDialog::onButtonPressed()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    // The button carries no index, so its text must equal the template's name.
    const QString name = button->text();
    for (const CommandTemplate &commandTemplate : *templates) {
        if (commandTemplate.name != name)
            continue;
        for (const QString &commandName : commandTemplate.commandNames)
            addCommandPage(commandName);
    }
    // With no command page added to a single-page stack, the dialog stays where it is.
    if (ui->stackedWidget->count() > 1)
        ui->stackedWidget->setCurrentIndex(1);
}

void WizardDialog::addCommandPage(const QString &commandName)
{
    const auto found = std::find_if(commands->cbegin(), commands->cend(),
                                    [&](const CommandDefinition &command) { return command.name == commandName; });
    // A name missing from the definitions gets no page; the others still do.
    if (found == commands->cend())
        return;
    const CommandDefinition &command = *found;

    auto *page = new WizardPage(ui->stackedWidget);
    ui->stackedWidget->addWidget(page);
    connect(page, &WizardPage::backClicked, this, &WizardDialog::onBack);
    connect(page, &WizardPage::nextClicked, this, &WizardDialog::onNext);

    auto *row = new KomutWidget;
    connect(row, &KomutWidget::sendCommand, handler, &SpHandler::sendTextCommand);
    if (command.isStatic == 0) {
        row->setCommandName(command.name);
        row->setDescription(command.description);
        // Set before the mode, since mode 1 overwrites the field with "?".
        row->setDefaultValue(command.defaultValue);
        row->setReadWrite(command.readWrite);
    } else {
        row->setReadWrite(1);
        row->setCommandName(command.name);
        row->setDescription(command.description);
    }
    page->addKomutWidget(row);
    page->setDescription(command.description);
    page->setImage(command.wizardImage);
}

void WizardDialog::onNext()
{
    const int current = ui->stackedWidget->currentIndex();
    // With 4 pages, Next on index 3 closes the dialog; the stack then ignores index 4.
    if (current == ui->stackedWidget->count() - 1)
        close();
    ui->stackedWidget->setCurrentIndex(current + 1);
}

void WizardDialog::onBack()
{
    // Back from page 1 returns to page 0.
    ui->stackedWidget->setCurrentIndex(ui->stackedWidget->currentIndex() - 1);
}
