/*
 * Checks the gate catalogue against expected values written out by hand. Most tests ask the shared
 * GateConfigReader for its list or for one record by fbdType and compare the fields, while a
 * smaller group parses elements of a separate fixture document through gateFromElement. The
 * fixture is loaded once before the tests and is then only read, so those tests depend on that
 * load but not on each other. Cross-checks tie the catalogue to the record sizes, the engine
 * table, the type-to-category table and the picture resources, so a change to one of these has to
 * be matched in the others.
 */
#include "model/category.h"
#include "model/gateconfigreader.h"
#include "records/blocklayoutdata.h"
#include "records/blockrecords.h"
#include "records/fbdcommondef.h"

#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QtTest>

#include <memory>

// QtTest runs the private slots as test functions in the order they are declared, apart from the
// specially named ones. What they share is m_fixture and the reader behind
// GateConfigReader::instance(), and neither is modified here, so a single function can be run by
// itself.
class TestModelCatalogue : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this slot by its name once before any test function. If a check fails in it,
    // none of the test functions run.
    void initTestCase();

    // A slot ending in _data is not a test itself. QtTest calls it before the function of the same
    // name without the suffix, then runs that function once for each row, so the two names must
    // stay in step.
    void categoryNames_data();
    void categoryNames();

    void lookupEveryType();
    void catalogueTable_data();
    void catalogueTable();
    void contactCoilEntry();
    void unknownTypesGiveNone();
    void pinNamesAlwaysFourteen();
    void gatesFitTheirRecords();
    void activeFlag();
    void duplicatedShortName();
    void documentedFormWidgets();
    void shippedWidgetKinds();
    void picturesExist();
    void readOnce();

    // The remaining slots parse fixture elements instead of the shipped catalogue, which lets them
    // cover odd input such as empty descriptions without touching shipped data.
    void fixtureGateFields();
    void widgetKinds_data();
    void widgetKinds();

private:
    // Gives the gate element at a zero-based position in the fixture. It needs m_fixture to be
    // loaded already.
    QDomElement fixtureGate(int index);
    // Filled by initTestCase and kept as a member so that the elements handed out by fixtureGate
    // refer to a document that lives through the whole run.
    QDomDocument m_fixture;
};

void TestModelCatalogue::initTestCase()
{
    // LF_TEST_DATA_DIR has to be a string literal supplied by the build, because it is joined to
    // the file name by literal concatenation at compile time.
    QFile file(QStringLiteral(LF_TEST_DATA_DIR "/catalogue_fixture.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(m_fixture.setContent(&file));
}

QDomElement TestModelCatalogue::fixtureGate(int index)
{
    // firstChildElement looks at direct children only, so gates nested elsewhere in the document
    // are not found. A missing level gives a null element, and further calls on that stay null
    // instead of crashing.
    QDomElement gate = m_fixture.documentElement().firstChildElement("lumaflowGates").firstChildElement("gate");
    // Walks forward index times: index 0 keeps the first gate and index 2 takes two steps to the
    // third. Going past the last gate yields a null element, so a wrong index shows up as failed
    // field checks in the caller.
    for (int i = 0; i < index; ++i)
        gate = gate.nextSiblingElement("gate");
    return gate;
}

// Each row holds the result expected from both lookups for one name, with -1 meaning that the
// lookup does not know it. A name from one enumeration is thereby also shown to be absent from the
// other.
void TestModelCatalogue::categoryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ioType");
    QTest::addColumn<int>("blockCategory");

    QTest::newRow("logic") << "LOGIC_IO" << 0 << -1;
    // The expected -1 for this name is the same number an unknown name gives, so a caller can't
    // tell the two cases apart by the result.
    QTest::newRow("undefined") << "UNDEFINED_IO" << -1 << -1;
    QTest::newRow("long") << "LONG_IO" << 3 << -1;
    QTest::newRow("max io") << "MAX_IO_TYPE" << 5 << -1;
    QTest::newRow("dinput") << "DINPUT" << -1 << 0;
    QTest::newRow("temel") << "TEMEL_BLOK" << -1 << 2;
    QTest::newRow("subroutine") << "SUBROUTINE_BLOK" << -1 << 37;
    QTest::newRow("dali manager") << "DALIMNG_BLOK" << -1 << 76;
    // The last four rows are near misses. Matching is exact: case counts, a scope prefix is not
    // stripped, blanks are not trimmed, and an empty name gives -1 from both lookups.
    QTest::newRow("lower case") << "logic_io" << -1 << -1;
    QTest::newRow("scoped") << "Category::LOGIC_IO" << -1 << -1;
    QTest::newRow("padded") << " TEMEL_BLOK" << -1 << -1;
    QTest::newRow("empty") << "" << -1 << -1;
}

void TestModelCatalogue::categoryNames()
{
    QFETCH(QString, name);
    QFETCH(int, ioType);
    QFETCH(int, blockCategory);
    QCOMPARE(Category::ioTypeFromName(name), ioType);
    QCOMPARE(Category::blockCategoryFromName(name), blockCategory);
}

// Confirms that the types run from 0 to 140 without a gap and that the list order is fixed, then
// samples single fields on a few records.
void TestModelCatalogue::lookupEveryType()
{
    GateConfigReader *reader = GateConfigReader::instance();
    const QList<GenericGateData *> *gates = reader->getAllAvailableGates();
    QCOMPARE(gates->size(), 141);
    // The size check alone would accept a duplicate type standing in for a missing one. Asking for
    // every number and comparing the record's own fbdType rules that out.
    for (int type = 0; type <= 140; ++type) {
        GenericGateData *gate = reader->getGenericGateDataByFbdtype(type);
        // The type number is the failure message, since the loop would otherwise not reveal which
        // pass failed.
        QVERIFY2(gate, qPrintable(QString::number(type)));
        QCOMPARE(gate->fbdType, type);
    }
    // Resource gates in ascending type order, then the contact/coil entry.
    for (int i = 0; i < 140; ++i)
        QCOMPARE(gates->at(i)->fbdType, i < 134 ? i : i + 1);
    // List position and type differ from 134 on. Index 133 holds type 133, index 134 holds 135,
    // index 139 holds 140, and the final index 140 holds 134. Code that needs a type must
    // therefore use the lookup and not index the list.
    QCOMPARE(gates->last()->fbdType, 134);

    GenericGateData *edge = reader->getGenericGateDataByFbdtype(0);
    // This compares pointers, so the lookup must hand out the very record that is in the list and
    // not a copy.
    QCOMPARE(edge, gates->first());
    QCOMPARE(edge->name, QStringLiteral("EdgeGate"));
    // QCOMPARE needs both sides to have the same type, hence the int cast around the enumerator.
    QCOMPARE(edge->category, int(Category::TEMEL_BLOK));
    QCOMPARE(edge->outputType, int(Category::LOGIC_IO));
    QCOMPARE(edge->blockSymbol, QStringLiteral("|^"));
    QCOMPARE(edge->iconFile, QStringLiteral("edge-gate.png"));
    QCOMPARE(edge->blockName, QStringLiteral("Edge Gate"));
    QCOMPARE(edge->shortName, QStringLiteral("EDG"));

    GenericGateData *weekly = reader->getGenericGateDataByFbdtype(53);
    // A plain < can't stand in XML text, so this value also shows that the symbol arrives with its
    // markup characters restored.
    QCOMPARE(weekly->blockSymbol, QStringLiteral("<HA>"));
    QCOMPARE(weekly->category, int(Category::WEEK_BLOK));
    GenericGateData *dali = reader->getGenericGateDataByFbdtype(140);
    QCOMPARE(dali->category, int(Category::DALIMNG_BLOK));
    QCOMPARE(dali->outputType, int(Category::WORD_IO));
    QCOMPARE(reader->getGenericGateDataByFbdtype(133)->name, QStringLiteral("Ladder OR"));
    // The ş checks that non-ASCII text survives loading. The expected literal is right only while
    // this source is compiled as UTF-8.
    QCOMPARE(reader->getGenericGateDataByFbdtype(16)->shortName, QStringLiteral("WKrş"));
}

// Every shipped gate: name, short name, title, category, output type, whether
// it is active and the names of its form widgets in order.
void TestModelCatalogue::catalogueTable_data()
{
    // The column types must agree exactly with the types fetched in catalogueTable, because QtTest
    // checks them at run time.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("outputType");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QStringList>("widgets");

    // The int parameters do real work: the Category enumerators convert to int on the way in,
    // whereas streaming an enumerator directly would not match the int columns. The texts come in
    // as plain UTF-8 literals and are converted once here.
    auto row = [](int type, const char *name, const char *shortName, const char *title, int category,
                  int outputType, bool active, const QStringList &widgets) {
        // The type number becomes the row name, so one gate can be run alone, for example with
        // catalogueTable:53 on the command line.
        QTest::addRow("%d", type) << type << QString::fromUtf8(name) << QString::fromUtf8(shortName)
                                  << QString::fromUtf8(title) << category << outputType << active << widgets;
    };
    row(0, "EdgeGate", "EDG", "Edge Gate", Category::TEMEL_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1", "radiobox_gbox1"});
    // An empty list is an expectation too: the gate must have no form widgets at all, and a field
    // added to it in the catalogue fails this row.
    row(1, "NotGate", "NOT", "Not Gate", Category::TEMEL_BLOK, Category::LOGIC_IO, true,
        QStringList{});
    row(2, "OrGate", "OR", "Or Gate", Category::TEMEL_BLOK, Category::LOGIC_IO, true,
        QStringList{});
    row(3, "NorGate", "NOR", "Nor Gate", Category::TEMEL_BLOK, Category::LOGIC_IO, true,
        QStringList{});
    row(4, "NandGate", "NAND", "Nand Gate", Category::TEMEL_BLOK, Category::LOGIC_IO, true,
        QStringList{});
    row(5, "AndGate", "AND", "And Gate", Category::TEMEL_BLOK, Category::LOGIC_IO, true,
        QStringList{});
    row(6, "XorGate", "XOR", "Xor Gate", Category::TEMEL_BLOK, Category::LOGIC_IO, true,
        QStringList{});
    row(7, "HighGate", "HI", "High Gate", Category::TEMEL_BLOK, Category::LOGIC_IO, true,
        QStringList{});
    row(8, "LowGate", "LOW", "Low Gate", Category::TEMEL_BLOK, Category::LOGIC_IO, true,
        QStringList{});
    row(9, "SMSReceiver", "SMSRc", "SMS Receiver", Category::SMS_BLOK, Category::WORD_IO, true,
        QStringList{"comboBox1", "comboBox2"});
    row(10, "SMSSend", "SMSSn", "SMS Send", Category::SMS_BLOK, Category::LOGIC_IO, true,
        QStringList{});
    row(11, "WordregGate", "WReg", "Word Register", Category::REGISTER_BLOK, Category::WORD_IO, true,
        QStringList{"textedit1", "comboBox1", "checkbox1", "checkbox2"});
    row(12, "LoggerGate", "Lgr", "Logger", Category::LOGBOX_BLOK, Category::LOGIC_IO, true,
        QStringList{"textedit1"});
    row(13, "ModbusrtumasterGate", "MRM", "Modbus RTU Master", Category::MODBUS_BLOK, Category::WORD_IO, true,
        QStringList{"integerSpinBox1"});
    row(14, "ModbuswordreadGate", "MWR", "Modbus Word Reader", Category::MODBUSRW_BLOK, Category::WORD_IO, true,
        QStringList{"integerSpinBox1", "integerSpinBox2", "integerSpinBox3", "comboBox1", "comboBox2", "checkbox1", "checkbox2"});
    row(15, "ModbusfloatreadGate", "MFR", "Modbus Float Reader", Category::MODBUSRW_BLOK, Category::ANALOG_IO, true,
        QStringList{"integerSpinBox1", "integerSpinBox2", "integerSpinBox3", "comboBox1", "comboBox2", "checkbox1", "checkbox2"});
    // The number in a widget name is part of the name and not a position. Here textedit4 follows
    // comboBox1 directly, with no textedit1 to textedit3 in the form.
    row(16, "WordcompGate", "WKrş", "Word Comparator", Category::WORD_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1", "textedit4", "textedit5"});
    row(17, "CekmedelayGate", "OnD", "On-Delay", Category::ZAMANLAYICI_BLOK, Category::LOGIC_IO, true,
        QStringList{"integerSpinBox1", "comboBox1", "checkbox1"});
    row(18, "DusmedelayGate", "OfD", "Off-Delay", Category::ZAMANLAYICI_BLOK, Category::LOGIC_IO, true,
        QStringList{"integerSpinBox1", "comboBox1", "checkbox1"});
    row(19, "CekmedusmedelayGate", "OnfD", "On/OffDelay", Category::ZAMANLAYICI_BLOK, Category::LOGIC_IO, true,
        QStringList{"integerSpinBox1", "integerSpinBox2", "comboBox1", "checkbox1"});
    row(20, "CekmedelaykalGate", "RoD", "Retentive On-Delay", Category::ZAMANLAYICI_BLOK, Category::LOGIC_IO, true,
        QStringList{"integerSpinBox1", "comboBox1", "checkbox1"});
    row(21, "TmroutputrelayGate", "TOR", "Timer Output Relay", Category::ZAMANLAYICI_BLOK, Category::LOGIC_IO, true,
        QStringList{"integerSpinBox1", "comboBox1"});
    row(22, "SympulsegenGate", "SPG", "Symetric Pulse Generator", Category::ZAMANLAYICI_BLOK, Category::LOGIC_IO, true,
        QStringList{"integerSpinBox1", "comboBox1"});
    row(23, "TmrupdownGate", "U/D1", "Up/Down Counter1", Category::SAYAC_BLOK, Category::LONG_IO, true,
        QStringList{"checkbox1", "radiobox_gbox1"});
    // The equation field is one of the nine that shippedWidgetKinds counts as single, because its
    // name matches none of the numbered kinds.
    row(24, "SlopeCalibrator", "SCal", "Slope Calibrator", Category::ANALOG_BLOK, Category::ANALOG_IO, true,
        QStringList{"equation", "checkbox1"});
    row(25, "AnalogcompGate", "AComp", "Analog Comparator", Category::ANALOG_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1", "textedit4", "textedit5"});
    row(26, "AnalogmathGate", "AMat", "Analog Math", Category::ANALOG_BLOK, Category::ANALOG_IO, true,
        QStringList{"comboBox1", "textedit4", "checkbox1", "checkbox2"});
    row(27, "AnaloghysteresisGate", "Hyst", "Hysteresis", Category::ANALOG_BLOK, Category::LOGIC_IO, true,
        QStringList{"textedit1", "textedit2", "checkbox1"});
    row(28, "DinputGate", "DI", "Digital Input", Category::IO_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1"});
    row(29, "DoutputGate", "DQ", "Digital Output", Category::IO_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1"});
    row(30, "AinputgateGate", "AI", "Analog Input", Category::IO_BLOK, Category::ANALOG_IO, true,
        QStringList{"comboBox1"});
    row(31, "AoutputgateGate", "AQ", "Analog Output", Category::IO_BLOK, Category::ANALOG_IO, true,
        QStringList{"comboBox1"});
    row(32, "RelayoutGate", "RQ", "Relay Output", Category::IO_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1"});
    row(33, "FastcounterinputGate", "FC", "Fast Counter Input", Category::PHYCOUNTER_BLOK, Category::LONG_IO, true,
        QStringList{"comboBox1", "comboBox2", "comboBox3", "textedit1", "textedit2", "checkbox1", "checkbox2"});
    row(34, "RTDtempinputGate", "RTD", "RTD Temperature Input", Category::IO_BLOK, Category::ANALOG_IO, true,
        QStringList{"comboBox1"});
    // Nine text fields come before the two combo boxes, so comboBox1 sits at index 9.
    // documentedFormWidgets relies on that index when it looks at the Mode field.
    row(35, "PidcontrollerGate", "PID", "PID Controller", Category::PID_BLOK, Category::ANALOG_IO, true,
        QStringList{"textedit1", "textedit2", "textedit3", "textedit4", "textedit5", "textedit6", "textedit7", "textedit8", "textedit9", "comboBox1", "comboBox2"});
    row(36, "AnalogRampGate", "ARmp", "Analog Ramp", Category::ARAMP_BLOK, Category::ANALOG_IO, true,
        QStringList{"doubleSpinBox1", "doubleSpinBox2", "integerSpinBox1"});
    row(37, "WordTablo", "WTab", "Word Table", Category::TABLE_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1", "textedit4", "checkbox1"});
    row(38, "AnalogTablo", "ATab", "Analog Table", Category::TABLE_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1", "textedit4", "checkbox1"});
    row(39, "WordTabloOperGate", "WTOp", "Word Table Operation", Category::TABLE_BLOK, Category::WORD_IO, true,
        QStringList{"textedit1", "comboBox1", "checkbox1"});
    // The false here must agree with the list in activeFlag, where types 40, 41, 44, 56, 65 and 66
    // are the inactive ones. Switching a gate on or off means changing both places.
    row(40, "YeartimerGate", "YTMR", "Year Timer(UNUSED)", Category::ZAMANLAYICI_BLOK, Category::ANALOG_IO, false,
        QStringList{});
    row(41, "WeektimerGate", "HTMR", "Weekly Timer(UNUSED)", Category::ZAMANLAYICI_BLOK, Category::ANALOG_IO, false,
        QStringList{});
    row(42, "AnalogregisterGate", "AReg", "Analog Register", Category::ANALOGREG_BLOK, Category::ANALOG_IO, true,
        QStringList{"textedit1", "comboBox1", "checkbox1", "checkbox2"});
    row(43, "ImpulserelayGate", "IRLY", "Impulse Relay", Category::TEMEL_BLOK, Category::LOGIC_IO, true,
        QStringList{});
    row(44, "LockrelayGate", "LRLY", "Locking Relay", Category::IO_BLOK, Category::LOGIC_IO, false,
        QStringList{});
    row(45, "PwmGate", "PWM", "Pulse Width Modulation", Category::PWM_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1", "textedit1", "textedit2", "checkbox1", "checkbox2", "checkbox3"});
    row(46, "ModbuswordwriteGate", "MWWr", "Modbus Word Writer", Category::MODBUSRW_BLOK, Category::LOGIC_IO, true,
        QStringList{"integerSpinBox1", "integerSpinBox2", "integerSpinBox3", "comboBox1", "comboBox2"});
    row(47, "ModbusfloatwriteGate", "MFWr", "Modbus Float Writer", Category::MODBUSRW_BLOK, Category::LOGIC_IO, true,
        QStringList{"integerSpinBox1", "integerSpinBox2", "integerSpinBox3", "comboBox1", "comboBox2"});
    row(48, "ModbustcpmasterGate", "MTM", "Modbus TCP Master", Category::MODBUS_BLOK, Category::WORD_IO, true,
        QStringList{"integerSpinBox1"});
    row(49, "ModbustcpslaveGate", "MTS", "Modbus TCP Slave", Category::MODBUS_BLOK, Category::WORD_IO, true,
        QStringList{"integerSpinBox1"});
    row(50, "ModbusrtuslaveGate", "MRS", "Modbus RTU Slave", Category::MODBUS_BLOK, Category::WORD_IO, true,
        QStringList{"integerSpinBox1"});
    row(51, "WordmathGate", "WMat", "Word Math", Category::WORDMATH_BLOK, Category::WORD_IO, true,
        QStringList{"comboBox1", "textedit4", "checkbox1", "checkbox2"});
    row(52, "GenelalarmGate", "OOC", "On/Off Controller", Category::ALARM_BLOK, Category::LOGIC_IO, true,
        QStringList{"textedit1", "textedit2", "textedit3", "comboBox1", "textedit4", "textedit5"});
    row(53, "HaftalikalarmGate", "WT", "Weekly Timer", Category::WEEK_BLOK, Category::LOGIC_IO, true,
        QStringList{"days", "hourperiod"});
    row(54, "YillikalarmGate", "YT", "Yearly Timer", Category::YEAR_BLOK, Category::LOGIC_IO, true,
        QStringList{"yearinput"});
    row(55, "AnalogQuartMultiplexer", "AQMux", "Analog Quart Multiplexer", Category::ANMUX_BLOK, Category::ANALOG_IO, true,
        QStringList{"textedit1", "textedit2", "textedit3", "textedit4"});
    // Being inactive does not empty a record: types 56, 65 and 66 still carry a form widget, and
    // their fields are compared just like those of active gates.
    row(56, "RTDTempSensor", "Temp", "RTDTemp", Category::TEMPSENS_BLOK, Category::ANALOG_IO, false,
        QStringList{"comboBox1"});
    row(57, "BinaryBayrak", "BFlg", "Binary Flag", Category::FLAG_BLOK, Category::LOGIC_IO, true,
        QStringList{});
    row(58, "WordBayrak", "WFlg", "Word Flag", Category::FLAG_BLOK, Category::WORD_IO, true,
        QStringList{});
    row(59, "AnalogBayrak", "AFlg", "Analog Flag", Category::FLAG_BLOK, Category::ANALOG_IO, true,
        QStringList{});
    row(60, "AnalogTabloOperGate", "ATOp", "Analog Table Operation", Category::TABLE_BLOK, Category::ANALOG_IO, true,
        QStringList{"textedit1", "comboBox1", "checkbox1"});
    row(61, "ShiftGate", "Shft", "Shift Block", Category::TEMEL_BLOK, Category::WORD_IO, true,
        QStringList{"checkbox2", "radiobox_gbox1"});
    row(62, "BitMergeGate", "BMB", "Bit Merge Block", Category::BITMERGE_BLOK, Category::WORD_IO, true,
        QStringList{});
    // Widgets are expected in catalogue order, not sorted by name, which is why comboBox5 stands
    // before comboBox1. Index 3 is textedit2, the entry documentedFormWidgets examines.
    row(63, "SerialPortBlock", "SPB", "Serial Port Block", Category::SERIAL_BLOK, Category::LOGIC_IO, true,
        QStringList{"textedit1", "comboBox5", "comboBox1", "textedit2", "comboBox2", "comboBox3", "comboBox4"});
    row(64, "TCPSocketBlock", "TSB", "TCP Socket Block", Category::TCP_BLOK, Category::LOGIC_IO, true,
        QStringList{"tcpsocket_gbox", "comboBox1"});
    row(65, "PLCSleep", "PSB", "PLC Sleep Block", Category::LOGBOX_BLOK, Category::LOGIC_IO, false,
        QStringList{"textedit1"});
    row(66, "PersistentRegistersSave", "PRS", "Persistent Registers Save", Category::LOGBOX_BLOK, Category::LOGIC_IO, false,
        QStringList{"textedit1"});
    row(67, "RealTimePulseGenerator", "RTPG", "Real Time Pulse Generator", Category::RTCGENERATOR_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1"});
    row(68, "LongReg", "LReg", "Long Register", Category::LONGREG_BLOK, Category::LONG_IO, true,
        QStringList{"textedit1", "comboBox1", "checkbox1", "checkbox2"});
    // The check boxes start at checkbox2, so code must not assume that a form with check boxes has
    // a checkbox1.
    row(69, "LongMath", "LMat", "Long Math", Category::LONGMATH_BLOK, Category::LONG_IO, true,
        QStringList{"comboBox1", "textedit4", "checkbox2", "checkbox3"});
    row(70, "LongCmp", "LCmp", "Long Comparator", Category::LONGCMP_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1", "textedit4", "textedit5"});
    row(71, "AstronomicalTimer", "ATmr", "Astronomical Timer", Category::ASTRONOMIK_BLOK, Category::WORD_IO, true,
        QStringList{"textedit1", "textedit2", "textedit3"});
    row(72, "StringReference", "StrRef", "String Reference", Category::STRING_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1"});
    row(73, "StringManipulation", "StrM", "String Manipulation", Category::STRING_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1", "comboBox2", "checkbox2", "checkbox3"});
    row(74, "DTMFIncomingCall", "InCall", "DTMF Incoming Call", Category::CALL_BLOK, Category::WORD_IO, true,
        QStringList{"textedit1", "checkbox1"});
    row(75, "DTMFOriginateCall", "OutCall", "DTMF Originate Call", Category::CALL_BLOK, Category::LOGIC_IO, true,
        QStringList{"textedit1", "checkbox1"});
    row(76, "PulseTrainOut", "PTO", "Pulse Train Output", Category::PTO_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1", "textedit1", "textedit2", "textedit3", "textedit4", "textedit5", "textedit6"});
    row(77, "FloatingMotor", "FMB", "Floating Motor", Category::FLOATINGMOTOR_BLOK, Category::LOGIC_IO, true,
        QStringList{"textedit1", "textedit2"});
    row(78, "ModbusReadWriteTable", "MRWT", "Modbus Read/Write Table", Category::MODBUSTABLE_BLOK, Category::LOGIC_IO, true,
        QStringList{"integerSpinBox1", "integerSpinBox2", "integerSpinBox3", "comboBox1", "comboBox2", "checkbox2"});
    row(79, "RunTimeBlock", "RTB", "Run Time", Category::RUNTIME_BLOK, Category::LONG_IO, true,
        QStringList{"comboBox1"});
    row(80, "FirstScanBitBlock", "FSBB", "FirstScanBit", Category::SYSTEM_BLOK, Category::LOGIC_IO, true,
        QStringList{});
    row(81, "ResetCounter", "ResC", "Reset Counter", Category::SYSTEM_BLOK, Category::WORD_IO, true,
        QStringList{});
    row(82, "SystemSeconds", "SSB", "System Seconds", Category::SYSTEM_BLOK, Category::LONG_IO, true,
        QStringList{});
    row(83, "SysMilisecondsBlock", "SMiB", "System Miliseconds", Category::SYSTEM_BLOK, Category::LONG_IO, true,
        QStringList{});
    // Type 84 has a category of its own, although its neighbours 80 to 83 and 85 to 89 share
    // SYSTEM_BLOK. Since record sizes are looked up by category, moving it to the shared one would
    // also change which layout it is measured against.
    row(84, "SystemHHMM", "SHHM", "System HHMM", Category::SYSHHMM_BLOK, Category::WORD_IO, true,
        QStringList{});
    row(85, "SystemDayOfWeek", "SDWB", "System DayOfWeek", Category::SYSTEM_BLOK, Category::WORD_IO, true,
        QStringList{});
    row(86, "SystemDayOfMonth", "SDMB", "System DayOfMonth", Category::SYSTEM_BLOK, Category::WORD_IO, true,
        QStringList{});
    row(87, "SystemDayOfYear", "SDYB", "System DayOfYear", Category::SYSTEM_BLOK, Category::WORD_IO, true,
        QStringList{});
    row(88, "SystemMonth", "SMoB", "System Month", Category::SYSTEM_BLOK, Category::WORD_IO, true,
        QStringList{});
    row(89, "SystemYear", "SYeB", "System Year", Category::SYSTEM_BLOK, Category::WORD_IO, true,
        QStringList{});
    row(90, "SaveTimeBlock", "STiB", "Save Time", Category::TIMESAVE_BLOK, Category::WORD_IO, true,
        QStringList{});
    row(91, "WordDualMultiplexer", "WDMux", "Word Dual Multiplexer", Category::MUX2_BLOK, Category::WORD_IO, true,
        QStringList{});
    row(92, "LongDualMultiplexer", "LDMux", "Long Dual Multiplexer", Category::MUX2_BLOK, Category::LONG_IO, true,
        QStringList{});
    row(93, "AnalogDualMultiplexer", "ADMux", "Analog Dual Multiplexer", Category::MUX2_BLOK, Category::ANALOG_IO, true,
        QStringList{});
    row(94, "BinaryRegBlock", "BReg", "Binary Register", Category::REGISTER_BLOK, Category::LOGIC_IO, true,
        QStringList{"textedit1", "comboBox1", "checkbox1", "checkbox2"});
    row(95, "StringOperation", "StrOp", "String Operation", Category::STRING_BLOK, Category::WORD_IO, true,
        QStringList{"comboBox1", "checkbox1"});
    row(96, "LongTableBlock", "LTB", "Long Table", Category::TABLE_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1", "textedit4", "checkbox1"});
    row(97, "BitTableBlock", "BTB", "Bit Table", Category::TABLE_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1", "textedit4", "checkbox1"});
    row(98, "LongTableOperationBlock", "LTOp", "Long Table Operation", Category::TABLE_BLOK, Category::LONG_IO, true,
        QStringList{"textedit1", "comboBox1", "checkbox1"});
    row(99, "BitTableOperationBlock", "BTOp", "Bit Table Operation", Category::TABLE_BLOK, Category::LOGIC_IO, true,
        QStringList{"textedit1", "comboBox1", "checkbox1"});
    row(100, "MacroBlock", "MCR", "Macro", Category::MACRO_BLOK, Category::ANALOG_IO, true,
        QStringList{"ptext_gbox", "checkbox1"});
    row(101, "NtpSyncBlock", "NTP", "NTP Syncronise Block", Category::NTPSYNC_BLOK, Category::LOGIC_IO, true,
        QStringList{"textedit1", "textedit2", "checkbox2"});
    row(102, "PointCalibrator", "PCa", "Point Calibrator", Category::POINTCALIBRATOR_BLOK, Category::ANALOG_IO, true,
        QStringList{"equationlinearline", "checkbox2"});
    row(103, "ModbusLongReadBlock", "MLR", "Modbus Long Reader", Category::MODBUSRW_BLOK, Category::LONG_IO, true,
        QStringList{"integerSpinBox1", "integerSpinBox2", "integerSpinBox3", "comboBox1", "comboBox2", "checkbox1", "checkbox2"});
    // This writer is expected to give LONG_IO, while the word and float writers, types 46 and 47,
    // give LOGIC_IO. Don't level the three rows when editing.
    row(104, "ModbusLongWriteBlock", "MLWr", "Modbus Long Writer", Category::MODBUSRW_BLOK, Category::LONG_IO, true,
        QStringList{"integerSpinBox1", "integerSpinBox2", "integerSpinBox3", "comboBox1", "comboBox2", "checkbox1"});
    row(105, "CustomGate", "CG", "Custom Gate", Category::TEMEL_BLOK, Category::LOGIC_IO, true,
        QStringList{"logicTable_gbox"});
    row(106, "LongFlag", "LFlg", "Long Flag", Category::FLAG_BLOK, Category::LONG_IO, true,
        QStringList{});
    row(107, "RxPackage", "RxP", "Rx Package", Category::RXPACKET_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1", "textedit1", "textedit2", "textedit3", "textedit4"});
    row(108, "PackageParser", "PPar", "Package Parser", Category::RXPARSER_BLOK, Category::ANALOG_IO, true,
        QStringList{"comboBox1", "comboBox2", "textedit1", "textedit2", "comboBox3", "textedit3"});
    row(109, "TxPackage", "TxPac", "Tx Package", Category::TXPACKET_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1", "comboBox2", "textedit1", "textedit2", "textedit3"});
    row(110, "AxisDefinition", "Axis", "Axis Definition", Category::EKSEN_BLOK, Category::LONG_IO, true,
        QStringList{"comboBox1", "comboBox2", "comboBox3", "comboBox4", "comboBox5", "integerSpinBox1", "integerSpinBox2", "integerSpinBox3", "integerSpinBox4", "integerSpinBox5", "integerSpinBox6", "integerSpinBox7"});
    row(111, "AxisControl", "AxCon", "Axis Control", Category::EKSENKONTROL_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1", "textedit4", "textedit5", "textedit6", "textedit7"});
    row(112, "GSMSignalQuality", "CSQ", "GSM Signal Quality", Category::SYSTEM_BLOK, Category::WORD_IO, true,
        QStringList{});
    row(113, "AgingManager", "AgMan", "Aging Manager", Category::AGINGMASTER_BLOK, Category::WORD_IO, true,
        QStringList{"textedit1"});
    row(114, "AgingMember", "AgMem", "Aging Member", Category::AGINGSLAVE_BLOK, Category::LONG_IO, true,
        QStringList{"textedit1", "textedit2"});
    row(115, "TaslinkMain", "TLnkMain", "Taslink Main", Category::TASLINK_MAIN_BLOK, Category::LOGIC_IO, true,
        QStringList{"textedit1", "textedit2", "textedit3", "textedit4", "textedit5", "textedit6"});
    row(116, "TaslinkRegister", "TLnkReg", "Taslink Register", Category::TASLINK_REGISTER_BLOK, Category::ANALOG_IO, true,
        QStringList{"textedit1", "textedit2"});
    row(117, "TimePlanPicker", "TPP", "Time Plan Picker", Category::TIMEPLANPICK_BLOK, Category::WORD_IO, true,
        QStringList{"scheduleTable_gbox"});
    // Types 118 to 123 share one category and the same four widgets in the same order. Together
    // they supply six of the ten radio fields counted in shippedWidgetKinds.
    row(118, "LockedDinputGate", "LDI", "Locked Digital Input", Category::IO_LOCKED_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1", "checkbox1", "radiobox_gbox1", "textedit1"});
    row(119, "LockedAinputGate", "LAI", "Locked Analog Input", Category::IO_LOCKED_BLOK, Category::ANALOG_IO, true,
        QStringList{"comboBox1", "checkbox1", "radiobox_gbox1", "textedit1"});
    row(120, "LockedRTDtempinputGate", "LRTD", "Locked RTD Temperature Input", Category::IO_LOCKED_BLOK, Category::ANALOG_IO, true,
        QStringList{"comboBox1", "checkbox1", "radiobox_gbox1", "textedit1"});
    row(121, "LockedDoutputGate", "LDO", "Locked Digital Output", Category::IO_LOCKED_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1", "checkbox1", "radiobox_gbox1", "textedit1"});
    row(122, "LockedAoutputGate", "LAO", "Locked Analog Output", Category::IO_LOCKED_BLOK, Category::ANALOG_IO, true,
        QStringList{"comboBox1", "checkbox1", "radiobox_gbox1", "textedit1"});
    row(123, "LockedRelayOutputGate", "LRO", "Locked Relay Output", Category::IO_LOCKED_BLOK, Category::LOGIC_IO, true,
        QStringList{"comboBox1", "checkbox1", "radiobox_gbox1", "textedit1"});
    row(124, "IEC101Slave", "I101", "IEC101 Slave", Category::IEC101_BLOK, Category::LOGIC_IO, true,
        QStringList{"integerSpinBox1", "integerSpinBox2", "comboBox1", "integerSpinBox3", "integerSpinBox4", "integerSpinBox5", "integerSpinBox6"});
    row(125, "Dnp3Slave", "DNP3", "Dnp3 Slave", Category::DNP3_BLOK, Category::LOGIC_IO, true,
        QStringList{"integerSpinBox1"});
    row(126, "IEC104Slave", "I104", "IEC104 Slave", Category::IEC104_BLOK, Category::LOGIC_IO, true,
        QStringList{"integerSpinBox1", "integerSpinBox2", "integerSpinBox3", "integerSpinBox4", "integerSpinBox5", "integerSpinBox6", "integerSpinBox7", "integerSpinBox8", "integerSpinBox9", "integerSpinBox10"});
    row(127, "SystemReset", "SRst", "System Reset", Category::SYSTEM_BLOK, Category::LOGIC_IO, true,
        QStringList{});
    row(128, "ModbusGateway", "MGW", "Modbus Gateway", Category::MODBUSGW_BLOK, Category::WORD_IO, true,
        QStringList{});
    row(129, "TmrupdownGate2", "U/D2", "Up/Down Counter2", Category::SAYAC_BLOK, Category::LONG_IO, true,
        QStringList{"checkbox1"});
    row(130, "ChangeDetector", "CDTC", "ChangeDetector", Category::CHANGEDETECT_BLOK, Category::LOGIC_IO, true,
        QStringList{"radiobox_gbox1", "integerSpinBox1"});
    row(131, "ModbusStatus", "MSta", "Modbus Status", Category::MODBUS_BLOK, Category::WORD_IO, true,
        QStringList{"integerSpinBox1"});
    row(132, "Mqtt", "Mqtt", "Mqtt Config", Category::MQTT_BLOK, Category::WORD_IO, true,
        QStringList{"textedit1", "textedit2", "textedit3", "integerSpinBox1", "checkbox1", "checkbox2", "checkbox3"});
    row(133, "Ladder OR", "LadOR", "Ladder OR", Category::LADDEROR_BLOK, Category::LOGIC_IO, true,
        QStringList{});
    // The numbers jump from 133 to 135 because type 134 is the contact/coil entry, whose mostly
    // empty record is checked in contactCoilEntry. That leaves 140 rows for a catalogue of 141
    // records.
    row(135, "Serial Gateway", "SGW", "Serial Gateway", Category::SERIALGW_BLOK, Category::LOGIC_IO, true,
        QStringList{"integerSpinBox1", "integerSpinBox2"});
    row(136, "SNMP Agent", "SNAg", "SNMP Agent", Category::SNMPAGENT_BLOK, Category::LOGIC_IO, true,
        QStringList{"integerSpinBox1", "textedit1", "textedit2"});
    row(137, "SNMP Trap", "SNTr", "SNMP Trap", Category::SNMPTRAP_BLOK, Category::LOGIC_IO, true,
        QStringList{"textedit1", "integerSpinBox1", "comboBox1", "integerSpinBox2"});
    row(138, "DNSBlock", "DNS", "DNS Block", Category::DNS_BLOK, Category::LONG_IO, true,
        QStringList{"textedit1", "textedit2", "comboBox1", "textedit3", "integerSpinBox1"});
    row(139, "DaliBlock", "DALI", "DALI Block", Category::DALI_BLOK, Category::WORD_IO, true,
        QStringList{"integerSpinBox1", "integerSpinBox2", "integerSpinBox3", "integerSpinBox4", "integerSpinBox5"});
    row(140, "DaliManagerBlock", "DALM", "DALI ManagerBlock", Category::DALIMNG_BLOK, Category::WORD_IO, true,
        QStringList{"integerSpinBox1", "integerSpinBox2", "integerSpinBox3", "integerSpinBox4", "integerSpinBox5"});
}

// Runs once for each row above. A failed comparison ends that row at once, so later fields of the
// same gate are not reported until the first mismatch is cured, but the other rows still run.
void TestModelCatalogue::catalogueTable()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, shortName);
    QFETCH(QString, title);
    QFETCH(int, category);
    QFETCH(int, outputType);
    QFETCH(bool, active);
    QFETCH(QStringList, widgets);

    // The record belongs to the shared reader, so it is only read here and not deleted.
    const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(type);
    QVERIFY(gate);
    QCOMPARE(gate->name, name);
    QCOMPARE(gate->shortName, shortName);
    QCOMPARE(gate->blockName, title);
    QCOMPARE(gate->category, category);
    QCOMPARE(gate->outputType, outputType);
    QCOMPARE(gate->active, active);
    QStringList names;
    // Only the first string of each description, the widget name, is gathered. value(0) gives an
    // empty string for an empty description where at(0) would be out of range, so such an entry
    // shows up as a mismatch in the list.
    for (const QStringList &description : gate->formWidgets)
        names.append(description.value(0));
    // Comparing whole lists checks count, names and order together. The rest of each description
    // is sampled in documentedFormWidgets.
    QCOMPARE(names, widgets);
}

// Covers the one record that differs in shape from the others. It has a type, category, output
// type and two titles, while its other texts and its lists are empty, and for that reason other
// tests skip it.
void TestModelCatalogue::contactCoilEntry()
{
    GenericGateData *cc = GateConfigReader::instance()->getGenericGateDataByFbdtype(134);
    QVERIFY(cc);
    // The plain numbers are the ones categoryNames_data expects for TEMEL_BLOK, which is 2, and
    // LOGIC_IO, which is 0 on the next line.
    QCOMPARE(cc->category, 2);
    QCOMPARE(cc->outputType, 0);
    QCOMPARE(cc->blockName, QStringLiteral("ContactCoil"));
    QCOMPARE(cc->shortName, QStringLiteral("CC"));
    QVERIFY(cc->name.isEmpty());
    QVERIFY(cc->blockSymbol.isEmpty());
    QVERIFY(cc->iconFile.isEmpty());
    // The pin lists have no slots at all here, unlike the fourteen slots of the other records.
    // Code that indexes pins must therefore leave out type 134 or check the size first.
    QVERIFY(cc->inputNames.isEmpty());
    QVERIFY(cc->outputNames.isEmpty());
    QVERIFY(cc->formWidgets.isEmpty());
    QVERIFY(cc->active);
}

// The lookup answers an unknown type with a null pointer, so callers have to test the result. The
// probes are the number just past the last type, a negative one and one far out of range.
void TestModelCatalogue::unknownTypesGiveNone()
{
    GateConfigReader *reader = GateConfigReader::instance();
    QVERIFY(!reader->getGenericGateDataByFbdtype(141));
    QVERIFY(!reader->getGenericGateDataByFbdtype(-1));
    QVERIFY(!reader->getGenericGateDataByFbdtype(1000));
}

// Pins are addressed by slot, so the lists have a fixed length and unused slots are empty strings
// instead of being dropped. The samples after the loop show where the names end on particular
// gates.
void TestModelCatalogue::pinNamesAlwaysFourteen()
{
    GateConfigReader *reader = GateConfigReader::instance();
    for (GenericGateData *gate : *reader->getAllAvailableGates()) {
        // The contact/coil entry has empty pin lists and would fail the size checks below.
        if (gate->fbdType == 134)
            continue;
        // QVERIFY2 wants a C string for its message. QByteArray converts to one implicitly, and
        // the named variable lets one conversion serve all the checks of this gate.
        const QByteArray tag = QByteArray::number(gate->fbdType);
        // The size is checked first because the loops below use at(), and a failed check leaves
        // the function before they could run.
        QVERIFY2(gate->inputNames.size() == 14, tag);
        QVERIFY2(gate->outputNames.size() == 14, tag);
        // The first eight inputs and, below, the first six outputs must be named on every gate,
        // even where it uses fewer. The slots after them may be empty.
        for (int i = 0; i < 8; ++i)
            QVERIFY2(!gate->inputNames.at(i).isEmpty(), tag);
        for (int i = 0; i < 6; ++i)
            QVERIFY2(!gate->outputNames.at(i).isEmpty(), tag);
    }
    GenericGateData *edge = reader->getGenericGateDataByFbdtype(0);
    // The edge gate names four inputs itself and shows I5 to I8 in the slots after them. Slots
    // count from 0, so I5 is in slot 4.
    QCOMPARE(edge->inputNames.mid(0, 8),
             QStringList({"I", "R/F", "O/F", "Reset", "I5", "I6", "I7", "I8"}));
    QCOMPARE(edge->outputNames.mid(0, 6), QStringList({"O1", "O2", "O3", "O4", "O5", "O6"}));
    for (int i = 8; i < 14; ++i)
        QVERIFY(edge->inputNames.at(i).isEmpty());

    // Slot 11 is filled and slot 12 is empty, so this gate's names reach past the eight that every
    // gate has and stop after twelve.
    GenericGateData *pid = reader->getGenericGateDataByFbdtype(35);
    QCOMPARE(pid->inputNames.at(0), QStringLiteral("ProcessInput"));
    QCOMPARE(pid->inputNames.at(11), QStringLiteral("Direction"));
    QVERIFY(pid->inputNames.at(12).isEmpty());

    // Filled at slot 8 and empty at slot 9: the names of type 114 end just one slot after the
    // common eight.
    QCOMPARE(reader->getGenericGateDataByFbdtype(114)->inputNames.at(8).isEmpty(), false);
    QCOMPARE(reader->getGenericGateDataByFbdtype(114)->inputNames.at(9).isEmpty(), true);
    // Type 140 goes beyond the common minimum on both sides, with a name in input slot 10 and in
    // output slot 6.
    QCOMPARE(reader->getGenericGateDataByFbdtype(140)->inputNames.at(10).isEmpty(), false);
    QCOMPARE(reader->getGenericGateDataByFbdtype(140)->outputNames.at(6).isEmpty(), false);
    // Slots 4 to 7 read O5, O6, O5, O6, so the names repeat within one gate. The repetition is
    // expected as it stands and must not be filtered out on loading.
    QCOMPARE(reader->getGenericGateDataByFbdtype(90)->outputNames.mid(4, 4),
             QStringList({"O5", "O6", "O5", "O6"}));
    // All eight inputs carry the same name. Together with the repeated outputs above, this means a
    // pin can be identified by its slot only, not by its name.
    QCOMPARE(reader->getGenericGateDataByFbdtype(118)->inputNames.mid(0, 8), QStringList({"I", "I", "I", "I", "I", "I", "I", "I"}));
    QCOMPARE(reader->getGenericGateDataByFbdtype(118)->outputNames.mid(0, 3),
             QStringList({"Binary", "LState", "LValue"}));
    QCOMPARE(reader->getGenericGateDataByFbdtype(63)->outputNames.at(0), QStringLiteral("Output"));
    QCOMPARE(reader->getGenericGateDataByFbdtype(17)->inputNames.mid(0, 3), QStringList({"Trg", "T", "I3"}));
}

// Every active gate's category has a record layout whose size the engine table uses.
void TestModelCatalogue::gatesFitTheirRecords()
{
    // The contact/coil entry is not skipped here. It has a category and counts as active, so it
    // needs a record size and a matching entry in both tables like the other gates.
    for (GenericGateData *gate : *GateConfigReader::instance()->getAllAvailableGates()) {
        const QByteArray tag = QByteArray::number(gate->fbdType);
        // The size depends on the category alone, so all gates of one category are measured
        // against the same number.
        const int size = BlockRecords::recordSize(gate->category);
        QVERIFY2(size > 0, tag);
        // Inactive gates still need a known record size from the check above, but their entry in
        // the engine table is not compared.
        if (gate->active)
            QVERIFY2(vFbdCommonDefTable[gate->fbdType].recordSize == size, tag);
        // The range runs from LOGIC_IO, 0, to LONG_IO, 3. The -1 given for an unknown type name is
        // rejected as well, so a misspelt output type in the catalogue is caught here.
        QVERIFY2(gate->outputType >= 0 && gate->outputType <= 3, tag);
        // The records' own type-to-category table, which the engine reads its
        // layouts by, agrees with the catalogue.
        QVERIFY2(gate->fbdType >= 0 && gate->fbdType < FbdTypeCount, tag);
        QVERIFY2(BlockLayoutData::typeCategory[gate->fbdType] == gate->category, tag);
    }
}

// The comparison works in both directions: a listed type must be inactive and an unlisted one must
// be active. Type 134 is unlisted and so has to be active.
void TestModelCatalogue::activeFlag()
{
    const QList<int> inactive{40, 41, 44, 56, 65, 66};
    for (GenericGateData *gate : *GateConfigReader::instance()->getAllAvailableGates())
        QVERIFY2(gate->active == !inactive.contains(gate->fbdType), QByteArray::number(gate->fbdType));
}

// The shipped entry for type 52 contains two shortName elements. The test confirms that the
// duplicate is really in the resource, then uses the fixture to pin down which of the two is
// taken.
void TestModelCatalogue::duplicatedShortName()
{
    QCOMPARE(GateConfigReader::instance()->getGenericGateDataByFbdtype(52)->shortName, QStringLiteral("OOC"));

    QFile file(QStringLiteral(":/gateTypes.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The raw bytes are read into memory because they are needed twice: for the check of the
    // leading byte order mark, which the parsed document no longer shows, and then for the parsing
    // itself.
    const QByteArray content = file.readAll();
    QVERIFY(content.startsWith("\xEF\xBB\xBF"));
    QDomDocument document;
    QVERIFY(document.setContent(content));
    QDomElement gate = document.documentElement().firstChildElement("lumaflowGates").firstChildElement("gate");
    // The text is compared exactly, so blanks around the number would make the search miss the
    // entry. The isNull test ends the loop when no gate matches, and the QVERIFY after it reports
    // that case.
    while (!gate.isNull() && gate.firstChildElement("blockType").text() != QLatin1String("52"))
        gate = gate.nextSiblingElement("gate");
    QVERIFY(!gate.isNull());
    // elementsByTagName searches all levels below the gate, so the count of 2 covers nested
    // elements as well as direct children.
    QCOMPARE(gate.elementsByTagName("shortName").size(), 2);

    // The first of two shortName elements counts.
    const std::unique_ptr<GenericGateData> first(GateConfigReader::gateFromElement(fixtureGate(0)));
    QCOMPARE(first->shortName, QStringLiteral("FX1"));
}

// Compares full descriptions for chosen gates. The first string is the widget name, the second is
// a text or the literal word null, and where there is a third it is the label. What follows
// depends on the kind of widget: choices for combo and radio boxes, numbers for spin boxes.
void TestModelCatalogue::documentedFormWidgets()
{
    GateConfigReader *reader = GateConfigReader::instance();
    QVERIFY(reader->getGenericGateDataByFbdtype(1)->formWidgets.isEmpty());

    // The word null is kept as ordinary text and not turned into an empty string, so code that
    // reads the second position has to compare against it.
    QCOMPARE(reader->getGenericGateDataByFbdtype(0)->formWidgets,
             QList<QStringList>({{"comboBox1", "null", "Signal Edge", "Rising", "Falling", "Rising or Falling"},
                                 {"radiobox_gbox1", "null", "Cycle Type", "One Clock Cycle", "Continuous"}}));
    QCOMPARE(reader->getGenericGateDataByFbdtype(17)->formWidgets,
             QList<QStringList>({{"integerSpinBox1", "On-Delay", "Initial Value", "65535", "0"},
                                 {"comboBox1", "On-Delay", "Unit", "ms", "seconds", "minutes", "hours"},
                                 {"checkbox1", "null", "Retentive"}}));
    // For these timers the second string of the first widget repeats the gate title, for example
    // Off-Delay for type 18. Renaming a gate in the catalogue therefore means changing its widget
    // text too, including the spelling Symetric in type 22.
    for (int type = 18; type <= 22; ++type) {
        const GenericGateData *timer = reader->getGenericGateDataByFbdtype(type);
        QCOMPARE(timer->formWidgets.at(0).at(1), timer->blockName);
    }
    QCOMPARE(reader->getGenericGateDataByFbdtype(35)->formWidgets.at(0),
             QStringList({"textedit1", "null", "Target Point", "double", "none", "none"}));
    QCOMPARE(reader->getGenericGateDataByFbdtype(35)->formWidgets.at(9),
             QStringList({"comboBox1", "null", "Mode", "Autotunning", "Otomatik"}));
    // The trailing empty string must survive: the description has four parts, not three.
    QCOMPARE(reader->getGenericGateDataByFbdtype(45)->formWidgets.at(0),
             QStringList({"comboBox1", "null", "Reserved PWM Output No:", ""}));
    // Some widgets have only two strings, so code must check the length before it reads a label at
    // index 2.
    QCOMPARE(reader->getGenericGateDataByFbdtype(53)->formWidgets,
             QList<QStringList>({{"days", "null"}, {"hourperiod", "null"}}));
    // The blank after the number is expected as it stands. Description strings are not trimmed, so
    // any conversion to a number has to cope with it.
    QCOMPARE(reader->getGenericGateDataByFbdtype(63)->formWidgets.at(3),
             QStringList({"textedit2", "Baudrate Selection", "Other", "integer", "100000000 ", "0"}));
    // The larger number comes before the smaller one, as in the integer spin box of type 17 above,
    // and again the trailing blank is kept.
    QCOMPARE(reader->getGenericGateDataByFbdtype(36)->formWidgets.at(0),
             QStringList({"doubleSpinBox1", "null", "Start Value", "999999999 ", "-999999999"}));
    QCOMPARE(reader->getGenericGateDataByFbdtype(118)->formWidgets,
             QList<QStringList>({{"comboBox1", "null", "Reserved Digital Input No:", ""},
                                 {"checkbox1", "null", "Is Locked"},
                                 {"radiobox_gbox1", "null", "Lock/Offset", "Locked", "Offset"},
                                 {"textedit1", "null", "Locked or Offset Value", "integer", "none", "none"}}));
    // Index 3 is comboBox1, after the three spin boxes, and index 5 in it is its third choice. The
    // dash in the text is not ASCII, so this also checks decoding.
    QCOMPARE(reader->getGenericGateDataByFbdtype(14)->formWidgets.at(3).at(5),
             QStringLiteral("0x03 – Read Holding Register"));
    // mid(3) drops the name, the second string and the label, which leaves the 18 choices.
    QCOMPARE(reader->getGenericGateDataByFbdtype(67)->formWidgets.at(0).mid(3).size(), 18);
}

// The shipped catalogue holds the documented number of fields of each kind.
void TestModelCatalogue::shippedWidgetKinds()
{
    // operator[] on the map starts a new kind at 0, so the counts need no preparation.
    QMap<QString, int> kinds;
    int withWidgets = 0;
    for (GenericGateData *gate : *GateConfigReader::instance()->getAllAvailableGates()) {
        if (!gate->formWidgets.isEmpty())
            ++withWidgets;
        for (const QStringList &d : gate->formWidgets) {
            // This check has to come first because first() must not be called on an empty list.
            QVERIFY2(!d.isEmpty(), QByteArray::number(gate->fbdType));
            const QString name = d.first();
            // The tests run from top to bottom and the first matching part of the name decides,
            // with case taken into account. doubleSpinBox1 fails the first five tests and is
            // counted as double, while days matches none and is counted as single.
            const char *kind = name.contains("textedit")           ? "text"
                               : name.contains("comboBox")         ? "combo"
                               : name.contains("integerSpinBox")   ? "int"
                               : name.contains("checkbox")         ? "check"
                               : name.contains("radiobox_gbox")    ? "radio"
                               : name.contains("doubleSpinBox")    ? "double"
                                                                   : "single";
            ++kinds[QString::fromLatin1(kind)];
        }
    }
    // Of the 141 records 37 have no form, the contact/coil entry among them, and 141 - 37 = 104. A
    // gate that gains its first widget changes this number as well as the count of that kind.
    QCOMPARE(withWidgets, 104);
    QCOMPARE(kinds.value("text"), 105);
    QCOMPARE(kinds.value("combo"), 89);
    QCOMPARE(kinds.value("int"), 76);
    QCOMPARE(kinds.value("check"), 61);
    // These are one each on types 0, 23, 61 and 130 and six on the locked gates 118 to 123. The
    // counts can be recomputed in this way from the rows of catalogueTable_data.
    QCOMPARE(kinds.value("radio"), 10);
    QCOMPARE(kinds.value("double"), 2);
    // The nine are equation, days, hourperiod, yearinput, tcpsocket_gbox, ptext_gbox,
    // equationlinearline, logicTable_gbox and scheduleTable_gbox, each found on one gate.
    QCOMPARE(kinds.value("single"), 9);
}

// iconFile holds a bare file name, such as edge-gate.png, which is resolved below the :/images/
// resource prefix.
void TestModelCatalogue::picturesExist()
{
    for (GenericGateData *gate : *GateConfigReader::instance()->getAllAvailableGates()) {
        // The contact/coil entry has an empty iconFile, so there is no picture to load for it.
        if (gate->fbdType == 134)
            continue;
        // The image is actually decoded, so a picture that is missing from the resources and one
        // in an unreadable format both end up null and fail. Decoding also needs the matching
        // image format to be available at run time.
        QImage picture(QStringLiteral(":/images/") + gate->iconFile);
        QVERIFY2(!picture.isNull(), qPrintable(gate->iconFile));
    }
}

// Asking for the reader again must not load the catalogue again. Other code may hold on to record
// pointers, and a reload that replaced the records would leave them pointing at the old ones.
void TestModelCatalogue::readOnce()
{
    GateConfigReader *first = GateConfigReader::instance();
    // The list is copied by value, but its elements are pointers. The copy thus remembers which
    // record objects existed before the second call.
    const QList<GenericGateData *> records = *first->getAllAvailableGates();
    GateConfigReader *second = GateConfigReader::instance();
    QCOMPARE(second, first);
    // Compares the addresses of the lists, while the next line compares their elements. A list
    // cleared and refilled in place would keep its address and pass here, yet its new record
    // pointers would differ from the saved ones.
    QCOMPARE(second->getAllAvailableGates(), first->getAllAvailableGates());
    QCOMPARE(*second->getAllAvailableGates(), records);
    QCOMPARE(records.size(), 141);
}

void TestModelCatalogue::fixtureGateFields()
{
    // gateFromElement returns a record that this test has to free. The scoped pointer does so even
    // when a failed QCOMPARE leaves the function early.
    QScopedPointer<GenericGateData> gate(GateConfigReader::gateFromElement(fixtureGate(0)));
    QCOMPARE(gate->name, QStringLiteral("FixtureGate"));
    QCOMPARE(gate->fbdType, 0);
    // The -1 here and on the next line is the value categoryNames expects from the lookups for a
    // name they don't know.
    QCOMPARE(gate->category, -1);
    QCOMPARE(gate->outputType, -1);
    QCOMPARE(gate->blockSymbol, QStringLiteral("<&>"));
    QVERIFY(gate->iconFile.isEmpty());
    QVERIFY(gate->blockName.isEmpty());
    QVERIFY(gate->active);
    QCOMPARE(gate->inputNames.size(), 14);
    QCOMPARE(gate->outputNames.size(), 14);
    // Slot 0 is empty while B is in slot 1 and N, the fourteenth letter, is in slot 13. An empty
    // pin name must keep its slot, since dropping it would move each later name one place forward.
    QVERIFY(gate->inputNames.at(0).isEmpty());
    QCOMPARE(gate->inputNames.at(1), QStringLiteral("B"));
    QCOMPARE(gate->inputNames.at(13), QStringLiteral("N"));
    QCOMPARE(gate->outputNames.at(0), QStringLiteral("Q"));
    // The number matches the positions 0 to 21 in widgetKinds_data. Adding a widget to the fixture
    // means updating both.
    QCOMPARE(gate->formWidgets.size(), 22);

    // The second and third fixture gates have no widgets and differ in the active flag, which
    // covers both outcomes of reading it.
    QScopedPointer<GenericGateData> inactive(GateConfigReader::gateFromElement(fixtureGate(1)));
    QCOMPARE(inactive->fbdType, 7);
    QVERIFY(!inactive->active);
    QVERIFY(inactive->formWidgets.isEmpty());
    QScopedPointer<GenericGateData> zero(GateConfigReader::gateFromElement(fixtureGate(2)));
    QCOMPARE(zero->fbdType, 9);
    QVERIFY(zero->active);
    QVERIFY(zero->formWidgets.isEmpty());
}

// Each row pairs a position in the first fixture gate with the complete description expected
// there. The rows cover names that fit one kind, several or none, and descriptions that are empty
// or end in an empty string.
void TestModelCatalogue::widgetKinds_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("description");

    auto row = [](int position, const QStringList &d) {
        // The row label shows the position and the widget name. The word empty replaces the name
        // where the list has no first string to ask for.
        QTest::addRow("%d %s", position, d.isEmpty() ? "empty" : qPrintable(d.first())) << position << d;
    };
    row(0, {"days", "null"});
    row(1, {"hourperiod", "Times"});
    row(2, {"yearinput", "null"});
    row(3, {"ptext_gbox", "null", "Macro"});
    row(4, {"tcpsocket_gbox", "null", "Socket"});
    // The capital B makes this name differ from the usual checkbox spelling. It has to come
    // through unchanged, as the kind tests on names take case into account.
    row(5, {"checkBox_upper1", "null", "Upper"});
    row(6, {"mycheckbox2", "Group", "Mine"});
    // An empty description still takes up a position. If it were left out, each later row would be
    // compared with its neighbour's description.
    row(7, {});
    row(8, {"equation", "null", "Eq"});
    row(9, {"equationlinearline", "null", "Line"});
    row(10, {"logicTable_gbox", "null", "Logic"});
    row(11, {"scheduleTable_gbox", "null", "Plan"});
    // The empty last choice is kept, so the list has five strings. Row 17 checks the same for a
    // combo box whose only choice is empty.
    row(12, {"radiobox_gbox1", "null", "Pick", "One", ""});
    row(13, {"textedit_days", "null", "Days text", "integer", "7", "none"});
    row(14, {"textedit1", "null", "Plain", "", "none", "none"});
    row(15, {"integerSpinBox1", "null", "Count", "1000", "0"});
    row(16, {"doubleSpinBox2", "null", "Level", "5", "-5"});
    row(17, {"comboBox1", "null", "Empty", ""});
    row(18, {"comboBox2", "null", "Items", "a", "b"});
    // This name contains the marks of two kinds, checkbox and comboBox. Loading keeps it whole and
    // leaves it to the code that picks a kind to decide which test comes first.
    row(19, {"checkboxcomboBox", "null", "Both"});
    // Two empty descriptions close the list, which shows that trailing ones are kept too and
    // brings the total to 22.
    row(20, {});
    row(21, {});
}

void TestModelCatalogue::widgetKinds()
{
    QFETCH(int, position);
    QFETCH(QStringList, description);
    // The element is parsed anew for each row, so a failure in one row can't affect the next.
    QScopedPointer<GenericGateData> gate(GateConfigReader::gateFromElement(fixtureGate(0)));
    // Comparing the whole list checks the number of strings as well as their content. The position
    // has to be below 22, the size confirmed in fixtureGateFields.
    QCOMPARE(gate->formWidgets.at(position), description);
}

// Supplies main() with an application object and runs the class. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestModelCatalogue)
#include "tst_model_catalogue.moc"
