/*
 * Drives a firmware update over a serial port, from picking the port and image to sending the last
 * chunk. Pressing start reads the whole image and announces its size; from then on the device sets
 * the pace, as each '+' in the received data leads to sendNextChunk, at once or through the send
 * timer. Switching to the boot prompt is a separate sequence that resets the device, closes the
 * port, waits, reopens it and sends '$'. The flags for port open, file chosen and loading are
 * shared by these paths, and updateControls has to run after they change. Several steps run the
 * event loop while they wait, so other slots can run in the middle of them.
 */
#include "fennick/mainwindow.h"

#include "comm/myserialportinfo.h"
#include "comm/serialport.h"
#include "records/latin1text.h"
#include "userprompt/userprompt.h"
#include "ui_mainwindow.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSerialPortInfo>
#include <QSettings>
#include <QTimer>

#include <limits>

namespace {

// Acknowledgements counted over the whole run: 256 per '+'.
int g_ackCount = 0;

// QSettings cannot be copied, so returning it by value relies on the guaranteed elision of C++17.
// A caller's temporary is destroyed at the end of its statement, which also writes out a changed
// value.
QSettings settings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Corvanta"),
                     QStringLiteral("Fennick"));
}

const char kPathKey[] = "za3path";

} // namespace

// setupUi connects the on_<object>_<signal> slots by name, so renaming a widget or such a slot
// breaks the link without a compile error. The timers and the serial port are connected by hand
// below.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    // Registers the resources explicitly, since a linker may drop them from a static library. It
    // comes before setupUi so that the form can use them.
    Q_INIT_RESOURCE(fennick);
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("%1 Firmware Updater 1.4 (USB)").arg(QStringLiteral("Corvanta")));

    connect(MySerialPortInfo::instance(), &MySerialPortInfo::hasChanged, this, &MainWindow::comportsUpdated);
    refillPorts();

    m_sendTimer = new QTimer(this);
    m_sendTimer->setSingleShot(true);
    connect(m_sendTimer, &QTimer::timeout, this, &MainWindow::SendTimer_callback);

    // Has no parent, unlike the timers, so the destructor deletes it.
    m_serial = new SerialPort;
    m_serial->setReadBufferSize(4096);
    connect(m_serial, &SerialPort::portClosed, this, &MainWindow::serial_on_close);
    connect(m_serial, &SerialPort::dataReady, this, &MainWindow::serial_on_recv);

    m_bootWaitTimer = new QTimer(this);
    m_bootWaitTimer->setSingleShot(true);
    m_bootWaitTimer->setInterval(m_rebootWaitMs);
    connect(m_bootWaitTimer, &QTimer::timeout, this, &MainWindow::onBootWaitTimeout);

    const QString stored = settings().value(QLatin1String(kPathKey)).toString();
    ui->lineEdit_Firmware->setText(stored);
    // A remembered path stays visible even when its file is gone, but only an existing file counts
    // as chosen and lets start be enabled.
    if (!stored.isEmpty() && QFileInfo(stored).isFile()) {
        m_fileChosen = true;
        updateControls();
    }
    ui->progressBar_Firmware->setTextVisible(true);
    ui->progressBar_Firmware->setAlignment(Qt::AlignCenter);
    ui->lineEdit_delay->hide();
}

// The port is disconnected from the window first, so that closing it cannot call serial_on_close,
// which uses ui, during destruction. ui goes last.
MainWindow::~MainWindow()
{
    m_serial->disconnect(this);
    if (m_serial->isOpen())
        m_serial->close();
    delete m_serial;
    delete ui;
}

void MainWindow::setBootTimes(int rebootWaitMs, int promptWaitMs, int resetPumps)
{
    m_rebootWaitMs = rebootWaitMs;
    m_promptWaitMs = promptWaitMs;
    m_resetPumps = resetPumps;
    // The timer holds its own copy of the interval, while waitSeconds is given its length from the
    // field, so both have to change together.
    m_bootWaitTimer->setInterval(rebootWaitMs);
}

// Runs pending events a number of times without sleeping, so how long it takes depends on the
// machine. Any slot, received data and button clicks included, may run before it returns.
void MainWindow::pump(int passes)
{
    for (int i = 0; i < passes; ++i)
        QCoreApplication::processEvents();
}

// Text for a closed port is dropped silently, so callers need not check first.
void MainWindow::writeText(const QString &text)
{
    if (m_serial->isOpen())
        m_serial->write(text.toLatin1());
}

// Each call starts a new paragraph, which is why serial_on_recv inserts a lone '+' through a
// cursor instead.
void MainWindow::appendLog(const QString &text)
{
    ui->plainTextEdit->appendPlainText(text);
}

// ---- ports ----

void MainWindow::refillPorts()
{
    m_ports.clear();
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        m_ports.append(info.portName());
    // Pseudo-terminals are never listed by the platform; the list seam adds them.
    for (const QString &path : MySerialPortInfo::extraPorts())
        if (QFileInfo::exists(path) && !m_ports.contains(path))
            m_ports.append(path);
    // Read before clear(), which resets the index to -1. The rows mirror m_ports in order, as
    // opening a port uses the row as an index into that list.
    const int selected = ui->comboBox_ports->currentIndex();
    ui->comboBox_ports->clear();
    ui->comboBox_ports->addItems(m_ports);
    // A row that no longer exists falls back to the first: with row 2 selected and two ports left,
    // 2 < 2 fails and row 0 is taken.
    if (selected >= 0 && selected < m_ports.size())
        ui->comboBox_ports->setCurrentIndex(selected);
    else if (!m_ports.isEmpty())
        ui->comboBox_ports->setCurrentIndex(0);
}

// The signal is only a trigger: its list is ignored and the ports are enumerated again.
void MainWindow::comportsUpdated(const QStringList &)
{
    refillPorts();
}

void MainWindow::on_pushButton_openPort_clicked()
{
    if (m_portOpen) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Fennick"), QStringLiteral("Port is already Open\n"),
                        QMessageBox::Ok, this);
        UserPrompt::exec(box);
        return;
    }
    const int row = ui->comboBox_ports->currentIndex();
    if (row < 0 || row >= m_ports.size()) {
        // No port to open: nothing is indexed.
        appendLog(tr("No serial port selected"));
        return;
    }
    m_portName = m_ports.at(row);
    if (m_serial->isOpen())
        m_serial->closePort();
    // Set after the close above, because a portClosed signal from it would clear the flag.
    m_portOpen = m_serial->openPort(m_portName);
    appendLog(m_portName + (m_portOpen ? QStringLiteral(" Port Opened \n") : QStringLiteral(" not Opened, ERROR \n")));
    updateControls();
    // The echo file is closed before it is renamed, as QFile requires. The name is relative to the
    // working directory, and the previous session's content is truncated.
    m_echoFile.close();
    m_echoFile.setFileName(QStringLiteral("echo_output.za3"));
    m_echoFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    m_echoFile.seek(0);
}

void MainWindow::on_pushButton_closePort_clicked()
{
    m_serial->closePort();
    m_portOpen = false;
    updateControls();
}

void MainWindow::serial_on_close()
{
    appendLog(QStringLiteral("serial_on_close"));
    m_echoFile.close();
    m_portOpen = false;
    // A download cannot go on over a closed port: a '+' after reopening would
    // flash the rest of the image without its announcement.
    if (m_loading) {
        m_loading = false;
        m_stopped = true;
        // Drops a chunk still waiting for its delay.
        m_sendTimer->stop();
        appendLog(tr("Download stopped: port closed"));
        // QProgressBar replaces %p with the percentage reached, so 512 of 2048 bytes shows as 25%.
        ui->progressBar_Firmware->setFormat(tr("Download stopped at %p%"));
    }
    updateControls();
}

// ---- commands ----

void MainWindow::sendCmdReset()
{
    writeText(QStringLiteral("AT+RESET=1\r"));
    // Gives the event loop a chance to send the command and deliver a reply before the caller goes
    // on.
    pump(m_resetPumps);
}

void MainWindow::sendCmdVersion()
{
    writeText(QStringLiteral("AT+VERSION=?\r"));
    pump(m_resetPumps);
}

void MainWindow::sendCmdStopBoot()
{
    writeText(QStringLiteral("$"));
}

void MainWindow::on_pushButton_stopBoot_clicked()
{
    writeText(QStringLiteral("$"));
}

void MainWindow::on_pushButton_sendCommand_clicked()
{
    // The device reads one byte a character: a command Latin-1 cannot write is refused
    // as typed, never sent with '?' in its place.
    const QString command = ui->lineEdit_sendCmd->text();
    if (!fitsLatin1Field(command, command.size())) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Fennick"),
                        tr("Send Command: each character must be one of Latin-1; nothing was sent."), QMessageBox::Ok,
                        this);
        UserPrompt::exec(box);
        return;
    }
    writeText(command + QLatin1Char('\r'));
}

void MainWindow::on_toolButton_clearLog_clicked()
{
    ui->plainTextEdit->clear();
}

// ---- boot switch ----

void MainWindow::on_pushButton_switchToBoot_clicked()
{
    writeText(QStringLiteral("AT+RESET=1\r"));
    pump(m_resetPumps);
    m_serial->closePort();
    m_portOpen = false;
    updateControls();
    // Started before waitSeconds, which does not return until its own loop ends; the timer can
    // then fire inside that loop. The seconds are rounded up: 5000 ms gives 5 and 5500 ms gives 6.
    m_bootWaitTimer->start();
    waitSeconds((m_rebootWaitMs + 999) / 1000, QStringLiteral("Rebooting Hardware"));
}

void MainWindow::onBootWaitTimeout()
{
    // Opens the row selected now, from a list that may have been refilled during the wait.
    on_pushButton_openPort_clicked();
    ui->plainTextEdit->clear();
    // A local loop rather than a sleep, so that the device's output is still received until the
    // '$' is sent.
    QEventLoop loop;
    QTimer::singleShot(m_promptWaitMs, &loop, &QEventLoop::quit);
    ui->progressBar_Firmware->setFormat(QStringLiteral("Switching to Boot Prompt"));
    loop.exec();
    writeText(QStringLiteral("$"));
    ui->progressBar_Firmware->setFormat(QStringLiteral("Switched to Boot Mode"));
    ui->plainTextEdit->textCursor().insertText(QStringLiteral("BootCmd>\n"));
    updateControls();
}

// Waits in a local event loop (no busy loop), the bar following every 100 ms.
void MainWindow::waitSeconds(int seconds, const QString &text)
{
    ui->progressBar_Firmware->setFormat(text);
    ui->progressBar_Firmware->setValue(0);
    // At least 1, because a range of 0 to 0 turns the bar into a busy indicator.
    ui->progressBar_Firmware->setMaximum(qMax(1, seconds));
    if (seconds <= 0)
        return;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    // Capturing the locals by reference is sound because exec() below keeps this function alive
    // while the timer ticks.
    connect(&tick, &QTimer::timeout, &loop, [&] {
        const int passed = int(clock.elapsed() / 1000);
        ui->progressBar_Firmware->setValue(passed);
        if (clock.elapsed() >= qint64(seconds) * 1000)
            loop.quit();
    });
    tick.start(100);
    loop.exec();
}

// ---- firmware ----

void MainWindow::on_pushButton_Firmware_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Select Firmware File"), ui->lineEdit_Firmware->text(),
                                                      tr("Za3 (*.za3)"));
    // Cancelling gives an empty path and leaves the earlier choice in place.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    settings().setValue(QLatin1String(kPathKey), path);
    ui->lineEdit_Firmware->setText(path);
    m_fileChosen = true;
    updateControls();
}

void MainWindow::on_pushButton_start_clicked()
{
    // Set before the call, because startDownload clears it again when there is nothing to send.
    m_loading = true;
    startDownload();
    updateControls();
}

void MainWindow::startDownload()
{
    const QString path = ui->lineEdit_Firmware->text();
    QFile file(path);
    // A file that cannot be read whole (missing, unreadable, too big for one
    // buffer) starts nothing and keeps nothing locked.
    if (!file.open(QIODevice::ReadOnly) || file.size() > std::numeric_limits<int>::max()) {
        appendLog(tr("Cannot read firmware file %1").arg(path));
        m_loading = false;
        return;
    }
    const QByteArray data = file.readAll();
    if (data.size() != file.size()) {
        appendLog(tr("Cannot read firmware file %1").arg(path));
        m_loading = false;
        return;
    }
    // Replaced only after a complete read, so a failed one leaves the earlier image and counters
    // alone. Chunks are sent straight from this buffer.
    m_firmwareData = data;
    m_firmwareSize = data.size();
    m_bytesSent = 0;
    m_stopped = false;
    ui->progressBar_Firmware->setValue(0);
    ui->progressBar_Firmware->setMaximum(qMax(1, m_firmwareSize));
    appendLog(QStringLiteral("FirmwareFileSize: %1 \r").arg(m_firmwareSize));
    if (m_firmwareSize == 0) {
        m_loading = false;
        return;
    }
    bool ok = false;
    m_sendDelay = ui->lineEdit_delay->text().toInt(&ok);
    if (!ok)
        m_sendDelay = 0;
    g_ackCount = 0;
    // Only the size goes out here, "AT+FIRMWARE=600" for 600 bytes; the first chunk waits for the
    // device's '+'.
    writeText(QStringLiteral("AT+FIRMWARE=%1\r").arg(m_firmwareSize));
    ui->progressBar_Firmware->setFormat(QStringLiteral("Loading Firmware..."));
}

void MainWindow::SendTimer_callback()
{
    sendNextChunk();
}

void MainWindow::sendNextChunk()
{
    // A '+' for a stopped download (late, or after reopening) belongs to nothing.
    if (m_stopped)
        return;
    // The last chunk is cut to what remains: 600 bytes go out as 256, 256 and min(768, 600) - 512
    // = 88. Once everything is sent n is 0, so a further '+' sends no data.
    const int n = qMin(m_bytesSent + ChunkSize, m_firmwareSize) - m_bytesSent;
    if (n > 0) {
        m_serial->send(n, m_firmwareData.constData() + m_bytesSent);
        m_bytesSent += n;
        ui->progressBar_Firmware->setValue(m_bytesSent);
    }
    // The download ends when the last chunk is handed to the port, without waiting for its '+'.
    if (m_bytesSent >= m_firmwareSize) {
        appendLog(QStringLiteral("Loading Finished: %1 \r").arg(g_ackCount));
        m_sendTimer->stop();
        m_loading = false;
        updateControls();
    }
}

void MainWindow::serial_on_recv()
{
    m_rxData = m_serial->readAll();
    if (m_rxData.isEmpty())
        return;
    if (m_echoFile.isOpen()) {
        m_echoFile.write(m_rxData);
        m_echoFile.flush();
    }
    // A '+' counts wherever it stands in the data, not only when it arrives alone.
    for (const char c : qAsConst(m_rxData)) {
        if (c != '+')
            continue;
        if (m_sendDelay == 0)
            sendNextChunk();
        else
            m_sendTimer->start(m_sendDelay);
        g_ackCount += ChunkSize;
    }
    const QString text = QString::fromLatin1(m_rxData);
    // Only a read of exactly one '+' is treated this way; "++" is logged as ordinary text.
    if (text == QLatin1String("+")) {
        // An acknowledgement continues the current line; the user's cursor stays.
        const QTextCursor kept = ui->plainTextEdit->textCursor();
        QTextCursor end(ui->plainTextEdit->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
        ui->plainTextEdit->setTextCursor(kept);
    } else if (text.contains(QLatin1String("nd_"))) {
        qDebug() << "end_program_flash_itself";
        if (ui->checkBox_autoClosePort->isChecked()) {
            m_serial->closePort();
            m_portOpen = false;
            updateControls();
            QTextCursor cursor = ui->plainTextEdit->textCursor();
            cursor.insertText(QStringLiteral("DETECTED: end_program_flash_itself, PORT CLOSED automatically"));
            cursor.insertText(QStringLiteral("OPEN the port manually after a few minutes"));
        }
    } else {
        appendLog(text);
    }
}

// Derives every button state from the three flags. Closing the port stays possible during a
// download, since that is how a user stops one.
void MainWindow::updateControls()
{
    ui->pushButton_sendCommand->setEnabled(m_portOpen && !m_loading);
    ui->pushButton_start->setEnabled(m_portOpen && m_fileChosen && !m_loading);
    ui->pushButton_openPort->setEnabled(!m_portOpen);
    ui->pushButton_closePort->setEnabled(m_portOpen);
    ui->pushButton_stopBoot->setEnabled(m_portOpen);
    ui->pushButton_Firmware->setEnabled(!m_loading);
    ui->comboBox_ports->setEnabled(!m_loading);
    ui->pushButton_switchToBoot->setEnabled(m_portOpen && !m_loading);
}
