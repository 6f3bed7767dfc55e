#include "shell/blockpacksidebar.h"

#include "ui_blockpacksidebar.h"

#include "shell/blockpacksidebarwidgetfactory.h"
#include "shell/mainwidget.h"
#include "shell/nodewright.h"
#include "shell/nodewrightwidget.h"

#include <coreplugin/editormanager.h>

BlockPackSidebar::BlockPackSidebar(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::SubRoutineSideBar>())
{
    m_ui->setupUi(this);
    updateForEditor();
}

BlockPackSidebar::~BlockPackSidebar()
{
    BlockPackSidebarWidgetFactory::sidebars.removeAll(this);
}

QListWidget *BlockPackSidebar::listWidget() const
{
    return m_ui->listWidget;
}

QListWidget *BlockPackSidebar::updateForEditor()
{
    auto *diagram = qobject_cast<Nodewright *>(Core::EditorManager::currentEditor());
    if (!diagram)
        return m_ui->listWidget;
    m_mainWidget = diagram->editorWidget()->mainWidget();
    m_mainWidget->initSRListWidget(m_ui->listWidget);
    return m_ui->listWidget;
}
