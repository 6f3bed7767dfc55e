#pragma once

#include "database/tabledata.h"
#include "database/varaddresstablerow.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class ProjectDataTree;
class QStandardItemModel;
class SectionWriter;
struct StoredColumn;
struct BlockLoadData_t;

// The register map of block values (varaddress_table) and the 64-entry string table
// (string_table) of a project, each mirrored in an item model.
class RegisterVarTableData : public TableData
{
    Q_OBJECT
public:
    // Model columns of the variable-address table.
    enum Column {
        COL_ID = 0,
        COL_ALIAS,
        COL_LINELABEL,
        COL_POINTCOUNT,
        COL_VARTYPE,
        COL_PROTOCOL,
        COL_STARTADR,
        COL_OBJTYPE,
        COL_OBJCLASS,
        COL_SENDPERIOD,
        COL_SENDMETHOD,
        COL_EXECMETHOD,
        COL_CHANGEVALUE,
        COL_QUALITYREG,
        COL_DESCRIPTION,
        COL_SENDTRIG,
        COL_SHORTPULSE,
        COL_LONGPULSE,
        COL_OBJECTSET,
        ColumnCount
    };
    // Raw 32 bits of the change value in column COL_CHANGEVALUE (the stored number).
    static constexpr int ChangeValueRole = Qt::UserRole + 1;
    // The object type id the row stores, beside the position column COL_OBJTYPE shows.
    static constexpr int StoredObjectTypeRole = Qt::UserRole + 2;
    static constexpr int StringCount = 64;

    RegisterVarTableData(SqliteConnector *connector, ProjectDataTree *parent);

    bool createTables() override;
    void verifyTables() override;
    QStringList tableNames() const override;
    void initVarTableModels();

    QStandardItemModel *getAdrVarTableModel() const { return m_adrModel; }
    QStandardItemModel *getStringTableModel() const { return m_strModel; }

    // Adds one row to the database and, when stored, to the model; the new id or -1.
    int addAdrRow(pVarAddressTableRow_t row);
    // Adds many rows in one transaction; the model gets them only once stored.
    int addAdrRows(const QList<pVarAddressTableRow_t> &rows);
    int addAdrRowtoDatabase(const pVarAddressTableRow_t &row);
    void addAdrRowtoModel(const pVarAddressTableRow_t &row);
    bool updateAdrRow(const pVarAddressTableRow_t &row);
    bool updateVarTableDatabase(const pVarAddressTableRow_t &row);
    void updateModel(const pVarAddressTableRow_t &row);
    bool removeAdrDatabaseRow(int uid);
    bool updateAdrDatabaseColumn(int column, const QVariant &value, int uid);
    QVariant getAdrDatabaseValue(int column, int uid);
    bool checkAdrAlias(const QString &alias);
    static bool checkObjectTypeStartsWithC_(quint8 objectType, quint8 protocolType);

    int addStringRow(const pStrTableRow_t &row);
    int addStringRowtoDatabase(const pStrTableRow_t &row);
    void addStringRowtoModel(const pStrTableRow_t &row);
    bool updateStringDatabaseColumn(int column, const QVariant &value, int row);
    QVariant getStringDatabaseValue(int column, int uid);
    QStringList getStringTable();

    QByteArray toByteArray(bool byteOrder);
    QByteArray toByteArray_v17(bool byteOrder);
    // The register-map section of format 18 and 17 through the writer, which refuses
    // every stored value its field cannot hold.
    void writeSection(SectionWriter &writer);
    void writeSection_v17(SectionWriter &writer);
    // A model column as the panel's header shows it, and where the column is stored.
    static QString columnCaption(int column);
    static const StoredColumn &storedColumn(int column);

    static void sortByMember(QList<pVarAddressTableRow_t> &rows,
                             const std::function<bool(const pVarAddressTableRow_t &, const pVarAddressTableRow_t &)> &less);
    static void sortByMember(QList<pVarAddressTableRow_v17_t> &rows,
                             const std::function<bool(const pVarAddressTableRow_v17_t &, const pVarAddressTableRow_v17_t &)> &less);
    static void sortByProtocolType(QList<pVarAddressTableRow_t> &rows);
    static void sortByStartAdr(QList<pVarAddressTableRow_t> &rows);

    QString getDbName() const;
    QString lastError() const;

    static void fillString(QString &text, const QString &fill, int length);

    // Name of the table column behind a model column; empty for 0, 16, 17 and others.
    static QString adrColumnName(int column);

    static const char *const VarTableCreateStatement;
    static const char *const StringTableCreateStatement;

private:
    // The string table with its 64 empty strings.
    void createStringTable();
    void createModels();
    BlockLoadData_t *blockByNumber(int number) const;
    BlockLoadData_t *blockByLineLabel(const QString &text) const;
    // A row's cells with its numbers as stored, however wide.
    struct StoredAdrRow
    {
        int uid = 0;
        QString alias;
        QString description;
        QString label;
        qint64 number[ColumnCount] = {};
    };
    static StoredAdrRow storedRow(const pVarAddressTableRow_t &row);
    QList<QStandardItem *> adrItems(const StoredAdrRow &row, const BlockLoadData_t *block) const;
    QList<QStandardItem *> buildAdrItems(const pVarAddressTableRow_t &row, const BlockLoadData_t *block) const;
    void setAdrItems(int modelRow, const pVarAddressTableRow_t &row, const BlockLoadData_t *block);
    QVariantList adrValues(const pVarAddressTableRow_t &row) const;
    QHash<QString, BlockLoadData_t *> lineLabelIndex() const;
    // A model row bound to a block, in section order.
    struct SectionRow
    {
        int modelRow;
        int blockNo;
        qint64 protocol;
        qint64 startAddress;
    };
    QVector<SectionRow> collectSectionRows();
    void writeRecords(SectionWriter &writer, bool format18);

    ProjectDataTree *m_tree;
    QStandardItemModel *m_adrModel = nullptr;
    QStandardItemModel *m_strModel = nullptr;
    QByteArray m_section;
    QStringList m_strings;
};
