/*
 * Runs Qt Test cases on the name catalogues, proxy models and SQL model behind the database
 * tables. Two helpers serve the proxy cases: one turns rows of text into a source model, the other
 * reads a column back after filtering. The catalogue sizes matter across cases, because the
 * identity model finds an object type by its position in one joined list: 17 MODBUS names, a
 * separator, 10 DNP3 names, a separator and 46 IEC names fill positions 0 to 74. The SQL case
 * builds its own in-memory table instead.
 */
#include "database/blockpropertyfiltermodel.h"
#include "database/datafiltermodel.h"
#include "database/objecttypecatalogue.h"
#include "database/sqlquerymodel.h"
#include "database/varaddresstableidentitymodel.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QtTest>

namespace {
// The parent owns the result, so callers never delete it; with the test object as parent, a model
// lives until that object is destroyed. Cells are text even where a proxy later reads a number.
QStandardItemModel *modelOf(const QList<QStringList> &rows, QObject *parent)
{
    auto *model = new QStandardItemModel(parent);
    for (const QStringList &row : rows) {
        QList<QStandardItem *> items;
        for (const QString &text : row)
            items.append(new QStandardItem(text));
        model->appendRow(items);
    }
    return model;
}

// Uses the row numbers of the model it is given, so for a proxy the list holds just the accepted
// rows, in proxy order. No rows give an empty list.
QStringList column(const QAbstractItemModel *model, int c)
{
    QStringList texts;
    for (int r = 0; r < model->rowCount(); ++r)
        texts.append(model->index(r, c).data().toString());
    return texts;
}
} // namespace

class TestDatabaseTableModels : public QObject
{
    Q_OBJECT

private slots:
    void catalogueLists();
    void identityObjectType_data();
    void identityObjectType();
    void identityRoles_data();
    void identityRoles();
    void childRowsOfTheParent();
    void parentIdTakesEffectOnRefilter();
    void blockPropertySearch_data();
    void blockPropertySearch();
    void sqlRoles();
};

void TestDatabaseTableModels::catalogueLists()
{
    const QStringList modbus = modbusRegisterTypeList();
    const QStringList dnp3 = dnp3ObjectTypeList();
    const QStringList iec = iec10xTypeList();
    // The sizes fix positions in the joined list: one more MODBUS name would move the DNP3 and IEC
    // names down by one.
    QCOMPARE(modbus.size(), 17);
    QCOMPARE(dnp3.size(), 10);
    QCOMPARE(iec.size(), 46);
    QCOMPARE(modbus.last(), QStringLiteral("MODREG_TYPE_BITS"));
    // Padding keeps the entries of one protocol equally long. For DNP3, 12 characters of prefix,
    // 17 of padded name and 4 of number make 33; a one-digit IEC number gets a space before its
    // bracket to reach 13.
    for (const QString &entry : dnp3)
        QCOMPARE(entry.size(), 33);
    for (const QString &entry : iec)
        QCOMPARE(entry.size(), 13);
    QCOMPARE(dnp3.at(1), QStringLiteral("DNP_OBJTYPE_BINARYINPUTCHANGE(02)"));
    QCOMPARE(iec.at(8), QStringLiteral("M_ME_NA_1 (9)"));
    QCOMPARE(iec.at(9), QStringLiteral("M_ME_TA_1(10)"));
    // Index and type number drift apart because the numbers have gaps: index 9 is type 10, but
    // index 21 is type 30 and index 32 is type 45.
    QCOMPARE(iec.at(21), QStringLiteral("M_SP_TB_1(30)"));
    QCOMPARE(iec.at(32), QStringLiteral("C_SC_NA_1(45)"));
}

// The position is a row of the joined list, not the protocol's own number. DNP3 starts at 17 + 1 =
// 18 and IEC at 18 + 10 + 1 = 29, so 74 is the last IEC name (29 + 45) and 75 is already outside.
void TestDatabaseTableModels::identityObjectType_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    const QString separator(17, QLatin1Char('_'));
    QTest::newRow("0") << 0 << "MODREG_TYPE_U16";
    QTest::newRow("16") << 16 << "MODREG_TYPE_BITS";
    QTest::newRow("17") << 17 << separator;
    QTest::newRow("18") << 18 << "DNP_OBJTYPE_BINARYINPUT      (01)";
    QTest::newRow("27") << 27 << "DNP_OBJTYPE_DEVICEOBJ        (80)";
    QTest::newRow("28") << 28 << separator;
    QTest::newRow("29") << 29 << "M_SP_NA_1 (1)";
    QTest::newRow("74") << 74 << "C_BO_TA_1(64)";
    QTest::newRow("75") << 75 << "UNDEFINED";
    QTest::newRow("-1") << -1 << "UNDEFINED";
}

void TestDatabaseTableModels::identityObjectType()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    QStringList row;
    for (int i = 0; i < 12; ++i)
        row.append(QStringLiteral("0"));
    // Column 7 carries the object type; the zeros elsewhere are filler.
    row[7] = QString::number(position);
    QStandardItemModel *source = modelOf({row}, this);
    VarAddressTableIdentityModel model;
    model.setSourceModel(source);
    QCOMPARE(model.index(0, 7).data(Qt::DisplayRole).toString(), name);
    QCOMPARE(model.index(0, 7).data(Qt::EditRole).toString(), name);
}

void TestDatabaseTableModels::identityRoles_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("variable type") << 4 << "2" << int(Qt::DisplayRole) << QVariant("ANALOG");
    // In the edit role column 4 yields no value at all, while column 10 yields its text there too.
    QTest::newRow("variable type, edit role") << 4 << "2" << int(Qt::EditRole) << QVariant();
    QTest::newRow("variable type unknown") << 4 << "9" << int(Qt::DisplayRole) << QVariant("UNDEFINED");
    QTest::newRow("protocol") << 5 << "3" << int(Qt::DisplayRole) << QVariant("IEC104");
    QTest::newRow("send periodically") << 9 << "1" << int(Qt::DisplayRole) << QVariant("Enabled");
    QTest::newRow("send method, edit role") << 10 << "2" << int(Qt::EditRole) << QVariant("OnChange Percentage");
    QTest::newRow("execute method") << 11 << "1" << int(Qt::DisplayRole) << QVariant("Select Before Execute");
    QTest::newRow("execute method unknown") << 11 << "5" << int(Qt::DisplayRole) << QVariant("UNDEFINED");
    QTest::newRow("label name") << 2 << "Pump1" << int(Qt::DisplayRole) << QVariant("Pump1");
    QTest::newRow("other column") << 3 << "17" << int(Qt::DisplayRole) << QVariant("17");
}

void TestDatabaseTableModels::identityRoles()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    QStringList row;
    // Twelve cells reach column 11, the highest one tested.
    for (int i = 0; i < 12; ++i)
        row.append(QStringLiteral("0"));
    row[column] = value;
    VarAddressTableIdentityModel model;
    model.setSourceModel(modelOf({row}, this));
    QCOMPARE(model.index(0, column).data(role).toString(), expected.toString());
    // An invalid variant and an empty string both turn into empty text, so validity needs its own
    // comparison.
    QCOMPARE(model.index(0, column).data(role).isValid(), expected.isValid());
}

void TestDatabaseTableModels::childRowsOfTheParent()
{
    // Column 1 is matched against the parent id. The "x" row would pass for parent 0, so the empty
    // start below also shows that an unset parent is not the same as 0.
    QStandardItemModel *source = modelOf({{"1", "5", "a"}, {"2", "6", "b"}, {"3", "5", "c"}, {"4", "x", "d"}}, this);
    DataFilterModel model;
    model.setSourceModel(source);
    // Before a parent is chosen the child table is empty.
    QCOMPARE(model.rowCount(), 0);
    model.setParentId(5);
    // Setting the filter string, even to an empty one, makes the proxy test its rows again, now
    // with the new parent id.
    model.setFilterFixedString(QString());
    QCOMPARE(column(&model, 2), (QStringList{"a", "c"}));
    // Text that is no number counts as 0.
    model.setParentId(0);
    model.setFilterFixedString(QString());
    QCOMPARE(column(&model, 2), QStringList{"d"});
}

void TestDatabaseTableModels::parentIdTakesEffectOnRefilter()
{
    QStandardItemModel *source = modelOf({{"1", "5"}, {"2", "6"}}, this);
    DataFilterModel model;
    model.setSourceModel(source);
    model.setParentId(5);
    model.setFilterFixedString(QString());
    QCOMPARE(column(&model, 0), QStringList{"1"});
    model.setParentId(6);
    // The new id alone leaves the old rows in place; callers have to set the filter after
    // setParentId() to see its children.
    QCOMPARE(column(&model, 0), QStringList{"1"});
    model.setFilterFixedString(QString());
    QCOMPARE(column(&model, 0), QStringList{"2"});
}

void TestDatabaseTableModels::blockPropertySearch_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("inside, any case") << "ab" << QStringList{"xABy"};
    QTest::newRow("empty") << "" << QStringList{"xABy", "plain", "other"};
    QTest::newRow("expression") << "^p" << QStringList{"plain"};
}

void TestDatabaseTableModels::blockPropertySearch()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, found);
    // Only column 3 is searched; "ab" in column 0 of the second row does not count.
    QStandardItemModel *source = modelOf({{"1", "", "", "xABy"}, {"ab", "", "", "plain"}, {"3", "", "", "other"}}, this);
    BlockPropertyFilterModel model;
    model.setFilterCaseSensitivity(Qt::CaseInsensitive);
    model.setSourceModel(source);
    model.setSearchColumn(3);
    // The pattern comes last, so the rows are tested with the search column and case rule already
    // set.
    model.setFilterRegExp(filter);
    QCOMPARE(column(&model, 3), found);
    QCOMPARE(model.columnCount(), 4);
}

void TestDatabaseTableModels::sqlRoles()
{
    // A named connection leaves the default one alone, and the in-memory database vanishes when it
    // closes.
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sqlroles"));
    database.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(database.open());
    QSqlQuery query(database);
    QVERIFY(query.exec(QStringLiteral("CREATE TABLE t (id INTEGER, name TEXT)")));
    for (int i = 0; i < 5; ++i)
        QVERIFY(query.exec(QStringLiteral("INSERT INTO t VALUES (%1, 'row%1')").arg(i)));
    {
        // The inner scope destroys the model, and the query it holds, before the connection is
        // removed.
        SqlQueryModel model(nullptr, database);
        model.setQuery(QStringLiteral("SELECT id, name FROM t ORDER BY id"), database);
        // Custom roles choose the field by number, 257 plus the field's position, and ignore the
        // index's column: role 258 on column 0 still reads the name. Role 256 lies below the range
        // and gives nothing.
        QCOMPARE(model.data(model.index(3, 0), 258).toString(), QStringLiteral("row3"));
        QCOMPARE(model.data(model.index(3, 1), 257).toInt(), 3);
        QVERIFY(!model.data(model.index(3, 0), 256).isValid());
        QCOMPARE(model.data(model.index(2, 1), Qt::DisplayRole).toString(), QStringLiteral("row2"));
        const QHash<int, QByteArray> names = model.roleNames();
        QCOMPARE(names.size(), 2);
        QCOMPARE(names.value(257), QByteArray("id"));
        QCOMPARE(names.value(258), QByteArray("name"));
        QCOMPARE(model.roleNamesString(), (QStringList{"id", "name"}));
    }
    database.close();
    // Drops this function's handle, since removeDatabase() warns about a connection that is still
    // in use.
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("sqlroles"));
}

// Q_OBJECT in a source file needs its moc output included after the class, as below.
QTEST_MAIN(TestDatabaseTableModels)
#include "tst_database_tablemodels.moc"
