#pragma once

#include "coreplugin/basefilewizard.h"

namespace Core {

// A file wizard that asks only for a base name and a folder.
class StandardFileWizard : public BaseFileWizard
{
    Q_OBJECT
public:
    explicit StandardFileWizard(QObject *parent = nullptr);

protected:
    QWizard *createWizardDialog(QWidget *parent, const WizardDialogParameters &parameters) const override;
    GeneratedFiles generateFiles(const QWizard *wizard, QString *errorMessage) const override;
    virtual GeneratedFiles generateFilesFromPath(const QString &path, const QString &name,
                                                 QString *errorMessage) const = 0;
};

} // namespace Core
