/*
 * Starts the desktop application and takes it down again. It finds the resource and plug-in
 * folders, creates the main window and the text editor and project managers, loads the plug-ins,
 * and then opens the files named on the command line. The order carries meaning: the resource path
 * is set before the window is built, errors are connected before loading begins, and files are
 * opened only once the plug-ins are loaded. After the event loop ends, the parts are released in a
 * fixed order.
 */
#include <coreplugin/icore.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/messagemanager.h>
#include <extensionsystem/pluginmanager.h>
#include <projectexplorer/projectexplorer.h>
#include <texteditor/texteditormanager.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

// Plug-ins beside the executable when installed, else in the build tree.
QStringList pluginFolders()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    QStringList folders;
    for (const QString &candidate : {appDir + QStringLiteral("/../lib/lumaflow/plugins"),
                                     appDir + QStringLiteral("/plugins"),
                                     QStringLiteral(LUMAFLOW_BUILD_PLUGIN_DIR)}) {
        // Cleaning removes the ".." parts, so that the same folder written in two ways is listed
        // once.
        const QString path = QDir::cleanPath(candidate);
        if (QFileInfo(path).isDir() && !folders.contains(path))
            folders.append(path);
    }
    // Only the first folder that exists is used, so an installed set is not mixed with the one in
    // the build tree. With no folder found, mid() returns an empty list.
    return folders.mid(0, 1);
}

QString resourceFolder()
{
    const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                              + QStringLiteral("/../share/lumaflow"));
    // Tests for the templates subfolder, so a share folder without it does not hide the source
    // tree's resources.
    if (QFileInfo(installed + QStringLiteral("/templates")).isDir())
        return installed;
    return QStringLiteral(LUMAFLOW_SOURCE_SHARE_DIR);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Corvanta"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumaflow"));

    QStringList arguments = app.arguments();
    // The first entry is the program itself and would otherwise be opened as a file below.
    arguments.removeFirst();

    Core::ICore::setResourcePath(resourceFolder());
    Core::MainWindow window;
    Core::ICore::setMainWindow(&window);
    auto textEditors = std::make_unique<TextEditor::TextEditorManager>();
    auto projectExplorer = std::make_unique<ProjectExplorer::ProjectExplorerPlugin>();

    auto *pluginManager = ExtensionSystem::PluginManager::instance();
    // Connected before loadPlugins so that errors raised while loading appear in the message pane.
    // The text is escaped because it is written as HTML.
    QObject::connect(pluginManager, &ExtensionSystem::PluginManager::errorReported,
                     [](const QString &message) {
                         Core::MessageManager::writeHtml(
                             Core::MessageManager::statusLine(QStringLiteral("#FF0000"), message.toHtmlEscaped()));
                     });
    ExtensionSystem::PluginManager::setPluginPaths(pluginFolders());
    ExtensionSystem::PluginManager::setArguments(arguments);
    ExtensionSystem::PluginManager::loadPlugins();

    QStringList loaded;
    // Plug-ins that are in the queue but did not reach Running are left out of the message.
    for (ExtensionSystem::PluginSpec *spec : ExtensionSystem::PluginManager::loadQueue())
        if (spec->state() == ExtensionSystem::PluginSpec::Running)
            loaded.append(spec->name());
    Core::MessageManager::writeHtml(Core::MessageManager::statusLine(
        QStringLiteral("#0000FF"), QObject::tr("Plug-ins loaded: %1").arg(loaded.join(QStringLiteral(", ")))));

    QStringList files;
    // Arguments with a leading dash are not treated as files; the plug-in manager has already been
    // given the full list.
    for (const QString &argument : qAsConst(arguments))
        if (!argument.startsWith(QLatin1Char('-')))
            files.append(argument);
    Core::ICore::openFiles(files);

    window.show();
    const int result = app.exec();
    // Projects close while the plug-ins that made them are still loaded.
    projectExplorer.reset();
    ExtensionSystem::PluginManager::shutdown();
    textEditors.reset();
    return result;
}
