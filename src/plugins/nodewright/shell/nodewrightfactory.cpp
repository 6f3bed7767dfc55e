/*
 * Registers the diagram editor with the host, creates its editors and keeps the shared state in
 * step with the editor in front. A change of current editor runs updateSideBars, which switches
 * the undo stack and then either resets the block-pack lists or hands the diagram to
 * pointSideBarsAt. That method sets the block-pack folder before it refreshes the editor's dock
 * windows and actions.
 */
#include "shell/nodewrightfactory.h"

#include "shell/blockpacksidebar.h"
#include "shell/blockpacksidebarwidgetfactory.h"
#include "shell/mainwidget.h"
#include "shell/nodewright.h"
#include "shell/nodewrightwidget.h"

#include "scene/blockpackfilesreader.h"
#include "document/diagramfile.h"

#include "model/programsettings.h"
#include "project/lumaflwproject.h"

#include <coreplugin/editormanager.h>

#include <QDir>
#include <QListWidget>
#include <QFileInfo>
#include <QUndoGroup>

namespace {
// The editor sets the same id text on itself, so both constants must change together.
const char EditorId[] = "Diagram File";
} // namespace

NodewrightFactory::NodewrightFactory(QObject *parent)
    : Core::IEditorFactory(parent)
{
    setId(Core::Id(EditorId));
    setDisplayName(tr("Diagram Editor"));
    addMimeType(QStringLiteral("application/d-editor"));
    addMimeType(QStringLiteral("application/d-seditor"));
    if (Core::EditorManager *editors = Core::EditorManager::instance()) {
        connect(editors, &Core::EditorManager::currentEditorChanged, this, &NodewrightFactory::updateSideBars);
        // The host names no new current editor when the last one in front closes.
        connect(editors, &Core::EditorManager::editorsClosed, this, [this] {
            if (!Core::EditorManager::currentEditor())
                updateSideBars(nullptr);
        });
    }
}

Core::IDocument *NodewrightFactory::open(const QString &fileName)
{
    // Yields null when the host opens no editor for the file.
    Core::IEditor *editor = Core::EditorManager::openEditor(fileName, Core::Id(EditorId));
    return editor ? editor->document() : nullptr;
}

Core::IEditor *NodewrightFactory::createEditor()
{
    // The editor's constructor needs the widget, and the widget is told of its editor afterwards,
    // so the two are joined in this order.
    auto *widget = new NodewrightWidget;
    auto *editor = new Nodewright(widget);
    widget->setEditor(editor);
    return editor;
}

void NodewrightFactory::updateSideBars(Core::IEditor *editor)
{
    // Null both for no editor and for an editor of another kind; either way undo is detached and
    // the lists are reset.
    auto *diagram = qobject_cast<Nodewright *>(editor);
    // Undo and Redo follow the diagram in front.
    DiagramFile::undoGroup()->setActiveStack(diagram ? diagram->diagramFile()->undoStack() : nullptr);
    if (!diagram) {
        // The BlockPacks lists offer the packs of the diagram in front only.
        for (BlockPackSidebar *sidebar : qAsConst(BlockPackSidebarWidgetFactory::sidebars))
            sidebar->updateForEditor();
        return;
    }
    pointSideBarsAt(diagram);
}

void NodewrightFactory::pointSideBarsAt(Nodewright *diagram)
{
    const QString path = diagram->document()->filePath();
    // A diagram may be open without a project; the folder is then worked out from an empty project
    // path and the diagram's own path.
    const LumaflwProject *project = diagram->diagramFile()->project();
    const QString libDir = BlockPackFilesReader::libFolderFor(path, project ? project->projectFilePath() : QString());
    // The reader and the settings each keep the folder, so both are set from the same value.
    BlockPackFilesReader::instance()->setLibDir(libDir);
    ProgramSettings::instance()->setCurrentProjectLibDir(libDir);

    MainWidget *mainWidget = diagram->editorWidget()->mainWidget();
    mainWidget->updateDockWindows();
    // A block pack cannot hold block packs.
    if (path.contains(QLatin1String(".skvo")))
        for (BlockPackSidebar *sidebar : qAsConst(BlockPackSidebarWidgetFactory::sidebars))
            sidebar->updateForEditor()->setEnabled(false);
    mainWidget->updateActions();
}
