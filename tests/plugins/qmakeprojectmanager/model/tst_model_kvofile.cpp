/*
 * Checks that KvoFileProcessor writes diagrams as XML and reads them back without loss, down to
 * the byte where a fixture gives the expected text. Records built in memory go through the writer
 * and back, and hand-written XML goes through the reader, so that odd, old or damaged input can be
 * tried. A table of parameter elements with their offsets drives the checks of single fields.
 * Message boxes, the route reader and the event log are state of the whole process: initTestCase()
 * starts recording the boxes and moves HOME to a temporary folder, and cleanup() resets the three
 * after each test.
 */
#include "model/arrowloaddata.h"
#include "filesizelimit.h"
#include "kvofiletest.h"
#include "model/blockgrouprectloaddata.h"
#include "model/blockloaddata.h"
#include "model/eventlogger.h"
#include "model/gateconfigreader.h"
#include "model/genericgatedata.h"
#include "model/kvofileprocessor.h"
#include "model/libioconnectorloaddata.h"
#include "model/llabelloaddata.h"
#include "model/projectdata.h"
#include "model/sceneloaddata.h"
#include "model/textitemloaddata.h"
#include "userprompt/userprompt.h"
#include "records/blocklayout.h"
#include "records/blockrecords.h"
#include "records/fbdcommondef.h"

#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include <sys/resource.h>

namespace {

// A block record with a fresh compiled record, its outputs numbered from number.
BlockLoadData_t *makeBlock(int category, int type, int number)
{
    // Belongs to the caller until it is appended to one of a diagram's lists.
    auto *block = new BlockLoadData_t;
    block->blockCategory = category;
    // Makes the compiled record and points inputs and outputs into it, so it has to come before
    // any write through these pointers.
    BlockRecords::initGateData(category, &block->fblock, &block->inputs, &block->outputs, false);
    block->viewsReady = true;
    block->fblock->fbdType = quint16(type);
    block->fblock->blockNo = quint16(number);
    // The type's outputs hold their numbers; further slots of the category stay free.
    quint8 in = 0;
    quint8 out = 0;
    BlockRecords::getBlockIOCount(category, in, out);
    // For a type in the table the table says how many outputs it has; any other number falls back
    // to the slots of the category. Taking the smaller of the two in the loop keeps it inside the
    // slots that exist. A type with three outputs and number 3000 gets 3000, 3001 and 3002.
    const int owned = type >= 0 && type < FbdTypeCount ? vFbdCommonDefTable[type].outputCount : out;
    for (int i = 0; i < qMin(int(out), owned); ++i)
        block->outputs[i] = quint16(number + i);
    block->lcdMenuDurum = 0;
    block->contactCoilType = 0;
    block->localBlockNo = 1;
    block->itemPosX = 0;
    block->itemPosY = 0;
    return block;
}

// The block's Item element as the writer produces it.
QByteArray blockXml(BlockLoadData_t *block)
{
    // The element is written without a document around it. Auto-formatting puts each child on a
    // line of its own but leaves the text inside an element alone, which lets the tests look for a
    // whole element with contains().
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    KvoFileProcessor::baseItemToXML(xml, block);
    return bytes;
}

// The caller passes the document in, so that the tree stays alive for as long as the returned
// element is used. A further call with the same document replaces its content.
QDomElement itemElement(QDomDocument &doc, const QByteArray &xml)
{
    doc.setContent(xml);
    return doc.documentElement();
}

// Reads an Item given as its children's XML text.
BlockLoadData_t *readBlock(const QString &children)
{
    // The children may come in any order and may leave elements out. The result is null where the
    // reader makes no block, and belongs to the caller otherwise.
    QDomDocument doc;
    const QDomElement item = itemElement(doc, ("<Item><ItemType>BaseItem</ItemType>" + children + "</Item>").toUtf8());
    return KvoFileProcessor::baseItemFromXML(item, false);
}

// Both values go in with one arg() call, so a percent sign with a digit in the text is not taken
// for a placeholder. The text is not escaped: a caller that wants markup characters in it has to
// pass them as XML spells them.
QString element(const char *name, const QString &text)
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), text);
}

// Mind the order: type first, then category, whereas makeBlock() takes the category first.
// blockHead(35, 22, 5000) and makeBlock(22, 35, 5000) describe the same block.
QString blockHead(int type, int category, int number)
{
    return element("BlockType", QString::number(type)) + element("BlockCategory", QString::number(category))
           + element("FunctionNo", QString::number(number));
}

// Fields of the compiled records that only the engine uses; the file does not carry them.
bool isEngineField(const char *name)
{
    // Matched by name alone, in whatever category the name occurs. fillCarriedFields() leaves
    // these fields at their defaults, because a value put there would be missing after a round
    // trip and make the record bytes differ.
    static const char *const names[] = {"reserved",    "timerState",  "timerDeadline", "alarmDeadline",
                                        "pvNorm",      "outNorm",     "nextSample",    "tableBuffer",
                                        "rampStamp",   "rampValue",   "rampStep",      "linkedBlock",
                                        "runStamp",    "txPort",      "runningMask",   "memberCount",
                                        "memberList",  "memberState", "runMinutes",    "memberDeadline",
                                        "runTime",     "lastValue"};
    for (const char *n : names) {
        if (qstrcmp(n, name) == 0)
            return true;
    }
    return false;
}

// 32-bit fields that the file reads as unsigned: they keep values beyond the signed range.
bool isUnsigned32(int category, const char *name)
{
    // The category is part of the key because one name can be read in different ways: UpdateTime
    // is listed for category 45 but not for 30 or 32, which have a field of that name too.
    // fillCarriedFields() gives the listed fields 3000000000 and up, beyond the signed limit of
    // 2147483647, and the others 2000000000 and up, which still fits.
    static const struct
    {
        int category;
        const char *name;
    } fields[] = {{27, "ServerIP"},  {45, "UpdateTime"}, {48, "MacroAddress"}, {50, "NtpServer"},
                  {59, "IP"},        {73, "ManagerIp"},  {74, "DNSServer1IP"}, {74, "DNSServer2IP"},
                  {74, "DefaultIP"}};
    for (const auto &f : fields) {
        if (f.category == category && qstrcmp(f.name, name) == 0)
            return true;
    }
    return false;
}

// Gives every carried field of the record a value other than its default.
void fillCarriedFields(BlockLoadData_t *block)
{
    // Walks the category's layout instead of naming fields, so a field added to the layout is
    // filled as well. The index k goes into each number, so two fields of one kind that trade
    // places in the file show up as changed bytes.
    FBlock_t *b = block->fblock;
    const BlockLayout::Category *layout = BlockLayout::find(block->blockCategory);
    for (int k = 0; k < layout->fieldCount; ++k) {
        const BlockLayout::Field &f = layout->fields[k];
        if (isEngineField(f.name))
            continue;
        switch (f.kind) {
        case BlockLayout::U8: FBlockField::writeU8(b, f.offset, quint8(0x40 + k)); break;
        // Above the signed 16-bit limit of 32767, so the field has to be printed and read as
        // unsigned.
        case BlockLayout::U16: FBlockField::writeU16(b, f.offset, quint16(40000 + k)); break;
        case BlockLayout::U32:
            FBlockField::writeU32(b, f.offset,
                                  quint32((isUnsigned32(block->blockCategory, f.name) ? 3000000000u : 2000000000u) + k));
            break;
        case BlockLayout::U64: FBlockField::writeU64(b, f.offset, Q_UINT64_C(0xF00000000000000F) + k); break;
        case BlockLayout::I16: FBlockField::writeI16(b, f.offset, qint16(-1234 - k)); break;
        case BlockLayout::I32: FBlockField::writeI32(b, f.offset, qint32(-2000000000 + k)); break;
        // Seven to nine digits: the file keeps every one of them.
        case BlockLayout::F32: FBlockField::writeF32(b, f.offset, k % 2 ? 1234567.0f + float(k) : 0.123456789f * float(k + 1)); break;
        // A message body comes back padded with blanks, so it is filled that way from the start:
        // 12 characters and then blanks up to the length. Other texts take the full length where k
        // is even, which leaves no room for a closing zero, and one byte less where k is odd. The
        // literal has 64 characters, as many as the longest text in the parameter table.
        case BlockLayout::Text: {
            QByteArray text;
            if (qstrcmp(f.name, "MessageBody") == 0)
                text = QByteArray("Message body") + QByteArray(f.length - 12, ' ');
            else
                text = QByteArray("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!#").left(f.length - k % 2);
            std::memcpy(FBlockField::bytes(b) + f.offset, text.constData(), size_t(text.size()));
            break;
        }
        // Left at the default. roundTripEveryCategory() sets a few words by hand where a type has
        // a rule of its own.
        case BlockLayout::Raw:
            break;
        }
    }
}

// A float's bits, to compare floats exactly (QCOMPARE on floats allows a margin).
QByteArray floatBits(float value)
{
    // Also tells -0 from 0, which compare as equal numbers.
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value).toHex();
}

// Ignores the segment it is given, so arrowRoutes() can pass a pointer to something else. A step
// is a flag for horizontal and a signed length.
QList<KvoFileProcessor::RouteStep> fakeRoute(const ConductorSegment *)
{
    return {{true, 120.0}, {false, -35.5}, {true, 1234567.0}};
}

// The parameter elements of every category in the order the writer emits them:
// element name, field offset in the record and field kind. Special elements
// follow rules of their own and are checked elsewhere.
struct ParamRow
{
    // The kind decides the width in bytes and the sample text that parameterFields() tries.
    // Special rows carry an offset of 0 and take part in the order check alone.
    enum Kind { U8, U16, U32, U64, I16, I32, F32, Text, Special };
    int category;
    // Together with the category, what readBlock() needs to make a block that has the element.
    // parameterOrder_data() takes it from the first row of the category.
    int type;
    const char *name;
    // Counted in bytes from the start of the compiled record.
    int offset;
    Kind kind;
    int length; // text fields
};
using P = ParamRow;

// Rows of one category have to stand together and in the writer's order, because
// parameterOrder_data() turns each unbroken run of a category into one expected list. A new
// element therefore goes in where the writer puts it, not at the end. One name can occur in
// several categories at different offsets, such as edgetype at 14 in category 11 and at 16 in
// categories 33 and 66.
const ParamRow paramRows[] = {
{3, 16, "comtype", 20, P::U16, 0},
    {3, 16, "userb", 16, P::U16, 0},
    {3, 16, "userc", 18, P::U16, 0},
    {4, 24, "comtype", 24, P::U16, 0},
    {4, 24, "user0", 16, P::F32, 0},
    {4, 24, "user1", 20, P::F32, 0},
    {7, 17, "clktype", 20, P::U16, 0},
    {7, 17, "time", 16, P::U16, 0},
    {7, 17, "timefall", 18, P::U16, 0},
    {9, 23, "counter", 14, P::U32, 0},
    {9, 23, "pretrig", 18, P::U16, 0},
    {10, 9, "TextOffset", 0, P::Special, 0},
    {10, 9, "parseMethod", 10, P::U16, 0},
    {10, 9, "stringRef", 12, P::U16, 0},
    {11, 11, "value", 12, P::U16, 0},
    {11, 11, "edgetype", 14, P::U8, 0},
    {13, 13, "LocalId", 18, P::U16, 0},
    {13, 13, "Timeout", 20, P::U16, 0},
    {14, 14, "Function", 15, P::U8, 0},
    {14, 14, "RtuId", 14, P::U8, 0},
    {14, 14, "RtuRegister", 16, P::U16, 0},
    {14, 14, "ByteOrder", 22, P::U8, 0},
    {14, 14, "ResetFailed", 23, P::U8, 0},
    {16, 51, "mathtype", 16, P::U16, 0},
    {16, 51, "userb", 14, P::U16, 0},
    {17, 52, "user0", 20, P::U16, 0},
    {17, 52, "user1", 22, P::U16, 0},
    {17, 52, "user2", 24, P::U16, 0},
    {17, 52, "user_esik0", 28, P::F32, 0},
    {17, 52, "user_esik1", 32, P::F32, 0},
    {17, 52, "user_esik2", 36, P::F32, 0},
    {18, 54, "off_date", 16, P::I32, 0},
    {18, 54, "on_date", 12, P::I32, 0},
    {19, 53, "day", 14, P::U16, 0},
    {19, 53, "off_time", 18, P::U16, 0},
    {19, 53, "on_time", 16, P::U16, 0},
    {20, 55, "user0", 20, P::F32, 0},
    {20, 55, "user1", 24, P::F32, 0},
    {20, 55, "user2", 28, P::F32, 0},
    {20, 55, "user3", 32, P::F32, 0},
    {21, 56, "sensortype", 10, P::U16, 0},
    {22, 35, "Direction", 74, P::U16, 0},
    {22, 35, "Td", 52, P::F32, 0},
    {22, 35, "Ti", 48, P::F32, 0},
    {22, 35, "Kp", 44, P::F32, 0},
    {22, 35, "Mode", 72, P::U16, 0},
    {22, 35, "ProcessInputMax", 60, P::F32, 0},
    {22, 35, "ProcessInputMin", 56, P::F32, 0},
    {22, 35, "ProcessOutputMax", 68, P::F32, 0},
    {22, 35, "ProcessOutputMin", 64, P::F32, 0},
    {22, 35, "SampleTime", 40, P::F32, 0},
    {22, 35, "TargetPoint", 36, P::F32, 0},
    {24, 37, "pos", 20, P::U16, 0},
    {24, 37, "size", 18, P::U16, 0},
    {24, 37, "type", 16, P::U16, 0},
    {24, 37, "userB", 22, P::U16, 0},
    {25, 36, "startvalue", 30, P::F32, 0},
    {25, 36, "endvalue", 34, P::F32, 0},
    {25, 36, "intervaltime", 18, P::I32, 0},
    {27, 64, "ListenPort", 16, P::U16, 0},
    {27, 64, "ServerIP", 22, P::U32, 0},
    {27, 64, "ServerPort", 18, P::U16, 0},
    {27, 64, "MediaType", 20, P::U16, 0},
    {28, 63, "Baudrate", 18, P::U16, 0},
    {28, 63, "Databits", 12, P::U16, 0},
    {28, 63, "Parity", 14, P::U16, 0},
    {28, 63, "PortNumber", 8, P::U16, 0},
    {28, 63, "Stopbits", 16, P::U16, 0},
    {28, 63, "PortType", 10, P::U16, 0},
    {29, 12, "Timeout", 12, P::U16, 0},
    {30, 33, "Offset", 20, P::U16, 0},
    {30, 33, "TimeInterval", 22, P::U16, 0},
    {30, 33, "TotalTicks", 28, P::I32, 0},
    {30, 33, "TargetTicks", 24, P::I32, 0},
    {30, 33, "PreTicks", 32, P::I32, 0},
    {30, 33, "UpdateTime", 36, P::U32, 0},
    {31, 45, "Channel", 14, P::U16, 0},
    {31, 45, "Duty", 22, P::U16, 0},
    {31, 45, "Frekans", 20, P::U16, 0},
    {32, 67, "Timing", 20, P::U32, 0},
    {32, 67, "UpdateTime", 24, P::U32, 0},
    {33, 68, "value", 12, P::I32, 0},
    {33, 68, "edgetype", 16, P::U8, 0},
    {34, 69, "mathtype", 18, P::U16, 0},
    {34, 69, "userb", 14, P::I32, 0},
    {35, 70, "comtype", 24, P::U16, 0},
    {35, 70, "userb", 16, P::I32, 0},
    {35, 70, "userc", 20, P::I32, 0},
    {36, 71, "enlem", 18, P::U16, 0},
    {36, 71, "boylam", 20, P::U16, 0},
    {36, 71, "ofset", 22, P::I16, 0},
    {38, 72, "TextOffset", 0, P::Special, 0},
    {38, 72, "mathType", 12, P::U16, 0},
    {39, 74, "PhoneNumber", 14, P::Text, 14},
    {40, 76, "channel", 24, P::U16, 0},
    {40, 76, "StartCycle", 26, P::U16, 0},
    {40, 76, "StartPulse", 28, P::I32, 0},
    {40, 76, "MoveCycle", 32, P::U16, 0},
    {40, 76, "StopCycle", 34, P::U16, 0},
    {40, 76, "StopPulse", 36, P::I32, 0},
    {40, 76, "TotalPulse", 40, P::I32, 0},
    {41, 77, "Current", 24, P::U32, 0},
    {41, 77, "Mas", 20, P::I32, 0},
    {41, 77, "Prev", 28, P::U32, 0},
    {41, 77, "Tas", 16, P::I32, 0},
    {42, 78, "RtuRegister", 16, P::U16, 0},
    {42, 78, "RegCount", 18, P::U16, 0},
    {42, 78, "RtuId", 14, P::U8, 0},
    {42, 78, "Function", 15, P::U8, 0},
    {42, 78, "ByteOrder", 22, P::U8, 0},
    {42, 78, "ResetFailed", 23, P::U8, 0},
    {43, 79, "UserOlcek", 12, P::U16, 0},
    {45, 84, "UpdateTime", 10, P::U32, 0},
    {48, 100, "MacroAddress", 20, P::U32, 0},
    {48, 100, "MacroSize", 24, P::U16, 0},
    {48, 100, "MacroText", 0, P::Special, 0},
    {50, 101, "NtpPort", 18, P::U16, 0},
    {50, 101, "NtpServer", 14, P::U32, 0},
    {51, 102, "x1", 20, P::F32, 0},
    {51, 102, "y1", 24, P::F32, 0},
    {51, 102, "x2", 28, P::F32, 0},
    {51, 102, "y2", 32, P::F32, 0},
    {52, 107, "Eof", 20, P::I32, 0},
    {52, 107, "Sof", 16, P::I32, 0},
    {52, 107, "FrameTimeout", 12, P::U16, 0},
    {52, 107, "PaketSize", 14, P::U16, 0},
    {52, 107, "ParseMethod", 10, P::U8, 0},
    {53, 108, "ParseSegmentType", 12, P::U8, 0},
    {53, 108, "ParseValueType", 13, P::U8, 0},
    {53, 108, "SegmentChar", 14, P::U16, 0},
    {53, 108, "ValueIndex", 16, P::U16, 0},
    {53, 108, "ValueLen", 18, P::U16, 0},
    {54, 109, "MessageBody", 16, P::Text, 64},
    {54, 109, "AppendValueType", 15, P::U8, 0},
    {54, 109, "CheckSumType", 14, P::U8, 0},
    {54, 109, "ValueIndex", 80, P::U8, 0},
    {54, 109, "ValueLen", 82, P::U8, 0},
    {55, 110, "BackwardComp", 40, P::U16, 0},
    {55, 110, "CurDir", 50, P::U16, 0},
    {55, 110, "CurPosition", 52, P::U32, 0},
    {55, 110, "CurState", 48, P::U16, 0},
    {55, 110, "EksenNumber", 18, P::U8, 0},
    {55, 110, "EksenRange", 22, P::I32, 0},
    {55, 110, "EksenType", 20, P::U8, 0},
    {55, 110, "EksenUnit", 19, P::U8, 0},
    {55, 110, "EncoderNumber", 21, P::U8, 0},
    {55, 110, "ForwardComp", 38, P::U16, 0},
    {55, 110, "HomePosition", 44, P::U32, 0},
    {55, 110, "HomeSpeed", 36, P::U16, 0},
    {55, 110, "HomingDirection", 42, P::U16, 0},
    {55, 110, "MaxSpeed", 34, P::U16, 0},
    {55, 110, "MovePerRev", 30, P::I32, 0},
    {55, 110, "PulsePerRev", 26, P::I32, 0},
    {56, 111, "AccDuration", 32, P::I32, 0},
    {56, 111, "DecDuration", 36, P::I32, 0},
    {56, 111, "EksenNumber", 26, P::U16, 0},
    {56, 111, "Movement", 40, P::U32, 0},
    {56, 111, "StartSpeed", 30, P::U16, 0},
    {56, 111, "WorkSpeed", 28, P::U16, 0},
    {57, 113, "WorkTogether", 12, P::U16, 0},
    {58, 114, "AgingTime", 32, P::U16, 0},
    {58, 114, "FaultTimeout", 30, P::U16, 0},
    {59, 115, "Delay", 18, P::U16, 0},
    {59, 115, "DestId", 14, P::U16, 0},
    {59, 115, "IP", 20, P::U32, 0},
    {59, 115, "SelfId", 10, P::U16, 0},
    {59, 115, "Timeout", 16, P::U16, 0},
    {59, 115, "WaitId", 12, P::U16, 0},
    {60, 116, "RemoteBlock", 10, P::U16, 0},
    {60, 116, "RemoteId", 8, P::U16, 0},
    {61, 117, "prev_min", 10, P::U16, 0},
    {61, 117, "Selection", 12, P::U64, 0},
    {62, 118, "Locked", 16, P::U16, 0},
    {62, 118, "LockValue", 18, P::F32, 0},
    {63, 124, "AsduAddress", 18, P::U16, 0},
    {63, 124, "LinkAddress", 16, P::U16, 0},
    {63, 124, "ModeOfProtocol", 25, P::U8, 0},
    {63, 124, "Sizeof_AsduAddress", 22, P::U8, 0},
    {63, 124, "Sizeof_COT", 23, P::U8, 0},
    {63, 124, "Sizeof_IOA", 24, P::U8, 0},
    {63, 124, "Sizeof_LinkAddress", 21, P::U8, 0},
    {63, 124, "TypeOfTransmission", 20, P::U8, 0},
    {64, 125, "LocalAddress", 16, P::U16, 0},
    {65, 126, "AsduAddress", 16, P::U16, 0},
    {65, 126, "T0", 18, P::U8, 0},
    {65, 126, "T1", 19, P::U8, 0},
    {65, 126, "T2", 20, P::U8, 0},
    {65, 126, "T3", 21, P::U8, 0},
    {65, 126, "K", 22, P::U16, 0},
    {65, 126, "W", 24, P::U16, 0},
    {65, 126, "GroupCount", 26, P::U16, 0},
    {65, 126, "ClientCount", 28, P::U16, 0},
    {65, 126, "ObjectSetSelection", 30, P::I32, 0},
    {66, 42, "value", 12, P::F32, 0},
    {66, 42, "edgetype", 16, P::U8, 0},
    {68, 130, "DetectMethod", 12, P::U16, 0},
    {68, 130, "Level", 14, P::F32, 0},
    {69, 132, "ClientId", 16, P::Text, 64},
    {69, 132, "ClientUser", 80, P::Text, 64},
    {69, 132, "ClientPass", 144, P::Text, 64},
    {69, 132, "CleanSession", 0, P::Special, 0},
    {69, 132, "KeepAlive", 0, P::Special, 0},
    {71, 135, "BufferSize", 16, P::U16, 0},
    {71, 135, "BufferTimeout", 18, P::U16, 0},
    {72, 136, "ReadCommunity", 12, P::Text, 16},
    {72, 136, "WriteCommunity", 28, P::Text, 16},
    {72, 136, "AgentListenPort", 48, P::U16, 0},
    {73, 137, "AlarmControl", 18, P::U16, 0},
    {73, 137, "LevelHighorPrev", 24, P::F32, 0},
    {73, 137, "LevelLow", 20, P::F32, 0},
    {73, 137, "ManagerIp", 12, P::U32, 0},
    {73, 137, "ManagerTrapPort", 16, P::U16, 0},
    {74, 138, "DNSServer1IP", 12, P::U32, 0},
    {74, 138, "DNSServer2IP", 16, P::U32, 0},
    {74, 138, "DefaultIP", 20, P::U32, 0},
    {74, 138, "Url", 30, P::U16, 0},
    {74, 138, "DnsTimeout", 28, P::U16, 0},
    {75, 139, "AddresByte", 23, P::U8, 0},
    {75, 139, "DaliBusNo", 22, P::U8, 0},
    {75, 139, "DataByte1", 24, P::U8, 0},
    {75, 139, "DataByte2", 25, P::U8, 0},
    {75, 139, "NumberofDataByte", 26, P::U8, 0},
    {76, 140, "DaliBusNo", 42, P::U8, 0},
    {76, 140, "Addres", 43, P::U8, 0},
    {76, 140, "AddresType", 44, P::U8, 0},
    {76, 140, "DimValue", 48, P::U8, 0},
    {76, 140, "SceneNo", 50, P::U8, 0},
};

} // namespace

// Qt Test runs the private slots in the order of declaration, calls a _data slot before the test
// it belongs to, and calls cleanup() after each row. A test that returns early with boxes recorded
// or a route reader installed therefore does not disturb the next one.
class TestModelKvoFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // The writer
    void writerIsByteExact();
    void floatTexts_data();
    void floatTexts();
    void itemCountAndOrder();

    // Blocks
    void roundTripEveryCategory_data();
    void roundTripEveryCategory();
    void parameterFields_data();
    void parameterFields();
    void parameterOrder_data();
    void parameterOrder();
    void readConversions_data();
    void readConversions();
    void legacyRules();
    void textFields();
    void mqttSessionWord();
    void freshTextFieldsSaveAndLoad();
    void blankTextsSurviveSaves_data();
    void blankTextsSurviveSaves();
    void blockHeadAndTail();
    void itemNameIsWrittenAsRead_data();
    void itemNameIsWrittenAsRead();
    void analogueSettings();
    void blocksThatAreNotMade();
    void messagesOfWorkerThreads();

    // Document
    void malformedXml();
    void documentStructure();
    void itemsNotMadeAreKept();
    void everyElementIsWrittenBack_data();
    void everyElementIsWrittenBack();
    void keptElementsSaveAlikeUnderEveryHashSeed();
    void fileOfThisVersionKeepsNothingBeside();
    void subroutineRule();
    void savingIntoBufferMatchesFile();
    void failedSaveKeepsOldFile();
    void failedWriteKeepsOldFile();
    void unwritableCharacterIsNamed();
    void uncarriableTextDroppedOnLoad();
    void bitHelpers();

    // Other items
    void lineLabels();
    void libraryConnectors();
    void blockPacks();
    void blockPacksSavedWithTheirDiagram();
    void groupsAndTexts();
    void arrows();
    void packEndConnections_data();
    void packEndConnections();
    void arrowRoutes();

    // Event log
    void eventLog();

private:
    // Used as the user's home folder during the run; it is removed together with the test object.
    QTemporaryDir m_home;
};

void TestModelKvoFile::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before a test asks for the log's path, which has to lie under this folder; eventLog()
    // checks that it does.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // From here on the message boxes can be read back with recorded(), which lets the tests count
    // them and compare their texts.
    UserPrompt::startRecording();
    // The reader makes blocks only of types the catalogue knows, so without a catalogue the tests
    // below would fail for missing blocks. A failure here ends the run before that, with the real
    // reason.
    QVERIFY(GateConfigReader::instance()->getGenericGateDataByFbdtype(0));
}

void TestModelKvoFile::cleanup()
{
    // Runs after a failed test as well. A reset at the end of the test itself would be skipped,
    // since a failed check returns at once.
    UserPrompt::clearRecorded();
    KvoFileProcessor::setRouteReader(nullptr);
    EventLogger::deactivate();
}

// ---------------------------------------------------------------------------

static Diagram goldenDiagram()
{
    // What is set here has to match the golden file byte by byte, so a change of a value means a
    // change of that file. Between them the records touch many rules of the writer: markup and a
    // carriage return in a text, floats of different lengths, text fields that are full, padded or
    // short, and a link with a route that ends in a pack.
    Diagram d(new ProjectData);
    d->scene = new SceneLoadData_t;
    d->scene->sceneRectWidth = 2000;
    d->scene->sceneRectHeight = 1500;
    d->scene->itemCount = 99; // recomputed by the writer

    BlockLoadData_t *notGate = makeBlock(2, 1, 17);
    notGate->fblock->options = 2560;
    // The two blanks tell the two name elements apart: customBlockName keeps them, while the item
    // name reads back with a single one.
    notGate->customBlockName = QStringLiteral("Not  1");
    notGate->adjustable = true;
    notGate->lcdMenuDurum = 1;
    notGate->notes = QStringLiteral("a<b & c\r\nd"); // a raw CR would read as a line feed
    notGate->lineDescription = QStringLiteral("#Motor");
    notGate->ccInputs = {4, 9};
    notGate->itemPosX = 120;
    notGate->itemPosY = -3;
    d->blocks.append(notGate);

    BlockLoadData_t *pid = makeBlock(22, 35, 5000);
    // The offsets are those of the parameter table: 36 is TargetPoint, 40 SampleTime, 44 Kp, 56
    // ProcessInputMin and 72 Mode. The floats cover many digits, an exponent of either sign and a
    // negative whole number.
    FBlockField::writeF32(pid->fblock, 36, 0.123456789f);
    FBlockField::writeF32(pid->fblock, 40, 1e6f);
    FBlockField::writeF32(pid->fblock, 44, 1.5e-05f);
    FBlockField::writeF32(pid->fblock, 56, -10.0f);
    FBlockField::writeU16(pid->fblock, 72, 1);
    pid->localBlockNo = 2;
    d->blocks.append(pid);

    BlockLoadData_t *ain = makeBlock(12, 30, 5001);
    ain->ainConfig.alfa = 0.25f;
    ain->ainConfig.meanSize = 64;
    ain->ainConfig.offset = 3;
    ain->ainConfig.options = 5;
    FBlockField::writeU16(ain->fblock, 8, 1); // local number, as numbering keeps it
    d->blocks.append(ain);

    BlockLoadData_t *call = makeBlock(39, 74, 18);
    // Fourteen characters fill the field to its end, which leaves no closing zero.
    std::memcpy(FBlockField::bytes(call->fblock) + 14, "05551234567890", 14);
    d->blocks.append(call);

    BlockLoadData_t *tx = makeBlock(54, 109, 19);
    // Padded to the full 64 bytes by hand, because that is how the reader leaves the field;
    // otherwise the records would differ after loading.
    std::memcpy(FBlockField::bytes(tx->fblock) + 16, QByteArray("AB").append(62, ' ').constData(), 64);
    d->blocks.append(tx);

    BlockLoadData_t *snmp = makeBlock(72, 136, 20);
    // Six of the sixteen bytes are used and zeros follow, while the next text uses its sixteen to
    // the last.
    std::memcpy(FBlockField::bytes(snmp->fblock) + 12, "public", 6);
    std::memcpy(FBlockField::bytes(snmp->fblock) + 28, "private123456789", 16);
    FBlockField::writeU16(snmp->fblock, 48, 161);
    d->blocks.append(snmp);

    BlockLoadData_t *custom = makeBlock(2, 105, 22);
    // For type 105 in this category the word is the truth table, written as tableData. 65535 has
    // each of its 16 bits set.
    FBlockField::writeU16(custom->fblock, 16, 65535);
    d->blocks.append(custom);

    auto *connector = new LibIOConnectorLoadData_t;
    connector->connectorType = 0;
    connector->itemPosX = 400;
    connector->itemPosY = 80;
    // A connector has eight connections, each with a name and a flag at the same index, so the two
    // lists have to grow together.
    for (int i = 0; i < 8; ++i) {
        connector->connectionNames.append(QStringLiteral("In%1").arg(i));
        connector->connectedFlags.append(i == 1);
    }
    d->libConnectors.append(connector);

    auto *label = new LLabelLoadData_t;
    label->lineLabelId = 3;
    label->parentBlockNo = 17;
    label->itemPosX = 150;
    label->itemPosY = 60;
    d->lineLabels.append(label);

    auto *arrow = new ArrowLoadData_t;
    arrow->startItemNo = 17;
    arrow->startIndexNo = 0;
    arrow->endItemNo = 22;
    arrow->endIndexNo = 2;
    // The sub fields put the pack and its pin beside the end block. A pack at the end and none at
    // the start is what makes this connection kind 1 when it is read back.
    arrow->endSubBlockNo = 35000;
    arrow->endSubIndexNo = 1;
    arrow->hasRoute = true;
    // Step i of the route is entry i of both lists, of which one is zero: 40 horizontally, -20
    // vertically, 15.5 horizontally.
    arrow->routeDx = {40.0, 0.0, 15.5};
    arrow->routeDy = {0.0, -20.0, 0.0};
    d->arrows.append(arrow);

    auto *text = new TextItemLoadData_t;
    // Holds the end mark of a CDATA section, which would close one early if it went out as it
    // stands, and a CR LF that has to come back as two characters.
    text->itemText = QStringLiteral("Pump ]]> station\r\nnorth");
    text->textSize = 12;
    text->isBold = true;
    text->width = 300;
    text->height = 60;
    text->itemPosX = 10;
    text->itemPosY = 20;
    d->textItems.append(text);

    auto *group = new BlockGroupRectLoadData_t;
    group->headerText = QStringLiteral("Group A");
    group->color = QStringLiteral("#ff0000");
    group->viewType = true;
    group->selectable = false;
    group->width = 500;
    group->height = 250;
    group->itemPosX = -40;
    group->itemPosY = 30;
    d->groupRects.append(group);
    return d;
}

void TestModelKvoFile::writerIsByteExact()
{
    Diagram d = goldenDiagram();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    d->isSaved = false;
    // With a device given, the name is not a file to be written: saving opens the buffer, writes
    // into it and closes it again. It also sets the saved flag and corrects the item count of the
    // scene in memory: 7 blocks, a connector, a label, a link, a text and a group make 12.
    QVERIFY(KvoFileProcessor::saveFileData(QStringLiteral("golden.kvo"), d.get(), &buffer));
    QVERIFY(d->isSaved);
    QVERIFY(!buffer.isOpen());
    QCOMPARE(d->scene->itemCount, 12);

    const QByteArray expected = readAll(fixture(QStringLiteral("golden.kvo")));
    QVERIFY(!expected.isEmpty());
    // Compared line by line first, so that a failure shows the first line that differs instead of
    // two long byte arrays. The line counts then catch a text that merely goes on longer.
    if (bytes != expected) {
        const QList<QByteArray> got = bytes.split('\n');
        const QList<QByteArray> want = expected.split('\n');
        for (int i = 0; i < qMin(got.size(), want.size()); ++i)
            QCOMPARE(got.at(i), want.at(i));
        QCOMPARE(got.size(), want.size());
    }

    // The golden file reads back into the same records.
    Diagram back(KvoFileProcessor::loadFileData(expected));
    QVERIFY(back);
    QCOMPARE(back->blocks.size(), 7);
    QCOMPARE(floatBits(FBlockField::readF32(back->blocks.at(1)->fblock, 36)), floatBits(0.123456789f));
    // Compares the raw records, so a field that is written but lost on reading shows even though
    // no check names it.
    for (int i = 0; i < 7; ++i)
        QCOMPARE(recordBytes(back->blocks.at(i)), recordBytes(d->blocks.at(i)));
    QCOMPARE(back->blocks.at(0)->ccInputs, QList<qint32>({4, 9}));
    QCOMPARE(back->blocks.at(0)->itemName, QStringLiteral("Not 1"));
    QCOMPARE(back->blocks.at(0)->notes, QStringLiteral("a<b & c\r\nd"));
    QCOMPARE(back->textItems.at(0)->itemText, QStringLiteral("Pump ]]> station\r\nnorth"));
    QCOMPARE(back->arrows.at(0)->routeDx, QList<double>({40.0, 0.0, 15.5}));
    QCOMPARE(back->arrows.at(0)->connectionKind, 1);
}

void TestModelKvoFile::floatTexts_data()
{
    // A value is written with six significant digits if that text reads back as the same float,
    // and with more if it does not. In the first row 0.123457 is enough, while 0.123456789 needs
    // the eight digits of 0.12345679.
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    // Six significant digits or fewer: written as ever.
    QTest::newRow("six digits") << 0.123457f << "0.123457";
    QTest::newRow("million") << 1e6f << "1e+06";
    QTest::newRow("small") << 1.5e-05f << "1.5e-05";
    QTest::newRow("half") << 0.5f << "0.5";
    QTest::newRow("tenth") << 0.1f << "0.1";
    QTest::newRow("negative") << -2.0f << "-2";
    QTest::newRow("zero") << 0.0f << "0";
    // The sign of a zero is part of the float's bits, so it has to be in the text.
    QTest::newRow("negative zero") << -0.0f << "-0";
    // More: the digits the float needs, and no more.
    QTest::newRow("seven digits") << 1234567.0f << "1234567";
    QTest::newRow("nine digits") << 0.123456789f << "0.12345679";
    QTest::newRow("eight digits") << 123.4567f << "123.4567";
    QTest::newRow("largest whole") << 16777215.0f << "16777215";
    QTest::newRow("pi") << 3.14159274f << "3.1415927";
    QTest::newRow("ten million and two") << 10000002.0f << "10000002";
    QTest::newRow("largest float") << std::numeric_limits<float>::max() << "3.4028235e+38";
    QTest::newRow("smallest normal") << std::numeric_limits<float>::min() << "1.1754944e-38";
    // The value 1.401298e-45 is 1.4013e-45 at six digits, and that text already reads back to the
    // same float, so no digits are added.
    QTest::newRow("smallest subnormal") << std::numeric_limits<float>::denorm_min() << "1.4013e-45";
}

// A float parameter is written as the shortest text that reads back as the same
// float, and read back to the bit.
void TestModelKvoFile::floatTexts()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    // ProcessInputMin, at offset 56, serves as the sample field for each value.
    std::unique_ptr<BlockLoadData_t> pid(makeBlock(22, 35, 5000));
    FBlockField::writeF32(pid->fblock, 56, value);
    const QString xml = QString::fromUtf8(blockXml(pid.get()));
    QVERIFY2(xml.contains(element("ProcessInputMin", text)), qPrintable(xml));

    // Reads the expected text rather than the writer's output, so that writing and reading are
    // checked apart from each other.
    std::unique_ptr<BlockLoadData_t> back(readBlock(blockHead(35, 22, 5000) + element("ProcessInputMin", text)));
    QVERIFY(back);
    QCOMPARE(floatBits(FBlockField::readF32(back->fblock, 56)), floatBits(value));
}

void TestModelKvoFile::itemCountAndOrder()
{
    Diagram d(new ProjectData);
    d->scene = new SceneLoadData_t;
    d->blocks.append(makeBlock(2, 1, 1));
    d->blocks.append(makeBlock(2, 2, 2));
    // Added before the labels, yet expected last: the writer goes kind by kind, not by the order
    // of adding. Two blocks, a pack, three labels and a link make the seven of ItemCount.
    d->arrows.append(new ArrowLoadData_t);
    for (int i = 0; i < 3; ++i)
        d->lineLabels.append(new LLabelLoadData_t);
    d->blockPacks.append(makeBlock(37, 0, 35000));

    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(KvoFileProcessor::saveFileData(QStringLiteral("page.kvo"), d.get(), &buffer));
    QDomDocument doc;
    QVERIFY(doc.setContent(bytes));
    QCOMPARE(doc.documentElement().firstChildElement("Scene").firstChildElement("ItemCount").text(),
             QStringLiteral("7"));
    QStringList kinds;
    const QDomElement list = doc.documentElement().firstChildElement("ItemList");
    for (QDomElement e = list.firstChildElement("Item"); !e.isNull(); e = e.nextSiblingElement("Item"))
        kinds << e.firstChildElement("ItemType").text();
    QCOMPARE(kinds, QStringList({"BaseItem", "BaseItem", "BlockPackBlock", "LineLabelWidget", "LineLabelWidget",
                                 "LineLabelWidget", "Arrow"}));
}

// ---------------------------------------------------------------------------

void TestModelKvoFile::roundTripEveryCategory_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("type");
    const QList<GenericGateData *> *gates = GateConfigReader::instance()->getAllAvailableGates();
    // Gives one row to each category that has a layout and a gate in the catalogue, with the first
    // such gate as its sample. Type 105 is passed over here, because its truth table needs a value
    // of its own; it has a row further down.
    for (int category = 0; category <= BlockLayout::MaxCategory; ++category) {
        if (!BlockLayout::hasLayout(category))
            continue;
        for (const GenericGateData *gate : *gates) {
            if (gate->category == category && gate->fbdType != 105) {
                QTest::addRow("category %d type %d", category, gate->fbdType) << category << gate->fbdType;
                break;
            }
        }
    }
    // Further types of categories that may have a row already. They can differ in what they save:
    // type 9 carries two parsing words that type 10 of the same category does not.
    QTest::newRow("SMS receiver") << 10 << 9;
    QTest::newRow("SMS send") << 10 << 10;
    QTest::newRow("custom gate") << 2 << 105;
    QTest::newRow("aging member") << 58 << 114;
    QTest::newRow("locked analogue input") << 62 << 119;
}

void TestModelKvoFile::roundTripEveryCategory()
{
    QFETCH(int, category);
    QFETCH(int, type);
    std::unique_ptr<BlockLoadData_t> block(makeBlock(category, type, 3000));
    block->fblock->options = 0x2A05; // bit 11 set: kept also by the always-retentive types
    fillCarriedFields(block.get());
    // Words with a rule of their own, set by hand. This has to come after the general fill, which
    // may have written to the same bytes.
    switch (category) {
    case 2:
        if (type == 105)
            FBlockField::writeU16(block->fblock, 16, 0xBEEF);
        break;
    case 10:
        if (type == 9) {
            FBlockField::writeU16(block->fblock, 10, 3);
            FBlockField::writeU16(block->fblock, 12, 60000);
        }
        break;
    case 12:
    case 38:
        // In category 12 this word holds the block's local number. It is 7 to agree with the
        // localBlockNo set below, from which the reader fills it; another value would come back as
        // 7 and the records would differ.
        FBlockField::writeU16(block->fblock, category == 12 ? 8 : 12, 7);
        break;
    case 48:
        // Holds a comparison sign, line ends and the end mark of a CDATA section, each of which
        // has to survive in the macro text.
        block->blockText = QStringLiteral("IF IN1 > 5 THEN\n  OUT1 = 1; ]]> end\n");
        break;
    case 69:
        // The top bit is CleanSession and the lower 15 bits are KeepAlive, here 1234; the file has
        // a separate element for each.
        FBlockField::writeU16(block->fblock, 208, 0x8000 | 1234);
        break;
    }
    block->localBlockNo = 7;
    block->customBlockName = QStringLiteral("Block 7");
    block->notes = QStringLiteral("note");
    block->lineDescription = QStringLiteral("#Line7");
    block->lcdMenuDurum = 2;
    block->contactCoilType = 3;
    block->ccBlockNumber = 12;
    block->ccInputs = {1, -2, 3};
    block->itemPosX = -15;
    block->itemPosY = 2400;
    block->adjustable = true;
    if (type == 119) {
        block->ainConfig.alfa = 0.123456789f;
        block->ainConfig.meanSize = 300;
        block->ainConfig.offset = 200;
        block->ainConfig.options = 0x81;
    }
    // Taken before writing, to show first that the writer leaves the record alone and then that
    // the reader rebuilds it.
    const QByteArray before = recordBytes(block.get());

    const QByteArray xml = blockXml(block.get());
    QCOMPARE(recordBytes(block.get()), before); // writing changes nothing
    QDomDocument doc;
    std::unique_ptr<BlockLoadData_t> back(KvoFileProcessor::baseItemFromXML(itemElement(doc, xml)));
    QVERIFY(back);
    if (recordBytes(back.get()) != before) {
        // Names the first byte that differs, which leads to the field through its offset.
        for (int i = 0; i < before.size(); ++i)
            QVERIFY2(recordBytes(back.get()).at(i) == before.at(i), qPrintable(QStringLiteral("byte %1").arg(i)));
    }
    QCOMPARE(back->blockCategory, category);
    QCOMPARE(back->blockText, block->blockText);
    QCOMPARE(back->localBlockNo, 7);
    QCOMPARE(back->customBlockName, QStringLiteral("Block 7"));
    QCOMPARE(back->itemName, QStringLiteral("Block 7"));
    QCOMPARE(back->notes, QStringLiteral("note"));
    QCOMPARE(back->lineDescription, QStringLiteral("#Line7"));
    QCOMPARE(back->lcdMenuDurum, 2);
    QCOMPARE(back->contactCoilType, 3);
    QCOMPARE(back->ccBlockNumber, 12);
    QCOMPARE(back->ccInputs, QList<qint32>({1, -2, 3}));
    QCOMPARE(back->itemPosX, -15);
    QCOMPARE(back->itemPosY, 2400);
    QVERIFY(back->adjustable);
    // Has to come from the catalogue: makeBlock() did not set an output type on the block that was
    // written.
    QCOMPARE(back->outputType, GateConfigReader::instance()->getGenericGateDataByFbdtype(type)->outputType);
    // A block that was just read has no view yet, unlike the one from makeBlock(), which is marked
    // as ready.
    QVERIFY(!back->viewsReady);
    QVERIFY(!back->baseItem);
    if (type == 119) {
        QCOMPARE(floatBits(back->ainConfig.alfa), floatBits(0.123456789f));
        QCOMPARE(back->ainConfig.meanSize, quint16(300));
        QCOMPARE(back->ainConfig.offset, quint8(200));
        QCOMPARE(back->ainConfig.options, quint8(0x81));
    }
}

void TestModelKvoFile::parameterFields_data()
{
    QTest::addColumn<int>("row");
    // The row's index is the test data, so the fields need not be copied into columns. Special
    // rows have no plain field to check.
    for (int i = 0; i < int(sizeof(paramRows) / sizeof(paramRows[0])); ++i) {
        if (paramRows[i].kind != P::Special)
            QTest::addRow("%s of category %d", paramRows[i].name, paramRows[i].category) << i;
    }
}

// Each element fills its own field, at its offset and width, and nothing else;
// the writer writes it back from that field.
void TestModelKvoFile::parameterFields()
{
    QFETCH(int, row);
    const ParamRow &r = paramRows[row];
    // Spells a number out as little-endian bytes, the order in which the record keeps it, without
    // the help of the FBlockField functions.
    const auto le = [](quint64 value, int size) {
        QByteArray bytes;
        for (int i = 0; i < size; ++i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
        return bytes;
    };
    QString text;     // in the file read
    QString written;  // in the file written back
    QByteArray field; // the field's bytes
    switch (r.kind) {
    case P::U8:
        // The largest number that a 16-bit conversion still accepts. The field takes the low byte,
        // so 255 is what the writer gives back.
        text = QStringLiteral("65535");
        written = QStringLiteral("255");
        field = le(255, 1);
        break;
    case P::U16:
        text = written = QStringLiteral("51234");
        field = le(51234, 2);
        break;
    case P::I16:
        text = written = QStringLiteral("-1234");
        field = le(quint16(qint16(-1234)), 2);
        break;
    case P::U32:
        // Fits a signed and an unsigned 32-bit conversion alike, since the fields of this kind are
        // not all read the same way.
        text = written = QStringLiteral("1234567890");
        field = le(1234567890u, 4);
        break;
    case P::I32:
        text = written = QStringLiteral("-123456789");
        field = le(quint32(qint32(-123456789)), 4);
        break;
    case P::U64:
        // Above the signed 64-bit limit of 9223372036854775807, so the field has to be read and
        // printed as unsigned.
        text = written = QStringLiteral("12345678901234567890");
        field = le(Q_UINT64_C(12345678901234567890), 8);
        break;
    case P::F32:
        // -2.75 is -1.375 times 2, which a float holds exactly as 0xC0300000: the sign bit, the
        // stored exponent 128 and the fraction 0.375. An exact value keeps rounding out of the
        // comparison.
        text = written = QStringLiteral("-2.75");
        field = le(0xC0300000u, 4);
        break;
    case P::Text:
        text = written = QStringLiteral("Ab1");
        field = QByteArray("Ab1");
        break;
    case P::Special:
        QFAIL("not a plain field");
    }
    const QString head = blockHead(r.type, r.category, 3000);
    // Two blocks that differ in a single element of their XML. A byte that differs outside the
    // element's own field means that the reader wrote too wide or to the wrong place.
    std::unique_ptr<BlockLoadData_t> without(readBlock(head));
    std::unique_ptr<BlockLoadData_t> with(readBlock(head + element(r.name, text)));
    QVERIFY(without && with);
    const QByteArray before = recordBytes(without.get());
    const QByteArray after = recordBytes(with.get());
    QCOMPARE(after.mid(r.offset, field.size()), field);
    // A text may change its whole field, as the message body is padded behind the text; a number
    // may change just its own bytes.
    const int end = r.offset + (r.kind == P::Text ? r.length : field.size());
    for (int i = 0; i < before.size(); ++i) {
        if (i < r.offset || i >= end)
            QVERIFY2(before.at(i) == after.at(i), qPrintable(QStringLiteral("byte %1 changed").arg(i)));
    }
    const QByteArray xml = blockXml(with.get());
    QVERIFY2(xml.contains(element(r.name, written).toUtf8()), xml.constData());
}

void TestModelKvoFile::parameterOrder_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("names");
    const int count = int(sizeof(paramRows) / sizeof(paramRows[0]));
    // The outer loop has no step of its own: the inner loop moves i past the whole run of a
    // category. It takes at least the row it starts on, so the outer loop comes to an end.
    for (int i = 0; i < count;) {
        const ParamRow &first = paramRows[i];
        QStringList names;
        for (; i < count && paramRows[i].category == first.category; ++i)
            names << QLatin1String(paramRows[i].name);
        QTest::addRow("category %d", first.category) << first.category << first.type << names;
    }
}

// The parameter elements stand between the head and the tail, in their own order.
void TestModelKvoFile::parameterOrder()
{
    QFETCH(int, category);
    QFETCH(int, type);
    QFETCH(QStringList, names);
    // The block is read from a head alone, so the test also shows that the writer emits the
    // parameter elements even if the file had none of them.
    std::unique_ptr<BlockLoadData_t> block(readBlock(blockHead(type, category, 3000)));
    QVERIFY(block);
    QDomDocument doc;
    const QDomElement item = itemElement(doc, blockXml(block.get()));
    QStringList children;
    for (QDomElement e = item.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        children << e.tagName();
    // If LcdMenuDurum is missing, indexOf() gives -1 and from becomes 0; if ItemName is missing,
    // to is -1. Either way the check that follows fails before the lists are compared.
    const int from = children.indexOf(QStringLiteral("LcdMenuDurum")) + 1;
    const int to = children.indexOf(QStringLiteral("ItemName"));
    QVERIFY(from > 0 && to >= from);
    QCOMPARE(children.mid(from, to - from), names);
}

void TestModelKvoFile::readConversions_data()
{
    // Type comes before category, as blockHead() wants them. The expected value is the field's raw
    // content, so negative numbers stand there in two's complement.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<qulonglong>("expected");

    // int conversion keeps the low bits of the field
    QTest::newRow("int 70000 into uint16") << 16 << 3 << "userb" << "70000" << 16 << 2 << 4464ull;
    QTest::newRow("int -1 into uint16") << 16 << 3 << "userb" << "-1" << 16 << 2 << 65535ull;
    // The low byte stays, 300 - 256 = 44, just as 70000 leaves 70000 - 65536 = 4464 in a 16-bit
    // field.
    QTest::newRow("int 300 into uint8") << 11 << 11 << "edgetype" << "300" << 14 << 1 << 44ull;
    // 3000000000 does not fit a signed 32-bit int, so the conversion fails and gives 0; no low
    // bits are kept in this case.
    QTest::newRow("int beyond 32 bits") << 23 << 9 << "counter" << "3000000000" << 14 << 4 << 0ull;
    QTest::newRow("int into int16") << 71 << 36 << "ofset" << "-5" << 22 << 2 << 0xFFFBull;
    QTest::newRow("int not a number") << 16 << 3 << "userb" << "12a" << 16 << 2 << 0ull;
    QTest::newRow("int empty") << 16 << 3 << "comtype" << "" << 20 << 2 << 0ull;
    // uint16 conversion refuses what does not fit
    QTest::newRow("uint16 70000") << 64 << 27 << "ListenPort" << "70000" << 16 << 2 << 0ull;
    // A value out of range becomes 0 here, whereas the int conversion above turns the same -1 into
    // 65535.
    QTest::newRow("uint16 -1") << 64 << 27 << "ListenPort" << "-1" << 16 << 2 << 0ull;
    QTest::newRow("uint16 65535") << 64 << 27 << "ListenPort" << "65535" << 16 << 2 << 65535ull;
    // Two steps: 300 fits 16 bits and is then cut to its low byte, 44. In the next row 70000
    // already fails at the first step and leaves 0.
    QTest::newRow("uint16 300 into uint8") << 139 << 75 << "DaliBusNo" << "300" << 22 << 1 << 44ull;
    QTest::newRow("uint16 70000 into uint8") << 78 << 42 << "RtuId" << "70000" << 14 << 1 << 0ull;
    // uint32 and uint64
    QTest::newRow("uint32 top") << 64 << 27 << "ServerIP" << "4294967295" << 22 << 4 << 4294967295ull;
    QTest::newRow("uint32 negative") << 64 << 27 << "ServerIP" << "-1" << 22 << 4 << 0ull;
    // One more than the largest 32-bit number, so it is refused and not wrapped round; that would
    // give 0 as well, but the -1 before it would then give 4294967295.
    QTest::newRow("uint32 too big") << 101 << 50 << "NtpServer" << "4294967296" << 14 << 4 << 0ull;
    QTest::newRow("uint64 top") << 117 << 61 << "Selection" << "18446744073709551615" << 12 << 8
                                << 18446744073709551615ull;
    QTest::newRow("uint64 negative") << 117 << 61 << "Selection" << "-3" << 12 << 8 << 0ull;
    // int read of an unsigned 32-bit field that the device keeps as int32
    QTest::newRow("int32 negative") << 33 << 30 << "TargetTicks" << "-7" << 24 << 4 << 0xFFFFFFF9ull;
    // a signed 32-bit field written unsigned by older files keeps its bits
    QTest::newRow("int32 in its unsigned spelling")
        << 76 << 40 << "StartPulse" << "4294967291" << 28 << 4 << 0xFFFFFFFBull;
    // 4294880896 is 2^32 - 86400, so the field holds -86400, one day before the start of 1970. In
    // the same way 4294967291 in the row before is 2^32 - 5 and holds -5.
    QTest::newRow("date before 1970 in its unsigned spelling")
        << 54 << 18 << "on_date" << "4294880896" << 12 << 4 << 0xFFFEAE80ull;
}

void TestModelKvoFile::readConversions()
{
    QFETCH(int, type);
    QFETCH(int, category);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(int, bytes);
    QFETCH(qulonglong, expected);
    // toLatin1() makes a temporary that lives to the end of the full statement, long enough for
    // element() to use the name.
    std::unique_ptr<BlockLoadData_t> block(
        readBlock(blockHead(type, category, 3000) + element(name.toLatin1().constData(), text)));
    QVERIFY(block);
    qulonglong value = 0;
    // The width picks the reading function, so that neighbouring bytes stay out of the value.
    switch (bytes) {
    case 1: value = FBlockField::readU8(block->fblock, offset); break;
    case 2: value = FBlockField::readU16(block->fblock, offset); break;
    case 4: value = FBlockField::readU32(block->fblock, offset); break;
    default: value = FBlockField::readU64(block->fblock, offset); break;
    }
    QCOMPARE(value, expected);
}

void TestModelKvoFile::legacyRules()
{
    // The analogue register filed under another category loads as one, its value from user0.
    std::unique_ptr<BlockLoadData_t> areg(readBlock(blockHead(42, 11, 5005) + element("user0", "2.5")
                                                    + element("edgetype", "3")));
    QVERIFY(areg);
    // Type 42 given in category 11 ends up in 66, and the offsets below are those of 66: edgetype
    // sits at 16, where category 11 would have it at 14.
    QCOMPARE(areg->blockCategory, 66);
    QCOMPARE(FBlockField::readF32(areg->fblock, 12), 2.5f);
    QCOMPARE(FBlockField::readU8(areg->fblock, 16), quint8(3));
    // With both elements present, value wins over user0.
    std::unique_ptr<BlockLoadData_t> aregBoth(
        readBlock(blockHead(42, 66, 5005) + element("user0", "2.5") + element("value", "7")));
    QCOMPARE(FBlockField::readF32(aregBoth->fblock, 12), 7.0f);

    // Run-time and aging-member blocks are always retentive.
    for (const auto &tc : {qMakePair(79, 43), qMakePair(114, 58)}) {
        // Bit 11 is 0x0800, which the reader adds to the option word, so 1 becomes 0x0801. The
        // block after the loop is of another type and keeps its 1.
        std::unique_ptr<BlockLoadData_t> b(readBlock(blockHead(tc.first, tc.second, 3000) + element("Options", "1")));
        QVERIFY(b);
        QCOMPARE(b->fblock->options, quint16(0x0801));
    }
    std::unique_ptr<BlockLoadData_t> other(readBlock(blockHead(1, 2, 5) + element("Options", "1")));
    QCOMPARE(other->fblock->options, quint16(1));

    // IEC 104 blocks of older documents.
    std::unique_ptr<BlockLoadData_t> old104(readBlock(blockHead(126, 65, 10)));
    // With the three elements absent the reader fills in 2 for GroupCount, 5 for ClientCount and 1
    // for ObjectSetSelection.
    QCOMPARE(FBlockField::readU16(old104->fblock, 26), quint16(2));
    QCOMPARE(FBlockField::readU16(old104->fblock, 28), quint16(5));
    QCOMPARE(FBlockField::readU32(old104->fblock, 30), quint32(1));
    QCOMPARE(FBlockField::readU8(old104->fblock, 18), quint8(0)); // T0 absent: 0 like any other
    // An element that is there but empty or unreadable gives 0; the values filled in above are for
    // absent elements alone.
    std::unique_ptr<BlockLoadData_t> empty104(readBlock(blockHead(126, 65, 10) + element("GroupCount", "")
                                                        + element("ClientCount", "x")
                                                        + element("ObjectSetSelection", "")));
    QCOMPARE(FBlockField::readU16(empty104->fblock, 26), quint16(0));
    QCOMPARE(FBlockField::readU16(empty104->fblock, 28), quint16(0));
    QCOMPARE(FBlockField::readU32(empty104->fblock, 30), quint32(0));

    // Adjustable: present means true, whatever its text.
    for (const QString &text : {QString(), QStringLiteral("false"), QStringLiteral("0")}) {
        std::unique_ptr<BlockLoadData_t> b(readBlock(blockHead(1, 2, 5) + element("Adjustable", text)));
        QVERIFY(b->adjustable);
    }
    std::unique_ptr<BlockLoadData_t> notAdjustable(readBlock(blockHead(1, 2, 5)));
    QVERIFY(!notAdjustable->adjustable);
    QVERIFY(!blockXml(notAdjustable.get()).contains("Adjustable"));

    // The truth table is read after the outputs are numbered, in the categories that save it.
    std::unique_ptr<BlockLoadData_t> custom(readBlock(blockHead(105, 2, 17) + element("tableData", "65535")));
    // The table lies in the slot behind output 0, at byte 16 of the record. It shares the output
    // area, which is why the numbering has to come first.
    QCOMPARE(custom->getOutput(0), quint16(17));
    QCOMPARE(custom->getOutput(1), quint16(65535));
    QVERIFY(blockXml(custom.get()).contains("<tableData>65535</tableData>"));
    // In any other category byte 16 is that category's own parameter, which keeps its value.
    std::unique_ptr<BlockLoadData_t> customWord(
        readBlock(blockHead(105, 3, 17) + element("userb", "44") + element("tableData", "9")));
    // Type 105 filed under category 3, where the word at 16 is userb: it keeps 44 and the 9 is
    // dropped.
    QCOMPARE(FBlockField::readU16(customWord->fblock, 16), quint16(44));
    QVERIFY(!blockXml(customWord.get()).contains("tableData"));
    QVERIFY(blockXml(customWord.get()).contains("<userb>44</userb>"));
    // A category whose record ends before the truth table: nothing is written past it.
    std::unique_ptr<BlockLoadData_t> customFlag(readBlock(blockHead(105, 23, 17) + element("tableData", "9")));
    QVERIFY(customFlag);
    // The truth table would lie at bytes 16 and 17, beyond the 10 bytes of this record.
    QCOMPARE(BlockRecords::recordSize(23), 10);

    // I/O blocks keep their local number in input slot 2.
    std::unique_ptr<BlockLoadData_t> di(readBlock(blockHead(28, 12, 40) + element("LocalBlockNo", "70003")));
    // The local number is cut to 16 bits, 70003 - 65536 = 4467. The slot before it, at byte 6,
    // stays at 0xFFFF, the mark of an unconnected input.
    QCOMPARE(FBlockField::readU16(di->fblock, 8), quint16(4467));
    QCOMPARE(FBlockField::readU16(di->fblock, 6), quint16(0xFFFF));

    // TextOffset is written as the whole option word and never read.
    std::unique_ptr<BlockLoadData_t> sms(readBlock(blockHead(9, 10, 50) + element("Options", "515")
                                                   + element("TextOffset", "7") + element("parseMethod", "2")
                                                   + element("stringRef", "12")));
    // The 7 given as TextOffset leaves no trace: the option word comes from Options, and writing
    // gives TextOffset that same 515.
    QCOMPARE(sms->fblock->options, quint16(515));
    QCOMPARE(FBlockField::readU16(sms->fblock, 10), quint16(2));
    QCOMPARE(FBlockField::readU16(sms->fblock, 12), quint16(12));
    QVERIFY(blockXml(sms.get()).contains("<TextOffset>515</TextOffset>"));
    // Type 10 shares the category with type 9 but not the two parsing words: parseMethod is
    // ignored on reading, its word stays at 0xFFFF and neither name is written.
    std::unique_ptr<BlockLoadData_t> send(readBlock(blockHead(10, 10, 51) + element("parseMethod", "2")));
    QCOMPARE(FBlockField::readU16(send->fblock, 10), quint16(0xFFFF));
    const QByteArray sendXml = blockXml(send.get());
    QVERIFY(sendXml.contains("TextOffset"));
    QVERIFY(!sendXml.contains("parseMethod"));
    QVERIFY(!sendXml.contains("stringRef"));
}

void TestModelKvoFile::textFields()
{
    // Telephone number: 14 characters at most, no terminating zero needed.
    std::unique_ptr<BlockLoadData_t> call(readBlock(blockHead(74, 39, 5) + element("PhoneNumber", "05551234567890")));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(FBlockField::bytes(call->fblock)) + 14, 14),
             QByteArray("05551234567890"));
    QVERIFY(blockXml(call.get()).contains("<PhoneNumber>05551234567890</PhoneNumber>"));
    // The first 14 characters are kept, blanks included, which cuts this number in the middle.
    std::unique_ptr<BlockLoadData_t> longCall(
        readBlock(blockHead(74, 39, 5) + element("PhoneNumber", "+90 555 123 45 67 89")));
    QVERIFY(blockXml(longCall.get()).contains("<PhoneNumber>+90 555 123 45</PhoneNumber>"));
    // Three digits fill bytes 14 to 16, and the zero at byte 17 ends the text when it is written.
    std::unique_ptr<BlockLoadData_t> shortCall(readBlock(blockHead(74, 39, 5) + element("PhoneNumber", "112")));
    QCOMPARE(FBlockField::readU8(shortCall->fblock, 17), quint8(0));
    QVERIFY(blockXml(shortCall.get()).contains("<PhoneNumber>112</PhoneNumber>"));

    // Message body: padded with spaces to 64 bytes, written without them.
    std::unique_ptr<BlockLoadData_t> tx(readBlock(blockHead(109, 54, 5) + element("MessageBody", "AB")));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(FBlockField::bytes(tx->fblock)) + 16, 64),
             QByteArray("AB").append(62, ' '));
    QVERIFY(blockXml(tx.get()).contains("<MessageBody>AB</MessageBody>"));
    // Six characters too many for the field, which takes the first 64.
    const QString seventy = QString(70, QLatin1Char('m'));
    std::unique_ptr<BlockLoadData_t> longTx(readBlock(blockHead(109, 54, 5) + element("MessageBody", seventy)));
    QVERIFY(blockXml(longTx.get()).contains(element("MessageBody", seventy.left(64)).toUtf8()));

    // MQTT client id: the first 64 characters, no terminating zero.
    const QString id = QString(60, QLatin1Char('c')) + QStringLiteral("0123456789");
    // Of the 60 letters and 10 digits the letters and the first 4 digits fit.
    std::unique_ptr<BlockLoadData_t> mqtt(readBlock(blockHead(132, 69, 5) + element("ClientId", id)
                                                    + element("ClientUser", QStringLiteral("ü-user"))));
    QVERIFY(blockXml(mqtt.get()).contains(element("ClientId", id.left(64)).toUtf8()));
    // One byte for the letter, where UTF-8 would take two. The file is UTF-8, so the writer has to
    // convert it back.
    QCOMPARE(FBlockField::readU8(mqtt->fblock, 80), quint8(0xFC)); // Latin-1
    QVERIFY(blockXml(mqtt.get()).contains(element("ClientUser", QStringLiteral("ü-user")).toUtf8()));

    // SNMP communities fill 16 bytes; blanks before the zero padding stay.
    std::unique_ptr<BlockLoadData_t> snmp(readBlock(blockHead(136, 72, 5) + element("ReadCommunity", "public  ")
                                                    + element("WriteCommunity", "0123456789abcdefXYZ")));
    const QByteArray snmpXml = blockXml(snmp.get());
    QVERIFY(snmpXml.contains("<ReadCommunity>public  </ReadCommunity>"));
    // Fills the field with blanks to its end, bytes 12 to 27, and leaves no zero. Such blanks
    // count as padding and are cut, unlike those of the text read above, which zeros follow.
    std::memcpy(FBlockField::bytes(snmp->fblock) + 12, "pub  ", 5);
    std::memset(FBlockField::bytes(snmp->fblock) + 17, ' ', 11);
    QVERIFY(blockXml(snmp.get()).contains("<ReadCommunity>pub</ReadCommunity>"));
    QVERIFY(snmpXml.contains("<WriteCommunity>0123456789abcdef</WriteCommunity>"));
    // The first byte behind the field of WriteCommunity, which starts at 28 and has 16 bytes. It
    // stays 0 although 19 characters were given.
    QCOMPARE(FBlockField::readU8(snmp->fblock, 44), quint8(0));

    // The macro text is one CDATA section; an empty one stays.
    std::unique_ptr<BlockLoadData_t> macro(readBlock(blockHead(100, 48, 5) + "<MacroText><![CDATA[a<b]]></MacroText>"));
    QCOMPARE(macro->blockText, QStringLiteral("a<b"));
    QVERIFY(blockXml(macro.get()).contains("<MacroText><![CDATA[a<b]]></MacroText>"));
    macro->blockText.clear();
    QVERIFY(blockXml(macro.get()).contains("<MacroText><![CDATA[]]></MacroText>"));
    // Other categories neither read nor write the block text.
    std::unique_ptr<BlockLoadData_t> notMacro(readBlock(blockHead(1, 2, 5) + element("MacroText", "x")));
    QVERIFY(notMacro->blockText.isEmpty());
}

void TestModelKvoFile::mqttSessionWord()
{
    // 40000 is 0x9C40, which has the top bit set already. The writer splits the word: the top bit
    // gives CleanSession 1 and the lower 15 bits give 40000 - 32768 = 7232.
    std::unique_ptr<BlockLoadData_t> on(
        readBlock(blockHead(132, 69, 5) + element("KeepAlive", "40000") + element("CleanSession", "1")));
    QCOMPARE(FBlockField::readU16(on->fblock, 208), quint16(40000 | 0x8000));
    const QByteArray xml = blockXml(on.get());
    QVERIFY(xml.contains("<CleanSession>1</CleanSession>"));
    QVERIFY(xml.contains("<KeepAlive>7232</KeepAlive>"));
    QVERIFY(xml.indexOf("CleanSession") < xml.indexOf("KeepAlive"));

    // CleanSession 0 clears the top bit that KeepAlive brings along, even though it stands first
    // in the file, so the reader cannot simply store the two in the order it meets them.
    std::unique_ptr<BlockLoadData_t> off(
        readBlock(blockHead(132, 69, 5) + element("CleanSession", "0") + element("KeepAlive", "40000")));
    QCOMPARE(FBlockField::readU16(off->fblock, 208), quint16(7232));
    std::unique_ptr<BlockLoadData_t> absent(readBlock(blockHead(132, 69, 5) + element("KeepAlive", "60")));
    QCOMPARE(FBlockField::readU16(absent->fblock, 208), quint16(60));
    // 70000 does not fit 16 bits and becomes 0, and CleanSession counts as set for 2 as it does
    // for 1, which leaves the bare top bit.
    std::unique_ptr<BlockLoadData_t> bad(
        readBlock(blockHead(132, 69, 5) + element("KeepAlive", "70000") + element("CleanSession", "2")));
    QCOMPARE(FBlockField::readU16(bad->fblock, 208), quint16(0x8000));
}

void TestModelKvoFile::freshTextFieldsSaveAndLoad()
{
    // New records hold zero text fields; the file carries them as empty texts.
    Diagram d(new ProjectData);
    d->scene = new SceneLoadData_t;
    // Four blocks with text fields that are left at zero bytes: a message body, the MQTT client
    // texts, a telephone number and the two SNMP communities.
    d->blocks.append(makeBlock(54, 109, 1));
    d->blocks.append(makeBlock(69, 132, 3000));
    d->blocks.append(makeBlock(39, 74, 5));
    d->blocks.append(makeBlock(72, 136, 6));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(KvoFileProcessor::saveFileData(QStringLiteral("fresh.kvo"), d.get(), &buffer));
    // XML has no way to carry a zero byte, so a field written at its full length would give a file
    // that cannot be read.
    QVERIFY(!bytes.contains('\0'));
    QVERIFY(bytes.contains("<MessageBody></MessageBody>"));
    Diagram back(KvoFileProcessor::loadFileData(bytes));
    QVERIFY(back);
    QCOMPARE(back->blocks.size(), 4);
    // Block 0 is left out because its message body is padded with blanks on reading, while the
    // fresh record has zeros there. The other three come back the same.
    for (int i = 1; i < 4; ++i)
        QCOMPARE(recordBytes(back->blocks.at(i)), recordBytes(d->blocks.at(i)));
}

void TestModelKvoFile::blankTextsSurviveSaves_data()
{
    // Texts that a reader could drop as mere layout between elements. An XML parser also turns a
    // raw CR or CR LF into a line feed, so a carriage return has to be written as a character
    // reference.
    QTest::addColumn<QString>("blank");
    QTest::newRow("one blank") << QStringLiteral(" ");
    QTest::newRow("blanks and a tab") << QStringLiteral(" \t ");
    QTest::newRow("a line end") << QStringLiteral("\n");
    QTest::newRow("a carriage return") << QStringLiteral("\r");
    QTest::newRow("CR LF") << QStringLiteral("\r\n");
}

// Every text the writer writes reads back as written, white space only included,
// so the first and the second save of a diagram are the same.
void TestModelKvoFile::blankTextsSurviveSaves()
{
    QFETCH(QString, blank);
    // Takes the golden diagram for its text, group and connector, then puts the blank text into
    // fields of several kinds of item at once.
    Diagram d = goldenDiagram();
    BlockLoadData_t *block = d->blocks.first();
    block->customBlockName = blank;
    block->notes = blank;
    block->lineDescription = blank;
    BlockLoadData_t *macro = makeBlock(48, 100, 30);
    macro->blockText = blank;
    d->blocks.append(macro);
    TextItemLoadData_t *text = d->textItems.first();
    text->itemText = blank;
    text->textColor = blank;
    text->svgElement = blank;
    d->groupRects.first()->headerText = blank;
    d->groupRects.first()->color = blank;
    // A connection's name is an attribute, where XML turns a raw tab or line end into a blank, so
    // these need a character reference as well.
    d->libConnectors.first()->connectionNames[0] = blank;
    // Returns what was written without looking at the result of the save; a failed save shows in
    // the comparisons that follow.
    const auto save = [](ProjectData *diagram) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        KvoFileProcessor::saveFileData(QStringLiteral("blank.kvo"), diagram, &buffer);
        return bytes;
    };
    const QByteArray once = save(d.get());
    // Inside an element the carriage return alone becomes a reference; blanks, tabs and line feeds
    // stay as they are.
    const QString written = QString(blank).replace(QLatin1Char('\r'), QLatin1String("&#13;"));
    QVERIFY(once.contains(("<customBlockName>" + written + "</customBlockName>").toUtf8()));
    Diagram back(KvoFileProcessor::loadFileData(once));
    QVERIFY(back);
    QCOMPARE(back->blocks.first()->customBlockName, blank);
    QCOMPARE(back->blocks.first()->notes, blank);
    QCOMPARE(back->blocks.first()->lineDescription, blank);
    QCOMPARE(back->blocks.last()->blockText, blank);
    QCOMPARE(back->textItems.first()->itemText, blank);
    QCOMPARE(back->textItems.first()->textColor, blank);
    QCOMPARE(back->textItems.first()->svgElement, blank);
    QCOMPARE(back->groupRects.first()->headerText, blank);
    QCOMPARE(back->groupRects.first()->color, blank);
    QCOMPARE(back->libConnectors.first()->connectionNames.first(), blank);
    // The loaded diagram has to give the very bytes it was read from, or a file would change from
    // save to save without an edit.
    QCOMPARE(save(back.get()), once);
}

void TestModelKvoFile::itemNameIsWrittenAsRead_data()
{
    QTest::addColumn<QString>("customBlockName");
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QByteArray>("written");
    // A null named means that the block is not renamed after reading, which is not the same as an
    // empty string. The block's own name wins over the item name of the file, and a name given
    // later shows in ItemName too.
    QTest::newRow("unnamed") << "" << "" << QString() << QByteArray("<ItemName></ItemName>");
    QTest::newRow("named in the item name only") << "" << "Old" << QString() << QByteArray("<ItemName>Old</ItemName>");
    QTest::newRow("both names") << "New" << "Old" << QString() << QByteArray("<ItemName>New</ItemName>");
    QTest::newRow("unnamed, then named") << "" << "" << "Pump" << QByteArray("<ItemName>Pump</ItemName>");
}

// A block read without a name is written without one; ItemName holds the block's name,
// else what the file held there.
void TestModelKvoFile::itemNameIsWrittenAsRead()
{
    QFETCH(QString, customBlockName);
    QFETCH(QString, itemName);
    QFETCH(QString, named);
    QFETCH(QByteArray, written);
    std::unique_ptr<BlockLoadData_t> block(readBlock(blockHead(1, 2, 17) + element("customBlockName", customBlockName)
                                                     + element("ItemName", itemName)));
    QVERIFY(block);
    if (!named.isNull())
        block->customBlockName = named;
    const QByteArray xml = blockXml(block.get());
    QVERIFY2(xml.contains(written), xml.constData());
    const QByteArray ownName = "<customBlockName>" + (named.isNull() ? customBlockName : named).toUtf8() + "</customBlockName>";
    // For a block without a name the short form of an empty element is accepted as well.
    QVERIFY2(xml.contains(ownName) || (customBlockName.isEmpty() && named.isNull() && xml.contains("<customBlockName/>")),
             xml.constData());
}

void TestModelKvoFile::blockHeadAndTail()
{
    // Positions stand before the type and the number here, so the reader has to find elements by
    // name and not by place. Positions lose their fraction towards zero: 120.9 gives 120, and -3.7
    // gives -3, not -4.
    std::unique_ptr<BlockLoadData_t> notGate(readBlock(
        element("ItemPosY", "-3.7") + element("BlockCategory", "2") + element("ItemPosX", "120.9")
        + element("BlockType", "1") + element("FunctionNo", "17") + element("ItemName", "  My   gate ")
        + element("customBlockName", " My gate ") + element("CcInputs", "5;;7;") + element("ContactCoilType", "7")));
    QVERIFY(notGate);
    QCOMPARE(notGate->blockNo(), 17);
    QCOMPARE(notGate->blockType(), 1);
    QCOMPARE(notGate->getOutput(0), quint16(17));
    QCOMPARE(notGate->getInput(0), quint16(0xFFFF));
    QCOMPARE(notGate->itemPosX, 120);
    QCOMPARE(notGate->itemPosY, -3);
    // The item name has its blanks trimmed and collapsed, while customBlockName is taken as it
    // stands.
    QCOMPARE(notGate->itemName, QStringLiteral("My gate"));
    QCOMPARE(notGate->customBlockName, QStringLiteral(" My gate "));
    // Empty parts between the semicolons are skipped, so 5;;7; gives two numbers. A part that is
    // not a number is not skipped but counts as 0, as a;3 shows below.
    QCOMPARE(notGate->ccInputs, QList<qint32>({5, 7}));
    // The 7 is out of range and falls back to 0, as the -2 does below; roundTripEveryCategory()
    // carries a 3 through.
    QCOMPARE(notGate->contactCoilType, 0);
    // An absent element gives -1, whereas the empty one in the next block gives 0.
    QCOMPARE(notGate->ccBlockNumber, -1);
    QCOMPARE(notGate->outputType, 0);
    QCOMPARE(notGate->localBlockNo, 0);
    QVERIFY(blockXml(notGate.get()).contains("<CcInputs>5;7;</CcInputs>"));

    std::unique_ptr<BlockLoadData_t> negative(readBlock(blockHead(1, 2, 70000) + element("ContactCoilType", "-2")
                                                        + element("CcBlock_number", "")
                                                        + element("CcInputs", "a;3")));
    // The number is kept in 16 bits, and 70000 - 65536 = 4464.
    QCOMPARE(negative->blockNo(), 4464);
    QCOMPARE(negative->contactCoilType, 0);
    QCOMPARE(negative->ccBlockNumber, 0);
    QCOMPARE(negative->ccInputs, QList<qint32>({0, 3}));
    negative->ccInputs.clear();
    QVERIFY(blockXml(negative.get()).contains("<CcInputs></CcInputs>"));

    // Three outputs numbered from the block number.
    std::unique_ptr<BlockLoadData_t> counter(readBlock(blockHead(33, 30, 3000)));
    // The XML gave the head alone; the reader works the output numbers out from FunctionNo and the
    // gate type.
    QCOMPARE(counter->getOutput(0), quint16(3000));
    QCOMPARE(counter->getOutput(1), quint16(3001));
    QCOMPARE(counter->getOutput(2), quint16(3002));

    // The option word is written whole.
    std::unique_ptr<BlockLoadData_t> rt(readBlock(blockHead(79, 43, 3000) + element("Options", "512")));
    // The reader adds bit 11 for this type, 512 + 2048 = 2560, and that sum goes into the file.
    QCOMPARE(rt->fblock->options, quint16(2560));
    QVERIFY(blockXml(rt.get()).contains("<Options>2560</Options>"));
}

void TestModelKvoFile::analogueSettings()
{
    // Alfa is what makes the reader take the settings at all. MeanSize is absent and keeps its
    // default of 128, the 300 leaves 300 - 256 = 44 in a byte and the -1 leaves 255.
    std::unique_ptr<BlockLoadData_t> a(readBlock(blockHead(30, 12, 5000) + element("ainConfig.Alfa", "0.25")
                                                 + element("ainConfig.Offset", "300")
                                                 + element("ainConfig.Options", "-1")));
    QCOMPARE(a->ainConfig.alfa, 0.25f);
    QCOMPARE(a->ainConfig.meanSize, quint16(128));
    QCOMPARE(a->ainConfig.offset, quint8(44));
    QCOMPARE(a->ainConfig.options, quint8(255));
    QVERIFY(blockXml(a.get()).contains("<ainConfig.Alfa>0.25</ainConfig.Alfa>"));

    // 40000 is refused and gives 0, not the default of 128, since the element is there.
    std::unique_ptr<BlockLoadData_t> big(readBlock(blockHead(30, 12, 5000) + element("ainConfig.Alfa", "0.5")
                                                   + element("ainConfig.MeanSize", "40000")));
    QCOMPARE(big->ainConfig.meanSize, quint16(0));

    // Without Alfa the 9 is ignored and each setting has its default. An alfa of 0 also keeps the
    // writer from emitting the group, so the next load arrives at the same defaults.
    std::unique_ptr<BlockLoadData_t> none(readBlock(blockHead(30, 12, 5000) + element("ainConfig.MeanSize", "9")));
    QCOMPARE(none->ainConfig.alfa, 0.0f);
    QCOMPARE(none->ainConfig.meanSize, quint16(128));
    QCOMPARE(none->ainConfig.offset, quint8(0));
    QCOMPARE(none->ainConfig.options, quint8(0));
    QVERIFY(!blockXml(none.get()).contains("ainConfig"));

    // A gate that is no analogue input ignores the settings on reading, and the writer leaves them
    // out even if alfa is set in memory.
    std::unique_ptr<BlockLoadData_t> notInput(readBlock(blockHead(5, 2, 5) + element("ainConfig.Alfa", "0.5")
                                                        + element("ainConfig.MeanSize", "9")));
    QCOMPARE(notInput->ainConfig.alfa, 0.0f);
    QCOMPARE(notInput->ainConfig.meanSize, quint16(128));
    notInput->ainConfig.alfa = 0.5f;
    QVERIFY(!blockXml(notInput.get()).contains("ainConfig"));
}

void TestModelKvoFile::blocksThatAreNotMade()
{
    // Unknown gate type: no block, no box.
    QVERIFY(!readBlock(blockHead(200, 2, 5)));
    QVERIFY(UserPrompt::recorded().isEmpty());

    // Category without layout: a box and no block.
    QVERIFY(!readBlock(blockHead(28, 5, 12)));
    // Type 28 itself is known, as its blocks in category 12 show; it is category 5 that has no
    // record layout to fill.
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().at(0).text, QStringLiteral("IO Error on block :12 . Undefined category :5"));
    QVERIFY(UserPrompt::recorded().at(0).title.isEmpty());
    UserPrompt::clearRecorded();
    // Without a BlockCategory element the category reads as 0, which has no layout either.
    QVERIFY(!readBlock(element("BlockType", "1") + element("FunctionNo", "3")));
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().at(0).text, QStringLiteral("IO Error on block :3 . Undefined category :0"));
    UserPrompt::clearRecorded();

    // A layout without parameters: the box, and the block is loaded.
    std::unique_ptr<BlockLoadData_t> ladderOr(readBlock(blockHead(133, 70, 12)));
    // A box about the category does not mean that the block is gone. messagesOfWorkerThreads() has
    // both cases side by side.
    QVERIFY(ladderOr);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().at(0).text, QStringLiteral("IO Error on block :12 . Undefined category :70"));
}

void TestModelKvoFile::messagesOfWorkerThreads()
{
    // Two blocks that cause a message each: number 12 is loaded all the same and number 14 is not,
    // so one block and two messages are expected.
    const QByteArray diagram = "<DiagramFile><ItemList><Item><ItemType>BaseItem</ItemType>" + blockHead(133, 70, 12).toUtf8()
                               + "</Item><Item><ItemType>BaseItem</ItemType>" + blockHead(28, 5, 14).toUtf8()
                               + "</Item></ItemList></DiagramFile>";
    // Collected: nothing is shown, not even later.
    KvoFileProcessor::LoadMessages messages;
    Diagram collected;
    // Joined at once, so the lambda's references to local variables stay valid and the results are
    // complete before they are looked at.
    std::thread([&] { collected.reset(KvoFileProcessor::loadFileData(diagram, nullptr, QStringLiteral("a.kvo"), &messages)); })
        .join();
    // Delivers whatever the worker may have queued for this thread, so an empty record after it
    // means that nothing was queued.
    QCoreApplication::processEvents();
    QVERIFY(UserPrompt::recorded().isEmpty());
    QCOMPARE(collected->blocks.size(), 1);
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(0).diagram, QStringLiteral("a.kvo"));
    QCOMPARE(messages.at(0).blockNo, 12);
    QCOMPARE(messages.at(1).category, 5);
    // Makes a single box of the whole list: a line for each message, with the diagram's name in
    // front.
    KvoFileProcessor::showLoadMessages(messages);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().at(0).text, QStringLiteral("a.kvo: IO Error on block :12 . Undefined category :70\n"
                                                               "a.kvo: IO Error on block :14 . Undefined category :5"));
    UserPrompt::clearRecorded();

    // Not collected: each message is shown by the GUI thread, not by the worker.
    Diagram handedOver;
    // Without a list the messages travel to this thread through its event loop. They are not there
    // right after the join and appear once the events are processed, one box each and with no file
    // name.
    std::thread([&] { handedOver.reset(KvoFileProcessor::loadFileData(diagram)); }).join();
    QVERIFY(UserPrompt::recorded().isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(UserPrompt::recorded().size(), 2);
    QCOMPARE(UserPrompt::recorded().at(1).text, QStringLiteral("IO Error on block :14 . Undefined category :5"));
}

// ---------------------------------------------------------------------------

void TestModelKvoFile::malformedXml()
{
    QString error;
    // ItemList is not closed, and the error text has to name the line.
    QVERIFY(!KvoFileProcessor::loadFileData("<DiagramFile><ItemList></DiagramFile>", &error));
    QVERIFY(error.contains(QLatin1String("line 1")));
    // No bytes at all count as malformed too, and the pointer for the error text may be left out.
    QVERIFY(!KvoFileProcessor::loadFileData(QByteArray()));
    // A zero byte does not end the document: what follows it still counts.
    QVERIFY(!KvoFileProcessor::loadFileData(QByteArray("<DiagramFile/>\n", 15) + '\0' + QByteArray("<x/>")));
    QVERIFY(UserPrompt::recorded().isEmpty());
}

void TestModelKvoFile::documentStructure()
{
    Diagram d(KvoFileProcessor::loadFileData(readAll(fixture(QStringLiteral("structure.kvo")))));
    QVERIFY(d);
    QVERIFY(d->scene);
    QCOMPARE(d->scene->sceneRectWidth, 1200);
    // Taken as given: the reader does not correct a negative height.
    QCOMPARE(d->scene->sceneRectHeight, -3);
    QCOMPARE(d->scene->itemCount, 40);
    QCOMPARE(d->deviceCodes, QList<int>({5, 1003}));
    QCOMPARE(d->arrows.size(), 1); // " Arrow " counts, "arrow" does not
    QCOMPARE(d->arrows.at(0)->startItemNo, 5);
    QCOMPARE(d->blocks.size(), 1); // the unknown gate type is kept aside
    QCOMPARE(d->keptItems.size(), 3); // with "arrow" and the item without a type
    QCOMPARE(d->lineLabels.size(), 1);
    QCOMPARE(d->blockPacks.size(), 1);

    // The name of the root element is not looked at. A device count of 1.9 becomes 1, so
    // DeviceModel1 is left unread, and the missing height reads as 0.
    Diagram empty(KvoFileProcessor::loadFileData(
        "<Anything><Scene><SceneRectWidth>800</SceneRectWidth></Scene>"
        "<DevicesInfo><NumberOfDevices>1.9</NumberOfDevices><DeviceModel0>7</DeviceModel0>"
        "<DeviceModel1>8</DeviceModel1></DevicesInfo></Anything>"));
    QVERIFY(empty);
    QVERIFY(empty->blocks.isEmpty());
    QCOMPARE(empty->scene->sceneRectWidth, 800);
    QCOMPARE(empty->scene->sceneRectHeight, 0);
    QCOMPARE(empty->deviceCodes, QList<int>({7}));

    Diagram bare(KvoFileProcessor::loadFileData("<DiagramFile/>"));
    // A document without a Scene element still gets a scene, so code that works on a loaded
    // diagram finds one here too.
    QVERIFY(bare && bare->scene);
    QVERIFY(bare->deviceCodes.isEmpty());
    QCOMPARE(bare->scene->itemCount, 0);
    QCOMPARE(KvoFileProcessor::deviceDataFromXML(QDomElement()), QList<int>());

    // A damaged device count is bounded.
    Diagram damaged(KvoFileProcessor::loadFileData(
        "<DiagramFile><DevicesInfo><NumberOfDevices>2e9</NumberOfDevices><DeviceModel0>3</DeviceModel0>"
        "</DevicesInfo></DiagramFile>"));
    QVERIFY(damaged);
    // 2e9 is understood as a number and cut down to 65535. The list then has that many entries,
    // although the file names a model for the first one alone.
    QCOMPARE(damaged->deviceCodes.size(), 65535);
    QCOMPARE(damaged->deviceCodes.first(), 3);
}

// What the reader cannot make (a block of a type the catalogue lacks or of a category
// without layout, an item of a kind it does not read) is kept as the file gives it and
// written back with every element, text and attribute, through both writers.
void TestModelKvoFile::itemsNotMadeAreKept()
{
    // Four items: a block of an unknown type, one of a category without layout, an item of an
    // unknown kind, and a gate of type 5 that is loaded as usual. The first also has a child with
    // attributes in the middle of its known elements.
    const QByteArray given = "<DiagramFile><ItemList>"
                             "<Item><ItemType>BaseItem</ItemType><BlockType>200</BlockType>"
                             "<BlockCategory>2</BlockCategory><Newer mode=\"fast\" level=\"2\"/>"
                             "<FunctionNo>65613</FunctionNo><ItemPosX>120.9</ItemPosX><ItemPosY>40</ItemPosY>"
                             "<Notes>a &amp; b</Notes></Item>"
                             "<Item><ItemType>BaseItem</ItemType><BlockType>1</BlockType>"
                             "<BlockCategory>5</BlockCategory><FunctionNo>14</FunctionNo></Item>"
                             "<Item><ItemType>Gauge</ItemType><Range low=\"0\">100</Range></Item>"
                             "<Item><ItemType>BaseItem</ItemType><BlockType>5</BlockType>"
                             "<BlockCategory>2</BlockCategory><FunctionNo>10</FunctionNo></Item>"
                             "</ItemList></DiagramFile>";
    Diagram d(KvoFileProcessor::loadFileData(given));
    QVERIFY(d);
    QCOMPARE(d->blocks.size(), 1);
    QCOMPARE(d->keptItems.size(), 3);
    // A kept block offers its number, type, category and position beside its raw elements. They
    // follow the rules for blocks that are made: 65613 - 65536 = 77, and 120.9 becomes 120.
    const KeptItemLoadData_t *unknown = d->keptItems.at(0);
    QVERIFY(unknown->isBlock());
    QCOMPARE(unknown->blockNo, 77); // the low 16 bits, as a block number
    QCOMPARE(unknown->blockType, 200);
    QCOMPARE(QPoint(unknown->itemPosX, unknown->itemPosY), QPoint(120, 40));
    QCOMPARE(d->keptItems.at(1)->blockNo, 14);
    QCOMPARE(d->keptItems.at(1)->category, 5);
    QVERIFY(!d->keptItems.at(2)->isBlock());
    UserPrompt::clearRecorded(); // the box of category 5

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.kvo"));
    // Without a device the file itself is written, and with one the bytes go to the device. Both
    // ways have to give the same result.
    QVERIFY(KvoFileProcessor::saveFileData(path, d.get()));
    QByteArray viaDevice;
    QBuffer buffer(&viaDevice);
    QVERIFY(KvoFileProcessor::saveFileData(path, d.get(), &buffer));
    QCOMPARE(readAll(path), viaDevice);
    const QByteArray written = readAll(path);
    QVERIFY(written.contains("<Newer mode=\"fast\" level=\"2\"/>"));
    QVERIFY(written.contains("<Range low=\"0\">100</Range>"));
    QVERIFY(written.contains("<Notes>a &amp; b</Notes>"));
    // The one block that was made and the three kept items.
    QVERIFY(written.contains("<ItemCount>4</ItemCount>"));
    Diagram back(KvoFileProcessor::loadFileData(written));
    QVERIFY(back);
    QCOMPARE(back->keptItems.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QList<KeptItemLoadData_t::Element> &was = d->keptItems.at(i)->elements;
        const QList<KeptItemLoadData_t::Element> &is = back->keptItems.at(i)->elements;
        QCOMPARE(is.size(), was.size());
        // Compared by position, so the order of the elements counts as well.
        for (int e = 0; e < was.size(); ++e) {
            QCOMPARE(is.at(e).name, was.at(e).name);
            QCOMPARE(is.at(e).text, was.at(e).text);
            QCOMPARE(is.at(e).attributes, was.at(e).attributes);
        }
    }
}

// Every element of a document, a line each: its path with its attributes in their
// order, and its text where it has one (the blanks between elements are no text).
static QStringList elementLines(const QByteArray &document)
{
    // Gives two documents the same list if they differ in nothing but indentation and line ends,
    // which lets a saved file be compared with the one it came from.
    QXmlStreamReader xml(document);
    QStringList lines;
    QStringList path;
    QString text;
    // Called before a start tag is added to the path and before an end tag is taken off it, so a
    // text is listed under the element it stands in. With x inside Deep and tail behind Deep
    // inside Mystery, x goes to Mystery/Deep and tail to Mystery.
    const auto textLine = [&] {
        if (!text.trimmed().isEmpty())
            lines.append(path.join(QLatin1Char('/')) + QStringLiteral(" = ") + text);
        text.clear();
    };
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            textLine();
            path.append(xml.qualifiedName().toString());
            QStringList attributes;
            // Not sorted, because the order of the attributes is part of what is compared.
            for (const QXmlStreamAttribute &a : xml.attributes())
                attributes.append(a.qualifiedName() + QLatin1Char('=') + a.value());
            lines.append(path.join(QLatin1Char('/')) + QStringLiteral(" [") + attributes.join(QLatin1Char(' '))
                         + QLatin1Char(']'));
            break;
        }
        // Added up because the reader may hand out one text in several pieces.
        case QXmlStreamReader::Characters: text += xml.text(); break;
        case QXmlStreamReader::EndElement:
            textLine();
            path.removeLast();
            break;
        default: break;
        }
    }
    // Makes a broken document differ from a whole one instead of merely ending the list early.
    if (xml.hasError())
        lines.append(QStringLiteral("error: ") + xml.errorString());
    return lines;
}

// A file as this version writes it, with elements it does not read put in: in the
// document, in a block, in a link, in the item list and in the scene; an item of a kind
// and a block of a type it does not know, with nested elements; attributes in no
// sorted order.
static QByteArray fileWithElementsNotRead()
{
    QByteArray given = readAll(fixture(QStringLiteral("golden.kvo")));
    // Inserts behind the first occurrence at or after from. A marker that is not found inserts
    // nothing; everyElementIsWrittenBack() looks for one of the inserted elements before it goes
    // on.
    const auto putAfter = [&given](const QByteArray &at, const QByteArray &what, int from = 0) {
        const int i = given.indexOf(at, from);
        if (i >= 0)
            given.insert(i + at.size(), what);
    };
    // The attributes kind, zeta and alpha stand in no sorted order and the child Pin occurs twice,
    // so sorting the first or merging the second would show.
    putAfter("<DiagramVersion>18.0.04</DiagramVersion>\n",
             "    <Future kind=\"a\" zeta=\"z\" alpha=\"1\"><Pin n=\"1\" m=\"2\">a</Pin><Pin n=\"2\">b</Pin></Future>\n");
    // The first such marker belongs to the first block of the file. The child, with an element and
    // a loose text inside it, lands before the elements that the reader knows.
    putAfter("<ItemType>BaseItem</ItemType>\n",
             "            <Mystery b=\"2\" a=\"1\"><Deep>x</Deep>tail</Mystery>\n");
    putAfter("<LineDescription>#Motor</LineDescription>\n", "            <Unit>rpm</Unit>\n");
    putAfter("<segment orientation=\"horizontal\" length=\"15.5\"/>\n",
             "            <Bend at=\"2\" by=\"1\"/>\n");
    // Items stand in the order the writer gives their kinds: the blocks it does not know
    // after those it knows.
    putAfter("</Item>\n", "        <Item>\n            <ItemType>Gauge</ItemType>\n            <Future><Pin n=\"1\">a</Pin></Future>\n"
             "        </Item>\n        <Item>\n            <ItemType>BaseItem</ItemType>\n"
             "            <BlockType>200</BlockType>\n            <BlockCategory>2</BlockCategory>\n"
             "            <FunctionNo>77</FunctionNo>\n            <Setting><Range low=\"0\" high=\"9\">5</Range></Setting>\n"
             "        </Item>\n",
             given.lastIndexOf("</Item>", given.indexOf("<ItemType>LibraryIOConnector</ItemType>")));
    // The marker takes in the four blanks before the end tag of the item list, so four more blanks
    // bring Note to the depth of an item. The search starts at the end tag of the last item.
    putAfter("</Item>\n    ", "    <Note c=\"3\" a=\"1\">loose</Note>\n    ", given.lastIndexOf("</Item>"));
    putAfter("<ItemCount>12</ItemCount>\n", "        <Zoom>2</Zoom>\n");
    // Has to follow the insertion of Zoom, whose marker still holds the 12. Two items were added
    // and the writer counts kept items, so 14 is what the saved file will say.
    given.replace("<ItemCount>12</ItemCount>", "<ItemCount>14</ItemCount>");
    putAfter("</Scene>\n", "    <Trailer/>\n");
    return given;
}

// Loading keeps every element a file holds, as read, and a save writes it back where it
// stood: elements nested, attributes in their order, texts. The reader that refuses CR
// LF line ends hands the file to the DOM reader, whose attribute maps have no order.
void TestModelKvoFile::everyElementIsWrittenBack_data()
{
    // Both rows have to end in the same elements; what differs is the reader that takes the file.
    QTest::addColumn<bool>("crLf");
    QTest::newRow("as written here") << false;
    QTest::newRow("CR LF line ends") << true;
}

void TestModelKvoFile::everyElementIsWrittenBack()
{
    QFETCH(bool, crLf);
    QByteArray given = fileWithElementsNotRead();
    if (crLf)
        given.replace("\n", "\r\n");
    // Makes sure that an insertion found its marker and that the list shows attributes in their
    // order, before anything is loaded.
    QVERIFY(elementLines(given).contains(QStringLiteral("DiagramFile/Future/Pin [n=1 m=2]")));
    Diagram d(KvoFileProcessor::loadFileData(given));
    QVERIFY(d);
    // The Gauge and the block of type 200. The other inserted elements are no items and are kept
    // with the part of the document where they stood.
    QCOMPARE(d->keptItems.size(), 2);
    UserPrompt::clearRecorded();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.kvo"));
    QVERIFY(KvoFileProcessor::saveFileData(path, d.get()));
    const QByteArray saved = readAll(path);
    // Elements are compared instead of bytes, because the given file may have CR LF line ends and
    // the saved one has the writer's own.
    QCOMPARE(elementLines(saved), elementLines(given));

    // Read again, it saves to the same bytes.
    Diagram back(KvoFileProcessor::loadFileData(saved));
    QVERIFY(back);
    // From here on bytes can be compared, as both files come from the writer.
    QVERIFY(KvoFileProcessor::saveFileData(path, back.get()));
    QCOMPARE(readAll(path), saved);
    // The bytes, for the run under other hash seeds.
    qInfo("saved %s %s", QTest::currentDataTag(),
          QCryptographicHash::hash(saved, QCryptographicHash::Sha1).toHex().constData());
}

// One file saves to the same bytes in every session, whatever the hash seed.
void TestModelKvoFile::keptElementsSaveAlikeUnderEveryHashSeed()
{
    // Qt takes the seed of its hashes from this variable, so a run that has it set was given its
    // seed from outside, as the child runs below are.
    if (qEnvironmentVariableIsSet("QT_HASH_SEED"))
        QSKIP("run by this test under a seed of its own");
    static const QRegularExpression savedLine(QStringLiteral("saved (.+) ([0-9a-f]{40})"));
    QMap<QString, QString> first;
    for (const char *seed : {"1", "2", "5"}) {
        // The seed holds for the life of a process, so each one needs a process of its own: this
        // same test program, asked for a single test function.
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_HASH_SEED"), QLatin1String(seed));
        run.setProcessEnvironment(environment);
        // Joins the two output channels, so the search below finds the hash lines whichever of
        // them they went to.
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("everyElementIsWrittenBack")});
        // Allows a child two minutes, after which a hang turns into a failure.
        QVERIFY(run.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(run.readAll());
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                 qPrintable(QStringLiteral("seed %1:\n%2").arg(QLatin1String(seed), output)));
        QMap<QString, QString> found;
        for (auto it = savedLine.globalMatch(output); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            found.insert(match.captured(1), match.captured(2));
        }
        // One hash for each row of the child's test. Without this check a child that printed
        // nothing would compare as equal to another that printed nothing.
        QCOMPARE(found.size(), 2);
        // The first seed sets the reference, and the later ones are compared with it row by row.
        if (first.isEmpty())
            first = found;
        QCOMPARE(found, first);
    }
}

// What this version writes it reads whole: nothing of such a file is kept beside what
// it reads (else each save would write it twice), for every type of the catalogue.
void TestModelKvoFile::fileOfThisVersionKeepsNothingBeside()
{
    // Starts from the golden diagram for its label, connector, text and group. Then come a block
    // for each gate of the catalogue whose category has an input and output count, a pack, and two
    // links that touch the pack.
    Diagram d = goldenDiagram();
    int number = 100;
    for (const GenericGateData *gate : *GateConfigReader::instance()->getAllAvailableGates()) {
        quint8 in = 0;
        quint8 out = 0;
        if (gate->category < 0 || !BlockRecords::getBlockIOCount(gate->category, in, out))
            continue;
        BlockLoadData_t *block = makeBlock(gate->category, gate->fbdType, number);
        // The writer leaves the analogue settings out while alfa is 0, so a value is needed to get
        // them into the file. Blocks that are no analogue inputs ignore it.
        block->ainConfig.alfa = 0.5f;
        block->blockText = QStringLiteral("text");
        d->blocks.append(block);
        // Ten apart, which leaves room for the further outputs of a block.
        number += 10;
    }
    // With an empty catalogue the test would pass on the golden blocks alone.
    QVERIFY(d->blocks.size() > 100);
    BlockLoadData_t *pack = makeBlock(37, 32800, 35000);
    pack->subRoutineName = QStringLiteral("pump.skvo");
    d->blockPacks.append(pack);
    // Links at packs, their connections named and unreadable.
    for (const qint32 connection : {3, qint32(ArrowLoadData_t::UnreadableConnection)}) {
        // One link has connection 3 at both ends. The other has its connections marked as
        // unreadable, for which the stored texts are written instead; two texts stand for an
        // element that was given twice.
        auto *arrow = new ArrowLoadData_t;
        arrow->startItemNo = 100;
        arrow->endItemNo = 35000;
        arrow->startSubBlockNo = 35000;
        arrow->startSubConnection = connection;
        arrow->startSubConnectionTexts = QStringList{QStringLiteral("one"), QStringLiteral("two")};
        arrow->endSubBlockNo = 35000;
        arrow->endSubConnection = connection;
        arrow->endSubConnectionTexts = QStringList{QStringLiteral("9")};
        d->arrows.append(arrow);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(KvoFileProcessor::saveFileData(QStringLiteral("all.kvo"), d.get(), &buffer));
    Diagram back(KvoFileProcessor::loadFileData(bytes));
    QVERIFY(back);
    QCOMPARE(back->blocks.size(), d->blocks.size());
    QCOMPARE(back->keptItems.size(), 0);
    QCOMPARE(back->keptRootElements.size(), 0);
    QCOMPARE(back->keptListElements.size(), 0);
    QCOMPARE(back->scene->keptElements.size(), 0);
    // A failure names the block, its type and the first element left over, which is the one that
    // the writer emits and the reader does not take.
    for (const BlockLoadData_t *block : qAsConst(back->blocks))
        if (!block->keptElements.isEmpty())
            QFAIL(qPrintable(QStringLiteral("block %1 of type %2 keeps %3")
                                 .arg(block->blockNo())
                                 .arg(block->blockType())
                                 .arg(block->keptElements.first().name)));
    QCOMPARE(back->blockPacks.size(), 1);
    QVERIFY(back->blockPacks.first()->keptElements.isEmpty());
    for (const ArrowLoadData_t *arrow : qAsConst(back->arrows))
        QVERIFY(arrow->keptElements.isEmpty());
    for (const LibIOConnectorLoadData_t *connector : qAsConst(back->libConnectors))
        QVERIFY(connector->keptElements.isEmpty());
    for (const LLabelLoadData_t *label : qAsConst(back->lineLabels))
        QVERIFY(label->keptElements.isEmpty());
    for (const TextItemLoadData_t *text : qAsConst(back->textItems))
        QVERIFY(text->keptElements.isEmpty());
    for (const BlockGroupRectLoadData_t *group : qAsConst(back->groupRects))
        QVERIFY(group->keptElements.isEmpty());
}

void TestModelKvoFile::subroutineRule()
{
    QTemporaryDir dir;
    const QString skvo = dir.filePath(QStringLiteral("pack.skvo"));
    {
        // The inner scope closes the file, so its content is on disk before the save is tried.
        QFile old(skvo);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    Diagram d(new ProjectData);
    d->scene = new SceneLoadData_t;
    d->blocks.append(makeBlock(2, 1, 1));
    // An I/O block of category 12 is what a sub-routine file does not accept. One such block fails
    // the whole save.
    d->blocks.append(makeBlock(12, 28, 2));
    d->isSaved = false;
    QVERIFY(!KvoFileProcessor::saveFileData(skvo, d.get()));
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().at(0).text, QStringLiteral("Save Error. Error Code: 14"));
    // The save is refused before the file is touched, and the diagram still counts as unsaved.
    QCOMPARE(readAll(skvo), QByteArray("old content"));
    QVERIFY(!d->isSaved);
    UserPrompt::clearRecorded();

    // The same diagram passes under the name of a page, so the rule hangs on the name of the file.
    QVERIFY(KvoFileProcessor::saveFileData(dir.filePath(QStringLiteral("page.kvo")), d.get()));
    QVERIFY(d->isSaved);

    // Line labels and block packs count only when the diagram has blocks.
    delete d->blocks.takeLast();
    d->lineLabels.append(new LLabelLoadData_t);
    QVERIFY(!KvoFileProcessor::saveFileData(skvo, d.get()));
    // Has a label like the diagram refused just before, but a link in place of the block, and is
    // accepted below.
    Diagram arrowOnly(new ProjectData);
    arrowOnly->scene = new SceneLoadData_t;
    arrowOnly->arrows.append(new ArrowLoadData_t);
    arrowOnly->lineLabels.append(new LLabelLoadData_t);
    // A pack has its two connectors, or no diagram could place it.
    for (const int side : {0, 1}) {
        auto *connector = new LibIOConnectorLoadData_t;
        connector->connectorType = side;
        arrowOnly->libConnectors.append(connector);
    }
    QVERIFY(KvoFileProcessor::saveFileData(skvo, arrowOnly.get()));
    Diagram withPack(new ProjectData);
    withPack->scene = new SceneLoadData_t;
    withPack->blocks.append(makeBlock(2, 1, 1));
    withPack->blockPacks.append(makeBlock(37, 0, 35000));
    // A block together with a pack is refused as well, here under a name in which the ending of a
    // sub-routine file is not the last part.
    QVERIFY(!KvoFileProcessor::saveFileData(QStringLiteral("x.skvo.bak"), withPack.get(), nullptr));
}

void TestModelKvoFile::savingIntoBufferMatchesFile()
{
    QTemporaryDir dir;
    Diagram d = goldenDiagram();
    const QString path = dir.filePath(QStringLiteral("page.kvo"));
    QVERIFY(KvoFileProcessor::saveFileData(path, d.get()));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Takes the same path as the first save, although the bytes go to the buffer, so the name is
    // no source of a difference between the two.
    QVERIFY(KvoFileProcessor::saveFileData(path, d.get(), &buffer));
    QCOMPARE(readAll(path), bytes);
    // writerIsByteExact() compares a buffer with the fixture; this does the same for a file on
    // disk.
    QCOMPARE(readAll(path), readAll(fixture(QStringLiteral("golden.kvo"))));
}

void TestModelKvoFile::failedSaveKeepsOldFile()
{
    QTemporaryDir dir;
    Diagram d = goldenDiagram();
    // The target name is taken by a folder: the save fails and the folder stays.
    const QString taken = dir.filePath(QStringLiteral("taken.kvo"));
    // The folder gets a child of its own, so it is not empty and cannot simply be removed to make
    // way for the file.
    QVERIFY(QDir().mkpath(taken + QStringLiteral("/inside")));
    d->isSaved = false;
    QVERIFY(!KvoFileProcessor::saveFileData(taken, d.get()));
    QVERIFY(!d->isSaved);
    QVERIFY(QFileInfo(taken + QStringLiteral("/inside")).isDir());
    // A folder that does not exist.
    QVERIFY(!KvoFileProcessor::saveFileData(dir.filePath(QStringLiteral("missing/page.kvo")), d.get()));
    // A device that cannot be written.
    QBuffer readOnly;
    // Opened by the test in a mode that refuses writing, so the save has to notice that its bytes
    // went nowhere. The content stays as it was.
    readOnly.setData("keep");
    QVERIFY(readOnly.open(QIODevice::ReadOnly));
    // Announced beforehand, and thereby required: the test fails if Qt does not print this
    // warning.
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
    QVERIFY(!KvoFileProcessor::saveFileData(QStringLiteral("page.kvo"), d.get(), &readOnly));
    QVERIFY(!d->isSaved);
    QCOMPARE(readOnly.data(), QByteArray("keep"));
}

// A Tx package body may hold framing bytes that XML cannot carry: the save fails,
// keeps the old file and says where the character sits.
void TestModelKvoFile::unwritableCharacterIsNamed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("serial.kvo"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    Diagram d(new ProjectData);
    BlockLoadData_t *tx = makeBlock(54, 109, 321);
    // The literal is split because a hex escape takes in the hex digits that follow it, and A and
    // B are such digits. Offset 16 is the start of the message body.
    std::memcpy(reinterpret_cast<char *>(tx->fblock) + 16, "\x02" "AB\x03", 4);
    d->blocks.append(tx);
    QStringList reported;
    // The lambda refers to a local list, and cleanup() does not reset this reporter. It is
    // therefore taken away right after the save, before a failed check can leave the function.
    KvoFileProcessor::setOutputReporter([&reported](const QString &text) { reported << text; });
    QString error;
    const bool saved = KvoFileProcessor::saveFileData(path, d.get(), nullptr, &error);
    KvoFileProcessor::setOutputReporter(nullptr);
    QVERIFY(!saved);
    QCOMPARE(readAll(path), QByteArray("old content"));
    // The Output pane names the file; the caller, which names it too, gets the reason.
    QCOMPARE(reported, QStringList{QStringLiteral("serial.kvo was not saved: block 321, field MessageBody holds the "
                                                  "character 0x02, which a diagram file cannot carry. The file on disk "
                                                  "is unchanged.")});
    QCOMPARE(error, QStringLiteral("it was not saved: block 321, field MessageBody holds the character 0x02, "
                                   "which a diagram file cannot carry. The file on disk is unchanged."));

    // Once the field is clean the diagram saves again.
    std::memcpy(reinterpret_cast<char *>(tx->fblock) + 16, "STAB", 4);
    // Emptied here, so that the check below shows that a successful save adds no text.
    error.clear();
    QVERIFY(KvoFileProcessor::saveFileData(path, d.get(), nullptr, &error));
    QVERIFY(error.isEmpty());
    QVERIFY(readAll(path).contains("<MessageBody>STAB"));
}

// Qt's reader takes control characters (raw or as references) that the writer
// refuses: loading drops them, names the items once, and the diagram saves.
void TestModelKvoFile::uncarriableTextDroppedOnLoad()
{
    QStringList reported;
    KvoFileProcessor::setOutputReporter([&reported](const QString &text) { reported << text; });
    // A whole path is passed as the diagram's name, and the report shows the last part of it.
    Diagram d(KvoFileProcessor::loadFileData(readAll(QStringLiteral(LF_TEST_DATA_DIR "/kvofile/uncarriable.kvo")),
                                             nullptr, QStringLiteral("/p/uncarriable.kvo")));
    KvoFileProcessor::setOutputReporter(nullptr);
    QVERIFY(d);
    QCOMPARE(d->blocks.size(), 3);
    QCOMPARE(d->blocks.at(0)->customBlockName, QStringLiteral("PumpA"));
    QCOMPARE(d->blocks.at(0)->notes, QStringLiteral("start here"));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(d->blocks.at(1)->fblock) + 16, 3), QByteArray("STX"));
    QCOMPARE(d->blocks.at(2)->notes, QStringLiteral("clean"));
    QCOMPARE(d->textItems.first()->svgElement, QStringLiteral("xy"));
    QCOMPARE(d->libConnectors.first()->connectionNames.first(), QStringLiteral("input"));
    // A single report covers the whole file. Blocks are named by number and other items by their
    // kind; of the three blocks two are listed.
    QCOMPARE(reported, QStringList {QStringLiteral("uncarriable.kvo: characters a diagram file cannot carry were "
                                                   "removed from block 12, block 40, a text item, "
                                                   "a block-pack connector.")});
    QByteArray saved;
    QBuffer buffer(&saved);
    // Opened by the test this time. The save accepts a device that is open already, while other
    // tests hand over a closed one.
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(KvoFileProcessor::saveFileData(QStringLiteral("uncarriable.kvo"), d.get(), &buffer));
    Diagram back(KvoFileProcessor::loadFileData(saved));
    QVERIFY(back);
    QCOMPARE(back->blocks.at(0)->customBlockName, QStringLiteral("PumpA"));
    QCOMPARE(back->blocks.at(0)->notes, QStringLiteral("start here"));
}

void TestModelKvoFile::failedWriteKeepsOldFile()
{
    // The disk fills up part way through the save: the old file stays as it was.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.kvo"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    Diagram d = goldenDiagram();
    d->isSaved = false;
    // Starts as true, so the check below passes only if the save itself reports the failure.
    bool saved = true;
    {
        // Meant to let the files of this process grow to 1024 bytes and no further, so that a
        // write fails in the middle of the save. The object lives in a scope of its own, which
        // ends before the results are checked.
        FileSizeLimit limit(1024);
        if (!limit.isSet())
            QSKIP("the file size limit cannot be set here");
        saved = KvoFileProcessor::saveFileData(path, d.get());
    }
    QVERIFY(!saved);
    QVERIFY(!d->isSaved);
    QCOMPARE(readAll(path), QByteArray("old content"));
    // The interrupted save must not leave a temporary file beside the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("page.kvo")}));
}

void TestModelKvoFile::bitHelpers()
{
    quint16 word = 0;
    KvoFileProcessor::setBit(word, 9, true);
    QCOMPARE(word, quint16(512));
    QVERIFY(KvoFileProcessor::getBit(512, 9));
    // A 16-bit word has no bit 25, so reading gives false and writing below does nothing. Wrapped
    // round at 16 it would be bit 9, which is set in this word, and the answer would be true.
    QVERIFY(!KvoFileProcessor::getBit(0xFFFF, 25));
    KvoFileProcessor::setBit(word, 25, true);
    QCOMPARE(word, quint16(512));
    KvoFileProcessor::setBit(word, 9, false);
    QCOMPARE(word, quint16(0));
    KvoFileProcessor::setBit(word, 15, true);
    QCOMPARE(word, quint16(0x8000));
}

// ---------------------------------------------------------------------------

void TestModelKvoFile::lineLabels()
{
    QDomDocument doc;
    std::unique_ptr<LLabelLoadData_t> label(KvoFileProcessor::linelabelItemFromXML(itemElement(
        doc, "<Item><ParentBitemFuncNo>17</ParentBitemFuncNo><ItemPosX>150.7</ItemPosX>"
             "<LineLabelId>4</LineLabelId></Item>")));
    // The fraction of 150.7 is dropped, and the missing ItemPosY reads as 0.
    QCOMPARE(label->itemPosX, 150);
    QCOMPARE(label->itemPosY, 0);
    QCOMPARE(label->lineLabelId, 4);
    QCOMPARE(label->parentBlockNo, 17);
}

void TestModelKvoFile::libraryConnectors()
{
    QDomDocument doc;
    // The XML has gaps: connections 2 to 4 and 7 are absent, 1 has no flag and 6 has no name.
    // Eight entries come out all the same, with an empty name and a false flag for an absent one.
    // A flag of 2 counts as connected, so connections 0 and 5 make the count of 2.
    std::unique_ptr<LibIOConnectorLoadData_t> c(KvoFileProcessor::lioItemFromXML(itemElement(
        doc, "<Item><LibConnectorType>1</LibConnectorType><BlockType>49</BlockType>"
             "<Connection0 name=\"Out0\" isConnected=\"2\"/><Connection1 name=\"Out1\"/>"
             "<Connection5 name=\"Out5\" isConnected=\"2\"/><Connection6 isConnected=\"0\"/></Item>")));
    QCOMPARE(c->connectorType, 1);
    QCOMPARE(c->blockType, 49);
    QCOMPARE(c->connectionNames.size(), 8);
    QCOMPARE(c->connectionNames.at(3), QString());
    QVERIFY(!c->connectedFlags.at(3));
    QCOMPARE(c->connectionNames.at(5), QStringLiteral("Out5"));
    QCOMPARE(c->connectedCount, 2);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    KvoFileProcessor::lioItemToXML(xml, c.get());
    // BlockType is read from a file that has it but is not written, so the second load gives 0.
    QVERIFY(!bytes.contains("BlockType"));
    std::unique_ptr<LibIOConnectorLoadData_t> back(KvoFileProcessor::lioItemFromXML(itemElement(doc, bytes)));
    QCOMPARE(back->blockType, 0);
    QCOMPARE(back->connectionNames, c->connectionNames);
    QCOMPARE(back->connectedFlags, c->connectedFlags);
}

void TestModelKvoFile::blockPacks()
{
    QDomDocument doc;
    // Neither a name nor a category is in the XML. The reader builds the name from the
    // sub-routine's file name without its ending and the local number, pump and 3, and sets
    // category 37 and output type 4 itself.
    std::unique_ptr<BlockLoadData_t> pack(KvoFileProcessor::blockPackItemFromXML(itemElement(
        doc, "<Item><SubRoutineName>pump.skvo</SubRoutineName><LocalBlockNo>3</LocalBlockNo>"
             "<FunctionNo>6001</FunctionNo><BlockType>0</BlockType><ItemPosX>10.5</ItemPosX></Item>")));
    QVERIFY(pack && pack->fblock);
    QCOMPARE(pack->customBlockName, QStringLiteral("pump3"));
    QCOMPARE(pack->blockNo(), 6001);
    QCOMPARE(pack->blockCategory, 37);
    QCOMPARE(pack->outputType, 4);
    QCOMPARE(pack->subRoutineName, QStringLiteral("pump.skvo"));
    QCOMPARE(pack->itemPosX, 10);
    // The last slot on either side. A pack read from a file starts with its slots unconnected,
    // marked by 0xFFFF.
    QCOMPARE(pack->getInput(7), quint16(0xFFFF));
    QCOMPARE(pack->getOutput(7), quint16(0xFFFF));
    QVERIFY(pack->notes.isEmpty() && pack->lineDescription.isEmpty());

    // Written with the elements the reader takes, and read back the same.
    pack->fblock->fbdType = 40123;
    pack->itemPosY = -20;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    KvoFileProcessor::blockPackItemToXML(xml, pack.get());
    // Without auto-formatting the element is one line and can be compared whole. The type 40123
    // lies above the signed 16-bit range and has to come out positive. The name pump3 is not
    // written, as the reader can build it again.
    QCOMPARE(bytes, QByteArray("<Item><ItemType>BlockPackBlock</ItemType><BlockType>40123</BlockType>"
                               "<FunctionNo>6001</FunctionNo><LocalBlockNo>3</LocalBlockNo>"
                               "<SubRoutineName>pump.skvo</SubRoutineName><ItemPosX>10</ItemPosX>"
                               "<ItemPosY>-20</ItemPosY></Item>"));
    std::unique_ptr<BlockLoadData_t> back(KvoFileProcessor::blockPackItemFromXML(itemElement(doc, bytes)));
    QVERIFY(back);
    QCOMPARE(back->blockType(), 40123);
    QCOMPARE(back->blockNo(), 6001);
    QCOMPARE(back->localBlockNo, 3);
    QCOMPARE(back->customBlockName, QStringLiteral("pump3"));
    QCOMPARE(QPoint(back->itemPosX, back->itemPosY), QPoint(10, -20));
}

void TestModelKvoFile::blockPacksSavedWithTheirDiagram()
{
    // A pack fed by block 5 and feeding block 7 through inner blocks 21 and 22.
    Diagram d(new ProjectData);
    d->scene = new SceneLoadData_t;
    d->scene->sceneRectWidth = 1700;
    d->scene->sceneRectHeight = 1200;
    // Built in memory, so the instance name is set by hand. After loading it has to come out the
    // same from pump.skvo and the local number 0.
    BlockLoadData_t *pack = makeBlock(37, 39321, 35000);
    pack->subRoutineName = QStringLiteral("pump.skvo");
    pack->customBlockName = QStringLiteral("pump0");
    pack->localBlockNo = 0;
    pack->itemPosX = 700;
    pack->itemPosY = 400;
    d->blockPacks.append(pack);
    auto *in = new ArrowLoadData_t;
    in->startItemNo = 5;
    // At its pack end a link names the inner block and puts the number of the pack beside it,
    // while its other end names an ordinary block.
    in->endItemNo = 21;
    in->endSubBlockNo = 35000;
    d->arrows.append(in);
    auto *out = new ArrowLoadData_t;
    out->startItemNo = 22;
    out->startSubBlockNo = 35000;
    out->endItemNo = 7;
    d->arrows.append(out);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(KvoFileProcessor::saveFileData(QStringLiteral("main.kvo"), d.get(), &buffer));
    // The text shows where optional parts fall away: there is no device section, and a link has
    // pack elements just for the end that lies in the pack. The pack stands before the links, and
    // the three items are counted.
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<DiagramFile>\n"
                                "    <DiagramVersion>18.0.04</DiagramVersion>\n"
                                "    <ItemList>\n"
                                "        <Item>\n"
                                "            <ItemType>BlockPackBlock</ItemType>\n"
                                "            <BlockType>39321</BlockType>\n"
                                "            <FunctionNo>35000</FunctionNo>\n"
                                "            <LocalBlockNo>0</LocalBlockNo>\n"
                                "            <SubRoutineName>pump.skvo</SubRoutineName>\n"
                                "            <ItemPosX>700</ItemPosX>\n"
                                "            <ItemPosY>400</ItemPosY>\n"
                                "        </Item>\n"
                                "        <Item>\n"
                                "            <ItemType>Arrow</ItemType>\n"
                                "            <EndSubroutineBlockNo>35000</EndSubroutineBlockNo>\n"
                                "            <EndSubroutineIndexNo>0</EndSubroutineIndexNo>\n"
                                "            <StartLineLabelId>-1</StartLineLabelId>\n"
                                "            <StartItemBlockNo>5</StartItemBlockNo>\n"
                                "            <EndItemBlockNo>21</EndItemBlockNo>\n"
                                "            <InpConnectPoint>0</InpConnectPoint>\n"
                                "            <OutConnectPoint>0</OutConnectPoint>\n"
                                "        </Item>\n"
                                "        <Item>\n"
                                "            <ItemType>Arrow</ItemType>\n"
                                "            <StartSubroutineBlockNo>35000</StartSubroutineBlockNo>\n"
                                "            <StartSubroutineIndexNo>0</StartSubroutineIndexNo>\n"
                                "            <StartLineLabelId>-1</StartLineLabelId>\n"
                                "            <StartItemBlockNo>22</StartItemBlockNo>\n"
                                "            <EndItemBlockNo>7</EndItemBlockNo>\n"
                                "            <InpConnectPoint>0</InpConnectPoint>\n"
                                "            <OutConnectPoint>0</OutConnectPoint>\n"
                                "        </Item>\n"
                                "    </ItemList>\n"
                                "    <Scene>\n"
                                "        <SceneRectWidth>1700</SceneRectWidth>\n"
                                "        <SceneRectHeight>1200</SceneRectHeight>\n"
                                "        <ItemCount>3</ItemCount>\n"
                                "    </Scene>\n"
                                "</DiagramFile>\n";
    QCOMPARE(bytes, expected);

    // Read back: the pack with its instance name, and both links to it.
    Diagram back(KvoFileProcessor::loadFileData(bytes));
    QVERIFY(back);
    QCOMPARE(back->blockPacks.size(), 1);
    const BlockLoadData_t *read = back->blockPacks.first();
    QCOMPARE(read->customBlockName, QStringLiteral("pump0"));
    QCOMPARE(read->subRoutineName, QStringLiteral("pump.skvo"));
    QCOMPARE(read->blockNo(), 35000);
    QCOMPARE(read->blockType(), 39321);
    QCOMPARE(QPoint(read->itemPosX, read->itemPosY), QPoint(700, 400));
    QCOMPARE(back->arrows.size(), 2);
    QCOMPARE(back->arrows.at(0)->endSubBlockNo, 35000);
    QCOMPARE(back->arrows.at(1)->startSubBlockNo, 35000);

    // A pack of an older document is saved again, not dropped.
    Diagram old(KvoFileProcessor::loadFileData(readAll(fixture(QStringLiteral("structure.kvo")))));
    QVERIFY(old);
    QCOMPARE(old->blockPacks.size(), 1);
    QByteArray again;
    QBuffer againBuffer(&again);
    QVERIFY(KvoFileProcessor::saveFileData(QStringLiteral("old.kvo"), old.get(), &againBuffer));
    Diagram reread(KvoFileProcessor::loadFileData(again));
    QVERIFY(reread);
    QCOMPARE(reread->blockPacks.size(), 1);
    const BlockLoadData_t *kept = reread->blockPacks.first();
    QCOMPARE(kept->customBlockName, QStringLiteral("pump1"));
    QCOMPARE(kept->blockNo(), 35000);
    QCOMPARE(kept->localBlockNo, 1);
    // The 1 is the pack. Items that the reader only keeps are part of the count, as they are
    // written back too.
    QCOMPARE(reread->scene->itemCount, old->blocks.size() + 1 + old->lineLabels.size() + old->arrows.size()
                                           + old->libConnectors.size() + old->textItems.size()
                                           + old->groupRects.size() + old->keptItems.size());
}

void TestModelKvoFile::groupsAndTexts()
{
    QDomDocument doc;
    // The header is split into two CDATA sections in the middle of an end mark, the usual way to
    // carry that mark in a text. The reader has to join the pieces again.
    std::unique_ptr<BlockGroupRectLoadData_t> g(KvoFileProcessor::blockGRectFromXML(itemElement(
        doc, "<Item><Selectable>0</Selectable><ViewType>1</ViewType><HeaderText><![CDATA[a]]]]><![CDATA[>b]]>"
             "</HeaderText><Width>300</Width></Item>")));
    QVERIFY(!g->selectable);
    QVERIFY(g->viewType);
    QCOMPARE(g->headerText, QStringLiteral("a]]>b"));
    QCOMPARE(g->width, 300);

    // There are 400 wide letters and no Width element, so the reader works out a width itself and
    // stays within 800. The empty colour becomes black, while the height that is given is kept.
    std::unique_ptr<TextItemLoadData_t> t(KvoFileProcessor::textItemFromXML(
        itemElement(doc, "<Item><ItemText>" + QByteArray(400, 'W') + "</ItemText><TextSize>20</TextSize>"
                         "<TextColor></TextColor><Height>33</Height></Item>")));
    QCOMPARE(t->textColor, QStringLiteral("#000000"));
    QCOMPARE(t->height, 33);
    QVERIFY(t->width > 0 && t->width <= 800);
    // Width and height are both missing and are both worked out. A flag of 5 counts as true, as
    // DrawPaper shows.
    std::unique_ptr<TextItemLoadData_t> small(KvoFileProcessor::textItemFromXML(
        itemElement(doc, "<Item><ItemText>Hi</ItemText><TextSize>10</TextSize><TextColor>#00ff00</TextColor>"
                         "<IsBold>1</IsBold><DrawPaper>5</DrawPaper></Item>")));
    QCOMPARE(small->textColor, QStringLiteral("#00ff00"));
    QVERIFY(small->width > 0 && small->width < 800);
    QVERIFY(small->height > 0);
    QVERIFY(small->isBold && small->drawPaper);
}

void TestModelKvoFile::arrows()
{
    struct Case
    {
        QByteArray xml;
        int kind;
    };
    QDomDocument doc;
    // No pack number is given, so the pack index of 4 means nothing and stays 0. InpConnectPoint
    // is the input at the link's end and lands in endIndexNo.
    std::unique_ptr<ArrowLoadData_t> plain(KvoFileProcessor::arrowItemFromXML(itemElement(
        doc, "<Item><StartItemBlockNo>5</StartItemBlockNo><OutConnectPoint>0</OutConnectPoint>"
             "<EndItemBlockNo>7</EndItemBlockNo><InpConnectPoint>2</InpConnectPoint>"
             "<StartSubroutineIndexNo>4</StartSubroutineIndexNo></Item>")));
    QCOMPARE(plain->connectionKind, 0);
    QCOMPARE(plain->startLLID, -1);
    QCOMPARE(plain->startSubBlockNo, -1);
    QCOMPARE(plain->endSubBlockNo, -1);
    QCOMPARE(plain->startSubIndexNo, 0u);
    QCOMPARE(plain->endSubIndexNo, 0u);
    QCOMPARE(plain->endIndexNo, 2u);
    QVERIFY(!plain->hasRoute);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    KvoFileProcessor::arrowItemToXML(xml, plain.get());
    QVERIFY(bytes.contains("<StartLineLabelId>-1</StartLineLabelId>"));
    // With -1 as pack number on both ends, the writer emits no pack element.
    QVERIFY(!bytes.contains("Subroutine"));

    // The kind follows from which label and pack numbers are present. A label id of 0 counts as a
    // label, since an absent one is -1. With a label, a pack at the end gives 3, while a pack at
    // the start gives 0; without a label the packs give 4 at the start, 1 at the end and 5 at
    // both.
    const Case cases[] = {
        {"<StartLineLabelId>4</StartLineLabelId><EndSubroutineBlockNo>6000</EndSubroutineBlockNo>", 3},
        {"<StartLineLabelId>4</StartLineLabelId><StartSubroutineBlockNo>6000</StartSubroutineBlockNo>", 0},
        {"<StartSubroutineBlockNo>35000</StartSubroutineBlockNo>", 4},
        {"<StartSubroutineBlockNo>35000</StartSubroutineBlockNo><EndSubroutineBlockNo>35001</EndSubroutineBlockNo>", 5},
        {"<EndSubroutineBlockNo>35001</EndSubroutineBlockNo>", 1},
        {"<StartLineLabelId>0</StartLineLabelId>", 2},
    };
    for (const Case &c : cases) {
        std::unique_ptr<ArrowLoadData_t> a(KvoFileProcessor::arrowItemFromXML(itemElement(doc, "<Item>" + c.xml + "</Item>")));
        QCOMPARE(a->connectionKind, c.kind);
    }
}

void TestModelKvoFile::packEndConnections_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<int>("startConnection");
    QTest::addColumn<int>("endConnection");
    QTest::addColumn<QByteArray>("written");
    // The expected text in each row is the part of the written item between its type and
    // StartLineLabelId, which is where the pack elements stand.
    const QByteArray start = "<StartSubroutineBlockNo>35000</StartSubroutineBlockNo>"
                             "<StartSubroutineIndexNo>1</StartSubroutineIndexNo>";
    const QByteArray end = "<EndSubroutineBlockNo>35008</EndSubroutineBlockNo>"
                           "<EndSubroutineIndexNo>0</EndSubroutineIndexNo>";
    QTest::newRow("written so far: none") << start + end << -1 << -1 << start + end;
    QTest::newRow("both ends") << start + "<StartSubroutineConnection>3</StartSubroutineConnection>" + end
                                          + "<EndSubroutineConnection>0</EndSubroutineConnection>"
                               << 3 << 0
                               << start + "<StartSubroutineConnection>3</StartSubroutineConnection>" + end
                                      + "<EndSubroutineConnection>0</EndSubroutineConnection>";
    QTest::newRow("end only") << end + "<EndSubroutineConnection>7</EndSubroutineConnection>" << -1 << 7
                              << end + "<EndSubroutineConnection>7</EndSubroutineConnection>";
    // Without a pack number at that end the connection means nothing: it is neither kept nor
    // written.
    QTest::newRow("no pack at that end") << QByteArray("<EndSubroutineConnection>2</EndSubroutineConnection>") << -1
                                         << -1 << QByteArray();
    // A hand edit that names no connection: unreadable, and written back as given.
    const int unreadable = ArrowLoadData_t::UnreadableConnection;
    // The rows above use connections from 0 to 7, the eight of a connector, so 8 and 65535 name
    // none. A -1 in the file is unreadable as well, which sets it apart from an absent element,
    // whose value is -1. Two elements are unreadable even if they agree.
    const struct
    {
        const char *name;
        QByteArray elements;
    } handEdits[] = {
        {"past the connector", "<EndSubroutineConnection>8</EndSubroutineConnection>"},
        {"the pin gone", "<EndSubroutineConnection>65535</EndSubroutineConnection>"},
        {"none", "<EndSubroutineConnection>-1</EndSubroutineConnection>"},
        {"not a number", "<EndSubroutineConnection>x</EndSubroutineConnection>"},
        {"empty", "<EndSubroutineConnection></EndSubroutineConnection>"},
        {"given twice", "<EndSubroutineConnection>1</EndSubroutineConnection>"
                        "<EndSubroutineConnection>1</EndSubroutineConnection>"},
    };
    // The expected text repeats the input, so an element that cannot be used is given back
    // unchanged and as often as it was there.
    for (const auto &edit : handEdits)
        QTest::newRow(edit.name) << end + edit.elements << -1 << unreadable << end + edit.elements;
    QTest::newRow("start given twice") << start + "<StartSubroutineConnection>2</StartSubroutineConnection>"
                                                  "<StartSubroutineConnection>3</StartSubroutineConnection>"
                                       << unreadable << -1
                                       << start + "<StartSubroutineConnection>2</StartSubroutineConnection>"
                                                  "<StartSubroutineConnection>3</StartSubroutineConnection>";
}

// A link's pack end carries the connector connection it was made to, read and written
// beside its pin; a file written so far has none and writes none; one that names none
// is unreadable and written back as the file gave it.
void TestModelKvoFile::packEndConnections()
{
    QFETCH(QByteArray, item);
    QFETCH(int, startConnection);
    QFETCH(int, endConnection);
    QFETCH(QByteArray, written);
    QDomDocument doc;
    std::unique_ptr<ArrowLoadData_t> a(KvoFileProcessor::arrowItemFromXML(itemElement(
        doc, "<Item>" + item + "<StartLineLabelId>-1</StartLineLabelId><StartItemBlockNo>5</StartItemBlockNo>"
                               "<EndItemBlockNo>7</EndItemBlockNo></Item>")));
    QCOMPARE(a->startSubConnection, startConnection);
    QCOMPARE(a->endSubConnection, endConnection);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    KvoFileProcessor::arrowItemToXML(xml, a.get());
    // Cuts out the part that holds the pack elements, so the comparison does not depend on the
    // rest of the item.
    const int from = bytes.indexOf("<ItemType>Arrow</ItemType>") + int(qstrlen("<ItemType>Arrow</ItemType>"));
    const int to = bytes.indexOf("<StartLineLabelId>");
    QVERIFY(from > 0 && to >= from);
    QCOMPARE(bytes.mid(from, to - from), written);
    std::unique_ptr<ArrowLoadData_t> back(KvoFileProcessor::arrowItemFromXML(itemElement(doc, bytes)));
    QCOMPARE(back->startSubConnection, startConnection);
    QCOMPARE(back->endSubConnection, endConnection);
    // The texts from the file are stored beside the value, and a second round must not lose them,
    // or an unreadable connection would vanish with the next save.
    QCOMPARE(back->endSubConnectionTexts, a->endSubConnectionTexts);
    QCOMPARE(back->startSubConnectionTexts, a->startSubConnectionTexts);
}

void TestModelKvoFile::arrowRoutes()
{
    QDomDocument doc;
    std::unique_ptr<ArrowLoadData_t> a(KvoFileProcessor::arrowItemFromXML(itemElement(
        doc, "<Item><segment orientation=\"horizontal\" length=\"40\"/><StartItemBlockNo>1</StartItemBlockNo>"
             "<segment orientation=\"vertical\" length=\"-20\"/><segment orientation=\"horizontal\" length=\"x\"/>"
             "<segment orientation=\"Horizontal\" length=\"15\"/></Item>")));
    QVERIFY(a->hasRoute);
    // The steps stand in file order, although another element lies between the segments. A length
    // that is no number gives a step of 0. The orientation is compared exactly: Horizontal with a
    // capital counts as vertical, so the 15 lands in routeDy.
    QCOMPARE(a->routeDx, QList<double>({40.0, 0.0, 0.0}));
    QCOMPARE(a->routeDy, QList<double>({0.0, -20.0, 15.0}));
    // A segment without a length is no step at all, and without steps the link has no route.
    std::unique_ptr<ArrowLoadData_t> noLength(KvoFileProcessor::arrowItemFromXML(
        itemElement(doc, "<Item><segment orientation=\"horizontal\"/></Item>")));
    QVERIFY(!noLength->hasRoute);
    QVERIFY(noLength->routeDx.isEmpty());

    // Uses the item writer alone. The record is not const there because writing can change its
    // route, which the checks after the calls look at.
    auto write = [](ArrowLoadData_t *arrow) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter xml(&buffer);
        KvoFileProcessor::arrowItemToXML(xml, arrow);
        return bytes;
    };

    // No editor open: the stored route is written unchanged and kept.
    const QByteArray stored = write(a.get());
    QVERIFY(stored.contains("<segment orientation=\"horizontal\" length=\"40\"/>"));
    QVERIFY(stored.contains("<segment orientation=\"vertical\" length=\"-20\"/>"));
    QCOMPARE(a->routeDx, QList<double>({40.0, 0.0, 0.0}));
    std::unique_ptr<ArrowLoadData_t> again(KvoFileProcessor::arrowItemFromXML(itemElement(doc, stored)));
    QCOMPARE(again->routeDx, a->routeDx);
    QCOMPARE(again->routeDy, a->routeDy);

    // With a drawn path the route comes from it.
    KvoFileProcessor::setRouteReader(fakeRoute);
    // Any pointer that is not null will do, since fakeRoute() does not look at it. It is set back
    // to null right after the write, so that nothing later takes the link for a segment.
    a->arrowItem = reinterpret_cast<ConductorSegment *>(a.get());
    const QByteArray drawn = write(a.get());
    a->arrowItem = nullptr;
    QVERIFY(drawn.contains("<segment orientation=\"horizontal\" length=\"120\"/>"));
    QVERIFY(drawn.contains("<segment orientation=\"vertical\" length=\"-35.5\"/>"));
    QVERIFY(drawn.contains("<segment orientation=\"horizontal\" length=\"1234567\"/>"));
    // Writing a drawn route also stores it in the record, so the lists now hold the steps of the
    // route reader and no longer the loaded ones.
    QCOMPARE(a->routeDx, QList<double>({120.0, 0.0, 1234567.0}));
    QCOMPARE(a->routeDy, QList<double>({0.0, -35.5, 0.0}));

    // Without hasRoute nothing of the route is written and the lists stay.
    a->hasRoute = false;
    QVERIFY(!write(a.get()).contains("segment"));
    QCOMPARE(a->routeDx.size(), 3);
}

void TestModelKvoFile::eventLog()
{
    const QString logPath = EventLogger::logFilePath();
    // Checked before the file is removed: if the path did not lie under the temporary home, the
    // test would return here and leave a log elsewhere alone.
    QVERIFY(logPath.startsWith(m_home.path()));
    QFile::remove(logPath);
    EventLogger::activate();

    ArrowLoadData_t arrow;
    arrow.startItemNo = 5;
    arrow.startIndexNo = 1;
    arrow.endItemNo = 3001;
    // The largest 32-bit number, which the log has to print as unsigned and not as -1. The fields
    // left unset show up in the expected line with their defaults of -1 and 0.
    arrow.endIndexNo = 4294967295u;
    arrow.startSubBlockNo = -1;
    arrow.startLLID = 7;
    EventLogger::logData(&arrow);

    // Loading an MQTT or SNMP block never puts its secrets in the log.
    Diagram d(KvoFileProcessor::loadFileData(readAll(fixture(QStringLiteral("secrets.kvo")))));
    QVERIFY(d);
    QCOMPARE(d->blocks.size(), 2);
    // Logging ends before the file is read, so the checks below work on a log that no longer
    // changes.
    EventLogger::deactivate();

    const QString log = QString::fromLocal8Bit(readAll(logPath));
    QVERIFY2(log.contains(QStringLiteral(
                 " Debug: Creating Line => startItemNo :5; startIndexNo :1; endItemNo :3001; endIndexNo :4294967295;"
                 " startSubBlockNo :-1; startSubIndexNo :0; endSubBlockNo :-1; endSubIndexNo :0; startLLID :7\n")),
             qPrintable(log));
    QVERIFY(log.contains(QStringLiteral(" Debug: loadFileData starts...\n")));
    QVERIFY(log.contains(QStringLiteral(" Debug: Loading Block With Number : 3010\n")));
    QVERIFY(log.contains(QStringLiteral(" Debug: Loading Block Done...\n")));
    QVERIFY(log.contains(QStringLiteral(" Debug: loadFileData finish...\n")));
    // The log has the number of a block but must not have these three texts from the fixture,
    // which belong to the fields of the two blocks.
    QVERIFY(!log.contains(QStringLiteral("s3cr3t")));
    QVERIFY(!log.contains(QStringLiteral("privcomm")));
    QVERIFY(!log.contains(QStringLiteral("pubcomm")));

    // Nothing is logged while logging is off.
    const qint64 size = QFileInfo(logPath).size();
    // An added entry would make the file longer, so the size taken before the call is enough to
    // tell.
    EventLogger::logData(&arrow);
    QCOMPARE(QFileInfo(logPath).size(), size);
}

// The tests need an application object with an event loop and fonts: messages of worker threads
// wait for the loop, and text items without a size are measured.
QTEST_MAIN(TestModelKvoFile)
#include "tst_model_kvofile.moc"
