/*
 * Checks the curves that two calibration widgets plot, one from a slope and an offset, the other
 * from two points. The tests set values in the spin boxes and read the result back from the plot
 * through drawn(). They never ask for a redraw, so a changed value has to update the plot by
 * itself.
 */
#include "blockdialogs/widgetequation.h"
#include "blockdialogs/widgetlinearline.h"

#include <QDoubleSpinBox>
#include <QtTest>
#include <qcustomplot.h>

namespace {
struct Drawn
{
    QVector<QPointF> points;
    QCPRange x;
    QCPRange y;
};

Drawn drawn(QCustomPlot *plot)
{
    Drawn result;
    // Points are copied only when there is exactly one graph. If a second setValue added a graph
    // instead of replacing the first, the list would stay empty and slopeLine would fail.
    if (plot->graphCount() == 1)
        for (auto it = plot->graph(0)->data()->constBegin(); it != plot->graph(0)->data()->constEnd(); ++it)
            result.points.append(QPointF(it->key, it->value));
    result.x = plot->xAxis->range();
    result.y = plot->yAxis->range();
    return result;
}
} // namespace

class TestBlockDialogsCalibration : public QObject
{
    Q_OBJECT

private slots:
    void slopeLine_data();
    void slopeLine();
    void pointLine_data();
    void pointLine();
    void untouchedDrawsNothing();
    void valuesThroughFloats();
};

void TestBlockDialogsCalibration::slopeLine_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<QVector<QPointF>>("points");
    // The range columns use a QPointF as a pair: x() is the lower end and y() the upper.
    QTest::addColumn<QPointF>("xRange");
    QTest::addColumn<QPointF>("yRange");
    // The line is sampled at x = -10, 0 and 10, so 2x + 1 gives -19, 1 and 21. Each axis gets a
    // margin of 3: -22 to 24.
    QTest::newRow("a 2, b 1") << 2.0 << 1.0 << QVector<QPointF>{{-10, -19}, {0, 1}, {10, 21}} << QPointF(-13, 13)
                              << QPointF(-22, 24);
    // The upper end is counted from 0 when all values are negative, so a flat -5 gives -8 to 3.
    QTest::newRow("a 0, b -5") << 0.0 << -5.0 << QVector<QPointF>{{-10, -5}, {0, -5}, {10, -5}} << QPointF(-13, 13)
                               << QPointF(-8, 3);
}

void TestBlockDialogsCalibration::slopeLine()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(QVector<QPointF>, points);
    QFETCH(QPointF, xRange);
    QFETCH(QPointF, yRange);
    WidgetEquation widget;
    widget.slopeBox()->setValue(a);
    widget.offsetBox()->setValue(b);
    const Drawn plot = drawn(widget.plot());
    QCOMPARE(plot.points, points);
    QCOMPARE(plot.x.lower, xRange.x());
    QCOMPARE(plot.x.upper, xRange.y());
    QCOMPARE(plot.y.lower, yRange.x());
    QCOMPARE(plot.y.upper, yRange.y());
    QCOMPARE(widget.plot()->graph(0)->name(), QStringLiteral("Calibration line"));
    QVERIFY(!widget.plot()->legend->visible());
}

void TestBlockDialogsCalibration::pointLine_data()
{
    QTest::addColumn<QVector<double>>("coordinates");
    QTest::addColumn<QPointF>("xRange");
    QTest::addColumn<QPointF>("yRange");
    QTest::newRow("(4, 0), (20, 100)") << QVector<double>{4, 0, 20, 100} << QPointF(1, 23) << QPointF(-3, 103);
    QTest::newRow("equal points") << QVector<double>{5, 7, 5, 7} << QPointF(2, 8) << QPointF(4, 10);
    QTest::newRow("negative") << QVector<double>{-5, -7, -5, -7} << QPointF(-8, 3) << QPointF(-10, 3);
}

void TestBlockDialogsCalibration::pointLine()
{
    // The coordinates come in the order xa, ya, xb, yb.
    QFETCH(QVector<double>, coordinates);
    QFETCH(QPointF, xRange);
    QFETCH(QPointF, yRange);
    WidgetLinearLine widget;
    widget.xaBox()->setValue(coordinates.at(0));
    widget.yaBox()->setValue(coordinates.at(1));
    widget.xbBox()->setValue(coordinates.at(2));
    widget.ybBox()->setValue(coordinates.at(3));
    const Drawn plot = drawn(widget.plot());
    QCOMPARE(widget.xValues(), (QVector<double>{coordinates.at(0), coordinates.at(2)}));
    QCOMPARE(widget.yValues(), (QVector<double>{coordinates.at(1), coordinates.at(3)}));
    QCOMPARE(plot.x.lower, xRange.x());
    QCOMPARE(plot.x.upper, xRange.y());
    QCOMPARE(plot.y.lower, yRange.x());
    QCOMPARE(plot.y.upper, yRange.y());
}

// Setting a spin box to the value it already holds sends no valueChanged, so no graph is made.
void TestBlockDialogsCalibration::untouchedDrawsNothing()
{
    WidgetEquation equation;
    equation.slopeBox()->setValue(0);
    equation.offsetBox()->setValue(0);
    QCOMPARE(equation.plot()->graphCount(), 0);
    WidgetLinearLine line;
    line.xaBox()->setValue(0);
    QCOMPARE(line.plot()->graphCount(), 0);
}

void TestBlockDialogsCalibration::valuesThroughFloats()
{
    WidgetEquation equation;
    QCOMPARE(equation.slopeBox()->maximum(), 9999.99);
    // The nearest float is about 9999.990234, just above the maximum; the box must still give
    // 9999.99.
    equation.slopeBox()->setValue(double(float(9999.99)));
    QCOMPARE(equation.slopeBox()->value(), 9999.99);
    WidgetLinearLine line;
    QCOMPARE(line.xaBox()->maximum(), 99999999999.99);
    QCOMPARE(line.ybBox()->maximum(), 99999999999.0);
    line.ybBox()->setValue(double(float(99999999999.0)));
    // Floats of this size are 8192 apart, so 99999999999 becomes 99999997952, which is 2047 less
    // and within the limit.
    QCOMPARE(line.ybBox()->value(), 99999999999.0 - 2047);
}

QTEST_MAIN(TestBlockDialogsCalibration)
#include "tst_blockdialogs_calibration.moc"
