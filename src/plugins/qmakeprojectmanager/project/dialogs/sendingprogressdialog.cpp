/*
 * Shows one file transfer at a time in a single shared dialog. A caller gets it from instance(),
 * ties it to a communicator with setCommunicator and names the direction with reset(); until then
 * m_following is None and progress is ignored. Progress slots move the bar, and finish,
 * onTransferFailed or the end of a download sets m_following back to None. That field, with
 * m_failed and m_transferState, tells closeEvent whether closing must also cancel a running
 * transfer. Removal goes through discard, after which instance() makes a new dialog.
 */
#include "project/dialogs/sendingprogressdialog.h"
#include "ui_sendingprogressdialog.h"

#include "comm/intercommunicator.h"
#include "comm/serialcommunicator.h"
#include "comm/tcpcommunicator.h"
#include "project/dialogs/dialogresources.h"

#include <QCloseEvent>
#include <QMovie>

namespace {
SendingProgressDialog *s_instance = nullptr;
}

// The dialog has no parent, so no other widget deletes it; discard does.
SendingProgressDialog *SendingProgressDialog::instance()
{
    if (!s_instance)
        s_instance = new SendingProgressDialog;
    return s_instance;
}

bool SendingProgressDialog::isShown()
{
    return s_instance && s_instance->isVisible();
}

SendingProgressDialog::SendingProgressDialog()
    : m_form(new Ui::SendingProgressDialog)
{
    initDeviceDialogResources();
    m_form->setupUi(this);
    m_form->pushButton_reset->hide();
    m_movie = new QMovie(QStringLiteral(":/images/send-anim.gif"), QByteArray(), this);
    m_form->label_connecting->setMovie(m_movie);
    m_movie->start();
    setWindowFlags(Qt::WindowStaysOnTopHint);
    m_form->progressBar->setValue(2);
}

SendingProgressDialog::~SendingProgressDialog()
{
    // A dialog waiting for deletion may already have a successor in s_instance, which must not be
    // cleared.
    if (s_instance == this)
        s_instance = nullptr;
    delete m_form;
}

// The signals connected depend on the interface in use at the time of the call, so it must be set
// before. Calling again with the same communicator adds no second connection, thanks to
// Qt::UniqueConnection.
void SendingProgressDialog::setCommunicator(InterCommunicator *communicator)
{
    // One set of connections, to the communicator given last.
    if (m_communicator && m_communicator != communicator) {
        disconnect(m_communicator, nullptr, this, nullptr);
        if (m_communicator->tcpcomm())
            disconnect(m_communicator->tcpcomm(), nullptr, this, nullptr);
        if (m_communicator->serialcomm())
            disconnect(m_communicator->serialcomm(), nullptr, this, nullptr);
    }
    m_communicator = communicator;
    if (!communicator)
        return;
    // Connected on both links, since a failure is reported the same way over TCP and serial.
    connect(communicator, &InterCommunicator::transferFailed, this, &SendingProgressDialog::onTransferFailed,
            Qt::UniqueConnection);
    if (communicator->comInterface() == ComTcp) {
        connect(communicator, &InterCommunicator::stateChanged, this, &SendingProgressDialog::onStateChanged,
                Qt::UniqueConnection);
        connect(communicator, &InterCommunicator::sendProgress, this, &SendingProgressDialog::onSendProgress,
                Qt::UniqueConnection);
        connect(communicator, &InterCommunicator::receiveProgress, this, &SendingProgressDialog::onReceiveProgress,
                Qt::UniqueConnection);
        if (TcpCommunicator *tcp = communicator->tcpcomm())
            connect(tcp, &TcpCommunicator::onTransferError, this, &SendingProgressDialog::onTransferError,
                    Qt::UniqueConnection);
    } else {
        if (SerialCommunicator *serial = communicator->serialcomm())
            connect(serial, &SerialCommunicator::advance, this, &SendingProgressDialog::onSendSerialProgress,
                    Qt::UniqueConnection);
        connect(communicator, &InterCommunicator::receiveProgress, this, &SendingProgressDialog::onReceiveProgress,
                Qt::UniqueConnection);
    }
}

// Clears the state left by the previous transfer, in particular m_failed, which would otherwise
// keep the dialog open on a link change. The closeOnFinish choice is not touched.
void SendingProgressDialog::reset(Transfer transfer)
{
    m_form->label_state->setText(tr("Sending"));
    m_form->pushButton_cancel->setText(tr("Cancel"));
    m_form->pushButton_cancel->setEnabled(true);
    m_transferState = 0;
    m_failed = false;
    m_following = transfer;
    m_movie->start();
}

void SendingProgressDialog::discard()
{
    // Must be set before close(), so that closeEvent sees the dialog closing itself and does not
    // cancel the transfer.
    m_discarding = true;
    close();
    deleteLater();
    // Cleared at once rather than in the destructor, so an instance() call before the deferred
    // deletion does not return this dying dialog.
    if (s_instance == this)
        s_instance = nullptr;
}

void SendingProgressDialog::closeAndDelete()
{
    discard();
}

void SendingProgressDialog::endTransfer(const QString &text)
{
    m_form->label_state->setText(text);
    m_movie->stop();
    m_form->pushButton_cancel->setText(tr("Close"));
    m_form->pushButton_cancel->setEnabled(true);
}

void SendingProgressDialog::finish()
{
    // The serial path never sets m_transferState, so this is what tells closeEvent that the
    // transfer is over and needs no cancelling.
    m_following = Transfer::None;
    if (m_closeOnFinish) {
        discard();
        return;
    }
    endTransfer(tr("File transfer completed succesfully. Close \nthis window or reset the device to apply changes.\n\n"
                   "Note: Resetting will terminate the connection to the device "));
    m_form->pushButton_reset->show();
}

// Connected as well as closed removes the dialog; only connecting leaves it in place. Going
// through discard, it does not cancel the transfer.
void SendingProgressDialog::onStateChanged(CommunicatorState state)
{
    // A failure said here stays for the user to read, whatever the link does next.
    if (state == CommConnecting || m_failed)
        return;
    discard();
}

void SendingProgressDialog::on_pushButton_cancel_clicked()
{
    // The same button reads Cancel during a transfer and Close after it; closeEvent decides which
    // of the two applies.
    close();
}

void SendingProgressDialog::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    if (m_discarding)
        return;
    // Closed while its transfer runs: the transfer ends with its one line, on either link.
    if (m_following != Transfer::None && m_transferState != TransferCompleted && !m_failed && m_communicator)
        m_communicator->cancelFileTransfer();
    discard();
}

void SendingProgressDialog::onSendProgress(u8_t fileType, u32_t sent, u32_t total)
{
    if (m_following != Transfer::Send)
        return;
    m_form->progressBar->setMaximum(int(total));
    m_form->progressBar->setValue(int(sent));
    switch (fileType) {
    case 3:
        m_progressText = tr("Sending firmware file: %1 bytes").arg(total);
        break;
    case 2:
        m_progressText = tr("Sending project binary: %1 bytes").arg(total);
        break;
    case 4:
        m_progressText = tr("Sending project files: %1 bytes").arg(total);
        break;
    default:
        // Other file types still move the bar but keep the last text.
        break;
    }
    m_form->label_state->setText(m_progressText);
    // The last byte out is not the end: the device confirms with state 5.
}

void SendingProgressDialog::onReceiveProgress(u32_t received, u32_t total)
{
    // Only a download is its own: not the device parameters read when a link comes up.
    if (m_following != Transfer::Download)
        return;
    m_form->progressBar->setMaximum(int(total));
    m_form->progressBar->setValue(int(received));
    m_progressText = tr("Downloading file: %1 of %2 bytes").arg(received).arg(total);
    m_form->label_state->setText(m_progressText);
    // At 4096 of 4096 bytes the dialog stops following and hides. hide() sends no close event, so
    // the object stays in s_instance and needs reset() before its next transfer.
    if (received >= total) {
        m_following = Transfer::None;
        endTransfer(tr("File transfer completed succesfully."));
        m_form->pushButton_reset->hide();
        hide();
    }
}

void SendingProgressDialog::onSendSerialProgress(int percent)
{
    if (m_following != Transfer::Send)
        return;
    m_form->progressBar->setMaximum(100);
    m_form->progressBar->setValue(percent);
    m_progressText = tr("Sending file");
    m_form->label_state->setText(m_progressText);
    // finish clears m_following, so a repeated 100 is dropped by the check above.
    if (percent == 100)
        finish();
}

void SendingProgressDialog::onTransferError(TransferState state)
{
    // The link's states tell of a send; a download ends by its own file or its one
    // failure line, whatever a receive beside it meets.
    if (m_following != Transfer::Send)
        return;
    m_transferState = state;
    // States 0, 1 and 4 show their text and turn the button into Close, but m_following stays
    // Send, so a failure line arriving later can still replace the text. State 2 changes only the
    // label: the animation and Cancel go on during the resend.
    switch (state) {
    case 0:
        endTransfer(tr("Checksum Error !"));
        break;
    case 1:
        endTransfer(tr("Firmware Error !"));
        break;
    case 2:
        m_form->label_state->setText(tr("Trying resend "));
        break;
    case 4:
        endTransfer(tr("Connection timeout. Device not responding! "));
        break;
    case 5:
        finish();
        break;
    default:
        break;
    }
}

void SendingProgressDialog::onTransferFailed(u8_t file, const QString &text)
{
    // The device parameters are read and written without this dialog.
    if (m_following == Transfer::None || file == DeviceFile::Parameters)
        return;
    // From here late progress reports are ignored and cannot overwrite the failure text.
    m_following = Transfer::None;
    m_failed = true;
    m_transferState = TransferFailed;
    m_form->pushButton_reset->hide();
    endTransfer(text);
}

void SendingProgressDialog::on_pushButton_reset_clicked()
{
    // The communicator may have been deleted while the dialog stood open; the QPointer is then
    // null and the dialog just goes.
    if (m_communicator)
        m_communicator->resetDevice();
    discard();
}
