#pragma once

#include <QMainWindow>
#include <QStringList>

#include <functional>

namespace Ui {
class MainWindow;
}

// The conversion wizard: source project file, target folder, the diagrams to
// convert, and the result. A new "<source folder>_STM" project is built in the
// target folder; the source project is only read.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // arguments: the program's; "-kvopro" followed by a path fills the source field.
    explicit MainWindow(const QStringList &arguments, QWidget *parent = nullptr);
    ~MainWindow() override;

    QString sourceProjectFile() const { return m_sourceProjectFile; }
    QStringList diagramFiles() const { return m_diagramFiles; }
    QString targetFolder() const { return m_targetFolder; }
    // The progress values shown during the last conversion.
    QList<int> progressValues() const { return m_progressValues; }

    // How "Open Folder" shows a folder; none (the default) is the desktop's file browser.
    using FolderOpener = std::function<void(const QString &)>;
    static void setFolderOpener(const FolderOpener &opener);

signals:
    // "Cancel" and "Exit": the program ends with this code.
    void finished(int exitCode);

private slots:
    void on_lineEdit_textChanged(const QString &text);
    void on_toolButton_browseProFile_clicked();
    void on_lineEdit_folderPath_textChanged(const QString &text);
    void on_toolButton_browseFolder_clicked();
    void on_pushButton_next1_clicked();
    void on_pushButton_next2_clicked();
    void on_pushButton_back_clicked();
    void on_pushButton_back_2_clicked();
    void on_pushButton_back_3_clicked();
    void on_pushButton_cancel1_clicked();
    void on_pushButton_cancel2_clicked();
    void on_pushButton_cancel_3_clicked();
    void on_pushButton_exit_clicked();
    void on_pushButton_start_clicked();
    void on_pushButton_newConversion_clicked();
    void on_pushButton_openFolder_clicked();

private:
    void showPage(int delta);
    void updateTarget();
    void listDiagramFiles();
    static bool patchProjectFile(const QString &path);

    Ui::MainWindow *ui;
    QString m_sourceProjectFile;
    QStringList m_diagramFiles;
    QString m_targetBase;
    QString m_targetFolder;
    QString m_lastProjectDir;
    QString m_lastTargetDir;
    QList<int> m_progressValues;
};
