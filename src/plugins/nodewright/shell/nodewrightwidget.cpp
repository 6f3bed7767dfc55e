/*
 * Hosts the main widget in a margin-free layout and passes the editor, document, data and run mode
 * on to it, so the diagram work itself happens there. Edits come back the other way: the main
 * widget's modified signal sets the flag here and is re-emitted as contentModified, which reaches
 * the document connected in setDocument. Saving and clearing the flag are separate steps, save and
 * then contentSaved.
 */
#include "shell/nodewrightwidget.h"

#include "shell/mainwidget.h"
#include "document/diagramfile.h"
#include "shell/nodewright.h"

#include <coreplugin/messagemanager.h>

#include <QFileInfo>
#include <QGridLayout>

NodewrightWidget::NodewrightWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_mainWidget = new MainWidget(this, this);
    layout->addWidget(m_mainWidget);
    // Activating the editor focuses the diagram's view.
    setFocusProxy(m_mainWidget);
    connect(m_mainWidget, &MainWidget::modified, this, &NodewrightWidget::slotContentModified);
}

// Runs before QWidget's destructor deletes the child widgets, so m_mainWidget still exists while
// the editor goes.
NodewrightWidget::~NodewrightWidget()
{
    // The editor's document still talks to this widget while it goes.
    delete m_editor.data();
}

void NodewrightWidget::setEditor(Nodewright *editor)
{
    m_editor = editor;
    m_mainWidget->setEditor(editor);
}

EditorScene *NodewrightWidget::scene() const
{
    return m_mainWidget->scene();
}

// A null document is passed on but connects nothing; repeating the same document adds no second
// connection, so one edit notifies it once.
void NodewrightWidget::setDocument(DiagramFile *document)
{
    m_mainWidget->setDocument(document);
    // The main widget's edits are commands on the document's undo stack.
    if (document)
        connect(this, &NodewrightWidget::contentModified, document, &DiagramFile::contentChanged,
                Qt::UniqueConnection);
}

void NodewrightWidget::loadData(ProjectData *data)
{
    m_mainWidget->loadData(data);
}

void NodewrightWidget::setRunMode(int runState)
{
    m_mainWidget->setRunMode(runState);
}

void NodewrightWidget::focusOnItem(int blockNo)
{
    m_mainWidget->focusOnItem(blockNo);
}

void NodewrightWidget::updateSideBars()
{
    m_mainWidget->updateDockWindows();
}

void NodewrightWidget::projectChanged()
{
    m_mainWidget->followProject();
}

void NodewrightWidget::showNotice(const QString &text)
{
    // Escaping keeps markup in the text literal: "a<b" is sent as "a&lt;b".
    Core::MessageManager::writeHtml(
        QStringLiteral("<b><FONT COLOR=#0000FF> > %1</FONT></b>").arg(text.toHtmlEscaped()), Core::MessageManager::Flash);
}

void NodewrightWidget::setFileName(const QString &fileName)
{
    m_mainWidget->setFileName(fileName);
}

bool NodewrightWidget::open(const QByteArray &data, const QString &fileName, QString *errorText)
{
    // Name and flag change before the load, so they keep their new values even if loadFile returns
    // false.
    m_fileName = fileName;
    m_modified = false;
    return m_mainWidget->loadFile(data, errorText);
}

bool NodewrightWidget::save(const QString &fileName, bool autoSave, QString *errorText)
{
    return m_mainWidget->save(fileName, autoSave, errorText);
}

Core::IEditor *NodewrightWidget::editor() const
{
    return m_editor;
}

// Only the last suffix goes: "plant.v2.xml" gives "plant.v2".
void NodewrightWidget::setTitle(const QString &title)
{
    // The title is the diagram's name without suffix; printing proposes "<name>.pdf".
    emit titleChanged(QFileInfo(title).completeBaseName());
}

void NodewrightWidget::contentSaved()
{
    m_modified = false;
    setTitle(m_mainWidget->fileName());
}

void NodewrightWidget::slotContentModified()
{
    // Set before the signal, so directly connected slots already see the modified state.
    m_modified = true;
    emit contentModified();
    m_mainWidget->updateActions();
}
