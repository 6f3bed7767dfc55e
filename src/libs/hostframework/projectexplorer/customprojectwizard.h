#pragma once

#include "coreplugin/generatedfile.h"

#include <QObject>

namespace ProjectExplorer {

class CustomProjectWizard : public QObject
{
    Q_OBJECT
public:
    // Opens the generated project files as projects and the editor files in editors;
    // false with the reason when a project does not open.
    static bool postGenerateOpen(const Core::GeneratedFiles &files, QString *errorMessage = nullptr);
};

} // namespace ProjectExplorer
