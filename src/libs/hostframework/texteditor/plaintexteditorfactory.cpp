/*
 * Supplies the fallback editor for "text/plain": the constructor announces id, name and type, and
 * createEditor builds a widget per call and hands back the editor belonging to it.
 */
#include "texteditor/plaintexteditorfactory.h"

#include "extensionsystem/pluginmanager.h"
#include "texteditor/basetextdocument.h"
#include "texteditor/basetexteditor.h"
#include "texteditor/basetexteditorwidget.h"
#include "texteditor/syntaxhighlighter.h"
#include "texteditor/texteditorconstants.h"

namespace TextEditor {

PlainTextEditorFactory::PlainTextEditorFactory(QObject *parent)
    : Core::IEditorFactory(parent)
{
    setId(Core::Id(Constants::PLAIN_TEXT_EDITOR_ID));
    setDisplayName(tr("Plain Text Editor"));
    addMimeType(QStringLiteral("text/plain"));
}

Core::IEditor *PlainTextEditorFactory::createEditor()
{
    auto *widget = new BaseTextEditorWidget;
    // The new document starts out with the same type the factory announces.
    widget->baseTextDocument()->setMimeType(QStringLiteral("text/plain"));
    return widget->editor();
}

} // namespace TextEditor
