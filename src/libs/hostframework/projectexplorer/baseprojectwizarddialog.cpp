/*
 * Builds the introduction page of a project wizard and gives the dialog access to its name and
 * folder fields. The dialog creates the fields and the page lays them out, using
 * isValidProjectName() to decide whether the user may go on. The dialog's getters read the same
 * fields, trimmed, and a change to either one, typed or set by code, emits
 * projectParametersChanged().
 */
#include "projectexplorer/baseprojectwizarddialog.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWizardPage>

namespace ProjectExplorer {

// The name becomes a folder and a file name: no separators, no reserved characters,
// no leading dot.
bool BaseProjectWizardDialog::isValidProjectName(const QString &name)
{
    static const QRegularExpression bad(QStringLiteral("[/\\\\:*?\"<>|]"));
    // For example, "my app" passes, while "a:b", ".app" and a name of spaces alone are refused.
    return !name.trimmed().isEmpty() && !name.contains(bad) && !name.startsWith(QLatin1Char('.'));
}

namespace {

class IntroPage : public QWizardPage
{
public:
    // The widgets come from the dialog, but the layouts make them children of this page, which
    // then owns them.
    IntroPage(QLineEdit *name, QLineEdit *path, QLabel *description)
        : m_name(name), m_path(path)
    {
        setObjectName(QStringLiteral("ProjectIntroPage"));
        setTitle(QWizard::tr("Introduction and Project Location"));
        auto *form = new QFormLayout;
        form->addRow(QWizard::tr("Name:"), name);
        form->addRow(QWizard::tr("Create in:"), path);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(description);
        layout->addLayout(form);
        // QWizard asks isComplete() again only on this signal; without it the Next button would
        // not follow the typing.
        connect(name, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
        connect(path, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
    }
    bool isComplete() const override
    {
        return BaseProjectWizardDialog::isValidProjectName(m_name->text()) && !m_path->text().trimmed().isEmpty();
    }

private:
    QLineEdit *m_name;
    QLineEdit *m_path;
};
} // namespace

BaseProjectWizardDialog::BaseProjectWizardDialog(QWidget *parent, const Core::WizardDialogParameters &parameters)
    : QWizard(parent), m_name(new QLineEdit), m_path(new QLineEdit), m_description(new QLabel)
{
    setObjectName(QStringLiteral("ProjectWizardDialog"));
    m_name->setObjectName(QStringLiteral("ProjectNameEdit"));
    m_path->setObjectName(QStringLiteral("ProjectPathEdit"));
    m_description->setObjectName(QStringLiteral("IntroDescription"));
    m_description->setWordWrap(true);
    // Set before the connections below, so the default folder does not emit
    // projectParametersChanged().
    m_path->setText(parameters.defaultPath());
    const int intro = addPage(new IntroPage(m_name, m_path, m_description));
    m_progressTitles.insert(intro, tr("Location"));
    auto changed = [this] { emit projectParametersChanged(projectName(), path()); };
    connect(m_name, &QLineEdit::textChanged, this, changed);
    connect(m_path, &QLineEdit::textChanged, this, changed);
}

QString BaseProjectWizardDialog::projectName() const
{
    return m_name->text().trimmed();
}

QString BaseProjectWizardDialog::path() const
{
    return m_path->text().trimmed();
}

void BaseProjectWizardDialog::setProjectName(const QString &name)
{
    m_name->setText(name);
}

void BaseProjectWizardDialog::setPath(const QString &path)
{
    m_path->setText(path);
}

void BaseProjectWizardDialog::setIntroDescription(const QString &text)
{
    m_description->setText(text);
}

QString BaseProjectWizardDialog::introDescription() const
{
    return m_description->text();
}

void BaseProjectWizardDialog::addExtensionPages(const QList<QWizardPage *> &pages)
{
    // The wizard takes ownership of the pages and shows them after the introduction, in list
    // order.
    for (QWizardPage *page : pages)
        addPage(page);
}

void BaseProjectWizardDialog::setProgressTitle(int pageId, const QString &title)
{
    m_progressTitles.insert(pageId, title);
    // A title the page already has is kept; an unknown id only gets its entry in the table.
    if (QWizardPage *wizardPage = page(pageId))
        if (wizardPage->title().isEmpty())
            wizardPage->setTitle(title);
}

QString BaseProjectWizardDialog::uniqueProjectName(const QString &path)
{
    const QString prefix = QStringLiteral("untitled");
    const QDir folder(path);
    // Tries "untitled", then "untitled1", "untitled2" and so on. If the folder holds the first
    // two, the result is "untitled2"; files count as well as folders. Nothing is created, so the
    // name is not reserved.
    for (int i = 0;; ++i) {
        const QString name = i ? prefix + QString::number(i) : prefix;
        if (!QFileInfo::exists(folder.filePath(name)))
            return name;
    }
}

} // namespace ProjectExplorer
