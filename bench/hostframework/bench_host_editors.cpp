// The host's command and editor machinery.
//   BM_FocusChangeRetargets: focus moves between two editors whose contexts carry
//                            1,000 commands; time per change (target < 0.5 ms)
//   BM_OpenAndClose200:      200 editors of a test type opened and closed offscreen
//                            (target < 2 s)

#include "testeditor.h"

#include <coreplugin/actionmanager.h>
#include <coreplugin/command.h>
#include <coreplugin/editormanager.h>
#include <coreplugin/icontext.h>
#include <coreplugin/icore.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/mimedatabase.h>
#include <extensionsystem/pluginmanager.h>

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// Two editors side by side, as in a split editor area.
QWidget *editorWidget(QWidget *holder)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->addWidget(new QLineEdit);
    holder->layout()->addWidget(widget);
    auto *context = new Core::IContext(widget);
    // Both editors get the same context id, so the id alone cannot tell them apart; what differs
    // is the widget attached to each context.
    context->setContext(Core::Context(Core::Id("Nodewright Context")));
    context->setWidget(widget);
    Core::ICore::addContextObject(context);
    return widget;
}

// Registers one action per editor under each of 1,000 command ids, then moves the focus back and
// forth. Registration happens before the loop, so the time per iteration is that of one focus
// change with all those commands present.
void BM_FocusChangeRetargets(benchmark::State &state)
{
    Core::MainWindow window;
    Core::ICore::setMainWindow(&window);
    window.show();
    // setFocus() takes effect at once only in the active window; without this the focus changes
    // would be merely remembered and the loop would measure nothing useful.
    QApplication::setActiveWindow(&window);
    auto *holder = new QWidget;
    new QVBoxLayout(holder);
    window.editorArea()->addTab(holder, QStringLiteral("split"));
    QWidget *first = editorWidget(holder);
    QWidget *second = editorWidget(holder);
    QList<Core::Command *> commands;
    for (int i = 0; i < 1000; ++i) {
        const Core::Id id(QByteArray("Bench.Command.") + QByteArray::number(i));
        // The owner becomes the parent of its action, which is how the check after the loop
        // recognises whose action is active.
        for (QWidget *owner : {first, second})
            commands.append(Core::ActionManager::registerAction(new QAction(owner), id,
                                                                Core::Context(Core::Id("Nodewright Context"))));
    }
    QLineEdit *edits[] = {first->findChild<QLineEdit *>(), second->findChild<QLineEdit *>()};
    int which = 0;
    for (auto _ : state) {
        // Flips between 0 and 1, so the first pass focuses the second editor and the next one the
        // first. Focusing a widget that already has the focus changes nothing, so the target must
        // differ on each pass.
        which ^= 1;
        // The focus change runs the context update synchronously.
        edits[which]->setFocus();
    }
    // After an odd number of passes which is 1 and the active action must belong to the second
    // editor, after an even number to the first. Sampling the first command shows whether the
    // retargeting really took place.
    if (commands.first()->activeAction()->parent() != (which ? second : first))
        state.SkipWithError("the commands did not follow the focus");
    // The window is a local object, so the global pointer is reset before it goes out of scope.
    Core::ICore::setMainWindow(nullptr);
}
BENCHMARK(BM_FocusChangeRetargets)->Unit(benchmark::kMicrosecond);

// Opens 200 small files through the editor manager and closes them all again in each iteration.
// Writing the files, registering their type and showing the window are done once beforehand and
// not timed.
void BM_OpenAndClose200(benchmark::State &state)
{
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 200; ++i) {
        const QString path = dir.filePath(QStringLiteral("file%1.bench").arg(i));
        // The file object goes out of scope at the end of each pass, which flushes and closes it
        // before an editor reads the path.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("contents of a small file\n");
        files.append(path);
    }
    const QString types = dir.filePath(QStringLiteral("types.xml"));
    QFile typeFile(types);
    typeFile.open(QIODevice::WriteOnly);
    // Links the *.bench pattern to the type that the factory below is created with, so that a file
    // name can lead to the test editor.
    typeFile.write("<mime-info><mime-type type=\"application/x-bench\"><glob pattern=\"*.bench\"/></mime-type></mime-info>");
    typeFile.close();
    QString error;
    Core::MimeDatabase::addMimeTypes(types, &error);
    Core::MainWindow window;
    Core::ICore::setMainWindow(&window);
    window.show();
    TestEditorFactory factory(Core::Id("Bench Editor"), {QStringLiteral("application/x-bench")});
    ExtensionSystem::PluginManager::addObject(&factory);
    for (auto _ : state) {
        for (const QString &file : qAsConst(files))
            Core::EditorManager::openEditor(file);
        // One tab per file is expected. The count is taken before closing, and closing everything
        // makes the next iteration start from no open editors, so the same comparison holds again.
        if (window.editorArea()->count() != files.size())
            state.SkipWithError("not every file opened");
        Core::EditorManager::closeAllEditors(false);
    }
    // The factory lives on the stack, so it must leave the plugin manager's pool before this
    // function returns.
    ExtensionSystem::PluginManager::removeObject(&factory);
    Core::ICore::setMainWindow(nullptr);
}
BENCHMARK(BM_OpenAndClose200)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
