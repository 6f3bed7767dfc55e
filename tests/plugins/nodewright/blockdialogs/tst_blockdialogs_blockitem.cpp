// The FBD block item: online reporting at creation, values written into a run, and
// what it draws.

#include "blockfixture.h"
#include "userdiagram.h"
#include "ui_geneldialogform.h"

#include "blockdialogs/valuesetdialog.h"
#include "paintrecorder.h"
#include "standindevice.h"

#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/tcpcommunicator.h"
#include "engine/fbdengine.h"
#include "records/fblock.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPainter>
#include <QPicture>
#include <QStyleOptionGraphicsItem>
#include <QtEndian>

#include <cstring>

namespace {

// Type codes as the ChildItem constructor and BlockProject::record take them. The typed-value rows
// pair each of them with a block number from the range of its output kind, so a changed code here
// needs its rows checked too.
constexpr int AndGate = 5;
constexpr int WordComparator = 16;
constexpr int DigitalInput = 28;
constexpr int AnalogRegister = 42;
constexpr int LongRegister = 68;
constexpr int WordRegister = 11;

// Finds the action by its position in the menu, the second entry. If entries are added or moved
// ahead of it, the tests would read and trigger another action. A shorter menu gives null here,
// and the callers use the result unchecked.
QAction *onlineViewAction(ChildItem *item)
{
    return item->onlineMenu()->actions().value(1);
}

// Answers every value dialog with `value` in its float field (or cancels), and keeps its title.
struct ValueAnswer
{
    // Filled by the handler in the order the dialogs come up, one entry for each, cancelled ones
    // included.
    QStringList titles;
    explicit ValueAnswer(double value, bool accept = true)
    {
        UserPrompt::startRecording();
        // The handler keeps a pointer to this object, so the object must stay alive and in place
        // until its destructor takes the handler away again.
        UserPrompt::setDialogHandler([this, value, accept](QDialog &dialog) {
            titles << dialog.windowTitle();
            // A dialog without a field of this name is left as it is and still gets its answer.
            if (auto *field = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_float")))
                field->setValue(value);
            // The value is in the field even when the answer is a cancel. A caller that ignores
            // the result would therefore write it, and the test would see it.
            return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
    }
    ~ValueAnswer()
    {
        // Taken out here because the handler would otherwise point to a destroyed object when the
        // next dialog opens.
        UserPrompt::setDialogHandler(nullptr);
        UserPrompt::stopRecording();
        UserPrompt::clearRecorded();
    }
};

// Answers every value dialog as the user does: `text` typed into its shown field, then OK.
// The refusal boxes shown are counted.
struct TypedAnswer
{
    explicit TypedAnswer(const QString &text)
    {
        UserPrompt::startRecording();
        UserPrompt::setDialogHandler([text](QDialog &dialog) {
            // Shown first because the children of a hidden dialog are not visible either, and the
            // loop below picks the field by its visibility.
            dialog.show();
            for (QAbstractSpinBox *field : dialog.findChildren<QAbstractSpinBox *>()) {
                if (!field->isVisible())
                    continue;
                // With everything selected, the first key replaces the value the dialog opened
                // with. Without it the text would be added to the old digits.
                field->selectAll();
                // Real key events pass through the field's own input checking, which setValue
                // would go round. That is what lets a row test how a comma or a letter is treated.
                QTest::keyClicks(field, text);
            }
            // The click runs the dialog's own acceptance check. If that refuses, the result stays
            // at Rejected, and this is what the caller gets back.
            dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            return dialog.result();
        });
    }
    ~TypedAnswer()
    {
        UserPrompt::setDialogHandler(nullptr);
        UserPrompt::stopRecording();
        UserPrompt::clearRecorded();
    }
    // A record without a dialog class counts as a refusal box, so the value dialog itself does not
    // count as long as its class is recorded. Ask before this object is destroyed, since the
    // destructor clears the records.
    int refusals() const
    {
        int boxes = 0;
        for (const UserPrompt::Record &record : UserPrompt::recorded())
            boxes += record.dialogClass.isEmpty() ? 1 : 0;
        return boxes;
    }
};

// The engine's value of a block output, as the bits of its kind.
quint32 engineBits(int blockNo)
{
    // The output kinds lie in consecutive number ranges: bits, words, floats, then longs. The
    // tests go upwards and each relies on the one before, so their order matters. FbdFirstWord +
    // 7, for example, fails the first test, passes the second and is read as a word.
    const auto n = quint16(blockNo);
    if (n < FbdFirstWord)
        return fbd_get_bits(n);
    if (n < FbdFirstFloat)
        return fbd_get_words(n);
    if (n < FbdFirstLong) {
        const float value = fbd_get_analogs(n);
        quint32 bits = 0;
        // Copies the representation and does not convert the number: 1.5 gives 0x3fc00000, where a
        // cast would give 1.
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    // The cast keeps the bit pattern of a negative value, so -1 comes back as 0xffffffff, as the
    // rows state it.
    return quint32(fbd_get_longs(n));
}

// Expected floats are compared through their bits, so a value off by one in the last place fails.
// 1.0 gives 0x3f800000.
quint32 bitsOf(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::unique_ptr<PaintRecorder> paintItem(ChildItem *item)
{
    // The recorder lives on the heap because the painter holds a plain pointer to it. On return
    // the ownership moves to the caller while the object stays where it is, and the painter ends
    // before the caller reads the recording.
    auto device = std::make_unique<PaintRecorder>();
    QPainter painter(device.get());
    QStyleOptionGraphicsItem option;
    item->paint(&painter, &option, nullptr);
    return device;
}

// The matches keep the order in which they were recorded. The result is empty when no text has the
// prefix.
QVector<PaintRecorder::Operation> textsStartingWith(const PaintRecorder &device, const QString &prefix)
{
    QVector<PaintRecorder::Operation> found;
    for (const PaintRecorder::Operation &op : device.operations(PaintRecorder::Text))
        if (op.text.startsWith(prefix))
            found << op;
    return found;
}

// The item drawn at (40, 40) on white, from its screen picture (raster painter) or
// stroke by stroke (a picture recorder replayed).
QImage renderItem(ChildItem *item, bool screen)
{
    QImage image(260, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QStyleOptionGraphicsItem option;
    QPainter painter(&image);
    // Leaves 80 pixels to the left of the item's origin and 40 above it, so that texts beside the
    // body fall inside the image. inkOutside uses the same shift, and the two must change
    // together.
    painter.translate(80, 40);
    if (screen) {
        item->paint(&painter, &option, nullptr);
    } else {
        QPicture strokes;
        QPainter recorder(&strokes);
        item->paint(&recorder, &option, nullptr);
        // The picture is complete only once its painter has ended, so this has to come before the
        // replay.
        recorder.end();
        painter.drawPicture(0, 0, strokes);
    }
    return image;
}

// Dark pixels outside the item's bounds.
int inkOutside(const QImage &image, const QRectF &bounds)
{
    // Moves the item's bounds to where renderItem put them. Rounding goes outwards, so a pixel
    // that the bounds cover only in part counts as inside and the outline of the block adds no
    // ink.
    const QRect inside = bounds.translated(80, 40).toAlignedRect();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!inside.contains(x, y) && qGray(image.pixel(x, y)) < 128)
                ++ink;
    return ink;
}

} // namespace

// Connects the facade to the stand-in device over TCP and drops the frames of the login.
static void connectOverTcp(InterCommunicator *facade, StandInDevice *device)
{
    // The checks in this helper return only from the helper when they fail. Each caller therefore
    // has to ask currentTestFailed() before it goes on.
    facade->setComInterface(ComTcp);
    facade->tcpcomm()->connection()->host = QStringLiteral("127.0.0.1");
    facade->tcpcomm()->connection()->port = device->port();
    facade->tcpcomm()->setStopOnlineWaitMs(10);
    // The spy must exist before the connection is started, or a quick signal could be missed.
    QSignalSpy up(facade, &InterCommunicator::connected);
    facade->connectToDevice();
    // Waits for both ends: the facade has reported the connection and the device has accepted its
    // client.
    QVERIFY(QTest::qWaitFor([&] { return up.count() == 1 && device->hasClient(); }, 5000));
    // Both login frames must have arrived before the list is cleared. A late one would otherwise
    // be taken for the first frame of the test.
    QTRY_COMPARE(device->frames.size(), 2);
    device->frames.clear();
}

// Each test builds its own BlockProject and puts one block into it, but the engine functions take
// no project, so engine values are shared by the whole run. Tests that read a value from the
// engine therefore write a known one first. The run state of the scene decides where a value set
// on a block goes: to the engine in simulation, to the device when online, nowhere while editing.
class TestBlockDialogsBlockItem : public QObject
{
    Q_OBJECT

    // Texts typed into the value dialog of a block: the bits its output then holds,
    // or refused (nothing sent).
    void typedValues();

private slots:
    // Runs once before the first test, so the types are registered before any connection or signal
    // spy is made.
    void initTestCase() { registerCommMetaTypes(); }
    void onlineViewAtCreation_data();
    void onlineViewAtCreation();
    void loadedBlockKeepsOnlineView_data();
    void loadedBlockKeepsOnlineView();
    void onlineDoubleClick_data();
    void onlineDoubleClick();
    void simulationValueGoesToTheEngine();
    void cancelledValueWritesNothing();
    void onlineValueGoesToTheDevice();
    // Both destinations take their rows from the same table, so a text must be accepted or refused
    // alike in simulation and online.
    void typedValueReachesTheEngine_data() { typedValues(); }
    void typedValueReachesTheEngine();
    void typedValueReachesTheDevice_data() { typedValues(); }
    void typedValueReachesTheDevice();
    void displayLines_data();
    void displayLines();
    void operationSymbols_data();
    void operationSymbols();
    void digitalInputShowsItsNumber();
    void onlyADefaultNameFollowsTheNumber_data();
    void onlyADefaultNameFollowsTheNumber();
    void simulationBoxGrowsWithTheText();
    void lineDescriptionReplacesOutputName();
    void screenPictureFollowsChanges();
    void screenPictureHoldsEveryText_data();
    void screenPictureHoldsEveryText();
    void placedBlockHasTheFontOfALoadedOne();
};

// The rows fix which block types report online from the start: the registers, the digital input
// and the relay output do, the and gate and the on-delay do not.
void TestBlockDialogsBlockItem::onlineViewAtCreation_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("online");
    QTest::newRow("word register") << 11 << true;
    QTest::newRow("analog register") << AnalogRegister << true;
    QTest::newRow("long register") << 68 << true;
    QTest::newRow("binary register") << 94 << true;
    QTest::newRow("digital input") << DigitalInput << true;
    QTest::newRow("locked relay output") << 123 << true;
    QTest::newRow("and gate") << AndGate << false;
    QTest::newRow("on-delay") << 17 << false;
}

void TestBlockDialogsBlockItem::onlineViewAtCreation()
{
    QFETCH(int, type);
    QFETCH(bool, online);
    BlockProject project;
    ChildItem *item = project.inScene(type);
    QCOMPARE(item->getBit(FBlockOptOnlineView), online);
    // The menu entry must show the state held in the record, since the user switches reporting
    // through it.
    QCOMPARE(onlineViewAction(item)->isChecked(), online);
    // QGraphicsItem::UserType is 65536, so this is UserType + 15. The number is the same for every
    // block type in the rows.
    QCOMPARE(item->type(), 65551);
    QCOMPARE(item->loadData()->outputType, item->gate()->outputType);
    // value(0) gives an empty name for a block without inputs, so the comparison also holds for
    // such types.
    QCOMPARE(item->inputNames().value(0), item->gate()->inputNames.value(0));
}

// Each row stores the opposite of what a new block of that type starts with: the register off, the
// and gate on. A constructor that applied the defaults to a loaded record would fail both.
void TestBlockDialogsBlockItem::loadedBlockKeepsOnlineView_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("stored");
    QTest::newRow("register stored off") << 11 << false;
    QTest::newRow("and gate stored on") << AndGate << true;
}

void TestBlockDialogsBlockItem::loadedBlockKeepsOnlineView()
{
    QFETCH(int, type);
    QFETCH(bool, stored);
    BlockProject project;
    BlockLoadData_t *record = BlockProject::record(type);
    // Set before the item is made, because the test is about what the constructor does with a
    // record that is already filled.
    record->setBit(FBlockOptOnlineView, stored);
    auto *item = new ChildItem(record, project.scene());
    project.scene()->addItem(item);
    // The same pointer is expected, so the item works on the record it was given and not on a
    // copy.
    QCOMPARE(item->loadData(), record);
    QCOMPARE(item->getBit(FBlockOptOnlineView), stored);
    QCOMPARE(onlineViewAction(item)->isChecked(), stored);
}

// An empty title means that no value dialog may open at all.
void TestBlockDialogsBlockItem::onlineDoubleClick_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::newRow("analog register") << AnalogRegister << "Set value for Analog Register";
    QTest::newRow("string reference") << 72 << "Set value for String Reference";
    QTest::newRow("and gate") << AndGate << QString();
}

void TestBlockDialogsBlockItem::onlineDoubleClick()
{
    QFETCH(int, type);
    QFETCH(QString, title);
    BlockProject project;
    ChildItem *item = project.inScene(type);
    project.scene()->setRunState(RunState::Online);
    // The answer is a cancel, as only the opening of the dialog matters and this project has no
    // communicator set.
    ValueAnswer answer(0, false);
    item->showDialog();
    // Compares the whole list, so a second dialog for one double click fails as well.
    QCOMPARE(answer.titles, title.isEmpty() ? QStringList() : QStringList{title});
    // Online, a double click must not create the block's own settings dialog.
    QVERIFY(!item->dialog());
}

void TestBlockDialogsBlockItem::simulationValueGoesToTheEngine()
{
    BlockProject project;
    ChildItem *item = project.inScene(AnalogRegister);
    // The number must lie in the float range, as the engine's analog functions are used to preset
    // and read the value.
    item->loadData()->setBlockNo(FbdFirstFloat + 3);
    project.scene()->setRunState(RunState::Simulation);
    // Starts from 0, so that the 1.5 read at the end can only come from the dialog. 1.5 has an
    // exact float form, which allows the plain comparison.
    fbd_update_analogs(FbdFirstFloat + 3, 0);
    ValueAnswer answer(1.5);
    item->onSetValue();
    QCOMPARE(fbd_get_analogs(FbdFirstFloat + 3), 1.5f);
}

void TestBlockDialogsBlockItem::cancelledValueWritesNothing()
{
    BlockProject project;
    ChildItem *item = project.inScene(AnalogRegister);
    item->loadData()->setBlockNo(FbdFirstFloat + 4);
    project.scene()->setRunState(RunState::Simulation);
    // The 2 has to survive both attempts below, and each of them offers 9.
    fbd_update_analogs(FbdFirstFloat + 4, 2);
    {
        // The inner scope ends this answer before the next one is installed, because its
        // destructor clears the one handler and the records they share.
        ValueAnswer answer(9, false);
        item->onSetValue();
    }
    // Editing is no run: nothing is written either.
    project.scene()->setRunState(RunState::Editing);
    // This answer accepts, so only the run state can keep the 9 from the engine.
    ValueAnswer answer(9);
    item->onSetValue();
    QCOMPARE(fbd_get_analogs(FbdFirstFloat + 4), 2.0f);
}

void TestBlockDialogsBlockItem::onlineValueGoesToTheDevice()
{
    StandInDevice device;
    InterCommunicator facade;
    connectOverTcp(&facade, &device);
    // The helper's failed check has already been recorded, and going on without a connection would
    // only add follow-up failures.
    if (QTest::currentTestFailed())
        return;

    BlockProject project;
    // The tree keeps a plain pointer to a local object. The project is declared after the facade
    // and so is destroyed before it, which also covers an early return from a failed check.
    project.tree()->communicator = &facade;
    ChildItem *item = project.inScene(AnalogRegister);
    item->loadData()->setBlockNo(5000);
    project.scene()->setRunState(RunState::Online);
    {
        ValueAnswer answer(1.5);
        item->showDialog();
    }
    QTRY_COMPARE(device.frames.size(), 1);
    // The last eight bytes are the block number in little-endian order and then the value in
    // big-endian order. 5000 is 0x1388 and appears as 88 13 00 00, and 1.5 has the float bits 3f
    // c0 00 00.
    QCOMPARE(device.frames.at(0).payload.right(8), QByteArray::fromHex("88130000" "3fc00000"));

    // Any start other than 0 would do: it shows below that the trigger itself set the field to 0.
    item->loadData()->onlineToggle = 2;
    // An analog register reports from its creation, so the entry is checked at this point.
    onlineViewAction(item)->trigger(); // on: unchecks, so reporting goes off
    QTRY_COMPARE(device.frames.size(), 2);
    // Only the presence of the block number is checked here, not its place in the frame.
    QVERIFY(device.frames.at(1).payload.contains(QByteArray::fromHex("88130000")));
    QCOMPARE(item->loadData()->onlineToggle, 0);
    project.tree()->communicator = nullptr;
}

// A row with sent set to false has the bits 0, because the engine test presets 0 and a refused
// text must leave it there. Accepted rows use values other than 0, so a value that was never
// written cannot pass for one.
void TestBlockDialogsBlockItem::typedValues()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("blockNo");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<quint32>("bits");
    const int analog = FbdFirstFloat + 7, longNo = FbdFirstLong + 7, word = FbdFirstWord + 7;
    QTest::newRow("float 12345.678") << AnalogRegister << analog << "12345.678" << true << bitsOf(12345.678f);
    QTest::newRow("float 0.123456789") << AnalogRegister << analog << "0.123456789" << true << bitsOf(0.123456789f);
    // The largest finite float, with the exponent one below that of infinity and all mantissa bits
    // set. The next row is the same with the sign bit.
    QTest::newRow("float largest") << AnalogRegister << analog << "3.40282347e+38" << true << 0x7f7fffffu;
    QTest::newRow("float least") << AnalogRegister << analog << "-3.40282347e+38" << true << 0xff7fffffu;
    // The smallest normal float has the exponent field 1 and an empty mantissa, so it must not be
    // rounded to 0.
    QTest::newRow("float smallest normal") << AnalogRegister << analog << "1.17549435e-38" << true << 0x00800000u;
    // A comma must not be read as a decimal point, nor dropped to give 15.
    QTest::newRow("float 1,5") << AnalogRegister << analog << "1,5" << false << 0u;
    QTest::newRow("float typo") << AnalogRegister << analog << "2.5x" << false << 0u;
    QTest::newRow("long largest") << LongRegister << longNo << "2147483647" << true << 0x7fffffffu;
    QTest::newRow("long least") << LongRegister << longNo << "-2147483648" << true << 0x80000000u;
    QTest::newRow("long -1") << LongRegister << longNo << "-1" << true << 0xffffffffu;
    // 16777217 is 2^24 + 1, which a float cannot hold: it would become 16777216. The row fails if
    // a long passes through a float anywhere on its way.
    QTest::newRow("long beyond a float") << LongRegister << longNo << "16777217" << true << 16777217u;
    // 2147483648 is 2^31, one more than a signed 32-bit number holds. It must be refused, not
    // clipped or wrapped.
    QTest::newRow("long one past") << LongRegister << longNo << "2147483648" << false << 0u;
    QTest::newRow("long 1,000") << LongRegister << longNo << "1,000" << false << 0u;
    QTest::newRow("word largest") << WordRegister << word << "65535" << true << 65535u;
    QTest::newRow("word -1") << WordRegister << word << "-1" << false << 0u;
    QTest::newRow("word one past") << WordRegister << word << "65536" << false << 0u;
    QTest::newRow("word 1,5") << WordRegister << word << "1,5" << false << 0u;
    // Number 12 is used as a bit output, which takes 0 or 1 only. The next row offers 2 and
    // expects a refusal.
    QTest::newRow("bit 1") << AndGate << 12 << "1" << true << 1u;
    QTest::newRow("bit 2") << AndGate << 12 << "2" << false << 0u;
}

void TestBlockDialogsBlockItem::typedValueReachesTheEngine()
{
    QFETCH(int, type);
    QFETCH(int, blockNo);
    QFETCH(QString, text);
    QFETCH(bool, sent);
    QFETCH(quint32, bits);
    BlockProject project;
    ChildItem *item = project.inScene(type);
    item->loadData()->setBlockNo(blockNo);
    project.scene()->setRunState(RunState::Simulation);
    // Clears what an earlier row left, as several rows use the same block number and the engine
    // keeps its values between them.
    fbd_update_blockvalue(quint16(blockNo), 0.0f);
    TypedAnswer answer(text);
    item->onSetValue();
    // A refused text must bring up exactly one box, and an accepted one none.
    QCOMPARE(answer.refusals(), sent ? 0 : 1);
    QCOMPARE(engineBits(blockNo), sent ? bits : 0u);
}

void TestBlockDialogsBlockItem::typedValueReachesTheDevice()
{
    QFETCH(int, type);
    QFETCH(int, blockNo);
    QFETCH(QString, text);
    QFETCH(bool, sent);
    QFETCH(quint32, bits);
    StandInDevice device;
    InterCommunicator facade;
    connectOverTcp(&facade, &device);
    if (QTest::currentTestFailed())
        return;

    BlockProject project;
    project.tree()->communicator = &facade;
    ChildItem *item = project.inScene(type);
    item->loadData()->setBlockNo(blockNo);
    project.scene()->setRunState(RunState::Online);
    // Builds the expected end of the frame: the number in little-endian order, the value in
    // big-endian order. Block 12 with the value 1 gives 0c 00 00 00 00 00 00 01.
    const auto frameOf = [blockNo](quint32 value) {
        QByteArray frame(8, '\0');
        qToLittleEndian(quint32(blockNo), frame.data());
        qToBigEndian(value, frame.data() + 4);
        return frame;
    };
    {
        TypedAnswer answer(text);
        item->onSetValue();
        QCOMPARE(answer.refusals(), sent ? 0 : 1);
    }
    if (!sent) {
        // Nothing went: the next value set is the first frame the device gets.
        TypedAnswer answer(QStringLiteral("1"));
        item->onSetValue();
        // The text "1" is valid for every kind. For the analog register its bits are those of 1.0,
        // 0x3f800000, and for the integer kinds and the bit output plain 1.
        bits = type == AnalogRegister ? bitsOf(1.0f) : 1u;
    }
    QTRY_COMPARE(device.frames.size(), 1);
    QCOMPARE(device.frames.at(0).payload.right(8), frameOf(bits));
    project.tree()->communicator = nullptr;
}

// The prefixes stand in the order of the lines from top to bottom. The row with the number alone
// shows that a hidden line leaves no gap, as "B: " must then take the first row.
void TestBlockDialogsBlockItem::displayLines_data()
{
    QTest::addColumn<bool>("name");
    QTest::addColumn<bool>("number");
    QTest::addColumn<bool>("address");
    QTest::addColumn<QStringList>("prefixes");
    QTest::newRow("all three") << true << true << true << QStringList{"N: ", "B: ", "M: "};
    QTest::newRow("number only") << false << true << false << QStringList{"B: "};
    QTest::newRow("none") << false << false << false << QStringList();
}

void TestBlockDialogsBlockItem::displayLines()
{
    QFETCH(bool, name);
    QFETCH(bool, number);
    QFETCH(bool, address);
    QFETCH(QStringList, prefixes);
    BlockProject project;
    project.tree()->showBlockNo = number;
    project.tree()->showBlockName = name;
    project.tree()->showMbusRegAdr = address;
    // Called after the flags are set on the tree and before anything is painted, so the scene
    // draws with the new choice.
    project.scene()->updateOptions();
    ChildItem *item = project.inScene(AndGate);
    item->loadData()->setBlockNo(12);
    item->setCustomBlockName(QStringLiteral("AND3"));
    const auto recorded = paintItem(item);
    const PaintRecorder &device = *recorded;
    QVector<PaintRecorder::Operation> lines;
    // Collects the lines by prefix in the order N, B, M and not by position. The spacing check
    // below therefore also proves that they are drawn in this order.
    for (const QString &prefix : {QStringLiteral("N: "), QStringLiteral("B: "), QStringLiteral("M: ")})
        lines += textsStartingWith(device, prefix);
    // Ends the test on a mismatch, which keeps prefixes.at(i) within its range in the loop.
    QCOMPARE(lines.size(), prefixes.size());
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY(lines.at(i).text.startsWith(prefixes.at(i)));
        // Each line sits 13 pixels below the one before; the first in the 14-pixel row under the body.
        if (i > 0)
            QCOMPARE(lines.at(i).bounds.top() - lines.at(i - 1).bounds.top(), 13.0);
        else
            QVERIFY(lines.at(0).bounds.top() >= item->body().height()
                    && lines.at(0).bounds.top() < item->body().height() + 14);
    }
    if (number)
        QCOMPARE(textsStartingWith(device, QStringLiteral("B: ")).first().text, QStringLiteral("B: 12"));
    if (name)
        QCOMPARE(textsStartingWith(device, QStringLiteral("N: ")).first().text, QStringLiteral("N: AND3"));
}

// The offset is the byte position of the 16-bit operation code within the record, and it differs
// between the block types. An empty symbol means that no text with a bracket may follow the title.
void TestBlockDialogsBlockItem::operationSymbols_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("word comparator, between") << WordComparator << 20 << 0 << ">BC<";
    QTest::newRow("word comparator, less or equal") << WordComparator << 20 << 5 << "";
    QTest::newRow("long comparator, equal") << 70 << 24 << 4 << "[ = ]";
    QTest::newRow("analog math, square root") << 26 << 24 << 5 << "[ \u221A ]";
    QTest::newRow("analog math, out of range") << 26 << 24 << 17 << "";
    QTest::newRow("word math, modulo") << 51 << 16 << 16 << "Mod";
    QTest::newRow("long math, merge") << 69 << 18 << 21 << "[MRGE]";
}

void TestBlockDialogsBlockItem::operationSymbols()
{
    QFETCH(int, type);
    QFETCH(int, offset);
    QFETCH(int, operation);
    QFETCH(QString, symbol);
    BlockProject project;
    ChildItem *item = project.inScene(type);
    // Written straight into the record after the item was made, so the painting must take the
    // operation from the record and not from a value kept at creation.
    FBlockField::writeU16(item->fblock(), offset, quint16(operation));
    const QStringList texts = paintItem(item)->texts();
    // The title is compared as the block draws it, cut to four characters, because indexOf looks
    // for the whole text.
    const QString title = item->shortName().left(4);
    const int at = texts.indexOf(title);
    // Without this check a missing title would give -1, and the lookup of the next text would read
    // the first one instead.
    QVERIFY(at >= 0);
    // The symbol follows the title; an unknown operation draws nothing there.
    if (symbol.isEmpty())
        QVERIFY(at + 1 >= texts.size() || !texts.at(at + 1).contains(QLatin1Char('[')));
    else
        QCOMPARE(texts.value(at + 1), symbol);
}

void TestBlockDialogsBlockItem::digitalInputShowsItsNumber()
{
    BlockProject project;
    ChildItem *item = project.inScene(DigitalInput);
    // Numbered through the manager and not by writing the field. The item takes up the change in
    // the next call.
    project.numbers()->setLocalBlockNo(item->loadData(), 5);
    item->renumberOutputPorts(); // asks the item to rename itself
    // An unnamed block goes by its gate's short name and number, and stays unnamed.
    QCOMPARE(item->loadData()->shownName(), QStringLiteral("DI5"));
    QCOMPARE(item->customBlockName(), QString());
    const QStringList texts = paintItem(item)->texts();
    QVERIFY(texts.contains(QStringLiteral("DI5")));
}

void TestBlockDialogsBlockItem::onlyADefaultNameFollowsTheNumber_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("renamed");
    QTest::newRow("DI2, the default") << DigitalInput << "DI2" << "DI7";
    QTest::newRow("an empty name") << DigitalInput << "" << "DI7";
    QTest::newRow("Door") << DigitalInput << "Door" << "Door";
    // This has the form of a default name, but the block has number 2, whose default is DI2. It
    // therefore counts as a name given by the user and stays.
    QTest::newRow("DI5, another number's") << DigitalInput << "DI5" << "DI5";
    QTest::newRow("AND2, the default") << AndGate << "AND2" << "AND7";
    QTest::newRow("Pump") << AndGate << "Pump" << "Pump";
}

// A block read with a name and local number 2 keeps its name when it opens and when its
// number changes, unless the name is the default of number 2: that one follows the
// number, on the canvas too. A block read without a name stays without one and goes by
// the default name of its number.
void TestBlockDialogsBlockItem::onlyADefaultNameFollowsTheNumber()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, renamed);
    BlockProject project;
    BlockLoadData_t *record = BlockProject::record(type);
    record->localBlockNo = 2;
    record->customBlockName = name;
    auto *item = new ChildItem(record, project.scene());
    project.scene()->addItem(item);
    item->renumberOutputPorts(); // as opening does
    QCOMPARE(item->customBlockName(), name);
    // The fixed "DI2" suffices because the one row with an empty name is a digital input.
    QCOMPARE(item->loadData()->shownName(), name.isEmpty() ? QStringLiteral("DI2") : name);
    project.numbers()->setLocalBlockNo(item->loadData(), 7);
    item->renumberOutputPorts();
    // An empty name must stay empty in the record. Only the name that is shown follows the number.
    QCOMPARE(item->customBlockName(), name.isEmpty() ? QString() : renamed);
    QCOMPARE(item->loadData()->shownName(), renamed);
    if (type == DigitalInput)
        QVERIFY(paintItem(item)->texts().contains(renamed));
}

void TestBlockDialogsBlockItem::simulationBoxGrowsWithTheText()
{
    BlockProject project;
    ChildItem *item = project.inScene(AnalogRegister);
    item->loadData()->setBlockNo(FbdFirstFloat + 6);
    project.scene()->setRunState(RunState::Simulation);
    fbd_update_analogs(FbdFirstFloat + 6, 1234.5f);
    char text[100] = {};
    // The expected text comes from the engine's own formatting, so the test does not depend on how
    // many decimals are shown.
    fbd_get_blockvalue(FbdFirstFloat + 6, text);
    const int length = int(qstrlen(text));
    QVERIFY(length > 0);
    const auto recorded = paintItem(item);
    const PaintRecorder &device = *recorded;
    QVERIFY(device.texts().contains(QString::fromLatin1(text)));
    bool found = false;
    // The value box is recognised by its height of 15. Its width is 35 plus 5 for each character,
    // so a text of six characters needs 65.
    for (const PaintRecorder::Operation &op : device.operations(PaintRecorder::Rects))
        if (qFuzzyCompare(op.bounds.height(), 15.0))
            found = found || qFuzzyCompare(op.bounds.width(), 25.0 + 10 + 5 * length);
    QVERIFY(found);
}

void TestBlockDialogsBlockItem::lineDescriptionReplacesOutputName()
{
    BlockProject project;
    ChildItem *item = project.inScene(AndGate);
    const QString outputName = item->outputNames().value(0).left(3);
    // Proves that the name is drawn without a description. Otherwise its absence further down
    // would say nothing.
    QVERIFY(paintItem(item)->texts().contains(outputName));
    item->setLineDescription(QStringLiteral("MOTOR RUN"));
    // The texts are joined before the search, as the description may be drawn in several pieces.
    const QStringList texts = paintItem(item)->texts();
    QVERIFY(!texts.contains(outputName));
    QVERIFY(texts.join(QLatin1Char(' ')).contains(QStringLiteral("MOTOR")));
}

// On screen the block is drawn from a cached picture; every change it shows must
// reach the screen all the same.
void TestBlockDialogsBlockItem::screenPictureFollowsChanges()
{
    BlockProject project;
    project.tree()->showBlockName = true;
    project.scene()->updateOptions();
    ChildItem *item = project.inScene(AndGate);
    // Paints onto an image, so that the item takes the path with the cached picture and not the
    // one for a recorder.
    const auto render = [item] {
        QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(40, 20);
        QStyleOptionGraphicsItem option;
        item->paint(&painter, &option, nullptr);
        return image;
    };
    const QImage first = render();
    // Painting again without a change must give the same pixels, or the comparisons below would
    // prove nothing.
    QCOMPARE(render(), first);
    item->setCustomBlockName(QStringLiteral("AND99"));
    const QImage renamed = render();
    QVERIFY(renamed != first);
    item->setSelected(true);
    QVERIFY(render() != renamed);
    item->setSelected(false);
    // Deselecting must bring back exactly the earlier picture, without a trace of the selection.
    QCOMPARE(render(), renamed);
    // Goes past the setters and changes only the record's bytes, so the item is not told. The
    // cached picture must still be seen to be out of date.
    FBlockField::writeU16(item->fblock(), 2, 77); // another block number
    QVERIFY(render() != renamed);
}

// Each row turns on one group of texts alone, so a text that is cut off cannot be hidden by the
// ink of another group.
void TestBlockDialogsBlockItem::screenPictureHoldsEveryText_data()
{
    QTest::addColumn<bool>("lines");
    QTest::addColumn<bool>("ioNumbers");
    QTest::addColumn<QString>("description");
    QTest::newRow("name, number and address") << true << false << QString();
    QTest::newRow("input and output numbers") << false << true << QString();
    QTest::newRow("a long line description") << false << false << QStringLiteral("CONVEYOR_MOTOR_OVERLOAD TRIP");
}

// Texts under and beside the block are not cut off on screen.
void TestBlockDialogsBlockItem::screenPictureHoldsEveryText()
{
    QFETCH(bool, lines);
    QFETCH(bool, ioNumbers);
    QFETCH(QString, description);
    BlockProject project;
    project.tree()->showBlockNo = lines;
    project.tree()->showBlockName = lines;
    project.tree()->showMbusRegAdr = lines;
    project.tree()->showBlockIO = ioNumbers;
    project.scene()->updateOptions();
    ChildItem *item = project.inScene(WordComparator);
    item->loadData()->setBlockNo(4000);
    item->setCustomBlockName(QStringLiteral("WCMP12"));
    item->setInput(1, 4321);
    item->setLineDescription(description);

    // The strokes drawn without the cached picture are the measure for how much ink belongs
    // outside the bounds.
    const int strokes = inkOutside(renderItem(item, false), item->boundingRect());
    const int screen = inkOutside(renderItem(item, true), item->boundingRect());
    // Makes sure there is text outside the bounds at all, since with no ink the comparison below
    // would mean little.
    QVERIFY(strokes > 20);
    // Allows for small differences between the two ways of drawing: with 100 dark pixels from the
    // strokes, the screen picture needs at least 91.
    QVERIFY2(screen > strokes * 9 / 10, qPrintable(QStringLiteral("%1 of %2").arg(screen).arg(strokes)));
}

// A block placed in the diagram looks as it does once the diagram is read back.
void TestBlockDialogsBlockItem::placedBlockHasTheFontOfALoadedOne()
{
    UserDiagram diagram;
    ChildItem *placed = diagram.addBlock(AndGate);
    QVERIFY(placed->lineDescriptionWidth() > 0);
    // Both blocks are painted before their fonts are compared, so the sizes are those in use after
    // a paint.
    renderItem(placed, true);
    // Kept in a variable to the end of the test, because the loaded block is reached through this
    // diagram.
    const std::unique_ptr<UserDiagram> reopened = diagram.reopened();
    ChildItem *loaded = reopened->block(placed->blockNo());
    QVERIFY(loaded);
    renderItem(loaded, true);
    QCOMPARE(placed->titleFont().pointSizeF(), loaded->titleFont().pointSizeF());
    QCOMPARE(placed->smallFont().pointSizeF(), loaded->smallFont().pointSizeF());
}

QTEST_MAIN(TestBlockDialogsBlockItem)
#include "tst_blockdialogs_blockitem.moc"
