#pragma once

#include <coreplugin/standardfilewizard.h>

#include <memory>

class QSettings;

// The new-file entries for an empty diagram (kind 0, ".kvo") and an empty block pack
// (kind 1, ".skvo"); scene size and colours come from "lumaflow.ini".
class EditorWizard : public Core::StandardFileWizard
{
    Q_OBJECT
public:
    explicit EditorWizard(int kind, QObject *parent = nullptr);
    ~EditorWizard() override;

    QString fileTemplate(int kind) const;
    // Where a new block pack is offered: the "lib" folder of the project that holds the
    // folder proposed (else of the diagram in front's project, else of the startup
    // project), which the BlockPacks list shows; empty without a project.
    static QString packFolderFor(const QString &proposed);

protected:
    QWizard *createWizardDialog(QWidget *parent, const Core::WizardDialogParameters &parameters) const override;
    Core::GeneratedFiles generateFilesFromPath(const QString &path, const QString &name,
                                               QString *errorMessage) const override;

private:
    std::unique_ptr<QSettings> m_settings;
    int m_kind;
};
