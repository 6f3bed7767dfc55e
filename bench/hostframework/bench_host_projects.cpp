// The project tree and the text editor.
//   BM_ShowTree5000:      5,000 file nodes in 50 folders added to an open project and
//                         shown fully expanded in the project tree (target < 200 ms)
//   BM_AddOneFile:        one file added to a shown folder of 100 files: one row insert
//                         (target < 1 ms)
//   BM_Highlight10000:    a 10,000-line project file highlighted by a keyword
//                         highlighter (target < 100 ms)

#include "testproject.h"

#include <coreplugin/icore.h>
#include <coreplugin/mainwindow.h>
#include <extensionsystem/pluginmanager.h>
#include <projectexplorer/flatmodel.h>
#include <projectexplorer/projectexplorer.h>
#include <projectexplorer/projecttreewidget.h>
#include <projectexplorer/session.h>
#include <texteditor/basetextdocument.h>
#include <texteditor/keywords.h>
#include <texteditor/syntaxhighlighter.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextDocument>
#include <QTreeView>

using namespace ProjectExplorer;

namespace {

// Measures three separate costs: filling and showing a project tree, inserting a single file into
// a tree already shown, and highlighting a long text document. The two tree benchmarks share this
// fixture, which sets the main window first, then creates the explorer and the shown tree, and
// finally adds an empty project to the session; teardown deletes the tree before the explorer and
// the window. Nodes are added to the project's root folder, and the results are checked through
// the tree's model. The highlighting benchmark needs no fixture and works on a document of its
// own.
struct Fixture
{
    Fixture()
    {
        window = new Core::MainWindow;
        Core::ICore::setMainWindow(window);
        explorer = new ProjectExplorerPlugin;
        tree = new Internal::ProjectTreeWidget;
        tree->resize(300, 800);
        tree->show();
        project = new TestProject(&manager, QStringLiteral("/bench/big.tpro"));
        SessionManager::addProject(project);
    }
    ~Fixture()
    {
        delete tree;
        delete explorer;
        Core::ICore::setMainWindow(nullptr);
        delete window;
    }
    Core::MainWindow *window;
    ProjectExplorerPlugin *explorer;
    Internal::ProjectTreeWidget *tree;
    TestProjectManager manager;
    TestProject *project;
};

// Creates count new file nodes numbered from first: filesOf("/bench/folder", 1, 1000) yields the
// single node /bench/folder/file1000.kvo. The nodes are raw allocations that the callers hand
// straight to a folder.
QList<FileNode *> filesOf(const QString &folder, int count, int first = 0)
{
    QList<FileNode *> files;
    for (int i = first; i < first + count; ++i)
        files.append(new FileNode(QStringLiteral("%1/file%2.kvo").arg(folder).arg(i), KvoFileType, false));
    return files;
}

// Covers creating the nodes, adding them, expanding the tree and handling the pending events.
// Building and destroying the fixture is kept out by pausing the timer, and a new fixture per
// iteration means the tree starts without folders.
void BM_ShowTree5000(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<Fixture>();
        state.ResumeTiming();
        QList<FolderNode *> folders;
        for (int f = 0; f < 50; ++f) {
            auto *folder = new FolderNode(QStringLiteral("/bench/folder%1").arg(f));
            folder->addFileNodes(filesOf(folder->path(), 100));
            folders.append(folder);
        }
        // The folders are handed over in one call with their files already in them, so the project
        // receives 50 complete subtrees at once.
        fixture->project->root()->addFolderNodes(folders);
        fixture->tree->view()->expandAll();
        // Runs the layout and paint work that expanding has queued, so that it counts as part of
        // showing the tree.
        QApplication::processEvents();
        // Row 0 at the top level is the project, and its children are the 50 folders.
        if (fixture->tree->model()->rowCount(fixture->tree->model()->index(0, 0)) != 50)
            state.SkipWithError("the folders are not shown");
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowTree5000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Adds one file per iteration to a folder that is already expanded and takes one out again while
// the timer is paused, so the folder holds 100 files at the start of each pass.
void BM_AddOneFile(benchmark::State &state)
{
    Fixture fixture;
    auto *folder = new FolderNode(QStringLiteral("/bench/folder"));
    folder->addFileNodes(filesOf(folder->path(), 100));
    fixture.project->root()->addFolderNodes({folder});
    fixture.tree->view()->expandAll();
    QApplication::processEvents();
    // Starts well above the existing file0 to file99 and grows with each pass, so a new name never
    // matches one already used.
    int next = 1000;
    int inserts = 0;
    // Connected after the initial fill, so the 100 files and their folder are not counted.
    QObject::connect(fixture.tree->model(), &QAbstractItemModel::rowsInserted, [&inserts] { ++inserts; });
    for (auto _ : state) {
        folder->addFileNodes(filesOf(folder->path(), 1, next++));
        state.PauseTiming();
        folder->removeFileNodes({folder->fileNodes().last()});
        state.ResumeTiming();
    }
    // A model that reset itself, or reported more than one insert for an added file, would make
    // the two numbers differ.
    if (inserts != state.iterations())
        state.SkipWithError("an added file was not exactly one row insert");
}
BENCHMARK(BM_AddOneFile)->Unit(benchmark::kMicrosecond);

class KeyHighlighter : public TextEditor::SyntaxHighlighter
{
public:
    explicit KeyHighlighter(const TextEditor::Keywords &keywords) : m_keywords(keywords)
    {
        // The position in this list is the number passed to formatForCategory() below: 0 is
        // C_TYPE, 1 C_KEYWORD, 2 C_COMMENT and 3 C_VISUAL_WHITESPACE. Reordering the list changes
        // the colours without any compile error.
        setTextFormatCategories({TextEditor::C_TYPE, TextEditor::C_KEYWORD, TextEditor::C_COMMENT,
                                 TextEditor::C_VISUAL_WHITESPACE});
    }

protected:
    // Words of letters, digits, '_' and '.'; known variables get format 0; '#' starts a comment.
    void highlightBlock(const QString &text) override
    {
        QString word;
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('#')) {
                // The comment takes the rest of the line, so scanning stops here.
                setFormat(i, text.size() - i, formatForCategory(2));
                break;
            }
            if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.')) {
                word.append(c);
                continue;
            }
            // i stands on the separator just after the word. In "KVO_FILES += x" the first space
            // is at i = 9 and the word has 9 characters, so the format covers positions 0 to 8.
            if (m_keywords.isVariable(word))
                setFormat(i - word.size(), word.size(), formatForCategory(0));
            word.clear();
        }
        // Gets the full line and runs after the loop, also when a comment ended the scan early.
        applyFormatToSpaces(text, formatForCategory(3));
    }

private:
    TextEditor::Keywords m_keywords;
};

void BM_Highlight10000(benchmark::State &state)
{
    const QStringList keys{"KVO_FILES", "MAIN_DEVICE", "EXT_DEVICES", "BG_COLOR", "GATE_COLOR", "SHOW_BLOCKNO",
                           "SHOW_BLOCKIO", "SHOW_MBUSREGADR", "SHOW_BLOCKNAME", "DEVICE_IP", "DEVICE_PORT",
                           "DEVICE_ARCH"};
    QStringList lines;
    for (int i = 0; i < 10000; ++i)
        lines.append(QStringLiteral("%1 += diagram%2.kvo # line %2").arg(keys.at(i % keys.size())).arg(i));
    const QString text = lines.join(QLatin1Char('\n'));
    for (auto _ : state) {
        state.PauseTiming();
        // A new document per iteration, filled while the timer is paused, so no formats from an
        // earlier pass remain.
        TextEditor::BaseTextDocument document;
        document.document()->setPlainText(text);
        auto *highlighter = new KeyHighlighter(TextEditor::Keywords(keys, {}, {}));
        state.ResumeTiming();
        document.setSyntaxHighlighter(highlighter);
        highlighter->rehighlight(); // every line, now rather than on the next event loop turn
        // Reads the formats of the last line, so the measured work has a result that is used.
        benchmark::DoNotOptimize(document.document()->lastBlock().layout()->formats().size());
    }
}
BENCHMARK(BM_Highlight10000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
