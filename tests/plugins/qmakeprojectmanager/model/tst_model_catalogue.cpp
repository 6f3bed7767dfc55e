#include "model/category.h"
#include "model/gateconfigreader.h"
#include "records/blockrecords.h"
#include "records/fbdcommondef.h"

#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QtTest>

class TestModelCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void categoryNames_data();
    void categoryNames();

    void lookupEveryType();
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

    void fixtureGateFields();
    void widgetKinds_data();
    void widgetKinds();

private:
    QDomElement fixtureGate(int index);
    QDomDocument m_fixture;
};

void TestModelCatalogue::initTestCase()
{
    QFile file(QStringLiteral(LF_TEST_DATA_DIR "/catalogue_fixture.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(m_fixture.setContent(&file));
}

QDomElement TestModelCatalogue::fixtureGate(int index)
{
    QDomElement gate = m_fixture.documentElement().firstChildElement("lumaflowGates").firstChildElement("gate");
    for (int i = 0; i < index; ++i)
        gate = gate.nextSiblingElement("gate");
    return gate;
}

void TestModelCatalogue::categoryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ioType");
    QTest::addColumn<int>("blockCategory");

    QTest::newRow("logic") << "LOGIC_IO" << 0 << -1;
    QTest::newRow("undefined") << "UNDEFINED_IO" << -1 << -1;
    QTest::newRow("long") << "LONG_IO" << 3 << -1;
    QTest::newRow("max io") << "MAX_IO_TYPE" << 5 << -1;
    QTest::newRow("dinput") << "DINPUT" << -1 << 0;
    QTest::newRow("temel") << "TEMEL_BLOK" << -1 << 2;
    QTest::newRow("subroutine") << "SUBROUTINE_BLOK" << -1 << 37;
    QTest::newRow("dali manager") << "DALIMNG_BLOK" << -1 << 76;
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

void TestModelCatalogue::lookupEveryType()
{
    GateConfigReader *reader = GateConfigReader::instance();
    const QList<GenericGateData *> *gates = reader->getAllAvailableGates();
    QCOMPARE(gates->size(), 141);
    for (int type = 0; type <= 140; ++type) {
        GenericGateData *gate = reader->getGenericGateDataByFbdtype(type);
        QVERIFY2(gate, qPrintable(QString::number(type)));
        QCOMPARE(gate->fbdType, type);
    }
    // Resource gates in ascending type order, then the contact/coil entry.
    for (int i = 0; i < 140; ++i)
        QCOMPARE(gates->at(i)->fbdType, i < 134 ? i : i + 1);
    QCOMPARE(gates->last()->fbdType, 134);

    GenericGateData *edge = reader->getGenericGateDataByFbdtype(0);
    QCOMPARE(edge, gates->first());
    QCOMPARE(edge->name, QStringLiteral("EdgeGate"));
    QCOMPARE(edge->category, int(Category::TEMEL_BLOK));
    QCOMPARE(edge->outputType, int(Category::LOGIC_IO));
    QCOMPARE(edge->blockSymbol, QStringLiteral("|^"));
    QCOMPARE(edge->iconFile, QStringLiteral("edge-gate.png"));
    QCOMPARE(edge->blockName, QStringLiteral("Edge Gate"));
    QCOMPARE(edge->shortName, QStringLiteral("EDG"));

    GenericGateData *weekly = reader->getGenericGateDataByFbdtype(53);
    QCOMPARE(weekly->blockSymbol, QStringLiteral("<HA>"));
    QCOMPARE(weekly->category, int(Category::WEEK_BLOK));
    GenericGateData *dali = reader->getGenericGateDataByFbdtype(140);
    QCOMPARE(dali->category, int(Category::DALIMNG_BLOK));
    QCOMPARE(dali->outputType, int(Category::WORD_IO));
    QCOMPARE(reader->getGenericGateDataByFbdtype(133)->name, QStringLiteral("Ladder OR"));
    QCOMPARE(reader->getGenericGateDataByFbdtype(16)->shortName, QStringLiteral("WKrş"));
}

void TestModelCatalogue::contactCoilEntry()
{
    GenericGateData *cc = GateConfigReader::instance()->getGenericGateDataByFbdtype(134);
    QVERIFY(cc);
    QCOMPARE(cc->category, 2);
    QCOMPARE(cc->outputType, 0);
    QCOMPARE(cc->blockName, QStringLiteral("ContactCoil"));
    QCOMPARE(cc->shortName, QStringLiteral("CC"));
    QVERIFY(cc->name.isEmpty());
    QVERIFY(cc->blockSymbol.isEmpty());
    QVERIFY(cc->iconFile.isEmpty());
    QVERIFY(cc->inputNames.isEmpty());
    QVERIFY(cc->outputNames.isEmpty());
    QVERIFY(cc->formWidgets.isEmpty());
    QVERIFY(cc->active);
}

void TestModelCatalogue::unknownTypesGiveNone()
{
    GateConfigReader *reader = GateConfigReader::instance();
    QVERIFY(!reader->getGenericGateDataByFbdtype(141));
    QVERIFY(!reader->getGenericGateDataByFbdtype(-1));
    QVERIFY(!reader->getGenericGateDataByFbdtype(1000));
}

void TestModelCatalogue::pinNamesAlwaysFourteen()
{
    GateConfigReader *reader = GateConfigReader::instance();
    for (GenericGateData *gate : *reader->getAllAvailableGates()) {
        if (gate->fbdType == 134)
            continue;
        const QByteArray tag = QByteArray::number(gate->fbdType);
        QVERIFY2(gate->inputNames.size() == 14, tag);
        QVERIFY2(gate->outputNames.size() == 14, tag);
        for (int i = 0; i < 8; ++i)
            QVERIFY2(!gate->inputNames.at(i).isEmpty(), tag);
        for (int i = 0; i < 6; ++i)
            QVERIFY2(!gate->outputNames.at(i).isEmpty(), tag);
    }
    GenericGateData *edge = reader->getGenericGateDataByFbdtype(0);
    QCOMPARE(edge->inputNames.mid(0, 8),
             QStringList({"I", "R/F", "O/F", "Reset", "I5", "I6", "I7", "I8"}));
    QCOMPARE(edge->outputNames.mid(0, 6), QStringList({"O1", "O2", "O3", "O4", "O5", "O6"}));
    for (int i = 8; i < 14; ++i)
        QVERIFY(edge->inputNames.at(i).isEmpty());

    GenericGateData *pid = reader->getGenericGateDataByFbdtype(35);
    QCOMPARE(pid->inputNames.at(0), QStringLiteral("ProcessInput"));
    QCOMPARE(pid->inputNames.at(11), QStringLiteral("Direction"));
    QVERIFY(pid->inputNames.at(12).isEmpty());

    QCOMPARE(reader->getGenericGateDataByFbdtype(114)->inputNames.at(8).isEmpty(), false);
    QCOMPARE(reader->getGenericGateDataByFbdtype(114)->inputNames.at(9).isEmpty(), true);
    QCOMPARE(reader->getGenericGateDataByFbdtype(140)->inputNames.at(10).isEmpty(), false);
    QCOMPARE(reader->getGenericGateDataByFbdtype(140)->outputNames.at(6).isEmpty(), false);
    QCOMPARE(reader->getGenericGateDataByFbdtype(90)->outputNames.mid(4, 4),
             QStringList({"O5", "O6", "O5", "O6"}));
    QCOMPARE(reader->getGenericGateDataByFbdtype(118)->inputNames.mid(0, 8), QStringList({"I", "I", "I", "I", "I", "I", "I", "I"}));
    QCOMPARE(reader->getGenericGateDataByFbdtype(118)->outputNames.mid(0, 3),
             QStringList({"Binary", "LState", "LValue"}));
    QCOMPARE(reader->getGenericGateDataByFbdtype(63)->outputNames.at(0), QStringLiteral("Output"));
    QCOMPARE(reader->getGenericGateDataByFbdtype(17)->inputNames.mid(0, 3), QStringList({"Trg", "T", "I3"}));
}

// Every active gate's category has a record layout whose size the engine table uses.
void TestModelCatalogue::gatesFitTheirRecords()
{
    for (GenericGateData *gate : *GateConfigReader::instance()->getAllAvailableGates()) {
        const QByteArray tag = QByteArray::number(gate->fbdType);
        const int size = BlockRecords::recordSize(gate->category);
        QVERIFY2(size > 0, tag);
        if (gate->active)
            QVERIFY2(vFbdCommonDefTable[gate->fbdType].recordSize == size, tag);
        QVERIFY2(gate->outputType >= 0 && gate->outputType <= 3, tag);
    }
}

void TestModelCatalogue::activeFlag()
{
    const QList<int> inactive{40, 41, 44, 56, 65, 66};
    for (GenericGateData *gate : *GateConfigReader::instance()->getAllAvailableGates())
        QVERIFY2(gate->active == !inactive.contains(gate->fbdType), QByteArray::number(gate->fbdType));
}

void TestModelCatalogue::duplicatedShortName()
{
    QCOMPARE(GateConfigReader::instance()->getGenericGateDataByFbdtype(52)->shortName, QStringLiteral("OOC"));

    QFile file(QStringLiteral(":/gateTypes.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(content.startsWith("\xEF\xBB\xBF"));
    QDomDocument document;
    QVERIFY(document.setContent(content));
    QDomElement gate = document.documentElement().firstChildElement("lumaflowGates").firstChildElement("gate");
    while (!gate.isNull() && gate.firstChildElement("blockType").text() != QLatin1String("52"))
        gate = gate.nextSiblingElement("gate");
    QVERIFY(!gate.isNull());
    QCOMPARE(gate.elementsByTagName("shortName").size(), 2);

    // The first of two shortName elements counts.
    QCOMPARE(GateConfigReader::gateFromElement(fixtureGate(0))->shortName, QStringLiteral("FX1"));
}

void TestModelCatalogue::documentedFormWidgets()
{
    GateConfigReader *reader = GateConfigReader::instance();
    QVERIFY(reader->getGenericGateDataByFbdtype(1)->formWidgets.isEmpty());

    QCOMPARE(reader->getGenericGateDataByFbdtype(0)->formWidgets,
             QList<QStringList>({{"comboBox1", "null", "Signal Edge", "Rising", "Falling", "Rising or Falling"},
                                 {"radiobox_gbox1", "null", "Cycle Type", "One Clock Cycle", "Continuous"}}));
    QCOMPARE(reader->getGenericGateDataByFbdtype(17)->formWidgets,
             QList<QStringList>({{"integerSpinBox1", "On-Delay", "Initial Value", "65535", "0"},
                                 {"comboBox1", "On-Delay", "Unit", "ms", "seconds", "minutes", "hours"},
                                 {"checkbox1", "null", "Retentive"}}));
    for (int type = 18; type <= 22; ++type) {
        const GenericGateData *timer = reader->getGenericGateDataByFbdtype(type);
        QCOMPARE(timer->formWidgets.at(0).at(1), timer->blockName);
    }
    QCOMPARE(reader->getGenericGateDataByFbdtype(35)->formWidgets.at(0),
             QStringList({"textedit1", "null", "Target Point", "double", "none", "none"}));
    QCOMPARE(reader->getGenericGateDataByFbdtype(35)->formWidgets.at(9),
             QStringList({"comboBox1", "null", "Mode", "Autotunning", "Otomatik"}));
    QCOMPARE(reader->getGenericGateDataByFbdtype(45)->formWidgets.at(0),
             QStringList({"comboBox1", "null", "Reserved PWM Output No:", ""}));
    QCOMPARE(reader->getGenericGateDataByFbdtype(53)->formWidgets,
             QList<QStringList>({{"days", "null"}, {"hourperiod", "null"}}));
    QCOMPARE(reader->getGenericGateDataByFbdtype(63)->formWidgets.at(3),
             QStringList({"textedit2", "Baudrate Selection", "Other", "integer", "100000000 ", "0"}));
    QCOMPARE(reader->getGenericGateDataByFbdtype(36)->formWidgets.at(0),
             QStringList({"doubleSpinBox1", "null", "Start Value", "999999999 ", "-999999999"}));
    QCOMPARE(reader->getGenericGateDataByFbdtype(118)->formWidgets,
             QList<QStringList>({{"comboBox1", "null", "Reserved Digital Input No:", ""},
                                 {"checkbox1", "null", "Is Locked"},
                                 {"radiobox_gbox1", "null", "Lock/Offset", "Locked", "Offset"},
                                 {"textedit1", "null", "Locked or Offset Value", "integer", "none", "none"}}));
    QCOMPARE(reader->getGenericGateDataByFbdtype(14)->formWidgets.at(3).at(5),
             QStringLiteral("0x03 – Read Holding Register"));
    QCOMPARE(reader->getGenericGateDataByFbdtype(67)->formWidgets.at(0).mid(3).size(), 18);
}

// The shipped catalogue holds the documented number of fields of each kind.
void TestModelCatalogue::shippedWidgetKinds()
{
    QMap<QString, int> kinds;
    int withWidgets = 0;
    for (GenericGateData *gate : *GateConfigReader::instance()->getAllAvailableGates()) {
        if (!gate->formWidgets.isEmpty())
            ++withWidgets;
        for (const QStringList &d : gate->formWidgets) {
            QVERIFY2(!d.isEmpty(), QByteArray::number(gate->fbdType));
            const QString name = d.first();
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
    QCOMPARE(withWidgets, 104);
    QCOMPARE(kinds.value("text"), 105);
    QCOMPARE(kinds.value("combo"), 89);
    QCOMPARE(kinds.value("int"), 76);
    QCOMPARE(kinds.value("check"), 61);
    QCOMPARE(kinds.value("radio"), 10);
    QCOMPARE(kinds.value("double"), 2);
    QCOMPARE(kinds.value("single"), 9);
}

void TestModelCatalogue::picturesExist()
{
    for (GenericGateData *gate : *GateConfigReader::instance()->getAllAvailableGates()) {
        if (gate->fbdType == 134)
            continue;
        QImage picture(QStringLiteral(":/images/") + gate->iconFile);
        QVERIFY2(!picture.isNull(), qPrintable(gate->iconFile));
    }
}

void TestModelCatalogue::readOnce()
{
    GateConfigReader *first = GateConfigReader::instance();
    const QList<GenericGateData *> records = *first->getAllAvailableGates();
    GateConfigReader *second = GateConfigReader::instance();
    QCOMPARE(second, first);
    QCOMPARE(second->getAllAvailableGates(), first->getAllAvailableGates());
    QCOMPARE(*second->getAllAvailableGates(), records);
    QCOMPARE(records.size(), 141);
}

void TestModelCatalogue::fixtureGateFields()
{
    QScopedPointer<GenericGateData> gate(GateConfigReader::gateFromElement(fixtureGate(0)));
    QCOMPARE(gate->name, QStringLiteral("FixtureGate"));
    QCOMPARE(gate->fbdType, 0);
    QCOMPARE(gate->category, -1);
    QCOMPARE(gate->outputType, -1);
    QCOMPARE(gate->blockSymbol, QStringLiteral("<&>"));
    QVERIFY(gate->iconFile.isEmpty());
    QVERIFY(gate->blockName.isEmpty());
    QVERIFY(gate->active);
    QCOMPARE(gate->inputNames.size(), 14);
    QCOMPARE(gate->outputNames.size(), 14);
    QVERIFY(gate->inputNames.at(0).isEmpty());
    QCOMPARE(gate->inputNames.at(1), QStringLiteral("B"));
    QCOMPARE(gate->inputNames.at(13), QStringLiteral("N"));
    QCOMPARE(gate->outputNames.at(0), QStringLiteral("Q"));
    QCOMPARE(gate->formWidgets.size(), 22);

    QScopedPointer<GenericGateData> inactive(GateConfigReader::gateFromElement(fixtureGate(1)));
    QCOMPARE(inactive->fbdType, 7);
    QVERIFY(!inactive->active);
    QVERIFY(inactive->formWidgets.isEmpty());
    QScopedPointer<GenericGateData> zero(GateConfigReader::gateFromElement(fixtureGate(2)));
    QCOMPARE(zero->fbdType, 9);
    QVERIFY(zero->active);
    QVERIFY(zero->formWidgets.isEmpty());
}

void TestModelCatalogue::widgetKinds_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("description");

    auto row = [](int position, const QStringList &d) {
        QTest::addRow("%d %s", position, d.isEmpty() ? "empty" : qPrintable(d.first())) << position << d;
    };
    row(0, {"days", "null"});
    row(1, {"hourperiod", "Times"});
    row(2, {"yearinput", "null"});
    row(3, {"ptext_gbox", "null", "Macro"});
    row(4, {"tcpsocket_gbox", "null", "Socket"});
    row(5, {"checkBox_upper1", "null", "Upper"});
    row(6, {"mycheckbox2", "Group", "Mine"});
    row(7, {});
    row(8, {"equation", "null", "Eq"});
    row(9, {"equationlinearline", "null", "Line"});
    row(10, {"logicTable_gbox", "null", "Logic"});
    row(11, {"scheduleTable_gbox", "null", "Plan"});
    row(12, {"radiobox_gbox1", "null", "Pick", "One", ""});
    row(13, {"textedit_days", "null", "Days text", "integer", "7", "none"});
    row(14, {"textedit1", "null", "Plain", "", "none", "none"});
    row(15, {"integerSpinBox1", "null", "Count", "1000", "0"});
    row(16, {"doubleSpinBox2", "null", "Level", "5", "-5"});
    row(17, {"comboBox1", "null", "Empty", ""});
    row(18, {"comboBox2", "null", "Items", "a", "b"});
    row(19, {"checkboxcomboBox", "null", "Both"});
    row(20, {});
    row(21, {});
}

void TestModelCatalogue::widgetKinds()
{
    QFETCH(int, position);
    QFETCH(QStringList, description);
    QScopedPointer<GenericGateData> gate(GateConfigReader::gateFromElement(fixtureGate(0)));
    QCOMPARE(gate->formWidgets.at(position), description);
}

QTEST_MAIN(TestModelCatalogue)
#include "tst_model_catalogue.moc"
