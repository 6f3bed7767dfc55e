#pragma once

#include "quillix/commanddefinitions.h"

#include <QDialog>

namespace Ui {
class WizardDialog;
}

class SpHandler;

// Walks through the commands of one command template, a page per command.
// Reads the window's lists; it neither copies nor owns them.
class WizardDialog : public QDialog
{
    Q_OBJECT
public:
    WizardDialog(const QList<CommandDefinition> *commands, const QList<CommandTemplate> *templates,
                 SpHandler *handler, QWidget *parent = nullptr);
    ~WizardDialog() override;

private slots:
    void onButtonPressed();
    void onNext();
    void onBack();

private:
    void addCommandPage(const QString &commandName);

    Ui::WizardDialog *ui;
    const QList<CommandDefinition> *commands;
    const QList<CommandTemplate> *templates;
    SpHandler *handler;
};
