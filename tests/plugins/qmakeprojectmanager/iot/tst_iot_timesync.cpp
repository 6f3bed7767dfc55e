/*
 * Checks how the time-sync source table of a project keeps its rows in the database, mirrors them
 * in an item model and packs them into a binary section. Rows go in through addRow() and are then
 * read back three ways: as model texts, by SQL, and as little-endian words at fixed offsets of
 * toByteArray(). That section is a 32-byte head, with the settings from byte 8 and the source
 * count at 28, followed by 24 bytes per source. A fresh project is built before each test and
 * dropped after it, so rowids start at 1 and settings at their defaults.
 */
#include "iotproject.h"

#include "database/programsettingstable.h"
#include "iot/timesyncsourcetabledata.h"
#include "project/core/lumaflwprojectcore.h"
#include "records/netheader.h"

#include <QFile>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {
// The block arguments follow the model's columns 5, 6 and 7: status, trigger, busy. The binary
// record has them in another order, busy at 12, status at 16, trigger at 20, so an offset can't be
// derived from the argument order. The rowid and orderNo stay as the struct sets them.
pTimeSyncTableRow_t source(int type, const QString &ip = QString(), int port = 0, int status = 0xFFFF,
                           int trigger = 0xFFFF, int busy = 0xFFFF)
{
    pTimeSyncTableRow_t row;
    row.resourceType = type;
    row.serverIp = ip;
    row.serverPort = port;
    row.statusBlockNo = status;
    row.manualTrigBlockNo = trigger;
    row.busyBlockNo = busy;
    return row;
}

} // namespace

class TestIotTimeSync : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void orderAndSwap();
    void defaultSettings();
    void settingsPerProject();
    void twoNtpSources();
    void sourceRecords_data();
    void sourceRecords();
    void blocksByNumberNotLabel();
    void columnUpdates();
    void failedUpdatesLeaveTheModel();
    void textsStayIntact();
    void reloadKeepsRows();
    void imageFormats_data();
    void imageFormats();

private:
    std::unique_ptr<IotProject> m_project;
    // Looked up through m_project on each call, so it is valid only between init() and cleanup(),
    // and no test holds a table pointer across a reload.
    TimeSyncSourceTableData *table() const { return m_project->tree()->timeSyncTable; }
    QStandardItemModel *model() const { return table()->timeSyncTableModel(); }
    QList<int> storedOrder() const;
};

void TestIotTimeSync::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
    m_project = std::make_unique<IotProject>();
    // A failure in init() makes Qt Test skip the test function, so a missing table doesn't end in
    // a null dereference there.
    QVERIFY(table());
    // Three blocks with distinct numbers and labels: a mix-up of status, trigger and busy shows
    // both in the model, which has the labels, and in the section, which has the numbers.
    m_project->block(5)->lineDescription = QStringLiteral("SyncOk");
    m_project->block(40)->lineDescription = QStringLiteral("SyncNow");
    m_project->block(100)->lineDescription = QStringLiteral("SyncBusy");
}

void TestIotTimeSync::cleanup()
{
    m_project.reset();
}

QList<int> TestIotTimeSync::storedOrder() const
{
    // orderNo by rowid, as the table holds them.
    QList<int> order;
    const QVariant count = table()->queryCustomCommand(QStringLiteral("SELECT count(*) FROM timesync_table"));
    // Relies on rowids running from 1 to the count without gaps. With rowid 2 of three deleted it
    // would ask for 1 and 2 and miss 3, so call it before any removal.
    for (int id = 1; id <= count.toInt(); ++id)
        order.append(table()->queryCustomCommand(QStringLiteral("SELECT orderNo FROM timesync_table WHERE rowid=?"),
                                                 {id}).toInt());
    return order;
}

void TestIotTimeSync::orderAndSwap()
{
    pTimeSyncTableRow_t rtc = source(0);
    rtc.orderNo = 7; // appended last whatever it says
    table()->addRow(rtc);
    table()->addRow(source(1));
    table()->addRow(source(2, QStringLiteral("192.168.1.10"), 123, 5, 40, 100));
    QCOMPARE(model()->rowCount(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(model()->item(i, 0)->text(), QString::number(i));
    // Column 1 is the rowid padded to three digits, while column 0 is the position counted from 0.
    // The third row therefore reads "2" and "003".
    QCOMPARE(model()->item(2, 1)->text(), QStringLiteral("003"));
    QCOMPARE(model()->item(2, 5)->text(), QStringLiteral("SyncOk"));
    // The kind can be changed in place, the address can't.
    QVERIFY(model()->item(0, 2)->isEditable());
    QVERIFY(!model()->item(0, 3)->isEditable());
    QCOMPARE(storedOrder(), (QList<int>{0, 1, 2}));
    // The swap moves the model's rows, and updateRowOrderNos() then brings the numbers in line
    // with the positions. Rowids travel with their rows: "002" is now on top with order 0, so by
    // rowid the table holds 1, 0, 2.
    table()->swapRows(0, 1);
    table()->updateRowOrderNos();
    QCOMPARE(model()->item(0, 1)->text(), QStringLiteral("002"));
    QCOMPARE(model()->item(0, 0)->text(), QStringLiteral("0"));
    QCOMPARE(model()->item(1, 1)->text(), QStringLiteral("001"));
    QCOMPARE(storedOrder(), (QList<int>{1, 0, 2}));
    // Removing leaves the model to the caller.
    QVERIFY(table()->removeAdrDatabaseRow(2));
    QCOMPARE(model()->rowCount(), 3);
    table()->initTableModels();
    QCOMPARE(model()->rowCount(), 2);
}

void TestIotTimeSync::defaultSettings()
{
    table()->addRow(source(0));
    const QByteArray section = table()->toByteArray();
    // One source gives 32 + 24 = 56 bytes. No setting has been saved here, so the words from 8 to
    // 24 are the defaults.
    QCOMPARE(section.size(), 32 + 24);
    QCOMPARE(section.left(8), QByteArray::fromHex("4433221108000000"));
    QCOMPARE(wordAt(section, 8), 30u);
    QCOMPARE(wordAt(section, 12), 100u);
    QCOMPARE(wordAt(section, 16), 0u);
    QCOMPARE(wordAt(section, 20), 0u);
    QCOMPARE(wordAt(section, 24), 1u);
    QCOMPARE(wordAt(section, 28), 1u);
}

void TestIotTimeSync::settingsPerProject()
{
    // Both projects are alive at the same time, so settings kept in anything shared would show up
    // in the other one's section. The second project sets just its period, and its other words
    // must stay at their defaults.
    IotProject other;
    QVERIFY(table()->setSettingValue(QLatin1String(TimeSyncSourceTableData::SyncPeriodKey), QStringLiteral("60")));
    QVERIFY(table()->setSettingValue(QLatin1String(TimeSyncSourceTableData::LastUpdateTimeKey), QStringLiteral("40")));
    QVERIFY(table()->setSettingValue(QLatin1String(TimeSyncSourceTableData::RemoteUpdateEnabledKey),
                                     QStringLiteral("0")));
    QVERIFY(other.tree()->timeSyncTable->setSettingValue(QLatin1String(TimeSyncSourceTableData::SyncPeriodKey),
                                           QStringLiteral("15")));
    const QByteArray mine = table()->toByteArray();
    const QByteArray theirs = other.tree()->timeSyncTable->toByteArray();
    QCOMPARE(wordAt(mine, 8), 60u);
    QCOMPARE(wordAt(mine, 16), 40u);
    QCOMPARE(wordAt(mine, 24), 0u);
    QCOMPARE(wordAt(theirs, 8), 15u);
    QCOMPARE(wordAt(theirs, 16), 0u);
    QCOMPARE(wordAt(theirs, 24), 1u);
    // A text that is no number reads as 0.
    QVERIFY(table()->setSettingValue(QLatin1String(TimeSyncSourceTableData::RetryPeriodKey), QStringLiteral("soon")));
    // The result is 0 and not the default of 100: the default stands in for a missing setting, not
    // for an unreadable one.
    QCOMPARE(wordAt(table()->toByteArray(), 12), 0u);
}

void TestIotTimeSync::twoNtpSources()
{
    table()->addRow(source(2, QStringLiteral("192.168.1.10"), 123, 5, 40, 100));
    table()->addRow(source(2, QStringLiteral("10.0.0.1"), 1123, 40, 5, 100));
    const QByteArray section = table()->toByteArray();
    QCOMPARE(section.size(), 80);
    QCOMPARE(wordAt(section, 28), 2u);
    // The record word by word: kind 2, address 0xC0A8010A, port 123 = 0x7B, busy 100 = 0x64,
    // status 5, trigger 40 = 0x28. Low bytes come first, so the address appears reversed as 0A 01
    // A8 C0.
    QCOMPARE(section.mid(32, 24), QByteArray::fromHex("02000000" "0A01A8C0" "7B000000" "64000000" "05000000"
                                                      "28000000"));
    QCOMPARE(section.mid(56 + 4, 4), QByteArray::fromHex("0100000A"));
}

void TestIotTimeSync::sourceRecords_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<quint32>("address");
    QTest::newRow("RTC") << 0 << "" << 0u;
    QTest::newRow("GPS") << 1 << "" << 0u;
    QTest::newRow("NTP") << 2 << "192.168.1.10" << 0xC0A8010Au;
    // A host name can't be put into the address word. The source is still written, with address 0.
    QTest::newRow("NTP, no address") << 2 << "time.example.org" << 0u;
    // Leading zeros from a file read as decimal, never octal.
    QTest::newRow("NTP, leading zeros") << 2 << "192.168.001.010" << 0xC0A8010Au;
    // Read as octal, "010" above would give 8 and "08" would be no number at all.
    QTest::newRow("NTP, a leading zero before 8") << 2 << "192.168.1.08" << 0xC0A80108u;
}

void TestIotTimeSync::sourceRecords()
{
    QFETCH(int, type);
    QFETCH(QString, ip);
    QFETCH(quint32, address);
    table()->addRow(source(type, ip, 123, 5, 40, 100));
    const QByteArray section = table()->toByteArray();
    QCOMPARE(section.size(), 56);
    QCOMPARE(wordAt(section, 32), quint32(type));
    QCOMPARE(wordAt(section, 36), address);
}

void TestIotTimeSync::blocksByNumberNotLabel()
{
    // A duplicate label, an unchosen block and a renamed one.
    m_project->block(101)->lineDescription = QStringLiteral("SyncOk");
    // Block 5 carries the label "SyncOk" too, so a lookup by label could return 5 in place of 101.
    table()->addRow(source(0, QString(), 0, 101, 0xFFFF, 100));
    m_project->block(100)->lineDescription = QStringLiteral("Renamed");
    QByteArray section = table()->toByteArray();
    QCOMPARE(wordAt(section, 28), 1u);
    QCOMPARE(wordAt(section, 32 + 16), 101u);    // status: its own block, not the first "SyncOk"
    QCOMPARE(wordAt(section, 32 + 20), 0xFFFFu); // trigger: none chosen
    QCOMPARE(wordAt(section, 32 + 12), 100u);    // busy: renamed, still the block
    // A block deleted from the diagrams: the source is still written, with 0xFFFF.
    for (ProjectData *diagram : *m_project->core->projectTree()->getData())
        if (BlockLoadData_t *gone = diagram->getBlock(100)) {
            // The block is taken out of its diagram first and deleted after, so the diagram isn't
            // left with a pointer to freed memory. Once removed, it is the caller's to delete.
            diagram->removeBlock(gone);
            delete gone;
        }
    section = table()->toByteArray();
    QCOMPARE(wordAt(section, 28), 1u);
    QCOMPARE(wordAt(section, 32 + 12), 0xFFFFu);
    QCOMPARE(wordAt(section, 32 + 16), 101u);
}

void TestIotTimeSync::columnUpdates()
{
    table()->addRow(source(2, QStringLiteral("192.168.1.10"), 123));
    // The arguments are column, value, rowid. Column 1 holds the rowid itself, and a write to it
    // is refused.
    QVERIFY(!table()->updateDatabaseColumnItem(1, 5, 1));
    QVERIFY(table()->updateDatabaseColumnItem(2, 1, 1));
    // The text is passed with its SQL quotes, and the reloaded model shows it without them. A
    // caller of this method has to quote texts itself.
    QVERIFY(table()->updateDatabaseColumnItem(3, QStringLiteral("'10.1.1.1'"), 1));
    table()->updateColumnItem(5, 40, 1);
    table()->initTableModels();
    QCOMPARE(model()->item(0, 2)->text(), QStringLiteral("1"));
    QCOMPARE(model()->item(0, 3)->text(), QStringLiteral("10.1.1.1"));
    QCOMPARE(model()->item(0, 5)->text(), QStringLiteral("SyncNow"));
    // No row has rowid 99, which is reported as false.
    QVERIFY(!table()->updateModelColumnItem(2, 0, 99));
    pTimeSyncTableRow_t edited = source(1, QString(), 0, 5, 40, 100);
    // updateRow() finds its target by the rowid in the struct. The model shows the new kind and
    // block at once, and the reload below proves that the database has them as well.
    edited.rowid = 1;
    table()->updateRow(edited);
    QCOMPARE(model()->item(0, 2)->text(), QStringLiteral("1"));
    QCOMPARE(model()->item(0, 7)->text(), QStringLiteral("SyncBusy"));
    table()->initTableModels();
    QCOMPARE(model()->item(0, 6)->text(), QStringLiteral("SyncNow"));
}

void TestIotTimeSync::failedUpdatesLeaveTheModel()
{
    table()->addRow(source(2, QStringLiteral("192.168.1.10"), 123, 5, 40, 100));
    const QStringList before{model()->item(0, 2)->text(), model()->item(0, 3)->text(), model()->item(0, 5)->text()};
    // With the table gone, the writes below must fail. Each would change a cell compared here: the
    // status would turn from "SyncOk" into "SyncNow" and then "SyncBusy".
    QVERIFY(table()->executeQuery(QStringLiteral("DROP TABLE timesync_table")) != -1);
    pTimeSyncTableRow_t edited = source(1, QStringLiteral("10.0.0.1"), 0, 40, 40, 100);
    edited.rowid = 1;
    table()->updateRow(edited);
    table()->updateColumnItem(5, 100, 1);
    QCOMPARE((QStringList{model()->item(0, 2)->text(), model()->item(0, 3)->text(), model()->item(0, 5)->text()}),
             before);
}

void TestIotTimeSync::textsStayIntact()
{
    // The quote would end an SQL literal early if the text were pasted into the statement. Getting
    // one row back with the same text shows that it was stored as plain data.
    const QString odd = QStringLiteral("1.2.3.4'); DROP TABLE timesync_table; --");
    table()->addRow(source(2, odd, 123));
    table()->initTableModels();
    QCOMPARE(model()->rowCount(), 1);
    QCOMPARE(model()->item(0, 3)->text(), odd);
}

void TestIotTimeSync::reloadKeepsRows()
{
    table()->addRow(source(2, QStringLiteral("192.168.1.10"), 123, 5, 40, 100));
    // Taken before the reload, as the expected bytes. The comparison starts at byte 32, so it
    // covers the source records and not the settings.
    const QByteArray before = table()->toByteArray();
    m_project->core->syncProjectData({m_project->dir.filePath("main.kvo")}, {}, nullptr);
    QCOMPARE(model()->rowCount(), 1);
    // The reloaded diagram's blocks carry no labels: the numbers still go out.
    QCOMPARE(table()->toByteArray().mid(32), before.mid(32));
}

void TestIotTimeSync::imageFormats_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("sources");
    // A length of -1 stands for no section, with start and end both 0 in the header. Two sources
    // give 32 + 2 * 24 = 80 bytes.
    QTest::addColumn<int>("length");
    QTest::newRow("format 18") << 18 << 2 << 80;
    QTest::newRow("format 18, no sources") << 18 << 0 << -1;
    QTest::newRow("format 17") << 17 << 2 << -1;
}

void TestIotTimeSync::imageFormats()
{
    QFETCH(int, format);
    QFETCH(int, sources);
    QFETCH(int, length);
    for (int i = 0; i < sources; ++i)
        table()->addRow(source(2, QStringLiteral("192.168.1.10"), 123, 5, 40, 100));
    const QByteArray image = m_project->image(format);
    QVERIFY(!image.isEmpty());
    // The header lies at the very start of the image and is read in place, so the pointer holds as
    // long as the image isn't changed. Its fields are little-endian whatever the host is.
    const auto *header = reinterpret_cast<const pNetHeader_t *>(image.constData());
    const quint32 start = qFromLittleEndian(header->timeSyncStart);
    const quint32 end = qFromLittleEndian(header->timeSyncEnd);
    if (length < 0) {
        QCOMPARE(start, 0u);
        QCOMPARE(end, 0u);
        return;
    }
    QVERIFY(start > 0);
    // The end offset is exclusive: it points one past the last byte of the section.
    QCOMPARE(int(end - start), length);
    QCOMPARE(image.mid(int(start), length), table()->toByteArray());
}

QTEST_MAIN(TestIotTimeSync)
#include "tst_iot_timesync.moc"
