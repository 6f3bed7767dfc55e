#pragma once

#include "coreplugin/generatedfile.h"
#include "coreplugin/iwizard.h"

#include <QSet>
#include <QStringList>
#include <QVariantMap>

class QWizard;
class QWizardPage;

namespace Core {

// What the host hands a wizard's dialog.
class WizardDialogParameters
{
public:
    WizardDialogParameters(const QString &defaultPath = QString(), const QString &platform = QString(),
                           const QVariantMap &extraValues = QVariantMap())
        : m_defaultPath(defaultPath), m_platform(platform), m_extraValues(extraValues)
    {
    }
    QString defaultPath() const { return m_defaultPath; }
    QString selectedPlatform() const { return m_platform; }
    QVariantMap extraValues() const { return m_extraValues; }
    // Pages other plug-ins add to every wizard (none in this host).
    QList<QWizardPage *> extensionPages() const { return {}; }

private:
    QString m_defaultPath;
    QString m_platform;
    QVariantMap m_extraValues;
};

// A wizard that runs a dialog, generates files from the answers, writes them all or
// none, and opens them.
class BaseFileWizard : public IWizard
{
    Q_OBJECT
public:
    explicit BaseFileWizard(QObject *parent = nullptr);

    void runWizard(const QString &path, QWidget *parent, const QString &platform,
                   const QVariantMap &variables) override;

    // path/baseName.extension (the extension may come with or without its dot).
    static QString buildFileName(const QString &path, const QString &baseName, const QString &extension);
    static QString preferredSuffix(const QString &mimeType);
    // Opens the files marked with OpenEditorAttribute.
    static bool postGenerateOpenEditors(const GeneratedFiles &files, QString *errorMessage = nullptr);

protected:
    virtual QWizard *createWizardDialog(QWidget *parent, const WizardDialogParameters &parameters) const = 0;
    virtual GeneratedFiles generateFiles(const QWizard *wizard, QString *errorMessage) const = 0;
    // Writes every file or none.
    virtual bool writeFiles(const GeneratedFiles &files, QString *errorMessage);
    virtual bool postGenerateFiles(const QWizard *wizard, const GeneratedFiles &files, QString *errorMessage);

    enum OverwriteResult { OverwriteOk, OverwriteError, OverwriteCanceled };
    // Asks before files that already exist are replaced.
    OverwriteResult promptOverwrite(GeneratedFiles *files, QString *errorMessage) const;
};

} // namespace Core
