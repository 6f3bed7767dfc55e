#pragma once

#include "coreplugin/generatedfile.h"

#include <QList>
#include <QObject>

class QWizardPage;

namespace Core {

class IWizard;

// Adds pages to every file wizard and acts on the files once they are written
// (the project explorer adds them to a project).
class IFileWizardExtension : public QObject
{
    Q_OBJECT
public:
    explicit IFileWizardExtension(QObject *parent = nullptr) : QObject(parent) {}

    // Pages for this run; the wizard dialog takes them over.
    virtual QList<QWizardPage *> extensionPages(const IWizard *wizard) = 0;
    // The first of the added pages is being shown; the files are those the wizard would
    // make from the answers so far.
    virtual void firstExtensionPageShown(const GeneratedFiles &files) { Q_UNUSED(files) }
    // Asked before the files are written: false (the user cancelled) writes nothing.
    virtual bool prepareFiles(const GeneratedFiles &files)
    {
        Q_UNUSED(files)
        return true;
    }
    virtual bool processFiles(const GeneratedFiles &files, QString *errorMessage) = 0;
};

} // namespace Core
