/*
 * Plays the device's part for the sending and connection progress dialogs: a test hands a dialog
 * its own InterCommunicator, emits the communicator's signals itself, and checks the label,
 * buttons, bar and lifetime that follow. The sending dialog is a shared instance that can outlive
 * a test, so cleanup() removes it after each one. The connection dialog is created by the test and
 * deletes itself once closed. Deletions may be deferred, so flushDeletes() has to run before a
 * check of whether the sending dialog is gone, and a QPointer tells the answer.
 */
#include "project/dialogs/connectionprogressdialog.h"
#include "project/dialogs/sendingprogressdialog.h"

#include "comm/intercommunicator.h"
#include "comm/serialcommunicator.h"
#include "comm/tcpcommunicator.h"

#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {
// Counts who listens, to tell one connection from two.
class ListenedCommunicator : public InterCommunicator
{
public:
    // QObject::receivers() is protected, hence the subclass. It counts a slot connected twice as
    // two, which is what the test needs. SIGNAL() matches by text, so the type names must be
    // spelled as in the signal's declaration.
    int progressListeners() const { return receivers(SIGNAL(sendProgress(u8_t, u32_t, u32_t))); }
};

// deleteLater() takes effect when control returns to an event loop, and none runs inside a test
// function. Sending the DeferredDelete events by hand carries out the pending deletions at this
// point.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The name must belong to a QLabel in the dialog, as the result of findChild() is used unchecked.
QString textOf(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLabel *>(QLatin1String(name))->text();
}

QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

// One event on the communicator: "send <type> <sent> <total>", "state <n>" or "transfer <n>".
void emitEvent(InterCommunicator *communicator, const QString &event)
{
    // "send 2 10 100" becomes sendProgress(2, 10, 100): file type 2, 10 of 100 bytes. An event
    // with any other first word emits nothing, so a misspelt one in a row shows up only as a
    // failed expectation.
    const QStringList words = event.split(QLatin1Char(' '));
    if (words.first() == QLatin1String("send"))
        emit communicator->sendProgress(u8_t(words.at(1).toUInt()), words.at(2).toUInt(), words.at(3).toUInt());
    else if (words.first() == QLatin1String("state"))
        emit communicator->stateChanged(CommunicatorState(words.at(1).toInt()));
    else if (words.first() == QLatin1String("transfer"))
        emit communicator->tcpcomm()->onTransferError(TransferState(words.at(1).toInt()));
}
} // namespace

class TestProjectProgressDialogs : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void tcpTransfer_data();
    void tcpTransfer();
    void usbTransfer();
    void downloadOnlyHides();
    void oneConnectionPerCommunicator();
    void resetForgetsTheFinishedTransfer();
    void connectionDialog_data();
    void connectionDialog();
    void connectionDialogButtons();
    void animationsLoad();
};

// Runs after every data row too, and also when a check failed and left the test early. Without it,
// settings such as closeOnFinish and the last communicator would carry over into the next test
// through the shared instance.
void TestProjectProgressDialogs::cleanup()
{
    if (SendingProgressDialog *dialog = SendingProgressDialog::instance())
        dialog->closeAndDelete();
    flushDeletes();
}

void TestProjectProgressDialogs::tcpTransfer_data()
{
    QTest::addColumn<bool>("closeOnFinish");
    QTest::addColumn<QStringList>("events");
    // Where this is false the test returns before comparing the columns after it, so those hold
    // mere fillers. In the other rows a barValue of 2 is what the bar shows after reset() when no
    // bytes have been reported.
    QTest::addColumn<bool>("alive");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("cancelText");
    QTest::addColumn<bool>("resetShown");
    QTest::addColumn<int>("barValue");

    const QString done = QStringLiteral("File transfer completed succesfully. Close \nthis window or reset the device to "
                                        "apply changes.\n\nNote: Resetting will terminate the connection to the device ");
    // The last byte sent is not the end; the device's confirmation (state 5) is.
    QTest::newRow("all bytes out, not confirmed")
        << true << QStringList{"send 2 100 100"} << true << "Sending project binary: 100 bytes" << "Cancel" << false << 100;
    QTest::newRow("confirmed, closes") << true << QStringList{"send 2 100 100", "transfer 5"} << false << QString()
                                       << QString() << false << 0;
    // The same confirmation as in the row above, but with closeOnFinish off: the dialog stays,
    // Cancel turns into Close, and the reset button appears.
    QTest::newRow("confirmed, stays") << false << QStringList{"send 3 100 100", "transfer 5"} << true << done << "Close"
                                      << true << 100;
    // The bar shows bytes, not percent: 10 of 1272 leaves it at 10, where a percentage would be 0.
    QTest::newRow("archive") << true << QStringList{"send 4 10 1272"} << true << "Sending project files: 1272 bytes"
                             << "Cancel" << false << 10;
    // Type 7 has no text of its own, so the label keeps the line of type 2 while the bar still
    // moves on to 20.
    QTest::newRow("other file type keeps the line")
        << true << QStringList{"send 2 10 100", "send 7 20 100"} << true << "Sending project binary: 100 bytes" << "Cancel"
        << false << 20;
    QTest::newRow("checksum") << true << QStringList{"transfer 0"} << true << "Checksum Error !" << "Close" << false << 2;
    QTest::newRow("firmware") << true << QStringList{"transfer 1"} << true << "Firmware Error !" << "Close" << false << 2;
    // A resend and a running transfer are still under way and keep Cancel; the errors and the
    // timeout end the transfer and offer Close.
    QTest::newRow("resend") << true << QStringList{"transfer 2"} << true << "Trying resend " << "Cancel" << false << 2;
    QTest::newRow("running") << true << QStringList{"transfer 3"} << true << "Sending" << "Cancel" << false << 2;
    QTest::newRow("timeout") << true << QStringList{"transfer 4"} << true << "Connection timeout. Device not responding! "
                             << "Close" << false << 2;
    // closeOnFinish is off in this row and the next, so the change of the link alone removes the
    // dialog, whether it goes down (0) or comes up (2). State 1 leaves everything as it was.
    QTest::newRow("link drops") << false << QStringList{"send 2 10 100", "state 0"} << false << QString() << QString()
                                << false << 0;
    QTest::newRow("link comes up") << false << QStringList{"state 2"} << false << QString() << QString() << false << 0;
    QTest::newRow("connecting") << false << QStringList{"state 1"} << true << "Sending" << "Cancel" << false << 2;
}

void TestProjectProgressDialogs::tcpTransfer()
{
    QFETCH(bool, closeOnFinish);
    QFETCH(QStringList, events);
    QFETCH(bool, alive);
    QFETCH(QString, label);
    QFETCH(QString, cancelText);
    QFETCH(bool, resetShown);
    QFETCH(int, barValue);

    InterCommunicator communicator;
    communicator.setComInterface(ComTcp);
    // A QPointer turns null when the dialog is deleted, which a plain pointer could not show.
    QPointer<SendingProgressDialog> dialog = SendingProgressDialog::instance();
    dialog->setCloseOnFinish(closeOnFinish);
    dialog->setCommunicator(&communicator);
    // Comes after setCloseOnFinish(): the row "confirmed, closes" passes only if reset() leaves
    // that setting alone.
    dialog->reset();
    dialog->show();
    for (const QString &event : qAsConst(events))
        emitEvent(&communicator, event);
    flushDeletes();
    QCOMPARE(!dialog.isNull(), alive);
    // In the row "confirmed, closes" the old dialog had closeOnFinish on, so finding it off shows
    // that instance() made a new one.
    if (!alive) {
        // The next transfer gets a fresh dialog.
        QVERIFY(!SendingProgressDialog::instance()->closeOnFinish());
        return;
    }
    QCOMPARE(textOf(dialog, "label_state"), label);
    QCOMPARE(button(dialog, "pushButton_cancel")->text(), cancelText);
    QCOMPARE(button(dialog, "pushButton_reset")->isVisible(), resetShown);
    QCOMPARE(dialog->findChild<QProgressBar *>()->value(), barValue);
}

void TestProjectProgressDialogs::usbTransfer()
{
    InterCommunicator communicator;
    communicator.setComInterface(ComSerial);
    QPointer<SendingProgressDialog> dialog = SendingProgressDialog::instance();
    dialog->setCommunicator(&communicator);
    dialog->reset();
    dialog->show();
    // A USB transfer is cancelled as a TCP one is: its Cancel is on while it runs.
    QVERIFY(button(dialog, "pushButton_cancel")->isEnabled());
    QCOMPARE(button(dialog, "pushButton_cancel")->text(), QStringLiteral("Cancel"));
    emit communicator.serialcomm()->advance(50);
    QCOMPARE(textOf(dialog, "label_state"), QStringLiteral("Sending file"));
    QCOMPARE(dialog->findChild<QProgressBar *>()->value(), 50);
    // Over USB, reaching 100 ends the transfer by itself; there is no separate confirmation as
    // there is over TCP. The same button now reads Close, and clicking it deletes the dialog.
    emit communicator.serialcomm()->advance(100);
    QVERIFY(button(dialog, "pushButton_cancel")->isEnabled());
    QCOMPARE(button(dialog, "pushButton_cancel")->text(), QStringLiteral("Close"));
    QVERIFY(button(dialog, "pushButton_reset")->isVisible());
    QTest::mouseClick(button(dialog, "pushButton_cancel"), Qt::LeftButton);
    flushDeletes();
    QVERIFY(!dialog);
}

void TestProjectProgressDialogs::downloadOnlyHides()
{
    InterCommunicator communicator;
    communicator.setComInterface(ComTcp);
    SendingProgressDialog *dialog = SendingProgressDialog::instance();
    // Set on purpose: for a download, even this must only hide the dialog, not delete it.
    dialog->setCloseOnFinish(true);
    dialog->setCommunicator(&communicator);
    dialog->reset(SendingProgressDialog::Transfer::Download);
    dialog->show();
    emit communicator.receiveProgress(512, 2048);
    QCOMPARE(textOf(dialog, "label_state"), QStringLiteral("Downloading file: 512 of 2048 bytes"));
    // A download is complete once the bytes received equal the total.
    emit communicator.receiveProgress(2048, 2048);
    // A deletion that was queued would be carried out here, so the checks below also show that
    // there was none.
    flushDeletes();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(textOf(dialog, "label_state"), QStringLiteral("File transfer completed succesfully."));
    // Hidden, not gone: the next transfer reuses it with its settings.
    QCOMPARE(SendingProgressDialog::instance(), dialog);
    QVERIFY(dialog->closeOnFinish());
}

void TestProjectProgressDialogs::oneConnectionPerCommunicator()
{
    ListenedCommunicator first;
    first.setComInterface(ComTcp);
    // The communicator may have listeners of its own, so the counts are compared with this
    // starting value.
    const int before = first.progressListeners();
    SendingProgressDialog *dialog = SendingProgressDialog::instance();
    for (int i = 0; i < 3; ++i)
        dialog->setCommunicator(&first);
    // Setting the same communicator three times must leave one connection, not three; otherwise
    // each progress signal would be handled that many times. Changing to another one must drop the
    // connection to the first.
    QCOMPARE(first.progressListeners(), before + 1);
    ListenedCommunicator second;
    second.setComInterface(ComTcp);
    dialog->setCommunicator(&second);
    QCOMPARE(first.progressListeners(), before);
    QCOMPARE(second.progressListeners(), before + 1);
}

void TestProjectProgressDialogs::resetForgetsTheFinishedTransfer()
{
    InterCommunicator communicator;
    communicator.setComInterface(ComTcp);
    SendingProgressDialog *dialog = SendingProgressDialog::instance();
    dialog->setCommunicator(&communicator);
    dialog->reset();
    // closeOnFinish is off in a fresh dialog, so it survives the completion and the plain pointer
    // stays valid.
    emit communicator.tcpcomm()->onTransferError(TransferCompleted);
    QCOMPARE(dialog->transferState(), int(TransferCompleted));
    // The next transfer can be cancelled again.
    dialog->reset();
    // In tcpTransfer_data the state 0 stands for the checksum error, so 0 alone does not tell a
    // fresh transfer from a failed one; the button's text is checked as well.
    QCOMPARE(dialog->transferState(), 0);
    QCOMPARE(button(dialog, "pushButton_cancel")->text(), QStringLiteral("Cancel"));
}

// Both settled states, connected and closed, end the dialog; connecting leaves it open.
void TestProjectProgressDialogs::connectionDialog_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("closes");
    QTest::newRow("connected") << 2 << "A connection is established between \nthe device and computer." << true;
    QTest::newRow("closed") << 0 << "Connection closed." << true;
    QTest::newRow("connecting") << 1 << "Connecting" << false;
}

void TestProjectProgressDialogs::connectionDialog()
{
    QFETCH(int, state);
    QFETCH(QString, label);
    QFETCH(bool, closes);
    InterCommunicator communicator;
    QPointer<ConnectionProgressDialog> dialog = new ConnectionProgressDialog;
    // Shortens the time between a settled state and the dialog closing itself, so that the wait at
    // the end is brief.
    dialog->setCloseDelay(20);
    dialog->setCommunicator(&communicator);
    dialog->reset();
    dialog->show();
    emit communicator.stateChanged(CommunicatorState(state));
    QCOMPARE(textOf(dialog, "label_state"), label);
    // One of the two buttons shows at a time: OK once the state is settled, Cancel until then.
    QCOMPARE(button(dialog, "pushButton_ok")->isVisible(), closes);
    QCOMPARE(button(dialog, "pushButton_cancel")->isVisible(), !closes);
    if (!closes) {
        // While connecting, nothing closes the dialog, and it has no parent to delete it, so the
        // test does.
        delete dialog;
        return;
    }
    // Closed by its timer, and gone with it.
    QTRY_VERIFY(!dialog);
}

void TestProjectProgressDialogs::connectionDialogButtons()
{
    InterCommunicator communicator;
    QPointer<ConnectionProgressDialog> dialog = new ConnectionProgressDialog;
    dialog->setCommunicator(&communicator);
    dialog->setNotification(QStringLiteral("Connecting to device over USB port"));
    dialog->enableCancel(false);
    QCOMPARE(textOf(dialog, "label_state"), QStringLiteral("Connecting to device over USB port"));
    QVERIFY(!button(dialog, "pushButton_cancel")->isEnabled());
    // reset() also undoes enableCancel(false), so a caller who wants Cancel off must say so after
    // it.
    dialog->reset();
    QVERIFY(button(dialog, "pushButton_cancel")->isEnabled());
    QSignalSpy cancelled(dialog.data(), &ConnectionProgressDialog::cancelConnection);
    dialog->show();
    QTest::mouseClick(button(dialog, "pushButton_cancel"), Qt::LeftButton);
    // Cancel only reports the wish through the signal; the dialog lives on and is used further
    // below.
    QCOMPARE(cancelled.count(), 1);
    emit communicator.stateChanged(CommConnected);
    // The test does not wait here, so it is the click on OK, not the close timer, that has to
    // remove the dialog.
    QTest::mouseClick(button(dialog, "pushButton_ok"), Qt::LeftButton);
    flushDeletes();
    QVERIFY(!dialog);
}

void TestProjectProgressDialogs::animationsLoad()
{
    SendingProgressDialog::instance(); // registers the animations
    for (const char *name : {":/images/lazy-loading.gif", ":/images/jobcomplete.gif", ":/images/send-anim.gif"}) {
        QMovie movie{QString::fromLatin1(name)};
        // Fails if the resource is absent, and also where Qt's GIF image plugin cannot be loaded.
        // The frame count below tells an animation from a still picture, which has one frame.
        QVERIFY2(movie.isValid(), name);
        QVERIFY(movie.frameCount() > 1);
    }
}

QTEST_MAIN(TestProjectProgressDialogs)
#include "tst_project_progressdialogs.moc"
