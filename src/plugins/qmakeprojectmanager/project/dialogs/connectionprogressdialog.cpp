/*
 * Shows the progress of one link change and removes itself when that is over. setCommunicator ties
 * the dialog to a communicator's stateChanged, and onStateChanged swaps the Cancel button for OK,
 * sets the final text and starts the close timer. Either the timer or the OK button then ends the
 * dialog, both through deferred deletion.
 */
#include "project/dialogs/connectionprogressdialog.h"
#include "ui_connectionprogressdialog.h"

#include "comm/intercommunicator.h"
#include "comm/tcpcommunicator.h"
#include "project/dialogs/dialogresources.h"

#include <QMovie>

ConnectionProgressDialog::ConnectionProgressDialog(QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::ConnectionProgressDialog)
{
    initDeviceDialogResources();
    m_form->setupUi(this);
    setModal(true);
    // A dialog closed by its timer goes too, so finished ones do not pile up.
    setAttribute(Qt::WA_DeleteOnClose);
    showMovie(QStringLiteral(":/images/lazy-loading.gif"));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::close);
    m_form->pushButton_ok->hide();
}

ConnectionProgressDialog::~ConnectionProgressDialog()
{
    // The movie has no parent and the label does not own it, so it must be released here.
    if (m_movie)
        m_movie->deleteLater();
    delete m_form;
}

void ConnectionProgressDialog::showMovie(const QString &resource)
{
    if (m_movie)
        m_movie->deleteLater();
    m_movie = new QMovie(resource);
    m_form->label_connecting->setMovie(m_movie);
    m_movie->start();
}

void ConnectionProgressDialog::setCommunicator(InterCommunicator *communicator)
{
    // Without this, a communicator replaced by another would still drive this dialog.
    if (m_communicator)
        disconnect(m_communicator, nullptr, this, nullptr);
    m_communicator = communicator;
    if (communicator)
        connect(communicator, &InterCommunicator::stateChanged, this, &ConnectionProgressDialog::onStateChanged);
}

void ConnectionProgressDialog::reset()
{
    m_form->label_state->setText(tr("Connecting"));
    m_form->pushButton_cancel->setEnabled(true);
}

void ConnectionProgressDialog::enableCancel(bool enable)
{
    m_form->pushButton_cancel->setEnabled(enable);
}

void ConnectionProgressDialog::setNotification(const QString &text)
{
    m_form->label_state->setText(text);
}

// Takes the OK button's path: deletion waits for the event loop, so a caller's current call can
// finish first.
void ConnectionProgressDialog::closeAndDelete()
{
    on_pushButton_ok_clicked();
}

void ConnectionProgressDialog::on_pushButton_cancel_clicked()
{
    emit cancelConnection();
    // The signal goes out before the socket is aborted, and the dialog stays open: a later state
    // change is what ends it.
    if (m_communicator && m_communicator->tcpcomm())
        m_communicator->tcpcomm()->abortSocket();
}

void ConnectionProgressDialog::onStateChanged(CommunicatorState state)
{
    if (state == CommConnecting)
        return;
    m_form->pushButton_ok->show();
    m_form->pushButton_cancel->hide();
    // Any state other than connecting and connected is shown as closed, so a failed attempt gets
    // the same text as a disconnect.
    if (state == CommConnected) {
        showMovie(QStringLiteral(":/images/jobcomplete.gif"));
        m_form->label_state->setText(tr("A connection is established between \nthe device and computer."));
    } else {
        m_form->label_state->setText(tr("Connection closed."));
    }
    m_timer.start(m_closeDelay);
}

void ConnectionProgressDialog::on_pushButton_ok_clicked()
{
    deleteLater();
}
