/*
 * Copies a small Lumaflow project to a new name and checks what lands on disk, what the user is
 * told and what the source keeps. init() lays out a fresh project folder, opens it with a core and
 * starts recording prompts; each test then drives the core's archiver either with a given path or
 * through a scripted file dialog. The dialog tests judge the outcome by the recorded prompts as
 * well as by the files. The last test stores diagram texts in the project database and reads them
 * back with SQL.
 */
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectarchiver.h"

#include "database/sqliteconnector.h"
#include "userprompt/userprompt.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Creates missing parent folders first, so callers can name nested paths directly; a file already
// there is replaced.
void write(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(contents);
}

// A file that cannot be opened reads as empty, so comparing with non-empty contents also shows
// that the file exists.
QByteArray read(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray fixture(const char *name)
{
    return read(QStringLiteral(LF_TEST_DATA_DIR "/../fixtures/") + QLatin1String(name));
}
} // namespace

// The project press.kvopro in work/press, with its database, image, a diagram and a block pack.
class TestProjectSaveAs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void copiesAndRenames();
    void throughTheDialog_data();
    void throughTheDialog();
    void keptAndUnrenamedFilesAreListed();
    void diagramTextsIntoTheDatabase();

private:
    QString path(const QString &relative) const { return m_dir->filePath(relative); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LumaflwProjectCore> m_core;
};

void TestProjectSaveAs::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
    m_dir = std::make_unique<QTemporaryDir>();
    write(path("work/press/press.kvopro"), "KVO_FILES += main.kvo\n");
    write(path("work/press/press.bin"), "image");
    write(path("work/press/main.kvo"), "<diagram/>");
    write(path("work/press/lib/pump.skvo"), "<pack/>");
    // The core opens the project from disk, so the files above have to exist first.
    m_core = std::make_unique<LumaflwProjectCore>(path("work/press/press.kvopro"));
    UserPrompt::startRecording();
}

void TestProjectSaveAs::cleanup()
{
    UserPrompt::stopRecording();
    // The core works on files inside the temporary folder, so it goes before the folder is
    // deleted.
    m_core.reset();
    m_dir.reset();
}

void TestProjectSaveAs::copiesAndRenames()
{
    QStringList problems;
    QVERIFY(m_core->archiver()->saveProjectAs(path("new/line2.kvopro"), &problems));
    QCOMPARE(problems, QStringList());
    QDir copy(path("new/line2"));
    // The chosen new/line2.kvopro becomes a folder new/line2. Files named after the project take
    // the new name, while main.kvo keeps its own. The listing is not recursive, so lib is checked
    // separately below.
    QCOMPARE(copy.entryList(QDir::Files, QDir::Name), (QStringList{"line2.bin", "line2.data", "line2.kvopro", "main.kvo"}));
    QCOMPARE(read(path("new/line2/line2.kvopro")), QByteArray("KVO_FILES += main.kvo\n"));
    QCOMPARE(read(path("new/line2/lib/pump.skvo")), QByteArray("<pack/>"));
    // The project itself is untouched.
    QVERIFY(QFile::exists(path("work/press/press.kvopro")));
    // init() writes no press.data; the database comes into being through the core, and the copy
    // above holds it as line2.data.
    QVERIFY(QFile::exists(path("work/press/press.data")));
}

void TestProjectSaveAs::throughTheDialog_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("created");

    QTest::newRow("saved") << "new/line2.kvopro" << "Project saved..." << "new/line2/line2.kvopro";
    QTest::newRow("cancelled") << QString() << QString() << QString();
    // Copying the folder into itself would never end.
    QTest::newRow("inside the project") << "work/press/copies/line2.kvopro" << "The project was not copied." << QString();
}

void TestProjectSaveAs::throughTheDialog()
{
    QFETCH(QString, chosen);
    QFETCH(QString, box);
    QFETCH(QString, created);
    // An empty choice stands for a cancelled dialog and must stay empty, because path() would turn
    // it into the temporary folder itself.
    UserPrompt::setScriptedPath(chosen.isEmpty() ? QString() : path(chosen));
    m_core->archiver()->saveProjectAs();
    const QList<UserPrompt::Record> records = UserPrompt::recorded();
    QVERIFY(!records.isEmpty());
    QCOMPARE(records.first().title, QStringLiteral("Save Project As"));
    QCOMPARE(records.first().dialogClass, QStringLiteral("QFileDialog"));
    // After a cancel the dialog is the only record: no message box may follow it.
    if (box.isEmpty()) {
        QCOMPARE(records.size(), 1);
        return;
    }
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).title, QStringLiteral("Lumaflow"));
    QVERIFY2(records.at(1).text.startsWith(box), qPrintable(records.at(1).text));
    // A refused copy must not leave even the target folder behind.
    if (created.isEmpty())
        QVERIFY(!QFile::exists(path("work/press/copies")));
    else
        QVERIFY(QFile::exists(path(created)));
}

void TestProjectSaveAs::keptAndUnrenamedFilesAreListed()
{
    write(path("new/line2/main.kvo"), "<older/>");
    // This file occupies the name press.bin would be renamed to, so the copied image has to keep
    // its old name.
    write(path("new/line2/line2.bin"), "older image");
    UserPrompt::setScriptedPath(path("new/line2.kvopro"));
    m_core->archiver()->saveProjectAs();
    const QList<UserPrompt::Record> records = UserPrompt::recorded();
    QCOMPARE(records.size(), 2);
    const QString text = records.at(1).text;
    QVERIFY2(text.startsWith(QStringLiteral("The project was copied, but not all of its files:")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("main.kvo already exists and was kept")));
    QVERIFY(text.contains(QStringLiteral("press.bin was not renamed")));
    QCOMPARE(read(path("new/line2/main.kvo")), QByteArray("<older/>"));
    // The two clashes do not stop the rest of the copy: the project file still arrives under its
    // new name.
    QVERIFY(QFile::exists(path("new/line2/line2.kvopro")));
}

void TestProjectSaveAs::diagramTextsIntoTheDatabase()
{
    write(path("work/press/main.kvo"), fixture("golden.kvo"));
    write(path("work/press/lines/line2.kvo"), fixture("golden.kvo"));
    m_core->syncProjectData({path("work/press/main.kvo"), path("work/press/lines/line2.kvo")}, {}, nullptr);
    // Saving twice shows that a second save replaces the rows: if it added to them, names would
    // hold four entries instead of two.
    for (int i = 0; i < 2; ++i)
        m_core->archiver()->saveIntoSqliteDb();
    QSqlQuery query(m_core->connector()->database());
    QVERIFY(query.exec(QStringLiteral("SELECT file_name, file_data FROM kvofiles ORDER BY file_name")));
    QStringList names;
    while (query.next()) {
        names.append(query.value(0).toString());
        QVERIFY(query.value(1).toString().contains(QStringLiteral("<DiagramFile>")));
    }
    // Rows carry the bare file name, so lines/line2.kvo is stored as line2.kvo.
    QCOMPARE(names, (QStringList{"line2.kvo", "main.kvo"}));
}

QTEST_MAIN(TestProjectSaveAs)
#include "tst_project_saveas.moc"
