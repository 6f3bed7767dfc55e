/*
 * Loads the real plug-ins once in initTestCase() and checks their load order, metadata and end.
 * The test functions share the state of the static plug-in manager and run in the order they are
 * declared. The shutdown test therefore has to stay last, as the others need running plug-ins.
 */
#include <extensionsystem/iplugin.h>
#include <extensionsystem/pluginmanager.h>

#include <QtTest>

using ExtensionSystem::PluginManager;
using ExtensionSystem::PluginSpec;

// Loads the system's own plug-ins from the build's plug-in folder, as the host does.
class TestHostStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bothPluginsRun();
    void metadata_data();
    void metadata();
    void shutdownDeletesBoth();
};

void TestHostStartup::initTestCase()
{
    // The folder has to be set before loading, which searches it for plug-ins.
    PluginManager::setPluginPaths({QStringLiteral(LUMAFLOW_PLUGIN_DIR)});
    PluginManager::loadPlugins();
}

void TestHostStartup::bothPluginsRun()
{
    // Joins the errors into the failure message, so a plug-in that did not load says why.
    QVERIFY2(PluginManager::loadErrors().isEmpty(), qPrintable(PluginManager::loadErrors().join(QLatin1Char('\n'))));
    QStringList running;
    for (PluginSpec *spec : PluginManager::loadQueue()) {
        // A spec also exists for a plug-in that failed, so both the state and the instance are
        // checked before the name counts.
        if (spec->state() == PluginSpec::Running && spec->plugin())
            running.append(spec->name());
    }
    // The file names sort the other way round: the dependency decides.
    QCOMPARE(running, QStringList({QStringLiteral("Pravane"), QStringLiteral("Nodewright")}));
    PluginSpec *nodewright = PluginManager::specForPlugin(QStringLiteral("Nodewright"));
    QVERIFY(nodewright);
    // Compares pointers: the dependency must be resolved to the very spec that the manager hands
    // out by name.
    QCOMPARE(nodewright->dependencySpecs(),
             QList<PluginSpec *>({PluginManager::specForPlugin(QStringLiteral("Pravane"))}));
}

void TestHostStartup::metadata_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("description");
    QTest::newRow("Pravane") << "Pravane" << "Build Systems"
                             << "Provides project type for Qt/QMake .pro files and tools.";
    QTest::newRow("Nodewright") << "Nodewright" << "Lumaflow" << "Diagram Editoru.";
}

void TestHostStartup::metadata()
{
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(QString, description);
    PluginSpec *spec = PluginManager::specForPlugin(name);
    QVERIFY(spec);
    QCOMPARE(spec->category(), category);
    QCOMPARE(spec->description(), description);
    // Just needs to be filled in; the category and description must match to the letter.
    QVERIFY(!spec->url().isEmpty());
    QCOMPARE(spec->vendor(), QStringLiteral("Corvanta"));
}

void TestHostStartup::shutdownDeletesBoth()
{
    PluginManager::shutdown();
    for (const QString &name : {QStringLiteral("Pravane"), QStringLiteral("Nodewright")}) {
        PluginSpec *spec = PluginManager::specForPlugin(name);
        QVERIFY(spec);
        // A spec outlives its plug-in: after shutdown it can still be looked up by name, but holds
        // no instance.
        QCOMPARE(spec->state(), PluginSpec::Deleted);
        QVERIFY(!spec->plugin());
    }
}

QTEST_MAIN(TestHostStartup)
#include "tst_host_startup.moc"
