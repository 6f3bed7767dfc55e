#pragma once

#include "coreplugin/idocumentfactory.h"

namespace ProjectExplorer {
namespace Internal {

// Lets File > Open and the command line open project files as projects.
class ProjectFileFactory : public Core::IDocumentFactory
{
    Q_OBJECT
public:
    ProjectFileFactory();
    Core::IDocument *open(const QString &fileName) override;
    // Takes the mime types of the pooled project managers.
    void updateMimeTypes();
};

} // namespace Internal
} // namespace ProjectExplorer
