#include <QtTest>
class TestIec61850Workbook : public QObject
{
    Q_OBJECT
};
QTEST_MAIN(TestIec61850Workbook)
#include "tst_iec61850_workbook.moc"
