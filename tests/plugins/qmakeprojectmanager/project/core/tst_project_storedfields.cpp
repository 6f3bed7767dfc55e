#include "../../compiler/compilefixture.h"
#include "everysectionproject.h"
#include "tablesetrows.h"

#include "compiler/kvocompiler.h"
#include "database/modeltableset.h"
#include "model/deviceconfigreader.h"
#include "engine/fbdengine.h"
#include "iot/timesyncsourcetabledata.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "records/latin1text.h"
#include "userprompt/userprompt.h"

#include <QFile>
#include <QSet>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using namespace EverySection;
using namespace TableSetRows;

// What a value written into a field is, for the checks of its build.
enum class Fit { AtLimit, OnePast, BeyondLatin1, Unreadable };

// A project of one diagram (blocks 5 and 40) whose database an earlier version filled:
// `fill` writes rows straight into the database; the project is then opened again as a
// user opens it, its Output kept.
class StoredProject : public EverySection::Project
{
public:
    explicit StoredProject(const std::function<void(LumaflwProjectCore &)> &fill)
    {
        QFile main(filePath(QStringLiteral("main.kvo")));
        main.open(QIODevice::WriteOnly);
        main.write(inputAndOutputDiagram());
        main.close();
        {
            LumaflwProjectCore earlier(projectFile());
            fill(earlier);
        }
        open();
    }
};

ModelTableSet *tableSet(LumaflwProjectCore &core, const QString &caption)
{
    for (ModelTableSet *set : tableSets(core))
        if (set->caption(0) == caption)
            return set;
    return nullptr;
}

// Row 1 of every table of the set, as an earlier version stored it, the value given in
// one column.
std::function<void(LumaflwProjectCore &)> filling(const QString &set, int kind, const QString &column,
                                                  const QVariant &value)
{
    return [=](LumaflwProjectCore &earlier) {
        ModelTableSet *tables = tableSet(earlier, set);
        QVERIFY(tables);
        fillSet(tables, kind, column, value);
    };
}

} // namespace

// Every field of every table the project holds that goes into the device image, written
// straight into the database as an earlier version stored it, at its field's limit and
// one past it: Build refuses the one past, naming the table, the row and the field, and
// opening the project says so once; the one at the limit is built, its text in the image
// as stored, and the engine loads the image.
class TestProjectStoredFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyStoredFieldIsBuiltAsStoredOrRefused_data();
    void everyStoredFieldIsBuiltAsStoredOrRefused();
    void everyTextColumnHasItsFieldsRule();
    void addressCellStoresWhatTheRowDialogStores_data();
    void addressCellStoresWhatTheRowDialogStores();
    void ntpServerAddresses_data();
    void ntpServerAddresses();
};

void TestProjectStoredFields::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false\nlumaflow.*.info=false"));
}

void TestProjectStoredFields::init()
{
    UserPrompt::startRecording();
    UserPrompt::clearRecorded();
}

void TestProjectStoredFields::cleanup()
{
    UserPrompt::stopRecording();
}

void TestProjectStoredFields::everyStoredFieldIsBuiltAsStoredOrRefused_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("fit");
    QTest::addColumn<QString>("rule");
    // The tables and their rules as the project opens them.
    QTemporaryDir dir;
    LumaflwProjectCore core(dir.filePath(QStringLiteral("p.kvopro")));
    const QList<ModelTableSet *> sets = tableSets(core);
    QVERIFY(sets.size() >= 6);
    for (const ModelTableSet *set : sets) {
        for (int kind = 0; kind < set->tableCount(); ++kind) {
            const ModelTableSet::TableSpec &spec = set->spec(kind);
            const auto row = [&](const QString &column, const char *what, const QVariant &value, Fit fit,
                                 const QString &rule) {
                QTest::newRow(qPrintable(QStringLiteral("%1.%2 %3").arg(spec.table, column, QLatin1String(what))))
                    << set->caption(0) << kind << column << value << int(fit) << rule;
            };
            for (auto it = spec.latin1TextBytes.cbegin(); it != spec.latin1TextBytes.cend(); ++it) {
                const QString rule = QStringLiteral("at most %1 characters, each of Latin-1.").arg(it.value());
                row(it.key(), "at its limit", latin1Text(it.value()), Fit::AtLimit, rule);
                row(it.key(), "one past", latin1Text(it.value() + 1), Fit::OnePast, rule);
                row(it.key(), "beyond Latin-1", QStringLiteral("plant/\u20ac/cmd").left(it.value()), Fit::BeyondLatin1,
                    rule);
            }
            for (auto it = spec.hexByteColumns.cbegin(); it != spec.hexByteColumns.cend(); ++it) {
                const QString rule = QStringLiteral("at most %1 bytes, each of two hexadecimal digits.").arg(it.value());
                row(it.key(), "at its limit", hexBytes(it.value()), Fit::AtLimit, rule);
                row(it.key(), "one past", hexBytes(it.value() + 1), Fit::OnePast, rule);
                row(it.key(), "not bytes", QStringLiteral("0x1F"), Fit::Unreadable, rule);
            }
            for (const QString &column : spec.ipv4Columns) {
                const QString rule = QStringLiteral("a whole IPv4 address such as 192.168.1.10.");
                row(column, "whole", QStringLiteral("203.0.113.7"), Fit::AtLimit, rule);
                // Read as the row dialogs read it: blanks and a line break around it, leading zeros.
                row(column, "blanks around", QStringLiteral(" 203.0.113.7  "), Fit::AtLimit, rule);
                row(column, "line break after", QStringLiteral("203.0.113.7\n"), Fit::AtLimit, rule);
                row(column, "tab and CR LF", QStringLiteral("\t203.0.113.7\r\n"), Fit::AtLimit, rule);
                row(column, "leading zeros", QStringLiteral("203.000.113.007"), Fit::AtLimit, rule);
                row(column, "cut short", QStringLiteral("10.0.0"), Fit::Unreadable, rule);
                row(column, "empty", QString(), Fit::Unreadable, rule);
                row(column, "blanks only", QStringLiteral("  \n"), Fit::Unreadable, rule);
                row(column, "blank inside", QStringLiteral("203.0. 113.7"), Fit::Unreadable, rule);
            }
            for (auto it = spec.unsignedBits.cbegin(); it != spec.unsignedBits.cend(); ++it) {
                if (spec.blockColumns.contains(it.key()) || spec.realColumns.contains(it.key()))
                    continue; // a block cell names its block, whatever its width
                // The first meter's record carries the poll frequency in place of its error count;
                // a password's length is its password's (tst_metering_metersection tries it).
                if (spec.table == QLatin1String("modc_sayac_data")
                    && (it.key() == QLatin1String("err_count") || it.key() == QLatin1String("password_len")))
                    continue;
                const qint64 most = (qint64(1) << it.value()) - 1;
                const QString rule = QStringLiteral("a whole number from 0 to %1, digits only.").arg(most);
                row(it.key(), "at its limit", most, Fit::AtLimit, rule);
                row(it.key(), "one past", most + 1, Fit::OnePast, rule);
            }
        }
    }
}

void TestProjectStoredFields::everyStoredFieldIsBuiltAsStoredOrRefused()
{
    QFETCH(QString, set);
    QFETCH(int, kind);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(int, fit);
    QFETCH(QString, rule);
    StoredProject project(filling(set, kind, column, value));
    ModelTableSet *tables = tableSet(project.core(), set);
    QVERIFY(tables);
    // As the Output shows it: the table, the row and the field as the user sees it.
    const QString caption = tables->columnCaption(kind, tables->spec(kind).modelColumns.indexOf(column)).simplified();
    const QString line = QStringLiteral("> %1, row 1, %2: %3").arg(tables->caption(kind), caption, rule);
    const QStringList opened = project.output();
    project.clearOutput();

    for (int format : {18, 17}) {
        const QByteArray image = project.build(format);
        const QStringList output = project.output();
        project.clearOutput();
        if (Fit(fit) != Fit::AtLimit) {
            QVERIFY2(image.isEmpty(), qPrintable(QStringLiteral("format %1 built").arg(format)));
            QVERIFY2(output.contains(line), qPrintable(output.join(QLatin1Char('\n'))));
            QVERIFY2(!output.join(QLatin1Char('\n')).contains(QLatin1String("Output created")),
                     qPrintable(output.join(QLatin1Char('\n'))));
            continue;
        }
        QVERIFY2(!image.isEmpty(), qPrintable(output.join(QLatin1Char('\n'))));
        const int loaded = NetLoadsNetworks();
        QVERIFY2(loaded == FbdLoaded, fbd_load_result_text(loaded));
        if (value.type() != QVariant::String)
            continue;
        // The text as the image holds it: one byte a character, hex pieces as their bytes,
        // an address as its four octets.
        const QString text = value.toString();
        QByteArray stored = ::latin1Text(text);
        if (tables->spec(kind).hexByteColumns.contains(column))
            stored = QByteArray::fromHex(text.toLatin1());
        else if (tables->spec(kind).ipv4Columns.contains(column))
            stored = QByteArray::fromHex("cb007107");
        QVERIFY2(image.contains(stored), qPrintable(QStringLiteral("format %1: %2 is not in the image").arg(format).arg(text)));
        // An address written otherwise is built byte for byte as the plain one.
        const QString plain = QStringLiteral("203.0.113.7");
        if (tables->spec(kind).ipv4Columns.contains(column) && text != plain) {
            StoredProject written(filling(set, kind, column, plain));
            QCOMPARE(written.build(format).toHex(), image.toHex());
        }
    }

    // Opening the project said once which rows need attention.
    const QStringList said = opened.filter(QStringLiteral("Build refuses the project"));
    if (Fit(fit) == Fit::AtLimit) {
        QVERIFY2(said.isEmpty(), qPrintable(said.join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(line.mid(2)), qPrintable(said.first()));
    }
    QVERIFY(UserPrompt::recorded().isEmpty());
}

// Each text column of a table the device image takes has its field's rule, so that a
// column added later without one is found here.
void TestProjectStoredFields::everyTextColumnHasItsFieldsRule()
{
    QTemporaryDir dir;
    LumaflwProjectCore core(dir.filePath(QStringLiteral("p.kvopro")));
    // Texts that never reach the device: a connection's name is the user's own.
    const QSet<QString> unwritten{QStringLiteral("iec61850_connections.con_name")};
    for (const ModelTableSet *set : tableSets(core))
        for (int kind = 0; kind < set->tableCount(); ++kind) {
            const ModelTableSet::TableSpec &spec = set->spec(kind);
            QVERIFY2(!spec.caption.isEmpty(), qPrintable(spec.table));
            for (const QString &column : spec.textColumns) {
                const bool ruled = spec.latin1TextBytes.contains(column) || spec.hexByteColumns.contains(column)
                                   || spec.ipv4Columns.contains(column);
                QVERIFY2(ruled || unwritten.contains(spec.table + QLatin1Char('.') + column),
                         qPrintable(spec.table + QLatin1Char('.') + column));
            }
        }
}

void TestProjectStoredFields::addressCellStoresWhatTheRowDialogStores_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused, the cell shows the stored address again
    QTemporaryDir dir;
    LumaflwProjectCore core(dir.filePath(QStringLiteral("p.kvopro")));
    for (const ModelTableSet *set : tableSets(core))
        for (int kind = 0; kind < set->tableCount(); ++kind)
            for (const QString &column : set->spec(kind).ipv4Columns) {
                const auto row = [&](const char *what, const QString &typed, const QString &stored) {
                    QTest::addRow("%s.%s %s", qPrintable(set->spec(kind).table), qPrintable(column), what)
                        << set->caption(0) << kind << column << typed << stored;
                };
                row("blanks and a line break", QStringLiteral(" 203.0.113.7 \n"), QStringLiteral("203.0.113.7"));
                row("leading zeros", QStringLiteral("203.000.113.007"), QStringLiteral("203.0.113.7"));
                row("cut short", QStringLiteral(" 10.0.0"), QString());
            }
}

// An address committed in a cell goes through the table set's cell write, which stores
// it as the row dialog stores it (written plainly) or refuses it; Build writes it.
void TestProjectStoredFields::addressCellStoresWhatTheRowDialogStores()
{
    QFETCH(QString, set);
    QFETCH(int, kind);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    StoredProject project(filling(set, kind, column, QStringLiteral("10.0.0.1")));
    ModelTableSet *tables = tableSet(project.core(), set);
    QVERIFY(tables);
    QStandardItem *item = tables->model(kind)->item(0, tables->spec(kind).modelColumns.indexOf(column));
    QVERIFY(item);
    {
        const QSignalBlocker quiet(tables->model(kind));
        item->setText(typed);
    }
    QCOMPARE(tables->updateDatabaseTableModelitem(kind, item), !stored.isEmpty());
    QCOMPARE(item->text(), stored.isEmpty() ? QStringLiteral("10.0.0.1") : stored);
    const QByteArray image = project.build(18);
    QVERIFY2(!image.isEmpty(), qPrintable(project.output().join(QLatin1Char('\n'))));
    QVERIFY(image.contains(QByteArray::fromHex(stored.isEmpty() ? "0a000001" : "cb007107")));
    // Opened again, the database holds it so.
    LumaflwProjectCore reopened(project.projectFile());
    ModelTableSet *again = tableSet(reopened, set);
    QVERIFY(again);
    QCOMPARE(again->model(kind)->item(0, again->spec(kind).modelColumns.indexOf(column))->text(),
             stored.isEmpty() ? QStringLiteral("10.0.0.1") : stored);
}

void TestProjectStoredFields::ntpServerAddresses_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("refused");
    QTest::newRow("NTP, whole") << TimeSyncSourceTableData::NtpSource << "203.0.113.7" << false;
    QTest::newRow("NTP, cut short") << TimeSyncSourceTableData::NtpSource << "10.0.0" << true;
    QTest::newRow("NTP, empty") << TimeSyncSourceTableData::NtpSource << "" << true;
    QTest::newRow("NTP, 256") << TimeSyncSourceTableData::NtpSource << "256.1.1.1" << true;
    QTest::newRow("NTP, blanks and line break") << TimeSyncSourceTableData::NtpSource << " 203.0.113.7\n" << false;
    QTest::newRow("NTP, leading zeros") << TimeSyncSourceTableData::NtpSource << "203.000.113.007" << false;
    QTest::newRow("NTP, blanks only") << TimeSyncSourceTableData::NtpSource << " \t" << true;
    QTest::newRow("RTC, no address") << 0 << "" << false;
}

// A time source that names its NTP server by an address the section cannot carry is
// refused at Build (format 18, which has the section), rather than written as 0.0.0.0.
void TestProjectStoredFields::ntpServerAddresses()
{
    QFETCH(int, source);
    QFETCH(QString, address);
    QFETCH(bool, refused);
    StoredProject project([&](LumaflwProjectCore &earlier) {
        pTimeSyncTableRow_t row;
        row.rowid = 1;
        row.orderNo = 1;
        row.resourceType = source;
        row.serverIp = address;
        row.serverPort = 123;
        QVERIFY(earlier.projectTree()->timeSyncTable->addRowtoDatabase(row) != -1);
    });
    const QString line =
        QStringLiteral("> Time Sync Source Table, row 1, Server Ip: a whole IPv4 address such as 192.168.1.10.");
    QCOMPARE(project.output().filter(line.mid(2)).size(), refused ? 1 : 0);
    project.clearOutput();
    const QByteArray image = project.build(18);
    QCOMPARE(image.isEmpty(), refused);
    QCOMPARE(project.output().contains(line), refused);
    if (!refused) {
        QCOMPARE(NetLoadsNetworks(), int(FbdLoaded));
        if (source == TimeSyncSourceTableData::NtpSource)
            QVERIFY(image.contains(QByteArray::fromHex("077100cb")));
    }
    // Format 17 has no time-sync section: nothing of it is refused there.
    project.clearOutput();
    QVERIFY2(!project.build(17).isEmpty(), qPrintable(project.output().join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestProjectStoredFields)
#include "tst_project_storedfields.moc"
