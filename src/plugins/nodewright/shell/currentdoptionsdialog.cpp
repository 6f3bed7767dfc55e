/*
 * Edits a width and height held in the caller's array of two ints. setSceneSize() keeps the
 * pointer and fills the fields, so the array must outlive the dialog's use of it. Picking a sheet
 * changes only the fields; the array is written when the dialog is accepted.
 */
#include "shell/currentdoptionsdialog.h"

#include "ui_currentdoptionsdialog.h"

#include "scene/dialogstylesheet.h"

namespace {

struct Sheet
{
    const char *name;
    int width;
    int height;
};
// A-series sheets, upright, at 300 dots per inch, in scene units.
const Sheet Sheets[] = {{"A4", 2480, 3508}, {"A6", 1240, 1748}, {"A5", 1748, 2480}};
const Sheet A3 = {"A3", 3508, 4961};

} // namespace

CurrentDoptionsDialog::CurrentDoptionsDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CurrentDoptions>())
{
    // setupUi() connects the on_... slots by name, before the connections below, so
    // on_buttonBox_accepted() stores the size before accept() closes the dialog.
    m_ui->setupUi(this);
    setStyleSheet(roundedControlStyleSheet());
    setModal(true);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CurrentDoptionsDialog::~CurrentDoptionsDialog() = default;

void CurrentDoptionsDialog::setSceneSize(int *record)
{
    m_sceneSize = record;
    if (!record)
        return;
    m_ui->pWidth->setText(QString::number(record[0]));
    m_ui->pHeight->setText(QString::number(record[1]));
}

void CurrentDoptionsDialog::on_buttonBox_accepted()
{
    if (m_sceneSize) {
        m_sceneSize[1] = m_ui->pHeight->text().toInt();
        m_sceneSize[0] = m_ui->pWidth->text().toInt();
    }
    // Sent after both values are stored, so a listener reads the new size.
    emit settingsChanged();
}

void CurrentDoptionsDialog::on_buttonBox_rejected()
{
}

void CurrentDoptionsDialog::on_comboBox_activated(const QString &text)
{
    // A3 is the fallback: a text matching no entry of Sheets gets its size.
    Sheet sheet = A3;
    for (const Sheet &candidate : Sheets)
        if (text == QLatin1String(candidate.name))
            sheet = candidate;
    m_ui->pWidth->setText(QString::number(sheet.width));
    m_ui->pHeight->setText(QString::number(sheet.height));
}

void CurrentDoptionsDialog::on_comboBox_2_activated(const QString &text)
{
    if (text != QLatin1String("Custom") && text != QLatin1String("Standart"))
        return;
    const bool custom = text == QLatin1String("Custom");
    m_ui->pWidth->setEnabled(custom);
    m_ui->pHeight->setEnabled(custom);
    m_ui->comboBox->setVisible(!custom);
}
