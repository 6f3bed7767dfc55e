// A cell of a Project mode panel still in edit when its panel goes: the edit is
// committed while the panel is whole, as leaving the cell commits it, whichever way the
// panel goes (Close Project, leaving the IDE, another project chosen in the Project
// mode, another CPU, the project window going first, the form held on its own as a
// window). The cells are found by walking every tab's views at run time.

#include "pravaneplugin.h"
#include "tablesetrows.h"

#include "model/deviceconfigreader.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/lumaflwproject.h"
#include "project/panels/deviceconfigform.h"
#include "project/projectpanelfactory.h"
#include "userprompt/userprompt.h"

#include <coreplugin/actionmanager.h>
#include <coreplugin/command.h>
#include <coreplugin/icore.h>
#include <coreplugin/id.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/modemanager.h>
#include <projectexplorer/projectexplorer.h>
#include <projectexplorer/projectwindow.h>
#include <projectexplorer/session.h>
#include <texteditor/texteditormanager.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>

using QmakeProjectManager::Internal::PravanePlugin;

namespace {

// The IDE as its main() makes it: the main window, the project explorer and the
// Pravane plug-in; leave() takes it down in main()'s order after the window closed.
class Host
{
public:
    Host()
    {
        window = std::make_unique<Core::MainWindow>();
        Core::ICore::setMainWindow(window.get());
        textEditors = std::make_unique<TextEditor::TextEditorManager>();
        explorer = std::make_unique<ProjectExplorer::ProjectExplorerPlugin>();
        plugin = std::make_unique<PravanePlugin>();
        QString error;
        if (!plugin->initialize({}, &error))
            qFatal("Pravane: %s", qPrintable(error));
        plugin->extensionsInitialized();
        window->resize(1400, 900);
        window->show();
        Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_PROJECT));
    }
    ~Host() { leave(); }

    bool shownActive() const
    {
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        return QTest::qWaitForWindowActive(window.get());
    }

    // The window closed as the user closes it, then what main() does once the event
    // loop is over.
    void leave()
    {
        if (!window)
            return;
        if (window->isVisible())
            window->close();
        explorer.reset();
        plugin.reset();
        textEditors.reset();
        Core::ICore::setMainWindow(nullptr);
        window.reset();
    }

    ProjectExplorer::Internal::ProjectWindow *projectWindow() const { return explorer->proWindow(); }

    static QAction *command(const char *id)
    {
        Core::Command *found = Core::ActionManager::command(Core::Id(id));
        return found ? found->action() : nullptr;
    }

    std::unique_ptr<Core::MainWindow> window;
    std::unique_ptr<TextEditor::TextEditorManager> textEditors;
    std::unique_ptr<ProjectExplorer::ProjectExplorerPlugin> explorer;
    std::unique_ptr<PravanePlugin> plugin;
};

// A CPU whose device runs DNP3 and IEC 61850: every protocol tab is shown.
const char Device[] = "LFC-3224.E2";

// Another CPU of the catalogue with as many analogue and RTD inputs: their rows stay.
QString otherDevice()
{
    const QMap<int, pProductFeature_t *> models = DeviceConfigReader::instance()->getGlobalDeviceFeatures();
    const pProductFeature_t *device = nullptr;
    for (const pProductFeature_t *model : models)
        if (DeviceConfigReader::storedName(model).simplified() == QLatin1String(Device))
            device = model;
    for (const pProductFeature_t *model : models)
        if (device && model != device && DeviceConfigReader::isMainDevice(model)
            && model->analogInputs == device->analogInputs && model->rtdInputs == device->rtdInputs)
            return DeviceConfigReader::storedName(model).simplified();
    return QString();
}

// The rail panel's Update CPU Module to the CPU of that name, its tab left in the back.
bool updateCpu(ProjectExplorer::Internal::ProjectWindow *window, const QString &name)
{
    DeviceConfigForm *rail = nullptr;
    for (int i = 0; i < window->tabs()->count() && !rail; ++i)
        rail = window->tabs()->widget(i)->findChild<DeviceConfigForm *>();
    auto *catalogue = rail ? rail->findChild<QTreeView *>(QStringLiteral("treeView_devices")) : nullptr;
    if (!catalogue)
        return false;
    const QModelIndexList found = catalogue->model()->match(catalogue->model()->index(0, 0), Qt::DisplayRole,
                                                            name, 1,
                                                            Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    catalogue->setCurrentIndex(found.first());
    for (QAction *action : rail->cpuMenu()->actions())
        if (action->text() == QLatin1String("Update CPU Module")) {
            action->trigger();
            return rail->mainDeviceCode() != 0;
        }
    return false;
}

// A project of the device with row 1 in every table of every table set, as a project
// that has been worked on holds them.
QString makeProject(const QString &folder)
{
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/edits.kvopro");
    QFile project(file);
    if (!project.open(QIODevice::WriteOnly))
        return QString();
    project.write(QByteArray("TEMPLATE = app\nMAIN_DEVICE = ") + Device + "\n");
    project.close();
    LumaflwProjectCore core(file);
    for (ModelTableSet *set : TableSetRows::tableSets(core))
        TableSetRows::fillSet(set);
    return file;
}

LumaflwProject *openProject(const QString &file)
{
    QString error;
    auto *project = qobject_cast<LumaflwProject *>(ProjectExplorer::ProjectExplorerPlugin::openProject(file, &error));
    if (!project)
        return nullptr;
    // The device is known once the project file has been read.
    return QTest::qWaitFor([project] { return !project->isOpening(); }, 20000) ? project : nullptr;
}

// The views of a tab's page that show rows, in the page's widget order.
QList<QAbstractItemView *> viewsOf(QWidget *page)
{
    QList<QAbstractItemView *> views;
    for (QAbstractItemView *view : page->findChildren<QAbstractItemView *>())
        if (!qobject_cast<QHeaderView *>(view) && !qobject_cast<QComboBox *>(view->parentWidget())
            && view->model())
            views.append(view);
    return views;
}

// The project window's tab of that text, made current.
QWidget *showTab(ProjectExplorer::Internal::ProjectWindow *window, const QString &text)
{
    QTabWidget *tabs = window->tabs();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == text && tabs->isTabVisible(i)) {
            tabs->setCurrentIndex(i);
            return tabs->widget(i);
        }
    return nullptr;
}

// The first row of every view chosen, parents first: their children are shown then.
void selectFirstRows(const QList<QAbstractItemView *> &views)
{
    for (int pass = 0; pass < 4; ++pass)
        for (QAbstractItemView *view : views) {
            if (!view->isVisible() || view->model()->rowCount() == 0
                || (view->selectionModel() && view->selectionModel()->isRowSelected(0, QModelIndex())))
                continue;
            for (int column = 0; column < view->model()->columnCount(); ++column) {
                const QRect rect = view->visualRect(view->model()->index(0, column));
                if (!rect.isEmpty()) {
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
                    break;
                }
            }
        }
}

// Texts a cell editor may take in place of what it shows, the likeliest first: another
// value of the kind it holds, then values of the other kinds.
QStringList otherValues(QWidget *editor)
{
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        return {QString::number(spin->value() < spin->maximum() ? spin->value() + 1 : spin->value() - 1)};
    const QString text = qobject_cast<QLineEdit *>(editor)->text();
    QStringList values;
    bool whole = false;
    const qint64 number = text.toLongLong(&whole);
    if (whole)
        values << QString::number(number + 1) << QString::number(number == 0 ? 1 : number - 1);
    bool real = false;
    const double value = text.toDouble(&real);
    if (real && !whole)
        values << QString::number(value / 2);
    values << QStringLiteral("10.0.0.7") << QStringLiteral("02") << QStringLiteral("b") << QStringLiteral("1")
           << QStringLiteral("1.5");
    values.removeAll(text);
    return values;
}

// The cell at (first row, column) of a view opened in edit as a user opens it; the
// editor when it takes text.
QWidget *openEditor(QAbstractItemView *view, int column)
{
    const QModelIndex index = view->model()->index(0, column);
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEditable))
        return nullptr;
    view->setFocus();
    view->setCurrentIndex(index);
    // F2, or a double click where the view takes no edit key.
    QTest::keyClick(view, Qt::Key_F2);
    if (!view->isAncestorOf(QApplication::focusWidget()))
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    QWidget *editor = QApplication::focusWidget();
    if (editor && view->isAncestorOf(editor) && (qobject_cast<QLineEdit *>(editor) || qobject_cast<QSpinBox *>(editor)))
        return editor;
    if (editor && view->isAncestorOf(editor))
        QTest::keyClick(editor, Qt::Key_Escape);
    return nullptr;
}

void typeInto(QWidget *editor, const QString &text)
{
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
}

QString cellText(ProjectExplorer::Internal::ProjectWindow *window, const QString &tab, int view, int column)
{
    QWidget *page = showTab(window, tab);
    const QList<QAbstractItemView *> views = page ? viewsOf(page) : QList<QAbstractItemView *>();
    selectFirstRows(views);
    if (view >= views.size())
        return QStringLiteral("<no view>");
    QAbstractItemModel *model = views.at(view)->model();
    return model->rowCount() ? model->index(0, column).data().toString() : QStringLiteral("<no row>");
}

enum class Way { CloseProject, LeaveIde, OtherProjectChosen, OtherCpu, ProjectWindowGoes, FormOnItsOwnGoes };

// The form a tab of that text shows, made by its factory's row.
std::function<QWidget *(LumaflwProject *, QWidget *)> formOfTab(const QString &tab)
{
    for (const ProjectExplorer::Internal::ProjectPanelDescriptor &row :
         ProjectExplorer::Internal::ProjectPanelFactory::descriptors())
        if (QCoreApplication::translate(row.nameContext, row.name) == tab)
            return row.makeForm;
    return nullptr;
}

} // namespace

class TestProjectPanelEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cellInEditWhenThePanelGoes_data();
    void cellInEditWhenThePanelGoes();

private:
    QTemporaryDir m_dir;
    int m_projects = 0;
};

void TestProjectPanelEdits::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false\nlumaflow.*.info=false"));
}

void TestProjectPanelEdits::init()
{
    UserPrompt::startRecording();
    UserPrompt::clearRecorded();
}

void TestProjectPanelEdits::cleanup()
{
    UserPrompt::stopRecording();
}

void TestProjectPanelEdits::cellInEditWhenThePanelGoes_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("way");
    UserPrompt::startRecording();
    Host host;
    QVERIFY(host.shownActive());
    LumaflwProject *project = openProject(makeProject(m_dir.filePath(QStringLiteral("walk"))));
    QVERIFY(project);
    ProjectExplorer::Internal::ProjectWindow *window = host.projectWindow();
    window->setCurrentProject(project);
    window->refresh();
    QTabWidget *tabs = window->tabs();
    const QList<QPair<const char *, Way>> ways{{"Close Project", Way::CloseProject},
                                               {"leave the IDE", Way::LeaveIde},
                                               {"other project chosen", Way::OtherProjectChosen},
                                               {"other CPU", Way::OtherCpu},
                                               {"project window goes first", Way::ProjectWindowGoes},
                                               {"form on its own goes", Way::FormOnItsOwnGoes}};
    int cells = 0;
    for (int t = 0; t < tabs->count(); ++t) {
        if (!tabs->isTabVisible(t))
            continue;
        const QString tab = tabs->tabText(t);
        QWidget *page = showTab(window, tab);
        const QList<QAbstractItemView *> views = viewsOf(page);
        selectFirstRows(views);
        for (int v = 0; v < views.size(); ++v) {
            QAbstractItemView *view = views.at(v);
            if (!view->isVisible() || view->model()->rowCount() == 0)
                continue;
            // The first cell of the view that takes a text in place of what it shows.
            bool found = false;
            for (int c = 0; c < view->model()->columnCount() && !found; ++c) {
                const QModelIndex cell = view->model()->index(0, c);
                const QString before = cell.data().toString();
                QWidget *editor = openEditor(view, c);
                const QStringList tried = editor ? otherValues(editor) : QStringList();
                if (editor)
                    QTest::keyClick(editor, Qt::Key_Escape);
                for (const QString &typed : tried) {
                    editor = openEditor(view, c);
                    if (!editor)
                        break;
                    typeInto(editor, typed);
                    UserPrompt::clearRecorded();
                    // Return commits once the editor has had the key (a queued call).
                    QTest::keyClick(editor, Qt::Key_Return);
                    QCoreApplication::processEvents();
                    const QString kept = cell.data().toString();
                    if (!UserPrompt::recorded().isEmpty() || kept == before)
                        continue;
                    for (const auto &way : ways)
                        QTest::addRow("%s, %s, column %d, %s", qPrintable(tab), qPrintable(view->objectName()), c,
                                      way.first)
                            << tab << v << c << typed << before << kept << int(way.second);
                    ++cells;
                    found = true;
                    break;
                }
            }
        }
    }
    QVERIFY(cells > 0);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
}

void TestProjectPanelEdits::cellInEditWhenThePanelGoes()
{
    QFETCH(QString, tab);
    QFETCH(int, view);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, before);
    QFETCH(QString, kept);
    QFETCH(int, way);
    const QString file = makeProject(m_dir.filePath(QStringLiteral("p%1").arg(++m_projects)));
    const QString other = makeProject(m_dir.filePath(QStringLiteral("p%1").arg(++m_projects)));
    auto host = std::make_unique<Host>();
    QVERIFY(host->shownActive());
    QPointer<LumaflwProject> project = openProject(file);
    QVERIFY(project);
    ProjectExplorer::Internal::ProjectWindow *window = host->projectWindow();
    window->setCurrentProject(project);
    window->refresh();
    // The form in its tab, or on its own as a window (as the device tool and the tests
    // hold the forms).
    std::unique_ptr<QWidget> own;
    QWidget *page = nullptr;
    if (Way(way) == Way::FormOnItsOwnGoes) {
        const auto makeForm = formOfTab(tab);
        QVERIFY(makeForm);
        own.reset(makeForm(project, nullptr));
        own->resize(1200, 800);
        own->show();
        QVERIFY(QTest::qWaitForWindowExposed(own.get()));
        QApplication::setActiveWindow(own.get());
        QVERIFY(QTest::qWaitForWindowActive(own.get()));
        page = own.get();
    } else {
        page = showTab(window, tab);
    }
    QVERIFY(page);
    const QList<QAbstractItemView *> views = viewsOf(page);
    QVERIFY(view < views.size());
    selectFirstRows(views);
    QWidget *editor = openEditor(views.at(view), column);
    QVERIFY(editor);
    typeInto(editor, typed);
    UserPrompt::clearRecorded();
    const QPointer<QWidget> inEdit(editor);
    bool tableReadAgain = false;

    switch (Way(way)) {
    case Way::CloseProject:
        ProjectExplorer::SessionManager::setStartupProject(project);
        Host::command("ProjectExplorer.CloseProject")->trigger();
        QVERIFY(project.isNull());
        break;
    case Way::LeaveIde:
        host->leave();
        host = std::make_unique<Host>();
        QVERIFY(host->shownActive());
        window = host->projectWindow();
        break;
    case Way::OtherProjectChosen: {
        LumaflwProject *second = openProject(other);
        QVERIFY(second);
        window->setCurrentProject(second);
        QVERIFY(window->currentProject() == second);
        break;
    }
    case Way::OtherCpu:
        // Update CPU Module of the rail's catalogue, there and back: the tabs and the rows
        // follow the device.
        QVERIFY(!otherDevice().isEmpty());
        QVERIFY(updateCpu(window, otherDevice()));
        QVERIFY(updateCpu(window, QLatin1String(Device)));
        // The panel stays; a table the device change reads again lets its editor go
        // unwritten, as any reading of the table does.
        QCoreApplication::processEvents();
        tableReadAgain = !inEdit || !inEdit->isVisible();
        break;
    case Way::ProjectWindowGoes:
        // The host's window of panels deleted while the project is open, then the IDE left.
        delete window;
        host->leave();
        host = std::make_unique<Host>();
        QVERIFY(host->shownActive());
        window = host->projectWindow();
        break;
    case Way::FormOnItsOwnGoes:
        own.reset();
        break;
    }
    QCoreApplication::processEvents();
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(UserPrompt::recorded().value(0).text));

    // Opened again, the cell holds what committing the edit keeps.
    QVERIFY(!tableReadAgain || Way(way) == Way::OtherCpu);
    for (ProjectExplorer::Project *open : ProjectExplorer::SessionManager::projects())
        ProjectExplorer::ProjectExplorerPlugin::unloadProject(open);
    project = openProject(file);
    QVERIFY(project);
    window->setCurrentProject(project);
    window->refresh();
    QCOMPARE(cellText(window, tab, view, column), tableReadAgain ? before : kept);
}

QTEST_MAIN(TestProjectPanelEdits)
#include "tst_project_paneledits.moc"
