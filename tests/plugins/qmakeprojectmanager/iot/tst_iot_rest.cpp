/*
 * Checks the table of REST servers and queries from its rows in the database, through the two
 * models, to the section in the device image. init() opens a project with two labelled blocks that
 * queries refer to by number. The first tests deal with storing, showing, updating and removing
 * rows, where a model follows the database only after a successful statement or a reload. The rest
 * read the section byte by byte: a header with the server count, then each server that has
 * queries, with its queries behind it. SectionWriter collects the texts that do not fit, and such
 * a text makes the image build fail.
 */
#include "iotproject.h"

#include "compiler/kvocompiler.h"
#include "database/sectionwriter.h"
#include "iot/resttabledata.h"
#include "records/netheader.h"

#include <QAbstractEventDispatcher>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>

namespace {
// The id and both token names keep their defaults; a test that updates a row has to set rsrv_id
// itself.
pREST_ServerObjectRow_t server(const QString &root, const QString &auth = QString(), const QString &body = QString())
{
    pREST_ServerObjectRow_t row;
    row.rootUrl = root;
    row.authRoutePath = auth;
    row.requestBody = body;
    return row;
}

// The blocks are given by number. rqry_id is not set here, so an update has to fill it in to find
// its row.
pREST_QueryObjectRow_t query(int serverId, quint16 trigger, quint16 status, const QString &route,
                             const QString &filter = QString(), quint16 type = 0)
{
    pREST_QueryObjectRow_t row;
    row.rsrv_id = serverId;
    row.type = type;
    row.trigBlockNumber = trigger;
    row.statusBlockNumber = status;
    row.routePath = route;
    row.responseObjectFilter = filter;
    return row;
}
} // namespace

class TestIotRest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowsShown();
    void updateShowsPlainServerId();
    void textsStayIntact();
    void failedStatementsChangeNoModel();
    void verifyCreatesMissingTables();
    void removeRows();
    void largeTableYields();
    void workedExample();
    void serversWithoutQueries();
    void tokenFields_data();
    void tokenFields();
    void blocksByNumberNotLabel();
    void groupedByServerInModelOrder();
    void lengthsCountBytes();
    void imagePlacesTheSection();
    void oversizedTextFailsTheBuild();

private:
    RestTableData *table() const { return m_project->tree()->restTable; }
    QStandardItemModel *servers() const { return table()->restServerTableModel(); }
    QStandardItemModel *queries() const { return table()->restQueryTableModel(); }

    std::unique_ptr<IotProject> m_project;
};

// The blocks need their labels before a test adds queries, because the query model shows labels in
// place of block numbers.
void TestIotRest::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
    m_project = std::make_unique<IotProject>();
    QVERIFY(table());
    for (int number : {12, 13})
        m_project->diagram()->addBlock(CompileFixture::makeBlock(28, number));
    m_project->block(12)->lineDescription = QStringLiteral("Poll");
    m_project->block(13)->lineDescription = QStringLiteral("PollStatus");
}

void TestIotRest::cleanup()
{
    m_project.reset();
}

void TestIotRest::rowsShown()
{
    table()->addServerRow(server(QStringLiteral("srv")));
    // Written by SQL to force a four-digit id, which must be shown whole although shorter ids are
    // padded to three digits.
    QVERIFY(table()->executeQuery(QStringLiteral("INSERT INTO rest_servers(rsrv_id, rootUrl) VALUES (1234, 'big')"))
            != -1);
    table()->addQueryRow(query(1, 12, 777, QStringLiteral("/a")));
    // The row inserted by SQL is not in the model until it is filled again.
    table()->initTableModels();
    QCOMPARE(servers()->rowCount(), 2);
    QCOMPARE(servers()->item(0, 0)->text(), QStringLiteral("001"));
    QCOMPARE(servers()->item(1, 0)->text(), QStringLiteral("1234"));
    QCOMPARE(servers()->item(0, 1)->text(), QStringLiteral("srv"));
    QCOMPARE(queries()->item(0, 1)->text(), QStringLiteral("001"));
    QCOMPARE(queries()->item(0, 3)->text(), QStringLiteral("Poll"));
    // No block has number 777.
    QCOMPARE(queries()->item(0, 4)->text(), QString());
    QVERIFY(!queries()->item(0, 5)->isEditable());
}

void TestIotRest::updateShowsPlainServerId()
{
    // Seven servers, so that id 7 exists. Adding a query shows it as 007, while updating the query
    // shows a plain 7.
    for (int i = 0; i < 7; ++i)
        table()->addServerRow(server(QStringLiteral("s%1").arg(i)));
    table()->addQueryRow(query(7, 12, 13, QStringLiteral("/a")));
    QCOMPARE(queries()->item(0, 1)->text(), QStringLiteral("007"));
    pREST_QueryObjectRow_t edited = query(7, 13, 12, QStringLiteral("/b"), QString(), 2);
    edited.rqry_id = 1;
    table()->updateQueryRow(edited);
    QCOMPARE(queries()->item(0, 1)->text(), QStringLiteral("7"));
    QCOMPARE(queries()->item(0, 3)->text(), QStringLiteral("PollStatus"));
    QCOMPARE(queries()->item(0, 5)->text(), QStringLiteral("/b"));
    // After the reload the type must come from the database, which shows that the update was
    // stored and not just displayed.
    table()->initTableModels();
    QCOMPARE(queries()->item(0, 2)->text(), QStringLiteral("2"));
    pREST_ServerObjectRow_t renamed = server(QStringLiteral("renamed"));
    // Ids start at 1 and model rows at 0, so server 3 is row 2.
    renamed.rsrv_id = 3;
    renamed.expectedTokenName = QStringLiteral("token");
    table()->updateServerRow(renamed);
    QCOMPARE(servers()->item(2, 1)->text(), QStringLiteral("renamed"));
    QCOMPARE(servers()->item(2, 3)->text(), QStringLiteral("token"));
}

void TestIotRest::textsStayIntact()
{
    // An apostrophe would end a quoted SQL text, and %1 or %2 would be replaced if the statement
    // were put together with QString::arg().
    const QString odd = QStringLiteral("{\"name\": \"O'Brien\", \"rate\": \"%1%2\"}");
    table()->addServerRow(server(QStringLiteral("srv"), QStringLiteral("/login"), odd));
    table()->addQueryRow(query(1, 12, 13, QStringLiteral("/it's"), odd));
    pREST_ServerObjectRow_t edited = server(QStringLiteral("srv'2"), QStringLiteral("%1"), odd);
    edited.rsrv_id = 1;
    table()->updateServerRow(edited);
    // Compares the texts as read back from the database, not those the models were handed.
    table()->initTableModels();
    QCOMPARE(servers()->item(0, 1)->text(), QStringLiteral("srv'2"));
    QCOMPARE(servers()->item(0, 2)->text(), QStringLiteral("%1"));
    QCOMPARE(servers()->item(0, 6)->text(), odd);
    QCOMPARE(queries()->item(0, 5)->text(), QStringLiteral("/it's"));
    QCOMPARE(queries()->item(0, 8)->text(), odd);
}

void TestIotRest::failedStatementsChangeNoModel()
{
    table()->addServerRow(server(QStringLiteral("srv")));
    table()->addQueryRow(query(1, 12, 13, QStringLiteral("/a")));
    // With both tables gone, each later insert and update fails. The models must then keep their
    // old rows and texts, so that they do not show what was never stored.
    QVERIFY(table()->executeQuery(QStringLiteral("DROP TABLE rest_servers")) != -1);
    QVERIFY(table()->executeQuery(QStringLiteral("DROP TABLE rest_queries")) != -1);
    table()->addServerRow(server(QStringLiteral("lost")));
    table()->addQueryRow(query(1, 12, 13, QStringLiteral("/lost")));
    QCOMPARE(servers()->rowCount(), 1);
    QCOMPARE(queries()->rowCount(), 1);
    pREST_QueryObjectRow_t edited = query(1, 12, 13, QStringLiteral("/b"));
    edited.rqry_id = 1;
    table()->updateQueryRow(edited);
    pREST_ServerObjectRow_t renamed = server(QStringLiteral("renamed"));
    renamed.rsrv_id = 1;
    table()->updateServerRow(renamed);
    QCOMPARE(queries()->item(0, 5)->text(), QStringLiteral("/a"));
    QCOMPARE(servers()->item(0, 1)->text(), QStringLiteral("srv"));
}

void TestIotRest::verifyCreatesMissingTables()
{
    QVERIFY(table()->executeQuery(QStringLiteral("DROP TABLE rest_queries")) != -1);
    // Creates the dropped table again. That the new query appears in the model proves it, since a
    // failed insert adds no row.
    table()->verifyTables();
    table()->addServerRow(server(QStringLiteral("srv")));
    table()->addQueryRow(query(1, 12, 13, QStringLiteral("/a")));
    QCOMPARE(queries()->rowCount(), 1);
}

void TestIotRest::removeRows()
{
    table()->addServerRow(server(QStringLiteral("srv")));
    for (int i = 0; i < 6; ++i)
        table()->addQueryRow(query(1, 12, 13, QStringLiteral("/q%1").arg(i + 1)));
    // An empty list of ids must remove nothing, rather than the whole table.
    table()->removeDatabaseRows(RestTableData::Queries, {});
    table()->removeDatabaseRows(RestTableData::Queries, {3, 5});
    // The models are the caller's.
    QCOMPARE(queries()->rowCount(), 6);
    table()->initTableModels();
    QStringList routes;
    for (int r = 0; r < queries()->rowCount(); ++r)
        routes << queries()->item(r, 5)->text();
    QCOMPARE(routes, (QStringList{"/q1", "/q2", "/q4", "/q6"}));
    // Removing a server leaves its queries in place: the four remaining ones are still there after
    // the reload.
    table()->removeDatabaseRows(RestTableData::Servers, {1});
    table()->initTableModels();
    QCOMPARE(servers()->rowCount(), 0);
    QCOMPARE(queries()->rowCount(), 4);
}

void TestIotRest::largeTableYields()
{
    table()->addServerRow(server(QStringLiteral("srv")));
    QList<QVariantList> rows;
    // The values are in the order of the placeholders below: server, type, trigger, status and
    // route.
    for (int i = 0; i < 1000; ++i)
        rows.append({1, 0, 12, 13, QStringLiteral("/q%1").arg(i)});
    QList<int> ids;
    QVERIFY(table()->executeBatch(QStringLiteral("INSERT INTO rest_queries(rsrv_id, type, trigBlockNumber, "
                                                 "statusBlockNumber, routePath) VALUES (?, ?, ?, ?, ?)"),
                                  rows, &ids));
    int yields = 0;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    // The dispatcher emits awake when event processing resumes, so counting it shows how often the
    // filling lets events through.
    const QMetaObject::Connection counting =
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [&yields] { ++yields; });
    table()->initTableModels();
    // The lambda refers to a local variable, so the connection must not outlive this function. It
    // also keeps the second reload out of the count.
    disconnect(counting);
    QCOMPARE(queries()->rowCount(), 1000);
    QCOMPARE(yields, 2);
    // A reload asked for during a yield says the table is filling and does not nest.
    bool filling = false;
    // The timer can fire only when events are processed, that is, in the middle of the reload
    // below. The reload it asks for must have no effect; a nested one could leave rows twice in
    // the model.
    QTimer::singleShot(0, table(), [this, &filling] {
        filling = table()->isFilling();
        table()->initTableModels();
    });
    table()->initTableModels();
    QVERIFY(filling);
    QCOMPARE(queries()->rowCount(), 1000);
}

// Section size by hand: 6 bytes of header, 270 for the server's fixed part, 11 for its texts, 18
// for the query's fixed part and 3 for its texts make 308.
void TestIotRest::workedExample()
{
    table()->addServerRow(server(QStringLiteral("srv"), QStringLiteral("/login"), QStringLiteral("{}")));
    table()->addQueryRow(query(1, 12, 13, QStringLiteral("/a"), QStringLiteral("v")));
    const QByteArray section = table()->toByteArray();
    QCOMPARE(section.size(), 308);
    QByteArray expected = QByteArray::fromHex("303454540100" "313454540100");
    // Two token name fields of 128 bytes each, all zero because no token names are set.
    expected.append(QByteArray(256, '\0'));
    // Four 16-bit lengths, 3, 6, 0 and 2, tell how to cut the joined text after them into srv,
    // /login, nothing and {}.
    expected.append(QByteArray::fromHex("0300060000000200"));
    expected.append("srv/login{}");
    // Blocks 12 and 13 are 0C00 and 0D00. The lengths 2, 0, 0 and 1 then cut the text into /a and
    // v.
    expected.append(QByteArray::fromHex("323454540000" "0C000D00" "0200000000000100"));
    expected.append("/av");
    QCOMPARE(section, expected);
}

void TestIotRest::serversWithoutQueries()
{
    table()->addServerRow(server(QStringLiteral("a")));
    table()->addServerRow(server(QStringLiteral("b")));
    // The header is written even when there is nothing to send, with a count of 0.
    QCOMPARE(table()->toByteArray(), QByteArray::fromHex("303454540000"));
    // A server without queries is neither written nor counted.
    table()->addServerRow(server(QStringLiteral("c")));
    table()->addQueryRow(query(3, 12, 13, QStringLiteral("/x")));
    const QByteArray section = table()->toByteArray();
    QCOMPARE(halfAt(section, 4), quint16(1));
    QCOMPARE(section.mid(6, 4), QByteArray("14TT"));
    // The fixed part of a server takes 270 bytes: 6, two token fields of 128, and 8 for the
    // lengths. Its texts follow directly.
    QCOMPARE(section.mid(6 + 270, 1), QByteArray("c"));
}

void TestIotRest::tokenFields_data()
{
    // Lengths on both sides of the field size of 128. At exactly 128 there is no room for a
    // closing zero, and that is still accepted.
    QTest::addColumn<int>("length");
    QTest::newRow("short") << 5;
    QTest::newRow("127") << 127;
    QTest::newRow("fills the field") << 128;
    QTest::newRow("one past the field") << 129;
}

void TestIotRest::tokenFields()
{
    QFETCH(int, length);
    pREST_ServerObjectRow_t row = server(QStringLiteral("srv"));
    row.expectedTokenName = QString(length, QLatin1Char('t'));
    row.tokenNameForRequests = QStringLiteral("Bearer");
    table()->addServerRow(row);
    table()->addQueryRow(query(1, 12, 13, QStringLiteral("/a")));
    SectionWriter writer;
    table()->writeSection(writer);
    const QByteArray section = writer.data();
    // The field starts after the section header and the first 6 bytes of the server.
    const QByteArray field = section.mid(6 + 6, 128);
    // A token longer than its field is refused, never built cut.
    const bool fits = length <= 128;
    QCOMPARE(writer.refusals(),
             fits ? QStringList()
                  : QStringList{"REST Table, servers, row 1, ExpectedToken Name: at most 128 characters, each of Latin-1."});
    QCOMPARE(field.count('t'), fits ? length : 0);
    // A refused name leaves the field all zero, so no part of it reaches the section.
    QCOMPARE(field.count('\0'), fits ? 128 - length : 128);
    // The second token field keeps its place, 128 bytes further on, even when the first name was
    // refused.
    QCOMPARE(section.mid(6 + 134, 6), QByteArray("Bearer"));
}

void TestIotRest::blocksByNumberNotLabel()
{
    table()->addServerRow(server(QStringLiteral("srv")));
    // A duplicate label, a renamed block and an unchosen one.
    m_project->block(40)->lineDescription = QStringLiteral("Poll");
    table()->addQueryRow(query(1, 40, 0xFFFF, QStringLiteral("/a")));
    table()->addQueryRow(query(1, 13, 12, QStringLiteral("/b")));
    m_project->block(13)->lineDescription = QStringLiteral("Renamed");
    QByteArray section = table()->toByteArray();
    // The first query follows the header, the fixed part of the server and the three letters of
    // srv. Its trigger is at offset 6 and its status at offset 8.
    const int first = 6 + 270 + 3;
    QCOMPARE(halfAt(section, first + 6), quint16(40));
    QCOMPARE(halfAt(section, first + 8), quint16(0xFFFF));
    // Skips the first query: 18 fixed bytes and the two characters of /a.
    const int second = first + 18 + 2;
    QCOMPARE(halfAt(section, second + 6), quint16(13));
    QCOMPARE(halfAt(section, second + 8), quint16(12));
    // A deleted block goes out as 0xFFFF.
    BlockLoadData_t *gone = m_project->diagram()->getBlock(12);
    // Taking the block out of the diagram does not free it, so the test deletes it. The models are
    // not filled again: the block is looked up when the section is written.
    m_project->diagram()->removeBlock(gone);
    delete gone;
    section = table()->toByteArray();
    QCOMPARE(halfAt(section, second + 8), quint16(0xFFFF));
}

// Queries are added in mixed order for servers 2, 1, 2 and 9. They come out by server, and in the
// order of the model within one server.
void TestIotRest::groupedByServerInModelOrder()
{
    table()->addServerRow(server(QStringLiteral("a")));
    table()->addServerRow(server(QStringLiteral("b")));
    table()->addQueryRow(query(2, 12, 13, QStringLiteral("/b1")));
    table()->addQueryRow(query(1, 12, 13, QStringLiteral("/a1")));
    table()->addQueryRow(query(2, 12, 13, QStringLiteral("/b2")));
    table()->addQueryRow(query(9, 12, 13, QStringLiteral("/orphan")));
    const QByteArray section = table()->toByteArray();
    QCOMPARE(halfAt(section, 4), quint16(2));
    const int a = section.indexOf("/a1");
    const int b1 = section.indexOf("/b1");
    const int b2 = section.indexOf("/b2");
    QVERIFY(a > 0 && a < b1 && b1 < b2);
    // Server 9 does not exist, so its query is left out and does not raise the count of servers.
    QCOMPARE(section.indexOf("/orphan"), -1);
    QCOMPARE(halfAt(section, 6 + 4), quint16(1));
}

// The five characters take five bytes in Latin-1 but would take seven in UTF-8. A wrong length
// would shift everything behind the text.
void TestIotRest::lengthsCountBytes()
{
    table()->addServerRow(server(QStringLiteral("s\u00e9rv\u00fc")));
    table()->addQueryRow(query(1, 12, 13, QStringLiteral("/a")));
    const QByteArray section = table()->toByteArray();
    QCOMPARE(halfAt(section, 6 + 262), quint16(5));
    QCOMPARE(section.mid(6 + 270, 5), QByteArray("s\xe9rv\xfc"));
    QCOMPARE(section.mid(6 + 275, 4), QByteArray("24TT"));
}

void TestIotRest::imagePlacesTheSection()
{
    QByteArray image = m_project->image();
    QVERIFY(!image.isEmpty());
    // Points into the buffer of image, so it has to be set again each time image is assigned.
    auto header = reinterpret_cast<const pNetHeader_t *>(image.constData());
    // Without any rows the section has no place in the image and its start is 0.
    QCOMPARE(qFromLittleEndian(header->restStart), 0u);
    table()->addServerRow(server(QStringLiteral("srv"), QStringLiteral("/login"), QStringLiteral("{}")));
    table()->addQueryRow(query(1, 12, 13, QStringLiteral("/a"), QStringLiteral("v")));
    for (int format : {18, 17}) {
        image = m_project->image(format);
        QVERIFY(!image.isEmpty());
        header = reinterpret_cast<const pNetHeader_t *>(image.constData());
        const quint32 start = qFromLittleEndian(header->restStart);
        const quint32 end = qFromLittleEndian(header->restEnd);
        QCOMPARE(int(end - start), 308);
        QCOMPARE(image.mid(int(start), 308), table()->toByteArray());
    }
}

void TestIotRest::oversizedTextFailsTheBuild()
{
    // Uses a new writer for each call, so refusals from an earlier call do not remain in the list.
    const auto refusals = [this] {
        SectionWriter writer;
        table()->writeSection(writer);
        return writer.refusals();
    };
    table()->addServerRow(server(QStringLiteral("srv")));
    // 65535 is the largest length that 16 bits can hold, so this filter still builds.
    table()->addQueryRow(query(1, 12, 13, QStringLiteral("/a"), QString(65535, QLatin1Char('f'))));
    QVERIFY(refusals().isEmpty());
    QVERIFY(!m_project->image().isEmpty());
    // One character more no longer fits its 16-bit length.
    pREST_QueryObjectRow_t longer = query(1, 12, 13, QStringLiteral("/a"), QString(65536, QLatin1Char('f')));
    // Updates the existing query instead of adding one, so the refusal names row 1.
    longer.rqry_id = 1;
    table()->updateQueryRow(longer);
    const QStringList errors = refusals();
    QCOMPARE(errors, QStringList{"REST Table, queries, row 1, Object Filter: at most 65535 characters, each of Latin-1."});
    QVERIFY(m_project->image().isEmpty());
    // The build must report the same text that the section writer gave.
    QVERIFY(KvoCompiler::instance()->lastConnectionErrors().contains(errors.first()));
}

QTEST_MAIN(TestIotRest)
#include "tst_iot_rest.moc"
