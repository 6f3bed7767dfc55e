/*
 * Makes the files of a new project from the wizard's answers. createWizardDialog opens the dialog,
 * generateFiles reads its NewProjectParameters back, checks the name, fills in the diagram
 * template and composes the project file's text, and postGenerateFiles opens the result.
 * generateFiles itself creates only the project folder and its "lib"; the two files are returned
 * as contents for the host to write. The clock is one static shared by every GuiAppWizard, so one
 * set through setClock dates all project files generated afterwards.
 */
#include "project/guiappwizard.h"

#include "project/core/lumaflwprojectcore.h"
#include "project/guiappwizarddialog.h"

#include <coreplugin/icore.h>
#include <projectexplorer/baseprojectwizarddialog.h>
#include <projectexplorer/customprojectwizard.h>
#include <utils/fileutils.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTextStream>

namespace QmakeProjectManager {
namespace Internal {

namespace {

const char DiagramMimeType[] = "application/d-editor";
const char ProjectMimeType[] = "application/vnd.qt.qmakeprofile";
// The diagram version the diagram writer writes.
const char DiagramVersion[] = "18.0.04";

// The function lives in a local static, built on first use, so setClock and generateFiles work on
// the same one.
std::function<QDateTime()> &clock()
{
    static std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    return now;
}

// The suffix of a mime type; its usual one while the type's plug-in is not loaded.
QString suffixOf(const char *mimeType, const char *usual)
{
    const QString suffix = Core::BaseFileWizard::preferredSuffix(QLatin1String(mimeType));
    return suffix.isEmpty() ? QLatin1String(usual) : suffix;
}

} // namespace

QString NewProjectParameters::projectPath() const
{
    // The path "/home/work" and the name "demo" give "/home/work/demo"; an empty path gives the
    // bare name, which is then relative to the current folder. The separator is the platform's
    // own.
    QString result = path;
    if (!result.isEmpty())
        result += QDir::separator();
    return result + projectName;
}

QString newProjectFileText(const NewProjectParameters &parameters, const QDateTime &created)
{
    const QString stamp = QCoreApplication::translate("QObject", " Project created by ")
                          + QStringLiteral("Halvorix ") + created.toString(Qt::ISODate);
    // One dash for each character of the stamp. The rulers and the stamp each get a "#" in front,
    // so a stamp of 40 characters gives three lines of 41 that end level.
    const QString dashes(stamp.size(), QLatin1Char('-'));
    QString text;
    QTextStream out(&text);
    out << '#' << dashes << '\n' << "#\n" << '#' << stamp << '\n' << "#\n" << '#' << dashes << '\n' << '\n';
    out << "KVO_FILES += main.kvo\n";
    // Names with blanks are quoted, or they would read back as their first word.
    out << "MAIN_DEVICE = "
        << (parameters.mainDeviceId ? LumaflwProjectCore::deviceNameValue(parameters.mainDeviceId) : QString())
        << '\n' << '\n';
    // Without extension devices the key is left out entirely, while MAIN_DEVICE is written even
    // with no value. Each name is followed by a blank, so two devices give "EXT_DEVICES += A B "
    // with a blank at the end.
    if (!parameters.extDeviceIds.isEmpty()) {
        out << "EXT_DEVICES += ";
        for (int code : parameters.extDeviceIds)
            out << LumaflwProjectCore::deviceNameValue(code) << ' ';
        out << '\n';
    }
    out << "BG_COLOR = BEBEBE\n"
        << "GATE_COLOR = CEFFA0\n"
        << "SHOW_BLOCKNO = 1\n"
        << "SHOW_BLOCKIO = 0\n"
        << "SHOW_MBUSREGADR = 1\n"
        << "SHOW_BLOCKNAME = 0\n"
        << "DEVICE_IP = 192.168.2.200\n"
        << "DEVICE_PORT = 502\n"
        << "DEVICE_ARCH = ARM\n"
        << (parameters.plcLanguage == 1 ? "PLC_LANGUAGE = LADDER\n" : "PLC_LANGUAGE = FBD\n") << '\n';
    out.flush();
    return text;
}

QtWizard::QtWizard(QObject *parent)
    : Core::BaseFileWizard(parent)
{
    setWizardKind(ProjectWizard);
}

bool QtWizard::postGenerateFiles(const QWizard *, const Core::GeneratedFiles &files, QString *errorMessage)
{
    // The dialog has no target-setup page, so no project is set up before it opens.
    return ProjectExplorer::CustomProjectWizard::postGenerateOpen(files, errorMessage);
}

GuiAppWizard::GuiAppWizard()
{
    setId(Core::Id("C.Qt4Gui"));
    setCategory(QStringLiteral("F.QtApplications"));
    setDisplayCategory(QCoreApplication::translate("ProjectExplorer", "Applications"));
    setDisplayName(tr("Corvanta KVO Project"));
    setDescription(tr("Creates a KVO Project. Includes a main kvo file.\n\nPreselects a main device configuration."));
    setIcon(QIcon(QStringLiteral(":/wizards/images/gui.png")));
}

void GuiAppWizard::setClock(const std::function<QDateTime()> &now)
{
    clock() = now;
}

QWizard *GuiAppWizard::createWizardDialog(QWidget *parent, const Core::WizardDialogParameters &parameters) const
{
    auto *dialog = new GuiAppWizardDialog(displayName(), icon(), false, parent, parameters);
    // The suggested name is one not yet taken in the default folder.
    dialog->setProjectName(ProjectExplorer::BaseProjectWizardDialog::uniqueProjectName(parameters.defaultPath()));
    return dialog;
}

Core::GeneratedFiles GuiAppWizard::generateFiles(const QWizard *wizard, QString *errorMessage) const
{
    // An empty list tells the host that nothing was generated; a refused name and an unreadable
    // template are answered in the same way.
    const auto *dialog = qobject_cast<const GuiAppWizardDialog *>(wizard);
    if (!dialog)
        return {};
    const NewProjectParameters parameters = dialog->parameters();
    // The name becomes a folder and a file name: a plain name only.
    if (!ProjectExplorer::BaseProjectWizardDialog::isValidProjectName(parameters.projectName)) {
        if (errorMessage)
            *errorMessage = tr("\"%1\" cannot be used as a project name.").arg(parameters.projectName);
        return {};
    }
    const QString projectPath = parameters.projectPath();

    Core::GeneratedFile diagram(
        buildFileName(projectPath, QStringLiteral("main"), suffixOf(DiagramMimeType, "kvo")));
    const QString templatePath = Core::ICore::resourcePath() + QStringLiteral("/templates/kvoproject")
                                 + QDir::separator() + QStringLiteral("main.kvo");
    Utils::FileReader reader;
    if (!reader.fetch(templatePath, QIODevice::Text, errorMessage))
        return {};
    QString contents = QString::fromUtf8(reader.data());
    contents.replace(QLatin1String("%KVO_VERSION%"), QLatin1String(DiagramVersion));
    diagram.setContents(contents);
    // The new project opens with its first diagram in the editor.
    diagram.setAttributes(Core::GeneratedFile::OpenEditorAttribute);

    Core::GeneratedFile project(
        buildFileName(projectPath, parameters.projectName, suffixOf(ProjectMimeType, "kvopro")));
    project.setAttributes(Core::GeneratedFile::OpenProjectAttribute);
    project.setContents(newProjectFileText(parameters, clock()()));

    // The "lib" folder is made only together with a new project folder; an existing one is left as
    // it is. A folder that cannot be made is logged, and the files are still returned.
    if (!QFileInfo::exists(projectPath)) {
        if (QDir().mkpath(projectPath))
            QDir(projectPath).mkdir(QStringLiteral("lib"));
        else
            qDebug() << "Cannot create dir";
    }
    return {diagram, project};
}

} // namespace Internal
} // namespace QmakeProjectManager
