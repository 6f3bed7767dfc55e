/*
 * Shows one page that asks for a name and a path, and lets the wizard finish only when both hold
 * more than white space. The dialog creates the two line edits and shares them with the page,
 * which watches them while the dialog reads and sets their text.
 */
#include "utils/filewizarddialog.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QWizardPage>

namespace Utils {

namespace {
class FileWizardPage : public QWizardPage
{
public:
    FileWizardPage(QLineEdit *name, QLineEdit *path)
        : m_name(name), m_path(path)
    {
        setTitle(QWizard::tr("Location"));
        auto *layout = new QFormLayout(this);
        // Adding the row makes the page the edit's parent, so the pointers kept here and in the
        // dialog are not owning ones.
        layout->addRow(QWizard::tr("Name:"), name);
        layout->addRow(QWizard::tr("Path:"), path);
        // QWizard asks isComplete again only on this signal; without it the buttons would not
        // follow the typing.
        connect(name, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
        connect(path, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
    }
    bool isComplete() const override
    {
        // Trims just as fileName and path do, so an accepted page never yields an empty value.
        return !m_name->text().trimmed().isEmpty() && !m_path->text().trimmed().isEmpty();
    }

private:
    QLineEdit *m_name;
    QLineEdit *m_path;
};
} // namespace

FileWizardDialog::FileWizardDialog(QWidget *parent)
    : QWizard(parent), m_name(new QLineEdit), m_path(new QLineEdit)
{
    setObjectName(QStringLiteral("FileWizardDialog"));
    m_name->setObjectName(QStringLiteral("NameLineEdit"));
    m_path->setObjectName(QStringLiteral("PathLineEdit"));
    addPage(new FileWizardPage(m_name, m_path));
}

QString FileWizardDialog::fileName() const
{
    return m_name->text().trimmed();
}

QString FileWizardDialog::path() const
{
    return m_path->text().trimmed();
}

void FileWizardDialog::setFileName(const QString &name)
{
    m_name->setText(name);
}

void FileWizardDialog::setPath(const QString &path)
{
    m_path->setText(path);
}

} // namespace Utils
