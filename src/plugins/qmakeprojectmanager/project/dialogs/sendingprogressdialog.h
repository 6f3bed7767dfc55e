#pragma once

#include "comm/commtypes.h"

#include <QDialog>
#include <QPointer>

class InterCommunicator;
class QMovie;

namespace Ui {
class SendingProgressDialog;
}

// The one transfer dialog: follows one transfer of a communicator, from reset() to
// its end, on either link. Progress is what the device confirmed, done is its last
// confirmation, and any other end is the communicator's one failure line, shown
// until the user closes the dialog. It never starts a transfer. Every ending deletes
// it (later), except the end of a download, which only hides it.
class SendingProgressDialog : public QDialog
{
    Q_OBJECT
public:
    // The transfer the dialog follows: a file sent to the device, or the project
    // downloaded from it.
    enum class Transfer { None, Send, Download };

    static SendingProgressDialog *instance();
    // Whether the dialog is on the screen now (it is not made for asking).
    static bool isShown();
    ~SendingProgressDialog() override;

    void setCloseOnFinish(bool close) { m_closeOnFinish = close; }
    bool closeOnFinish() const { return m_closeOnFinish; }
    void setCommunicator(InterCommunicator *communicator);
    void reset(Transfer transfer = Transfer::Send);
    void closeAndDelete();
    int transferState() const { return m_transferState; }

public slots:
    void onStateChanged(CommunicatorState state);
    void on_pushButton_cancel_clicked();
    void onSendProgress(u8_t fileType, u32_t sent, u32_t total);
    void onReceiveProgress(u32_t received, u32_t total);
    void onSendSerialProgress(int percent);
    void onTransferError(TransferState state);
    // The transfer ended without the whole file: the line stays until closed.
    void onTransferFailed(u8_t file, const QString &text);
    void on_pushButton_reset_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    SendingProgressDialog();
    void finish();
    void endTransfer(const QString &text);
    void discard();

    Ui::SendingProgressDialog *m_form;
    QPointer<InterCommunicator> m_communicator;
    QString m_progressText;
    int m_transferState = 0;
    bool m_closeOnFinish = false;
    bool m_discarding = false;
    bool m_failed = false;    // the transfer failed and the dialog says so
    Transfer m_following = Transfer::None; // from reset() to the end of its transfer
    QMovie *m_movie;
};
