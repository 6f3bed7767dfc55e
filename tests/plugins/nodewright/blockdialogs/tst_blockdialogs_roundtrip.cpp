// Every block type's dialog moves each parameter to its place in the record and back:
// a field one byte off changes what the device does.

#include "blockfixture.h"
#include "userdiagram.h"
#include "ui_geneldialogform.h"

#include "blockdialogs/daysselectwidget.h"
#include "blockdialogs/hourperiodwidget.h"
#include "blockdialogs/radioboxwidget.h"
#include "blockdialogs/widgetlogicoperationtable.h"
#include "blockdialogs/widgettcpscoket.h"
#include "blockdialogs/yearinputwidget.h"
#include "ui_widgettcpscoket.h"

#include "builtimage.h"
#include "imageframes.h"

#include "compiler/kvocompiler.h"
#include "records/fblock.h"
#include "records/floattext.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QTableView>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTextEdit>

#include <cmath>
#include <functional>

namespace {

using namespace FBlockField;

// One value the test puts into a record before the dialog opens.
struct Plant
{
    // Selects where plant() writes and clobber() spoils the value. U8 to F32 and Bytes go to the
    // record bytes, Bits to the option word; Slot3, Output1, Text and LocalNumber go through the
    // item or the number manager.
    enum Kind { U8, U16, I32, F32, Bytes, Bits, Slot3, Output1, Text, LocalNumber } kind;
    // A byte offset into the record, except for Bits, where it holds the mask of the option bits
    // to change. The kinds that go through the item leave it 0.
    int offset = 0;
    // Wide enough for unsigned 32-bit constants: 0x80000001 is 2147483649 here and becomes
    // -2147483647 with the same bits when plant() casts it to qint32.
    qint64 value = 0;
    float real = 0;
    QByteArray bytes;
};

Plant u8(int o, int v) { return {Plant::U8, o, v}; }
Plant u16(int o, int v) { return {Plant::U16, o, v}; }
Plant i32(int o, qint64 v) { return {Plant::I32, o, v}; }
Plant f32(int o, float v) { return {Plant::F32, o, 0, v}; }
Plant text(int o, const char *t, int length, char fill = '\0')
{
    // Builds the whole fixed-length field, not just the text, so that the padding is compared and
    // clobbered too. For example, 11 digits in a field of 14 bytes get three fill bytes. The text
    // must not be longer than the field, as nothing is cut here.
    QByteArray field(t);
    field.append(QByteArray(length - field.size(), fill));
    return {Plant::Bytes, o, 0, 0, field};
}
// Option bits under the mask take the value's bits.
Plant bits(int mask, int value) { return {Plant::Bits, mask, value}; }
// bit(11) sets mask 0x800 to 0x800, bit(11, false) sets the same mask to 0, so an option that must
// be off is planted as well and does not stay random.
Plant bit(int n, bool on = true) { return bits(1 << n, on ? 1 << n : 0); }
Plant slot3(int v) { return {Plant::Slot3, 0, v}; }
Plant output1(int v) { return {Plant::Output1, 0, v}; }
Plant blockText(const char *t) { return {Plant::Text, 0, 0, 0, QByteArray(t)}; }
Plant localNumber(int n) { return {Plant::LocalNumber, 0, n}; }

using Plants = QVector<Plant>;

// Non-default values the dialog can show, at the places the record format gives them.
QHash<int, Plants> plantsByType()
{
    // prepare() fills the record with random bytes first, so a field needs an entry here if its
    // dialog cannot show every byte pattern. A type without an entry gets an empty list and goes
    // through the test with random bytes alone. add() assigns, so naming a type in a second call
    // would replace its first list instead of extending it. Offsets must match the record layout:
    // the same list is used to plant and to clobber.
    QHash<int, Plants> p;
    const auto add = [&](std::initializer_list<int> types, const Plants &plants) {
        for (int type : types)
            p[type] = plants;
    };
    add({0}, {bits(1 << 13 | 1 << 14, 1 << 13 | 1 << 14)});
    add({9}, {bits(0x3, 2), slot3(3)});
    add({11}, {u16(12, 1234), u8(14, 3), bit(11), bit(13, false)});
    add({94}, {u16(12, 1), u8(14, 2), bit(11, false), bit(13)});
    add({12, 65, 66}, {u16(12, 4321)});
    add({13, 48}, {u16(20, 5000)});
    add({14, 15, 103}, {u8(14, 17), u16(16, 40001), u8(15, 4), u8(22, 2), bit(11), u8(23, 1)});
    add({46, 47}, {u8(14, 9), u16(16, 7), u8(15, 15), u8(22, 3)});
    add({104}, {u8(14, 9), u16(16, 7), u8(15, 16), u8(22, 1)});
    add({16}, {u16(20, 3), u16(16, 100), u16(18, 200)});
    add({17, 18, 20}, {u16(16, 250), u16(20, 2), bit(11)});
    add({19}, {u16(16, 10), u16(18, 20), u16(20, 1), bit(11)});
    add({21, 22}, {u16(16, 30), u16(20, 3)});
    add({23}, {bit(11), bit(14, false)});
    add({24}, {f32(16, 1.25f), f32(20, -3.5f), bit(14)});
    add({25}, {u16(24, 5), f32(16, 1.5f), f32(20, 2.25f)});
    add({26}, {u16(24, 12), f32(16, -7.125f), bit(14, false), bit(13)});
    add({27}, {f32(16, 0.5f), f32(20, 99.75f), bit(14)});
    // The number is given to the number manager and, at offset 8, to the record, so both agree
    // when the dialog opens.
    add({28, 29, 30, 31, 32, 34}, {localNumber(3), u16(8, 3)});
    add({33}, {localNumber(2), u16(20, 2), u16(22, 500), i32(24, -70000), bit(11, false), bit(15), bit(13), bit(8, false)});
    add({35}, {f32(36, 50.5f), f32(40, 0.25f), f32(44, 2.5f), f32(48, 30), f32(52, 1.75f), f32(56, -10), f32(60, 110),
               f32(64, 4), f32(68, 20), u16(72, 1), u16(74, 1)});
    add({36}, {f32(30, -12.5f), f32(34, 250.75f), i32(18, 123456)});
    add({37, 38, 96, 97}, {u16(16, 1), u16(18, 512), bit(11)});
    add({39, 60, 98, 99}, {u16(16, 16), u16(22, 77), bit(14)});
    add({42}, {f32(12, 3.25f), u8(16, 4), bit(11), bit(13)});
    add({45}, {localNumber(1), u16(14, 1), u16(20, 1000), u16(22, 50), bit(10), bit(8, false), bit(6)});
    add({49, 50, 131}, {u16(18, 17)});
    add({51}, {u16(16, 22), u16(14, 65535), bit(14), bit(13, false)});
    add({52}, {f32(28, 10.5f), f32(32, 20.5f), f32(36, 1.5f), u16(20, 30), u16(22, 40), u16(24, 6)});
    // 0x15 sets bits 0, 2 and 4 of the day word, a pattern with gaps, so shifted day boxes would
    // show up.
    add({53}, {u16(14, 0x15), u16(16, 830), u16(18, 1745)});
    // Both values are whole days, 400 and 500 days of 86400 seconds. The dialog edits dates, so a
    // time of day could not come back.
    add({54}, {i32(12, 86400 * 400), i32(16, 86400 * 500)});
    add({55}, {f32(20, 1), f32(24, -2), f32(28, 3.5f), f32(32, 400)});
    add({56}, {u16(10, 2)});
    add({61}, {bit(13), bit(14, false)});
    add({63}, {u16(18, 3), u16(8, 2), u16(10, 1), u16(12, 1), u16(14, 2), u16(16, 1)});
    add({64}, {u16(16, 0), u16(18, 502), i32(22, 0x0A010203), u16(20, 2)});
    add({67}, {i32(20, 300)});
    add({68}, {i32(12, -123456), u8(16, 1), bit(11), bit(13, false)});
    add({69}, {u16(18, 23), i32(14, -5), bit(14), bit(13)});
    add({70}, {u16(24, 4), i32(16, 1000000), i32(20, -1000000)});
    add({71}, {u16(18, 41), u16(20, 29), u16(22, 0xFFC4)});
    add({72}, {bits(0xFF, 1)});
    add({73}, {bits(0xFF, 2), slot3(3), bit(14), bit(13, false)});
    add({74, 75}, {text(14, "05321234567", 14), bit(15)});
    add({76}, {u16(24, 1), u16(26, 100), i32(28, 2000), u16(32, 300), u16(34, 50), i32(36, 1500), i32(40, 90000)});
    add({77}, {i32(16, 120), i32(20, 15)});
    add({78}, {u8(14, 5), u16(16, 100), u16(18, 20), u8(15, 4), u8(22, 1), u8(23, 1)});
    add({79}, {u16(12, 3600)});
    add({95}, {slot3(4), bit(14)});
    add({100}, {blockText("A = B + 1;"), bit(14)});
    add({101}, {i32(14, 0xC0A80101), u16(18, 123), bit(14)});
    add({102}, {f32(20, 1.5f), f32(24, 2.25f), f32(28, 10.75f), f32(32, -4.5f), bit(14)});
    add({105}, {output1(0x8001)});
    add({107}, {u8(10, 2), u16(12, 300), u16(14, 64), text(16, "AB  ", 4), text(20, "ZZ99", 4)});
    add({108}, {u8(12, 1), u8(13, 6), u16(14, 59), u16(16, 2), u16(18, 8)});
    add({109}, {u8(14, 3), u8(15, 2), text(16, "HELLO", 64, ' '), u8(80, 7), u8(82, 9)});
    add({110}, {u8(18, 3), u8(19, 2), u8(20, 1), u8(21, 2), u16(42, 1), i32(22, 100000), i32(30, 5000), i32(26, 2000),
                u16(34, 3000), u16(36, 400), u16(40, 12), u16(38, 13)});
    add({111}, {u16(26, 3), u16(28, 100), u16(30, 20), i32(32, 500), i32(36, 600)});
    add({113}, {u16(12, 5)});
    add({114}, {u16(32, 1000), u16(30, 200)});
    add({115}, {u16(10, 1), u16(16, 2000), u16(18, 100), u16(12, 2), u16(14, 3), i32(20, 0xC0A801FF)});
    add({116}, {u16(8, 3), u16(10, 3050)});
    add({117}, {i32(12, 0x80000001), i32(16, 0x12345678)});
    add({118, 119, 120, 121, 122, 123}, {localNumber(2), u16(8, 2), u16(16, 2), f32(18, 12.5f)});
    add({124}, {u16(16, 3), u16(18, 7), u8(20, 1), u8(21, 2), u8(22, 1), u8(23, 2), u8(24, 3)});
    add({125}, {u16(16, 1024)});
    add({126}, {u16(16, 5), u8(18, 30), u8(19, 15), u8(20, 10), u8(21, 20), u16(22, 12), u16(24, 8), u16(26, 2),
                u16(28, 4), i32(30, 7)});
    add({129}, {bit(11)});
    add({130}, {u16(12, 1), f32(14, 25)});
    add({132}, {text(16, "client-7", 64), text(80, "user", 64), text(144, "s3cret", 64), u16(208, 0x8000 | 60),
                bit(15, false), bit(13)});
    add({135}, {u16(16, 256), u16(18, 100)});
    add({136}, {u16(48, 161), text(12, "public", 16), text(28, "private", 16)});
    add({137}, {i32(12, 0x0A000001), u16(16, 162), u16(18, 2), f32(20, -40)});
    add({138}, {i32(12, 0x08080808), i32(16, 0x08080404), i32(20, 0x0A000001), u16(28, 3000), u16(30, 1)});
    add({139}, {u8(22, 1), u8(23, 2), u8(24, 3), u8(25, 4), u8(26, 2)});
    add({140}, {u8(42, 1), u8(43, 5), u8(44, 2), u8(48, 200), u8(50, 9)});
    return p;
}

void plant(ChildItem *item, BlockNoManager *numbers, const Plant &p)
{
    FBlock_t *r = item->fblock();
    switch (p.kind) {
    case Plant::U8: writeU8(r, p.offset, quint8(p.value)); break;
    case Plant::U16: writeU16(r, p.offset, quint16(p.value)); break;
    case Plant::I32: writeI32(r, p.offset, qint32(p.value)); break;
    case Plant::F32: writeF32(r, p.offset, p.real); break;
    case Plant::Bytes: memcpy(bytes(r) + p.offset, p.bytes.constData(), size_t(p.bytes.size())); break;
    // Clears the masked bits, then ORs in the value, which must lie inside the mask. With mask 0x3
    // and value 2, options ending in 0xD become 0xE: 1101 loses its low two bits and gains 10.
    case Plant::Bits: r->options = quint16((r->options & ~p.offset) | p.value); break;
    case Plant::Slot3: item->loadData()->setInput(3, quint16(p.value)); break;
    case Plant::Output1: item->loadData()->setOutput(1, quint16(p.value)); break;
    case Plant::Text: item->setBlockText(QString::fromLatin1(p.bytes)); break;
    case Plant::LocalNumber:
        // The name has to follow the number: it is the short name with the number appended. This
        // replaces the Pump name that prepare() gave the item a moment before.
        numbers->setLocalBlockNo(item->loadData(), int(p.value));
        item->setCustomBlockName(item->shortName() + QString::number(p.value));
        break;
    }
}

// Overwrites a planted value while the dialog is open: OK must write it back from
// the field that shows it, so a field read or stored at the wrong place shows.
void clobber(ChildItem *item, const Plant &p)
{
    FBlock_t *r = item->fblock();
    // Picks a value that differs from the planted one. Integers are inverted, so 3 in a byte
    // becomes 252. A float 1.25 becomes -2.25, and the formula would return its input just for
    // -0.5, which the table does not use. None of the planted texts contains a q. The XOR flips
    // the option bits under the mask.
    switch (p.kind) {
    case Plant::U8: writeU8(r, p.offset, quint8(~p.value)); break;
    case Plant::U16: writeU16(r, p.offset, quint16(~p.value)); break;
    case Plant::I32: writeI32(r, p.offset, qint32(~p.value)); break;
    case Plant::F32: writeF32(r, p.offset, -p.real - 1); break;
    case Plant::Bytes: memset(bytes(r) + p.offset, 'q', size_t(p.bytes.size())); break;
    case Plant::Bits: r->options = quint16(r->options ^ p.offset); break;
    case Plant::Slot3: item->loadData()->setInput(3, quint16(p.value ^ 1)); break;
    case Plant::Output1: item->loadData()->setOutput(1, quint16(~p.value)); break;
    case Plant::Text: item->setBlockText(QStringLiteral("clobbered")); break;
    // Left alone, as the number is kept by the manager. The copy at offset 8 is spoiled by its own
    // U16 entry where the table lists one.
    case Plant::LocalNumber: break;
    }
}

// Random bytes after the type word, then the planted values.
void prepare(ChildItem *item, BlockNoManager *numbers, quint32 seed)
{
    QRandomGenerator random(seed);
    const int size = BlockRecords::recordSize(item->loadData()->blockCategory);
    // Starting at FBlockNumberOffset leaves the type word as it is. The end is the size of this
    // block's category, so nothing beyond the record is written.
    for (int i = FBlockNumberOffset; i < size; ++i)
        bytes(item->fblock())[i] = uchar(random.bounded(256));
    item->setNotes(QStringLiteral("checked on site"));
    item->setCustomBlockName(QStringLiteral("Pump %1").arg(seed));
    item->setLcdMenuState(2);
    // Runs last, since the plants must overwrite the random bytes and a LocalNumber plant must
    // overwrite the name set above.
    for (const Plant &p : plantsByType().value(item->blockType()))
        plant(item, numbers, p);
}

// What OK could change on an item: the record bytes plus the notes, name, text and menu state,
// which are read through the item. Comparing one taken before and one taken after the dialog shows
// a value that OK lost or altered.
struct Snapshot
{
    QByteArray record;
    QString notes;
    QString name;
    QString text;
    int lcd;

    explicit Snapshot(ChildItem *item)
        : record(recordBytes(item))
        , notes(item->notes())
        , name(item->customBlockName())
        , text(item->blockText())
        , lcd(item->lcdMenuState())
    {
    }
};

void openAndAccept(ChildItem *item)
{
    // A failed QVERIFY leaves just this helper, not the calling test, which then goes on to
    // compare its snapshots.
    item->showDialog();
    QVERIFY(item->dialog());
    // The dialog has already filled its fields, so the planted values now stand in its widgets.
    // Spoiling the record before showDialog() would make the dialog show the wrong values, and
    // leaving this step out would let a dialog that stores nothing pass.
    for (const Plant &p : plantsByType().value(item->blockType()))
        clobber(item, p);
    dialogButton(item, QDialogButtonBox::Ok)->click();
    QVERIFY(!item->dialog());
    settle();
}

// A dialog-editing step of the single cases: the item with its dialog open.
using Step = std::function<void(ChildItem *)>;

// One edit of a block that is not saved to a file. singleFields() runs before, opens the dialog,
// runs edit, presses OK and runs check. before may be null; edit and check are called without a
// test, so both must be set.
struct SingleCase
{
    const char *name;
    int type;
    Step before; // on the record, before the dialog opens
    Step edit;   // in the open dialog
    Step check;  // on the record after OK
};

QComboBox *combo(ChildItem *item, const char *name) { return dialogField<QComboBox>(item, name); }
QLineEdit *edit(ChildItem *item, const char *name) { return dialogField<QLineEdit>(item, name); }

const QVector<SingleCase> &singleCases()
{
    // Built at the first call and kept, so the index that singleFields_data() hands out finds the
    // same case later.
    static const QVector<SingleCase> cases = {
        {"Modbus reader: function code from the item text", 14, [](ChildItem *i) { writeU8(i->fblock(), 15, 4); },
         [](ChildItem *i) {
             // The code is not the list index: code 4 is shown by its text, and item 2 stores 3.
             // Item 0 stores 1, which is why an unknown code such as 0x42 becomes 1 after OK.
             QCOMPARE(combo(i, "comboBox1")->currentText(), QStringLiteral("0x04 \u2013 Read Input Register"));
             combo(i, "comboBox1")->setCurrentIndex(2);
         },
         [](ChildItem *i) { QCOMPARE(readU8(i->fblock(), 15), quint8(3)); }},
        {"Modbus reader: an unknown code shows item 0", 14, [](ChildItem *i) { writeU8(i->fblock(), 15, 0x42); },
         [](ChildItem *i) { QCOMPARE(combo(i, "comboBox1")->currentIndex(), 0); },
         [](ChildItem *i) { QCOMPARE(readU8(i->fblock(), 15), quint8(1)); }},
        {"Serial port: index 3 is 9600", 63, [](ChildItem *i) { writeU16(i->fblock(), 18, 3); },
         [](ChildItem *i) {
             // The word at 18 holds the list index for this rate, but the rate itself when one is
             // typed, as the next case shows with 57600.
             QCOMPARE(combo(i, "comboBox1")->currentText(), QStringLiteral("9600"));
             QVERIFY(!edit(i, "textedit2")->isEnabled());
         },
         [](ChildItem *i) { QCOMPARE(readU16(i->fblock(), 18), quint16(3)); }},
        {"Serial port: an Other rate above 65535 is refused", 63, [](ChildItem *i) { writeU16(i->fblock(), 18, 3); },
         [](ChildItem *i) {
             combo(i, "comboBox1")->setCurrentIndex(8);
             QVERIFY(edit(i, "textedit2")->isEnabled());
             // 70000 does not fit the 16-bit field; cut to 16 bits it would be 4464.
             typeInto(edit(i, "textedit2"), QStringLiteral("70000"));
         },
         [](ChildItem *i) {
             // OK has been pressed before this step runs, so an open dialog here means that the
             // rate was refused, and the record still holds the old 3. Correcting the text and
             // pressing OK again must then work in the same dialog.
             QVERIFY(i->dialog());
             QCOMPARE(readU16(i->fblock(), 18), quint16(3));
             typeInto(edit(i, "textedit2"), QStringLiteral("57600"));
             clickOk(i);
             QVERIFY(!i->dialog());
             QCOMPARE(readU16(i->fblock(), 18), quint16(57600));
         }},
        {"Weekly timer: all days, all day", 53, [](ChildItem *i) { writeU16(i->fblock(), 14, 5); },
         [](ChildItem *i) {
             // Box 7 stands for the whole week: it locks box 0 and the stored word becomes 127,
             // the seven low bits 1 + 2 + 4 + 8 + 16 + 32 + 64.
             dialogField<DaysSelectWidget>(i, "days")->dayBox(7)->click();
             QVERIFY(!dialogField<DaysSelectWidget>(i, "days")->dayBox(0)->isEnabled());
             dialogField<HourPeriodWidget>(i, "hourperiod")->allDayBox()->setChecked(true);
         },
         [](ChildItem *i) {
             QCOMPARE(readU16(i->fblock(), 14), quint16(127));
             QCOMPARE(readU16(i->fblock(), 16), quint16(0));
             QCOMPARE(readU16(i->fblock(), 18), quint16(0xFFFF));
         }},
        {"Yearly timer: 1970-01-02 is 86400", 54, nullptr,
         [](ChildItem *i) { dialogField<YearInputWidget>(i, "yearinput")->openDateEdit()->setDate(QDate(1970, 1, 2)); },
         [](ChildItem *i) { QCOMPARE(readI32(i->fblock(), 12), 86400); }},
        {"Pulse generator: every 5 minutes", 67, nullptr,
         [](ChildItem *i) { combo(i, "comboBox1")->setCurrentText(QStringLiteral("Every 5 Minutes")); },
         [](ChildItem *i) { QCOMPARE(readI32(i->fblock(), 20), 300); }},
        {"Pulse generator: every day", 67, nullptr,
         [](ChildItem *i) { combo(i, "comboBox1")->setCurrentText(QStringLiteral("Every Day")); },
         [](ChildItem *i) { QCOMPARE(readI32(i->fblock(), 20), 86400); }},
        {"MQTT: a 70-character client id keeps 64 bytes", 132, nullptr,
         [](ChildItem *i) { edit(i, "textedit1")->setText(QString(70, QLatin1Char('c'))); },
         [](ChildItem *i) {
             // 70 characters fill the 64 bytes completely, with no terminating zero, so reading
             // the field back has to stop by length. The reopened dialog must show exactly 64
             // characters and nothing of the field that starts at 80.
             QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes(i->fblock())) + 16, 64), QByteArray(64, 'c'));
             i->showDialog();
             QCOMPARE(edit(i, "textedit1")->text(), QString(64, QLatin1Char('c')));
             dialogButton(i, QDialogButtonBox::Cancel)->click();
         }},
        {"Locked input: unlocked stores 0", 119, [](ChildItem *i) { writeU16(i->fblock(), 16, 2); },
         [](ChildItem *i) {
             // The stored 2 shows as a checked box with radio selection 1, so the word is not the
             // radio index itself; 0 is kept for unlocked.
             QVERIFY(dialogField<QCheckBox>(i, "checkbox1")->isChecked());
             QCOMPARE(dialogField<RadioBoxWidget>(i, "radiobox_gbox1")->selection(), 1);
             dialogField<QCheckBox>(i, "checkbox1")->click();
             QVERIFY(!dialogField<RadioBoxWidget>(i, "radiobox_gbox1")->isEnabled());
             QVERIFY(!edit(i, "textedit1")->isEnabled());
         },
         [](ChildItem *i) { QCOMPARE(readU16(i->fblock(), 16), quint16(0)); }},
        {"Custom gate: rows 1 and 16 give 0x8001", 105, nullptr,
         [](ChildItem *i) {
             auto *table = dialogField<WidgetLogicOperationTable>(i, "logicTable_gbox");
             // Clearing the word first makes the result depend on the two rows alone. They are 1
             // and 16, and 0x8001 has just bit 0 and bit 15 set.
             table->setWord(0);
             table->spinBoxAt(1)->setValue(1);
             table->spinBoxAt(16)->setValue(1);
         },
         [](ChildItem *i) { QCOMPARE(i->getOutput(1), quint16(0x8001)); }},
        {"Package parser: ';' as separator gives 59", 108, nullptr,
         [](ChildItem *i) {
             combo(i, "comboBox1")->setCurrentIndex(0);
             combo(i, "comboBox2")->setCurrentIndex(0);
             // With both lists at item 0 the text is taken as a character, and ';' has the code
             // 59.
             edit(i, "textedit1")->setText(QStringLiteral(";"));
         },
         [](ChildItem *i) { QCOMPARE(readU16(i->fblock(), 14), quint16(59)); }},
        {"Package parser: an empty segment gives 38", 108, nullptr,
         [](ChildItem *i) { edit(i, "textedit1")->clear(); },
         [](ChildItem *i) { QCOMPARE(readU16(i->fblock(), 14), quint16(38)); }},
        {"TCP socket: a filter without an address stores -1", 64, nullptr,
         [](ChildItem *i) {
             auto *socket = dialogField<WidgetTcpScoket>(i, "tcpsocket_gbox");
             socket->form()->serverButton->click();
             socket->form()->listenport_area->setValue(8080);
             // Item 2 is a filter that has no address, so -1 is stored in place of an index. The
             // next case picks item 1, which has one, and gets 1.
             socket->form()->comboBox_ipfilter_area->setCurrentIndex(2);
         },
         [](ChildItem *i) {
             QCOMPARE(readU16(i->fblock(), 16), quint16(8080));
             QCOMPARE(readI32(i->fblock(), 22), -1);
         }},
        {"TCP socket: a filter with an address stores its index", 64, nullptr,
         [](ChildItem *i) {
             auto *socket = dialogField<WidgetTcpScoket>(i, "tcpsocket_gbox");
             socket->form()->serverButton->click();
             socket->form()->listenport_area->setValue(8080);
             socket->form()->comboBox_ipfilter_area->setCurrentIndex(1);
         },
         [](ChildItem *i) { QCOMPARE(readI32(i->fblock(), 22), 1); }},
        {"Digital input: renumbered to 5 is DI5", 28, nullptr,
         [](ChildItem *i) { combo(i, "comboBox1")->setCurrentText(QStringLiteral("5")); },
         [](ChildItem *i) {
             // The shown name, the local number and the word at offset 8 must all move to 5
             // together; a check of one alone would miss a partial renumbering.
             QCOMPARE(i->loadData()->shownName(), QStringLiteral("DI5"));
             QCOMPARE(i->localBlockNo(), 5);
             QCOMPARE(readU16(i->fblock(), 8), quint16(5));
         }},
        {"IEC 101: a size box offers no more than its byte", 124, nullptr,
         [](ChildItem *i) {
             // QSpinBox clamps setValue(256) to its maximum of 255. Without that limit 256 would
             // end as 0 in a single byte.
             QCOMPARE(dialogField<QSpinBox>(i, "integerSpinBox3")->maximum(), 255);
             dialogField<QSpinBox>(i, "integerSpinBox3")->setValue(256);
         },
         [](ChildItem *i) { QCOMPARE(readU8(i->fblock(), 21), quint8(255)); }},
        {"Edge gate: Rising or Falling, then Rising", 0, [](ChildItem *i) { i->setBit(15, false); },
         [](ChildItem *i) { combo(i, "comboBox1")->setCurrentIndex(2); },
         [](ChildItem *i) {
             // The choice is spread over two option bits: item 2 sets 13 and clears 15, item 0 the
             // reverse. The second round makes sure that the bit of the old choice is cleared and
             // not just the new one set.
             QVERIFY(i->getBit(13));
             QVERIFY(!i->getBit(15));
             i->showDialog();
             combo(i, "comboBox1")->setCurrentIndex(0);
             dialogButton(i, QDialogButtonBox::Ok)->click();
             QVERIFY(!i->getBit(13));
             QVERIFY(i->getBit(15));
         }},
    };
    return cases;
}

QByteArray recordText(ChildItem *item, int offset, int length)
{
    return QByteArray(reinterpret_cast<const char *>(bytes(item->fblock())) + offset, length);
}

// A value the user types into a block placed in a diagram, kept through OK, saving
// and reading the file back.
struct SavedCase
{
    const char *name;
    int type;
    Step before; // on the record of the placed block, before its dialog opens
    Step edit;   // in the open dialog, as the user
    Step check;  // on the block read back from the file
};

const QVector<SavedCase> &savedCases()
{
    // before may be null here too, but check is called in any case, so a case with nothing to
    // check after loading gives an empty lambda.
    static const QVector<SavedCase> cases = {
        {"Package parser: a separator survives OK without a change", 108, nullptr,
         [](ChildItem *i) {
             combo(i, "comboBox1")->setCurrentIndex(0);
             combo(i, "comboBox2")->setCurrentIndex(0);
             typeInto(edit(i, "textedit1"), QStringLiteral(";"));
         },
         [](ChildItem *i) {
             QCOMPARE(readU16(i->fblock(), 14), quint16(59));
             // The second OK matters: the field shows ';', so an unchanged dialog has to turn the
             // character back into 59.
             i->showDialog();
             QCOMPARE(edit(i, "textedit1")->text(), QStringLiteral(";"));
             clickOk(i);
             QCOMPARE(readU16(i->fblock(), 14), quint16(59));
         }},
        {"Package parser: a new block's OK stores the empty segment", 108, nullptr,
         [](ChildItem *i) { QCOMPARE(edit(i, "textedit1")->text(), QString()); },
         [](ChildItem *i) { QCOMPARE(readU16(i->fblock(), 14), quint16(38)); }},
        {"Package parser: a fixed position stays a number", 108, nullptr,
         [](ChildItem *i) {
             // Item 1 takes the text as a number: 12 is stored as 12, not as 49, the code of its
             // first character.
             combo(i, "comboBox1")->setCurrentIndex(1);
             typeInto(edit(i, "textedit1"), QStringLiteral("12"));
         },
         [](ChildItem *i) {
             QCOMPARE(readU16(i->fblock(), 14), quint16(12));
             i->showDialog();
             QCOMPARE(edit(i, "textedit1")->text(), QStringLiteral("12"));
             clickOk(i);
             QCOMPARE(readU16(i->fblock(), 14), quint16(12));
         }},
        {"Rx package: SOF and EOF typed into a new block", 107, nullptr,
         [](ChildItem *i) {
             QCOMPARE(edit(i, "textedit3")->text(), QString());
             typeInto(edit(i, "textedit3"), QStringLiteral("AB"));
             typeInto(edit(i, "textedit4"), QStringLiteral("Z 9"));
         },
         [](ChildItem *i) {
             // Short texts are filled up with spaces to four bytes. The record keeps the blank
             // inside "Z 9", while the reopened field shows the text without blanks, as Z9. Cancel
             // closes the dialog without storing that shorter text.
             QCOMPARE(recordText(i, 16, 4), QByteArray("AB  "));
             QCOMPARE(recordText(i, 20, 4), QByteArray("Z 9 "));
             i->showDialog();
             QCOMPARE(edit(i, "textedit3")->text(), QStringLiteral("AB"));
             QCOMPARE(edit(i, "textedit4")->text(), QStringLiteral("Z9"));
             dialogButton(i, QDialogButtonBox::Cancel)->click();
         }},
        {"Analog register: 1234567 survives OK without a change", 42,
         [](ChildItem *i) { writeF32(i->fblock(), 12, 1234567.0f); },
         [](ChildItem *i) { QCOMPARE(edit(i, "textedit1")->text(), QStringLiteral("1234567")); },
         [](ChildItem *i) { QCOMPARE(floatBits(readF32(i->fblock(), 12)), floatBits(1234567.0f)); }},
        {"PID: gains keep every digit, short ones stay short", 35,
         [](ChildItem *i) {
             // 0.1f is 0.100000001 when written with nine digits, so showing 0.1 needs a shorter
             // text that still reads back to the same bits. 16777215 is 2^24 - 1 and has eight
             // digits, which a six-digit format would round.
             writeF32(i->fblock(), 44, 0.1f);
             writeF32(i->fblock(), 48, 16777215.0f);
         },
         [](ChildItem *i) {
             QCOMPARE(edit(i, "textedit3")->text(), QStringLiteral("0.1"));
             QCOMPARE(edit(i, "textedit4")->text(), QStringLiteral("16777215"));
             typeInto(edit(i, "textedit5"), QStringLiteral("3.14159274"));
         },
         [](ChildItem *i) {
             QCOMPARE(floatBits(readF32(i->fblock(), 44)), floatBits(0.1f));
             QCOMPARE(floatBits(readF32(i->fblock(), 48)), floatBits(16777215.0f));
             QCOMPARE(floatBits(readF32(i->fblock(), 52)), floatBits(3.14159274f));
         }},
        {"PWM: polarity and network sync are two settings", 45, nullptr,
         [](ChildItem *i) { dialogField<QCheckBox>(i, "checkbox1")->click(); },
         [](ChildItem *i) {
             // Bit 7 and the network sync bit are changed in opposite directions over the two
             // rounds, so a dialog that kept both settings in one bit would fail.
             QVERIFY(i->getBit(7));
             QVERIFY(!i->getBit(FBlockOptNetworkSync));
             i->showDialog();
             QVERIFY(dialogField<QCheckBox>(i, "checkbox1")->isChecked());
             QVERIFY(!dialogField<QCheckBox>(i, "taslinkCheckbox")->isChecked());
             dialogField<QCheckBox>(i, "checkbox1")->click();
             dialogField<QCheckBox>(i, "taslinkCheckbox")->click();
             clickOk(i);
             QVERIFY(!i->getBit(7));
             QVERIFY(i->getBit(FBlockOptNetworkSync));
         }},
        {"NTP server: an emptied address stays 0", 101, [](ChildItem *i) { writeU32(i->fblock(), 14, 0xC0A80101); },
         [](ChildItem *i) {
             typeInto(edit(i, "textedit1"), QString());
             QTest::keyClick(edit(i, "textedit1"), Qt::Key_Delete);
             QCOMPARE(edit(i, "textedit1")->text(), QString());
         },
         [](ChildItem *i) {
             QCOMPARE(readU32(i->fblock(), 14), 0u);
             i->showDialog();
             // An empty field is stored as 0 and comes back as four zeros with dots, not as an
             // empty field.
             QCOMPARE(edit(i, "textedit1")->text(), QStringLiteral("0.0.0.0"));
             dialogButton(i, QDialogButtonBox::Cancel)->click();
         }},
        {"Modbus reader: the register count takes no keys", 14, nullptr,
         [](ChildItem *i) {
             auto *count = dialogField<QSpinBox>(i, "integerSpinBox3");
             QVERIFY(count->isReadOnly());
             // The shown value is read first, so the test does not depend on the count a new block
             // starts with. Neither a digit nor the Up key may change it.
             const int shown = count->value();
             count->setFocus();
             QTest::keyClicks(count, QStringLiteral("9"));
             QTest::keyClick(count, Qt::Key_Up);
             QCOMPARE(count->value(), shown);
         },
         [](ChildItem *) {}},
    };
    return cases;
}

// A real field of a block as the user fills it.
struct RealField
{
    const char *name;
    int type;
    const char *field;
    int offset;
    // Often has more digits than a float can keep, so rounding is put to the test. It must be a
    // text that the widget shows unchanged after typing.
    const char *typed;
    float value;       // the float the typed text stands for
    const char *shown; // what the dialog shows of it again
};

const QVector<RealField> &realFields()
{
    // The shown text may be shorter than the typed one but must name the same float: 0.123456789
    // comes back as 0.12345679, and pressing OK on that text must give the same four bytes. Whole
    // numbers near 2^24 = 16777216 need eight digits, so a format with fewer would change them.
    static const QVector<RealField> fields = {
        {"analog comparator INB", 25, "textedit4", 16, "1234567", 1234567.0f, "1234567"},
        {"analog comparator INC", 25, "textedit5", 20, "0.123456789", 0.123456789f, "0.12345679"},
        {"analog math INB", 26, "textedit4", 16, "-16777215", -16777215.0f, "-16777215"},
        {"hysteresis bottom", 27, "textedit1", 16, "3.14159274", 3.14159274f, "3.1415927"},
        {"hysteresis upper", 27, "textedit2", 20, "2.71828183e-05", 2.71828183e-05f, "2.7182818e-05"},
        {"PID target point", 35, "textedit1", 36, "1234567", 1234567.0f, "1234567"},
        {"PID sampling time", 35, "textedit2", 40, "0.123456789", 0.123456789f, "0.12345679"},
        {"PID Kp", 35, "textedit3", 44, "9.87654321", 9.87654321f, "9.876543"},
        {"PID Ti", 35, "textedit4", 48, "123456.789", 123456.789f, "123456.79"},
        {"PID Td", 35, "textedit5", 52, "0.000123456789", 0.000123456789f, "0.00012345679"},
        {"PID input min", 35, "textedit6", 56, "-7654321", -7654321.0f, "-7654321"},
        {"PID input max", 35, "textedit7", 60, "7654321", 7654321.0f, "7654321"},
        {"PID output min", 35, "textedit8", 64, "-0.987654321", -0.987654321f, "-0.9876543"},
        {"PID output max", 35, "textedit9", 68, "98765.4321", 98765.4321f, "98765.43"},
        {"analog register", 42, "textedit1", 12, "1234567", 1234567.0f, "1234567"},
        {"on/off controller bottom", 52, "textedit1", 28, "1234567", 1234567.0f, "1234567"},
        {"on/off controller upper", 52, "textedit2", 32, "1234568", 1234568.0f, "1234568"},
        {"on/off controller hysteresis", 52, "textedit3", 36, "0.0123456789", 0.0123456789f, "0.012345679"},
        {"analog multiplexer In1", 55, "textedit1", 20, "1.00000012", 1.00000012f, "1.0000001"},
        {"analog multiplexer In2", 55, "textedit2", 24, "-1234567", -1234567.0f, "-1234567"},
        {"analog multiplexer In3", 55, "textedit3", 28, "33554432", 33554432.0f, "33554432"},
        {"analog multiplexer In4, the largest float", 55, "textedit4", 32, "3.4028235e+38",
         std::numeric_limits<float>::max(), "3.4028235e+38"},
        {"locked digital input", 118, "textedit1", 18, "16777215", 16777215.0f, "16777215"},
        {"locked analog input", 119, "textedit1", 18, "12.3456789", 12.3456789f, "12.345679"},
        {"locked RTD input", 120, "textedit1", 18, "-1234.56789", -1234.56789f, "-1234.5679"},
        {"locked digital output", 121, "textedit1", 18, "-16777216", -16777216.0f, "-16777216"},
        {"locked analog output", 122, "textedit1", 18, "7654321", 7654321.0f, "7654321"},
        {"locked relay output", 123, "textedit1", 18, "1234567", 1234567.0f, "1234567"},
        {"change detector value", 130, "integerSpinBox1", 14, "16777215", 16777215.0f, "16777215"},
        {"SNMP trap threshold", 137, "integerSpinBox2", 20, "-16777215", -16777215.0f, "-16777215"},
    };
    return fields;
}

// The text a field shows, whether it is a line edit or a spin box.
QString fieldText(ChildItem *item, const char *field)
{
    // The rows name line edits and spin boxes alike, so the kind is found by trying both. A name
    // that fits neither gives an empty text, which matches no row and makes the comparison fail.
    if (auto *edit = dialogField<QLineEdit>(item, field))
        return edit->text();
    if (auto *spin = dialogField<QSpinBox>(item, field))
        return QString::number(spin->value());
    return QString();
}

// A signed 32-bit field of a compiled record.
qint32 i32At(const QByteArray &record, int offset)
{
    // The compiled record is read as little-endian whatever the host is, and the pointer form of
    // qFromLittleEndian() also takes an unaligned address.
    return qFromLittleEndian<qint32>(reinterpret_cast<const uchar *>(record.constData()) + offset);
}


} // namespace

// The tests go from broad to deep. The first opens and accepts dialogs on records full of random
// bytes, the next edits single fields in memory, and the rest enter values as a user would and
// follow them through the saved file. Real, signed and date fields are followed into the built
// image as well. A slot ending in _data supplies the rows of the slot it is named after.
class TestBlockDialogsRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void everyTypeKeepsItsRecord_data();
    void everyTypeKeepsItsRecord();
    void singleFields_data();
    void singleFields();
    void typedValuesSurviveSaving_data();
    void typedValuesSurviveSaving();
    void typedRealsKeepEveryDigit_data();
    void typedRealsKeepEveryDigit();
    void rampBoxesKeepEveryBit_data();
    void rampBoxesKeepEveryBit();
    void signedFieldsSurviveTheFile_data();
    void signedFieldsSurviveTheFile();
    void yearlyDatesSurviveTheFile_data();
    void yearlyDatesSurviveTheFile();
};

void TestBlockDialogsRoundTrip::everyTypeKeepsItsRecord_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("inScene");
    // Types 0 to 140 without 134 give 140 types and 280 rows, two for each type. Types missing
    // from plantsByType() are included.
    for (int type = 0; type <= 140; ++type) {
        if (type == 134)
            continue; // ladder contacts and coils have their own item
        QTest::addRow("type %d in a scene", type) << type << true;
        QTest::addRow("type %d outside any scene", type) << type << false;
    }
}

void TestBlockDialogsRoundTrip::everyTypeKeepsItsRecord()
{
    QFETCH(int, type);
    QFETCH(bool, inScene);
    BlockProject project;
    std::unique_ptr<ChildItem> owned;
    // outside() hands over ownership, and owned keeps that item alive until the test ends. In a
    // scene owned stays empty and item is a borrowed pointer. Since owned is declared after
    // project, it is destroyed first, while the project still exists.
    ChildItem *item = inScene ? project.inScene(type) : (owned = project.outside(type)).get();
    QVERIFY(item->gate());
    // The seed depends on the type alone, so both rows of a type start from the same seed; type 2
    // gives 15839.
    prepare(item, project.numbers(), quint32(type * 7919 + 1));
    const Snapshot before(item);

    openAndAccept(item);

    const Snapshot after(item);
    if (after.record != before.record) {
        // The warnings name the offsets, which can be looked up in plantsByType(); the comparison
        // below prints the record as hex.
        for (int i = 0; i < before.record.size(); ++i)
            if (before.record.at(i) != after.record.at(i))
                qWarning("byte %d: %02x became %02x", i, uchar(before.record.at(i)), uchar(after.record.at(i)));
    }
    QCOMPARE(after.record.toHex(' '), before.record.toHex(' '));
    QCOMPARE(after.notes, before.notes);
    QCOMPARE(after.name, before.name);
    QCOMPARE(after.text, before.text);
    QCOMPARE(after.lcd, before.lcd);
}

void TestBlockDialogsRoundTrip::singleFields_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < singleCases().size(); ++i)
        QTest::newRow(singleCases().at(i).name) << i;
}

void TestBlockDialogsRoundTrip::singleFields()
{
    QFETCH(int, index);
    const SingleCase &c = singleCases().at(index);
    UserPrompt::startRecording();
    BlockProject project;
    ChildItem *item = project.inScene(c.type);
    // Starting at 0 makes sure that the 5 found later comes from the dialog and not from the
    // number the block was given when it was added.
    if (c.type == 28)
        project.numbers()->setLocalBlockNo(item->loadData(), 0);
    if (c.before)
        c.before(item);
    item->showDialog();
    QVERIFY(item->dialog());
    c.edit(item);
    // A failed check inside a step returns from the lambda only, so the test has to stop here
    // itself. Otherwise OK would be pressed on a half-edited dialog and further failures would
    // hide the first.
    if (QTest::currentTestFailed())
        return;
    // Whether the dialog closed is left to the check step, as the refused serial rate expects it
    // to stay open.
    dialogButton(item, QDialogButtonBox::Ok)->click();
    settle();
    c.check(item);
    UserPrompt::stopRecording();
}

void TestBlockDialogsRoundTrip::typedValuesSurviveSaving_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < savedCases().size(); ++i)
        QTest::newRow(savedCases().at(i).name) << i;
}

void TestBlockDialogsRoundTrip::typedValuesSurviveSaving()
{
    QFETCH(int, index);
    const SavedCase &c = savedCases().at(index);
    UserPrompt::startRecording();
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(c.type);
    // The number is the key to the block in the reopened diagram, which has its own items.
    const int number = item->blockNo();
    if (c.before)
        c.before(item);
    item->showDialog();
    QVERIFY(item->dialog());
    c.edit(item);
    if (QTest::currentTestFailed())
        return;
    clickOk(item);
    QVERIFY(!item->dialog());
    QVERIFY(UserPrompt::recorded().isEmpty());

    // The checks run on a block read from the file, so a value that reached the session's record
    // but not the file is caught. Steps that open the dialog again do so on the loaded block.
    const std::unique_ptr<UserDiagram> reopened = diagram.reopened();
    QVERIFY(reopened);
    ChildItem *loaded = reopened->block(number);
    QVERIFY(loaded);
    c.check(loaded);
    UserPrompt::stopRecording();
}

void TestBlockDialogsRoundTrip::typedRealsKeepEveryDigit_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < realFields().size(); ++i)
        QTest::newRow(realFields().at(i).name) << i;
}

// A real number typed into a block's dialog is the float the session, the saved file,
// the reopened dialog and the image Build makes of the file all hold, to the bit.
void TestBlockDialogsRoundTrip::typedRealsKeepEveryDigit()
{
    QFETCH(int, index);
    const RealField &f = realFields().at(index);
    UserPrompt::startRecording();
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(f.type);
    const int number = item->blockNo();
    doubleClick(item);
    QVERIFY(item->dialog());
    if (f.type >= 118 && f.type <= 123)
        dialogField<QCheckBox>(item, "checkbox1")->click(); // "Is Locked" frees the value
    if (auto *edit = dialogField<QLineEdit>(item, f.field))
        typeInto(edit, QLatin1String(f.typed));
    else
        typeInto(dialogField<QSpinBox>(item, f.field), QLatin1String(f.typed));
    // Confirms that the field took the keys before OK is pressed, so a refused character is not
    // mistaken for a rounding error further on.
    QCOMPARE(fieldText(item, f.field), QLatin1String(f.typed));
    clickOk(item);
    QVERIFY(!item->dialog());
    QVERIFY(UserPrompt::recorded().isEmpty());
    // Bits are compared because QCOMPARE on floats is approximate: it accepts a relative
    // difference of about 1e-5, so 1234567 and 1234568 would count as equal.
    QCOMPARE(floatBits(readF32(item->fblock(), f.offset)), floatBits(f.value));

    // Taken before the loaded block's dialog is used, so the image is built from the first save.
    const QByteArray file = diagram.saved();
    const std::unique_ptr<UserDiagram> reopened = diagram.reopened();
    QVERIFY(reopened);
    ChildItem *loaded = reopened->block(number);
    QVERIFY(loaded);
    QCOMPARE(floatBits(readF32(loaded->fblock(), f.offset)), floatBits(f.value));
    doubleClick(loaded);
    QVERIFY(loaded->dialog());
    QCOMPARE(fieldText(loaded, f.field), QLatin1String(f.shown));
    clickOk(loaded);
    // This OK stores the shown text again. Equal bits prove that it stands for the same float.
    QCOMPARE(floatBits(readF32(loaded->fblock(), f.offset)), floatBits(f.value));

    const QMap<int, Frame> frames = readFrames(builtImage(file));
    QVERIFY(frames.contains(number));
    // The record in the frame uses the same offsets as the one in the session, and floatBits()
    // must give the hex text of the four bytes as they are stored.
    QCOMPARE(frames.value(number).record.mid(f.offset, 4).toHex(), floatBits(f.value));
    UserPrompt::stopRecording();
}

void TestBlockDialogsRoundTrip::rampBoxesKeepEveryBit_data()
{
    QTest::addColumn<float>("stored"); // the start value a file holds
    QTest::addColumn<QString>("typed"); // typed into the stop value; empty: left alone
    QTest::addColumn<float>("typedValue");
    QTest::newRow("a thousandth, untouched") << 0.001f << QString() << 0.0f;
    QTest::newRow("nine digits, untouched") << 0.123456789f << QString() << 0.0f;
    QTest::newRow("beyond the box, untouched") << 1e13f << QString() << 0.0f;
    QTest::newRow("nine digits typed") << 2.5f << "1.23456789" << 1.23456789f;
    QTest::newRow("a thousandth typed") << 2.5f << "-0.001" << -0.001f;
}

// The Analog Ramp's boxes show a stored value whole, keep its bits when left alone and
// take every digit typed: the file and the image hold what the dialog showed.
void TestBlockDialogsRoundTrip::rampBoxesKeepEveryBit()
{
    QFETCH(float, stored);
    QFETCH(QString, typed);
    QFETCH(float, typedValue);
    constexpr int AnalogRamp = 36;
    constexpr int Start = 30;
    constexpr int Stop = 34;
    UserPrompt::startRecording();
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(AnalogRamp);
    const int number = item->blockNo();
    writeF32(item->fblock(), Start, stored);
    // Both boxes start with the same value, so an untouched stop box must return exactly these
    // bits as well. QDoubleSpinBox rounds to two decimals by default, which would turn 0.001 into
    // 0.
    writeF32(item->fblock(), Stop, stored);
    doubleClick(item);
    QVERIFY(item->dialog());
    auto *start = dialogField<QDoubleSpinBox>(item, "doubleSpinBox1");
    if (std::fabs(stored) < 999999999.0f)
        QCOMPARE(start->text(), floatText(stored));
    // Typing goes to the stop box alone, so the start box shows in the same run that editing one
    // value leaves the other's bits untouched.
    const float stop = typed.isEmpty() ? stored : typedValue;
    if (!typed.isEmpty())
        typeInto(dialogField<QDoubleSpinBox>(item, "doubleSpinBox2"), typed);
    clickOk(item);
    QVERIFY(UserPrompt::recorded().isEmpty());
    QVERIFY(!item->dialog());
    QCOMPARE(floatBits(readF32(item->fblock(), Start)), floatBits(stored));
    QCOMPARE(floatBits(readF32(item->fblock(), Stop)), floatBits(stop));

    const QByteArray file = diagram.saved();
    const std::unique_ptr<UserDiagram> reopened = diagram.reopened();
    ChildItem *loaded = reopened->block(number);
    QVERIFY(loaded);
    QCOMPARE(floatBits(readF32(loaded->fblock(), Start)), floatBits(stored));
    QCOMPARE(floatBits(readF32(loaded->fblock(), Stop)), floatBits(stop));
    const QMap<int, Frame> frames = readFrames(builtImage(file));
    QVERIFY(frames.contains(number));
    QCOMPARE(frames.value(number).record.mid(Start, 4).toHex(), floatBits(stored));
    QCOMPARE(frames.value(number).record.mid(Stop, 4).toHex(), floatBits(stop));
    UserPrompt::stopRecording();
}

void TestBlockDialogsRoundTrip::signedFieldsSurviveTheFile_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("typed");
    QTest::newRow("pulse train, accelerate count") << 76 << "textedit2" << 28 << "-5";
    // -2147483647 has the bits 0x80000001. A detour through a float would round it to -2147483648
    // and fail the comparison.
    QTest::newRow("pulse train, decelerate count") << 76 << "textedit5" << 36 << "-2147483647";
    QTest::newRow("pulse train, total count") << 76 << "textedit6" << 40 << "-1";
    QTest::newRow("floating motor, full open") << 77 << "textedit1" << 16 << "-120";
    QTest::newRow("floating motor, min open") << 77 << "textedit2" << 20 << "-1";
    QTest::newRow("axis control, acceleration") << 111 << "textedit6" << 32 << "-7";
    QTest::newRow("axis control, deceleration") << 111 << "textedit7" << 36 << "-2147483647";
    QTest::newRow("pulse train, largest count") << 76 << "textedit6" << 40 << "2147483647";
}

// A negative number a dialog takes is written, read back and built as the same bits.
void TestBlockDialogsRoundTrip::signedFieldsSurviveTheFile()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(int, offset);
    QFETCH(QString, typed);
    UserPrompt::startRecording();
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(type);
    const int number = item->blockNo();
    doubleClick(item);
    typeInto(dialogField<QLineEdit>(item, field.toLatin1().constData()), typed);
    clickOk(item);
    QVERIFY(UserPrompt::recorded().isEmpty());
    QVERIFY(!item->dialog());
    // toInt() returns 0 for text outside the range, so a new row must stay within 32 bits.
    const qint32 value = typed.toInt();
    QCOMPARE(readI32(item->fblock(), offset), value);

    const QByteArray file = diagram.saved();
    const std::unique_ptr<UserDiagram> reopened = diagram.reopened();
    ChildItem *loaded = reopened->block(number);
    QVERIFY(loaded);
    QCOMPARE(readI32(loaded->fblock(), offset), value);
    doubleClick(loaded);
    // The text must come back exactly as typed, so rows need the plain form of the number, without
    // a plus sign or leading zeros.
    QCOMPARE(dialogField<QLineEdit>(loaded, field.toLatin1().constData())->text(), typed);
    const QMap<int, Frame> frames = readFrames(builtImage(file));
    QVERIFY(frames.contains(number));
    QCOMPARE(i32At(frames.value(number).record, offset), value);
    UserPrompt::stopRecording();
}

void TestBlockDialogsRoundTrip::yearlyDatesSurviveTheFile_data()
{
    QTest::addColumn<QDate>("open");
    QTest::addColumn<QDate>("close");
    QTest::newRow("before 1970") << QDate(1969, 12, 31) << QDate(1950, 6, 1);
    // The record counts seconds in 32 signed bits, about 24855.1 days either way. These dates lie
    // 24855 whole days before and after day 0, that is at -2147472000 and 2147472000; one day
    // further would overflow.
    QTest::newRow("the record's first and last days") << QDate(1901, 12, 14) << QDate(2038, 1, 19);
    QTest::newRow("2024") << QDate(2024, 2, 29) << QDate(2024, 3, 1);
}

// A date clicked on a Yearly Timer's calendar is written, read back and built as the
// same day; the calendars offer only the days the record holds.
void TestBlockDialogsRoundTrip::yearlyDatesSurviveTheFile()
{
    QFETCH(QDate, open);
    QFETCH(QDate, close);
    constexpr int YearlyTimer = 54;
    UserPrompt::startRecording();
    UserDiagram diagram;
    ChildItem *item = diagram.addBlock(YearlyTimer);
    const int number = item->blockNo();
    doubleClick(item);
    auto *year = dialogField<YearInputWidget>(item, "yearinput");
    QVERIFY(year);
    // The click positions below come from the visible layout, so the dialog is shown first.
    item->dialog()->show();
    const auto click = [](QCalendarWidget *calendar, const QDate &date) {
        QCOMPARE(calendar->minimumDate(), QDate(1901, 12, 14));
        QCOMPARE(calendar->maximumDate(), QDate(2038, 1, 19));
        // Selecting the date makes its cell current, which is how the test finds where to click.
        // The mouse click then goes through the calendar as the user's would, instead of setting
        // the date edits directly.
        calendar->setCurrentPage(date.year(), date.month());
        calendar->setSelectedDate(date);
        auto *view = calendar->findChild<QTableView *>();
        QVERIFY(view);
        // visualRect() is in viewport coordinates, so the click must go to the viewport and not to
        // the view.
        const QRect cell = view->visualRect(view->currentIndex());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    };
    click(year->openCalendar(), open);
    click(year->closeCalendar(), close);
    // A failed check in the lambda does not end the test, so these comparisons also catch a click
    // that went missing.
    QCOMPARE(year->openDateEdit()->date(), open);
    QCOMPARE(year->closeDateEdit()->date(), close);
    clickOk(item);
    QVERIFY(UserPrompt::recorded().isEmpty());
    // Counts days, not local time, so the time zone plays no part. The last day of 1969 is day -1
    // and gives -86400. The product is 64-bit until the cast.
    const qint32 openSeconds = qint32(QDate(1970, 1, 1).daysTo(open) * 86400);
    const qint32 closeSeconds = qint32(QDate(1970, 1, 1).daysTo(close) * 86400);
    QCOMPARE(readI32(item->fblock(), 12), openSeconds);
    QCOMPARE(readI32(item->fblock(), 16), closeSeconds);

    const QByteArray file = diagram.saved();
    const std::unique_ptr<UserDiagram> reopened = diagram.reopened();
    ChildItem *loaded = reopened->block(number);
    QVERIFY(loaded);
    QCOMPARE(readI32(loaded->fblock(), 12), openSeconds);
    QCOMPARE(readI32(loaded->fblock(), 16), closeSeconds);
    doubleClick(loaded);
    // Reading the loaded block's dialog covers the way back from seconds to days too, for negative
    // values as well.
    QCOMPARE(dialogField<YearInputWidget>(loaded, "yearinput")->openDateEdit()->date(), open);
    QCOMPARE(dialogField<YearInputWidget>(loaded, "yearinput")->closeDateEdit()->date(), close);
    const QMap<int, Frame> frames = readFrames(builtImage(file));
    QVERIFY(frames.contains(number));
    QCOMPARE(i32At(frames.value(number).record, 12), openSeconds);
    QCOMPARE(i32At(frames.value(number).record, 16), closeSeconds);
    UserPrompt::stopRecording();
}

QTEST_MAIN(TestBlockDialogsRoundTrip)
#include "tst_blockdialogs_roundtrip.moc"
