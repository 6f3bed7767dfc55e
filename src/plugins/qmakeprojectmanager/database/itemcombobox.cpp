/*
 * Couples a combo box with a search dialog over the same model. A choice made in either ends up as
 * the combo box's current row, whose change is passed on as currentIndexChanged.
 */
#include "database/itemcombobox.h"
#include "ui_itemcombobox.h"

#include "userprompt/userprompt.h"

static void initPickerResources()
{
    Q_INIT_RESOURCE(database);
}

// The comma expression registers the resources before the form that may use them is created.
ItemComboBox::ItemComboBox(QWidget *parent)
    : QWidget(parent)
    , m_form((initPickerResources(), new Ui::ItemComboBox))
{
    m_form->setupUi(this);
    connect(m_form->comboBox_tagList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ItemComboBox::currentIndexChanged);
}

ItemComboBox::~ItemComboBox()
{
    delete m_form;
}

void ItemComboBox::setModel(QAbstractItemModel *model)
{
    m_selector.setModel(model);
    m_form->comboBox_tagList->setModel(model);
}

QString ItemComboBox::currentText() const
{
    return m_form->comboBox_tagList->currentText();
}

int ItemComboBox::currentIndex() const
{
    return m_form->comboBox_tagList->currentIndex();
}

void ItemComboBox::setCurrentIndex(int row)
{
    m_form->comboBox_tagList->setCurrentIndex(row);
}

void ItemComboBox::setCurrentText(const QString &text)
{
    // A text that is not in the list leaves the selection as it was.
    const int row = m_form->comboBox_tagList->findText(text);
    if (row >= 0)
        m_form->comboBox_tagList->setCurrentIndex(row);
}

void ItemComboBox::on_toolButton_tagSearch_clicked()
{
    // The chosen row is used directly as a combo box row, so it must count in the shared model,
    // not in the filtered list.
    if (UserPrompt::exec(m_selector) == QDialog::Accepted && m_selector.chosenIndex().isValid())
        m_form->comboBox_tagList->setCurrentIndex(m_selector.chosenIndex().row());
}
