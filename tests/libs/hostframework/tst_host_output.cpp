/*
 * Checks the path of a message from MessageManager to the Output pane, and the menus and modes a
 * new main window starts with. Tests write plain or HTML lines, watch messageWritten with a signal
 * spy and then read the pane's text. Each test has its own window, but the message manager is
 * reached through a static instance that is used across the loss of a window. One test relies on
 * this by calling cleanup() and init() itself.
 */
#include <coreplugin/actioncontainer.h>
#include <coreplugin/actionmanager.h>
#include <coreplugin/icore.h>
#include <coreplugin/imode.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/messagemanager.h>
#include <coreplugin/modemanager.h>
#include <coreplugin/outputpane.h>

#include <QMenu>
#include <QThread>
#include <QMenuBar>
#include <QTextEdit>
#include <QtTest>

class TestHostOutput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void statusLineFormat_data();
    void statusLineFormat();
    void htmlLinesKeepTheirColour();
    void plainTextIsEscaped();
    void writesWithoutWindowAreNotLost();
    void writesFromWorkerThreadsArriveInOrder();
    void menusAndModes();

private:
    Core::MainWindow *m_window = nullptr;
};

void TestHostOutput::init()
{
    m_window = new Core::MainWindow;
    Core::ICore::setMainWindow(m_window);
}

void TestHostOutput::cleanup()
{
    Core::ICore::setMainWindow(nullptr);
    delete m_window;
    m_window = nullptr;
}

void TestHostOutput::statusLineFormat_data()
{
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("information") << "#0000FF" << "Output created at: a.bin"
                                 << "<b><FONT COLOR=#0000FF> > Output created at: a.bin</FONT></b>";
    QTest::newRow("error") << "#FF0000" << "Stopped"
                           << "<b><FONT COLOR=#FF0000> > Stopped</FONT></b>";
    QTest::newRow("warning") << "#CC3300" << "Check" << "<b><FONT COLOR=#CC3300> > Check</FONT></b>";
    // The %1 belongs to the text and must come out unchanged, not be filled in as a placeholder
    // while the line is put together.
    QTest::newRow("usb progress") << "#0B610B" << "%1 sent" << "<b><FONT COLOR=#0B610B> > %1 sent</FONT></b>";
}

void TestHostOutput::statusLineFormat()
{
    QFETCH(QString, color);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Core::MessageManager::statusLine(color, text), expected);
}

// Project files are evaluated on worker threads, which write their messages:
// the lines reach the pane on the GUI thread, in order, none lost.
void TestHostOutput::writesFromWorkerThreadsArriveInOrder()
{
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QThread *worker = QThread::create([] {
        for (int i = 0; i < 50; ++i) {
            // Odd lines go through writeHtml() and even ones through write(), so the order has to
            // hold across both calls.
            if (i % 2)
                Core::MessageManager::writeHtml(QStringLiteral("<i>line %1</i>").arg(i));
            else
                Core::MessageManager::write(QStringLiteral("line %1").arg(i));
        }
    });
    QThread *guiThread = QThread::currentThread();
    bool wrongThread = false;
    // A direct connection runs the lambda in the thread that emits the signal, so the comparison
    // shows where the emission really happened. A queued one would run in the GUI thread and prove
    // nothing.
    const QMetaObject::Connection watch = connect(
        Core::MessageManager::instance(), &Core::MessageManager::messageWritten, this,
        [&wrongThread, guiThread] { wrongThread |= QThread::currentThread() != guiThread; }, Qt::DirectConnection);
    worker->start();
    // The GUI thread is blocked here and handles no events, so lines queued to it arrive later,
    // while QTRY_COMPARE runs the event loop. The worker must have ended before it is deleted.
    QVERIFY(worker->wait(10000));
    delete worker;
    QTRY_COMPARE(written.count(), 50);
    // The lambda holds a reference to a local variable, so it must not stay connected after this
    // function.
    disconnect(watch);
    QVERIFY(!wrongThread);
    for (int i = 0; i < 50; ++i)
        QVERIFY(written.at(i).at(0).toString().contains(QStringLiteral("line %1").arg(i)));
    const QString text = m_window->outputPane()->toPlainText();
    QVERIFY(text.indexOf(QStringLiteral("line 48")) < text.indexOf(QStringLiteral("line 49")));
    QVERIFY(text.contains(QStringLiteral("line 0")));
}

void TestHostOutput::htmlLinesKeepTheirColour()
{
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    const QString line = Core::MessageManager::statusLine(QStringLiteral("#FF0000"), QStringLiteral("Build failed"));
    Core::MessageManager::writeHtml(line, Core::MessageManager::ModeSwitch);
    QCOMPARE(written.count(), 1);
    QCOMPARE(written.first().at(0).toString(), line);
    // ModeSwitch reaches listeners as true in the second argument; the first carries the HTML line
    // unchanged.
    QCOMPARE(written.first().at(1).toBool(), true);
    Core::OutputPane *pane = m_window->outputPane();
    QVERIFY(pane->toPlainText().contains(QStringLiteral("> Build failed")));
    const QString html = pane->toHtml();
    // The pane writes its own HTML from the parsed document, so the test looks for the colour in
    // either case and for a font weight in place of the original tags.
    QVERIFY2(html.contains(QStringLiteral("#ff0000"), Qt::CaseInsensitive), qPrintable(html));
    QVERIFY(html.contains(QStringLiteral("font-weight")));
}

void TestHostOutput::plainTextIsEscaped()
{
    Core::MessageManager::write(QStringLiteral("<b>not bold</b>"));
    // Had the tags been read as markup, the plain text would hold just "not bold".
    QVERIFY(m_window->outputPane()->toPlainText().contains(QStringLiteral("<b>not bold</b>")));
}

void TestHostOutput::writesWithoutWindowAreNotLost()
{
    // Drops the window init() made, so the line is written with no pane to take it. The signal
    // still comes once, and the pane of the next window must show the line. QtTest's own cleanup()
    // then deletes that second window.
    cleanup();
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    Core::MessageManager::write(QStringLiteral("no pane"));
    QCOMPARE(written.count(), 1);
    init();
    QVERIFY(m_window->outputPane()->toPlainText().contains(QStringLiteral("no pane")));
}

void TestHostOutput::menusAndModes()
{
    QStringList titles;
    // The ampersands mark keyboard mnemonics and are not part of the visible title.
    for (QAction *action : m_window->menuBar()->actions())
        titles.append(action->text().remove(QLatin1Char('&')));
    QCOMPARE(titles, QStringList({QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("Tools"),
                                  QStringLiteral("Help")}));
    // Both ways of reaching a menu must give the same QMenu object, not two with equal titles.
    QCOMPARE(Core::ActionManager::actionContainer(Core::Id(Core::Constants::M_TOOLS))->menu(), m_window->toolsMenu());
    QCOMPARE(Core::ActionManager::actionContainer(Core::Id(Core::Constants::M_FILE))->menu(), m_window->fileMenu());

    QStringList modes;
    for (Core::IMode *mode : Core::ModeManager::modes())
        modes.append(mode->displayName());
    QCOMPARE(modes, QStringList({QStringLiteral("Edit"), QStringLiteral("Project")}));
    QCOMPARE(Core::ModeManager::currentMode(), m_window->editMode());
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_PROJECT));
    QCOMPARE(Core::ModeManager::currentMode(), m_window->projectMode());
}

QTEST_MAIN(TestHostOutput)
#include "tst_host_output.moc"

