// The report trigger options as a mask and back.

#include "iec61850/trigtypedialog.h"

#include <QCheckBox>
#include <QPushButton>
#include <QtTest>

class TestIec61850TrigType : public QObject
{
    Q_OBJECT

private slots:
    void masks_data();
    void masks();
};

// The five options are the bits 1 to 16, together 31. 163 is 128 + 32 + 2 + 1, so two boxes are
// checked; Ok builds the mask anew from the boxes and gives 3, while Cancel keeps 163.
void TestIec61850TrigType::masks_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("checked");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("result");
    QTest::newRow("none") << 0 << 0 << true << 0;
    QTest::newRow("all five") << 31 << 5 << true << 31;
    QTest::newRow("163, Ok") << 163 << 2 << true << 3;
    QTest::newRow("163, Cancel") << 163 << 2 << false << 163;
    // Only the low eight bits are kept, and those of 256 are 0, so even Cancel gives 0.
    QTest::newRow("256") << 256 << 0 << false << 0;
}

void TestIec61850TrigType::masks()
{
    QFETCH(int, mask);
    QFETCH(int, checked);
    QFETCH(bool, ok);
    QFETCH(int, result);
    TrigTypeDialog dialog;
    dialog.setTrigType(mask);
    int count = 0;
    for (QCheckBox *box : dialog.findChildren<QCheckBox *>())
        count += box->isChecked();
    QCOMPARE(count, checked);
    QVERIFY(dialog.findChild<QCheckBox *>(QStringLiteral("checkBox_TRG_OPT_GI")));
    // click() runs the dialog's slot before it returns, so mask and result can be read at once.
    dialog.findChild<QPushButton *>(ok ? QStringLiteral("pushButton") : QStringLiteral("pushButton_2"))->click();
    QCOMPARE(int(dialog.trigType()), result);
    QCOMPARE(dialog.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
}

QTEST_MAIN(TestIec61850TrigType)
#include "tst_iec61850_trigtype.moc"
