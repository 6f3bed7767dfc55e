/*
 * Checks the project settings panels against a table of expected values, from descriptor to
 * finished tab. One test looks up a descriptor by id, builds a factory from it, and has that
 * factory make a panel first without a project and then with one opened from a fixture file. The
 * other test registers a factory per descriptor with the plug-in manager, so that a project window
 * finds them there and builds its tabs. Both work on what ProjectPanelFactory::descriptors()
 * returns, the first ignoring its order, the second relying on the order being different from that
 * of the tabs.
 */
#include "projectfixture.h"

#include "project/projectpanelfactory.h"

#include <extensionsystem/pluginmanager.h>
#include <projectexplorer/projectwindow.h>
#include <projectexplorer/propertiespanel.h>

#include <QTabWidget>

using ProjectExplorer::Internal::ProjectPanelDescriptor;
using ProjectExplorer::Internal::ProjectPanelFactory;

class TestProjectPanels : public QObject
{
    Q_OBJECT

private slots:
    void factoryMatchesItsRow_data();
    void factoryMatchesItsRow();
    void tabsFollowPriority();
};

// The name column is what the factory reports, the heading column what the finished panel reports.
// They are kept apart because they differ in some rows: "blocks" has the name "Block Properties"
// but the heading "BlockPropertyTable".
void TestProjectPanels::factoryMatchesItsRow_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("priority");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("form");
    QTest::newRow("connection") << "ProjectExplorer.DeviceConfigurationPanel" << "Device Configuration" << 81
                                << "Device Configuration" << ":/projectexplorer/images/unconfigured.png"
                                << "ConnectionForm";
    QTest::newRow("rail") << "ProjectExplorer.DeviceConfPanel" << "PLC and Expansions" << 82 << "PLC and Expansions"
                          << ":/projectexplorer/images/unconfigured.png" << "DeviceConfigForm";
    QTest::newRow("strings") << "ProjectExplorer.StringTablePanel" << "String Table" << 83 << "String Table"
                             << ":/qmakeprojectmanager/images/table.png" << "StrTable";
    QTest::newRow("blocks") << "ProjectExplorer.BlockPropertyTable" << "Block Properties" << 84 << "BlockPropertyTable"
                            << ":/qmakeprojectmanager/images/table.png" << "ExportTags";
    QTest::newRow("variables") << "ProjectExplorer.VariableAddressTable" << "Variable Addresses" << 85
                               << "VarAddressTablePanel" << ":/qmakeprojectmanager/images/table.png"
                               << "VarAddressTableForm";
    // The form column is compared with the class name from the meta-object, which includes
    // namespaces, so this row needs the qualified name where the others have a bare one.
    QTest::newRow("display") << "ProjectExplorer.DiagramDisplayPanel" << "Display Options" << 86 << "Display Options"
                             << ":/projectexplorer/images/ProjectDependencies.png" << "ProjectExplorer::Internal::dOptions";
    QTest::newRow("iec61850") << "ProjectExplorer.Iec61850Table" << "IEC61850" << 87 << "Iec61850TablePanel"
                              << ":/qmakeprojectmanager/images/table.png" << "Iec61850TableForm";
    QTest::newRow("dnp3") << "ProjectExplorer.Dnp3MasterTable" << "Dnp3 Master" << 88 << "Dnp3MasterTablePanel"
                          << ":/qmakeprojectmanager/images/table.png" << "Dnp3MasterTableForm";
    QTest::newRow("iec103") << "ProjectExplorer.IEC103MasterTable" << "IEC103 Master" << 89 << "IEC103MasterTablePanel"
                            << ":/qmakeprojectmanager/images/table.png" << "IEC103MasterTableForm";
}

void TestProjectPanels::factoryMatchesItsRow()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(int, priority);
    QFETCH(QString, heading);
    QFETCH(QString, icon);
    QFETCH(QString, form);
    const QList<ProjectPanelDescriptor> descriptors = ProjectPanelFactory::descriptors();
    // Found by id rather than by position, so reordering the descriptors does not break this test;
    // a changed id does.
    const auto row = std::find_if(descriptors.cbegin(), descriptors.cend(),
                                  [&](const ProjectPanelDescriptor &d) { return id == QLatin1String(d.id); });
    // Ends the test before the end iterator could be dereferenced below.
    QVERIFY(row != descriptors.cend());
    QCOMPARE(QString::fromLatin1(row->icon), icon);
    ProjectPanelFactory factory(*row);
    QCOMPARE(factory.id(), id);
    QCOMPARE(factory.displayName(), name);
    QCOMPARE(factory.priority(), priority);
    QVERIFY(factory.supports(nullptr));

    // For no project of ours the form is built and stays idle.
    std::unique_ptr<ProjectExplorer::PropertiesPanel> idle(factory.createPanel(nullptr));
    QCOMPARE(idle->displayName(), heading);
    // The cast gives null for a widget of another type, and the check after it stops the test
    // before form() is called on that.
    auto *idleWidget = qobject_cast<ProjectExplorer::Internal::ProjectPanelWidget *>(idle->widget());
    QVERIFY(idleWidget && idleWidget->form());
    QCOMPARE(idleWidget->form()->metaObject()->className(), qPrintable(form));

    // For a project it works on that project.
    ProjectFixture fixture;
    fixture.write(QStringLiteral("p/p.kvopro"), "TEMPLATE = app\nMAIN_DEVICE = LFC-1610.E\n");
    // Declared after the fixture, so the project is destroyed before the fixture whose file it was
    // opened from.
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    std::unique_ptr<ProjectExplorer::PropertiesPanel> panel(factory.createPanel(project.get()));
    auto *projectWidget = qobject_cast<ProjectExplorer::Internal::ProjectPanelWidget *>(panel->widget());
    QVERIFY(projectWidget && projectWidget->form());
    QWidget *projectForm = projectWidget->form();
    QCOMPARE(projectForm->metaObject()->className(), qPrintable(form));
    QVERIFY(projectForm->isEnabled());
    // The panel goes while its project is still alive; a form that touches the project in its
    // destructor still finds it.
    panel.reset();
}

// Compares the tab texts with a fixed list. Priorities 81 to 89 of the rows above give the first
// nine tabs, in that order.
void TestProjectPanels::tabsFollowPriority()
{
    // Registered in the plug-in's order, shown by priority.
    QList<ProjectPanelFactory *> factories;
    for (const ProjectPanelDescriptor &descriptor : ProjectPanelFactory::descriptors()) {
        factories.append(new ProjectPanelFactory(descriptor));
        // The pool is given a plain pointer and the test stays the owner, which is why the loop at
        // the end both removes and deletes.
        ExtensionSystem::PluginManager::addObject(factories.last());
    }
    // Guards the point of the test: the first factory registered has priority 86, yet its tab
    // "Display Options" is expected sixth, after 81 to 85. If registration already followed
    // priority, the tab check would prove nothing about sorting.
    QCOMPARE(factories.first()->priority(), 86);
    ProjectFixture fixture;
    fixture.write(QStringLiteral("p/p.kvopro"), "TEMPLATE = app\nMAIN_DEVICE = LFC-1610.E\n");
    std::unique_ptr<LumaflwProject> project(fixture.open(QStringLiteral("p/p.kvopro")));
    {
        // The window has a scope of its own so that it and its panels are gone before the
        // factories are deleted below.
        ProjectExplorer::Internal::ProjectWindow window;
        window.setCurrentProject(project.get());
        // Compared character by character, including the two blanks in "MQTT  Table".
        const QStringList tabs{"Device Configuration", "PLC and Expansions", "String Table", "Block Properties",
                               "Variable Addresses", "Display Options", "IEC61850", "Dnp3 Master",
                               "IEC103 Master", "MQTT  Table", "Time Sync Order", "MOD-C", "Ain Config", "Rtd Config",
                               "REST Table"};
        // The count comes first: a missing or additional tab ends the test here, before the texts
        // are compared by index.
        QCOMPARE(window.tabs()->count(), tabs.size());
        for (int i = 0; i < tabs.size(); ++i)
            QCOMPARE(window.tabs()->tabText(i), tabs.at(i));
    }
    // Each factory leaves the pool before it is deleted, so the pool does not hold a dangling
    // pointer.
    for (ProjectPanelFactory *factory : factories) {
        ExtensionSystem::PluginManager::removeObject(factory);
        delete factory;
    }
}

QTEST_MAIN(TestProjectPanels)
#include "tst_project_panels.moc"
