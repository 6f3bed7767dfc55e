#pragma once

#include <coreplugin/basefilewizard.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace QmakeProjectManager {
namespace Internal {

// What the new-project dialog hands to file generation.
struct NewProjectParameters
{
    int unusedType = 0;
    int unusedFlags = 0;
    QString projectName;
    QString unusedTarget;
    QString path;
    QStringList unusedSelectedModules;
    QStringList unusedDeselectedModules;
    QString unusedKit;
    QList<int> extDeviceIds;
    int plcLanguage = 0;   // 1: ladder; anything else: function blocks
    int mainDeviceId = 0;  // 0: none

    QString projectPath() const;
};

// The text of a new project file, dated by the clock.
QString newProjectFileText(const NewProjectParameters &parameters, const QDateTime &created);

// The base of project wizards: a project wizard that opens what it generated.
class QtWizard : public Core::BaseFileWizard
{
    Q_OBJECT
public:
    explicit QtWizard(QObject *parent = nullptr);

protected:
    bool postGenerateFiles(const QWizard *wizard, const Core::GeneratedFiles &files,
                           QString *errorMessage) override;
};

// "Corvanta KVO Project": a project folder with "main.kvo" and the project file.
class GuiAppWizard : public QtWizard
{
    Q_OBJECT
public:
    GuiAppWizard();

    // The clock that dates the project file's header (tests set a fixed one).
    static void setClock(const std::function<QDateTime()> &clock);

    QWizard *createWizardDialog(QWidget *parent, const Core::WizardDialogParameters &parameters) const override;
    Core::GeneratedFiles generateFiles(const QWizard *wizard, QString *errorMessage) const override;
};

} // namespace Internal
} // namespace QmakeProjectManager
