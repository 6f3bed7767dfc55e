// The status popup: fading, auto-close, progress, texts and buttons.

#include "orbisk/giflabel.h"
#include "orbisk/statusmesagedialog.h"

#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

// Drives the status dialog through its public calls and reads the outcome from child widgets found
// by object name, so renaming label_info, label_title, label_gif or pushButton_action breaks the
// lookups. Every slot builds its own dialog on the stack, which keeps state such as the auto-close
// time from passing between tests. Fading takes time and is checked in two ways: polling until the
// popup has gone, or sleeping past FadeOutMs to show that no fade was started.
class TestOrbiskPopup : public QObject
{
    Q_OBJECT

private slots:
    void startsHidden();
    void autoCloseForOneMessage();
    void progressToTotalFadesOut();
    void titles();
    void buttons();
    void animations_data();
    void animations();
};

void TestOrbiskPopup::startsHidden()
{
    StatusMesageDialog popup;
    QVERIFY(!popup.isVisible());
    // isVisibleTo tells whether the bar would show together with the popup; plain isVisible is
    // false for any child of a hidden window and would prove nothing here.
    QVERIFY(!popup.progressBar()->isVisibleTo(&popup));
    QCOMPARE(popup.size(), QSize(630, 250));
    QVERIFY(popup.isModal());
    QCOMPARE(popup.findChild<QLabel *>(QStringLiteral("label_info"))->text(), QStringLiteral("Connecting..."));
}

void TestOrbiskPopup::autoCloseForOneMessage()
{
    StatusMesageDialog popup;
    popup.setAutoCloseSeconds(5);
    popup.showMessage(QStringLiteral("done"), QStringLiteral("Completed"), StatusMesageDialog::JobComplete,
                      StatusMesageDialog::OkButton);
    QVERIFY(popup.isVisible());
    QVERIFY(popup.autoCloseTimer()->isActive());
    // The setter takes seconds and the timer runs in milliseconds, so 5 becomes 5000.
    QCOMPARE(popup.autoCloseTimer()->interval(), 5000);
    // Running out closes it: faded, then hidden, not deleted.
    QPointer<StatusMesageDialog> alive(&popup);
    // Stopping the timer and emitting its signal by hand spares a five-second wait. The empty
    // braces fill the private parameter of QTimer::timeout, whose type cannot be named outside the
    // class.
    popup.autoCloseTimer()->stop();
    emit popup.autoCloseTimer()->timeout({});
    QTRY_VERIFY(!popup.isVisible());
    QVERIFY(alive);
    // The next message has no auto-close of its own.
    popup.showMessage(QStringLiteral("again"), QStringLiteral("Info"), StatusMesageDialog::Info,
                      StatusMesageDialog::NoButton);
    QVERIFY(!popup.autoCloseTimer()->isActive());
    // A fade started by mistake would have hidden the popup by now; 200 ms are added for slow
    // machines.
    QTest::qWait(StatusMesageDialog::FadeOutMs + 200);
    QVERIFY(popup.isVisible());
}

void TestOrbiskPopup::progressToTotalFadesOut()
{
    StatusMesageDialog popup;
    popup.showProgressBar(true);
    popup.showMessage(QStringLiteral("Sending"), QStringLiteral("Sending"), StatusMesageDialog::Sending,
                      StatusMesageDialog::NoButton);
    // The cast selects the overload with three arguments; its last two are the value and the
    // maximum, here 10 of 40.
    popup.onProgress(u8_t(2), 10, 40);
    QCOMPARE(popup.progressBar()->maximum(), 40);
    QCOMPARE(popup.progressBar()->value(), 10);
    // An unfinished transfer must leave the popup up, so the test waits longer than a fade would
    // last.
    QTest::qWait(StatusMesageDialog::FadeOutMs + 100);
    QVERIFY(popup.isVisible());
    // Value equal to total starts the fade, this time through the overload with two arguments.
    popup.onProgress(40, 40);
    QTRY_VERIFY(!popup.isVisible());
    // The bar moves also while the popup is hidden.
    popup.onProgress(5, 8);
    QCOMPARE(popup.progressBar()->value(), 5);
}

void TestOrbiskPopup::titles()
{
    StatusMesageDialog popup;
    auto *title = popup.findChild<QLabel *>(QStringLiteral("label_title"));
    popup.setMessage(QStringLiteral("one"), QStringLiteral("Receiving"));
    QCOMPARE(title->text(), QStringLiteral("Receiving"));
    // A null title means "keep the one shown", while the info text changes with every call.
    popup.setMessage(QStringLiteral("two"), QString());
    QCOMPARE(title->text(), QStringLiteral("Receiving"));
    QCOMPARE(popup.findChild<QLabel *>(QStringLiteral("label_info"))->text(), QStringLiteral("two"));
    popup.setMessage(QStringLiteral("three"), QStringLiteral(""));
    QVERIFY(title->text().isEmpty());
}

void TestOrbiskPopup::buttons()
{
    StatusMesageDialog popup;
    auto *action = popup.findChild<QPushButton *>(QStringLiteral("pushButton_action"));
    popup.showMessage(QStringLiteral("m"), QStringLiteral("t"), StatusMesageDialog::Info, StatusMesageDialog::NoButton);
    QVERIFY(!action->isVisible());
    // The same dialog is used again, so the button hidden by NoButton has to come back.
    popup.showMessage(QStringLiteral("m"), QStringLiteral("t"), StatusMesageDialog::Info, StatusMesageDialog::OkButton);
    QVERIFY(action->isVisible());
    QCOMPARE(action->text(), QStringLiteral("Ok"));
    popup.showMessage(QStringLiteral("m"), QStringLiteral("t"), StatusMesageDialog::Info, StatusMesageDialog::CloseButton);
    QCOMPARE(action->text(), QStringLiteral("Close"));
    QSignalSpy clicked(&popup, &StatusMesageDialog::buttonClicked);
    action->click();
    QCOMPARE(clicked.size(), 1);
    // Checked at once, without polling: the button hides the popup directly and does not wait for
    // a fade.
    QVERIFY(!popup.isVisible());
}

void TestOrbiskPopup::animations_data()
{
    QTest::addColumn<int>("gif");
    for (int gif = 0; gif < 5; ++gif)
        QTest::newRow(qPrintable(StatusMesageDialog::gifPath(gif))) << gif;
}

void TestOrbiskPopup::animations()
{
    QFETCH(int, gif);
    StatusMesageDialog popup;
    // The loop index goes in where the other tests pass a constant such as Info, so the message
    // type also selects the animation.
    popup.showMessage(QStringLiteral("m"), QStringLiteral("t"), gif, StatusMesageDialog::NoButton);
    QMovie *movie = popup.findChild<GifLabel *>(QStringLiteral("label_gif"))->gif();
    // The failure text ends in 1 or 0 for whether the file exists, which tells a missing file from
    // one that Qt cannot decode.
    QVERIFY2(movie && movie->isValid(), movie ? qPrintable(movie->lastErrorString() + QString::number(QFile::exists(movie->fileName()))) : "none");
    QCOMPARE(movie->fileName(), StatusMesageDialog::gifPath(gif));
    // A count of 0 or 1 would mean a still picture or a format whose frames Qt cannot count.
    QVERIFY(movie->frameCount() > 1);
    QCOMPARE(movie->currentImage().size(), QSize(48, 48));
}

QTEST_MAIN(TestOrbiskPopup)
#include "tst_orbisk_popup.moc"
