/*
 * Sets up text editing for the host: it loads the base mime types, publishes the plain text
 * factory in the plug-in manager's object pool and creates the text-editor commands. The
 * destructor takes the factory out again.
 */
#include "texteditor/texteditormanager.h"

#include "coreplugin/actioncontainer.h"
#include "coreplugin/actionmanager.h"
#include "coreplugin/command.h"
#include "coreplugin/id.h"
#include "coreplugin/mimedatabase.h"
#include "extensionsystem/pluginmanager.h"
#include "texteditor/plaintexteditorfactory.h"
#include "texteditor/texteditorconstants.h"

#include <QAction>
#include <QKeySequence>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initHostTextResources()
{
    Q_INIT_RESOURCE(texteditor);
}

namespace TextEditor {

TextEditorManager::TextEditorManager()
    : m_plainTextFactory(new PlainTextEditorFactory)
{
    // Must come before addMimeTypes, which reads its XML from the ":/texteditor" resources.
    initHostTextResources();
    QString error;
    // A failure is only logged; the factory and the commands are still set up.
    if (!Core::MimeDatabase::addMimeTypes(QStringLiteral(":/texteditor/basetypes.xml"), &error))
        qWarning("%s", qPrintable(error));
    ExtensionSystem::PluginManager::addObject(m_plainTextFactory);

    // The commands exist before the plug-ins; editors register their actions under them.
    Core::ActionContainer *edit = Core::ActionManager::actionContainer(Core::Id(Core::Constants::M_EDIT));
    struct Entry
    {
        const char *id;
        QString text;
        QKeySequence key;
    };
    const Entry entries[] = {
        {Constants::UN_COMMENT_SELECTION, tr("Toggle Comment &Selection"), QKeySequence(tr("Ctrl+/"))},
        {Constants::JUMP_TO_FILE_UNDER_CURSOR, tr("Jump To File Under Cursor"), QKeySequence(Qt::Key_F2)},
    };
    if (edit)
        edit->addSeparator();
    for (const Entry &entry : entries) {
        auto *placeholder = new QAction(entry.text, this);
        placeholder->setEnabled(false);
        Core::Command *command = Core::ActionManager::registerAction(placeholder, Core::Id(entry.id));
        command->setDefaultKeySequence(entry.key);
        // Without an Edit menu the commands and their keys still exist; they just have no menu
        // entry.
        if (edit)
            edit->addAction(command);
    }
}

TextEditorManager::~TextEditorManager()
{
    // Leaves the pool before it is deleted, so the pool never holds a dangling pointer.
    ExtensionSystem::PluginManager::removeObject(m_plainTextFactory);
    delete m_plainTextFactory;
}

} // namespace TextEditor
