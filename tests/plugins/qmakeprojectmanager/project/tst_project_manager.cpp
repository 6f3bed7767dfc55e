/*
 * Opens real project files through the manager of a ProjectFixture and checks what projects()
 * lists and which registration signals come. Opening adds a project to the list, and deleting it
 * or passing it to unregisterProject takes it out. The projects are held as raw pointers here, so
 * each test that opens some deletes them itself.
 */
#include "projectfixture.h"

#include <QSignalSpy>

class TestProjectManager : public QObject
{
    Q_OBJECT

private slots:
    void mimeType();
    void folderIsNoProject();
    void oneFileOpenedTwice();
    void notifyChangedVisitsTheCopy();
};

void TestProjectManager::mimeType()
{
    LumaflowManager manager;
    QCOMPARE(manager.mimeType(), QStringLiteral("application/vnd.qt.qmakeprofile"));
}

void TestProjectManager::folderIsNoProject()
{
    ProjectFixture fixture;
    fixture.write(QStringLiteral("folder/inside.txt"));
    QString error;
    QVERIFY(!fixture.manager.openProject(fixture.path(QStringLiteral("folder")), &error));
    QCOMPARE(error, QStringLiteral("Failed opening project '%1': Project is not a file")
                        .arg(fixture.path(QStringLiteral("folder"))));
    // The null error pointer covers a caller that wants no message; a missing file fails like a
    // folder does, and neither leaves an entry in the list.
    QVERIFY(!fixture.manager.openProject(fixture.path(QStringLiteral("missing.kvopro")), nullptr));
    QVERIFY(fixture.manager.projects().isEmpty());
}

void TestProjectManager::oneFileOpenedTwice()
{
    ProjectFixture fixture;
    fixture.write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\n");
    fixture.write(QStringLiteral("p/main.kvo"));
    QSignalSpy registered(&fixture.manager, &LumaflowManager::projectRegistered);
    QSignalSpy unregistered(&fixture.manager, &LumaflowManager::projectUnregistered);
    LumaflwProject *first = fixture.open(QStringLiteral("p/p.kvopro"));
    LumaflwProject *second = fixture.open(QStringLiteral("p/p.kvopro"));
    QVERIFY(first && second && first != second);
    QCOMPARE(registered.count(), 2);
    QCOMPARE(fixture.manager.projects(), QList<LumaflwProject *>({first, second}));
    // Deletion alone must unregister: the signal count goes to 1 and only the second project stays
    // listed.
    delete first;
    QCOMPARE(unregistered.count(), 1);
    QCOMPARE(fixture.manager.projects(), QList<LumaflwProject *>({second}));
    delete second;
    QVERIFY(fixture.manager.projects().isEmpty());
}

void TestProjectManager::notifyChangedVisitsTheCopy()
{
    ProjectFixture fixture;
    const QString file = fixture.write(QStringLiteral("p/p.kvopro"), "KVO_FILES += main.kvo\n");
    fixture.write(QStringLiteral("p/main.kvo"));
    LumaflwProject *first = fixture.open(QStringLiteral("p/p.kvopro"));
    LumaflwProject *second = fixture.open(QStringLiteral("p/p.kvopro"));
    LumaflwProject *third = fixture.open(QStringLiteral("p/p.kvopro"));
    QSignalSpy firstUpdated(first, &LumaflwProject::proFileUpdated);
    QSignalSpy thirdUpdated(third, &LumaflwProject::proFileUpdated);
    // The first project's re-read makes the second one leave: it unregisters, and the
    // third is still visited.
    bool removed = false;
    connect(first, &LumaflwProject::proFileUpdated, this, [&] {
        // The flag limits the removal to the first signal, should the re-read emit it again.
        if (!removed) {
            removed = true;
            fixture.manager.unregisterProject(second);
        }
    });
    fixture.manager.notifyChanged(file);
    QVERIFY(firstUpdated.count() > 0);
    QVERIFY(thirdUpdated.count() > 0);
    // Three were opened and one left during the walk. The second is unregistered but still alive,
    // so it is deleted below with the others.
    QCOMPARE(fixture.manager.projects().size(), 2);
    delete first;
    delete second;
    delete third;
}

QTEST_MAIN(TestProjectManager)
#include "tst_project_manager.moc"
