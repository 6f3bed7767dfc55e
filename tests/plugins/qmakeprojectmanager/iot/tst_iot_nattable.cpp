/*
 * Follows NAT rules from the project database into the model that shows them, and on into the
 * bytes of the device image. Each test gets a new project on disk from init() and reaches its
 * rules through table(), which needs that project to be open. Rules are added with addRow() or by
 * plain SQL; after SQL the models must be filled again, because they do not see the change. The
 * later tests cover replacing all rules at once and the place of the section in the built image.
 */
#include "../compiler/compilefixture.h"

#include "database/sqliteconnector.h"
#include "database/sectionwriter.h"
#include "iot/nattabledata.h"
#include "project/core/lumaflwprojectcore.h"
#include "records/netheader.h"

#include <QFile>
#include <QHostAddress>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {
pNatTableRow_t rule(quint16 external, const char *address, quint16 port, bool enabled = true, quint32 flags = 0)
{
    pNatTableRow_t row;
    row.enabled = enabled;
    row.ext_port = external;
    row.lan_ip = QHostAddress(QLatin1String(address)).toIPv4Address();
    row.lan_port = port;
    row.flags = flags;
    return row;
}

// Reads the shown texts of one row. Each column must have an item, since item() returns null for
// an unset cell.
QStringList modelRow(const QStandardItemModel *model, int row)
{
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c)
        cells.append(model->item(row, c)->text());
    return cells;
}
} // namespace

// The rules live in the database of a project opened with the core alone.
class TestIotNatTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storedAndShown();
    void section_data();
    void section();
    void readBackKeepsStoredValues();
    void replaceRenumbersFromOne();
    void failedReplaceKeepsTheRules();
    void imagePlacesTheSection_data();
    void imagePlacesTheSection();

private:
    // Looked up on each call, because init() builds a new core and a kept pointer would go stale.
    NatTableData *table() const { return m_core->projectTree()->natTable; }

    // Declared before the core, so that it is destroyed after it: the project's files lie in this
    // directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LumaflwProjectCore> m_core;
};

// The diagram file must be written and closed before syncProjectData() is given its path. If the
// final check fails, Qt Test does not run the test itself.
void TestIotNatTable::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
    m_dir = std::make_unique<QTemporaryDir>();
    QFile main(m_dir->filePath("main.kvo"));
    main.open(QIODevice::WriteOnly);
    main.write(CompileFixture::oneRungDiagram());
    main.close();
    m_core = std::make_unique<LumaflwProjectCore>(m_dir->filePath("p.kvopro"));
    m_core->projectTree()->mainDeviceCode = CompileFixture::DefaultCpu;
    m_core->syncProjectData({m_dir->filePath("main.kvo")}, {}, nullptr);
    QVERIFY(table());
}

void TestIotNatTable::cleanup()
{
    // The core goes first, so the project is closed before its directory is deleted.
    m_core.reset();
    m_dir.reset();
}

// The cells are the id padded to three digits, enabled, external port, LAN port, address as a
// number, and flags.
void TestIotNatTable::storedAndShown()
{
    QCOMPARE(table()->addRow(rule(8080, "192.168.1.10", 80)), 1);
    QCOMPARE(table()->addRow(rule(53, "10.0.0.2", 5353, false, 1)), 2);
    QCOMPARE(modelRow(table()->natTableModel(), 0), (QStringList{"001", "1", "8080", "80", "3232235786", "0"}));
    QCOMPARE(modelRow(table()->natTableModel(), 1), (QStringList{"002", "0", "53", "5353", "167772162", "1"}));
    QSqlQuery query(m_core->connector()->database());
    QVERIFY(query.exec(QStringLiteral("SELECT lan_ip FROM nat_data WHERE nat_id = 1")));
    QVERIFY(query.next());
    // The address is above 2147483647, so a signed 32-bit value on the way to the database would
    // have come back negative.
    QCOMPARE(query.value(0).toString(), QStringLiteral("3232235786"));
    // A project opened again shows the same rules.
    table()->initTableModels();
    QCOMPARE(modelRow(table()->natTableModel(), 1), (QStringList{"002", "0", "53", "5353", "167772162", "1"}));
}

void TestIotNatTable::section_data()
{
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<QByteArray>("expected");
    // 8080 -> 192.168.1.10:80 TCP, then 53 -> 10.0.0.2:5353 UDP.
    const QByteArray tcp = QByteArray::fromHex("901f" "5000" "0a01a8c0" "00000000");
    const QByteArray udp = QByteArray::fromHex("3500" "e914" "0200000a" "01000000");
    QTest::newRow("one TCP rule") << QList<bool>{true, false} << tcp;
    QTest::newRow("both") << QList<bool>{true, true} << tcp + udp;
    // Without an enabled rule the section is empty; there is no header or count.
    QTest::newRow("none enabled") << QList<bool>{false, false} << QByteArray();
}

// Both rules are stored in each case, and a disabled one is left out of the section. Comparing as
// hex keeps a failure readable.
void TestIotNatTable::section()
{
    QFETCH(QList<bool>, enabled);
    QFETCH(QByteArray, expected);
    table()->addRow(rule(8080, "192.168.1.10", 80, enabled.at(0)));
    table()->addRow(rule(53, "10.0.0.2", 5353, enabled.at(1), 1));
    QCOMPARE(table()->toByteArray().toHex(), expected.toHex());
    QCOMPARE(table()->toByteArray().size() % NatTableData::RecordSize, 0);
}

void TestIotNatTable::readBackKeepsStoredValues()
{
    // Inserted by SQL because rule() takes 16-bit ports and could not carry these values. Cut to
    // 16 bits, 70000 would become 4464 and 65537 would become 1.
    QSqlQuery query(m_core->connector()->database());
    QVERIFY(query.exec(QStringLiteral("INSERT INTO nat_data(enabled, ext_port, lan_port, lan_ip, flags) "
                                      "VALUES (1, 70000, 65537, '4294967295', 1)")));
    table()->initTableModels();
    // Shown as stored, and refused by the section rather than built cut to 16 bits.
    QCOMPARE(modelRow(table()->natTableModel(), 0), (QStringList{"001", "1", "70000", "65537", "4294967295", "1"}));
    SectionWriter writer;
    table()->writeSection(writer);
    // One refusal for each bad field, with rows counted from 1. The address 4294967295 just fits
    // 32 bits and is not refused.
    QCOMPARE(writer.refusals(),
             (QStringList{"NAT Settings, row 1, External Port: a whole number from 0 to 65535, digits only.",
                          "NAT Settings, row 1, LAN Port: a whole number from 0 to 65535, digits only."}));
}

// Ids 1 to 3 are already used, yet the new rules must start at 1 again instead of going on with 4.
void TestIotNatTable::replaceRenumbersFromOne()
{
    table()->addRow(rule(1, "1.1.1.1", 1));
    table()->addRow(rule(2, "2.2.2.2", 2));
    table()->addRow(rule(3, "3.3.3.3", 3));
    QVERIFY(table()->replaceRows({rule(10, "10.0.0.1", 100), rule(30, "10.0.0.3", 300)}));
    QCOMPARE(table()->natTableModel()->rowCount(), 2);
    QCOMPARE(modelRow(table()->natTableModel(), 0).mid(0, 3), (QStringList{"001", "1", "10"}));
    QCOMPARE(modelRow(table()->natTableModel(), 1).mid(0, 3), (QStringList{"002", "1", "30"}));
}

void TestIotNatTable::failedReplaceKeepsTheRules()
{
    table()->addRow(rule(8080, "192.168.1.10", 80));
    QSqlQuery query(m_core->connector()->database());
    // The trigger refuses the second new rule only. ABORT undoes just the failing statement, so
    // the steps before it stay unless replaceRows() rolls the whole replacement back.
    QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON nat_data WHEN NEW.lan_port = 666 "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    QVERIFY(!table()->replaceRows({rule(1, "1.1.1.1", 1), rule(2, "2.2.2.2", 666)}));
    QCOMPARE(table()->natTableModel()->rowCount(), 1);
    QCOMPARE(modelRow(table()->natTableModel(), 0).mid(2, 2), (QStringList{"8080", "80"}));
    // The model could be right while the database is not, so the stored rows are counted too.
    QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM nat_data")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);
}

void TestIotNatTable::imagePlacesTheSection_data()
{
    // A length of -1 means no section at all, with both offsets 0. A length of 0 means a section
    // that has a place but no bytes.
    QTest::addColumn<int>("rules");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("length");
    QTest::newRow("no rules") << 0 << true << -1;
    QTest::newRow("one rule") << 1 << true << 12;
    QTest::newRow("all disabled") << 2 << false << 0;
}

void TestIotNatTable::imagePlacesTheSection()
{
    QFETCH(int, rules);
    QFETCH(bool, enabled);
    QFETCH(int, length);
    for (int i = 0; i < rules; ++i)
        table()->addRow(rule(quint16(8080 + i), "192.168.1.10", 80, enabled));
    QVERIFY(m_core->buildImage());
    const QByteArray image = m_core->deviceImage();
    // The header lies at the start of the image and is read in place, so image must stay alive and
    // unchanged while it is used.
    const auto *header = reinterpret_cast<const pNetHeader_t *>(image.constData());
    const quint32 start = qFromLittleEndian(header->natStart);
    const quint32 end = qFromLittleEndian(header->natEnd);
    if (length < 0) {
        QCOMPARE(start, 0u);
        QCOMPARE(end, 0u);
        return;
    }
    // Rules that are all disabled still give the section a start; its end is then the same offset.
    QVERIFY(start > 0);
    QCOMPARE(int(end - start), length);
    QCOMPARE(image.mid(int(start), length), table()->toByteArray());
}

QTEST_MAIN(TestIotNatTable)
#include "tst_iot_nattable.moc"
