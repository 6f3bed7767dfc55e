#pragma once

#include <QObject>

namespace TextEditor {

class PlainTextEditorFactory;

// The host's text-editor services, made with the main window before any plug-in:
// the base text types, the plain text editor and the text-editor commands.
class TextEditorManager : public QObject
{
    Q_OBJECT
public:
    TextEditorManager();
    ~TextEditorManager() override;

private:
    PlainTextEditorFactory *m_plainTextFactory;
};

} // namespace TextEditor
