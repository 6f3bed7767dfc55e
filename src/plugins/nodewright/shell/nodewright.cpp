/*
 * Presents one diagram widget and its document to the host as a single editor. Opening is passed
 * on to the document, and the widget's title and modification signals both end in the editor's
 * changed signal. The scene is reached through the widget's main widget, which is also what
 * selectItem scrolls.
 */
#include "shell/nodewright.h"

#include "shell/mainwidget.h"
#include "shell/nodewrightwidget.h"

#include "scene/baseitem.h"
#include "document/diagramfile.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/linelabelwidget.h"

#include <coreplugin/editormanager.h>

namespace {
const char EditorId[] = "Diagram File";
}

struct Nodewright::Private
{
    NodewrightWidget *widget;
    QString title;
    DiagramFile *document;
    Core::Context context;
};

Nodewright::Nodewright(NodewrightWidget *widget)
    : Core::IEditor(widget)
    , d(new Private{widget, QString(), nullptr, Core::Context(Core::Id(EditorId))})
{
    d->document = new DiagramFile(widget, this);
    setContext(d->context);
    setWidget(widget);
    setId(Core::Id(EditorId));
    connect(widget, &NodewrightWidget::titleChanged, this, &Nodewright::slotTitleChanged);
    connect(widget, &NodewrightWidget::contentModified, this, &Nodewright::changed);
}

Nodewright::~Nodewright() = default;

Core::Context Nodewright::context() const
{
    return d->context;
}

QWidget *Nodewright::widget() const
{
    return d->widget;
}

bool Nodewright::open(QString *errorString, const QString &fileName, const QString &)
{
    if (d->document->open(fileName))
        return true;
    // The caller may pass no string to fill; the return value alone then tells of the failure.
    if (errorString)
        *errorString = d->document->errorString();
    return false;
}

Core::IDocument *Nodewright::document()
{
    return d->document;
}

NodewrightWidget *Nodewright::editorWidget() const
{
    return d->widget;
}

DiagramFile *Nodewright::diagramFile() const
{
    return d->document;
}

EditorScene *Nodewright::scene() const
{
    return d->widget->mainWidget()->scene();
}

QString Nodewright::title() const
{
    return d->title;
}

void Nodewright::slotTitleChanged(const QString &title)
{
    // A repeated title stops here, so it does not emit changed.
    if (title == d->title)
        return;
    d->title = title;
    emit changed();
    d->widget->mainWidget()->updateActions();
}

void Nodewright::selectItem(int property, int value)
{
    // Tested before the activation below, so an unsupported property does not bring this editor to
    // the front.
    if (property != 0 && property != 3)
        return;
    if (Core::EditorManager::currentEditor() != this)
        Core::EditorManager::activateEditor(this);
    EditorScene *editorScene = scene();
    QGraphicsItem *item = nullptr;
    if (property == 0)
        item = editorScene->findBlockItem(0, value, 0);
    else
        item = editorScene->findLineLabel(value);
    // A number that is not in the scene leaves the editor activated and the earlier selection as
    // it was.
    if (!item)
        return;
    editorScene->clearSelection();
    d->widget->mainWidget()->view()->centerOn(item);
    item->setSelected(true);
}
