/*
 * Opens what a wizard generated in two passes over the same list, projects before editors, and
 * stops at the first failure.
 */
#include "projectexplorer/customprojectwizard.h"

#include "coreplugin/editormanager.h"
#include "projectexplorer/projectexplorer.h"

namespace ProjectExplorer {

bool CustomProjectWizard::postGenerateOpen(const Core::GeneratedFiles &files, QString *errorMessage)
{
    for (const Core::GeneratedFile &file : files) {
        // Attributes are tested as flags, so one file can be opened here as a project and again
        // below in an editor.
        if (!(file.attributes() & Core::GeneratedFile::OpenProjectAttribute))
            continue;
        QString error;
        if (!ProjectExplorerPlugin::openProject(file.path(), &error)) {
            if (errorMessage)
                *errorMessage = error;
            return false;
        }
    }
    for (const Core::GeneratedFile &file : files) {
        if (!(file.attributes() & Core::GeneratedFile::OpenEditorAttribute))
            continue;
        // Projects and editors opened before the failure stay open.
        if (!Core::EditorManager::openEditor(file.path(), file.editorId())) {
            if (errorMessage)
                *errorMessage = tr("Failed to open an editor for \"%1\".").arg(file.path());
            return false;
        }
    }
    return true;
}

} // namespace ProjectExplorer
