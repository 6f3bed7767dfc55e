/*
 * Shows the project's string table in a tree view and carries edits from the view's model back to
 * the register table. The project's tree owns the way to that table, so it is looked up again for
 * each operation and may be absent. Single edits arrive through the model's change signal, while a
 * file load checks its texts first and then writes them in one pass. Both routes put a text
 * through the same refusal rule, and a refused text leaves the stored one as it was.
 */
#include "databasepanels/strtable.h"
#include "databasepanels/celledit.h"
#include "ui_strtable.h"

#include "database/registervartabledata.h"
#include "model/kvofileprocessor.h"
#include "records/stringtabletext.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "userprompt/userprompt.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace {
// Null when there is no project or it has no tree yet, so callers test the result before using it.
RegisterVarTableData *registerTableOf(LumaflwProjectCore *project)
{
    return project && project->projectTree() ? project->projectTree()->registerTable : nullptr;
}
} // namespace

StrTable::StrTable(LumaflwProjectCore *project, QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::StrTable)
{
    m_form->setupUi(this);
    // The columns follow what they hold, also when the table is filled again: the ids
    // stay readable.
    m_form->treeView_strtable->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setProject(project);
}

void StrTable::setProject(LumaflwProjectCore *project)
{
    // The old model is let go first. Calling this again for the same project would otherwise
    // connect the slot twice, and edits in a previous project's model would still arrive here.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_project = project;
    RegisterVarTableData *table = registerTableOf(project);
    m_model = table ? table->getStringTableModel() : nullptr;
    m_form->treeView_strtable->setModel(m_model);
    // Captions and sorting are applied before the change signal is connected, so only later
    // changes reach onDataChanged.
    refreshView(0);
    if (m_model)
        connect(m_model, &QStandardItemModel::itemChanged, this, &StrTable::onDataChanged);
}

StrTable::~StrTable()
{
    // An open cell editor belongs to a view inside the form, so its text has to be committed while
    // the form still exists.
    commitCellInEdit(this);
    delete m_form;
}

void StrTable::refreshView(int sortColumn)
{
    if (!m_model)
        return;
    m_model->setHeaderData(0, Qt::Horizontal, tr("Id"), Qt::EditRole);
    m_model->setHeaderData(1, Qt::Horizontal, tr("String Text"), Qt::EditRole);
    m_form->treeView_strtable->setModel(m_model);
    m_model->sort(sortColumn, Qt::AscendingOrder);
}

// An empty result means the text may be stored. Otherwise the rule's wording is put behind the
// entry's id, so that one message can list several refused entries.
QString StrTable::refusal(int index, const QString &text)
{
    const QString rule = StringTableText::refusal(text);
    return rule.isEmpty() ? QString()
                          : tr("String %1 is not stored: %2").arg(TableData::paddedId(index, 3), rule);
}

void StrTable::onDataChanged(QStandardItem *item)
{
    const int row = item->row();
    // The entry's index comes from the id cell and not from the row number, because sorting can
    // move an entry to another row.
    const int index = m_model->item(row, 0) ? m_model->item(row, 0)->text().toInt() : 0;
    QStandardItem *textItem = m_model->item(row, 1);
    RegisterVarTableData *table = registerTableOf(m_project);
    // Only column 1 holds text to store; a change in the id column ends here.
    if (!textItem || item->column() != 1 || !table)
        return;
    // The rule Build asks: the text whole in its entry, or not stored.
    const QString refused = refusal(index, textItem->text());
    if (refused.isEmpty()) {
        table->updateStringDatabaseColumn(1, textItem->text(), index);
        return;
    }
    {
        // Putting the old text back changes the item again. Without the blocker that change would
        // call this slot a second time, from within itself.
        const QSignalBlocker quiet(m_model);
        // Nothing was written for the refused text, so the table still has the previous one. The
        // read is given the index plus one where the write above is given the index itself: entry
        // 4 is written with 4 and read with 5.
        textItem->setData(table->getStringDatabaseValue(1, index + 1).toString(), Qt::DisplayRole);
    }
    QMessageBox box(QMessageBox::Warning, tr("Value Not Stored"), refused, QMessageBox::Ok, this);
    UserPrompt::exec(box);
}

void StrTable::on_pushButton_load_clicked()
{
    const QString path = UserPrompt::getOpenFileName(tr("Load String Table File"), QDir::homePath(),
                                                     tr("String Files (*.kvstr)"));
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    RegisterVarTableData *table = registerTableOf(m_project);
    if (!table)
        return;
    // The file is read into local lists, so a failure at any check below returns with the table
    // untouched.
    QStringList strings;
    QString why;
    if (!KvoFileProcessor::loadStringsTable(path, strings, &why)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Lumaflow"),
                        tr("%1 is not loaded: %2. The table is kept.").arg(QFileInfo(path).fileName(), why),
                        QMessageBox::Ok, this);
        UserPrompt::exec(box);
        return;
    }
    // An index the file does not name is empty. A text an entry cannot hold loads nothing.
    QStringList texts;
    // Refusals are gathered over the whole file instead of stopping at the first, so the user can
    // correct all the listed texts in one go.
    QStringList refused;
    for (int i = 0; i < strings.size(); ++i) {
        texts << (strings.at(i) == QLatin1String("NULL") ? QString() : strings.at(i));
        const QString why = i < RegisterVarTableData::StringCount ? refusal(i, texts.last()) : QString();
        if (!why.isEmpty())
            refused << why;
    }
    if (!refused.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Lumaflow"),
                        tr("%1 is not loaded; the table is kept. Shorten these texts in the file:")
                            .arg(QFileInfo(path).fileName()),
                        QMessageBox::Ok, this);
        box.setInformativeText(refused.join(QLatin1Char('\n')));
        UserPrompt::exec(box);
        return;
    }
    // Reached only when no text was refused. The models are brought up to date once after the
    // loop, and the captions and sort order are then applied again.
    for (int i = 0; i < texts.size(); ++i)
        table->updateStringDatabaseColumn(1, texts.at(i), i);
    table->initVarTableModels();
    refreshView(0);
}
