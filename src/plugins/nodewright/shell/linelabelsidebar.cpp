/*
 * Shows line labels in a list that the diagram in front fills through its main widget. The view
 * asks for that once when built, and again whenever updateForEditor is called; the filter box then
 * only hides rows and removes none.
 */
#include "shell/linelabelsidebar.h"

#include "ui_linelabelsidebar.h"

#include "shell/linelabelsidebarwidgetfactory.h"
#include "shell/mainwidget.h"
#include "shell/nodewright.h"
#include "shell/nodewrightwidget.h"

#include <coreplugin/editormanager.h>

LineLabelSidebar::LineLabelSidebar(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::LineLabelSideBar>())
{
    m_ui->setupUi(this);
    updateForEditor();
}

LineLabelSidebar::~LineLabelSidebar()
{
    LineLabelSidebarWidgetFactory::sidebars.removeAll(this);
}

QListWidget *LineLabelSidebar::listWidget() const
{
    return m_ui->listWidget;
}

// The names come by value, so sorting them leaves the caller's list in its order.
void LineLabelSidebar::showLabels(QListWidget *list, QStringList names)
{
    list->setEnabled(true);
    list->clear();
    names.sort(Qt::CaseSensitive);
    for (const QString &name : qAsConst(names))
        list->addItem(new QListWidgetItem(QIcon(QStringLiteral(":/images/hatLabel.png")), name));
}

QListWidget *LineLabelSidebar::updateForEditor(Core::IEditor *editor)
{
    if (!editor)
        editor = Core::EditorManager::currentEditor();
    // The cast gives null for no editor as well as for an editor of another kind.
    auto *diagram = qobject_cast<Nodewright *>(editor);
    if (!diagram)
        return m_ui->listWidget;
    m_mainWidget = diagram->editorWidget()->mainWidget();
    m_mainWidget->initLLabelListWidget(m_ui->listWidget);
    return m_ui->listWidget;
}

void LineLabelSidebar::on_lineEdit_llfilter_textChanged(const QString &text)
{
    QListWidget *list = m_ui->listWidget;
    // An empty filter text is contained in every name, so it shows all rows again.
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setHidden(!list->item(row)->text().contains(text, Qt::CaseInsensitive));
}
