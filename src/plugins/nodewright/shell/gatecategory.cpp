/*
 * Decides where a gate stands in the block tree. `of` walks an ordered rule table and returns the
 * tree position of the first rule that takes the gate, and `names` returns the titles, so a
 * position from the one is an index into the list from the other. Both tables are constant, and
 * the titles are only marked for translation here; the caller passes them through tr in the
 * MainWidget context.
 */
#include "shell/gatecategory.h"

#include "model/category.h"
#include "model/genericgatedata.h"

#include <QCoreApplication>

#include <initializer_list>

namespace {

// A title's index is its tree position: "Math Operations Blocks" is entry 4, and the rule with
// treePosition 4 files gates there. A title inserted in the middle shifts those after it, and the
// rules' positions must then shift too.
const char *const Names[] = {
    QT_TRANSLATE_NOOP("MainWidget", "Physical I/O Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "Logic Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "Calibrator Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "Delay/Pulse Timers"),
    QT_TRANSLATE_NOOP("MainWidget", "Math Operations Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "Counter Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "GSM Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "Data/Event Recording Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "Register/Variable Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "Modbus Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "Mqtt Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "IEC/DNP3 Protocols"),
    QT_TRANSLATE_NOOP("MainWidget", "Communication Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "Table Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "Controller Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "HVAC Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "System Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "Multiplexer Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "Motion Control Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "Serial Communication Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "String Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "Calender Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "Macro Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "SNMP Blocks"),
    QT_TRANSLATE_NOOP("MainWidget", "DALI Blocks"),
};

// No rule lists this type, so such a gate can be filed by its category alone.
constexpr int ContactCoilType = 134;

// One filing rule: the gate's category is one of these, or its type one of those.
struct Rule
{
    // Index into Names, 0 to 24, not the rule's row: the first row holds position 1.
    int treePosition;
    // Both lists only refer to their numbers. They stay valid because the table is a
    // brace-initialised static; copies made through a constructor would refer to arrays that are
    // gone.
    std::initializer_list<int> categories;
    std::initializer_list<int> types;
};

// An empty list holds no value, so a rule with no types is decided by its categories alone, and
// the other way round.
bool contains(std::initializer_list<int> values, int value)
{
    for (int v : values)
        if (v == value)
            return true;
    return false;
}

// In rule-number order; the first rule a gate meets files it.
const Rule Rules[] = {
    {1, {Category::TEMEL_BLOK, Category::BITMERGE_BLOK}, {}},
    {0, {Category::IO_BLOK, Category::IO_LOCKED_BLOK}, {}},
    {2, {Category::POINTCALIBRATOR_BLOK}, {24}},
    {3, {Category::RTCGENERATOR_BLOK}, {17, 18, 19, 20, 21, 22}},
    {5, {Category::SAYAC_BLOK, Category::RUNTIME_BLOK}, {}},
    {6, {Category::SMS_BLOK, Category::CALL_BLOK}, {112}},
    {8, {Category::REGISTER_BLOK, Category::FLAG_BLOK, Category::LONGREG_BLOK, Category::ANALOGREG_BLOK}, {}},
    {4, {Category::LONGCMP_BLOK, Category::LONGMATH_BLOK, Category::WORDMATH_BLOK}, {16, 25, 26}},
    {9,
     {Category::MODBUS_BLOK, Category::MODBUSRW_BLOK, Category::MODBUSREG_BLOK, Category::MODBUSTABLE_BLOK,
      Category::MODBUSGW_BLOK},
     {}},
    {10, {Category::MQTT_BLOK}, {}},
    {11, {Category::IEC101_BLOK, Category::IEC104_BLOK, Category::DNP3_BLOK}, {}},
    {7, {Category::LOGBOX_BLOK}, {}},
    {12, {Category::TCP_BLOK, Category::SERIAL_BLOK, Category::DNS_BLOK}, {}},
    {13, {Category::TABLE_BLOK}, {}},
    {14, {Category::ALARM_BLOK, Category::CHANGEDETECT_BLOK, Category::PID_BLOK, Category::ARAMP_BLOK}, {27, 36}},
    {15,
     {Category::FLOATINGMOTOR_BLOK, Category::AGINGMASTER_BLOK, Category::AGINGSLAVE_BLOK,
      Category::TASLINK_MAIN_BLOK, Category::TASLINK_REGISTER_BLOK},
     {}},
    {16, {}, {80, 81, 127}},
    {17, {Category::MUX2_BLOK, Category::ANMUX_BLOK}, {}},
    {18,
     {Category::PHYCOUNTER_BLOK, Category::PWM_BLOK, Category::EKSENKONTROL_BLOK, Category::EKSEN_BLOK,
      Category::PTO_BLOK},
     {}},
    {19, {Category::RXPACKET_BLOK, Category::TXPACKET_BLOK, Category::RXPARSER_BLOK, Category::SERIALGW_BLOK}, {}},
    {20, {Category::STRING_BLOK}, {}},
    {21,
     {Category::YEAR_BLOK, Category::WEEK_BLOK, Category::ASTRONOMIK_BLOK, Category::NTPSYNC_BLOK,
      Category::TIMEPLANPICK_BLOK},
     {82, 83, 84, 85, 86, 87, 88, 89, 90}},
    {22, {Category::MACRO_BLOK}, {}},
    {23, {Category::SNMPAGENT_BLOK, Category::SNMPTRAP_BLOK}, {}},
    {24, {Category::DALI_BLOK, Category::DALIMNG_BLOK}, {}},
};

} // namespace

namespace GateCategory {

QStringList names()
{
    QStringList list;
    for (const char *name : Names)
        list.append(QString::fromLatin1(name));
    return list;
}

// A type can outweigh a category by order: a gate of type 112 is filed under 6 even if its
// category is LOGBOX_BLOK, because that category's rule comes later.
int of(const GenericGateData &gate)
{
    for (const Rule &rule : Rules) {
        // Either list is enough to take the gate.
        if (!contains(rule.categories, gate.category) && !contains(rule.types, gate.fbdType))
            continue;
        // Rule 1 leaves the ladder contact out, rule 4 the two unused timers.
        if (rule.treePosition == 1 && gate.fbdType == ContactCoilType)
            continue;
        // Like the exception above, this passes the gate on to the later rules and does not end
        // the search.
        if (rule.treePosition == 3 && (gate.fbdType == 40 || gate.fbdType == 41))
            continue;
        return rule.treePosition;
    }
    // Not an index: callers test for it before they look up a title.
    return -1;
}

} // namespace GateCategory
