#include "shellfixture.h"

#include <coreplugin/actioncontainer.h>
#include <coreplugin/ieditorfactory.h>
#include <coreplugin/mimedatabase.h>
#include <coreplugin/modemanager.h>

#include <QMenu>

// The plug-in's registrations with the host.
class TestShellPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void mimeTypes_data();
    void mimeTypes();
    void editorFactoryRegistered();
    void commandsAndMenus();
    void actionsWithoutProject_data();
    void actionsWithoutProject();
    void instanceFollowsTheObject();
    void failingMimeRegistrationStopsInitialize();

private:
    std::unique_ptr<ShellHost> m_host;
};

void TestShellPlugin::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
}

void TestShellPlugin::cleanupTestCase()
{
    m_host.reset();
}

void TestShellPlugin::mimeTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QStringList>("globs");
    QTest::addColumn<QStringList>("parents");
    QTest::newRow("diagram") << "application/d-editor" << "Diagram file" << QStringList{"*.kvo"}
                             << QStringList{"application/xml"};
    QTest::newRow("packet") << "application/d-seditor" << "Diagram packet file" << QStringList{"*.skvo"}
                            << QStringList{"application/xml"};
    QTest::newRow("text") << "text/plain" << "Plain text document" << QStringList{"*.txt"}
                          << QStringList{"application/octet-stream"};
    QTest::newRow("xml") << "application/xml" << "XML document"
                         << QStringList{"*.xml", "*.xsl", "*.xslt", "*.xbl"} << QStringList{"text/plain"};
}

void TestShellPlugin::mimeTypes()
{
    QFETCH(QString, type);
    QFETCH(QString, comment);
    QFETCH(QStringList, globs);
    QFETCH(QStringList, parents);
    const Core::MimeType mime = Core::MimeDatabase::findByType(type);
    QVERIFY(!mime.isNull());
    QCOMPARE(mime.comment(), comment);
    for (const QString &glob : globs)
        QVERIFY2(mime.globPatterns().contains(glob), qPrintable(glob));
    QCOMPARE(mime.subClassesOf(), parents);
    if (type == QLatin1String("application/xml"))
        QVERIFY(mime.aliases().contains(QStringLiteral("text/xml")));
    // The glob finds the type.
    QCOMPARE(Core::MimeDatabase::findByFile(QFileInfo(QStringLiteral("a") + globs.first().mid(1))).type(), type);
}

void TestShellPlugin::editorFactoryRegistered()
{
    const QList<Core::IEditorFactory *> factories = Core::EditorManager::editorFactories(QStringLiteral("x/main.kvo"));
    QVERIFY(!factories.isEmpty());
    Core::IEditorFactory *factory = factories.first();
    QCOMPARE(factory->id(), Core::Id("Diagram File"));
    QCOMPARE(factory->displayName(), QStringLiteral("Diagram Editor"));
    QCOMPARE(factory->mimeTypes(), (QStringList{"application/d-editor", "application/d-seditor"}));
    QCOMPARE(Core::EditorManager::editorFactories(QStringLiteral("x/pack.skvo")).value(0), factory);
}

void TestShellPlugin::commandsAndMenus()
{
    Core::Command *print = Core::ActionManager::command(Core::Id("\"Corvanta\".Print"));
    QVERIFY(print);
    QVERIFY(print->context().contains(Core::Id("Nodewright Context")));

    const QList<QAction *> tools = Core::ActionManager::actionContainer(Core::Id("\"Corvanta\".Menu.Tools"))
                                       ->menu()->actions();
    QVERIFY(tools.size() >= 2);
    QCOMPARE(tools.at(tools.size() - 2), ShellHost::commandAction("Halvorix.ProjectInfo"));
    QCOMPARE(tools.last(), ShellHost::commandAction("Halvorix.FixProject"));
    QCOMPARE(tools.at(tools.size() - 2)->text(), QStringLiteral("S&how Project Info"));
    QCOMPARE(tools.last()->text(), QStringLiteral("F&ix Broken File"));
    const QList<QAction *> help = Core::ActionManager::actionContainer(Core::Id("\"Corvanta\".Menu.Help"))
                                      ->menu()->actions();
    QCOMPARE(help.last(), ShellHost::commandAction("Halvorix.Help"));
    QCOMPARE(help.last()->text(), QStringLiteral("&Programming Manual"));
    QVERIFY(help.last()->isEnabled());
}

void TestShellPlugin::actionsWithoutProject_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("connect") << "Connect/Disconnect Device";
    QTest::newRow("send binary") << "Send Binary to Device";
    QTest::newRow("run") << "ProjectExplorer.Run";
    QTest::newRow("project info") << "Halvorix.ProjectInfo";
    QTest::newRow("fix") << "Halvorix.FixProject";
}

void TestShellPlugin::actionsWithoutProject()
{
    QFETCH(QString, name);
    QAction *action = ShellHost::commandAction(name.toUtf8().constData());
    if (!action)
        for (QAction *candidate : m_host->plugin->findChildren<QAction *>())
            if (candidate->text() == name)
                action = candidate;
    QVERIFY2(action, qPrintable(name));
    QVERIFY(!ProjectExplorer::SessionManager::startupProject());
    QVERIFY(!action->isEnabled());
    if (name == QLatin1String("Connect/Disconnect Device")) {
        QCOMPARE(action->property("heading").toString(), QStringLiteral("Disconnected"));
        QVERIFY(action->property("titledAction").toBool());
    }
}

void TestShellPlugin::failingMimeRegistrationStopsInitialize()
{
    const QString broken = m_host->write(QStringLiteral("broken.xml"), "<mime-info><mime-type");
    NodewrightPlugin::setMimeTypeFiles({broken});
    // A second plug-in object in the same host: nothing after the registration happens.
    auto second = std::make_unique<NodewrightPlugin>();
    QString error;
    QVERIFY(!second->initialize({}, &error));
    QVERIFY2(error.contains(QStringLiteral("broken.xml")), qPrintable(error));
    QVERIFY(second->findChildren<QAction *>().isEmpty());
    NodewrightPlugin::setMimeTypeFiles(
        {QStringLiteral(":/Nodewright.mimetypes.xml"), QStringLiteral(":/TextEditor.mimetypes.xml")});
}

void TestShellPlugin::instanceFollowsTheObject()
{
    QCOMPARE(NodewrightPlugin::instance(), m_host->plugin.get());
    QVERIFY(NodewrightPlugin::instance()->clock());
    QVERIFY(!NodewrightPlugin::instance()->clock()->isSingleShot());
}

QTEST_MAIN(TestShellPlugin)
#include "tst_shell_plugin.moc"
