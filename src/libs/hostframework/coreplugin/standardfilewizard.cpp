/*
 * Asks for a folder and a base name in one dialog, then passes both to generateFilesFromPath(),
 * where a subclass builds the files.
 */
#include "coreplugin/standardfilewizard.h"

#include "utils/filewizarddialog.h"

namespace Core {

StandardFileWizard::StandardFileWizard(QObject *parent)
    : BaseFileWizard(parent)
{
    setWizardKind(FileWizard);
}

QWizard *StandardFileWizard::createWizardDialog(QWidget *parent, const WizardDialogParameters &parameters) const
{
    auto *dialog = new Utils::FileWizardDialog(parent);
    dialog->setWindowTitle(tr("New %1").arg(displayName()));
    dialog->setPath(parameters.defaultPath());
    return dialog;
}

GeneratedFiles StandardFileWizard::generateFiles(const QWizard *wizard, QString *errorMessage) const
{
    // Only a FileWizardDialog carries the two values; null or another kind of wizard gives an
    // empty list.
    const auto *dialog = qobject_cast<const Utils::FileWizardDialog *>(wizard);
    if (!dialog)
        return {};
    return generateFilesFromPath(dialog->path(), dialog->fileName(), errorMessage);
}

} // namespace Core
