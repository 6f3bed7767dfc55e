/*
 * Carries a block's parameters between its binary record and the widgets of its dialog. A table
 * keyed by block type lists the fields that map to one place, and fillRow and storeRow walk the
 * same rows in opposite directions; fillSpecial and storeSpecial run after them for what a row
 * cannot express. Both directions reach the record, the item and the form through Block. fill has
 * to run before store, because it sets the ranges and validators that store relies on. refusals
 * compares the widgets with the record, so it belongs before store overwrites it.
 */
#include "blockdialogs/blockparametermap.h"

#include "blockdialogs/daysselectwidget.h"
#include "blockdialogs/dialogformbuilder.h"
#include "blockdialogs/fieldcheck.h"
#include "blockdialogs/hourperiodwidget.h"
#include "blockdialogs/radioboxwidget.h"
#include "blockdialogs/widgetequation.h"
#include "blockdialogs/widgetlinearline.h"
#include "blockdialogs/widgetlogicoperationtable.h"
#include "blockdialogs/widgetmacroinput.h"
#include "blockdialogs/widgetscheduletable.h"
#include "blockdialogs/widgettcpscoket.h"
#include "blockdialogs/yearinputwidget.h"

#include "model/blockloaddata.h"
#include "model/blocknomanager.h"
#include "records/blocklayout.h"
#include "records/blocklayoutdata.h"
#include "records/fblock.h"
#include "records/floattext.h"
#include "records/latin1text.h"
#include "scene/baseitem.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHash>
#include "records/ipv4address.h"
#include "records/wholenumbertext.h"
#include <QIntValidator>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVector>

#include <QRegExp>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>

namespace BlockParameterMap {
namespace {

using namespace FBlockField;
using Kind = BlockLayout::FieldKind;

// Gives -1 for a type that has no layout.
int categoryOf(int fbdType)
{
    const BlockLayout::Category *layout = BlockLayoutData::typeLayout(fbdType);
    return layout ? layout->category : -1;
}

// A double holds each 8, 16 and 32-bit integer and each float exactly, so one return type serves
// all the kinds. A kind that is no number reads as 0.
double readNumber(const FBlock_t *record, int offset, Kind kind)
{
    switch (kind) {
    case BlockLayout::U8: return readU8(record, offset);
    case BlockLayout::U16: return readU16(record, offset);
    case BlockLayout::U32: return readU32(record, offset);
    case BlockLayout::I16: return readI16(record, offset);
    case BlockLayout::I32: return readI32(record, offset);
    case BlockLayout::F32: return double(readF32(record, offset));
    default: return 0;
    }
}

// Stores the low bits of a whole number (a float holds it as a number).
void writeNumber(FBlock_t *record, int offset, Kind kind, qint64 value)
{
    // Signed and unsigned kinds of one width share a writer, since only the low bits count: -1 is
    // stored as 0xFFFF, which reads back as -1 for I16 and as 65535 for U16.
    switch (kind) {
    case BlockLayout::U8: writeU8(record, offset, quint8(value)); break;
    case BlockLayout::U16:
    case BlockLayout::I16: writeU16(record, offset, quint16(value)); break;
    case BlockLayout::U32:
    case BlockLayout::I32: writeU32(record, offset, quint32(value)); break;
    case BlockLayout::F32: writeF32(record, offset, float(value)); break;
    default: break;
    }
}

// Where a field's value lives in the block.
enum class Place {
    Number,      // a number field of the record, of the kind its layout gives
    Ipv4,        // u32 shown as a dotted address
    Latin1,      // fixed byte field of `arg` bytes
    Message,     // the same, padded with blanks
    Bit,         // option bit `arg`
    ComboBit,    // option bit `arg` = combo index not 0
    RadioBit,    // option bit `arg` = first option selected
    OptionByte,  // low byte of the option word
    InputSlot3,  // the block's fourth input slot
};

// Ties one widget, by its name in the form, to one place of the block. offset counts bytes from
// the start of the record; arg is a bit number or a byte length, depending on place. The width of
// a number is not given here: Block::kind looks it up in the layout, so a row and the layout have
// to agree on the offset.
struct Row
{
    const char *field;
    Place place;
    int offset = 0;
    int arg = 0;
};

Row num(const char *f, int o) { return {f, Place::Number, o}; }
Row ipv4(const char *f, int o) { return {f, Place::Ipv4, o}; }
Row latin1(const char *f, int o, int length) { return {f, Place::Latin1, o, length}; }
Row message(const char *f, int o, int length) { return {f, Place::Message, o, length}; }
// The bit number goes to arg, not to offset, which stays 0 for the option places.
Row bit(const char *f, int b) { return {f, Place::Bit, 0, b}; }
Row comboBit(const char *f, int b) { return {f, Place::ComboBit, 0, b}; }
Row radioBit(const char *f, int b) { return {f, Place::RadioBit, 0, b}; }
Row optionByte(const char *f) { return {f, Place::OptionByte}; }
Row inputSlot3(const char *f) { return {f, Place::InputSlot3}; }

using RowTable = QHash<int, QVector<Row>>;

// Rows are appended, so a type named in two calls would get the rows of both. Types listed
// together share the same field names and offsets.
void add(RowTable &table, std::initializer_list<int> types, std::initializer_list<Row> rows)
{
    for (int type : types)
        table[type] += QVector<Row>(rows);
}

// The plain fields of every type; what needs more than one place is in the
// special handlers below.
const RowTable &rowTable()
{
    // Built once, on the first call, and constant from then on.
    static const RowTable table = [] {
        RowTable t;
        // radioBit is inverted: a set bit 14 selects the first option, a clear one the second.
        add(t, {0}, {radioBit("radiobox_gbox1", 14)});
        add(t, {9}, {inputSlot3("comboBox2")});
        add(t, {11, 94}, {num("textedit1", 12), num("comboBox1", 14), bit("checkbox1", 11), bit("checkbox2", 13)});
        add(t, {12, 65, 66}, {num("textedit1", 12)});
        add(t, {13, 48}, {num("integerSpinBox1", 20)});
        // Here checkbox2 is a number of its own at offset 23, not an option bit: nonzero shows as
        // checked, and 1 or 0 is stored.
        add(t, {14, 15, 103}, {num("integerSpinBox1", 14), num("integerSpinBox2", 16), num("comboBox2", 22),
                               bit("checkbox1", 11), num("checkbox2", 23)});
        add(t, {16}, {num("comboBox1", 20), num("textedit4", 16), num("textedit5", 18)});
        add(t, {17, 18, 20}, {num("integerSpinBox1", 16), num("comboBox1", 20), bit("checkbox1", 11)});
        add(t, {19}, {num("integerSpinBox1", 16), num("integerSpinBox2", 18), num("comboBox1", 20),
                      bit("checkbox1", 11)});
        add(t, {21, 22}, {num("integerSpinBox1", 16), num("comboBox1", 20)});
        add(t, {23}, {bit("checkbox1", 11), radioBit("radiobox_gbox1", 14)});
        add(t, {24}, {bit("checkbox1", 14)});
        add(t, {25}, {num("comboBox1", 24), num("textedit4", 16), num("textedit5", 20)});
        add(t, {26}, {num("comboBox1", 24), num("textedit4", 16), bit("checkbox1", 14), bit("checkbox2", 13)});
        add(t, {27}, {num("textedit1", 16), num("textedit2", 20), bit("checkbox1", 14)});
        // comboBit stores only whether the index is 0, so these lists carry two states: index 0
        // clears the bit, another index sets it and shows as 1 the next time.
        add(t, {33}, {num("textedit1", 22), num("textedit2", 24), bit("checkbox1", 11), bit("checkbox2", 15),
                      comboBit("comboBox2", 13), comboBit("comboBox3", 8)});
        add(t, {35}, {num("textedit1", 36), num("textedit2", 40), num("textedit3", 44), num("textedit4", 48),
                      num("textedit5", 52), num("textedit6", 56), num("textedit7", 60), num("textedit8", 64),
                      num("textedit9", 68), num("comboBox1", 72), num("comboBox2", 74)});
        add(t, {36}, {num("doubleSpinBox1", 30), num("doubleSpinBox2", 34), num("integerSpinBox1", 18)});
        add(t, {37, 38, 96, 97}, {num("comboBox1", 16), num("textedit4", 18), bit("checkbox1", 11)});
        add(t, {39, 60, 98, 99}, {num("comboBox1", 16), num("textedit1", 22), bit("checkbox1", 14)});
        add(t, {42}, {num("textedit1", 12), num("comboBox1", 16), bit("checkbox1", 11), bit("checkbox2", 13)});
        // Bit 10 is every block's "Sync with Taslink": the PWM polarity has bit 7.
        add(t, {45}, {num("textedit1", 20), num("textedit2", 22), bit("checkbox1", 7), bit("checkbox2", 8),
                      bit("checkbox3", 6)});
        add(t, {46, 47, 104}, {num("integerSpinBox1", 14), num("integerSpinBox2", 16), num("comboBox2", 22)});
        add(t, {49, 50, 131}, {num("integerSpinBox1", 18)});
        add(t, {51}, {num("comboBox1", 16), num("textedit4", 14), bit("checkbox1", 14), bit("checkbox2", 13)});
        add(t, {52}, {num("textedit1", 28), num("textedit2", 32), num("textedit3", 36), num("textedit4", 20),
                      num("textedit5", 22), num("comboBox1", 24)});
        add(t, {55}, {num("textedit1", 20), num("textedit2", 24), num("textedit3", 28), num("textedit4", 32)});
        add(t, {56}, {num("comboBox1", 10)});
        add(t, {61}, {bit("checkbox2", 13), radioBit("radiobox_gbox1", 14)});
        // The rate at offset 18 has no row, because comboBox1 and textedit2 share that one word;
        // the special handlers decide between them.
        add(t, {63}, {num("textedit1", 8), num("comboBox5", 10), num("comboBox2", 12), num("comboBox3", 14),
                      num("comboBox4", 16)});
        add(t, {64}, {num("comboBox1", 20)});
        add(t, {68}, {num("textedit1", 12), num("comboBox1", 16), bit("checkbox1", 11), bit("checkbox2", 13)});
        add(t, {69}, {num("comboBox1", 18), num("textedit4", 14), bit("checkbox2", 14), bit("checkbox3", 13)});
        add(t, {70}, {num("comboBox1", 24), num("textedit4", 16), num("textedit5", 20)});
        add(t, {71}, {num("textedit1", 18), num("textedit2", 20), num("textedit3", 22)});
        add(t, {72}, {optionByte("comboBox1")});
        // The option byte covers bits 0 to 7 of the word, so it does not collide with the check
        // boxes at bits 13 and 14.
        add(t, {73}, {optionByte("comboBox1"), inputSlot3("comboBox2"), bit("checkbox2", 14), bit("checkbox3", 13)});
        add(t, {74, 75}, {bit("checkbox1", 15)});
        add(t, {76}, {num("comboBox1", 24), num("textedit1", 26), num("textedit2", 28), num("textedit3", 32),
                      num("textedit4", 34), num("textedit5", 36), num("textedit6", 40)});
        add(t, {77}, {num("textedit1", 16), num("textedit2", 20)});
        add(t, {78}, {num("integerSpinBox1", 14), num("integerSpinBox2", 16), num("integerSpinBox3", 18),
                      num("comboBox1", 15), num("comboBox2", 22), num("checkbox2", 23)});
        add(t, {95}, {inputSlot3("comboBox1"), bit("checkbox1", 14)});
        add(t, {100}, {bit("checkbox1", 14)});
        add(t, {101}, {ipv4("textedit1", 14), num("textedit2", 18), bit("checkbox2", 14)});
        add(t, {102}, {bit("checkbox2", 14)});
        add(t, {107}, {num("comboBox1", 10), num("textedit1", 12), num("textedit2", 14)});
        add(t, {108}, {num("comboBox1", 12), num("comboBox2", 13), num("textedit3", 18)});
        // The message takes 64 bytes from 16, which ends right where textedit2 begins at 80.
        add(t, {109}, {num("comboBox1", 14), num("comboBox2", 15), message("textedit1", 16, 64), num("textedit2", 80),
                       num("textedit3", 82)});
        // The numbers in the names do not follow the offsets: integerSpinBox2 is at 30,
        // integerSpinBox3 at 26, and integerSpinBox7 at 38 lies before integerSpinBox6 at 40.
        add(t, {110}, {num("comboBox1", 18), num("comboBox2", 19), num("comboBox3", 20), num("comboBox4", 21),
                       num("comboBox5", 42), num("integerSpinBox1", 22), num("integerSpinBox2", 30),
                       num("integerSpinBox3", 26), num("integerSpinBox4", 34), num("integerSpinBox5", 36),
                       num("integerSpinBox6", 40), num("integerSpinBox7", 38)});
        add(t, {111}, {num("comboBox1", 26), num("textedit4", 28), num("textedit5", 30), num("textedit6", 32),
                       num("textedit7", 36)});
        add(t, {113}, {num("textedit1", 12)});
        add(t, {114}, {num("textedit1", 32), num("textedit2", 30)});
        add(t, {115}, {num("textedit1", 10), num("textedit2", 16), num("textedit3", 18), num("textedit4", 12),
                       num("textedit5", 14), ipv4("textedit6", 20)});
        add(t, {116}, {num("textedit1", 8), num("textedit2", 10)});
        // Only the value is a plain field; the lock state at offset 16 combines a check box and a
        // radio box and is left to the special handlers.
        add(t, {118, 119, 120, 121, 122, 123}, {num("textedit1", 18)});
        add(t, {124}, {num("integerSpinBox1", 16), num("integerSpinBox2", 18), num("comboBox1", 20),
                       num("integerSpinBox3", 21), num("integerSpinBox4", 22), num("integerSpinBox5", 23),
                       num("integerSpinBox6", 24)});
        add(t, {125}, {num("integerSpinBox1", 16)});
        add(t, {126}, {num("integerSpinBox1", 16), num("integerSpinBox2", 18), num("integerSpinBox3", 19),
                       num("integerSpinBox4", 20), num("integerSpinBox5", 21), num("integerSpinBox6", 22),
                       num("integerSpinBox7", 24), num("integerSpinBox8", 26), num("integerSpinBox9", 28),
                       num("integerSpinBox10", 30)});
        add(t, {129}, {bit("checkbox1", 11)});
        // As a number, this radio box stores its selection as it is, 0 for the first option,
        // without the inversion radioBit makes.
        add(t, {130}, {num("radiobox_gbox1", 12), num("integerSpinBox1", 14)});
        // Three fields of 64 bytes follow one another from 16 and end at 208, where the special
        // handlers keep the keep-alive word.
        add(t, {132}, {latin1("textedit1", 16, 64), latin1("textedit2", 80, 64), latin1("textedit3", 144, 64),
                       bit("checkbox2", 15), bit("checkbox3", 13)});
        add(t, {135}, {num("integerSpinBox1", 16), num("integerSpinBox2", 18)});
        add(t, {136}, {num("integerSpinBox1", 48), latin1("textedit1", 12, 16), latin1("textedit2", 28, 16)});
        add(t, {137}, {ipv4("textedit1", 12), num("integerSpinBox1", 16), num("comboBox1", 18),
                       num("integerSpinBox2", 20)});
        add(t, {138}, {ipv4("textedit1", 12), ipv4("textedit2", 16), ipv4("textedit3", 20),
                       num("integerSpinBox1", 28), num("comboBox1", 30)});
        add(t, {139}, {num("integerSpinBox1", 22), num("integerSpinBox2", 23), num("integerSpinBox3", 24),
                       num("integerSpinBox4", 25), num("integerSpinBox5", 26)});
        add(t, {140}, {num("integerSpinBox1", 42), num("integerSpinBox2", 43), num("integerSpinBox3", 44),
                       num("integerSpinBox4", 48), num("integerSpinBox5", 50)});
        return t;
    }();
    return table;
}

// The block as the handlers see it.
class Block
{
public:
    // Keeps a reference to the context, so the context must outlive the block. The item and its
    // record must not be null; fill and store test this before they build one.
    explicit Block(const Context &context)
        : m_context(context)
        , m_record(context.item->fblock())
    {
    }

    // Looks a widget up by name and type. The handlers test the result before they use it, so a
    // form without the field just leaves that part out.
    template <typename T>
    T *field(const char *name) const
    {
        return m_context.builder->field<T>(QLatin1String(name));
    }
    BaseItem *item() const { return m_context.item; }
    FBlock_t *record() const { return m_record; }
    const Context &context() const { return m_context; }

    // The kind of a number field, as the record layout gives it; Raw for a place the
    // layout has no number at.
    Kind kind(const Row &row) const
    {
        // An address counts as U32 without asking the layout.
        if (row.place == Place::Ipv4)
            return BlockLayout::U32;
        const BlockLayout::Field *field = BlockLayout::fieldAt(categoryOf(m_record->fbdType), row.offset);
        return field ? field->kind : BlockLayout::Raw;
    }

    // The value of a numeric place, widened.
    double read(const Row &row) const
    {
        // Has to mirror writeInteger place by place: what one reads as 1 the other must store for
        // 1. The radio bit is the inverted case, where a set bit reads as 0, the first option.
        switch (row.place) {
        case Place::Number:
        case Place::Ipv4: return readNumber(m_record, row.offset, kind(row));
        case Place::Bit:
        case Place::ComboBit: return m_context.item->getBit(row.arg) ? 1 : 0;
        case Place::RadioBit: return m_context.item->getBit(row.arg) ? 0 : 1;
        case Place::OptionByte: return m_context.item->optionByte();
        // Slots count from 0 and live in the block's load data, not at an offset given by the row.
        case Place::InputSlot3: return m_context.item->loadData()->getInput(3);
        // Text has no numeric value; lineEditText and storeLineEditText deal with these two places
        // before they get here.
        case Place::Latin1:
        case Place::Message: return 0;
        }
        return 0;
    }

    // Stores a whole number, cut to the place's width.
    void writeInteger(const Row &row, qint64 value) const
    {
        // The inverse of read: 0 sets a radio bit and clears a plain or combo bit. The text places
        // ignore the call.
        switch (row.place) {
        case Place::Number:
        case Place::Ipv4: writeNumber(m_record, row.offset, kind(row), value); break;
        case Place::Bit:
        case Place::ComboBit: m_context.item->setBit(row.arg, value != 0); break;
        case Place::RadioBit: m_context.item->setBit(row.arg, value == 0); break;
        case Place::OptionByte: m_context.item->setOptionByte(quint8(value)); break;
        case Place::InputSlot3: m_context.item->loadData()->setInput(3, quint16(value)); break;
        case Place::Latin1:
        case Place::Message: break;
        }
    }

    QString readLatin1(int offset, int length) const
    {
        // The search for the zero byte stops at length, so a text that fills its field without a
        // terminator is read whole and nothing behind it is touched.
        const char *bytes = reinterpret_cast<const char *>(FBlockField::bytes(m_record)) + offset;
        return QString::fromLatin1(bytes, int(qstrnlen(bytes, uint(length))));
    }
    void writeLatin1(int offset, int length, const QString &text, char fill = '\0') const
    {
        // length bytes are copied whatever the text's own length is, so latin1Field has to fill
        // the field up to that size.
        const QByteArray field = latin1Field(text, length, fill);
        memcpy(FBlockField::bytes(m_record) + offset, field.constData(), size_t(length));
    }

private:
    const Context &m_context;
    FBlock_t *m_record;
};

// The text a line edit shows for its place. storeRow calls this again to see whether a text field
// was changed, so the result has to depend on the record alone.
QString lineEditText(const Block &block, const Row &row)
{
    switch (row.place) {
    case Place::Ipv4: return Ipv4Address::text(readU32(block.record(), row.offset));
    // A text field shows its text whole, up to its first zero byte; a message drops the
    // blanks it is padded with.
    case Place::Latin1: return block.readLatin1(row.offset, row.arg);
    // Only blanks at the end go: "AB  C   " shows as "AB  C".
    case Place::Message: return block.readLatin1(row.offset, row.arg).remove(QRegExp(QStringLiteral(" +$")));
    default:
        // A float has its own text form; going through qint64 below would cut off its fraction.
        if (block.kind(row) == BlockLayout::F32)
            return floatText(readF32(block.record(), row.offset));
        // qint64 is wide enough for a U32 above 2147483647 to show without a sign.
        return QString::number(qint64(block.read(row)));
    }
}

// Stores a field's text, read as the field's validator took it.
void storeLineEditText(const Block &block, const Row &row, const QString &text)
{
    // Text and address places come first, because the default branch treats the text as a number
    // of the kind the layout gives.
    switch (row.place) {
    case Place::Ipv4: {
        // Stays 0 if fieldValue does not set it, and that 0 is then stored.
        quint32 address = 0;
        Ipv4Address::fieldValue(text, &address);
        writeU32(block.record(), row.offset, address);
        return;
    }
    case Place::Latin1:
        block.writeLatin1(row.offset, row.arg, text);
        return;
    case Place::Message:
        block.writeLatin1(row.offset, row.arg, text, MessagePadding);
        return;
    default:
        if (block.kind(row) == BlockLayout::F32) {
            // A text that cannot be read as a number leaves the record unchanged, here and for
            // whole numbers below.
            float value = 0;
            if (readRealNumber(text, &value))
                writeF32(block.record(), row.offset, value);
            return;
        }
        qint64 value = 0;
        if (readWholeNumber(text, &value))
            block.writeInteger(row, value);
        return;
    }
}

// A whole-number field accepts no more than low to high.
void narrowWholeRange(QLineEdit *edit, qint64 low, qint64 high)
{
    // The validators are the dialog's, made for this field alone.
    if (auto *validator = qobject_cast<QIntValidator *>(const_cast<QValidator *>(edit->validator())))
        validator->setRange(int(qBound<qint64>(validator->bottom(), low, validator->top())),
                            int(qBound<qint64>(validator->bottom(), high, validator->top())));
}

// A text field accepts no more than its place in the record holds: a number field
// its kind's range, an address field an address, a text field its bytes; a field the
// catalogue left open gets the check its place needs.
void fitToPlace(QLineEdit *edit, const Block &block, const Row &row)
{
    // The validators are the dialog's, made for this field alone.
    QValidator *any = const_cast<QValidator *>(edit->validator());
    if (row.place == Place::Ipv4) {
        // Replaces the validator the field came with; the new one belongs to the edit and goes
        // away with it.
        edit->setValidator(new FieldCheck::Ipv4Validator(edit));
        return;
    }
    if (row.place == Place::Latin1 || row.place == Place::Message) {
        // arg is the field's length in bytes, so a 16-byte place takes at most 16.
        edit->setValidator(new FieldCheck::ByteTextValidator(row.arg, edit));
        return;
    }
    const Kind kind = block.kind(row);
    // Without a known kind there is no range to derive, so the field keeps the validator it has.
    if (kind == BlockLayout::Raw)
        return;
    if (auto *real = qobject_cast<QDoubleValidator *>(any)) {
        if (kind == BlockLayout::F32) {
            // Limits are only ever tightened: a range of 0 to 100 stays as it is, a wider one is
            // cut to what a float can hold.
            const double largest = largestFloatText();
            real->setRange(qMax(real->bottom(), -largest), qMin(real->top(), largest), real->decimals());
        }
        return;
    }
    // No validator yet, so the whole range of the kind applies. The validator takes int limits, so
    // the bounds are cut to int first and the upper one is at most 2147483647. A field that has a
    // validator keeps the narrower of the two ranges instead.
    if (!any)
        edit->setValidator(new FieldCheck::WholeNumberValidator(
            int(qMax<qint64>(BlockLayout::least(kind), std::numeric_limits<int>::min())),
            int(qMin<qint64>(BlockLayout::most(kind), std::numeric_limits<int>::max())), edit));
    else
        narrowWholeRange(edit, BlockLayout::least(kind), BlockLayout::most(kind));
}

// What a spin box shows of its place: the value cut to a whole number within the
// box's range.
int spinValue(const Block &block, const Row &row, const QSpinBox *spin)
{
    const double value = block.read(row);
    // A NaN has no order, so qBound could not place it; the box gets 0, or the limit nearest to 0
    // when its range leaves 0 out.
    if (std::isnan(value))
        return qBound(spin->minimum(), 0, spin->maximum());
    // With a range of 0 to 100, 300 shows as 100 and 7.9 as 7. The bounding is done on doubles
    // before the cast, because converting a double that int cannot hold is undefined.
    return int(qBound(double(spin->minimum()), std::trunc(value), double(spin->maximum())));
}

// A real box shows a float within its range; it cannot show a NaN.
void showReal(QDoubleSpinBox *spin, float value)
{
    // On a NaN the box keeps the value it had.
    if (!std::isnan(value))
        spin->setValue(double(value));
}

// A real box left as it was shown keeps what the record holds, even a value the box
// cannot show; a changed one stores its float.
void storeReal(FBlock_t *record, int offset, const QDoubleSpinBox *spin)
{
    const float stored = readF32(record, offset);
    // Works out again what the box was given, cut to its range. With a stored 500 and a maximum of
    // 100 this is 100, so a box still at 100 leaves the 500 in the record. For a NaN, a box at its
    // minimum counts as untouched.
    const double shown = std::isnan(stored) ? spin->minimum() : qBound(spin->minimum(), double(stored), spin->maximum());
    if (spin->value() != shown || (std::isnan(stored) && spin->value() != spin->minimum()))
        writeF32(record, offset, float(spin->value()));
}

// Shows one row in whatever widget bears its name. The widget's type picks the conversion, so the
// same place can be a number in one form and a check box in another. A name without a widget fails
// each cast and is skipped.
void fillRow(const Block &block, const Row &row)
{
    QWidget *widget = block.context().builder->widget(QLatin1String(row.field));
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        fitToPlace(edit, block, row);
        edit->setText(lineEditText(block, row));
    } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
        // The box takes what its place holds.
        const Kind kind = block.kind(row);
        // The range has to be set before the value: spinValue cuts to the box's range as it
        // stands, and storeRow repeats that calculation later. The new limits stay inside the ones
        // the box already had.
        if (kind != BlockLayout::Raw)
            spin->setRange(int(qBound<qint64>(spin->minimum(), BlockLayout::least(kind), spin->maximum())),
                           int(qBound<qint64>(spin->minimum(), BlockLayout::most(kind), spin->maximum())));
        spin->setValue(spinValue(block, row, spin));
    } else if (auto *doubleSpin = qobject_cast<QDoubleSpinBox *>(widget)) {
        // Reads four bytes as a float without asking for the kind, so a row for a real box must
        // name an F32 place.
        showReal(doubleSpin, readF32(block.record(), row.offset));
    } else if (auto *combo = qobject_cast<QComboBox *>(widget))
        combo->setCurrentIndex(int(block.read(row)));
    else if (auto *check = qobject_cast<QCheckBox *>(widget))
        check->setChecked(block.read(row) != 0);
    else if (auto *radio = qobject_cast<RadioBoxWidget *>(widget))
        radio->setSelection(block.read(row) != 0 ? 1 : 0);
}

// Writes one row back, with the same choice by widget type as fillRow. Spin boxes and Latin-1
// texts are compared first with what fillRow would show, so opening a dialog and clicking OK does
// not alter values their widgets cannot represent.
void storeRow(const Block &block, const Row &row)
{
    QWidget *widget = block.context().builder->widget(QLatin1String(row.field));
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        // A text left as it was shown keeps the field's bytes, those after its zero byte too.
        if (row.place != Place::Latin1 || edit->text() != lineEditText(block, row))
            storeLineEditText(block, row, edit->text());
    } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
        // A box left as it was shown keeps what the record holds, even a value the
        // box cannot show.
        if (spin->value() != spinValue(block, row, spin))
            block.writeInteger(row, spin->value());
    } else if (auto *doubleSpin = qobject_cast<QDoubleSpinBox *>(widget)) {
        // The comparison with the shown value is made inside storeReal.
        storeReal(block.record(), row.offset, doubleSpin);
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        // A list without a current item (a project list that could not be read)
        // keeps what is stored.
        if (combo->currentIndex() >= 0)
            block.writeInteger(row, combo->currentIndex());
    } else if (auto *check = qobject_cast<QCheckBox *>(widget)) {
        block.writeInteger(row, check->isChecked() ? 1 : 0);
    } else if (auto *radio = qobject_cast<RadioBoxWidget *>(widget)) {
        // Selection 0 sets the bit of a radioBit row, while a number row stores the 0 itself.
        block.writeInteger(row, radio->selection());
    }
}

// --- Types whose fields need more than one place -------------------------------

constexpr int ModbusFunctionOffset = 15;

// These six types keep a function code at byte 15 and show it in comboBox1. The row table differs
// among them: 14, 15 and 103 also have two check boxes there, 46, 47 and 104 do not.
bool isModbusReaderOrWriter(int type)
{
    return type == 14 || type == 15 || type == 103 || type == 46 || type == 47 || type == 104;
}

// The range matches the types that share the textedit1 row at offset 18. Their lock word sits at
// offset 16.
bool isLockedIo(int type)
{
    return type >= 118 && type <= 123;
}

// A channel type of 0 or more means that comboBox1 lists the block's local numbers; storeSpecial
// then renumbers the block from it.
bool hasNumberList(int type)
{
    return BlockNoManager::channelType(type) >= 0;
}

// Periods in seconds, in the order of the list's entries: the list index is the index here, so
// index 6 means 60. A change of order would give stored indexes in the dialog another period, and
// pulsePeriod hands out the same table.
const int PulsePeriods[] = {1, 3, 5, 10, 15, 30, 60, 300, 600, 900, 1200, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
// Indexed by the scale list: entries 0, 1 and 2 store 1, 60 and 3600. fillSpecial has the reverse
// mapping written out, so the two must change together.
const int TimeScales[] = {1, 60, 3600};

// The Rx Package's start and end marks: four bytes each, blank-padded.
struct FrameMark
{
    const char *field;
    int offset;
};
// The marks lie side by side, bytes 16 to 19 and 20 to 23, so a mark longer than four bytes would
// run into its neighbour.
const FrameMark FrameMarks[] = {{"textedit3", 16}, {"textedit4", 20}};
constexpr int FrameMarkLength = 4;

// The DTMF blocks' telephone number: bytes 14 to 27, one byte a character.
constexpr int PhoneNumberOffset = 14;
constexpr int PhoneNumberLength = 14;

// The Package Parser's segment is a separator character, kept as its code, unless
// the value type is the separator's code itself.
bool segmentIsSeparatorCharacter(int segmentType, int valueType)
{
    // A missing list is passed in as -1: without a segment type the answer is no, without a value
    // type the segment type alone decides.
    return segmentType == 0 && valueType != 8;
}

// The Package Parser's segment: one separator character or a position the word
// holds, as the two lists stand when OK is clicked; empty is the empty segment.
class SegmentValidator : public FieldCheck::ExplainedValidator
{
public:
    SegmentValidator(QComboBox *segmentType, QComboBox *valueType, QObject *parent)
        : ExplainedValidator(parent)
        , m_segmentType(segmentType)
        , m_valueType(valueType)
    {
    }
    State validate(QString &text, int &position) const override
    {
        // Empty is accepted in both modes, because storeSpecial has a fixed value for it.
        return text.isEmpty() ? Acceptable : current()->validate(text, position);
    }
    QString reason() const override { return FieldCheck::reason(current()); }

private:
    const QValidator *current() const
    {
        // The lists are read at each call, so a new choice takes effect without another validator
        // being installed. The same text "12" is too long as a separator but valid as a position.
        const bool separator = segmentIsSeparatorCharacter(m_segmentType ? m_segmentType->currentIndex() : -1,
                                                           m_valueType ? m_valueType->currentIndex() : -1);
        return separator ? static_cast<const QValidator *>(&m_character) : &m_position;
    }

    // The lists belong to the form; a QPointer turns null if one is deleted before this validator,
    // and current() then falls back to -1.
    QPointer<QComboBox> m_segmentType;
    QPointer<QComboBox> m_valueType;
    FieldCheck::ByteTextValidator m_character{1, nullptr};
    FieldCheck::WholeNumberValidator m_position{0, 65535, nullptr};
};

QString modbusCodeMark(int code)
{
    // Pads to two hex digits: 5 gives "0x05" and 16 gives "0x10". fillSpecial searches the list
    // texts for this mark.
    return code < 16 ? QStringLiteral("0x0") + QString::number(code, 16) : QStringLiteral("0x") + QString::number(code, 16);
}

// Shows the fields that share a word, use a widget of their own or depend on one another. It runs
// after the rows, so lists filled by a row already have their index here. Each branch has its
// counterpart in storeSpecial, and the offsets in the two must match.
void fillSpecial(const Block &block, int type)
{
    FBlock_t *r = block.record();
    BaseItem *item = block.item();
    if (type == 0) {
        // Bit 13 wins and selects index 2 whatever bit 15 holds; with bit 13 clear, bit 15 chooses
        // between index 0 (set) and 1 (clear).
        if (auto *edge = block.field<QComboBox>("comboBox1"))
            edge->setCurrentIndex(item->getBit(13) ? 2 : item->getBit(15) ? 0 : 1);
    } else if (type == 9) {
        // The method is the number in the two lowest option bits, 0 to 3.
        if (auto *method = block.field<QComboBox>("comboBox1"))
            method->setCurrentIndex(item->fblock()->options & 0x3);
    } else if (isModbusReaderOrWriter(type)) {
        // The long writer keeps no retentive value: its box is not shown.
        if (type == 104)
            if (auto *retentive = block.field<QCheckBox>("checkbox1"))
                retentive->hide();
        // The register count is not kept for single registers: shown, not editable.
        if (auto *count = block.field<QSpinBox>("integerSpinBox3")) {
            count->setReadOnly(true);
            count->setButtonSymbols(QAbstractSpinBox::NoButtons);
        }
        if (auto *function = block.field<QComboBox>("comboBox1")) {
            const QString mark = modbusCodeMark(readU8(r, ModbusFunctionOffset));
            // Index 0 is shown when no text contains the stored code.
            int index = 0;
            for (int i = 0; i < function->count(); ++i)
                if (function->itemText(i).contains(mark)) {
                    index = i;
                    break;
                }
            function->setCurrentIndex(index);
        }
    } else if (type == 24) {
        if (auto *equation = block.field<WidgetEquation>("equation")) {
            showReal(equation->slopeBox(), readF32(r, 16));
            showReal(equation->offsetBox(), readF32(r, 20));
        }
    } else if (type == 53) {
        if (auto *days = block.field<DaysSelectWidget>("days")) {
            // Only the day bits of the word reach the widget.
            const quint16 mask = readU16(r, 14);
            days->setMask(quint8(mask & DaysSelectWidget::AllDays));
        }
        if (auto *period = block.field<HourPeriodWidget>("hourperiod")) {
            const quint16 start = readU16(r, 16);
            const quint16 end = readU16(r, 18);
            // All day is a pair of reserved values, and both have to match; one alone is decoded
            // as an ordinary time.
            const bool allDay = start == HourPeriodWidget::AllDayStart && end == HourPeriodWidget::AllDayEnd;
            period->allDayBox()->setChecked(allDay);
            if (allDay) {
                period->startTimeEdit()->setEnabled(false);
                period->endTimeEdit()->setEnabled(false);
            } else {
                period->startTimeEdit()->setTime(HourPeriodWidget::decodeTime(start));
                period->endTimeEdit()->setTime(HourPeriodWidget::decodeTime(end));
            }
        }
    } else if (type == 54) {
        if (auto *year = block.field<YearInputWidget>("yearinput")) {
            year->openDateEdit()->setDate(YearInputWidget::decodeDate(readI32(r, 12)));
            year->closeDateEdit()->setDate(YearInputWidget::decodeDate(readI32(r, 16)));
        }
    } else if (type == 63) {
        // One word holds two things: below 8 it is an index into the list, from 8 on it is the
        // rate itself and entry 8, "Other", is selected. So 3 selects entry 3 and leaves the text
        // empty and disabled, while 9600 selects entry 8 and shows "9600".
        const quint16 baud = readU16(r, 18);
        auto *rate = block.field<QComboBox>("comboBox1");
        auto *other = block.field<QLineEdit>("textedit2");
        if (rate)
            rate->setCurrentIndex(baud < 8 ? baud : 8);
        if (other) {
            // The record keeps a rate as a 16-bit number; below 8 it is an index.
            narrowWholeRange(other, 8, 65535);
            other->setText(baud < 8 ? QString() : QString::number(baud));
            // The list already has its index when the signal is connected below, so filling the
            // form does not mark the field as modified; only a later change does.
            other->setEnabled(baud >= 8);
            // Choosing "Other" asks for a rate: an empty field is refused.
            if (rate)
                QObject::connect(rate, QOverload<int>::of(&QComboBox::currentIndexChanged), other, [other](int index) {
                    if (index == 8)
                        other->setModified(true);
                });
        }
    } else if (type == 64) {
        if (auto *socket = block.field<WidgetTcpScoket>("tcpsocket_gbox"))
            socket->fill({readU16(r, 16), readU16(r, 18), readU32(r, 22)});
    } else if (type == 67) {
        if (auto *timing = block.field<QComboBox>("comboBox1")) {
            const int seconds = readI32(r, 20);
            // A period that is not in the table leaves the list without a current item.
            // storeSpecial skips an index of -1, so the odd value survives.
            int index = -1;
            for (int i = 0; i < int(std::size(PulsePeriods)); ++i)
                if (PulsePeriods[i] == seconds)
                    index = i;
            timing->setCurrentIndex(index);
        }
    } else if (type == 74 || type == 75) {
        if (auto *number = block.field<QLineEdit>("textedit1")) {
            const char *bytes = reinterpret_cast<const char *>(FBlockField::bytes(r)) + PhoneNumberOffset;
            // The length is given, so zero bytes do not end the conversion; they are removed
            // afterwards.
            number->setText(QString::fromLocal8Bit(bytes, 14).remove(QChar(0)));
            number->setValidator(new FieldCheck::ByteTextValidator(PhoneNumberLength, number));
        }
    } else if (type == 79) {
        if (auto *scale = block.field<QComboBox>("comboBox1")) {
            const quint16 seconds = readU16(r, 12);
            // 60 and 3600 have their own entries; other values show as entry 0.
            scale->setCurrentIndex(seconds == 60 ? 1 : seconds == 3600 ? 2 : 0);
        }
    } else if (type == 100) {
        if (auto *macro = block.field<WidgetMacroInput>("ptext_gbox"))
            macro->setPlainText(item->blockText());
    } else if (type == 102) {
        if (auto *line = block.field<WidgetLinearLine>("equationlinearline")) {
            showReal(line->xaBox(), readF32(r, 20));
            showReal(line->yaBox(), readF32(r, 24));
            showReal(line->xbBox(), readF32(r, 28));
            showReal(line->ybBox(), readF32(r, 32));
        }
    } else if (type == 105) {
        // The table's word is kept in the block's output slot 1, not at a record offset.
        if (auto *table = block.field<WidgetLogicOperationTable>("logicTable_gbox"))
            table->setWord(item->getOutput(1));
    } else if (type == 107) {
        for (const FrameMark &mark : FrameMarks)
            if (auto *edit = block.field<QLineEdit>(mark.field)) {
                edit->setValidator(new FieldCheck::ByteTextValidator(FrameMarkLength, edit));
                edit->setText(block.readLatin1(mark.offset, FrameMarkLength).remove(QLatin1Char(' ')));
            }
    } else if (type == 108) {
        if (auto *segment = block.field<QLineEdit>("textedit1")) {
            auto *segmentType = block.field<QComboBox>("comboBox1");
            auto *valueType = block.field<QComboBox>("comboBox2");
            // The validator needs both lists, because the two together decide whether the text is
            // a character or a position.
            segment->setValidator(new SegmentValidator(segmentType, valueType, segment));
            // Another kind of segment asks the text to be checked again.
            for (QComboBox *list : {segmentType, valueType})
                if (list)
                    QObject::connect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), segment,
                                     [segment] { segment->setModified(true); });
            // The code is read according to the type bytes at 12 and 13: 59 shows as ";" for a
            // separator and as "59" for a position. As a separator, 0 or a code above 255 shows as
            // an empty field.
            const quint16 code = readU16(r, 14);
            if (!segmentIsSeparatorCharacter(readU8(r, 12), readU8(r, 13)))
                segment->setText(QString::number(code));
            else
                segment->setText(code > 0 && code < 256 ? QString(QChar(code)) : QString());
        }
        // Both the list and the number field show this word; which of them is written back depends
        // on the value type when storing.
        const quint16 valueIndex = readU16(r, 16);
        if (auto *textOffset = block.field<QComboBox>("comboBox3"))
            textOffset->setCurrentIndex(valueIndex);
        if (auto *index = block.field<QLineEdit>("textedit2")) {
            // A field without a validator gets one for the 16-bit range; an integer validator that
            // is already there is narrowed to it instead.
            if (!index->validator())
                index->setValidator(new FieldCheck::WholeNumberValidator(0, 65535, index));
            narrowWholeRange(index, 0, 65535);
            index->setText(QString::number(valueIndex));
        }
    } else if (type == 117) {
        // The 64-bit mask is split over two words, the low half at 12 and the high half at 16.
        if (auto *schedule = block.field<WidgetScheduleTable>("scheduleTable_gbox"))
            schedule->setMask(quint64(readU32(r, 12)) | quint64(readU32(r, 16)) << 32);
    } else if (isLockedIo(type)) {
        // 0 means not locked, 1 locked with the first option, 2 locked with the second. The choice
        // and the value can be edited only while the word is nonzero.
        const quint16 locked = readU16(r, 16);
        auto *lock = block.field<QCheckBox>("checkbox1");
        auto *choice = block.field<RadioBoxWidget>("radiobox_gbox1");
        auto *value = block.field<QLineEdit>("textedit1");
        if (lock)
            lock->setChecked(locked != 0);
        if (choice) {
            choice->setSelection(locked == 1 ? 0 : 1);
            choice->setEnabled(locked != 0);
        }
        if (value)
            value->setEnabled(locked != 0);
    } else if (type == 132) {
        if (auto *password = block.field<QLineEdit>("textedit3"))
            password->setEchoMode(QLineEdit::Password);
        // The low 15 bits are the keep-alive number and the top bit is the check box: 0x803C shows
        // 60 with the box checked.
        const quint16 keepAlive = readU16(r, 208);
        if (auto *spin = block.field<QSpinBox>("integerSpinBox1"))
            spin->setValue(keepAlive & 0x7FFF);
        if (auto *clean = block.field<QCheckBox>("checkbox1"))
            clean->setChecked(keepAlive & 0x8000);
    } else if (type == 136) {
        // The text is masked except while it is being typed.
        for (const char *community : {"textedit1", "textedit2"})
            if (auto *edit = block.field<QLineEdit>(community))
                edit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    }
}

// Renumbering from a block's number list: the selected text is the new local number.
void storeLocalNumber(const Block &block, int type)
{
    auto *list = block.field<QComboBox>("comboBox1");
    // Stays false when nothing is selected or the text is no number; the block then keeps its old
    // number and nothing below runs.
    bool ok = false;
    const int number = list && list->currentIndex() >= 0 ? list->currentText().toInt(&ok) : 0;
    if (!ok)
        return;
    // This type also keeps its number inside the record, so the copy has to follow.
    if (type == 33)
        writeU16(block.record(), 20, quint16(number));
    if (block.context().numbers)
        block.context().numbers->setLocalBlockNo(block.item()->loadData(), number);
    // The name follows the number while it is the default one.
    block.item()->renumberOutputPorts();
}

// The reverse of fillSpecial. A widget the form lacks mostly leaves its part of the record as it
// was, and lists without a current item are skipped in the branches that test for one.
void storeSpecial(const Block &block, int type)
{
    FBlock_t *r = block.record();
    BaseItem *item = block.item();
    if (hasNumberList(type))
        storeLocalNumber(block, type);

    if (type == 0) {
        if (auto *edge = block.field<QComboBox>("comboBox1")) {
            const int index = edge->currentIndex();
            // Index 2 sets bit 13 and leaves bit 15 alone, since fillSpecial ignores it then. The
            // other entries must clear bit 13, or it would hide the choice made in bit 15.
            if (index == 2) {
                item->setBit(13, true);
            } else {
                item->setBit(13, false);
                item->setBit(15, index == 0);
            }
        }
    } else if (type == 9) {
        // Replaces the two lowest bits and keeps the other fourteen, which hold the options stored
        // by the rows.
        if (auto *method = block.field<QComboBox>("comboBox1"); method && method->currentIndex() >= 0)
            r->options = quint16((r->options & ~0x3) | (method->currentIndex() & 0x3));
    } else if (isModbusReaderOrWriter(type)) {
        // The code is taken from the first four characters of the entry: "0x03" gives 3, as base 0
        // accepts the prefix. The list texts therefore have to begin with the code.
        if (auto *function = block.field<QComboBox>("comboBox1"); function && function->currentIndex() >= 0)
            writeU8(r, ModbusFunctionOffset, quint8(function->currentText().left(4).toUInt(nullptr, 0)));
    } else if (type == 24) {
        if (auto *equation = block.field<WidgetEquation>("equation")) {
            storeReal(r, 16, equation->slopeBox());
            storeReal(r, 20, equation->offsetBox());
        }
    } else if (type == 53) {
        if (auto *days = block.field<DaysSelectWidget>("days"))
            writeU16(r, 14, days->mask());
        if (auto *period = block.field<HourPeriodWidget>("hourperiod")) {
            const bool allDay = period->allDayBox()->isChecked();
            // The reserved values replace the times when all day is checked, in the same pair that
            // fillSpecial looks for.
            writeU16(r, 16, allDay ? HourPeriodWidget::AllDayStart : HourPeriodWidget::encodeTime(period->startTimeEdit()->time()));
            writeU16(r, 18, allDay ? HourPeriodWidget::AllDayEnd : HourPeriodWidget::encodeTime(period->endTimeEdit()->time()));
        }
    } else if (type == 54) {
        if (auto *year = block.field<YearInputWidget>("yearinput")) {
            writeI32(r, 12, YearInputWidget::encodeDate(year->openDateEdit()->date()));
            writeI32(r, 16, YearInputWidget::encodeDate(year->closeDateEdit()->date()));
        }
    } else if (type == 63) {
        auto *rate = block.field<QComboBox>("comboBox1");
        auto *other = block.field<QLineEdit>("textedit2");
        if (rate && rate->currentIndex() >= 0) {
            const int index = rate->currentIndex();
            // The field's range keeps an "Other" rate within the record's 16 bits.
            qint64 rate = 0;
            // Entry 3 stores 3; entry 8 with "9600" stores 9600. A text that is not a number
            // leaves the old rate.
            if (index < 8)
                writeU16(r, 18, quint16(index));
            else if (other && readWholeNumber(other->text(), &rate))
                writeU16(r, 18, quint16(rate));
        }
    } else if (type == 64) {
        if (auto *socket = block.field<WidgetTcpScoket>("tcpsocket_gbox")) {
            // The three values go in as the record holds them now, in the order fillSpecial used:
            // the words at 16 and 18, then the address at 22.
            const WidgetTcpScoket::Fields fields = socket->read({readU16(r, 16), readU16(r, 18), readU32(r, 22)});
            writeU16(r, 16, fields.listenPort);
            writeU16(r, 18, fields.serverPort);
            writeU32(r, 22, fields.serverIp);
        }
    } else if (type == 67) {
        // The bounds are tested before the table is indexed, so -1, the sign of a period the list
        // does not know, leaves the record alone.
        if (auto *timing = block.field<QComboBox>("comboBox1"))
            if (timing->currentIndex() >= 0 && timing->currentIndex() < int(std::size(PulsePeriods)))
                writeI32(r, 20, PulsePeriods[timing->currentIndex()]);
    } else if (type == 74 || type == 75) {
        if (auto *number = block.field<QLineEdit>("textedit1")) {
            block.writeLatin1(PhoneNumberOffset, PhoneNumberLength, number->text());
        }
    } else if (type == 79) {
        if (auto *scale = block.field<QComboBox>("comboBox1"))
            if (scale->currentIndex() >= 0 && scale->currentIndex() < int(std::size(TimeScales)))
                writeU16(r, 12, quint16(TimeScales[scale->currentIndex()]));
    } else if (type == 100) {
        if (auto *macro = block.field<WidgetMacroInput>("ptext_gbox"))
            item->setBlockText(macro->toPlainText());
    } else if (type == 102) {
        if (auto *line = block.field<WidgetLinearLine>("equationlinearline")) {
            storeReal(r, 20, line->xaBox());
            storeReal(r, 24, line->yaBox());
            storeReal(r, 28, line->xbBox());
            storeReal(r, 32, line->ybBox());
        }
    } else if (type == 105) {
        if (auto *table = block.field<WidgetLogicOperationTable>("logicTable_gbox"))
            item->setOutput(1, table->word());
    } else if (type == 107) {
        for (const FrameMark &mark : FrameMarks)
            if (auto *edit = block.field<QLineEdit>(mark.field))
                memcpy(FBlockField::bytes(r) + mark.offset,
                       latin1Field(edit->text(), FrameMarkLength, ' ').constData(), FrameMarkLength);
    } else if (type == 108) {
        // The mode is taken from the lists as they stand now, not from the record, to agree with
        // what SegmentValidator accepted.
        auto *segmentType = block.field<QComboBox>("comboBox1");
        auto *valueType = block.field<QComboBox>("comboBox2");
        const int valueKind = valueType ? valueType->currentIndex() : -1;
        if (auto *segment = block.field<QLineEdit>("textedit1")) {
            const QString text = segment->text();
            quint16 value;
            // An empty segment is stored as 38 in both modes; otherwise ";" becomes its code 59 as
            // a separator, and "12" becomes 12 as a position.
            if (text.isEmpty())
                value = 38;
            else if (segmentType && segmentIsSeparatorCharacter(segmentType->currentIndex(), valueKind))
                value = quint16(uchar(latin1Text(text.left(1)).at(0)));
            else {
                // Remains 0 if the text cannot be read.
                qint64 position = 0;
                readWholeNumber(text, &position);
                value = quint16(position);
            }
            writeU16(r, 14, value);
        }
        // Two widgets can supply the word at 16 and only one may write it: the list for value
        // types 6 and 7, the number field for the others.
        if (valueKind == 6 || valueKind == 7) {
            if (auto *textOffset = block.field<QComboBox>("comboBox3"); textOffset && textOffset->currentIndex() >= 0)
                writeU16(r, 16, quint16(textOffset->currentIndex()));
        } else if (auto *index = block.field<QLineEdit>("textedit2")) {
            qint64 value = 0;
            if (readWholeNumber(index->text(), &value))
                writeU16(r, 16, quint16(value));
        }
    } else if (type == 117) {
        if (auto *schedule = block.field<WidgetScheduleTable>("scheduleTable_gbox")) {
            // The casts split the mask: the first keeps the low 32 bits, the shifted one the high
            // 32 bits.
            const quint64 mask = schedule->mask();
            writeU32(r, 12, quint32(mask));
            writeU32(r, 16, quint32(mask >> 32));
        }
    } else if (isLockedIo(type)) {
        auto *lock = block.field<QCheckBox>("checkbox1");
        auto *choice = block.field<RadioBoxWidget>("radiobox_gbox1");
        // Unchecked stores 0; checked stores 1 for the first option and 2 for the second, also 1
        // when the form has no radio box.
        if (lock)
            writeU16(r, 16, lock->isChecked() ? quint16(1 + (choice && choice->selection() == 1 ? 1 : 0)) : 0);
    } else if (type == 132) {
        auto *spin = block.field<QSpinBox>("integerSpinBox1");
        auto *clean = block.field<QCheckBox>("checkbox1");
        // Without the spin box the stored number is used again. The mask on the next line keeps
        // the number in 15 bits, so it cannot reach the flag in the top bit.
        quint16 keepAlive = spin ? quint16(spin->value()) : quint16(readU16(r, 208) & 0x7FFF);
        keepAlive = quint16((keepAlive & 0x7FFF) | (clean && clean->isChecked() ? 0x8000 : 0));
        writeU16(r, 208, keepAlive);
    }
}

} // namespace

// Shows the block's record in its dialog. Without a form, an item or a record it does nothing.
void fill(const Context &context)
{
    if (!context.builder || !context.item || !context.item->fblock())
        return;
    const Block block(context);
    const int type = context.item->fblock()->fbdType;
    // A type without rows gives an empty list, so only its special handler has work to do.
    for (const Row &row : rowTable().value(type))
        fillRow(block, row);
    // After the rows on purpose: for type 108 the rows set the two lists first, so the signals
    // connected here do not fire during filling and mark the segment as modified.
    fillSpecial(block, type);
}

// Writes the dialog back into the record, walking the same rows as fill. It makes no check of its
// own on the whole block; refusals has to be asked beforehand, while the record still holds the
// old values.
void store(const Context &context)
{
    if (!context.builder || !context.item || !context.item->fblock())
        return;
    const Block block(context);
    const int type = context.item->fblock()->fbdType;
    for (const Row &row : rowTable().value(type))
        storeRow(block, row);
    storeSpecial(block, type);
}

// The point calibrator's inputs that give X1 and X2 in place of its fields.
constexpr int PointX1Input = 1;
constexpr int PointX2Input = 3;

// Lists the reasons why the dialog's values should not be stored; an empty list means there is no
// objection. Only type 102 has a check here.
QStringList refusals(const Context &context)
{
    QStringList reasons;
    if (!context.builder || !context.item || !context.item->fblock())
        return reasons;
    if (context.item->fblock()->fbdType == 102) {
        auto *line = context.builder->field<WidgetLinearLine>(QStringLiteral("equationlinearline"));
        // Two points with one X make no line: the block's output would never change. Only
        // points the user changed are his to mend, and a wired X is the engine's to take.
        const FBlock_t *record = context.item->fblock();
        // Compared as floats, because the record holds floats: a box at 0.1 as a double would
        // differ from the stored 0.1f and look changed when it was not.
        const auto changed = [record](const QDoubleSpinBox *box, int offset) {
            return float(box->value()) != readF32(record, offset);
        };
        // One connected X input is enough to drop the objection, since the X from the field is
        // then not the one that counts.
        const bool wired = context.item->getInput(PointX1Input) != FBlockUnconnected
                           || context.item->getInput(PointX2Input) != FBlockUnconnected;
        const bool touched = line
                             && (changed(line->xaBox(), 20) || changed(line->yaBox(), 24) || changed(line->xbBox(), 28)
                                 || changed(line->ybBox(), 32));
        // Two X values that differ as doubles but round to the same float would be stored as
        // equal, so they count as the same here.
        const bool same = line && float(line->xaBox()->value()) == float(line->xbBox()->value());
        // Called whether or not there is an objection, so a mark set by an earlier attempt is
        // cleared once the points differ.
        if (line)
            FieldCheck::setMark(line->xbBox()->findChild<QLineEdit *>(), same && touched && !wired);
        if (same && touched && !wired)
            reasons.append(QCoreApplication::translate("BlockParameterMap",
                                                       "Point Calibrator: the two points have the same X (%1); "
                                                       "give the second point another X.")
                               .arg(floatText(float(line->xbBox()->value()))));
    }
    return reasons;
}

// Seconds for an index of the period list, for example 60 for 6; -1 for an index outside the
// table, including a list without a current item.
int pulsePeriod(int index)
{
    return index >= 0 && index < int(std::size(PulsePeriods)) ? PulsePeriods[index] : -1;
}

} // namespace BlockParameterMap
