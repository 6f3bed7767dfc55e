#include "listedplant.h"

#include <coreplugin/documentmodel.h>
#include <coreplugin/messagemanager.h>
#include <texteditor/basetextdocument.h>
#include <texteditor/basetexteditor.h>
#include <utils/filewizarddialog.h>

#include <QComboBox>
#include <QDirIterator>
#include <QInputDialog>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextDocumentFragment>
#include <QTreeWidget>

// Every way the project tree adds, removes, deletes or renames a file, taken while the
// project file has unsaved text in its editor: the question about that text comes before
// anything changes on disk; Cancel leaves the folders and the project as they were, and
// what the Output says is what was done.
class TestShellTreeChanges : public ListedPlantTest
{
    Q_OBJECT
private slots:
    void everyTreeChangeAsksFirst_data();
    void everyTreeChangeAsksFirst();

private:
    // Every file and folder below folder, by its path from there, with its bytes.
    static QMap<QString, QByteArray> snapshot(const QString &folder);
    // The tree's entry for action taken on the node it is asked on, the dialogs it opens
    // answered; false when the entry is not offered.
    bool takeAction(LumaflwProject *project, const QString &action, const QString &folder, const QString &elsewhere);
};

namespace {
// Picks the named wizard in the New dialog, then names the file and its folder.
int newKvoFile(QDialog &dialog, const QString &name, const QString &folder)
{
    if (auto *chooser = dialog.findChild<QTreeWidget *>(QStringLiteral("WizardTree"))) {
        const QList<QTreeWidgetItem *> items = chooser->findItems(QStringLiteral("Kvo File"), Qt::MatchRecursive);
        if (items.isEmpty())
            return int(QDialog::Rejected);
        chooser->setCurrentItem(items.first());
        return int(QDialog::Accepted);
    }
    auto *files = qobject_cast<Utils::FileWizardDialog *>(&dialog);
    if (!files)
        return int(QDialog::Rejected);
    files->setFileName(name);
    files->setPath(folder);
    files->restart();
    files->next();
    return int(QDialog::Accepted);
}
} // namespace

QMap<QString, QByteArray> TestShellTreeChanges::snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The project databases are the projects' own, written as they are read.
        if (it.fileName().contains(QLatin1String(".data")))
            continue;
        files.insert(QDir(folder).relativeFilePath(path), it.fileInfo().isDir() ? QByteArray("<folder>") : ListedPlant::contents(path));
    }
    return files;
}

bool TestShellTreeChanges::takeAction(LumaflwProject *project, const QString &action, const QString &folder,
                                      const QString &elsewhere)
{
    const QString extra = folder + QStringLiteral("/extra.kvo");
    if (action == QLatin1String("Add New")) {
        UserPrompt::setDialogHandler(
            [folder](QDialog &dialog) { return newKvoFile(dialog, QStringLiteral("fresh"), folder); });
        return m_host->treeMenu(project->rootProjectNode(), QStringLiteral("Add New..."));
    }
    if (action.startsWith(QLatin1String("Add Existing Files"))) {
        const QString chosen = action.contains(QLatin1String("outside")) ? elsewhere + QStringLiteral("/page.kvo")
                                                                          : folder + QStringLiteral("/spare.kvo");
        ShellHost::chooseInFileDialogs(chosen);
        return m_host->treeMenu(project->rootProjectNode(), QStringLiteral("Add Existing Files..."));
    }
    if (action.startsWith(QLatin1String("Add Existing Directory"))) {
        UserPrompt::setDialogHandler([elsewhere](QDialog &dialog) {
            auto *files = qobject_cast<QFileDialog *>(&dialog);
            if (!files)
                return int(QDialog::Rejected);
            files->setDirectory(QFileInfo(elsewhere).absolutePath());
            files->selectFile(QFileInfo(elsewhere).fileName());
            return int(QDialog::Accepted);
        });
        return m_host->treeMenu(project->rootProjectNode(), QStringLiteral("Add Existing Directory..."));
    }
    if (action == QLatin1String("Rename")) {
        UserPrompt::setDialogHandler([](QDialog &dialog) {
            auto *input = qobject_cast<QInputDialog *>(&dialog);
            if (!input)
                return int(QDialog::Rejected);
            input->setTextValue(QStringLiteral("renamed.kvo"));
            return int(QDialog::Accepted);
        });
        return m_host->treeMenu(m_host->fileNode(extra), QStringLiteral("Rename..."));
    }
    return m_host->treeMenu(m_host->fileNode(extra),
                            action == QLatin1String("Remove") ? QStringLiteral("Remove File...")
                                                              : QStringLiteral("Delete File..."));
}

void TestShellTreeChanges::everyTreeChangeAsksFirst_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("save");
    // Delete File is offered only for files found below watched folders, which a diagram
    // project has none of: the host's tests take it.
    for (const QString action : {"Add New", "Add Existing Files, in the folder", "Add Existing Files, from outside",
                                 "Add Existing Directory, from outside", "Remove", "Rename"})
        for (const bool save : {true, false})
            QTest::newRow(qPrintable(action + (save ? QStringLiteral(", Save") : QStringLiteral(", Cancel"))))
                << action << save;
}

// The project lists main.kvo and extra.kvo; spare.kvo lies unlisted in its folder, and
// page.kvo, placing the pump pack, in another folder with its lib. The project file has
// unsaved text when a tree entry is taken. The one question about that text comes while
// the folders are as they were. Save: the change is made, the project file holds the
// text and the change, the Output says what was copied, and Build builds without naming
// a missing diagram. Cancel: the folders, the project's files and the editor's text are
// as they were, and the Output says nothing was added.
void TestShellTreeChanges::everyTreeChangeAsksFirst()
{
    QFETCH(QString, action);
    QFETCH(bool, save);
    const QString name = ListedPlant::rowFolder();
    const QString file = ListedPlant::copy(*m_host, name, "KVO_FILES += extra.kvo\n",
                                           {QStringLiteral("extra.kvo"), QStringLiteral("spare.kvo")});
    const QString folder = QFileInfo(file).absolutePath();
    const QString elsewhere = m_host->write(name + QStringLiteral("_elsewhere/page.kvo"),
                                            ShellHost::fixture(QStringLiteral("packs/olderlinks.kvo")))
                                  .section(QLatin1Char('/'), 0, -2);
    m_host->write(name + QStringLiteral("_elsewhere/lib/pump.skvo"), ShellHost::fixture(QStringLiteral("packs/pump.skvo")));
    QPointer<LumaflwProject> project = ShellHost::openProjectFile(file);
    QVERIFY(project);
    QVERIFY(ShellHost::waitUntilEvaluated(project));

    auto *editor = qobject_cast<TextEditor::BaseTextEditor *>(Core::EditorManager::openEditor(file));
    QVERIFY(editor);
    const QString typed = QStringLiteral("# typed by the user\n");
    editor->setCursorPosition(editor->position(TextEditor::BaseTextEditor::EndOfDoc));
    editor->insert(typed);
    QVERIFY(editor->document()->isModified());

    const QMap<QString, QByteArray> before = snapshot(m_host->dir.path());
    const QMap<QString, QByteArray> elsewhereBefore = snapshot(elsewhere);
    const QStringList filesBefore = project->files(ProjectExplorer::Project::AllFiles);
    int asked = 0;
    QMap<QString, QByteArray> whenAsked;
    UserPrompt::clearRecorded();
    UserPrompt::setBoxHandler([&](QMessageBox &box) {
        if (box.text().contains(QStringLiteral("There are unsaved changes for project file"))) {
            ++asked;
            whenAsked = snapshot(m_host->dir.path());
            return int(save ? QMessageBox::Save : QMessageBox::Cancel);
        }
        if (box.text().contains(QStringLiteral("from the project")) || box.text().contains(QStringLiteral("from the disk")))
            return int(QMessageBox::Yes);
        return int(QMessageBox::Ok);
    });
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    QVERIFY(takeAction(project, action, folder, elsewhere));
    UserPrompt::setDialogHandler(nullptr);
    QVERIFY(ShellHost::waitUntilEvaluated(project));

    // Asked once, before anything changed on disk.
    QCOMPARE(asked, 1);
    QCOMPARE(whenAsked, before);
    QStringList said;
    for (const QList<QVariant> &line : qAsConst(written))
        said.append(QTextDocumentFragment::fromHtml(line.value(0).toString()).toPlainText());
    const bool copied = action.contains(QLatin1String("outside"));
    QCOMPARE(said.filter(QStringLiteral("it is added as a copy")).size(), save && copied ? 1 : 0);
    QCOMPARE(said.filter(QStringLiteral("is copied into the project's lib folder")).size(), save && copied ? 1 : 0);

    if (!save) {
        QCOMPARE(snapshot(m_host->dir.path()), before);
        QCOMPARE(project->files(ProjectExplorer::Project::AllFiles), filesBefore);
        QVERIFY(editor->document()->isModified());
        QVERIFY(editor->textDocument()->plainText().endsWith(typed));
    } else {
        const QByteArray text = ListedPlant::contents(file);
        QVERIFY2(text.contains(typed.toUtf8()), text.constData());
        QVERIFY(!editor->document()->isModified());
        const QString extra = folder + QStringLiteral("/extra.kvo");
        QString added;
        if (action == QLatin1String("Add New"))
            added = folder + QStringLiteral("/fresh.kvo");
        else if (action.contains(QLatin1String("in the folder")))
            added = folder + QStringLiteral("/spare.kvo");
        else if (copied)
            added = folder + QStringLiteral("/page.kvo");
        else if (action == QLatin1String("Rename"))
            added = folder + QStringLiteral("/renamed.kvo");
        const QStringList listed = project->kvoFiles();
        if (!added.isEmpty())
            QVERIFY2(listed.contains(added) && QFile::exists(added), qPrintable(listed.join(QLatin1Char(' '))));
        if (copied) {
            QVERIFY(QFile::exists(folder + QStringLiteral("/lib/pump.skvo")));
            // The source stays as it is.
            QCOMPARE(snapshot(elsewhere), elsewhereBefore);
        }
        const bool extraLeaves = action == QLatin1String("Remove") || action == QLatin1String("Delete")
                                 || action == QLatin1String("Rename");
        QCOMPARE(listed.contains(extra), !extraLeaves);
        QCOMPARE(QFile::exists(extra), action != QLatin1String("Delete") && action != QLatin1String("Rename"));
        QCOMPARE(text.contains("extra.kvo"), !extraLeaves);
    }

    // Nothing the project lists is missing: Build builds.
    written.clear();
    QFile::remove(project->projectBinaryPath());
    ProjectExplorer::SessionManager::setStartupProject(project);
    UserPrompt::setBoxHandler([](QMessageBox &box) {
        return int(box.standardButtons() & QMessageBox::Save ? QMessageBox::Save : QMessageBox::Ok);
    });
    ShellHost::commandAction("ProjectExplorer.Build")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(ShellHost::anyWrittenContains(written, QStringLiteral("Output created"))
                                 || ShellHost::anyWrittenContains(written, QStringLiteral("Build failed")),
                             20000);
    QVERIFY(!ShellHost::anyWrittenContains(written, QStringLiteral("cannot be read")));
    QVERIFY(ShellHost::anyWrittenContains(written, QStringLiteral("Output created")));
}

QTEST_MAIN(TestShellTreeChanges)
#include "tst_shell_treechanges.moc"
