/*
 * Takes the user from a project file and a target folder to a converted copy of that project. The
 * text slots check each field and store valid input; updateTarget derives the target folder and
 * the diagram list once both are known. The start slot works from these stored values: it copies
 * and patches the project file, copies the database, then hands the diagrams one by one to
 * KvoFileProcessor. The slots starting with "on_" are connected by name in setupUi, so renaming
 * one, or its widget, breaks the link.
 */
#include "graveline/mainwindow.h"

#include "graveline/kvofileprocessor.h"
#include "graveline/progressingdialog.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace {

// Set by tests; none means the desktop's file browser.
MainWindow::FolderOpener &folderOpener()
{
    static MainWindow::FolderOpener opener;
    return opener;
}

// The project database beside a project file: "plant.kvopro" gives "plant.data".
QString databasePath(const QString &projectFile)
{
    // The suffix is matched without its dot, so the dot stays in the part that is kept; any other
    // name gets ".data" added.
    const QString suffix = QStringLiteral("kvopro");
    return projectFile.endsWith(suffix) ? projectFile.left(projectFile.size() - suffix.size()) + QStringLiteral("data")
                                        : projectFile + QStringLiteral(".data");
}

// Replaces the destination with a copy of the source; false when it could not.
bool copyOver(const QString &source, const QString &destination)
{
    // QFile::copy does not overwrite, so an existing destination has to go first.
    if (QFile::exists(destination) && !QFile::remove(destination))
        return false;
    return QFile::copy(source, destination);
}

} // namespace

MainWindow::MainWindow(const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    // Qt needs this call when the resource is linked in from a static library; it runs before
    // setupUi so that the form can already use it.
    Q_INIT_RESOURCE(graveline);
    ui->setupUi(this);
    ui->stackedWidget->setCurrentIndex(0);
    m_lastProjectDir = QDir::homePath();
    m_lastTargetDir = QDir::homePath();
    // An option without a path after it is ignored. setText triggers on_lineEdit_textChanged, so a
    // path given here is checked like a typed one.
    const int at = arguments.indexOf(QStringLiteral("-kvopro"));
    if (at >= 0 && at + 1 < arguments.size())
        ui->lineEdit->setText(arguments.at(at + 1));
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::setFolderOpener(const FolderOpener &opener)
{
    folderOpener() = opener;
}

void MainWindow::showPage(int delta)
{
    // Clamped to the existing pages, so a step past either end stays on the page.
    ui->stackedWidget->setCurrentIndex(qBound(0, ui->stackedWidget->currentIndex() + delta,
                                              ui->stackedWidget->count() - 1));
}

void MainWindow::on_lineEdit_textChanged(const QString &text)
{
    const QFileInfo info(text);
    // The suffix must match in case too: "plant.KVOPRO" is refused. Invalid text only disables the
    // button; the last valid path stays stored.
    const bool valid = !text.isEmpty() && info.isFile() && info.suffix() == QLatin1String("kvopro");
    ui->pushButton_next1->setEnabled(valid);
    if (!valid)
        return;
    m_sourceProjectFile = text;
    // A new source changes where the project goes and what is converted.
    updateTarget();
}

void MainWindow::on_toolButton_browseProFile_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Project File"), m_lastProjectDir,
                                                      tr("Kvo Project (*.kvopro)"));
    if (path.isEmpty())
        return;
    m_lastProjectDir = QFileInfo(path).absolutePath();
    // Setting the text is enough, since the change slot checks and stores the path.
    ui->lineEdit->setText(path);
}

void MainWindow::on_lineEdit_folderPath_textChanged(const QString &text)
{
    // An empty field would name the working directory: it is no target.
    const bool valid = !text.isEmpty() && QFileInfo(text).isDir();
    ui->pushButton_next2->setEnabled(valid);
    if (!valid)
        return;
    m_targetBase = text;
    updateTarget();
}

void MainWindow::updateTarget()
{
    // The fields can become valid in either order, so nothing is derived until both are.
    if (m_targetBase.isEmpty() || m_sourceProjectFile.isEmpty())
        return;
    // The source folder gives the name, not the project file: "/work/plant/main.kvopro" with the
    // base "/out" becomes "/out/plant_STM".
    m_targetFolder = m_targetBase + QDir::separator() + QFileInfo(m_sourceProjectFile).absoluteDir().dirName()
                     + QStringLiteral("_STM");
    listDiagramFiles();
}

void MainWindow::listDiagramFiles()
{
    const QDir folder = QFileInfo(m_sourceProjectFile).absoluteDir();
    // Built anew for the current source, without searching subfolders. The page shows the same
    // list that the start slot converts.
    m_diagramFiles.clear();
    for (const QFileInfo &entry :
         folder.entryInfoList({QStringLiteral("*.kvo")}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        m_diagramFiles.append(entry.absoluteFilePath());
    ui->listWidget->clear();
    ui->listWidget->addItems(m_diagramFiles);
}

void MainWindow::on_toolButton_browseFolder_clicked()
{
    const QString path = QFileDialog::getExistingDirectory(this, tr("Select Directory"), m_lastTargetDir,
                                                           QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (path.isEmpty())
        return;
    m_lastTargetDir = path;
    ui->lineEdit_folderPath->setText(path);
}

void MainWindow::on_pushButton_next1_clicked()
{
    showPage(1);
}

void MainWindow::on_pushButton_next2_clicked()
{
    showPage(1);
}

void MainWindow::on_pushButton_back_clicked()
{
    showPage(-1);
}

void MainWindow::on_pushButton_back_2_clicked()
{
    showPage(-1);
}

void MainWindow::on_pushButton_back_3_clicked()
{
    showPage(-1);
}

void MainWindow::on_pushButton_cancel1_clicked()
{
    emit finished(0);
}

void MainWindow::on_pushButton_cancel2_clicked()
{
    emit finished(0);
}

void MainWindow::on_pushButton_cancel_3_clicked()
{
    emit finished(0);
}

void MainWindow::on_pushButton_exit_clicked()
{
    emit finished(0);
}

void MainWindow::on_pushButton_start_clicked()
{
    // show() does not block, so the work below runs while the dialog is up; the dialog goes when
    // this method returns.
    ProgressingDialog dialog;
    dialog.show();
    const int count = m_diagramFiles.size();
    // Integer division: 3 diagrams give steps of 33 and a last value of 99. The check avoids
    // dividing by zero when the folder has no diagrams.
    const int step = count > 0 ? 100 / count : 0;
    int progress = 0;
    dialog.setValue(progress);
    m_progressValues.clear();

    int failures = 0;
    QString failed;
    // A failure is noted and the run goes on, so one bad file does not keep the others from being
    // converted.
    auto fail = [&](const QString &line) {
        ++failures;
        failed += line + QLatin1Char('\n');
    };

    // mkdir creates a single level, which is enough because the base folder was checked when it
    // was entered.
    if (!QFileInfo(m_targetFolder).isDir())
        QDir().mkdir(m_targetFolder);

    const QString projectCopy = m_targetFolder + QDir::separator() + QFileInfo(m_sourceProjectFile).fileName();
    if (QFile::exists(m_sourceProjectFile)) {
        // The copy has to exist before it is patched; the patch works on the copy's path, so the
        // source keeps its text.
        if (!copyOver(m_sourceProjectFile, projectCopy) || !patchProjectFile(projectCopy))
            fail(tr("Could not copy %1").arg(m_sourceProjectFile));
    }
    const QString database = databasePath(m_sourceProjectFile);
    if (QFile::exists(database) && !copyOver(database, databasePath(projectCopy)))
        fail(tr("Could not copy %1").arg(database));

    for (const QString &path : qAsConst(m_diagramFiles)) {
        // The source diagram is only read.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)
            || !KvoFileProcessor::convertFile(file.readAll(),
                                              m_targetFolder + QLatin1Char('/') + QFileInfo(path).fileName()))
            fail(path);
        progress += step;
        dialog.setValue(progress);
        m_progressValues.append(progress);
        // Let the dialog repaint; no fixed wait per file.
        QCoreApplication::processEvents();
    }

    ui->label_result->setText(failures ? tr("Some files couldn't be converted :%1").arg(failed)
                                       : tr("All files converted succesfully..."));
    showPage(1);
}

bool MainWindow::patchProjectFile(const QString &path)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(source.readAll());
    // Closed before the commit below replaces this file, because Windows may refuse to replace a
    // file that is open.
    source.close();
    text.replace(QStringLiteral("CFIRE"), QStringLiteral("ARM"));
    // The copy itself is patched; the old text stays until the new one is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    // A short write drops the temporary file, so the copy keeps its old text and the caller
    // reports a failure.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void MainWindow::on_pushButton_newConversion_clicked()
{
    ui->stackedWidget->setCurrentIndex(0);
    // Clearing the fields does not reset the stored paths, because the text slots return early on
    // empty text; hence the explicit clearing below.
    ui->lineEdit->clear();
    ui->lineEdit_folderPath->clear();
    ui->listWidget->clear();
    // Nothing of the last conversion is carried into the next.
    m_sourceProjectFile.clear();
    m_diagramFiles.clear();
    m_targetBase.clear();
    m_targetFolder.clear();
}

void MainWindow::on_pushButton_openFolder_clicked()
{
    if (folderOpener())
        folderOpener()(m_targetFolder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_targetFolder));
}
