/*
 * Declares the window that stands between the serial handler, the loaded command definitions and
 * the user. Choosing a device replaces the commands and templates, which the pages and the wizard
 * then use. The on_ slots are connected by their names when the form is set up, so renaming a slot
 * or its widget breaks the link without a compile error.
 */
#pragma once

#include "quillix/commanddefinitions.h"

#include <QFile>
#include <QList>
#include <QMainWindow>
#include <QString>

namespace Ui {
class MainWindow;
}

class About;
class QAction;
class QCompleter;
class QGridLayout;
class QMenu;
class QPushButton;
class QStringListModel;
class SerialDeviceEnumerator;
class SpHandler;

// The serial terminal: port choice, command pages, free-text commands with a
// history, console and log file.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // "Language" of the locale settings: "en" or "tr", anything else is "en".
    static QString interfaceLanguage();

public slots:
    void fillPortsCombobox(const QStringList &list);
    // With write true the text is inserted unchanged, otherwise it becomes a line of its own.
    void writeConsole(const QString &txt, bool write);

protected slots:
    void closeEvent(QCloseEvent *event) override;

protected:
    // Opens a local file with the desktop's handler.
    virtual bool openLocalFile(const QString &path);
    // Reads the commands and templates of a definition file; the wizard is offered
    // while the file has templates.
    void loadDefinitionFile(const QString &path);

private slots:
    void on_portOpen_clicked();
    void on_portClose_clicked();
    void on_action_Exit_triggered();
    void on_sendButton_clicked();
    void on_checkBox_2_clicked(bool checked);
    void on_actionAbout_triggered();
    void on_actionHelp_triggered();
    void on_actionTurkish_triggered();
    void on_actionEnglish_triggered();
    void on_pushButton_wizard_clicked();
    void on_pushButton_ethernet_clicked(bool checked);
    void on_pushButton_gsm_clicked(bool checked);
    void on_pushButton_socketStatus_clicked(bool checked);
    void on_pushButton_plcStatus_clicked(bool checked);
    void on_pushButton_plcTime_clicked(bool checked);
    void on_pushButton_plcLcd_clicked(bool checked);
    void on_pushButton_wifiSets_clicked(bool checked);
    void on_pushButton_canbus_clicked(bool checked);
    void on_pushButton_internalFS_clicked(bool checked);
    void on_pushButton_other_clicked(bool checked);
    void updateCommandListWidget();
    void devChanged();

private:
    void readSettings();
    void writeSettings();
    void changeLanguage(const QString &language);
    void selectPageButton(QPushButton *button);
    void showPage(int index);
    void buildDeviceMenu();
    // The trigger is the clicked action, or null when the selection comes from readSettings().
    void selectDevice(const QString &name, QAction *trigger);
    // The index must be a valid position in the command page table; it is not checked.
    QGridLayout *pageLayout(int index) const;
    QPushButton *pageButton(int index) const;

    Ui::MainWindow *ui;
    SerialDeviceEnumerator *enumerator;
    // Shared single instance, not owned: the destructor disconnects from it but does not delete
    // it.
    SpHandler *handler;
    About *aboutBox;
    QStringList definitionFiles;
    // Searched by name in selectDevice(); filled in step with deviceActions.
    QList<DeviceEntry> deviceEntries;
    QList<QAction *> deviceActions;
    // Parentless menus, deleted by the destructor.
    QList<QMenu *> groupMenus;
    QList<QMenu *> subMenus;
    QList<CommandDefinition> commands;
    QList<CommandTemplate> templates;
    // Open only while logging is switched on.
    QFile logFile;
    bool loggingEnabled = false;
    QString currentDevice;
    // While true, writeSettings() does nothing.
    bool loadingSettings = false;
    QCompleter *completer = nullptr;
    // The sent commands without duplicates or secrets, stored under "Keywords".
    QList<QString> keywords;
    QStringListModel *keywordModel = nullptr;
    QString organisationName;
    QString applicationName;
};
