/*
 * Shows a chosen entry and lets the user replace it through a TagSelector over the same model.
 * Both buttons do nothing until setModel is given a model, and both end in choose, which updates
 * the label and emits currentIndexChanged. setText changes the label alone, without the signal.
 */
#include "pickers/tagselectbox.h"
#include "ui_tagselectbox.h"

#include "pickers/tagselector.h"
#include "userprompt/userprompt.h"

#include <QStandardItemModel>

namespace {
const QString NoReference = QStringLiteral("No Reference");
}

TagSelectBox::TagSelectBox(QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::TagSelectBox)
    , m_selector(std::make_unique<TagSelector>())
{
    m_form->setupUi(this);
}

// Defined here, where TagSelector is a complete type, as the unique_ptr needs to delete it.
TagSelectBox::~TagSelectBox()
{
    delete m_form;
}

void TagSelectBox::setModel(QStandardItemModel *model)
{
    m_model = model;
    m_selector->setModel(model);
}

void TagSelectBox::setText(const QString &text)
{
    m_form->label_taglist->setText(text);
}

void TagSelectBox::setIcons(const QIcon &search, const QIcon &clear, const QIcon &selectorClear)
{
    m_form->toolButton_tagSearch->setIcon(search);
    m_form->toolButton->setIcon(clear);
    m_selector->setClearIcon(selectorClear);
}

void TagSelectBox::clearFilter()
{
    m_selector->setFilterText(QString());
}

QString TagSelectBox::currentText() const
{
    return m_form->label_taglist->text();
}

// The row counts in m_model, not in the narrowed list. The signal goes out even when the same row
// is chosen again.
void TagSelectBox::choose(int row)
{
    setText(m_model->index(row, 0).data(Qt::DisplayRole).toString());
    emit currentIndexChanged(row);
}

void TagSelectBox::on_toolButton_tagSearch_clicked()
{
    if (!m_model)
        return;
    m_selector->setFilterText(m_opensWholeList ? QString() : currentText());
    // Acceptance is tested first because the selector still holds its earlier pick after a cancel.
    if (UserPrompt::exec(*m_selector) == QDialog::Accepted && m_selector->selectedIndex().isValid())
        choose(m_selector->selectedIndex().row());
}

void TagSelectBox::on_toolButton_clicked()
{
    if (!m_model)
        return;
    // Looks for an exact text in column 0; a model without that entry leaves the current choice
    // alone.
    const QList<QStandardItem *> found = m_model->findItems(NoReference, Qt::MatchExactly, 0);
    if (!found.isEmpty())
        choose(found.first()->row());
}
