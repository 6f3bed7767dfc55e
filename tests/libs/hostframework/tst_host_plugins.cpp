/*
 * Checks how the plugin manager orders, rejects, starts and shuts down plug-ins, and how its
 * object pool answers queries by type. The plug-ins are loaded once in initTestCase, and later
 * tests read the resulting specs, load errors and call log. That log is a string list in the
 * application's "callLog" property, with entries such as "Alpha:initialize", so plug-ins and test
 * share it without linking to each other. Qt Test runs the slots in the order they are declared,
 * which matters because the last one shuts the manager down.
 */
#include <extensionsystem/iplugin.h>
#include <extensionsystem/pluginmanager.h>

#include <QPointer>
#include <QtTest>

namespace {

class PoolItem : public QObject
{
    Q_OBJECT
};

class SpecialPoolItem : public PoolItem
{
    Q_OBJECT
};

// A plug-in created by the test itself rather than loaded from a library, so the test decides when
// it is deleted.
class InProcessPlugin : public ExtensionSystem::IPlugin
{
    Q_OBJECT
public:
    bool initialize(const QStringList &, QString *) override { return true; }
    void extensionsInitialized() override {}
};

QStringList callLog()
{
    return qApp->property("callLog").toStringList();
}

QStringList stepsOf(const QString &step)
{
    // Returns the plug-in names in the order they logged the step. The colon is part of the match,
    // so "deleted" picks up "Gamma:deleted" but not "Gamma:releasedObjectDeleted".
    QStringList names;
    for (const QString &entry : callLog())
        if (entry.endsWith(QLatin1Char(':') + step))
            names.append(entry.section(QLatin1Char(':'), 0, 0));
    return names;
}

} // namespace

class TestHostPlugins : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadsInDependencyOrder();
    void extensionsInitializedInReverseOrder();
    void skipsPluginsWithMissingDependencies_data();
    void skipsPluginsWithMissingDependencies();
    void skipsFilesThatAreNoPlugins_data();
    void skipsFilesThatAreNoPlugins();
    void readsMetadata();
    void objectPoolQueries();
    void autoReleasedObjectsGoWithThePlugin();
    void shutdownDeletesInReverseOrder();
};

void TestHostPlugins::initTestCase()
{
    // Cleared before loading, because the order tests compare the complete list of names for a
    // step.
    qApp->setProperty("callLog", QStringList());
    ExtensionSystem::PluginManager::setPluginPaths({QStringLiteral(LF_TEST_PLUGIN_DIR)});
    ExtensionSystem::PluginManager::loadPlugins();
}

void TestHostPlugins::loadsInDependencyOrder()
{
    QCOMPARE(stepsOf(QStringLiteral("initialize")),
             QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    QStringList queue;
    // The queue is filtered by state, so a spec that did not reach Running does not disturb the
    // comparison.
    for (ExtensionSystem::PluginSpec *spec : ExtensionSystem::PluginManager::loadQueue())
        if (spec->state() == ExtensionSystem::PluginSpec::Running)
            queue.append(spec->name());
    QCOMPARE(queue, QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
}

void TestHostPlugins::extensionsInitializedInReverseOrder()
{
    QCOMPARE(stepsOf(QStringLiteral("extensionsInitialized")),
             QStringList({QStringLiteral("Gamma"), QStringLiteral("Beta"), QStringLiteral("Alpha")}));
    // Every initialize comes before the first extensionsInitialized.
    const QStringList log = callLog();
    // Both start values lie outside the log. With three initialize entries followed by three
    // extensionsInitialized entries, lastInit ends at 2 and firstExt at 3.
    int lastInit = -1;
    int firstExt = log.size();
    for (int i = 0; i < log.size(); ++i) {
        if (log.at(i).endsWith(QLatin1String(":initialize")))
            lastInit = i;
        // firstExt still equals log.size() until the first match, so later matches cannot move it.
        if (log.at(i).endsWith(QLatin1String(":extensionsInitialized")) && firstExt == log.size())
            firstExt = i;
    }
    QVERIFY(lastInit < firstExt);
}

void TestHostPlugins::skipsPluginsWithMissingDependencies_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing dependency") << "Orphan" << "Missing";
    // Stray's own dependency exists but failed to load, so its error has to name Orphan.
    QTest::newRow("dependency not loaded") << "Stray" << "Orphan";
    QTest::newRow("dependency cycle, first") << "Ouro" << "cycle";
    QTest::newRow("dependency cycle, second") << "Boros" << "cycle";
}

void TestHostPlugins::skipsPluginsWithMissingDependencies()
{
    QFETCH(QString, plugin);
    QFETCH(QString, reason);
    ExtensionSystem::PluginSpec *spec = ExtensionSystem::PluginManager::specForPlugin(plugin);
    QVERIFY(spec);
    // A rejected plug-in keeps its spec, which carries the error, but has no plug-in object and
    // never logged initialize.
    QVERIFY(spec->hasError());
    QVERIFY(!spec->plugin());
    QVERIFY2(spec->errorString().contains(reason), qPrintable(spec->errorString()));
    QVERIFY(!stepsOf(QStringLiteral("initialize")).contains(plugin));
    bool reported = false;
    // One message must hold both the plug-in's name and the reason; two messages with one part
    // each do not count.
    for (const QString &message : ExtensionSystem::PluginManager::loadErrors())
        reported = reported || (message.contains(plugin) && message.contains(reason));
    QVERIFY(reported);
}

void TestHostPlugins::skipsFilesThatAreNoPlugins_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("wrong interface id") << "ff_foreign" << "wrong interface id";
    QTest::newRow("broken metadata") << "gg_nameless" << "broken plug-in metadata";
    QTest::newRow("plain library") << "hh_plain" << "not a plug-in";
    QTest::newRow("garbage file") << "ii_garbage" << "not a plug-in";
}

void TestHostPlugins::skipsFilesThatAreNoPlugins()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    bool reported = false;
    for (const QString &message : ExtensionSystem::PluginManager::loadErrors())
        reported = reported || (message.contains(file) && message.contains(reason));
    QVERIFY2(reported, qPrintable(ExtensionSystem::PluginManager::loadErrors().join(QLatin1Char('\n'))));
    // Unlike a plug-in with a missing dependency, such a file must not leave a spec behind.
    for (ExtensionSystem::PluginSpec *spec : ExtensionSystem::PluginManager::plugins())
        QVERIFY(!spec->filePath().contains(file));
}

void TestHostPlugins::readsMetadata()
{
    ExtensionSystem::PluginSpec *alpha = ExtensionSystem::PluginManager::specForPlugin(QStringLiteral("Alpha"));
    QVERIFY(alpha);
    QCOMPARE(alpha->version(), QStringLiteral("1.0"));
    QCOMPARE(alpha->vendor(), QStringLiteral("Corvanta"));
    ExtensionSystem::PluginSpec *beta = ExtensionSystem::PluginManager::specForPlugin(QStringLiteral("Beta"));
    // This compares pointers, so the dependency must be the very spec that specForPlugin returned
    // for Alpha.
    QCOMPARE(beta->dependencySpecs(), QList<ExtensionSystem::PluginSpec *>({alpha}));
}

void TestHostPlugins::objectPoolQueries()
{
    // Both objects live on the stack, so they are taken out of the pool again before the function
    // returns.
    PoolItem plain;
    SpecialPoolItem special;
    ExtensionSystem::PluginManager::addObject(&plain);
    ExtensionSystem::PluginManager::addObject(&special);
    ExtensionSystem::PluginManager::addObject(&special); // added once only

    QCOMPARE(ExtensionSystem::PluginManager::getObject<SpecialPoolItem>(), &special);
    // A query by base class also finds derived objects: plain and special make 2, although special
    // was added twice.
    QCOMPARE(ExtensionSystem::PluginManager::getObjects<PoolItem>().size(), 2);
    QCOMPARE(ExtensionSystem::PluginManager::getObjects<SpecialPoolItem>().size(), 1);

    QSignalSpy removing(ExtensionSystem::PluginManager::instance(), &ExtensionSystem::PluginManager::aboutToRemoveObject);
    ExtensionSystem::PluginManager::removeObject(&special);
    QCOMPARE(removing.count(), 1);
    // One removal is enough to make special disappear, which shows that the second addObject left
    // no extra entry.
    QVERIFY(!ExtensionSystem::PluginManager::getObject<SpecialPoolItem>());
    QCOMPARE(ExtensionSystem::PluginManager::getObject<PoolItem>(), &plain);
    ExtensionSystem::PluginManager::removeObject(&plain);
    QVERIFY(!ExtensionSystem::PluginManager::getObject<PoolItem>());
}

void TestHostPlugins::autoReleasedObjectsGoWithThePlugin()
{
    auto *plugin = new InProcessPlugin;
    // QPointer turns null when its object is destroyed, so the test can look at it after the
    // plug-in is gone.
    QPointer<QObject> released = new PoolItem;
    plugin->addAutoReleasedObject(released);
    QCOMPARE(ExtensionSystem::PluginManager::getObject<PoolItem>(), released.data());
    delete plugin;
    QVERIFY(released.isNull());
    QVERIFY(!ExtensionSystem::PluginManager::getObject<PoolItem>());
}

void TestHostPlugins::shutdownDeletesInReverseOrder()
{
    // Emptied again so that the log holds nothing but the steps of the shutdown.
    qApp->setProperty("callLog", QStringList());
    ExtensionSystem::PluginManager::shutdown();
    QCOMPARE(stepsOf(QStringLiteral("deleted")),
             QStringList({QStringLiteral("Gamma"), QStringLiteral("Beta"), QStringLiteral("Alpha")}));
    // Auto-released objects go before any plug-in object.
    const QStringList log = callLog();
    // Gamma is the first plug-in deleted and Alpha the last, so Alpha's released object is
    // compared with the earliest plug-in deletion.
    QCOMPARE(log.indexOf(QStringLiteral("Alpha:releasedObjectDeleted")) < log.indexOf(QStringLiteral("Gamma:deleted")), true);
    // indexOf gives -1 for an entry that is absent, which would pass the comparison above; the
    // count makes sure three released objects were logged.
    QCOMPARE(stepsOf(QStringLiteral("releasedObjectDeleted")).size(), 3);
}

QTEST_MAIN(TestHostPlugins)
#include "tst_host_plugins.moc"
