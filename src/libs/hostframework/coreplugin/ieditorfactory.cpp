/*
 * Lets an editor factory serve as a document factory: it opens the file through EditorManager
 * under its own id, and no editor means a null document.
 */
#include "coreplugin/ieditorfactory.h"

#include "coreplugin/editormanager.h"
#include "coreplugin/ieditor.h"

namespace Core {

IDocument *IEditorFactory::open(const QString &fileName)
{
    IEditor *editor = EditorManager::openEditor(fileName, id());
    return editor ? editor->document() : nullptr;
}

} // namespace Core
