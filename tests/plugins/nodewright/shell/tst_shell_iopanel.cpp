/*
 * Checks the tiles of the simulated I/O panel by pointing the engine's global array pointers at
 * small arrays of the test. A tile is built from a hand-made I/O record; input tiles are then
 * operated through their check box or spin box and the array is read back, while for output tiles
 * the array is set and the tile's picture or text is read. init() installs the arrays and channel
 * counts before a tile exists, because the tile already uses them in its constructor, and
 * cleanup() takes them away again. Channels outside the engine's counts must be neither written
 * nor shown.
 */
#include "shell/iodisplaywidget.h"

#include "blockdialogs/fieldcheck.h"

#include "engine/fbdengine.h"
#include "records/fblock.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QTimer>
#include <QLineEdit>
#include <QtTest>

#include <array>
#include <cstring>

namespace {

// A compiled I/O record: type, block number, options, then the channel at byte 8.
struct IoRecord
{
    // Zero-filled, so every field the constructor does not set reads as 0.
    std::array<quint8, 32> bytes{};

    IoRecord(quint16 type, quint16 blockNo, quint16 channel)
    {
        // The fields are copied byte by byte in the machine's own byte order, the way the engine
        // reads them through FBlock_t. Bytes 4 to 7 are left at 0.
        std::memcpy(bytes.data(), &type, 2);
        std::memcpy(bytes.data() + 2, &blockNo, 2);
        std::memcpy(bytes.data() + 8, &channel, 2);
    }
    // Points into this record's own bytes and is valid only as long as the record lives.
    FBlock_t *block() { return reinterpret_cast<FBlock_t *>(bytes.data()); }
};

} // namespace

// The tiles of the simulated I/O panel against the engine's physical arrays.
class TestShellIoPanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tiles_data();
    void tiles();
    void defaultNames_data();
    void defaultNames();
    void digitalInput();
    void analogInput();
    void typedAnalogInput_data();
    void typedAnalogInput();
    void digitalAndRelayOutputs_data();
    void digitalAndRelayOutputs();
    void analogOutput();
    void rtdWritesItsBlock();
    void channelsBeyondTheImage_data();
    void channelsBeyondTheImage();

private:
    // Four channels of each kind, matching the counts set in init(). They belong to the one test
    // object, so values stay from test to test unless init() refills them.
    uint8_t m_di[4] = {};
    uint8_t m_dq[4] = {};
    float m_ai[4] = {};
    float m_aq[4] = {};
    uint8_t m_rly[4] = {};
    // Handed to every tile but started only in digitalAndRelayOutputs(); elsewhere a tile reads
    // its output only when the test calls its check method.
    QTimer m_clock;
    FbdNetwork_t m_saved{};
};

void TestShellIoPanel::init()
{
    // Saved before the counts below are changed, so that cleanup() can put the whole network
    // record back.
    m_saved = vPLCMain;
    vPtrPHYDI = m_di;
    vPtrPHYDQ = m_dq;
    vPtrPHYAI = m_ai;
    vPtrPHYAQ = m_aq;
    vPtrPHYRLY = m_rly;
    vPLCMain.diCount = vPLCMain.dqCount = vPLCMain.aiCount = vPLCMain.aqCount = vPLCMain.rqCount = 4;
    // 7 is neither 0 nor 1, so a write of either value by a tile can be seen, and so can the lack
    // of one. Only the input arrays are refilled.
    std::fill(std::begin(m_di), std::end(m_di), 7);
    std::fill(std::begin(m_ai), std::end(m_ai), 7.0f);
}

void TestShellIoPanel::cleanup()
{
    vPLCMain = m_saved;
    // The arrays are members of the test object, so the engine's pointers are cleared rather than
    // left aimed at them.
    vPtrPHYDI = vPtrPHYDQ = vPtrPHYRLY = nullptr;
    vPtrPHYAI = vPtrPHYAQ = nullptr;
}

void TestShellIoPanel::tiles_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("checkBox");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QString>("picture");
    // A maximum of 0 marks a tile without a spin box; tiles() derives the expected presence from
    // it. The two types with a spin box have no picture, hence the empty strings.
    QTest::newRow("digital input") << 28 << true << 0.0 << 0.0 << ":/images/noInput.png";
    QTest::newRow("analog input") << 30 << false << 0.0 << 20.0 << "";
    QTest::newRow("rtd") << 34 << false << -200.0 << 850.0 << "";
    QTest::newRow("digital output") << 29 << false << 0.0 << 0.0 << ":/images/ledOff.png";
    QTest::newRow("analog output") << 31 << false << 0.0 << 0.0 << ":/images/gauge.png";
    QTest::newRow("relay") << 32 << false << 0.0 << 0.0 << ":/images/relay_off.png";
}

void TestShellIoPanel::tiles()
{
    QFETCH(int, type);
    QFETCH(bool, checkBox);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QString, picture);
    IoRecord record(quint16(type), 1000, 2);
    IoDisplayWidget tile(record.block(), &m_clock);
    QCOMPARE(tile.size(), QSize(100, 40));
    QCOMPARE(tile.frameShape(), QFrame::StyledPanel);
    // The name before setName() is called; the tile does not take it from the record by itself.
    QCOMPARE(tile.name(), QStringLiteral("ioItem"));
    tile.setName(QStringLiteral("DI3"));
    QCOMPARE(tile.name(), QStringLiteral("DI3"));
    QCOMPARE(tile.channel(), 2);
    QCOMPARE(tile.checkBox() != nullptr, checkBox);
    QCOMPARE(tile.spinBox() != nullptr, maximum > 0);
    if (tile.spinBox()) {
        QCOMPARE(tile.spinBox()->minimum(), minimum);
        QCOMPARE(tile.spinBox()->maximum(), maximum);
    }
    QCOMPARE(tile.pictureName(), picture);
}

void TestShellIoPanel::defaultNames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("digital input") << 28 << "DI2";
    QTest::newRow("relay") << 32 << "RLY2";
    // A pulse-train output is named by its Channel parameter, not by the record's byte 8.
    QTest::newRow("pulse train") << 76 << "PTO3";
}

void TestShellIoPanel::defaultNames()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    IoRecord record(quint16(type), 1000, 2);
    const quint16 ptoChannel = 3;
    // Written for every row, not just the pulse train. The digital input must still say DI2, from
    // the 2 at byte 8, which shows that it ignores the 3 at byte 24, while type 76 must say PTO3.
    std::memcpy(record.bytes.data() + 24, &ptoChannel, 2);
    IoDisplayWidget tile(record.block(), &m_clock);
    QCOMPARE(tile.defaultName(), name);
}

void TestShellIoPanel::digitalInput()
{
    IoRecord record(28, 1000, 1);
    IoDisplayWidget tile(record.block(), &m_clock);
    // The channel starts at 0; the others are untouched.
    QCOMPARE(m_di[1], uint8_t(0));
    QCOMPARE(m_di[0], uint8_t(7));
    tile.checkBox()->click();
    QCOMPARE(m_di[1], uint8_t(1));
    QCOMPARE(tile.pictureName(), QStringLiteral(":/images/yesInput.png"));
    tile.checkBox()->click();
    QCOMPARE(m_di[1], uint8_t(0));
    QCOMPARE(tile.pictureName(), QStringLiteral(":/images/noInput.png"));
}

void TestShellIoPanel::analogInput()
{
    IoRecord record(30, 1000, 3);
    IoDisplayWidget tile(record.block(), &m_clock);
    QCOMPARE(m_ai[3], 0.0f);
    // 12.5 has an exact float form, so nothing is lost between the double of the spin box and the
    // engine's float.
    tile.spinBox()->setValue(12.5);
    QCOMPARE(m_ai[3], 12.5f);
    QCOMPARE(m_ai[2], 7.0f);
}

void TestShellIoPanel::typedAnalogInput_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enter"); // else the box is left with Tab
    QTest::addColumn<bool>("taken");
    QTest::addColumn<float>("value");
    // Every text is tried twice, once confirmed with Enter and once by leaving the box, since both
    // ways must take or refuse it alike.
    for (bool enter : {true, false}) {
        const char *key = enter ? "Enter" : "Tab";
        // For a refused row the last column is the number the box must fall back to. That is 0
        // throughout, because a new tile starts there, for the RTD range as well.
        QTest::addRow("three decimals, %s", key) << 30 << "4.567" << enter << true << 4.567f;
        QTest::addRow("nine digits, %s", key) << 30 << "12.3456789" << enter << true << 12.3456789f;
        QTest::addRow("smallest, %s", key) << 30 << "0.000001" << enter << true << 0.000001f;
        QTest::addRow("largest, %s", key) << 30 << "20" << enter << true << 20.0f;
        // Refused: the engine keeps its number (never the prefix "2" of "25") and the tile shows it.
        QTest::addRow("25 of 0..20, %s", key) << 30 << "25" << enter << false << 0.0f;
        QTest::addRow("50 of 0..20, %s", key) << 30 << "50" << enter << false << 0.0f;
        QTest::addRow("one past, %s", key) << 30 << "20.5" << enter << false << 0.0f;
        QTest::addRow("below, %s", key) << 30 << "-1" << enter << false << 0.0f;
        QTest::addRow("comma, %s", key) << 30 << "1,5" << enter << false << 0.0f;
        QTest::addRow("typo, %s", key) << 30 << "2.5x" << enter << false << 0.0f;
        QTest::addRow("rtd -200, %s", key) << 34 << "-200" << enter << true << -200.0f;
        QTest::addRow("rtd 849.75, %s", key) << 34 << "849.75" << enter << true << 849.75f;
        QTest::addRow("rtd -250, %s", key) << 34 << "-250" << enter << false << 0.0f;
        QTest::addRow("rtd 8500, %s", key) << 34 << "8500" << enter << false << 0.0f;
    }
}

void TestShellIoPanel::typedAnalogInput()
{
    // The engine gets the number typed whole once Enter is pressed or the box is
    // left; a text that is no number of the range is refused there: the tile shows
    // the engine's number again, marked with the reason.
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(bool, enter);
    QFETCH(bool, taken);
    QFETCH(float, value);
    // A real window is needed because the test depends on keyboard focus. The layout gives it
    // ownership of the tile and the line edit, which is why both are created with new and never
    // deleted here.
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    IoRecord record(quint16(type), 1000, 3);
    auto *tile = new IoDisplayWidget(record.block(), &m_clock);
    layout->addWidget(tile);
    // Gives Tab somewhere to go; with the spin box as the only field, focus could not leave it.
    layout->addWidget(new QLineEdit);
    window.show();
    window.activateWindow();
    // Qt gives keyboard focus only to widgets of the active window, so typing has to wait for
    // this.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QDoubleSpinBox *box = tile->spinBox();
    QLineEdit *edit = box->findChild<QLineEdit *>();
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // Created before the first key, so a value change made while typing would be counted.
    QSignalSpy written(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
    // Selects the old text so that the typed text replaces it instead of being added to it.
    box->selectAll();
    QTest::keyClicks(box, text);
    // Nothing is written while typing.
    QCOMPARE(written.size(), 0);
    // Only the analog input has an engine array to look at; the RTD tile does not write to one the
    // test watches here.
    if (type == 30)
        QCOMPARE(m_ai[3], 0.0f);
    QTest::keyClick(box, enter ? Qt::Key_Return : Qt::Key_Tab);
    if (!enter)
        QTRY_VERIFY(!box->hasFocus());
    // A taken text causes exactly one change, even one of many digits. A refused text causes none,
    // so the engine never sees an in-between number.
    QCOMPARE(written.size(), taken ? 1 : 0);
    const float held = type == 30 ? m_ai[3] : float(box->value());
    // Compares the bits because QCOMPARE allows floats a small tolerance. With 12.3456789 the
    // engine must hold exactly the float nearest to the typed text, not one that is merely close.
    quint32 heldBits = 0, expected = 0;
    std::memcpy(&heldBits, &held, 4);
    std::memcpy(&expected, &value, 4);
    QCOMPARE(heldBits, expected);
    // The tile's number is cut to float first: as a double, 12.3456789 differs from its float form
    // by more than QCOMPARE's tolerance for doubles.
    QCOMPARE(double(float(tile->inputValue())), double(value));
    QCOMPARE(FieldCheck::isMarked(edit), !taken);
    if (taken)
        return;
    // After "25" the field must show 0 again, written the way the spin box formats it, while the
    // tooltip quotes the "25" and asks for a number in the range.
    QCOMPARE(edit->text(), box->textFromValue(double(value)));
    QVERIFY2(edit->toolTip().contains(QLatin1Char('"') + text + QLatin1Char('"')), qPrintable(edit->toolTip()));
    QVERIFY2(edit->toolTip().contains(QStringLiteral("Enter a number from")), qPrintable(edit->toolTip()));
    // The next number typed is taken and the mark goes.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("5"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->value(), 5.0);
    QVERIFY(!FieldCheck::isMarked(edit));
    if (type == 30)
        QCOMPARE(m_ai[3], 5.0f);
}

void TestShellIoPanel::digitalAndRelayOutputs_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("off");
    QTest::addColumn<QString>("on");
    QTest::newRow("lamp") << 29 << ":/images/ledOff.png" << ":/images/ledOn.png";
    QTest::newRow("relay") << 32 << ":/images/relay_off.png" << ":/images/relay_on.png";
}

void TestShellIoPanel::digitalAndRelayOutputs()
{
    QFETCH(int, type);
    QFETCH(QString, off);
    QFETCH(QString, on);
    // The two kinds behave alike and differ only in the engine array they read, so one test serves
    // both.
    uint8_t *array = type == 29 ? m_dq : m_rly;
    IoRecord record(quint16(type), 1000, 1);
    IoDisplayWidget tile(record.block(), &m_clock);
    // Each tick of the clock reads the engine.
    QSignalSpy ticks(&m_clock, &QTimer::timeout);
    // The tile starts with its "off" picture, so waiting for "on" first proves that it reads the
    // array; waiting for "off" first would pass without any read.
    array[1] = 1;
    m_clock.start(1);
    // The timer fires only while the event loop runs, so the picture is polled rather than
    // compared once.
    QTRY_COMPARE(tile.pictureName(), on);
    array[1] = 0;
    QTRY_COMPARE(tile.pictureName(), off);
    m_clock.stop();
}

void TestShellIoPanel::analogOutput()
{
    IoRecord record(31, 1000, 0);
    IoDisplayWidget tile(record.block(), &m_clock);
    QCOMPARE(tile.valueText(), QStringLiteral("0"));
    // Changing the array alone does nothing, as the clock is not running; checkAoutput() does the
    // read.
    m_aq[0] = 2.5f;
    tile.checkAoutput();
    QCOMPARE(tile.valueText(), QStringLiteral("2.5"));
    m_aq[0] = 1234567.0f;
    tile.checkAoutput();
    // The text carries six significant digits, so 1234567 is rounded to 1.23457 and moves to
    // exponent form, while 2.5 is shown as it is.
    QCOMPARE(tile.valueText(), QStringLiteral("1.23457e+06"));
}

void TestShellIoPanel::rtdWritesItsBlock()
{
    // The RTD tile writes the block's value, not the engine's temperature array.
    float temperatures[4] = {1, 1, 1, 1};
    // init() and cleanup() do not touch this pointer, so the test sets it and clears it at the
    // end; the array is local and ends with this function.
    vPtrPHYTEMP = temperatures;
    IoRecord record(34, 2000, 0);
    IoDisplayWidget tile(record.block(), &m_clock);
    QSignalSpy changed(tile.spinBox(), QOverload<double>::of(&QDoubleSpinBox::valueChanged));
    tile.spinBox()->setValue(-200);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(tile.spinBox()->value(), -200.0);
    // The starting 1 must survive, while the single change signal above shows that the new value
    // did reach the spin box.
    QCOMPARE(temperatures[0], 1.0f);
    vPtrPHYTEMP = nullptr;
}

void TestShellIoPanel::channelsBeyondTheImage_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("digital input") << 28;
    QTest::newRow("analog input") << 30;
    QTest::newRow("digital output") << 29;
}

void TestShellIoPanel::channelsBeyondTheImage()
{
    QFETCH(int, type);
    // The image has two channels of each kind; the tile names channel 3.
    vPLCMain.diCount = vPLCMain.dqCount = vPLCMain.aiCount = 2;
    IoRecord record(quint16(type), 1000, 3);
    IoDisplayWidget tile(record.block(), &m_clock);
    QCOMPARE(m_di[3], uint8_t(7));
    QCOMPARE(m_ai[3], 7.0f);
    // The same test serves all three types, so each control is used only where the tile has one.
    // The constructor was checked above; this checks the user's clicks and edits.
    if (tile.checkBox())
        tile.checkBox()->click();
    if (tile.spinBox())
        tile.spinBox()->setValue(3);
    QCOMPARE(m_di[3], uint8_t(7));
    QCOMPARE(m_ai[3], 7.0f);
    // The output side of the rule: a 1 beyond the count must not light the lamp, so the picture
    // stays "off".
    m_dq[3] = 1;
    tile.checkDoutput();
    if (type == 29)
        QCOMPARE(tile.pictureName(), QStringLiteral(":/images/ledOff.png"));
}

QTEST_MAIN(TestShellIoPanel)
#include "tst_shell_iopanel.moc"
