#pragma once

#include "coreplugin/ieditorfactory.h"

namespace TextEditor {

// Opens "text/plain" and every type below it that no more specific editor takes.
class PlainTextEditorFactory : public Core::IEditorFactory
{
    Q_OBJECT
public:
    explicit PlainTextEditorFactory(QObject *parent = nullptr);
    Core::IEditor *createEditor() override;
};

} // namespace TextEditor
