/*
 * Runs file wizards from the host framework and checks what lands on disk, what opens in an editor
 * and which prompts appear. Around each test a new main window and editor factory are registered
 * and prompt recording is switched on. A test then scripts the user's answers, calls runWizard()
 * and compares the files and the recorded prompts. TestFileWizard supplies the file contents in
 * memory, while the framework writes and opens them. The folder m_dir is shared by the tests, so
 * file names used in it must differ.
 */
#include "testeditor.h"

#include <coreplugin/basefilewizard.h>
#include <coreplugin/editormanager.h>
#include <coreplugin/icore.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/mimedatabase.h>
#include <coreplugin/newdialog.h>
#include <coreplugin/standardfilewizard.h>
#include <extensionsystem/pluginmanager.h>
#include <userprompt/userprompt.h>
#include <utils/filewizarddialog.h>

#include <QMessageBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

// Makes one or more files from a folder and a base name, like the diagram wizards.
class TestFileWizard : public Core::StandardFileWizard
{
public:
    // The default category gets a display name unlike its id, which newDialogListsByCategory()
    // looks for in the tree. Another category, such as "F.QtApplications", is shown under its own
    // id.
    TestFileWizard(const char *id, const QString &displayName, const QString &category = QStringLiteral("R.Kvo"))
    {
        setId(Core::Id(id));
        setDisplayName(displayName);
        setCategory(category);
        setDisplayCategory(category == QLatin1String("R.Kvo") ? QStringLiteral("Corvanta") : category);
    }

    // Relative paths of extra files written beside the main one.
    QStringList extraFiles;

protected:
    Core::GeneratedFiles generateFilesFromPath(const QString &path, const QString &name, QString *) const override
    {
        // The suffix is looked up from the MIME type, so initTestCase() must have registered the
        // types first. With them, the name "plant" becomes "plant.kvo".
        Core::GeneratedFile main(buildFileName(path, name, preferredSuffix(QStringLiteral("application/d-editor"))));
        main.setContents(QStringLiteral("<DiagramFile/>\n"));
        // Only the main file asks for an editor; the extra files are just written.
        main.setAttributes(Core::GeneratedFile::OpenEditorAttribute);
        Core::GeneratedFiles files{main};
        for (const QString &extra : extraFiles) {
            // An extra name may include folders: "one/a.txt" ends up in a subfolder "one" of the
            // chosen path.
            Core::GeneratedFile file(QDir(path).filePath(extra));
            file.setContents(QStringLiteral("extra"));
            files.append(file);
        }
        return files;
    }
};

// Qt Test runs init() and cleanup() around each test function, and for data-driven ones around
// each row, so no window or factory carries over from one row to the next.
class TestHostWizards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void buildFileName_data();
    void buildFileName();
    void fileWizardWritesAndOpens();
    void existingFileAsks_data();
    void existingFileAsks();
    void failedWriteLeavesNothing_data();
    void failedWriteLeavesNothing();
    void cancelledDialogWritesNothing();
    void newDialogListsByCategory();

private:
    void answerWizard(const QString &path, const QString &name);

    Core::MainWindow *m_window = nullptr;
    TestEditorFactory *m_factory = nullptr;
    QTemporaryDir m_dir;
};

void TestHostWizards::initTestCase()
{
    // If this check fails, Qt Test runs none of the test functions, which suits them because the
    // wizards need the suffix these types define.
    QString error;
    QVERIFY2(Core::MimeDatabase::addMimeTypes(QStringLiteral(LF_TEST_DATA_DIR "/fixtures/testtypes.xml"), &error),
             qPrintable(error));
}

void TestHostWizards::init()
{
    m_window = new Core::MainWindow;
    Core::ICore::setMainWindow(m_window);
    // The factory is given the same MIME type from which TestFileWizard takes its suffix, so the
    // generated main file has an editor to open in.
    m_factory = new TestEditorFactory(Core::Id("Diagram File"), {QStringLiteral("application/d-editor")});
    ExtensionSystem::PluginManager::addObject(m_factory);
    UserPrompt::startRecording();
}

void TestHostWizards::cleanup()
{
    UserPrompt::stopRecording();
    // The global pointer is cleared before the window is deleted, and the factory leaves the
    // plugin manager before its own deletion, so neither registry is left with a dangling pointer.
    // Qt Test calls this after a failed test too.
    Core::ICore::setMainWindow(nullptr);
    delete m_window;
    ExtensionSystem::PluginManager::removeObject(m_factory);
    delete m_factory;
}

// The host's file dialog is answered with a folder and a name.
void TestHostWizards::answerWizard(const QString &path, const QString &name)
{
    // The handler runs later, inside runWizard(), when this function has returned. It therefore
    // captures copies; references to the arguments could dangle by then.
    UserPrompt::setDialogHandler([path, name](QDialog &dialog) -> int {
        auto *wizard = qobject_cast<Utils::FileWizardDialog *>(&dialog);
        // Rejecting any other dialog, or one that starts in the wrong folder, means no file gets
        // written, so the calling test fails at its file checks.
        if (!wizard || wizard->path() != path)
            return QDialog::Rejected;
        wizard->setFileName(name);
        return QDialog::Accepted;
    });
}

void TestHostWizards::buildFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "/p/q" << "main" << "kvo" << "/p/q/main.kvo";
    // This row and the next guard against doubling: neither "main..kvo" nor "main.kvo.kvo" may
    // come out.
    QTest::newRow("dotted extension") << "/p/q" << "main" << ".kvo" << "/p/q/main.kvo";
    QTest::newRow("already there") << "/p/q" << "main.kvo" << "kvo" << "/p/q/main.kvo";
    QTest::newRow("no extension") << "/p" << "README" << "" << "/p/README";
    // An empty folder must give a bare relative name; "/main.kvopro" would point at the root.
    QTest::newRow("no folder") << "" << "main" << "kvopro" << "main.kvopro";
}

void TestHostWizards::buildFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, base);
    QFETCH(QString, extension);
    QFETCH(QString, expected);
    QCOMPARE(Core::BaseFileWizard::buildFileName(path, base, extension), expected);
}

void TestHostWizards::fileWizardWritesAndOpens()
{
    TestFileWizard wizard("D.Editor", QStringLiteral("Kvo File"));
    answerWizard(m_dir.path(), QStringLiteral("plant"));
    wizard.runWizard(m_dir.path(), m_window, QString(), QVariantMap());
    const QString written = m_dir.filePath(QStringLiteral("plant.kvo"));
    QVERIFY(QFile::exists(written));
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so the comparison is byte for byte and a translated
    // line ending would fail it.
    QCOMPARE(file.readAll(), QByteArray("<DiagramFile/>\n"));
    QVERIFY(Core::EditorManager::currentEditor());
    // QFileInfo compares the files referred to, so a different spelling of the same path still
    // matches.
    QCOMPARE(QFileInfo(Core::EditorManager::currentDocument()->filePath()), QFileInfo(written));
    QVERIFY(UserPrompt::recorded().size() == 1); // the wizard dialog only
}

void TestHostWizards::existingFileAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("keep") << int(QMessageBox::No) << QByteArray("old contents");
    QTest::newRow("overwrite") << int(QMessageBox::Yes) << QByteArray("<DiagramFile/>\n");
}

void TestHostWizards::existingFileAsks()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, expected);
    const QString target = m_dir.filePath(QStringLiteral("exists.kvo"));
    {
        // The inner scope closes the file, which flushes the old contents before the wizard looks
        // at the target.
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old contents");
    }
    TestFileWizard wizard("D.Editor", QStringLiteral("Kvo File"));
    answerWizard(m_dir.path(), QStringLiteral("exists"));
    // The handler covers the wizard dialog; this answer is meant for the overwrite question that
    // follows it.
    UserPrompt::setScriptedAnswer(answer);
    wizard.runWizard(m_dir.path(), m_window, QString(), QVariantMap());
    const QList<UserPrompt::Record> boxes = UserPrompt::recorded();
    // One record is the wizard dialog and the last is the question, which must name the file at
    // stake.
    QCOMPARE(boxes.size(), 2);
    QVERIFY(boxes.last().text.contains(QStringLiteral("exists.kvo")));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
    // Declining must also leave no editor open, so the editor's presence has to follow the answer.
    QCOMPARE(Core::EditorManager::currentEditor() != nullptr, answer == QMessageBox::Yes);
    QFile::remove(target);
}

void TestHostWizards::failedWriteLeavesNothing_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<bool>("readOnlyFolder");
    // A file where a folder should be stops even a privileged user.
    QTest::newRow("file in the way") << "blocker" << false;
    QTest::newRow("read-only folder") << "locked" << true;
}

void TestHostWizards::failedWriteLeavesNothing()
{
    QFETCH(QString, blocker);
    QFETCH(bool, readOnlyFolder);
    QTemporaryDir dir;
    const QString blockerPath = dir.filePath(blocker);
    if (readOnlyFolder) {
        QVERIFY(QDir(dir.path()).mkdir(blocker));
        // Permission bits do not stop every user. The probe finds out whether they hold here,
        // because a wizard that can write into the folder would succeed and the checks below would
        // mean nothing.
        QFile::setPermissions(blockerPath, QFile::ReadOwner | QFile::ExeOwner);
        QFile probe(blockerPath + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("this user writes into read-only folders");
        }
    } else {
        QFile file(blockerPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    TestFileWizard wizard("D.Editor", QStringLiteral("Kvo File"));
    // The blocked file is last in the list. A wizard that writes in order already has main.kvo and
    // one/a.txt on disk when it fails, so the checks below show that both, and the new folder
    // "one", are taken away again.
    wizard.extraFiles = QStringList{QStringLiteral("one/a.txt"), blocker + QStringLiteral("/sub/b.txt")};
    answerWizard(dir.path(), QStringLiteral("main"));
    wizard.runWizard(dir.path(), m_window, QString(), QVariantMap());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("main.kvo"))));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("one"))));
    QVERIFY(!Core::EditorManager::currentEditor());
    // The wizard dialog comes first, then the failure message, which must mention the blocking
    // path.
    QCOMPARE(UserPrompt::recorded().size(), 2);
    QVERIFY(UserPrompt::recorded().last().text.contains(blocker));
    // Gives the owner write permission back before dir goes out of scope and removes its tree.
    QFile::setPermissions(blockerPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestHostWizards::cancelledDialogWritesNothing()
{
    QTemporaryDir dir;
    TestFileWizard wizard("D.Editor", QStringLiteral("Kvo File"));
    // No dialog handler is set in this test; the scripted answer itself turns the wizard dialog
    // down.
    UserPrompt::setScriptedAnswer(QDialog::Rejected);
    wizard.runWizard(dir.path(), m_window, QString(), QVariantMap());
    // Folders are listed along with files, so a stray empty folder would fail the test as well.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(UserPrompt::recorded().size(), 1);
}

void TestHostWizards::newDialogListsByCategory()
{
    // Two diagram wizards share one id; a project wizard sits in its own category.
    TestFileWizard kvo("D.Editor", QStringLiteral("Kvo File"));
    TestFileWizard skvo("D.Editor", QStringLiteral("Skvo File"));
    TestFileWizard project("C.Qt4Gui", QStringLiteral("Corvanta KVO Project"), QStringLiteral("F.QtApplications"));
    project.setWizardKind(Core::IWizard::ProjectWizard);
    for (Core::IWizard *wizard : {static_cast<Core::IWizard *>(&kvo), static_cast<Core::IWizard *>(&skvo),
                                  static_cast<Core::IWizard *>(&project)})
        ExtensionSystem::PluginManager::addObject(wizard);
    {
        Core::NewDialog dialog(m_window);
        QCOMPARE(dialog.objectName(), QStringLiteral("NewDialog"));
        const QList<Core::IWizard *> listed = dialog.listedWizards();
        // The project wizard is registered last but expected first, in line with its category id:
        // "F.QtApplications" sorts before "R.Kvo". Comparing pointers tells kvo and skvo apart
        // even though their ids are equal.
        QCOMPARE(listed, QList<Core::IWizard *>({&project, &kvo, &skvo}));
        auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("WizardTree"));
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("Corvanta"));
        QCOMPARE(tree->topLevelItem(1)->childCount(), 2);

        // The chosen one runs in the given folder.
        UserPrompt::setDialogHandler([&](QDialog &shown) {
            if (auto *newDialog = qobject_cast<Core::NewDialog *>(&shown)) {
                newDialog->selectWizard(&skvo);
                return int(QDialog::Accepted);
            }
            auto *wizard = qobject_cast<Utils::FileWizardDialog *>(&shown);
            if (!wizard)
                return int(QDialog::Rejected);
            wizard->setFileName(QStringLiteral("pack"));
            return int(QDialog::Accepted);
        });
        dialog.runChosenWizard(m_dir.path());
    }
    QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("pack.kvo"))));
    // The wizards are local objects registered by address, so they must be taken out before this
    // function ends.
    for (Core::IWizard *wizard : {static_cast<Core::IWizard *>(&kvo), static_cast<Core::IWizard *>(&skvo),
                                  static_cast<Core::IWizard *>(&project)})
        ExtensionSystem::PluginManager::removeObject(wizard);
}

QTEST_MAIN(TestHostWizards)
#include "tst_host_wizards.moc"
