#include "compilefixture.h"
#include "shellfixture.h"
#include "standindevice.h"
#include "storedrows.h"

#include "comm/intercommunicator.h"
#include "comm/connectionsettings.h"
#include "comm/tcpcommunicator.h"
#include "database/sqliteconnector.h"
#include "model/deviceconfigreader.h"
#include "model/kvofileprocessor.h"
#include "model/projectdatatree.h"
#include "project/core/projectdevicelink.h"
#include "project/panels/deviceconfigform.h"
#include "project/profileeditor.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTextCursor>
#include <QtEndian>

// A CPU unit changed on the PLC and Expansions panel to every CPU of the catalogue and
// back, and changed with the question about the project file's unsaved text answered
// Cancel, in projects as the new-project wizard makes them (function blocks and ladder):
// the database, the diagrams, the panels and the image Build writes are what they were.
class TestShellModelSwap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void fbdThereAndBack_data();
    void fbdThereAndBack();
    void ladderThereAndBack_data();
    void ladderThereAndBack();
    void answeredCancel_data();
    void answeredCancel();

private:
    void cpuRows(bool withKind);
    void thereAndBack(bool ladder);
    LumaflwProject *newProject(const QString &name, bool ladder);

    std::unique_ptr<ShellHost> m_host;
    // Counts over the whole run and is shared by both name prefixes, so no two rows use the same
    // project folder inside the host's directory.
    int m_made = 0;
};

namespace {

// What the project holds and shows, each part as text.
struct ProjectState
{
    // Keyed by table name; empty when the database did not open.
    QMap<QString, QStringList> database;
    QMap<QString, QByteArray> diagrams; // held models, as written
    QMap<QString, QByteArray> files;    // on disk
    // One entry for each tab and for each widget whose text is read, in a fixed order:
    // differences() compares them by position.
    QStringList panels;
    // Empty when the state was taken without a build, so two states are comparable only when both
    // were taken with the same build flag.
    QByteArray image;
};

// Every stored row of the project database, by table.
QMap<QString, QStringList> storedRows(const QString &databaseFile)
{
    SqliteConnector connector;
    connector.setDatabaseName(databaseFile);
    return connector.open() ? StoredRows::byTable(connector.database()) : QMap<QString, QStringList>();
}

// Every panel tab, shown or not, and what its widgets show.
QStringList panelTexts(ShellHost &host, LumaflwProject *project)
{
    // Called for its effect only: the panel it returns is not used, and the tabs are then read
    // from the explorer's window.
    host.projectTab(project, QString());
    QTabWidget *tabs = host.projectExplorer->proWindow()->tabs();
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i) {
        // The tab's visibility has an entry of its own, so a tab that gets hidden shows up as a
        // difference even when the texts of its widgets stay the same.
        texts.append(QStringLiteral("tab %1 %2").arg(tabs->tabText(i)).arg(tabs->isTabVisible(i) ? "shown" : "hidden"));
        for (QWidget *widget : tabs->widget(i)->findChildren<QWidget *>()) {
            QString shown;
            // The search goes down the whole widget tree, so the line edit inside a spin box or an
            // editable combo box gets its own entry besides that of the box.
            if (auto *label = qobject_cast<QLabel *>(widget))
                shown = label->text();
            else if (auto *edit = qobject_cast<QLineEdit *>(widget))
                shown = edit->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                shown = button->text() + (button->isChecked() ? QStringLiteral(" [x]") : QString());
            else if (auto *combo = qobject_cast<QComboBox *>(widget))
                shown = combo->currentText();
            else if (auto *box = qobject_cast<QAbstractSpinBox *>(widget))
                shown = box->text();
            else if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
                // Walks the model level by level from the invalid root index, so rows under
                // collapsed nodes are read too. With A and B at the top and A1 under A, the lines
                // come out as A, B, A1. A view without a model gives an empty text.
                QList<QModelIndex> pending{QModelIndex()};
                QAbstractItemModel *model = view->model();
                while (model && !pending.isEmpty()) {
                    const QModelIndex parent = pending.takeFirst();
                    for (int r = 0; r < model->rowCount(parent); ++r) {
                        QStringList cells;
                        for (int c = 0; c < model->columnCount(parent); ++c)
                            cells.append(model->index(r, c, parent).data().toString());
                        shown += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
                        // Children hang on column 0 in tree models, so only that cell is queued as
                        // a parent.
                        pending.append(model->index(r, 0, parent));
                    }
                }
            } else {
                // Any other kind of widget, such as a plain container, leaves no entry.
                continue;
            }
            // The four values go into one arg() call, which replaces the markers in a single pass:
            // a percent sign followed by a digit in a widget's text is not taken for a marker.
            texts.append(QStringLiteral("%1 %2 %3: %4")
                             .arg(tabs->tabText(i), widget->objectName(), widget->isEnabled() ? "on" : "off", shown));
        }
    }
    return texts;
}

// A file that cannot be opened reads as empty, which the callers take as no image.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds as Build does and answers the image it wrote (empty when it refused).
QByteArray builtImage(LumaflwProject *project)
{
    // Build waits for a reading of the project file (a change of the CPU writes it).
    if (!ShellHost::waitUntilEvaluated(project))
        return QByteArray();
    // The image of an earlier build must go first: the bytes returned can then come only from this
    // build, and a build that reports success but writes nothing gives an empty result.
    QFile::remove(project->projectBinaryPath());
    if (!project->buildProject())
        return QByteArray();
    return contents(project->projectBinaryPath());
}

// What the project holds and shows; with its image when Build may run (it saves what the
// editors hold).
ProjectState stateOf(ShellHost &host, LumaflwProject *project, bool build = true)
{
    ProjectState state;
    // The build has to come before the other parts are read, because it saves and syncs: the rows,
    // diagrams and files below then show the project as the build left it.
    if (build)
        state.image = builtImage(project);
    const QString folder = QFileInfo(project->projectFilePath()).absolutePath();
    state.database = storedRows(LumaflwProjectCore::databaseFileName(project->projectFilePath()));
    const QHash<QString, ProjectData *> &models = *project->projectTree()->getData();
    // The hash has no fixed order; inserting into a QMap sorts the paths, so the key lists of two
    // states can be compared directly.
    for (auto it = models.cbegin(); it != models.cend(); ++it) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // Written to memory from the held model, so a model that has drifted from its file on disk
        // is noticed even when the file itself did not change.
        KvoFileProcessor::saveFileData(it.key(), it.value(), &buffer);
        state.diagrams.insert(it.key(), buffer.data());
    }
    for (const QString &file : QDir(folder).entryList({QStringLiteral("*.kvo"), QStringLiteral("*.kvopro")}, QDir::Files))
        state.files.insert(file, contents(folder + QLatin1Char('/') + file));
    // The panels follow what the build's sync changed once the events it posted are handled.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    state.panels = panelTexts(host, project);
    return state;
}

// Says where two states differ.
QString differences(const ProjectState &before, const ProjectState &after)
{
    QStringList lines;
    // A table missing afterwards reads as an empty list: one that had 3 rows is reported as "3
    // rows before, 0 after". Equal counts in the message mean that the contents of the rows
    // changed.
    for (auto it = before.database.cbegin(); it != before.database.cend(); ++it)
        if (after.database.value(it.key()) != it.value())
            lines.append(QStringLiteral("table %1 (%2 rows before, %3 after)")
                             .arg(it.key())
                             .arg(it.value().size())
                             .arg(after.database.value(it.key()).size()));
    for (const QString &table : after.database.keys())
        if (!before.database.contains(table))
            lines.append(QStringLiteral("table %1 came").arg(table));
    for (auto it = before.diagrams.cbegin(); it != before.diagrams.cend(); ++it)
        if (after.diagrams.value(it.key()) != it.value())
            lines.append(QStringLiteral("diagram %1").arg(QFileInfo(it.key()).fileName()));
    if (after.diagrams.keys() != before.diagrams.keys())
        lines.append(QStringLiteral("diagrams held"));
    for (auto it = before.files.cbegin(); it != before.files.cend(); ++it)
        if (after.files.value(it.key()) != it.value())
            lines.append(QStringLiteral("file %1").arg(it.key()));
    // Runs to the longer of the two lists; value() gives an empty string past the end, so added
    // and lost entries are found as well.
    for (int i = 0; i < qMax(before.panels.size(), after.panels.size()); ++i)
        if (before.panels.value(i) != after.panels.value(i)) {
            // The first line that differs within the panel's text.
            const QStringList was = before.panels.value(i).split(QLatin1Char('\n'));
            const QStringList is = after.panels.value(i).split(QLatin1Char('\n'));
            int line = 0;
            while (line < was.size() && line < is.size() && was.at(line) == is.at(line))
                ++line;
            lines.append(QStringLiteral("panels: %1, line %2: \"%3\" became \"%4\"")
                             .arg(was.value(0).left(60))
                             .arg(line)
                             .arg(was.value(line), is.value(line)));
            // Only the first differing entry is told: one widget more or less shifts all later
            // positions, and each of them would be listed too.
            break;
        }
    // Images are binary, so the message gives only their sizes; equal sizes here still mean
    // different bytes.
    if (after.image != before.image)
        lines.append(QStringLiteral("image (%1 bytes before, %2 after)").arg(before.image.size()).arg(after.image.size()));
    return lines.join(QStringLiteral("; "));
}

// "Update CPU Module" from the CPU's context menu in the panel's device tree.
bool updateCpu(QWidget *panel, int code)
{
    // The code is that of the CPU to change to, not of the present one: the menu is opened on that
    // CPU's entry in the tree. A missing panel, form, tree or entry gives false.
    auto *form = panel ? panel->findChild<DeviceConfigForm *>() : nullptr;
    auto *tree = form ? form->findChild<QTreeView *>(QStringLiteral("treeView_devices")) : nullptr;
    if (!tree)
        return false;
    const QModelIndexList found = form->deviceModel()->match(form->deviceModel()->index(0, 0), DeviceConfigForm::CodeRole,
                                                             code, 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    // Scrolling also expands the parents of the entry. Without it visualRect() could be empty and
    // the clicks would miss; the rectangle is in viewport coordinates, so the clicks go to the
    // viewport.
    tree->scrollTo(found.first());
    const QPoint at = tree->visualRect(found.first()).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, at);
    // The click may not open the menu on a platform without context-menu events.
    if (!QApplication::activePopupWidget())
        emit tree->customContextMenuRequested(at);
    // The menu must have been opened without blocking, or control would not get here while it is
    // still up.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    for (QAction *action : menu->actions())
        if (action->text() == QLatin1String("Update CPU Module")) {
            // True means that the entry was clicked, not that the CPU changed, so the callers
            // check mainDeviceCode themselves.
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
            return true;
        }
    // A popup left open would still be the active one in the next call and be taken for its menu.
    menu->close();
    return false;
}

} // namespace

void TestShellModelSwap::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    // The clicks in updateCpu() need widgets that are visible and laid out.
    QVERIFY(m_host->showActive(QSize(1400, 1000)));
}

void TestShellModelSwap::cleanupTestCase()
{
    m_host.reset();
}

void TestShellModelSwap::init()
{
    // Runs before each row, so the Cancel that answeredCancel() scripts does not reach the next
    // row: the answer is Ok again.
    UserPrompt::startRecording();
    UserPrompt::setScriptedAnswer(QMessageBox::Ok);
}

void TestShellModelSwap::cleanup()
{
    UserPrompt::setDialogHandler(nullptr);
    UserPrompt::stopRecording();
    // A failed check returns from the test at once, so closing is done here, where it happens
    // after failed rows too.
    ShellHost::closeEverything();
}

// File > New > Corvanta KVO Project with its defaults, ladder chosen or not; main.kvo
// opens with it.
LumaflwProject *TestShellModelSwap::newProject(const QString &name, bool ladder)
{
    m_host->newProjectByWizard(name, ladder);
    // The wizard gives the folder and the file the same name, as in swap1/swap1.kvopro.
    const QString file = m_host->dir.filePath(name + QLatin1Char('/') + name + QStringLiteral(".kvopro"));
    auto *project = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(file));
    if (!project || !ShellHost::waitUntilOpened(project) || !ShellHost::waitUntilEvaluated(project))
        return nullptr;
    QCoreApplication::processEvents();
    return project;
}

// The ladder column is fetched by answeredCancel() alone; the round-trip tests pass the kind to
// thereAndBack() as an argument.
void TestShellModelSwap::cpuRows(bool withKind)
{
    QTest::addColumn<int>("cpu");
    QTest::addColumn<bool>("ladder");
    const QList<int> cpus = CompileFixture::catalogueCpus();
    QVERIFY(!cpus.isEmpty());
    for (int code : cpus) {
        const QByteArray name = DeviceConfigReader::instance()->getDeviceNameByID(code).simplified().toUtf8();
        if (withKind) {
            QTest::newRow(name + " / function blocks") << code << false;
            QTest::newRow(name + " / ladder") << code << true;
        } else {
            QTest::newRow(name) << code << false;
        }
    }
}

void TestShellModelSwap::thereAndBack(bool ladder)
{
    QFETCH(int, cpu);
    LumaflwProject *project = newProject(QStringLiteral("swap%1").arg(++m_made), ladder);
    QVERIFY(project);
    const int own = project->projectTree()->mainDeviceCode;
    QVERIFY(own > 0);
    // This state is taken with a build, like the later one, so whatever a build itself saves or
    // syncs is in both and does not count as a difference.
    const ProjectState before = stateOf(*m_host, project);
    QVERIFY2(!before.image.isEmpty(), "the new project does not build");

    QVERIFY(updateCpu(m_host->projectTab(project, QStringLiteral("PLC and Expansions")), cpu));
    QCOMPARE(project->projectTree()->mainDeviceCode, cpu);
    // The new CPU builds what the wizard made: nothing the user placed is over its limits.
    QVERIFY2(!builtImage(project).isEmpty(), qPrintable(project->core()->buildProblems().join(QLatin1Char('\n'))));

    QVERIFY(updateCpu(m_host->projectTab(project, QStringLiteral("PLC and Expansions")), own));
    QCOMPARE(project->projectTree()->mainDeviceCode, own);
    QVERIFY(ShellHost::waitUntilEvaluated(project));
    const ProjectState after = stateOf(*m_host, project);
    const QString changed = differences(before, after);
    QVERIFY2(changed.isEmpty(), qPrintable(changed));
}

void TestShellModelSwap::fbdThereAndBack_data()
{
    cpuRows(false);
}

void TestShellModelSwap::fbdThereAndBack()
{
    // A failed check inside the helper returns only from the helper; nothing may follow this call
    // that relies on its success.
    thereAndBack(false);
}

void TestShellModelSwap::ladderThereAndBack_data()
{
    cpuRows(false);
}

void TestShellModelSwap::ladderThereAndBack()
{
    thereAndBack(true);
}

void TestShellModelSwap::answeredCancel_data()
{
    cpuRows(true);
}

// With unsaved text in the project file's editor the change asks first; Cancel leaves the
// project, the panel, its tabs and the device link as they were.
void TestShellModelSwap::answeredCancel()
{
    QFETCH(int, cpu);
    QFETCH(bool, ladder);
    LumaflwProject *project = newProject(QStringLiteral("cancel%1").arg(++m_made), ladder);
    QVERIFY(project);
    const int own = project->projectTree()->mainDeviceCode;
    // The project's own CPU is known only once the project exists, so the row is skipped here and
    // not left out of the table.
    if (cpu == own)
        QSKIP("the project's own CPU: no change to answer");

    StandInDevice device;
    // The record is zero except for the bytes set below. The project's own CPU code goes in as 16
    // bits, low byte first: 0x0102 would put 0x02 at offset 22 and 0x01 at offset 23. The device
    // thus reports the CPU that the project has.
    QByteArray parameters(ProjectDeviceLink::ParameterRecordSize, '\0');
    qToLittleEndian(quint16(own), reinterpret_cast<uchar *>(parameters.data()) + 22);
    parameters[25] = 18;
    device.files[0] = parameters;
    InterCommunicator *link = project->communicator();
    // Interface, host and port have to be set before connectToDevice(), which uses them.
    link->setComInterface(ComTcp);
    link->tcpcomm()->connection()->host = QStringLiteral("127.0.0.1");
    link->tcpcomm()->connection()->port = device.port();
    link->tcpcomm()->setStopOnlineWaitMs(10);
    link->connectToDevice();
    // Both ends must agree before going on; qWaitFor() keeps handling events meanwhile, for at
    // most ten seconds.
    QVERIFY(QTest::qWaitFor([&] { return link->isConnected() && device.hasClient(); }, 10000));
    // The device's parameters read, the login is settled.
    QVERIFY(QTest::qWaitFor([&] { return project->projectTree()->loggedIn; }, 10000));

    // Built before anything is typed, because a build saves the editors and would leave no unsaved
    // text to ask about.
    const QByteArray image = builtImage(project);
    QVERIFY(!image.isEmpty());
    auto *editor = qobject_cast<Pravane::Internal::ProFileEditor *>(Core::EditorManager::openEditor(project->projectFilePath()));
    QVERIFY(editor);
    // A new cursor stands at the start of the document, so the text becomes the first line. As a
    // comment it marks the document modified without changing what the project builds.
    QTextCursor(editor->editorWidget()->document()).insertText(QStringLiteral("# typed by the user\n"));
    const QString typed = editor->textDocument()->plainText();
    // No build here or in the second state: it would save the typed text. Both images stay empty
    // and compare equal.
    const ProjectState before = stateOf(*m_host, project, false);

    // Drops the prompts recorded while the project was made and built, so the count of one below
    // belongs to this change alone.
    UserPrompt::clearRecorded();
    UserPrompt::setScriptedAnswer(QMessageBox::Cancel);
    QVERIFY(updateCpu(m_host->projectTab(project, QStringLiteral("PLC and Expansions")), cpu));
    QCOMPARE(ShellHost::boxesWith(QStringLiteral("unsaved changes for project file")).size(), 1);
    QCOMPARE(project->projectTree()->mainDeviceCode, own);
    QVERIFY(link->isConnected());
    QVERIFY(device.hasClient());
    QCOMPARE(editor->textDocument()->plainText(), typed);
    // The text alone could also match after a save; the modified flag shows that Cancel did not
    // write it.
    QVERIFY(editor->document()->isModified());
    const ProjectState after = stateOf(*m_host, project, false);
    const QString changed = differences(before, after);
    QVERIFY2(changed.isEmpty(), qPrintable(changed));
    // With the editor's text saved, Build writes the image it wrote before.
    QVERIFY(Core::EditorManager::saveDocument(editor->document()));
    QCOMPARE(builtImage(project), image);
    // The device is a local of this function, so the link is closed while its other end still
    // exists.
    link->disconnectFromdevice();
}

QTEST_MAIN(TestShellModelSwap)
#include "tst_shell_modelswap.moc"
