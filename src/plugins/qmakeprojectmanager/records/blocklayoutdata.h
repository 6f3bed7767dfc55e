/*
 * Describes each block record as constant data: a field list per record shape, a table that joins
 * a category to its record size, slot counts and field list, and a table that maps an fbd type to
 * its category. The constexpr functions at the end search these tables, so offsets and sizes can
 * be fixed while compiling. A lookup by type goes from type to category to layout, and a lookup by
 * name goes on to the field list. Changing an offset or a size changes the stored record format,
 * so every user of these records has to be rebuilt together.
 */
#pragma once

#include "records/blocklayout.h"
#include "records/fbdcommondef.h"
#include "records/latin1text.h"

// The record layouts of every block category, as data that is known at compile
// time: the engine takes its field offsets and slot counts from here, so the
// device records have one description only.
namespace BlockLayoutData {

using F = BlockLayout::Field;
using K = BlockLayout::FieldKind;

// Builds a number field and derives its length from the kind: 1 byte for U8, 2 for U16 and I16, 8
// for U64 and 4 for everything else. Text and Raw would also get 4 here, so those fields must be
// built with text() or a plain F{...} that states the length. The default is a double, which holds
// every 32-bit whole number exactly.
inline constexpr F f(const char *name, quint16 offset, K kind, double def = 0.0)
{
    return F{name, offset, kind,
             quint16(kind == K::U8 ? 1
                     : (kind == K::U16 || kind == K::I16) ? 2
                     : kind == K::U64 ? 8 : 4),
             def};
}

// A text field of a new record is filled with the character `fill`.
inline constexpr F text(const char *name, quint16 offset, quint16 length, char fill = '\0')
{
    // The fill character travels as a number in defaultValue; writeDefault turns it back into a
    // byte and repeats it over the whole length.
    return F{name, offset, K::Text, length, double(fill)};
}

// IPv4 addresses are kept with the first octet in the high byte.
inline constexpr double ipv4(quint32 a, quint32 b, quint32 c, quint32 d)
{
    // Octets 1, 2, 3, 4 give 0x01020304. The parameters are unsigned so that a first octet of 128
    // or more can be shifted by 24 bits without signed overflow.
    return double((a << 24) | (b << 16) | (c << 8) | d);
}

// In each list below the offsets must lie behind the slots, at 6 + 2 * (inputs + outputs) or
// later. Category 3 has 4 inputs and 1 output, so its first free byte is 6 + 2 * 5 = 16, where
// userb starts. Adding a slot to a category therefore means moving its fields as well.
inline constexpr F wordFields[] = {f("userb", 16, K::U16), f("userc", 18, K::U16), f("comtype", 20, K::U16)};
inline constexpr F analogFields[] = {f("user0", 16, K::F32), f("user1", 20, K::F32), f("comtype", 24, K::U16),
                                     f("reserved", 26, K::U16)};
// Category 7 has 3 inputs and 2 outputs, so the slots end at 6 + 10 = 16. Four 16-bit fields fill
// bytes 16 to 23 and the 32-bit one takes 24 to 27, which gives the record size of 28 in the
// table.
inline constexpr F timerFields[] = {f("time", 16, K::U16), f("timefall", 18, K::U16), f("clktype", 20, K::U16),
                                    f("timerState", 22, K::U16), f("timerDeadline", 24, K::U32)};
// The 32-bit counter starts at 14, which is not a multiple of 4. Records are packed this way in
// several categories, so a wide field has to be read and written through its byte offset, not
// through a cast pointer that assumes alignment.
inline constexpr F counterFields[] = {f("counter", 14, K::U32), f("pretrig", 18, K::U16)};
// The slots of category 10 end at byte 18, yet the first field is at 24. Bytes 18 to 23 have no
// entry, so nothing writes a default there and a new record keeps the zeros of its allocation.
inline constexpr F smsFields[] = {f("reserved", 24, K::U16)};
inline constexpr F registerFields[] = {f("value", 12, K::U16), f("edgetype", 14, K::U8)};
inline constexpr F modbusFields[] = {f("LocalId", 18, K::U16, 1), f("Timeout", 20, K::U16, 1000)};
// The name "reserved" occurs twice, and a search by name stops at the first hit, here offset 18.
// The entry at 20 can be reached only by its offset or by walking the list.
inline constexpr F modbusRwFields[] = {f("RtuId", 14, K::U8), f("Function", 15, K::U8), f("RtuRegister", 16, K::U16),
                                       f("reserved", 18, K::U16), f("reserved", 20, K::U16), f("ByteOrder", 22, K::U8),
                                       f("ResetFailed", 23, K::U8)};
inline constexpr F wordMathFields[] = {f("userb", 14, K::U16), f("mathtype", 16, K::U16)};
inline constexpr F alarmFields[] = {f("user0", 20, K::U16), f("user1", 22, K::U16), f("user2", 24, K::U16),
                                    f("reserved", 26, K::U16), f("user_esik0", 28, K::F32), f("user_esik1", 32, K::F32),
                                    f("user_esik2", 36, K::F32), f("alarmDeadline", 40, K::U32)};
inline constexpr F yearFields[] = {f("on_date", 12, K::I32), f("off_date", 16, K::I32)};
inline constexpr F weekFields[] = {f("day", 14, K::U16), f("on_time", 16, K::U16), f("off_time", 18, K::U16)};
inline constexpr F anMuxFields[] = {f("user0", 20, K::F32), f("user1", 24, K::F32), f("user2", 28, K::F32),
                                    f("user3", 32, K::F32)};
inline constexpr F tempSensFields[] = {f("sensortype", 10, K::U16)};
// With 12 inputs and 1 output the slots end at 32, where pvNorm starts. Bytes 80 to 87 have no
// entry between outNorm and nextSample, but they count towards the record size of 92.
inline constexpr F pidFields[] = {f("pvNorm", 32, K::U32), f("TargetPoint", 36, K::F32), f("SampleTime", 40, K::F32),
                                  f("Kp", 44, K::F32), f("Ti", 48, K::F32), f("Td", 52, K::F32),
                                  f("ProcessInputMin", 56, K::F32), f("ProcessInputMax", 60, K::F32),
                                  f("ProcessOutputMin", 64, K::F32), f("ProcessOutputMax", 68, K::F32),
                                  f("Mode", 72, K::U16), f("Direction", 74, K::U16), f("outNorm", 76, K::U32),
                                  f("nextSample", 88, K::U32)};
inline constexpr F tableFields[] = {f("type", 16, K::U16), f("size", 18, K::U16), f("pos", 20, K::U16),
                                    f("userB", 22, K::U16), f("tableBuffer", 24, K::U32)};
inline constexpr F rampFields[] = {f("intervaltime", 18, K::I32), f("rampStamp", 22, K::U32), f("rampValue", 26, K::U32),
                                   f("startvalue", 30, K::F32), f("endvalue", 34, K::F32), f("rampStep", 38, K::U32)};
inline constexpr F tcpFields[] = {f("ListenPort", 16, K::U16), f("ServerPort", 18, K::U16), f("MediaType", 20, K::U16),
                                  f("ServerIP", 22, K::U32)};
// Category 28 has no inputs and one output, so the output slot sits at 6 and the fields can start
// at 8. Baudrate has 16 bits, so the stored number cannot exceed 65535.
inline constexpr F serialFields[] = {f("PortNumber", 8, K::U16), f("PortType", 10, K::U16), f("Databits", 12, K::U16),
                                     f("Parity", 14, K::U16), f("Stopbits", 16, K::U16), f("Baudrate", 18, K::U16)};
inline constexpr F logBoxFields[] = {f("Timeout", 12, K::U16)};
inline constexpr F phyCounterFields[] = {f("Offset", 20, K::U16), f("TimeInterval", 22, K::U16),
                                         f("TargetTicks", 24, K::I32), f("TotalTicks", 28, K::I32),
                                         f("PreTicks", 32, K::I32), f("UpdateTime", 36, K::U32)};
// A new record starts with Channel 1, Frekans 100 and Duty 50. A field without a third argument in
// its f() call starts at zero.
inline constexpr F pwmFields[] = {f("Channel", 14, K::U16, 1), f("Frekans", 20, K::U16, 100), f("Duty", 22, K::U16, 50)};
inline constexpr F rtcGeneratorFields[] = {f("Timing", 20, K::U32, 1), f("UpdateTime", 24, K::U32)};
inline constexpr F longRegFields[] = {f("value", 12, K::I32), f("edgetype", 16, K::U8)};
inline constexpr F longMathFields[] = {f("userb", 14, K::I32), f("mathtype", 18, K::U16)};
inline constexpr F longCmpFields[] = {f("userb", 16, K::I32), f("userc", 20, K::I32), f("comtype", 24, K::U16)};
// The offset field is the one signed 16-bit field in these lists and holds -32768 to 32767. Its
// two neighbours are unsigned and cannot hold a negative number.
inline constexpr F astroFields[] = {f("enlem", 18, K::U16), f("boylam", 20, K::U16), f("ofset", 22, K::I16),
                                    f("reserved", 24, K::U32), f("reserved", 28, K::U32), f("reserved", 32, K::U8),
                                    f("reserved", 33, K::U8)};
// The telephone number covers bytes 14 to 27.
inline constexpr F callFields[] = {text("PhoneNumber", 14, 14)};
inline constexpr F ptoFields[] = {f("channel", 24, K::U16), f("StartCycle", 26, K::U16), f("StartPulse", 28, K::I32),
                                  f("MoveCycle", 32, K::U16), f("StopCycle", 34, K::U16), f("StopPulse", 36, K::I32),
                                  f("TotalPulse", 40, K::I32)};
inline constexpr F floatingMotorFields[] = {f("Tas", 16, K::I32), f("Mas", 20, K::I32), f("Current", 24, K::U32),
                                            f("Prev", 28, K::U32)};
// Fields shared with modbusRwFields keep the same offsets (14, 15, 16, 22 and 23), but bytes 18
// and 28 differ, so the category must still be known before a record is read.
inline constexpr F modbusTableFields[] = {f("RtuId", 14, K::U8), f("Function", 15, K::U8), f("RtuRegister", 16, K::U16),
                                          f("RegCount", 18, K::U16), f("ByteOrder", 22, K::U8),
                                          f("ResetFailed", 23, K::U8), f("linkedBlock", 28, K::U32)};
inline constexpr F runtimeFields[] = {f("UserOlcek", 12, K::U16), f("runStamp", 14, K::U32)};
inline constexpr F sysHhmmFields[] = {f("UpdateTime", 10, K::U32)};
inline constexpr F macroFields[] = {f("MacroAddress", 20, K::U32), f("MacroSize", 24, K::U16)};
// The two 32-bit members of a block-pack connector stand for its texts; they
// are kept at zero here and the texts live with the connector item.
inline constexpr F lioConnectorFields[] = {f("reserved", 48, K::U32), f("reserved", 52, K::U32)};
// Port 123 is the standard NTP port. The server is one 32-bit number, and its zero default means
// that a new record holds no server address.
inline constexpr F ntpFields[] = {f("NtpServer", 14, K::U32), f("NtpPort", 18, K::U16, 123)};
inline constexpr F pointCalibratorFields[] = {f("x1", 20, K::F32), f("y1", 24, K::F32), f("x2", 28, K::F32),
                                              f("y2", 32, K::F32)};
inline constexpr F rxPacketFields[] = {f("ParseMethod", 10, K::U8), f("FrameTimeout", 12, K::U16),
                                       f("PaketSize", 14, K::U16), f("Sof", 16, K::I32), f("Eof", 20, K::I32)};
inline constexpr F rxParserFields[] = {f("ParseSegmentType", 12, K::U8), f("ParseValueType", 13, K::U8),
                                       f("SegmentChar", 14, K::U16), f("ValueIndex", 16, K::U16), f("ValueLen", 18, K::U16)};
// The message body takes 64 bytes from 16 and so ends at 79, right before ValueIndex at 80. The
// text is filled with MessagePadding instead of zero bytes, so a reader must not expect a
// terminating zero to mark its end in a new record. Bytes 81 and 83 have no entry.
inline constexpr F txPacketFields[] = {f("CheckSumType", 14, K::U8), f("AppendValueType", 15, K::U8),
                                       text("MessageBody", 16, 64, MessagePadding), f("ValueIndex", 80, K::U8), f("ValueLen", 82, K::U8),
                                       f("txPort", 84, K::U32)};
inline constexpr F axisFields[] = {f("EksenNumber", 18, K::U8), f("EksenUnit", 19, K::U8), f("EksenType", 20, K::U8),
                                   f("EncoderNumber", 21, K::U8), f("EksenRange", 22, K::I32),
                                   f("PulsePerRev", 26, K::I32), f("MovePerRev", 30, K::I32), f("MaxSpeed", 34, K::U16),
                                   f("HomeSpeed", 36, K::U16), f("ForwardComp", 38, K::U16),
                                   f("BackwardComp", 40, K::U16), f("HomingDirection", 42, K::U16),
                                   f("HomePosition", 44, K::U32), f("CurState", 48, K::U16), f("CurDir", 50, K::U16),
                                   f("CurPosition", 52, K::U32)};
// EksenNumber is a 16-bit field at 26 here but an 8-bit field at 18 in axisFields. A field name
// alone does not fix an offset or a width, which is why the lookups take the category too.
inline constexpr F axisControlFields[] = {f("EksenNumber", 26, K::U16), f("WorkSpeed", 28, K::U16),
                                          f("StartSpeed", 30, K::U16), f("AccDuration", 32, K::I32),
                                          f("DecDuration", 36, K::I32), f("Movement", 40, K::U32)};
// The member list is a raw run, written as a plain F because f() would give it 4 bytes. Its 40
// bytes from 18 end at 58, the record size of category 57, so a longer list needs a larger record.
inline constexpr F agingMasterFields[] = {f("WorkTogether", 12, K::U16), f("runningMask", 14, K::U16),
                                          f("memberCount", 16, K::U16), F{"memberList", 18, K::Raw, 40, 0.0}};
inline constexpr F agingSlaveFields[] = {f("FaultTimeout", 30, K::U16), f("AgingTime", 32, K::U16),
                                         f("memberState", 34, K::U16), f("runMinutes", 36, K::U16),
                                         f("memberDeadline", 38, K::U32), f("runTime", 42, K::U32)};
inline constexpr F taslinkMainFields[] = {f("SelfId", 10, K::U16), f("WaitId", 12, K::U16), f("DestId", 14, K::U16),
                                          f("Timeout", 16, K::U16), f("Delay", 18, K::U16), f("IP", 20, K::U32),
                                          f("reserved", 24, K::U32)};
inline constexpr F taslinkRegisterFields[] = {f("RemoteId", 8, K::U16), f("RemoteBlock", 10, K::U16)};
// The schedule selection takes bytes 12 to 19.
inline constexpr F timePlanFields[] = {f("prev_min", 10, K::U16), f("Selection", 12, K::U64)};
inline constexpr F ioLockedFields[] = {f("Locked", 16, K::U16), f("LockValue", 18, K::F32)};
inline constexpr F iec101Fields[] = {f("LinkAddress", 16, K::U16, 1), f("AsduAddress", 18, K::U16, 1),
                                     f("TypeOfTransmission", 20, K::U8), f("Sizeof_LinkAddress", 21, K::U8, 2),
                                     f("Sizeof_AsduAddress", 22, K::U8, 2), f("Sizeof_COT", 23, K::U8, 1),
                                     f("Sizeof_IOA", 24, K::U8, 2), f("ModeOfProtocol", 25, K::U8)};
inline constexpr F dnp3Fields[] = {f("LocalAddress", 16, K::U16)};
// The defaults fit together: T2 (10) stays below T1 (15), and W (8) is two thirds of K (12). IEC
// 60870-5-104 ties these pairs to each other, so change them as pairs.
inline constexpr F iec104Fields[] = {f("AsduAddress", 16, K::U16, 1), f("T0", 18, K::U8, 30), f("T1", 19, K::U8, 15),
                                     f("T2", 20, K::U8, 10), f("T3", 21, K::U8, 20), f("K", 22, K::U16, 12),
                                     f("W", 24, K::U16, 8), f("GroupCount", 26, K::U16, 2),
                                     f("ClientCount", 28, K::U16, 5), f("ObjectSetSelection", 30, K::I32, 1)};
inline constexpr F analogRegFields[] = {f("value", 12, K::F32), f("edgetype", 16, K::U8)};
// Every entry has the same name, so a search by name finds just the first one at offset 14. The
// entries still matter: they set the defaults and answer lookups by offset.
inline constexpr F modbusGwFields[] = {f("reserved", 14, K::U8), f("reserved", 15, K::U8), f("reserved", 16, K::U16),
                                       f("reserved", 18, K::U16), f("reserved", 20, K::U16), f("reserved", 22, K::U8),
                                       f("reserved", 23, K::U8), f("reserved", 32, K::U16)};
inline constexpr F changeDetectFields[] = {f("DetectMethod", 12, K::U16), f("Level", 14, K::F32),
                                           f("lastValue", 18, K::U32)};
// Bit 15 of the word at 208 is the clean-session flag, bits 0-14 the keep-alive time.
inline constexpr F mqttFields[] = {text("ClientId", 16, 64), text("ClientUser", 80, 64), text("ClientPass", 144, 64),
                                   f("KeepAlive", 208, K::U16)};
inline constexpr F serialGwFields[] = {f("BufferSize", 16, K::U16), f("BufferTimeout", 18, K::U16)};
inline constexpr F snmpAgentFields[] = {text("ReadCommunity", 12, 16), text("WriteCommunity", 28, 16),
                                        f("reserved", 44, K::U32), f("AgentListenPort", 48, K::U16)};
inline constexpr F snmpTrapFields[] = {f("ManagerIp", 12, K::U32), f("ManagerTrapPort", 16, K::U16),
                                       f("AlarmControl", 18, K::U16), f("LevelLow", 20, K::F32),
                                       f("LevelHighorPrev", 24, K::F32)};
// The three addresses are 32-bit numbers with defaults made by ipv4(). Bytes 24 to 27 have no
// entry, and the record size of 34 leaves two more bytes after Url.
inline constexpr F dnsFields[] = {f("DNSServer1IP", 12, K::U32, ipv4(8, 8, 8, 8)),
                                  f("DNSServer2IP", 16, K::U32, ipv4(8, 8, 4, 4)),
                                  f("DefaultIP", 20, K::U32, ipv4(192, 168, 1, 1)), f("DnsTimeout", 28, K::U16, 180),
                                  f("Url", 30, K::U16)};
inline constexpr F daliFields[] = {f("DaliBusNo", 22, K::U8), f("AddresByte", 23, K::U8), f("DataByte1", 24, K::U8),
                                   f("DataByte2", 25, K::U8), f("NumberofDataByte", 26, K::U8)};
inline constexpr F daliManagerFields[] = {f("DaliBusNo", 42, K::U8), f("Addres", 43, K::U8), f("AddresType", 44, K::U8),
                                          f("DimValue", 48, K::U8), f("SceneNo", 50, K::U8)};

// The field count comes from sizeof, so the argument must be the name of a field array; a pointer
// would give a wrong count. The braces make the compiler reject a slot count above 255 or a size
// above 65535.
#define LAYOUT(cat, size, in, out, fields) \
    BlockLayout::Category{cat, size, in, out, fields, int(sizeof(fields) / sizeof(F))}
// For a record that ends with its last slot: category 2 has 4 inputs and 2 outputs, so 6 + 2 * 6 =
// 18 bytes. The null field list goes with a count of 0, so loops over the fields never touch it.
#define LAYOUT0(cat, size, in, out) BlockLayout::Category{cat, size, in, out, nullptr, 0}

// Each category may appear once: layoutOf returns the first match, while the index behind
// BlockLayout::find would keep the last, and the two would disagree. Categories 0, 1, 5, 6, 8 and
// 15 have no entry and count as having no layout. Categories 37 and 49 are here although
// typeCategory maps no type to them, so they are found by category only.
inline constexpr BlockLayout::Category layouts[] = {
    LAYOUT0(2, 18, 4, 2),
    LAYOUT(3, 22, 4, 1, wordFields),
    LAYOUT(4, 28, 4, 1, analogFields),
    LAYOUT(7, 28, 3, 2, timerFields),
    LAYOUT(9, 20, 3, 1, counterFields),
    LAYOUT(10, 26, 4, 2, smsFields),
    LAYOUT(11, 16, 2, 1, registerFields),
    LAYOUT0(12, 14, 2, 2),
    LAYOUT(13, 30, 2, 4, modbusFields),
    LAYOUT(14, 28, 3, 1, modbusRwFields),
    LAYOUT(16, 18, 3, 1, wordMathFields),
    LAYOUT(17, 44, 6, 1, alarmFields),
    LAYOUT(18, 20, 2, 1, yearFields),
    LAYOUT(19, 22, 3, 1, weekFields),
    LAYOUT(20, 36, 6, 1, anMuxFields),
    LAYOUT(21, 12, 1, 1, tempSensFields),
    LAYOUT(22, 92, 12, 1, pidFields),
    LAYOUT0(23, 10, 1, 1),
    LAYOUT(24, 28, 3, 2, tableFields),
    LAYOUT(25, 42, 5, 1, rampFields),
    LAYOUT0(26, 24, 8, 1),
    LAYOUT(27, 30, 3, 2, tcpFields),
    LAYOUT(28, 24, 0, 1, serialFields),
    LAYOUT(29, 14, 2, 1, logBoxFields),
    LAYOUT(30, 44, 4, 3, phyCounterFields),
    LAYOUT(31, 24, 3, 1, pwmFields),
    LAYOUT(32, 28, 1, 1, rtcGeneratorFields),
    LAYOUT(33, 18, 2, 1, longRegFields),
    LAYOUT(34, 20, 3, 1, longMathFields),
    LAYOUT(35, 26, 4, 1, longCmpFields),
    LAYOUT(36, 34, 3, 3, astroFields),
    LAYOUT0(37, 38, 8, 8),
    LAYOUT0(38, 16, 4, 1),
    LAYOUT(39, 28, 2, 2, callFields),
    LAYOUT(40, 44, 8, 1, ptoFields),
    LAYOUT(41, 32, 3, 2, floatingMotorFields),
    LAYOUT(42, 32, 3, 1, modbusTableFields),
    LAYOUT(43, 22, 2, 1, runtimeFields),
    LAYOUT0(44, 10, 1, 1),
    LAYOUT(45, 14, 0, 2, sysHhmmFields),
    LAYOUT0(46, 22, 7, 1),
    LAYOUT0(47, 14, 3, 1),
    LAYOUT(48, 26, 5, 2, macroFields),
    LAYOUT(49, 68, 8, 8, lioConnectorFields),
    LAYOUT(50, 20, 3, 1, ntpFields),
    LAYOUT(51, 36, 6, 1, pointCalibratorFields),
    LAYOUT(52, 28, 1, 1, rxPacketFields),
    LAYOUT(53, 24, 1, 2, rxParserFields),
    LAYOUT(54, 88, 3, 1, txPacketFields),
    LAYOUT(55, 56, 3, 3, axisFields),
    LAYOUT(56, 48, 8, 2, axisControlFields),
    LAYOUT(57, 58, 2, 1, agingMasterFields),
    LAYOUT(58, 46, 9, 3, agingSlaveFields),
    LAYOUT(59, 28, 1, 1, taslinkMainFields),
    LAYOUT(60, 16, 0, 1, taslinkRegisterFields),
    LAYOUT(61, 20, 0, 2, timePlanFields),
    LAYOUT(62, 22, 2, 3, ioLockedFields),
    LAYOUT(63, 34, 3, 2, iec101Fields),
    LAYOUT(64, 26, 3, 2, dnp3Fields),
    LAYOUT(65, 42, 3, 2, iec104Fields),
    LAYOUT(66, 18, 2, 1, analogRegFields),
    LAYOUT(67, 50, 3, 1, modbusGwFields),
    LAYOUT(68, 22, 2, 1, changeDetectFields),
    LAYOUT(69, 218, 2, 3, mqttFields),
    LAYOUT0(70, 40, 16, 1),
    LAYOUT(71, 38, 4, 1, serialGwFields),
    LAYOUT(72, 50, 1, 2, snmpAgentFields),
    LAYOUT(73, 28, 2, 1, snmpTrapFields),
    LAYOUT(74, 34, 1, 2, dnsFields),
    LAYOUT(75, 34, 5, 3, daliFields),
    LAYOUT(76, 74, 11, 7, daliManagerFields),
};

#undef LAYOUT
#undef LAYOUT0

// The gate catalogue's block category of every fbd type (the ladder contact and
// coil, 134, is a basic gate).
inline constexpr quint8 typeCategory[FbdTypeCount] = {
    2, 2, 2, 2, 2, 2, 2, 2, 2, 10, // 0-9
    10, 11, 29, 13, 14, 14, 3, 7, 7, 7, // 10-19
    7, 7, 7, 9, 4, 4, 4, 4, 12, 12, // 20-29
    12, 12, 12, 30, 12, 22, 25, 24, 24, 24, // 30-39
    7, 7, 66, 2, 12, 31, 14, 14, 13, 13, // 40-49
    13, 16, 17, 19, 18, 20, 21, 23, 23, 23, // 50-59
    24, 2, 26, 28, 27, 29, 29, 32, 33, 34, // 60-69
    35, 36, 38, 38, 39, 39, 40, 41, 42, 43, // 70-79
    44, 44, 44, 44, 45, 44, 44, 44, 44, 44, // 80-89
    46, 47, 47, 47, 11, 38, 24, 24, 24, 24, // 90-99
    48, 50, 51, 14, 14, 2, 23, 52, 53, 54, // 100-109
    55, 56, 44, 57, 58, 59, 60, 61, 62, 62, // 110-119
    62, 62, 62, 62, 63, 64, 65, 44, 67, 9, // 120-129
    68, 13, 69, 70, 2, 71, 72, 73, 74, 75, // 130-139
    76, // 140-140
};

// Stands in for strcmp, which cannot be relied on in a constant expression. The loop stops at the
// first difference or at the end of a. For "Kp" and "Kpx" it stops after two steps and compares
// the terminator with 'x', so a mere prefix does not match. Neither pointer may be null.
constexpr bool sameName(const char *a, const char *b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The layout of a category; null for a category without one.
constexpr const BlockLayout::Category *layoutOf(int category)
{
    // The loop variable must stay a reference: the function returns its address, which has to
    // point into the table and not at a local copy.
    for (const BlockLayout::Category &layout : layouts)
        if (layout.category == category)
            return &layout;
    return nullptr;
}

// Byte offset of a category's named field; -1 when the layout has no such field.
constexpr int findFieldOffset(int category, const char *name)
{
    const BlockLayout::Category *layout = layoutOf(category);
    // The test on layout ends the loop at once for a category without an entry, so that case and
    // an unknown name both give -1.
    for (int i = 0; layout && i < layout->fieldCount; ++i)
        if (sameName(layout->fields[i].name, name))
            return layout->fields[i].offset;
    return -1;
}

// Not defined: reached only for a field that the layout lacks, which then fails
// to compile where the offset initialises a constexpr.
int noSuchField();

// Byte offset of a category's named field, for constexpr offsets.
constexpr int fieldOffset(int category, const char *name)
{
    // For category 22 and "Kp" this gives 44. With a misspelt name the conditional reaches
    // noSuchField(), which is no constant expression, so a constexpr offset stops the build
    // instead of becoming -1.
    return findFieldOffset(category, name) >= 0 ? findFieldOffset(category, name) : noSuchField();
}

// Gives 0 for a category without a layout, for example 5, so a caller must check for 0 before
// using the result as a size.
constexpr int recordSize(int category)
{
    return layoutOf(category) ? layoutOf(category)->recordSize : 0;
}

// The layout of an fbd type's category; null for a type outside the table.
constexpr const BlockLayout::Category *typeLayout(int fbdType)
{
    // The range test comes first because it guards the array access. Type 35 maps to category 22,
    // a record of 92 bytes. Several types can share one category, as 23 and 129 share category 9.
    // When FbdTypeCount grows, a type without a value in typeCategory gets category 0 and
    // therefore no layout.
    return fbdType >= 0 && fbdType < FbdTypeCount ? layoutOf(typeCategory[fbdType]) : nullptr;
}

constexpr int inputSlotsOfType(int fbdType)
{
    const BlockLayout::Category *layout = typeLayout(fbdType);
    // Type 35 gives 12. A result of 0 is ambiguous: the type may be unknown, or its category may
    // have no inputs, as with type 63 and its category 28.
    return layout ? layout->inputSlots : 0;
}

constexpr int outputSlotsOfType(int fbdType)
{
    const BlockLayout::Category *layout = typeLayout(fbdType);
    // Every category in the table has at least one output, so a result of 0 here means that the
    // type has no layout.
    return layout ? layout->outputSlots : 0;
}

} // namespace BlockLayoutData
