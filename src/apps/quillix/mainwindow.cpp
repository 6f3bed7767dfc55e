/*
 * Ties the serial handler, the command definitions and the console together in the main window.
 * The constructor connects the handler, builds the device menu and then selects a device, which
 * loads its definitions and fills the command pages with rows. Rows, the free-text line and the
 * wizard send through the handler, and its portMessage signal brings echoes, status and received
 * text back to writeConsole. The command page table links definition levels, page numbers and
 * widget names, so its order matters to several methods.
 */
#include "quillix/mainwindow.h"

#include "quillix/about.h"
#include "quillix/komutwidget.h"
#include "quillix/resources.h"
#include "quillix/secretcommand.h"
#include "quillix/sphandler.h"
#include "quillix/wizarddialog.h"
#include "serialdevice/serialdeviceenumerator.h"
#include "userprompt/userprompt.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QCompleter>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSettings>
#include <QStringListModel>
#include <QUrl>

namespace {

// Links the level named in a definition file to one page of the window. The widget names are built
// from it at run time, so a renamed widget in the form must be renamed here too.
struct CommandPage
{
    // Compared exactly, case included, with the level of a command definition.
    const char *level;
    const char *name;   // suffix of the page, grid layout and button names
    // Source text only: the macro marks it for translation and showPage() translates it when the
    // page is shown.
    const char *title;
};

// In the order of the stacked widget and the button panel.
const CommandPage commandPages[] = {
    {"ETHERNET", "ethernet", QT_TRANSLATE_NOOP("MainWindow", "Ethernet")},
    {"GSM", "gsm", QT_TRANSLATE_NOOP("MainWindow", "GSM")},
    {"SOCKETSTATUS", "socketStatus", QT_TRANSLATE_NOOP("MainWindow", "Socket Status")},
    {"PLCSTATUS", "plcStatus", QT_TRANSLATE_NOOP("MainWindow", "PLC Status")},
    {"PLCTIME", "plcTime", QT_TRANSLATE_NOOP("MainWindow", "PLC Time")},
    {"PLCLCD", "plcLcd", QT_TRANSLATE_NOOP("MainWindow", "PLC LCD")},
    {"WIFI", "wifiSets", QT_TRANSLATE_NOOP("MainWindow", "WiFi Settings")},
    {"CANBUS", "canbus", QT_TRANSLATE_NOOP("MainWindow", "CANBUS")},
    {"INTERNALFS", "internalFS", QT_TRANSLATE_NOOP("MainWindow", "Internal FS")},
    {"OTHER", "other", QT_TRANSLATE_NOOP("MainWindow", "Other")},
};
// Follows the table, so loops over the pages need no change when an entry is added.
constexpr int commandPageCount = int(sizeof commandPages / sizeof commandPages[0]);

const char closedStyle[] = "background-color: rgb(255, 225, 226);";
const char openStyle[] = "background-color: rgb(225, 255, 225);";

// Language settings live in their own store, apart from the window's settings. QSettings cannot be
// copied, so returning it by value relies on the guaranteed copy elision of C++17.
QSettings localeSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("CORVANTA"), QStringLiteral("LocaleSettings"));
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    // Comes before everything that may read a built-in file, such as the form's images or the
    // built-in definitions.
    registerQuillixResources();
    ui->setupUi(this);
    // Both names select the settings store, so they must be set before readSettings() and the
    // keyword lookup below.
    applicationName = QStringLiteral("Quillix");
    organisationName = QStringLiteral("CORVANTA");
    ui->actionAbout->setText(tr("About %1").arg(applicationName));
    ui->actionAbout->setToolTip(tr("About %1").arg(applicationName));
    setWindowTitle(applicationName);

    enumerator = new SerialDeviceEnumerator;
    aboutBox = new About;
    // Connected before the enumerator is enabled, so that no port list it reports is missed.
    connect(enumerator, &SerialDeviceEnumerator::hasChanged, this, &MainWindow::fillPortsCombobox);
    enumerator->setEnabled(true);

    handler = SpHandler::instance();
    connect(handler, &SpHandler::portMessage, this, &MainWindow::writeConsole);

    // Commands stay disabled until on_portOpen_clicked() has an open port.
    ui->cmdGroupBox->setEnabled(false);

    logFile.setFileName(QStringLiteral("log.txt"));
    loggingEnabled = false;
    loadingSettings = false;

    // The menu comes first: readSettings() selects a device by searching the entries that
    // buildDeviceMenu() collects.
    buildDeviceMenu();
    readSettings();

    // QSettings stores this list type through stream operators, which must be registered before
    // the history is read or written.
    qRegisterMetaTypeStreamOperators<QList<QString>>("QList<QString>");

    completer = new QCompleter(this);
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, organisationName, applicationName);
    keywords = settings.value(QStringLiteral("Keywords"), QVariant::fromValue(QList<QString>())).value<QList<QString>>();
    // The model takes the history as it is now; on_sendButton_clicked() later adds to both the
    // model and the list.
    keywordModel = new QStringListModel(QStringList(keywords), completer);
    completer->setModel(keywordModel);
    completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setWrapAround(false);
    ui->customCommand->setCompleter(completer);
}

MainWindow::~MainWindow()
{
    // Closing emits the last console messages, so it runs while the console and the log file still
    // exist. The handler outlives the window, hence the disconnect before the widgets go.
    handler->closePort();
    disconnect(handler, nullptr, this, nullptr);
    logFile.close();
    // The menus were created without a parent and addMenu() takes no ownership, so both lists are
    // deleted here. The device actions are children of the window.
    qDeleteAll(subMenus);
    qDeleteAll(groupMenus);
    delete enumerator;
    delete aboutBox;
    delete ui;
}

QString MainWindow::interfaceLanguage()
{
    // Read afresh on each call, so a changed language applies to the next help or definition file
    // at once, while the installed translation stays until restart. A stored "de" gives "en".
    const QString language = localeSettings().value(QStringLiteral("Other/Language"), QStringLiteral("en")).toString();
    return language == QLatin1String("tr") ? language : QStringLiteral("en");
}

void MainWindow::fillPortsCombobox(const QStringList &list)
{
    // Refilling drops the user's earlier choice. Inserting at 0 reverses the list: COM1, COM2,
    // COM3 ends with COM3 on top and selected.
    ui->portName->clear();
    for (const QString &name : list)
        ui->portName->insertItem(0, name);
    ui->portName->setCurrentIndex(0);
    // An empty list shows a placeholder, and the box is disabled so that it cannot be picked as a
    // port name.
    if (ui->portName->count() == 0) {
        ui->portName->insertItem(0, QStringLiteral("Port Yok"));
        ui->portName->setEnabled(false);
    } else {
        ui->portName->setEnabled(true);
    }
}

void MainWindow::writeConsole(const QString &txt, bool write)
{
    // textCursor() returns a copy, so it must be set back to take effect. Moving to the end first
    // keeps insertPlainText() from writing where the user last clicked.
    QTextCursor cursor = ui->textEdit->textCursor();
    cursor.movePosition(QTextCursor::End);
    ui->textEdit->setTextCursor(cursor);
    // Received pieces are inserted as they are, so a line that arrives in two reads stays one
    // line; status and echo lines start a paragraph of their own.
    if (write)
        ui->textEdit->insertPlainText(txt);
    else
        ui->textEdit->append(txt + QLatin1Char('\n'));
    cursor.movePosition(QTextCursor::End);
    ui->textEdit->setTextCursor(cursor);
    ui->textEdit->verticalScrollBar()->setValue(ui->textEdit->verticalScrollBar()->maximum());

    if (loggingEnabled && logFile.isOpen()) {
        logFile.write((txt + QLatin1Char('\n')).toUtf8());
        // Flushed after each message, so the file can be followed while the terminal runs.
        logFile.flush();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Saves the geometry while the window still has it.
    writeSettings();
    event->accept();
}

bool MainWindow::openLocalFile(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void MainWindow::on_portOpen_clicked()
{
    // A failed open leaves the buttons as they were; the handler has already reported it on the
    // console.
    if (!handler->openPort(ui->portName->currentText(), BAUD115200, DATA_8, PAR_NONE, STOP_1, FLOW_OFF))
        return;
    ui->portOpen->setEnabled(false);
    ui->portClose->setEnabled(true);
    ui->spGroupBox->setStyleSheet(QLatin1String(openStyle));
    ui->cmdGroupBox->setEnabled(true);
}

void MainWindow::on_portClose_clicked()
{
    ui->spGroupBox->setStyleSheet(QLatin1String(closedStyle));
    handler->closePort();
    ui->portOpen->setEnabled(true);
    ui->portClose->setEnabled(false);
    ui->cmdGroupBox->setEnabled(false);
}

void MainWindow::on_action_Exit_triggered()
{
    // Ends the event loop; main() then returns and the window's destructor closes the port and the
    // log.
    QCoreApplication::exit(0);
}

void MainWindow::on_sendButton_clicked()
{
    const QString text = ui->customCommand->text();
    // Sent before the history is looked at, so a repeated command still goes out.
    handler->sendTextCommand(text);
    // Logins and passwords never go into the stored history, nor stay in the line.
    if (SecretCommand::carriesSecret(text)) {
        ui->customCommand->clear();
        return;
    }
    // The comparison is exact: "AT" and "at" become two entries.
    if (keywords.contains(text))
        return;
    // The model serves completion in this session and the stored list serves the next start, so
    // both get the new text.
    keywordModel->insertRows(0, 1);
    keywordModel->setData(keywordModel->index(0), text);
    keywords.append(text);
    QSettings(QSettings::IniFormat, QSettings::UserScope, organisationName, applicationName)
        .setValue(QStringLiteral("Keywords"), QVariant::fromValue(keywords));
}

void MainWindow::on_checkBox_2_clicked(bool checked)
{
    loggingEnabled = checked;
    if (!checked) {
        logFile.close();
        return;
    }
    // The log name is relative, so the file lies in the working directory; the status bar shows
    // the full path to help the user find it.
    const QString path = QFileInfo(logFile.fileName()).absoluteFilePath();
    // Append keeps what earlier sessions logged.
    if (!logFile.open(QIODevice::WriteOnly | QIODevice::Append)) {
        loggingEnabled = false;
        // setChecked() does not emit clicked, so this does not call the slot again.
        ui->checkBox_2->setChecked(false);
        ui->statusBar->showMessage(tr("Log file %1 could not be opened: %2").arg(path, logFile.errorString()), 5000);
        return;
    }
    ui->statusBar->showMessage(tr("Log file written to %1").arg(path), 5000);
}

void MainWindow::on_actionAbout_triggered()
{
    aboutBox->show();
}

void MainWindow::on_actionHelp_triggered()
{
    const QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    QString path = folder + QStringLiteral("/help_%1.chm").arg(interfaceLanguage());
    // Falls back to the Turkish help when the file for the current language, such as help_en.chm,
    // is absent.
    if (!QFileInfo::exists(path))
        path = QCoreApplication::applicationDirPath() + QStringLiteral("/help_tr.chm");
    openLocalFile(path);
}

void MainWindow::on_actionTurkish_triggered()
{
    changeLanguage(QStringLiteral("tr"));
}

void MainWindow::on_actionEnglish_triggered()
{
    changeLanguage(QStringLiteral("en"));
}

void MainWindow::changeLanguage(const QString &language)
{
    // Only stored here: main() installs the translator once at start, and texts already set are
    // not translated again.
    localeSettings().setValue(QStringLiteral("Other/Language"), language);
    QMessageBox::information(this, applicationName, tr("Language update will take effect after restart"), QMessageBox::Ok);
}

void MainWindow::on_pushButton_wizard_clicked()
{
    // The wizard works on the window's own lists through pointers, so they must stay unchanged
    // while it runs.
    WizardDialog wizard(&commands, &templates, handler);
    UserPrompt::exec(wizard);
}

// The numbers index both commandPages and the stacked widget: 6 is the WIFI entry. Reordering
// either one means changing these calls. setupUi() connects the slots by name, so each suffix must
// match its button's object name.
void MainWindow::on_pushButton_ethernet_clicked(bool) { showPage(0); }
void MainWindow::on_pushButton_gsm_clicked(bool) { showPage(1); }
void MainWindow::on_pushButton_socketStatus_clicked(bool) { showPage(2); }
void MainWindow::on_pushButton_plcStatus_clicked(bool) { showPage(3); }
void MainWindow::on_pushButton_plcTime_clicked(bool) { showPage(4); }
void MainWindow::on_pushButton_plcLcd_clicked(bool) { showPage(5); }
void MainWindow::on_pushButton_wifiSets_clicked(bool) { showPage(6); }
void MainWindow::on_pushButton_canbus_clicked(bool) { showPage(7); }
void MainWindow::on_pushButton_internalFS_clicked(bool) { showPage(8); }
void MainWindow::on_pushButton_other_clicked(bool) { showPage(9); }

void MainWindow::showPage(int index)
{
    ui->stackedWidget->setCurrentIndex(index);
    // tr() looks the title up in the "MainWindow" context, the one given in the table.
    ui->label_tabTitle->setText(tr(commandPages[index].title));
    selectPageButton(pageButton(index));
}

void MainWindow::selectPageButton(QPushButton *button)
{
    // Checks one button and clears the others in the panel. A null button, when pageButton() finds
    // none, clears them all.
    const auto buttons = ui->widget_buttonPanel->findChildren<QPushButton *>();
    for (QPushButton *each : buttons)
        each->setChecked(each == button);
}

QGridLayout *MainWindow::pageLayout(int index) const
{
    // Index 2 looks for "gridLayout_socketStatus". The result is null when the form has no layout
    // of that name.
    return findChild<QGridLayout *>(QStringLiteral("gridLayout_") + QLatin1String(commandPages[index].name));
}

QPushButton *MainWindow::pageButton(int index) const
{
    return findChild<QPushButton *>(QStringLiteral("pushButton_") + QLatin1String(commandPages[index].name));
}

void MainWindow::updateCommandListWidget()
{
    // Puts each command on the page whose level equals its own. The inner loop stops at the first
    // layout found; a command without one is reported and skipped.
    for (const CommandDefinition &command : qAsConst(commands)) {
        QGridLayout *layout = nullptr;
        for (int i = 0; i < commandPageCount && !layout; ++i) {
            if (command.level == QLatin1String(commandPages[i].level))
                layout = pageLayout(i);
        }
        if (!layout) {
            qDebug() << "unknown level";
            continue;
        }
        auto *row = new KomutWidget;
        // The row only emits text, so this connection is what takes it to the serial port.
        connect(row, &KomutWidget::sendCommand, handler, &SpHandler::sendTextCommand);
        row->setCommandName(command.name);
        row->setDescription(command.description);
        if (command.isStatic == 0) {
            // The default goes in before the mode, because a read-only mode replaces the field's
            // text with "?".
            row->setDefaultValue(command.defaultValue);
            row->setReadWrite(command.readWrite);
        } else {
            // A static command can only be read, whatever its readWrite value says, and its
            // default is not shown.
            row->setReadWrite(1);
        }
        // rowCount() is one past the last row, so the widget lands below the earlier ones. The
        // layout gives the row its parent, which then owns it.
        layout->addWidget(row, layout->rowCount(), 0, 1, 2);
    }
    for (int i = 0; i < commandPageCount; ++i) {
        QGridLayout *layout = pageLayout(i);
        // The stretching spacer takes the spare height, so the rows stay together at the top of
        // the page.
        layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), layout->rowCount(), 0, 1, 2);
        layout->setVerticalSpacing(0);
    }
}

void MainWindow::loadDefinitionFile(const QString &path)
{
    // Commands and templates are replaced together, so the wizard's templates refer to commands of
    // the same file.
    const CommandDefinitions definitions = CommandDefinitionFile::load(path, interfaceLanguage());
    commands = definitions.commands;
    templates = definitions.templates;
    ui->pushButton_wizard->setVisible(!templates.isEmpty());
}

void MainWindow::buildDeviceMenu()
{
    deviceEntries.clear();
    qDeleteAll(subMenus);
    subMenus.clear();
    definitionFiles.append(CommandDefinitionFile::builtInPath());
    // Each definition file becomes one checkable action under group and subgroup. Files with equal
    // group and subgroup share one submenu, since existing menus are searched by title before a
    // new one is made.
    for (const QString &path : qAsConst(definitionFiles)) {
        const DeviceEntry entry = CommandDefinitionFile::deviceEntry(path);
        auto *action = new QAction(entry.name, this);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, &MainWindow::devChanged);
        deviceActions.append(action);

        QMenu *groupMenu = nullptr;
        for (QMenu *menu : qAsConst(groupMenus)) {
            if (menu->title() == entry.group)
                groupMenu = menu;
        }
        if (!groupMenu) {
            groupMenu = new QMenu(entry.group);
            groupMenus.append(groupMenu);
        }
        QMenu *subMenu = nullptr;
        for (QAction *existing : groupMenu->actions()) {
            // An action without a submenu returns null here and is passed over.
            if (existing->menu() && existing->menu()->title() == entry.subGroup)
                subMenu = existing->menu();
        }
        if (!subMenu) {
            subMenu = new QMenu(entry.subGroup);
            subMenus.append(subMenu);
            groupMenu->addMenu(subMenu);
        }
        subMenu->addAction(action);
        deviceEntries.append(entry);
    }
}

void MainWindow::devChanged()
{
    // The action that fired identifies the device; sender() is null when the slot is called
    // directly.
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    selectDevice(action->text(), action);
}

// Loads the device with this name and rebuilds the command rows. A null trigger means selection at
// start, which saves nothing; an unknown name changes nothing.
void MainWindow::selectDevice(const QString &name, QAction *trigger)
{
    for (const DeviceEntry &entry : qAsConst(deviceEntries)) {
        if (entry.name != name)
            continue;
        // Set before writeSettings(), which stores this name.
        currentDevice = name;
        if (trigger)
            writeSettings();
        loadDefinitionFile(entry.filePath);
        updateCommandListWidget();
        for (QAction *action : qAsConst(deviceActions))
            action->setChecked(trigger ? action == trigger : action->text() == name);
    }
}

void MainWindow::readSettings()
{
    // Holds back writeSettings() until device and geometry are both in place, so a half-restored
    // state is not stored.
    loadingSettings = true;
    selectDevice(QStringLiteral("commands"), nullptr);
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, organisationName, applicationName);
    const QByteArray geometry = settings.value(QStringLiteral("MainWindow/WindowGeometry")).toByteArray();
    // A first start, or geometry that Qt rejects, gives 1000 by 700.
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        resize(1000, 700);
    loadingSettings = false;
}

void MainWindow::writeSettings()
{
    if (loadingSettings)
        return;
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, organisationName, applicationName);
    settings.setValue(QStringLiteral("DeviceSettings/DevName"), currentDevice);
    settings.setValue(QStringLiteral("MainWindow/WindowGeometry"), saveGeometry());
}
