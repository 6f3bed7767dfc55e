#include "plantfixture.h"

#include "scene/baseitem.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "sceneedit/gateclipboard.h"

#include <coreplugin/documentmodel.h>
#include <coreplugin/messagemanager.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int AndGate = 5;
constexpr const char PeerArgument[] = "--clipboard-peer";

// An X display of its own (Xvfb), set as the one this process and the processes it
// starts use: their clipboard is one, as that of two windows on a desktop.
class OwnDisplay
{
public:
    OwnDisplay()
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        m_server = fork();
        if (m_server == 0) {
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1600x1000x24",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The server writes its display number once it takes connections.
        char number[16] = {};
        ssize_t got = 0;
        while (m_server > 0 && got < ssize_t(sizeof number) - 1) {
            const ssize_t n = read(ready[0], number + got, sizeof number - 1 - got);
            if (n <= 0 || number[got + n - 1] == '\n') {
                got += n > 0 ? n : 0;
                break;
            }
            got += n;
        }
        close(ready[0]);
        if (got <= 0)
            return;
        m_display = QByteArray(":") + QByteArray(number, int(got)).trimmed();
        qputenv("DISPLAY", m_display);
        qputenv("QT_QPA_PLATFORM", "xcb");
        // Neither this process nor its peer needs OpenGL or a session bus, whose
        // libraries would otherwise stay behind at exit.
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }

    ~OwnDisplay()
    {
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
    }

    bool isUp() const { return !m_display.isEmpty(); }

private:
    pid_t m_server = -1;
    QByteArray m_display;
};

// The Output pane's lines while spy listened.
QString written(const QSignalSpy &spy)
{
    QStringList lines;
    for (const QList<QVariant> &message : spy)
        lines.append(message.at(0).toString());
    return lines.join(QLatin1Char('\n'));
}

// A second instance of the IDE, run by this program in its own process on the same
// display: it opens a diagram and takes commands, one a line, answering each with a line.
//   copy N    selects block N and copies it with the Copy command
//   text T    copies the text T, as another program would
//   paste     pastes with the Paste command: "pasted K" items
//   offered   whether the Paste command is offered: "yes" or "no"
//   said      the Output's lines since the last "said", joined by " | "
//   quit
int runPeer(const QString &diagram)
{
    ShellHost host;
    UserPrompt::startRecording();
    Nodewright *editor = host.showDiagram(diagram);
    std::printf(editor ? "ready\n" : "no diagram\n");
    std::fflush(stdout);
    if (!editor)
        return 1;
    // Commands are read as they come, the event loop running between them: the display
    // asks the clipboard's owner for what it holds.
    QSignalSpy output(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    QSocketNotifier commands(0, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        const QByteArray line = input.readLine();
        const QString text = QString::fromLocal8Bit(line).trimmed();
        if (line.isEmpty() || text == QLatin1String("quit")) {
            commands.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        QString answer = QStringLiteral("done");
        if (text.startsWith(QLatin1String("copy "))) {
            editor->scene()->clearSelection();
            if (BaseItem *block = editor->scene()->findBlockItem(0, text.mid(5).toInt(), 0))
                block->setSelected(true);
            Core::EditorManager::activateEditor(editor);
            ShellHost::commandAction("\"Corvanta\".Copy")->trigger();
        } else if (text.startsWith(QLatin1String("text "))) {
            QGuiApplication::clipboard()->setText(text.mid(5));
        } else if (text == QLatin1String("paste")) {
            const int before = editor->scene()->items().size();
            Core::EditorManager::activateEditor(editor);
            ShellHost::commandAction("\"Corvanta\".Paste")->trigger();
            answer = QStringLiteral("pasted %1").arg(editor->scene()->items().size() - before);
        } else if (text == QLatin1String("offered")) {
            Core::EditorManager::activateEditor(editor);
            QAction *paste = ShellHost::commandAction("\"Corvanta\".Paste");
            answer = paste && paste->isEnabled() ? QStringLiteral("yes") : QStringLiteral("no");
        } else if (text == QLatin1String("said")) {
            answer = written(output).replace(QLatin1Char('\n'), QStringLiteral(" | "));
            output.clear();
        }
        std::printf("%s\n", qPrintable(answer));
        std::fflush(stdout);
    });
    const int code = QCoreApplication::exec();
    UserPrompt::stopRecording();
    return code;
}

} // namespace

// The diagram clipboard beside the system clipboard, with a second instance of the IDE
// in another process on the same display.
class TestShellSystemClipboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pasteTakesOnlyWhatWasCopiedLast();

private:
    // Sends the peer a command and returns its answer; empty when it gives none.
    QString ask(const QByteArray &command);
    void clickInto(Nodewright *editor);
    static void keys(int key)
    {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key(key), Qt::ControlModifier);
    }
    static QList<BaseItem *> gates(EditorScene *scene)
    {
        QList<BaseItem *> found;
        for (BaseItem *item : scene->blockItems())
            if (item->blockType() == AndGate)
                found.append(item);
        return found;
    }
    std::unique_ptr<ShellHost> m_host;
    QProcess m_peer;
};

void TestShellSystemClipboard::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    UserPrompt::startRecording();
}

void TestShellSystemClipboard::cleanupTestCase()
{
    if (m_peer.state() != QProcess::NotRunning) {
        m_peer.write("quit\n");
        if (!m_peer.waitForFinished(20000))
            m_peer.kill();
    }
    m_host.reset();
    UserPrompt::stopRecording();
}

QString TestShellSystemClipboard::ask(const QByteArray &command)
{
    m_peer.write(command + '\n');
    // The peer may ask this process for the clipboard while it works: events go on.
    if (!QTest::qWaitFor([this] { return m_peer.canReadLine(); }, 30000))
        return QString();
    return QString::fromLocal8Bit(m_peer.readLine()).trimmed();
}

void TestShellSystemClipboard::clickInto(Nodewright *editor)
{
    m_host->window->resize(1400, 900);
    m_host->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host->window.get()));
    Core::EditorManager::activateEditor(editor);
    m_host->window->activateWindow();
    QApplication::setActiveWindow(m_host->window.get());
    QWidget *viewport = editor->editorWidget()->mainWidget()->view()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTRY_VERIFY(editor->editorWidget()->mainWidget()->view()->hasFocus());
}

// The AND copied with Ctrl+C here; then the second instance copies DI0 of its own
// diagram: Ctrl+V here pastes nothing (no older AND) and says why. Text copied by
// another program since: the same. The AND copied again here: Ctrl+V pastes it, and
// the second instance's Paste pastes nothing of it.
void TestShellSystemClipboard::pasteTakesOnlyWhatWasCopiedLast()
{
    const PlantProject here(*m_host, QStringLiteral("clipboardhere"), {PlantProject::pumpPack()},
                            PlantProject::NotShown);
    QVERIFY(here.project);
    const QString there = m_host->copyProject(QStringLiteral("plant"), QStringLiteral("clipboardthere"));
    Nodewright *editor = ShellHost::openDiagram(here.main);
    QVERIFY(editor);
    EditorScene *scene = editor->scene();
    BaseItem *gate = scene->findBlockItem(0, 10, 0);
    QVERIFY(gate);
    clickInto(editor);
    QGraphicsView *view = editor->editorWidget()->mainWidget()->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->mapFromScene(gate->sceneBoundingRect().center()));
    QCOMPARE(scene->selectedItems(), QList<QGraphicsItem *>{gate});
    keys(Qt::Key_C);

    m_peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_peer.start(QCoreApplication::applicationFilePath(),
                 {QLatin1String(PeerArgument), QFileInfo(there).absolutePath() + QStringLiteral("/main.kvo")});
    QVERIFY(m_peer.waitForStarted());
    QVERIFY(QTest::qWaitFor([this] { return m_peer.canReadLine(); }, 60000));
    QCOMPARE(QString::fromLocal8Bit(m_peer.readLine()).trimmed(), QStringLiteral("ready"));
    // The second instance has copied nothing of its own: its Paste is offered and says
    // why it pastes nothing.
    QCOMPARE(ask("offered"), QStringLiteral("yes"));
    ask("said");
    QCOMPARE(ask("paste"), QStringLiteral("pasted 0"));
    const QString said = ask("said");
    QVERIFY2(said.contains(QStringLiteral(" > Nothing is pasted: the clipboard holds diagram items copied in another "
                                          "window of the IDE, which only that window pastes. Open their diagram in "
                                          "this window and copy them here to paste them here.</")),
             qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral(" | ")), qPrintable(said));
    QCOMPARE(ask("copy 5"), QStringLiteral("done"));

    const int items = scene->items().size();
    QSignalSpy spy(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    clickInto(editor);
    QTest::mouseMove(view->viewport(), QPoint(400, 450));
    keys(Qt::Key_V);
    QCOMPARE(scene->items().size(), items);
    QCOMPARE(gates(scene).size(), 1);
    QVERIFY2(written(spy).contains(QStringLiteral("Nothing is pasted: the clipboard holds diagram items copied in "
                                                  "another window of the IDE since")),
             qPrintable(written(spy)));
    QVERIFY(!editor->document()->isModified());

    QCOMPARE(ask("text pump 3"), QStringLiteral("done"));
    spy.clear();
    clickInto(editor);
    keys(Qt::Key_V);
    QCOMPARE(scene->items().size(), items);
    QVERIFY2(written(spy).contains(QStringLiteral("Nothing is pasted: something else was copied after the diagram "
                                                  "items.")),
             qPrintable(written(spy)));

    clickInto(editor);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->mapFromScene(gate->sceneBoundingRect().center()));
    keys(Qt::Key_C);
    QTest::mouseMove(view->viewport(), QPoint(400, 450));
    keys(Qt::Key_V);
    QCOMPARE(gates(scene).size(), 2);
    QCOMPARE(ask("paste"), QStringLiteral("pasted 0"));
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], PeerArgument) == 0) {
        QApplication app(argc, argv);
        return runPeer(QString::fromLocal8Bit(argv[2]));
    }
    const OwnDisplay display;
    if (!display.isUp()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    QApplication app(argc, argv);
    TestShellSystemClipboard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell_systemclipboard.moc"
