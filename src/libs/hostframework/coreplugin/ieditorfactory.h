#pragma once

#include "coreplugin/idocumentfactory.h"

namespace Core {

class IEditor;

// Creates the editors for its mime types; the host picks factories from the object pool.
class IEditorFactory : public IDocumentFactory
{
    Q_OBJECT
public:
    explicit IEditorFactory(QObject *parent = nullptr) : IDocumentFactory(parent) {}

    virtual IEditor *createEditor() = 0;
    // Opens the file in an editor of this factory and returns its document.
    IDocument *open(const QString &fileName) override;
};

} // namespace Core
