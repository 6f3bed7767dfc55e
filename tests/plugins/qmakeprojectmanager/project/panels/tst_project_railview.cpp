/*
 * Exercises the rail picture of a CPU and its extension modules, from catalogue lookups up to
 * painting. Codes are turned into product records, PlcScene::addDevice() makes a widget from a
 * record, and the slot manager places it on the rail, from where its address, channel numbers and
 * position follow. Two orders exist side by side: the rail order, sorted by module group with the
 * CPU first, and the order of addition, which moduleCodes() returns without the CPU. Widgets taken
 * off the scene are deleted later through the event loop, so a test must deliver those events
 * itself to see them go.
 */
#include "model/deviceconfigreader.h"
#include "model/pproductfeature.h"
#include "project/panels/plcscene.h"
#include "project/panels/plcview.h"
#include "project/panels/plcwidget.h"
#include "project/panels/railmodules.h"
#include "project/panels/sceneslotmanager.h"
#include "project/panels/switchimage.h"

#include <QFontMetricsF>
#include <QGraphicsPixmapItem>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Catalogue codes used below.
constexpr int Cpu16In = 62;      // 16 inputs, no temperature channels
constexpr int Cpu8In = 4;        // 8 inputs
constexpr int CpuTwoRtd = 60;    // two temperature channels
constexpr int Ext211In16 = 2054;
constexpr int Ext211In8 = 2053;
constexpr int Ext211Out8 = 2055;
constexpr int Ext211Relay8 = 2058;
constexpr int Ext211Rtd6 = 2065;
constexpr int Ext211Tc4 = 2066;
constexpr int Ext110In16 = 2070;
constexpr int Ext110In8Out8 = 2073;
constexpr int Ext222Serial = 2086;

// Looks up the catalogue record of a code; codeOf() goes the other way for a module on the rail.
pProductFeature_t *record(int code)
{
    return getProductFeature(quint16(code));
}

int codeOf(const PlcWidget *module)
{
    return DeviceConfigReader::instance()->getUidOfDevice(module->record());
}

// Lists the rail in its own order, CPU included, unlike PlcScene::moduleCodes().
QList<int> railCodes(const PlcScene &scene)
{
    QList<int> codes;
    for (const PlcWidget *module : scene.slotManager()->rail())
        codes.append(codeOf(module));
    return codes;
}
} // namespace

class TestProjectRailView : public QObject
{
    Q_OBJECT

private slots:
    void moduleGroups_data();
    void moduleGroups();
    void channelKindsOfRecords_data();
    void channelKindsOfRecords();
    void groupLimits_data();
    void groupLimits();
    void insertionOrder();
    void channelRanges_data();
    void channelRanges();
    void temperatureKindsShareNumbers();
    void addressTexts();
    void geometry();
    void cpuReplaced();
    void removeSelected();
    void clearKeepsModulesReadable();
    void deleteRequests();
    void switchDigits_data();
    void switchDigits();
    void fitPointSizeStops();
    void paintsOffscreen();
};

void TestProjectRailView::moduleGroups_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("group");
    // A mixed module has a group of its own: 8 in 8 out is 4, neither 1 for 8 inputs nor 3 for 8
    // outputs. The numbers matter beyond this test, since the rail is sorted by them.
    QTest::newRow("8 in 8 out") << Ext110In8Out8 << 4;
    QTest::newRow("4 AI 4 AO") << 2074 << 9;
    QTest::newRow("8 in") << 2069 << 1;
    QTest::newRow("16 in") << Ext110In16 << 0;
    QTest::newRow("32 in") << 2081 << 15;
    QTest::newRow("32 out") << 2082 << 16;
    QTest::newRow("8 out") << 2071 << 3;
    QTest::newRow("16 out") << 2072 << 2;
    QTest::newRow("4 AI") << 2060 << 6;
    QTest::newRow("8 AI") << 2061 << 5;
    QTest::newRow("4 AO") << 2062 << 8;
    QTest::newRow("8 AO") << 2063 << 7;
    QTest::newRow("relays") << 2076 << 10;
    QTest::newRow("6 RTD") << 2075 << 11;
    QTest::newRow("4 TC") << Ext211Tc4 << 13;
    QTest::newRow("8 TC") << 2067 << 12;
    QTest::newRow("2 LC") << 2068 << 14;
    QTest::newRow("lighting bus") << 2088 << 17;
    QTest::newRow("other") << Ext222Serial << 18;
}

void TestProjectRailView::moduleGroups()
{
    QFETCH(int, code);
    QFETCH(int, group);
    QCOMPARE(moduleGroup(record(code)), group);
}

void TestProjectRailView::channelKindsOfRecords_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<int>>("counts");
    // The three lists run in parallel: the label and the count at an index belong to the kind at
    // that index. A mixed module has one entry per kind.
    QTest::newRow("8 in 8 out") << Ext110In8Out8 << QList<int>{0, 1} << QStringList{"DI", "DQ"} << QList<int>{8, 8};
    QTest::newRow("4 AI 4 AO") << 2074 << QList<int>{2, 3} << QStringList{"AI", "AQ"} << QList<int>{4, 4};
    QTest::newRow("relays") << Ext211Relay8 << QList<int>{4} << QStringList{"R"} << QList<int>{8};
    QTest::newRow("8 TC") << 2067 << QList<int>{6} << QStringList{"TC"} << QList<int>{8};
    QTest::newRow("4 TC") << Ext211Tc4 << QList<int>{6} << QStringList{"TC"} << QList<int>{4};
    QTest::newRow("6 RTD") << Ext211Rtd6 << QList<int>{5} << QStringList{"RTD"} << QList<int>{6};
    QTest::newRow("2 LC") << 2068 << QList<int>{7} << QStringList{"LC"} << QList<int>{2};
    QTest::newRow("lighting bus") << 2088 << QList<int>{8} << QStringList{"DALI"} << QList<int>{255};
    // A module without channels gives an empty list, not a kind with count 0.
    QTest::newRow("none") << Ext222Serial << QList<int>{} << QStringList{} << QList<int>{};
}

void TestProjectRailView::channelKindsOfRecords()
{
    QFETCH(int, code);
    QFETCH(QList<int>, kinds);
    QFETCH(QStringList, labels);
    QFETCH(QList<int>, counts);
    // Has to pass before the loop: a mismatch ends the test here, so the loop cannot index past
    // the labels and counts.
    QCOMPARE(channelKinds(record(code)), kinds);
    for (int i = 0; i < kinds.size(); ++i) {
        QCOMPARE(channelKindLabel(kinds.at(i)), labels.at(i));
        QCOMPARE(channelCount(record(code), kinds.at(i)), counts.at(i));
    }
}

void TestProjectRailView::groupLimits_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("accepted");
    // 17 additions are tried. A result of 16 means that the last one was refused; 17 means that no
    // limit was met within the attempts.
    QTest::newRow("family 211, 16 inputs") << Ext211In16 << 17;
    QTest::newRow("family 110, 16 inputs") << Ext110In16 << 16;
    QTest::newRow("family 222, group 18") << Ext222Serial << 17;
    QTest::newRow("family 200, 32 inputs") << 2008 << 16;
}

void TestProjectRailView::groupLimits()
{
    QFETCH(int, code);
    QFETCH(int, accepted);
    PlcScene scene;
    scene.addDevice(record(Cpu16In));
    int added = 0;
    for (int i = 0; i < 17; ++i)
        added += scene.addDevice(record(code)) ? 1 : 0;
    QCOMPARE(added, accepted);
    // The CPU added first is not part of this count.
    QCOMPARE(scene.moduleCodes().size(), accepted);
    // A null record is refused in the same way, so an unknown code does not reach the rail.
    QVERIFY(!scene.addDevice(nullptr));
}

void TestProjectRailView::insertionOrder()
{
    PlcScene scene;
    scene.addDevice(record(Cpu16In));
    PlcWidget *first = scene.addDevice(record(Ext211In16));
    scene.addDevice(record(Ext211In8));
    QCOMPARE(first->moduleId(), 0);
    // Same group: just before the last module of the group, whose address grows.
    PlcWidget *second = scene.addDevice(record(Ext211In16));
    QCOMPARE(railCodes(scene), (QList<int>{Cpu16In, Ext211In16, Ext211In16, Ext211In8}));
    QCOMPARE(scene.slotManager()->rail().at(1), second);
    QCOMPARE(second->moduleId(), 0);
    QCOMPARE(first->moduleId(), 1);
    // No module of the group yet, none greater: at the end; else before the first greater one.
    scene.addDevice(record(Ext211Relay8));
    // Added after the relays but placed before them, because 8 outputs are group 3 and relays
    // group 10.
    scene.addDevice(record(Ext211Out8));
    QCOMPARE(railCodes(scene),
             (QList<int>{Cpu16In, Ext211In16, Ext211In16, Ext211In8, Ext211Out8, Ext211Relay8}));
    // Addition order is what the owner reads.
    QCOMPARE(scene.moduleCodes(), (QList<int>{Ext211In16, Ext211In8, Ext211In16, Ext211Relay8, Ext211Out8}));
    QCOMPARE(scene.cpuCode(), Cpu16In);
}

void TestProjectRailView::channelRanges_data()
{
    QTest::addColumn<int>("cpu");
    QTest::addColumn<QStringList>("lines");
    // The CPU's own 8 inputs take 0 to 7, so the first 16-input module covers 8 to 23 and the
    // second 24 to 39.
    QTest::newRow("8-input CPU") << Cpu8In << QStringList{"<b>DI</b> 8-23", "<b>DI</b> 24-39"};
    // Without a CPU the first module stands in the CPU's place of the rail order and
    // the numbering starts again at the second one.
    QTest::newRow("no CPU") << 0 << QStringList{"<b>DI</b> 0-15", "<b>DI</b> 0-15"};
}

void TestProjectRailView::channelRanges()
{
    QFETCH(int, cpu);
    QFETCH(QStringList, lines);
    PlcScene scene;
    if (cpu)
        scene.addDevice(record(cpu));
    scene.addDevice(record(Ext211In16));
    scene.addDevice(record(Ext211In16));
    const QList<PlcWidget *> &rail = scene.slotManager()->rail();
    // Counted from the end, so the same lines find the two modules with and without a CPU in
    // front.
    QCOMPARE(rail.at(rail.size() - 2)->channelLines(), QStringList{lines.at(0)});
    QCOMPARE(rail.last()->channelLines(), QStringList{lines.at(1)});

    PlcWidget *both = scene.addDevice(record(Ext110In8Out8));
    QCOMPARE(both->channelLines().size(), 2);
    QVERIFY(both->channelLines().at(1).startsWith(QLatin1String("<b>DQ</b> ")));
    // A module without channels shows the text "CPU", the same as the CPU itself.
    QCOMPARE(scene.addDevice(record(Ext222Serial))->channelLines(), QStringList{"CPU"});
    if (cpu)
        QCOMPARE(scene.cpu()->channelLines(), QStringList{"CPU"});
}

void TestProjectRailView::temperatureKindsShareNumbers()
{
    PlcScene scene;
    scene.addDevice(record(CpuTwoRtd));
    // Pins the catalogue value that the expected ranges below are built on.
    QCOMPARE(int(record(CpuTwoRtd)->rtdInputs), 2);
    PlcWidget *rtd = scene.addDevice(record(Ext211Rtd6));
    PlcWidget *tc = scene.addDevice(record(Ext211Tc4));
    QCOMPARE(rtd->firstStart(), 0);
    // RTD and TC modules count in one sequence: the RTD module takes 0 to 5, so the TC module
    // starts at 6. The stored start leaves out the CPU's channels. With its 2 added, the ranges
    // shown are 2 to 7 and 8 to 11.
    QCOMPARE(tc->firstStart(), 6);
    // The range shown adds the CPU's own temperature channels.
    QCOMPARE(tc->channelLines(), QStringList{"<b>TC</b> 8-11"});
    QCOMPARE(rtd->channelLines(), QStringList{"<b>RTD</b> 2-7"});
}

void TestProjectRailView::addressTexts()
{
    PlcScene scene;
    scene.addDevice(record(Cpu16In));
    PlcWidget *decimal = nullptr;
    // After the loop the pointer holds the module added last, which has address 6 because it was
    // inserted before the last of its group.
    for (int i = 0; i < 8; ++i)
        decimal = scene.addDevice(record(Ext211In16));
    // The newest one sits before the last of its group; the last has address 7.
    QCOMPARE(scene.slotManager()->rail().at(8)->addressText(), QStringLiteral("07"));
    QCOMPARE(decimal->addressText(), QStringLiteral("06"));

    PlcScene binary;
    binary.addDevice(record(89));
    for (int i = 0; i < 8; ++i)
        binary.addDevice(record(Ext110In16));
    // Modules of this family show the address as four binary digits, so 7 reads 0111; the family
    // above uses two decimal digits.
    QCOMPARE(binary.slotManager()->rail().at(8)->addressText(), QStringLiteral("0111"));
}

void TestProjectRailView::geometry()
{
    PlcScene scene;
    QCOMPARE(scene.backgroundBrush().color(), QColor(Qt::white));
    QGraphicsPixmapItem *rail = scene.railItem();
    QCOMPARE(rail->pos(), QPointF(-200, 175));
    // Below the default z value of 0, so the modules are drawn over the rail.
    QCOMPARE(rail->zValue(), -10.0);
    // An empty rail is 400 units long before scaling by 650. Further down the right edge of the
    // last module is added to the 400.
    QCOMPARE(rail->transform().m11(), 400.0 / 650.0);

    PlcWidget *cpu = scene.addDevice(record(Cpu16In));
    PlcWidget *module = scene.addDevice(record(Ext211In16));
    PlcWidget *next = scene.addDevice(record(Ext211Out8));
    QCOMPARE(cpu->pos(), QPointF(0, 75));
    QCOMPARE(cpu->boundingRect(), QRectF(0, 0, cpu->pictureWidth(), 250));
    // Converted because QCOMPARE wants both values to have the same type.
    QCOMPARE(module->x(), qreal(cpu->pictureWidth()));
    QCOMPARE(module->y(), 75.0);
    // Modules stand edge to edge, each starting where its left neighbour's picture ends.
    QCOMPARE(next->x(), module->x() + module->pictureWidth());
    // The neighbour links must match the rail order, since later changes to the rail are followed
    // through them.
    QCOMPARE(module->leftNeighbour, cpu);
    QCOMPARE(module->rightNeighbour, next);
    QCOMPARE(rail->transform().m11(), (next->x() + next->pictureWidth() + 400) / 650.0);
    for (PlcWidget *w : {cpu, module, next}) {
        QVERIFY(w->pictureWidth() >= 44 && w->pictureWidth() <= 350);
        QVERIFY(w->flags() & QGraphicsItem::ItemIsSelectable);
    }
}

void TestProjectRailView::cpuReplaced()
{
    PlcScene scene;
    // A QPointer turns null when its object is destroyed, which lets the test tell a removed
    // widget from a deleted one.
    QPointer<PlcWidget> old = scene.addDevice(record(Cpu16In));
    PlcWidget *module = scene.addDevice(record(Ext211In16));
    // A second CPU does not join the rail but takes the place of the first; the modules stay, and
    // are linked and shifted to fit the new width.
    PlcWidget *cpu = scene.addDevice(record(CpuTwoRtd));
    QVERIFY(cpu != old.data());
    QCOMPARE(scene.cpu(), cpu);
    QCOMPARE(scene.cpuCode(), CpuTwoRtd);
    QCOMPARE(scene.moduleCodes(), QList<int>{Ext211In16});
    QCOMPARE(module->leftNeighbour, cpu);
    QCOMPARE(module->x(), qreal(cpu->pictureWidth()));
    QVERIFY(!scene.items().contains(old.data()));
    // The replaced CPU is deleted later, not at once.
    QVERIFY(old);
    // Deferred deletion waits for an event loop, and none runs inside this function, so the events
    // are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!old);
}

void TestProjectRailView::removeSelected()
{
    PlcScene scene;
    PlcWidget *cpu = scene.addDevice(record(Cpu16In));
    PlcWidget *a = scene.addDevice(record(Ext211In16));
    PlcWidget *b = scene.addDevice(record(Ext211Out8));
    PlcWidget *c = scene.addDevice(record(Ext211Relay8));
    // The CPU alone is never removed.
    cpu->setSelected(true);
    QCOMPARE(scene.removeSelectedModules(), QList<int>{});
    QCOMPARE(scene.slotManager()->rail().size(), 4);

    // setSelected() does not deselect other items, and nothing in this test deselects the CPU; it
    // has to stay on the rail even so.
    b->setSelected(true);
    // Taken before the removal, to compare with the rail's length afterwards.
    const qreal railScale = scene.railItem()->transform().m11();
    QCOMPARE(scene.removeSelectedModules(), QList<int>{Ext211Out8});
    QCOMPARE(railCodes(scene), (QList<int>{Cpu16In, Ext211In16, Ext211Relay8}));
    QCOMPARE(a->rightNeighbour, c);
    QCOMPARE(c->leftNeighbour, a);
    // The relays move left to close the gap that the removed module leaves.
    QCOMPARE(c->x(), a->x() + a->pictureWidth());
    QCOMPARE(scene.moduleCodes(), (QList<int>{Ext211In16, Ext211Relay8}));
    // The rail keeps its length until the next addition.
    QCOMPARE(scene.railItem()->transform().m11(), railScale);
}

void TestProjectRailView::clearKeepsModulesReadable()
{
    PlcScene scene;
    scene.addDevice(record(Cpu16In));
    QPointer<PlcWidget> module = scene.addDevice(record(Ext211In16));
    scene.clearDevices();
    // An empty scene reports a null CPU and code 0, so callers can ask without adding a CPU first.
    QCOMPARE(scene.cpu(), nullptr);
    QCOMPARE(scene.cpuCode(), 0);
    QVERIFY(scene.moduleCodes().isEmpty());
    QVERIFY(scene.slotManager()->rail().isEmpty());
    QCOMPARE(scene.items().size(), 1);   // the rail picture
    // The owner still reads the module it just added.
    QVERIFY(module);
    QCOMPARE(module->moduleId(), 0);
    // The module goes once the deferred deletion is delivered; a caller must not keep its pointer
    // past the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!module);
}

void TestProjectRailView::deleteRequests()
{
    PlcScene scene;
    QSignalSpy deleted(&scene, &PlcScene::deleteEvent);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(&scene, &del);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // A key other than Delete must not raise the request, so the count stays at 1.
    QCoreApplication::sendEvent(&scene, &other);
    QCOMPARE(deleted.count(), 1);

    PlcView view;
    QSignalSpy asked(&view, &PlcView::deleteSelected);
    QCOMPARE(view.removeButton()->text(), QStringLiteral("Remove Selected"));
    QCOMPARE(view.removeButton()->pos(), QPoint(10, 10));
    // The view just reports the click through a signal; it has no scene here and removes nothing
    // itself.
    QTest::mouseClick(view.removeButton(), Qt::LeftButton);
    QCOMPARE(asked.count(), 1);

    // Selecting the CPU announces it.
    qRegisterMetaType<PlcWidget *>();
    QSignalSpy selected(&scene, &PlcScene::widgetSelected);
    PlcWidget *cpu = scene.addDevice(record(Cpu16In));
    scene.selectCpu();
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().first().value<PlcWidget *>(), cpu);
    QVERIFY(cpu->isSelected());
}

void TestProjectRailView::switchDigits_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("digits");
    // Mode 1 writes the address in binary over four digits, so 5 is 0101. Mode 0 writes it in
    // decimal, padded to two digits, so 7 is 07. Mode 255 shows four zeros.
    QTest::newRow("DIP") << 1 << 5 << "0101";
    QTest::newRow("rotary") << 0 << 7 << "07";
    QTest::newRow("rotary two digits") << 0 << 42 << "42";
    QTest::newRow("none") << 255 << 0 << "0000";
}

void TestProjectRailView::switchDigits()
{
    QFETCH(int, mode);
    QFETCH(int, address);
    QFETCH(QString, digits);
    SwitchImage image;
    image.resize(120, 80);
    image.setModuleId(mode, address);
    QCOMPARE(image.digits(), digits);
    QCOMPARE(image.mode(), mode);
    // grab() renders the widget, so the painting code runs for each mode as well.
    QVERIFY(!image.grab().isNull());
}

void TestProjectRailView::fitPointSizeStops()
{
    // With room to spare the size stays at its upper end, 11 pt.
    QCOMPARE(fitPointSize(QStringLiteral("ABC12345678"), 10000), 11.0);
    // A text that can never fit stops at 1 pt.
    QCOMPARE(fitPointSize(QString(200, QLatin1Char('W')), 1), 1.0);
    const double size = fitPointSize(QStringLiteral("ABC12345678"), 50);
    QVERIFY(size < 11.0);
    // Sizes go in half points: doubling one must give a whole number.
    QCOMPARE(size * 2, double(qRound(size * 2)));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(size);
    // Measures the text again with the size found. At 1 pt the search has stopped, so the text may
    // still be too wide there.
    QVERIFY(size == 1.0 || QFontMetricsF(font).horizontalAdvance(QStringLiteral("ABC12345678")) <= 50);
}

void TestProjectRailView::paintsOffscreen()
{
    PlcScene scene;
    scene.addDevice(record(Cpu8In));
    // The selected state is included so that its drawing is exercised too, next to modules with
    // one kind of channel and with none.
    scene.addDevice(record(Ext110In8Out8))->setSelected(true);
    scene.addDevice(record(Ext211Tc4));
    scene.addDevice(record(Ext222Serial));
    QImage image(scene.sceneRect().size().toSize(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Starting from full transparency makes any alpha above 0
    // the work of the scene.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    scene.render(&painter);
    // Painting has to end before the pixels are read and before the image goes away.
    painter.end();
    QVERIFY(image.pixelColor(image.width() / 2, image.height() / 2).alpha() > 0);
}

QTEST_MAIN(TestProjectRailView)
#include "tst_project_railview.moc"
