/*
 * Turns the name and parameter of one command into text such as "AT+LOGIN=x" and emits it through
 * sendCommand. The setters fill the row and choose which buttons work, and the two click slots
 * build the text from the stored name.
 */
#include "quillix/komutwidget.h"

#include "ui_komutwidget.h"

#include "quillix/secretcommand.h"

KomutWidget::KomutWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::KomutWidget)
{
    ui->setupUi(this);
}

KomutWidget::~KomutWidget()
{
    // The Ui object is a plain struct without a parent, so it needs its own delete.
    delete ui;
}

void KomutWidget::setCommandName(const QString &commandName)
{
    name = commandName;
    ui->commandName->setText(commandName);
    // A login or password shows only while it is typed.
    ui->commandParamLine->setEchoMode(SecretCommand::isSecretWord(commandName) ? QLineEdit::PasswordEchoOnEdit
                                                                                : QLineEdit::Normal);
}

void KomutWidget::setDescription(const QString &text)
{
    description = text;
    const QString filled = QStringLiteral("</span><p> %1").arg(text);
    ui->commandName->setHelpText(HelpLabel::tr("<p>Description:") + filled);
    ui->commandParamLine->setToolTip(tr("<p>Description:") + filled);
}

void KomutWidget::setDefaultValue(const QString &value)
{
    ui->commandParamLine->setText(value);
}

void KomutWidget::setReadWrite(int mode)
{
    // Mode 1 overwrites the field with "?", so a default value set later would replace that mark.
    if (mode == 1) {
        ui->write->setEnabled(false);
        ui->commandParamLine->setEnabled(false);
        ui->commandParamLine->setText(QStringLiteral("?"));
    } else if (mode == 2) {
        ui->read->setEnabled(false);
    }
}

void KomutWidget::on_write_clicked()
{
    parameter = ui->commandParamLine->text();
    emit sendCommand(name + QLatin1Char('=') + parameter);
}

void KomutWidget::on_read_clicked()
{
    // The query ignores the field: "AT+X" gives "AT+X=?".
    emit sendCommand(name + QLatin1String("=?"));
}
