/*
 * Builds one table panel for either the analogue or the RTD inputs and keeps its edits in step
 * with the project. The constructor makes the widgets from a descriptor and leaves the form
 * disabled; setProject then finds the table, shows its model and connects it. A changed cell
 * reaches onDataChanged, which hands it to the table for storing and sorts the rows again, while a
 * model reset runs updateTable to restore captions and order. The view shows the table's own
 * model, so sorting reorders that model itself.
 */
#include "meteringpanels/inputconfigform.h"

#include "database/checkboxdelegateate.h"
#include "database/comboboxdelegate.h"
#include "databasepanels/celledit.h"
#include "metering/ainconfigtabledata.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "userprompt/userprompt.h"

#include <QDockWidget>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

const char ViewStyle[] = "QHeaderView::section {\n    background-color: #d6d6d6;\n    padding: 4px;\n    border: 1px "
                         "solid #fffff8;\n    font-size: 8pt;\n}\n\nQTreeView {\n    gridline-color: #000080;\n    "
                         "font-size: 8pt;\n    alternate-background-color: #e4f7ff;\n   background: #ffffff; \n}";

// dockTitle is only marked for translation here; the constructor translates it through tr(), so
// the context string must stay InputConfigForm or the lookup finds nothing.
const InputConfigForm::Descriptor Analogue{
    false, "AinConfig", "treeView_ains", QT_TRANSLATE_NOOP("InputConfigForm", "Analog Input Configuration Table"),
    6, "\u0130nfo", QSize(950, 733)};
const InputConfigForm::Descriptor Rtd{
    true, "RtdConfig", "treeView_rtds", QT_TRANSLATE_NOOP("InputConfigForm", "RTD Input Configuration Table"),
    7, "Info", QSize(922, 650)};

} // namespace

InputConfigForm::InputConfigForm(const Descriptor &descriptor, QWidget *parent)
    : QWidget(parent)
    , m_descriptor(descriptor)
{
    setObjectName(QLatin1String(descriptor.formName));
    setWindowTitle(tr("Form"));
    setMinimumSize(0, 650);
    resize(descriptor.size);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *dock = new QDockWidget(tr(descriptor.dockTitle), this);
    dock->setObjectName(QStringLiteral("dockWidget"));
    // Without DockWidgetClosable the user cannot close the dock, which holds the whole form.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    grid->addWidget(dock, 0, 0);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("dockWidgetContents_2"));
    auto *contentsGrid = new QGridLayout(contents);
    contentsGrid->setObjectName(QStringLiteral("gridLayout_4"));
    m_view = new QTreeView(contents);
    m_view->setObjectName(QLatin1String(descriptor.viewName));
    m_view->setAlternatingRowColors(true);
    m_view->setRootIsDecorated(false);
    m_view->setStyleSheet(QLatin1String(ViewStyle));
    contentsGrid->addWidget(m_view, 0, 0, 1, 2);
    auto *below = new QWidget(contents);
    below->setObjectName(QStringLiteral("widget_2"));
    below->setMinimumHeight(50);
    auto *belowGrid = new QGridLayout(below);
    belowGrid->setObjectName(QStringLiteral("gridLayout_5"));
    belowGrid->setContentsMargins(0, 0, 0, belowGrid->contentsMargins().bottom());
    // Read as UTF-8 because Analogue's text starts with a non-ASCII letter; the object names are
    // plain ASCII and go through Latin-1.
    auto *info = new QLabel(QString::fromUtf8(descriptor.infoText), below);
    info->setObjectName(QStringLiteral("label"));
    belowGrid->addWidget(info, 0, 0);
    contentsGrid->addWidget(below, 1, 0, 1, 2);
    dock->setWidget(contents);
    setEnabled(false);
}

InputConfigForm::~InputConfigForm()
{
    // Called in the destructor body, while the members and child widgets still exist; ~QWidget
    // deletes the children only afterwards.
    commitCellInEdit(this);
}

void InputConfigForm::setProject(LumaflwProjectCore *project)
{
    // Old connections go first, so a change in the previous model can no longer reach
    // onDataChanged and be handed to the new table.
    for (const QMetaObject::Connection &binding : qAsConst(m_bindings))
        disconnect(binding);
    m_bindings.clear();
    m_project = project;
    ProjectDataTree *tree = project ? project->projectTree() : nullptr;
    m_table = tree ? (m_descriptor.rtd ? tree->rtdTable : tree->ainTable) : nullptr;
    m_model = m_table ? m_table->tableModel() : nullptr;
    setEnabled(m_table != nullptr);
    if (!m_table) {
        m_view->setModel(nullptr);
        return;
    }
    m_bindings << connect(m_model, &QStandardItemModel::itemChanged, this, &InputConfigForm::onDataChanged);
    // A rebuilt model has lost its captions.
    m_bindings << connect(m_model, &QAbstractItemModel::modelReset, this, [this] { updateTable(false); });
    updateTable(true);
    m_table->bindProjectBlocks();
}

void InputConfigForm::updateTable(bool firstrun)
{
    if (!m_model)
        return;
    QStringList captions;
    for (int column = 0; column < AinConfigTableData::ColumnCount; ++column)
        captions << m_table->columnCaption(column);
    m_model->setHorizontalHeaderLabels(captions);
    // Delegates are made only when the view takes on a different model; captions, width and order
    // are redone on each call. setItemDelegateForColumn does not take ownership, so the view is
    // made their parent.
    if (firstrun && m_view->model() != m_model) {
        m_view->setModel(m_model);
        m_view->setItemDelegateForColumn(AinConfigTableData::AlfaEnabledColumn, new CheckBoxDelegateate(m_view));
        m_view->setItemDelegateForColumn(AinConfigTableData::RoundingColumn, new CheckBoxDelegateate(m_view));
        m_view->setItemDelegateForColumn(AinConfigTableData::InputTypeColumn,
                                         new ComboBoxDelegate(m_descriptor.comboKind, m_view));
        // The alfa and mean-size cells take any text: the table stores a value of the
        // column or refuses it, and the refusal is said.
    }
    m_view->resizeColumnToContents(AinConfigTableData::BlockColumn);
    m_view->sortByColumn(AinConfigTableData::OffsetColumn, Qt::AscendingOrder);
}

void InputConfigForm::onDataChanged(QStandardItem *item)
{
    if (!m_table)
        return;
    QString refused;
    // A refusal without a text stays silent; only one with a reason opens the box.
    if (!m_table->updateCell(item, &refused) && !refused.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, tr("Value Not Stored"), refused, QMessageBox::Ok, this);
        UserPrompt::exec(box);
    }
    // If the offset was changed its row has to move, so the order is restored after stored and
    // refused edits alike.
    m_view->sortByColumn(AinConfigTableData::OffsetColumn, Qt::AscendingOrder);
}

AinConfig::AinConfig(QWidget *parent)
    : InputConfigForm(Analogue, parent)
{
}

AinConfig::AinConfig(LumaflwProjectCore *project, QWidget *parent)
    : AinConfig(parent)
{
    // The delegated constructor has built the view by now, which setProject needs.
    setProject(project);
}

RtdConfig::RtdConfig(QWidget *parent)
    : InputConfigForm(Rtd, parent)
{
}

RtdConfig::RtdConfig(LumaflwProjectCore *project, QWidget *parent)
    : RtdConfig(parent)
{
    setProject(project);
}
