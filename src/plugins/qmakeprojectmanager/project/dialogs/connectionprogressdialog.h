#pragma once

#include "comm/commtypes.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

class InterCommunicator;
class QMovie;

namespace Ui {
class ConnectionProgressDialog;
}

// Accompanies one connect or disconnect: follows the link state, closes itself
// (and goes) three seconds after the link is up or down.
class ConnectionProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConnectionProgressDialog(QWidget *parent = nullptr);
    ~ConnectionProgressDialog() override;

    void setCommunicator(InterCommunicator *communicator);
    void reset();
    void enableCancel(bool enable);
    void setNotification(const QString &text);
    void closeAndDelete();

    // How long the final state stays on screen.
    int closeDelay() const { return m_closeDelay; }
    void setCloseDelay(int milliseconds) { m_closeDelay = milliseconds; }

signals:
    void cancelConnection();

public slots:
    void on_pushButton_cancel_clicked();
    void onStateChanged(CommunicatorState state);
    void on_pushButton_ok_clicked();

private:
    void showMovie(const QString &resource);

    Ui::ConnectionProgressDialog *m_form;
    QPointer<InterCommunicator> m_communicator;
    QMovie *m_movie = nullptr;
    QTimer m_timer;
    int m_closeDelay = 3000;
};
