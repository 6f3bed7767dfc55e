#pragma once

#include "coreplugin/basefilewizard.h"

#include <QHash>
#include <QWizard>

class QLabel;
class QLineEdit;

namespace ProjectExplorer {

// The first page of every project wizard: the project's name and the folder it is
// created in (an existing folder is allowed).
class BaseProjectWizardDialog : public QWizard
{
    Q_OBJECT
public:
    BaseProjectWizardDialog(QWidget *parent, const Core::WizardDialogParameters &parameters);

    QString projectName() const;
    QString path() const;
    void setProjectName(const QString &name);
    void setPath(const QString &path);
    void setIntroDescription(const QString &text);
    QString introDescription() const;
    // Adds the pages the host's extensions offer (none in this host).
    void addExtensionPages(const QList<QWizardPage *> &pages);
    // The title a page shows in the wizard's progress.
    void setProgressTitle(int pageId, const QString &title);
    QString progressTitle(int pageId) const { return m_progressTitles.value(pageId); }

    // "untitled", or "untitled" with the first number free in the folder.
    static QString uniqueProjectName(const QString &path);
    // A plain name: no path separator, no reserved character, no leading dot.
    static bool isValidProjectName(const QString &name);

signals:
    void projectParametersChanged(const QString &projectName, const QString &path);

private:
    QLineEdit *m_name;
    QLineEdit *m_path;
    QLabel *m_description;
    QHash<int, QString> m_progressTitles;
};

} // namespace ProjectExplorer
