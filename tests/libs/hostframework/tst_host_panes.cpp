/*
 * Tests the options dialog, the sidebar, dock windows, the details widget, file helpers, the
 * object pool, progress tasks and the soft assertion. CountingPage and CountingSidebar stand in
 * for a plug-in's page and view factory and record how the framework calls them; PoolEntry makes
 * them known to it for one scope. init() gives each test a main window and starts the recording of
 * prompts, so dialogs are answered by a handler and prompts can be counted. The data functions
 * supply the rows for the test of the same name.
 */
#include <aggregation/aggregate.h>
#include <coreplugin/icore.h>
#include <coreplugin/inavigationwidgetfactory.h>
#include <coreplugin/ioptionspage.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/navigationwidget.h>
#include <coreplugin/optionsdialog.h>
#include <coreplugin/progressmanager.h>
#include <extensionsystem/pluginmanager.h>
#include <userprompt/userprompt.h>
#include <utils/detailswidget.h>
#include <utils/fancymainwindow.h>
#include <utils/fileutils.h>
#include <utils/qtcassert.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QFutureInterface>
#include <QtTest>

class CountingPage : public Core::IOptionsPage
{
public:
    CountingPage(const char *id, const char *category)
    {
        setId(Core::Id(id));
        setDisplayName(QString::fromLatin1(id));
        setCategory(Core::Id(category));
        setDisplayCategory(QString::fromLatin1(category));
    }
    // Counts the requests, not the widgets made: a second call returns the same label but still
    // raises the counter. That lets a test see a page asked for too often.
    QWidget *widget() override
    {
        ++widgets;
        if (!m_widget)
            m_widget = new QLabel(displayName());
        return m_widget;
    }
    void apply() override { ++applied; }
    // Deleting through the QPointer is harmless if the label is already gone, and leaves it null,
    // so a later widget() would build a new one.
    void finish() override
    {
        ++finished;
        delete m_widget.data();
    }
    int widgets = 0;
    int applied = 0;
    int finished = 0;

private:
    QPointer<QWidget> m_widget;
};

class CountingSidebar : public Core::INavigationWidgetFactory
{
public:
    // Keeps the pointer and not a copy of the text, so pass a string literal or something else
    // that outlives the factory.
    CountingSidebar(const char *id, int priority) : m_id(id), m_priority(priority) {}
    QString displayName() const override { return QString::fromLatin1(m_id); }
    int priority() const override { return m_priority; }
    Core::Id id() const override { return Core::Id(m_id); }
    Core::NavigationView createWidget() override
    {
        Core::NavigationView view;
        view.widget = new QLabel(QString::fromLatin1(m_id));
        created.append(view.widget);
        return view;
    }
    // One entry for each createWidget() call, in order. An entry turns null when its widget is
    // deleted, while the list keeps its size, so it counts creations and shows which widgets are
    // still alive.
    QList<QPointer<QWidget>> created;

private:
    const char *m_id;
    int m_priority;
};

// Keeps an object in the pool for one scope, whatever way the test leaves it.
struct PoolEntry
{
    // Declare the entry after its object: locals are destroyed in reverse order, so the object
    // leaves the pool before it dies, also when a failed QCOMPARE returns early.
    explicit PoolEntry(QObject *obj) : object(obj) { ExtensionSystem::PluginManager::addObject(obj); }
    ~PoolEntry() { ExtensionSystem::PluginManager::removeObject(object); }
    QObject *object;
};

class TestHostPanes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void optionsButtons_data();
    void optionsButtons();
    void optionsPagesByCategory();
    void sidebarSplitsMakeOneWidgetEach();
    void sidebarPicksUpLateFactories();
    void fancyMainWindowDocks();
    void detailsWidgetStates_data();
    void detailsWidgetStates();
    void fileSaverKeepsTheOldFileOnFailure();
    void fileReaderReportsMissingFiles();
    void commonPath_data();
    void commonPath();
    void poolFindsAggregateComponents();
    void progressTaskLeavesTheStatusBar();
    void softAssertDoesNotAbort();

private:
    Core::MainWindow *m_window = nullptr;
};

void TestHostPanes::init()
{
    m_window = new Core::MainWindow;
    Core::ICore::setMainWindow(m_window);
    UserPrompt::startRecording();
}

void TestHostPanes::cleanup()
{
    UserPrompt::stopRecording();
    Core::ICore::setMainWindow(nullptr);
    delete m_window;
}

void TestHostPanes::optionsButtons_data()
{
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("applied");
    QTest::addColumn<bool>("result");
    QTest::newRow("ok") << QStringList{"ok"} << 1 << true;
    // The result tells whether something was applied, not how the dialog was closed: Apply
    // followed by Cancel still gives true, with one apply() call.
    QTest::newRow("apply then cancel") << QStringList{"apply", "cancel"} << 1 << true;
    QTest::newRow("cancel") << QStringList{"cancel"} << 0 << false;
    QTest::newRow("closed") << QStringList{} << 0 << false;
}

void TestHostPanes::optionsButtons()
{
    QFETCH(QStringList, buttons);
    QFETCH(int, applied);
    QFETCH(bool, result);
    CountingPage page("Nodewright settings", "Nodewright");
    const PoolEntry entry(&page);
    // Plays the user by clicking the listed buttons in turn. An empty list clicks nothing, which
    // is the "closed" row, and a name other than ok or apply means Cancel.
    UserPrompt::setDialogHandler([buttons](QDialog &dialog) {
        auto *box = dialog.findChild<QDialogButtonBox *>();
        for (const QString &name : buttons) {
            const auto which = name == QLatin1String("ok") ? QDialogButtonBox::Ok
                               : name == QLatin1String("apply") ? QDialogButtonBox::Apply
                                                                : QDialogButtonBox::Cancel;
            box->button(which)->click();
        }
        return dialog.result();
    });
    QCOMPARE(Core::ICore::showOptionsDialog(), result);
    // Whatever the buttons, the page is asked for its widget once and finished once; Apply must
    // not make the dialog fetch the widget again.
    QCOMPARE(page.widgets, 1);
    QCOMPARE(page.applied, applied);
    QCOMPARE(page.finished, 1);
}

void TestHostPanes::optionsPagesByCategory()
{
    CountingPage editor("Nodewright settings", "Nodewright");
    CountingPage other("Other settings", "Other");
    const PoolEntry first(&editor);
    const PoolEntry second(&other);
    {
        // The inner scope destroys the dialog before the finish() counts are checked.
        Core::OptionsDialog dialog(m_window);
        QCOMPARE(dialog.objectName(), QStringLiteral("OptionsDialog"));
        auto *categories = dialog.findChild<QListWidget *>(QStringLiteral("CategoryList"));
        QCOMPARE(categories->count(), 2);
        // Only the shown category's pages make their widgets.
        QCOMPARE(editor.widgets, 1);
        QCOMPARE(other.widgets, 0);
        dialog.showPage(Core::Id("Other"), Core::Id("Other settings"));
        QCOMPARE(other.widgets, 1);
    }
    QCOMPARE(editor.finished, 1);
    QCOMPARE(other.finished, 1);
}

void TestHostPanes::sidebarSplitsMakeOneWidgetEach()
{
    CountingSidebar lineLabels("LineLabel", 2);
    CountingSidebar gates("GateTypes", 1);
    const PoolEntry first(&lineLabels);
    const PoolEntry second(&gates);
    Core::NavigationWidget *sidebar = m_window->navigationWidget();
    QCOMPARE(sidebar->objectName(), QStringLiteral("NavigationWidget"));
    QCOMPARE(sidebar->subWidgets().size(), 1);
    QCOMPARE(sidebar->subWidgets().first()->factory(), &lineLabels);
    QCOMPARE(lineLabels.created.size(), 1);

    // The new split opens with the view of the one it came from, but needs a label of its own, as
    // a widget can have just one parent. The other factory is not asked.
    sidebar->subWidgets().first()->findChild<QToolButton *>(QStringLiteral("SplitButton"))->click();
    QCOMPARE(sidebar->subWidgets().size(), 2);
    QCOMPARE(lineLabels.created.size(), 2);
    QVERIFY(lineLabels.created.at(0) != lineLabels.created.at(1));
    QCOMPARE(gates.created.size(), 0);

    // The second split switches its view: one new widget, the old one goes.
    Core::NavigationSubWidget *lower = sidebar->subWidgets().at(1);
    QComboBox *chooser = lower->viewChooser();
    QCOMPARE(chooser->count(), 2);
    QCOMPARE(chooser->itemText(0), QStringLiteral("GateTypes"));
    lower->setFactory(&gates);
    QCOMPARE(gates.created.size(), 1);
    // Entry 1 belonged to the lower split and must be gone at once; entry 0 is still shown in the
    // upper one.
    QVERIFY(!lineLabels.created.at(1));
    QVERIFY(lineLabels.created.at(0));

    lower->findChild<QToolButton *>(QStringLiteral("CloseButton"))->click();
    QCOMPARE(sidebar->subWidgets().size(), 1);
    // The click comes from a button inside the split that is being closed, so the deletion may be
    // deferred; QTRY_VERIFY runs the event loop until it has happened.
    QTRY_VERIFY(!gates.created.at(0));
}

void TestHostPanes::sidebarPicksUpLateFactories()
{
    Core::NavigationWidget *sidebar = m_window->navigationWidget();
    QVERIFY(sidebar->subWidgets().isEmpty());
    CountingSidebar packs("BlockPack", 3);
    const PoolEntry first(&packs);
    QCOMPARE(sidebar->subWidgets().size(), 1);
    QCOMPARE(packs.created.size(), 1);
    CountingSidebar gates("GateTypes", 1);
    const PoolEntry second(&gates);
    QComboBox *chooser = sidebar->subWidgets().first()->viewChooser();
    QCOMPARE(chooser->count(), 2);
    // Priority 1 is listed before 3, against both the order of adding and the alphabet. The new
    // entry goes in above the current one, yet the selection stays on BlockPack and its widget is
    // not rebuilt.
    QCOMPARE(chooser->itemText(0), QStringLiteral("GateTypes"));
    QCOMPARE(chooser->currentText(), QStringLiteral("BlockPack"));
    QCOMPARE(packs.created.size(), 1);
}

void TestHostPanes::fancyMainWindowDocks()
{
    Utils::FancyMainWindow window;
    auto *form = new QLabel(QStringLiteral("form"));
    form->setObjectName(QStringLiteral("SimuForm"));
    QDockWidget *dock = window.addDockForWidget(form, 1765000000u);
    window.addDockWidget(Qt::BottomDockWidgetArea, dock);
    // The number given to addDockForWidget() has to appear in the dock's object name, which is the
    // name QMainWindow uses to save and restore a layout.
    QVERIFY(dock->objectName().contains(QStringLiteral("1765000000")));
    QCOMPARE(dock->widget(), form);
    window.setDockActionsVisible(false);
    QVERIFY(!dock->toggleViewAction()->isVisible());
    window.setDockActionsVisible(true);
    QVERIFY(dock->toggleViewAction()->isVisible());

    // The caller owns the menu that createPopupMenu() returns.
    std::unique_ptr<QMenu> menu(window.createPopupMenu());
    QVERIFY(menu->actions().contains(dock->toggleViewAction()));
    QSignalSpy reset(&window, &Utils::FancyMainWindow::resetLayout);
    // The action just emits the signal as far as the dock is concerned: it stays in the bottom
    // area, so arranging the docks is left to whoever listens.
    window.resetLayoutAction()->trigger();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(window.dockWidgetArea(dock), Qt::BottomDockWidgetArea);
}

void TestHostPanes::detailsWidgetStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("summaryShown");
    QTest::addColumn<bool>("bodyShown");
    QTest::newRow("expanded") << int(Utils::DetailsWidget::Expanded) << true << true;
    QTest::newRow("collapsed") << int(Utils::DetailsWidget::Collapsed) << true << false;
    QTest::newRow("no summary") << int(Utils::DetailsWidget::NoSummary) << false << true;
    QTest::newRow("only summary") << int(Utils::DetailsWidget::OnlySummary) << true << false;
}

void TestHostPanes::detailsWidgetStates()
{
    QFETCH(int, state);
    QFETCH(bool, summaryShown);
    QFETCH(bool, bodyShown);
    // Pins the number of this state, so inserting or reordering enumerators before it fails here.
    QCOMPARE(int(Utils::DetailsWidget::NoSummary), 2);
    Utils::DetailsWidget details;
    details.setSummaryText(QStringLiteral("summary"));
    auto *body = new QLabel(QStringLiteral("body"));
    details.setWidget(body);
    details.setState(Utils::DetailsWidget::State(state));
    // Without show() both labels would report themselves invisible, whatever the state.
    details.show();
    QCOMPARE(body->isVisible(), bodyShown);
    QLabel *summary = nullptr;
    // Finds the summary label by its text; the body is a QLabel too, but with other text.
    for (QLabel *label : details.findChildren<QLabel *>())
        if (label->text() == QLatin1String("summary"))
            summary = label;
    QCOMPARE(summary->isVisible(), summaryShown);
}

void TestHostPanes::fileSaverKeepsTheOldFileOnFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.txt"));
    {
        Utils::FileSaver saver(path);
        saver.write(QByteArray("old"));
        QVERIFY(saver.finalize());
    }
    {
        Utils::FileSaver saver(path);
        saver.write(QByteArray("half of the new"));
        // Marks the save as failed after data was written. finalize() must then report an error
        // and leave "old" in the file, not the half-written text.
        saver.setResult(false);
        QString error;
        QVERIFY(!saver.finalize(&error));
        QVERIFY(!error.isEmpty());
    }
    Utils::FileReader reader;
    QVERIFY(reader.fetch(path));
    QCOMPARE(reader.data(), QByteArray("old"));
    Utils::FileSaver nowhere(dir.filePath(QStringLiteral("missing/folder/x.txt")));
    QVERIFY(nowhere.hasError());
    // The cast picks the overload that takes a widget, since a bare nullptr would fit the error
    // string pointer as well. This overload reports by a prompt; the failure above went to a
    // string, so exactly one prompt is recorded.
    QVERIFY(!nowhere.finalize(static_cast<QWidget *>(nullptr)));
    QCOMPARE(UserPrompt::recorded().size(), 1);
}

void TestHostPanes::fileReaderReportsMissingFiles()
{
    Utils::FileReader reader;
    QString error;
    QVERIFY(!reader.fetch(QStringLiteral("/no/such/file.kvo"), QIODevice::Text, &error));
    QVERIFY(error.contains(QStringLiteral("file.kvo")));
    QCOMPARE(reader.errorString(), error);
}

void TestHostPanes::commonPath_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("expected");
    QTest::newRow("siblings") << QStringList{"/a/b/", "/a/c/"} << "/a";
    // The two strings share "/a/b", but that is no folder of either path, so the answer goes back
    // to "/a". Results carry no trailing slash except for the root itself.
    QTest::newRow("shared prefix is not a folder") << QStringList{"/a/bc/", "/a/bd/"} << "/a";
    QTest::newRow("same folder") << QStringList{"/a/b/", "/a/b/"} << "/a/b";
    QTest::newRow("nested") << QStringList{"/a/b/", "/a/b/c/"} << "/a/b";
    QTest::newRow("root only") << QStringList{"/a/", "/b/"} << "/";
    QTest::newRow("none") << QStringList{} << "";
}

void TestHostPanes::commonPath()
{
    QFETCH(QStringList, paths);
    QFETCH(QString, expected);
    QCOMPARE(Utils::commonPath(paths), expected);
}

void TestHostPanes::poolFindsAggregateComponents()
{
    auto *aggregate = new Aggregation::Aggregate;
    QPointer<QLabel> label = new QLabel;
    auto *sidebar = new CountingSidebar("Inside", 9);
    aggregate->add(label);
    aggregate->add(sidebar);
    // The label alone goes into the pool. The factory is found because both are parts of one
    // aggregate, and a query on either part can reach the other.
    ExtensionSystem::PluginManager::addObject(label);
    QCOMPARE(ExtensionSystem::PluginManager::getObject<Core::INavigationWidgetFactory>(), sidebar);
    QCOMPARE(Aggregation::query<QLabel>(sidebar), label.data());
    ExtensionSystem::PluginManager::removeObject(label);
    // The aggregate owns its parts and deletes both, so the factory needs no delete of its own.
    // The label had to leave the pool first.
    delete aggregate;
    QVERIFY(!label);
}

void TestHostPanes::progressTaskLeavesTheStatusBar()
{
    QFutureInterface<void> task;
    task.reportStarted();
    QSignalSpy finished(Core::ProgressManager::instance(), &Core::ProgressManager::allTasksFinished);
    QPointer<Core::FutureProgress> progress =
        Core::ProgressManager::addTask(task.future(), QStringLiteral("Evaluating"),
                                       Core::Id("Qt4ProjectManager.ProFileEvaluate"));
    QCOMPARE(progress->title(), QStringLiteral("Evaluating"));
    QCOMPARE(progress->parentWidget()->window(), m_window);
    QCOMPARE(Core::ProgressManager::runningTasks().size(), 1);
    task.reportFinished();
    // The end of the task is noticed through the event loop, so the signal and the removal of the
    // progress widget are waited for. The QPointer shows when the widget has deleted itself.
    QTRY_COMPARE(finished.count(), 1);
    QTRY_VERIFY(!progress);
    QVERIFY(Core::ProgressManager::runningTasks().isEmpty());
}

void TestHostPanes::softAssertDoesNotAbort()
{
    int reached = 0;
    auto check = [&reached](bool ok) {
        QTC_ASSERT(ok, return);
        ++reached;
    };
    // Must be set up before the warning appears, and the test fails if the warning does not come.
    // The pattern holds the text of the condition, so renaming the lambda's parameter means
    // changing it here too.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("SOFT ASSERT: \"ok\" in file .*")));
    check(false);
    check(true);
    // check(false) returns before the increment and check(true) gets past it, which makes 1.
    QCOMPARE(reached, 1);
}

QTEST_MAIN(TestHostPanes)
#include "tst_host_panes.moc"
