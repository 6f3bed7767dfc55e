/*
 * Adds a new-file wizard that produces either an empty diagram or a block pack with one input and
 * one output connector. The kind given to the constructor decides the texts, the MIME type and the
 * template. createWizardDialog runs first and, for a pack, proposes a project's "lib" folder;
 * generateFilesFromPath then turns the chosen path and name into a file description whose contents
 * come from fileTemplate. The XML is built in memory, and scene size and colours are read from the
 * ini file each time.
 */
#include "shell/editorwizard.h"

#include <coreplugin/basefilewizard.h>
#include <coreplugin/editormanager.h>
#include <coreplugin/generatedfile.h>
#include <coreplugin/idocument.h>
#include <coreplugin/ieditor.h>
#include <projectexplorer/project.h>
#include <projectexplorer/session.h>
#include <utils/filewizarddialog.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QWizard>
#include <QWizardPage>
#include <QXmlStreamWriter>

namespace {

// Writes one connector with eight unconnected pins. With the prefix "In", the pass for n = 1
// yields an element Connection1 whose name attribute is "In1"; the numbering of elements and pins
// starts at 0.
void writeConnector(QXmlStreamWriter &xml, int x, int type, const QString &pinPrefix)
{
    xml.writeStartElement(QStringLiteral("Item"));
    xml.writeTextElement(QStringLiteral("ItemType"), QStringLiteral("LibraryIOConnector"));
    xml.writeTextElement(QStringLiteral("ItemPosX"), QString::number(x));
    xml.writeTextElement(QStringLiteral("ItemPosY"), QStringLiteral("80"));
    xml.writeTextElement(QStringLiteral("LibConnectorType"), QString::number(type));
    for (int n = 0; n < 8; ++n) {
        // The empty element's tag stays open for attributes until the next element is written, so
        // both writeAttribute calls belong to this pin.
        xml.writeEmptyElement(QStringLiteral("Connection%1").arg(n));
        xml.writeAttribute(QStringLiteral("name"), pinPrefix + QString::number(n));
        xml.writeAttribute(QStringLiteral("isConnected"), QStringLiteral("0"));
    }
    xml.writeEndElement();
}

} // namespace

// The ini path is made absolute from the working directory at construction, so a later change of
// directory does not redirect the settings.
EditorWizard::EditorWizard(int kind, QObject *parent)
    : Core::StandardFileWizard(parent)
    , m_settings(std::make_unique<QSettings>(
          QDir::toNativeSeparators(QDir::currentPath()) + QDir::separator() + QStringLiteral("lumaflow.ini"),
          QSettings::IniFormat))
    , m_kind(kind)
{
    setWizardKind(FileWizard);
    setId(Core::Id("D.Editor"));
    setCategory(QStringLiteral("R.Kvo"));
    setDisplayCategory(QCoreApplication::translate("Core", "Corvanta"));
    // Only kind 1 is a block pack; any other value is handled as a plain diagram, here and in the
    // other methods.
    if (kind == 1) {
        setDisplayName(QCoreApplication::translate("NodewrightPluginPrivate", "Skvo File"));
        setDescription(QCoreApplication::translate("NodewrightPluginPrivate", "Create Diagram Packet File "));
    } else {
        setDisplayName(QCoreApplication::translate("NodewrightPluginPrivate", "Kvo File"));
        setDescription(QCoreApplication::translate("NodewrightPluginPrivate", "Create Diagram File "));
    }
}

EditorWizard::~EditorWizard() = default;

QString EditorWizard::packFolderFor(const QString &proposed)
{
    using ProjectExplorer::SessionManager;
    // The lookup asks for the path "lib" inside the proposed folder: "/work/demo" is looked up as
    // "/work/demo/lib". An empty proposal skips it and goes on to the fallbacks.
    ProjectExplorer::Project *project =
        proposed.isEmpty() ? nullptr : SessionManager::projectForFile(QDir(proposed).filePath(QStringLiteral("lib")));
    // A missing editor, document or file path leaves project null, so the startup project is tried
    // next.
    if (!project)
        if (Core::IEditor *editor = Core::EditorManager::currentEditor())
            if (editor->document() && !editor->document()->filePath().isEmpty())
                project = SessionManager::projectForFile(editor->document()->filePath());
    if (!project)
        project = SessionManager::startupProject();
    // Built from the project's own directory, not from the proposed folder, which may lie deeper
    // in the project. Nothing is created on disk.
    return project ? QDir::cleanPath(QDir(project->projectDirectory()).filePath(QStringLiteral("lib"))) : QString();
}

QWizard *EditorWizard::createWizardDialog(QWidget *parent, const Core::WizardDialogParameters &parameters) const
{
    QWizard *dialog = Core::StandardFileWizard::createWizardDialog(parent, parameters);
    // Plain diagrams keep the dialog as the base class made it, and a null dialog must not reach
    // the calls below.
    if (m_kind != 1 || !dialog)
        return dialog;
    // The folder is made when the file is written.
    const QString folder = packFolderFor(parameters.defaultPath());
    // If the dialog is of another class, its path stays as it was, but the subtitle below is still
    // set.
    if (!folder.isEmpty())
        if (auto *files = qobject_cast<Utils::FileWizardDialog *>(dialog))
            files->setPath(QDir::toNativeSeparators(folder));
    if (QWizardPage *page = dialog->page(dialog->startId()))
        page->setSubTitle(
            folder.isEmpty()
                ? QCoreApplication::translate("NodewrightPluginPrivate",
                                              "The BlockPacks list shows the block packs in the \"lib\" folder "
                                              "of a project.")
                : QCoreApplication::translate("NodewrightPluginPrivate",
                                              "The BlockPacks list shows the block packs in the project's \"lib\" "
                                              "folder, %1; a pack saved elsewhere is not listed there.")
                      .arg(QDir::toNativeSeparators(folder)));
    return dialog;
}

Core::GeneratedFiles EditorWizard::generateFilesFromPath(const QString &path, const QString &name,
                                                         QString *errorMessage) const
{
    Q_UNUSED(errorMessage)
    const QString mimeType = m_kind == 1 ? QStringLiteral("application/d-seditor") : QStringLiteral("application/d-editor");
    // The suffix is looked up from the MIME type, so the type has to be registered with a
    // preferred suffix for the name to get one.
    const QString fileName = Core::BaseFileWizard::buildFileName(path, name, Core::BaseFileWizard::preferredSuffix(mimeType));
    Core::GeneratedFile file(fileName);
    file.setContents(fileTemplate(m_kind));
    // Asks the host to open the new file in an editor after it is written.
    file.setAttributes(Core::GeneratedFile::OpenEditorAttribute);
    return {file};
}

QString EditorWizard::fileTemplate(int kind) const
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("DiagramFile"));
    xml.writeTextElement(QStringLiteral("DiagramVersion"), QStringLiteral("18.0.04"));
    xml.writeStartElement(QStringLiteral("ItemList"));
    // For other kinds the ItemList element is written without children.
    if (kind == 1) {
        writeConnector(xml, 400, 0, QStringLiteral("In"));
        writeConnector(xml, 900, 1, QStringLiteral("Out"));
    }
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Scene"));
    // Picks up changes made to the ini file through other QSettings objects or programs since the
    // last read; the values below would otherwise come from the cache.
    m_settings->sync();
    xml.writeTextElement(QStringLiteral("SceneRectWidth"),
                         m_settings->value(QStringLiteral("SceneRectWidth"), QStringLiteral("1700")).toString());
    xml.writeTextElement(QStringLiteral("SceneRectHeight"),
                         m_settings->value(QStringLiteral("SceneRectHeight"), QStringLiteral("1200")).toString());
    xml.writeTextElement(QStringLiteral("SceneBgColor"),
                         m_settings->value(QStringLiteral("bgcolor"), QStringLiteral("#BEBEBE")).toString());
    xml.writeTextElement(QStringLiteral("BlockColor"),
                         m_settings->value(QStringLiteral("itmcolor"), QStringLiteral("#e0eee0")).toString());
    // Closes Scene; the next call closes DiagramFile. ItemList was closed before Scene began, so
    // the two are siblings.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // The text stops before the first NUL byte; indexOf gives -1 when there is none, and then all
    // bytes are kept.
    const int end = bytes.indexOf('\0');
    return QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
}
