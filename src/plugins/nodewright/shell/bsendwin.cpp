/*
 * Lets the user pick a binary file, checks its header and hands the bytes to the communicator.
 * setCommunicator() has to come before a send: it ties the end, failure or disconnection of a
 * transfer to the buttons and, on a serial link, also drives the bar and closes the window.
 * Choosing a file stores only its path; the contents are read and checked when the send button is
 * clicked. From then on the buttons stay off until a signal or a refusal turns them on.
 */
#include "shell/bsendwin.h"

#include "ui_bsendwin.h"

#include "scene/dialogstylesheet.h"

#include "comm/intercommunicator.h"
#include "comm/serialcommunicator.h"
#include "model/programsettings.h"
#include "project/dialogs/sendingprogressdialog.h"
#include "records/netheader.h"
#include "userprompt/userprompt.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <cstring>

BsendWin::BsendWin(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::BsendWin>())
{
    m_ui->setupUi(this);
    setStyleSheet(roundedControlStyleSheet());
    m_ui->progressBar->setValue(0);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint); // a window of its own over its parent
}

BsendWin::~BsendWin() = default;

bool BsendWin::isDeviceImage(const QByteArray &bytes)
{
    // Shorter data would make the copy below read past its end.
    if (bytes.size() < int(sizeof(pNetHeader_t)))
        return false;
    pNetHeader_t header;
    // Copied rather than cast, since the byte array's data need not be aligned for the struct.
    // Both marks are fields of this header, so the bytes after it play no part in the answer.
    std::memcpy(&header, bytes.constData(), sizeof header);
    return header.headMagic == NetImage::HeadMagic && header.tailMagic == NetImage::TailMagic;
}

void BsendWin::setCommunicator(InterCommunicator *communicator)
{
    if (m_communicator != communicator) {
        if (m_communicator) {
            // Signals from the former link, or from its serial object, would otherwise go on
            // driving this window.
            disconnect(m_communicator, nullptr, this, nullptr);
            if (SerialCommunicator *serial = m_communicator->serialcomm())
                disconnect(serial, nullptr, this, nullptr);
        }
        m_communicator = communicator;
        if (!communicator)
            return;
        // The window is usable again once the transfer ends, however it ends.
        connect(communicator, &InterCommunicator::sendCompleted, this, [this] { setButtonsEnabled(true); });
        connect(communicator, &InterCommunicator::transferFailed, this, [this] { setButtonsEnabled(true); });
        connect(communicator, &InterCommunicator::stateChanged, this, [this](CommunicatorState state) {
            if (state == CommDisconnected)
                setButtonsEnabled(true);
        });
        // No send while another transfer holds the link.
        connect(communicator, &InterCommunicator::transferRunningChanged, this,
                [this](bool running) { m_ui->sendtoDev->setEnabled(!running && m_ui->closeSendWin->isEnabled()); });
    }
    SerialCommunicator *serial = communicator ? communicator->serialcomm() : nullptr;
    // Outside the test above, so a repeated call with the same communicator still connects a link
    // that has become serial since. UniqueConnection keeps these from doubling; the lambdas above
    // cannot use it and are connected only on a change.
    if (serial && communicator->comInterface() == ComSerial) {
        connect(serial, &SerialCommunicator::finished, this, &BsendWin::jobFinished, Qt::UniqueConnection);
        connect(serial, &SerialCommunicator::advance, this, &BsendWin::advanceBar, Qt::UniqueConnection);
    }
}

void BsendWin::setButtonsEnabled(bool enabled)
{
    m_ui->openFile->setEnabled(enabled);
    // The end of one transfer does not free the send button while the link is running another.
    m_ui->sendtoDev->setEnabled(enabled && !(m_communicator && m_communicator->transferRunning()));
    m_ui->closeSendWin->setEnabled(enabled);
}

void BsendWin::jobFinished()
{
    // Buttons and bar are reset before closing, so the window is ready if it is shown again.
    setButtonsEnabled(true);
    m_ui->progressBar->setValue(0);
    close();
}

void BsendWin::advanceBar(int percentage)
{
    // The bar runs opposite to the argument: 30 sets it to 70, and 0 fills it.
    m_ui->progressBar->setValue(100 - percentage);
}

void BsendWin::on_openFile_clicked()
{
    const QString path = UserPrompt::getOpenFileName(tr("Open Binary"), ProgramSettings::instance()->getWorkDir(),
                                                     tr("Binary (*.bin)"));
    // A cancelled prompt keeps the file chosen before.
    if (path.isEmpty())
        return;
    m_ui->binaryName->setText(path);
    m_filePath = path;
    setButtonsEnabled(true);
    m_ui->progressBar->setValue(0);
}

void BsendWin::on_sendtoDev_clicked()
{
    if (m_filePath.isEmpty()) {
        QMessageBox box(QMessageBox::Information, QString(), tr("No Files Selected"), QMessageBox::Ok, this);
        UserPrompt::exec(box);
        return;
    }
    if (!m_communicator || m_communicator->refuseWhileBusy(DeviceFile::Image, true))
        return;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.readAll();
    // The device runs what it is sent: only an image as the compiler writes it goes.
    if (!isDeviceImage(data)) {
        QMessageBox box(QMessageBox::Warning, tr("Send Binary File"),
                        tr("%1 is not a device image.").arg(QFileInfo(m_filePath).fileName()), QMessageBox::Ok, this);
        UserPrompt::exec(box);
        return;
    }
    SendingProgressDialog *progress = SendingProgressDialog::instance();
    progress->setCommunicator(m_communicator);
    progress->reset();
    progress->show();
    // Off until the transfer ends, which may be at once.
    setButtonsEnabled(false);
    // The link keeps its own copy while sending; a refusal is its one line, which
    // also ends the dialog and gives the buttons back.
    if (m_communicator->sendProjectBinary(data.size(), data.constData()) != ErrNone)
        setButtonsEnabled(true);
}

void BsendWin::on_closeSendWin_clicked()
{
    close();
}
