/*
 * Shows the block packs offered for the diagram in the current editor, or a hint in their place
 * when there are none. updateForEditor() does the work: it takes the editor in front, has that
 * diagram's main widget fill the list, then shows either the list or the label. The constructor
 * calls it once; the class connects to no editor signal, so a later change of editor needs another
 * call.
 */
#include "shell/blockpacksidebar.h"

#include "ui_blockpacksidebar.h"

#include "shell/blockpacksidebarwidgetfactory.h"
#include "document/diagramfile.h"
#include "scene/blockpackfilesreader.h"
#include "shell/mainwidget.h"
#include "shell/nodewright.h"
#include "shell/nodewrightwidget.h"

#include <coreplugin/editormanager.h>

#include <QDir>
#include <QLabel>

BlockPackSidebar::BlockPackSidebar(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::SubRoutineSideBar>())
{
    m_ui->setupUi(this);
    updateForEditor();
}

BlockPackSidebar::~BlockPackSidebar()
{
    // The factory's list holds plain pointers, which would dangle if this view stayed in it.
    BlockPackSidebarWidgetFactory::sidebars.removeAll(this);
}

QListWidget *BlockPackSidebar::listWidget() const
{
    return m_ui->listWidget;
}

QLabel *BlockPackSidebar::emptyLabel() const
{
    return m_ui->emptyLabel;
}

QListWidget *BlockPackSidebar::updateForEditor()
{
    auto *diagram = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    if (!diagram) {
        // No diagram in front: no project's packs to offer.
        m_mainWidget = nullptr;
        m_ui->listWidget->clear();
        // The empty list stays visible and the hint hidden, because the hint's text is built from
        // a diagram.
        m_ui->listWidget->setHidden(false);
        m_ui->emptyLabel->setVisible(false);
        return m_ui->listWidget;
    }
    m_mainWidget = diagram->editorWidget()->mainWidget();
    m_mainWidget->initSRListWidget(m_ui->listWidget);
    // With no pack to offer, the list says where packs go.
    const bool none = m_ui->listWidget->count() == 0;
    m_ui->listWidget->setHidden(none);
    m_ui->emptyLabel->setVisible(none);
    if (none) {
        const QString folder = QDir::toNativeSeparators(BlockPackFilesReader::instance()->libDir());
        m_ui->emptyLabel->setText(
            diagram->diagramFile()->project()
                ? tr("No block packs. Block packs (.skvo files) saved in the project's \"lib\" folder, %1, are listed here.")
                      .arg(folder)
                : tr("No block packs. Block packs (.skvo files) saved in the \"lib\" folder beside the diagram, %1, "
                     "are listed here.")
                      .arg(folder));
    }
    return m_ui->listWidget;
}
