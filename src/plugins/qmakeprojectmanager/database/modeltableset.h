#pragma once

#include "database/paneltabledata.h"
#include "database/sectionwriter.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <initializer_list>
#include <utility>

class QStandardItem;
class QStandardItemModel;
class ProjectDataTree;
class QSqlQuery;

// A set of tables, each mirrored row for row in a model: the first table holds the
// roots, every other one (unless it is marked as roots too) names its parent by id
// in its second column. Values go in bound; numeric cells keep their number beside
// their text, block cells their block number beside its label, real cells their
// exact value beside six digits. Long fills yield under the base's guard.
class ModelTableSet : public PanelTableData
{
    Q_OBJECT
public:
    // A model column showing bits of a stored (hidden) column.
    struct BitField
    {
        QString stored;
        int shift;
        int mask;
    };
    // One table: its name, id column, CREATE statement, the columns its model shows
    // (id first; the parent id second for child tables), the columns kept in the
    // table only, the text columns (all others are numbers) and the model columns
    // that can be edited in place; then the special kinds of cells.
    struct TableSpec
    {
        QString table;
        QString idColumn;
        QString createStatement;
        QStringList modelColumns;
        QStringList hiddenColumns;
        QStringList textColumns;
        QList<int> editableColumns;
        // Number columns the device keeps in fewer bits: the unsigned width of each.
        QHash<QString, int> unsignedBits;
        // Number columns shown as their block's line label, the number kept beside it.
        QStringList blockColumns;
        // Single-precision columns shown with six significant digits, the exact value
        // kept beside the text.
        QStringList realColumns;
        // A child row's update may move it to another parent (its parent cell then
        // shows the plain number).
        bool updatesParent = false;
        // Another table of roots (no parent column), besides the first.
        bool root = false;
        // Model columns that show bits of a hidden column; they are not stored themselves.
        QHash<QString, BitField> bitColumns;
        // Text columns the device keeps in a field of that many bytes, one a character.
        QHash<QString, int> latin1TextBytes;
        // Text columns of bytes written as two hexadecimal digits each: at most that many.
        QHash<QString, int> hexByteColumns;
        // Text columns of a dotted IPv4 address the device keeps as four bytes.
        QStringList ipv4Columns;
        // The table as refusals name it; its SQL name when empty.
        QString caption;
        // The model columns as the panel's header shows them (translated in the context
        // "TableColumns"); the column's name where none is given.
        QStringList captions;
        // Number columns the device keeps signed, in that many bits.
        QHash<QString, int> signedBits;
    };
    using Schema = QVector<TableSpec>;
    // The unsigned width of each number column, given by width.
    using Widths = std::initializer_list<std::pair<int, std::initializer_list<const char *>>>;
    static QHash<QString, int> unsignedWidths(Widths groups);

    ModelTableSet(const Schema &schema, SqliteConnector *connector, QObject *parent);

    int tableCount() const override { return m_schema.size(); }
    QStandardItemModel *model(int kind) const override { return m_models.at(kind); }
    const TableSpec &spec(int kind) const { return m_schema.at(kind); }

    bool createTables() override;
    void verifyTables() override;
    QStringList tableNames() const override;
    void initTableModels() override;

    // Values are given in model column order after the id, then the hidden columns.
    // The INSERT alone: the new id, or -1 (the given id is used when not -1).
    int insertRow(int kind, const QVariantList &values, int id = -1);
    void appendModelRow(int kind, int id, const QVariantList &values);
    // Inserts, and shows the row only when the INSERT succeeded; the id or -1.
    int addRow(int kind, const QVariantList &values, int id = -1);
    // Stores the row under the smallest id, not below the given one, that no row of
    // the model has; the id used, or -1 when the INSERT failed (nothing shown).
    int addRowUnderFreeId(int kind, const QVariantList &values, int id);
    // The UPDATE alone (hidden and parent columns stay); true on success.
    bool updateDatabaseRow(int kind, int id, const QVariantList &values);
    // The model row of that id, numeric cells as numbers; the id and parent cells stay.
    void updateModelRow(int kind, int id, const QVariantList &values);
    // Both, the model only when the database took the change.
    bool updateRow(int kind, int id, const QVariantList &values);
    // Writes one edited cell; text that is no number in a number column, a number its
    // field cannot hold, or a text longer than its field, is refused (cellRefused says
    // why) and the cell shows the stored value again.
    bool updateDatabaseTableModelitem(int kind, QStandardItem *item);
    bool removeDatabaseRows(int kind, const QList<int> &ids) override;
    // Deletes every row, child tables first.
    void clearTables() override;
    // Runs a bulk import as one transaction: far faster, and nothing is half stored
    // when the commit fails.
    bool importInOneTransaction(const std::function<void()> &imports);

    // A model cell read as a number (padded ids and numbers alike); 0 when it is none.
    qint64 cell(int kind, int row, int column) const override;

    // What a column's field takes when the text does not fit it, else empty.
    QString fieldRefusal(int kind, const QString &column, const QString &text) const;
    QString caption(int kind) const { return spec(kind).caption.isEmpty() ? spec(kind).table : spec(kind).caption; }
    // A model column as the user sees it, and where it is stored.
    QString columnCaption(int kind, int column) const override;
    int modelColumnCount(int kind) const override { return spec(kind).modelColumns.size(); }
    const StoredColumn &storedColumn(int kind, int column) const { return m_storedColumns.at(kind).at(column); }
    // A hidden column whose bits model columns show, as stored whole in the row.
    qint64 storedBits(int kind, int row, const QString &stored) const;
    // The bits of the stored column that its model columns show.
    quint64 bitFieldMask(int kind, const QString &stored) const;

signals:
    // An edited cell was not stored: what its field takes.
    void cellRefused(const QString &reason);

protected:
    // A loaded row's values before its model row is made: the query holds the id
    // and then `columns` (the stored ones). Nothing changes them here.
    virtual void adjustLoadedRow(int kind, const QSqlQuery &query, const QStringList &columns,
                                 QVariantList *values) const;
    // Whether a column's rule holds for that row (a field some rows use otherwise).
    // A stored hidden column that model columns show bits of is kept whole beside them
    // under this role, on the first of them.
    static constexpr int StoredBitsRole = Qt::UserRole + 3;
    virtual bool storedFieldApplies(int kind, int row, const QString &column) const;
    // The project whose line labels the block columns show.
    void setBlockTree(const ProjectDataTree *tree) { m_blockTree = tree; }
    // The numbers of a model's cells, read once after each change of the model.
    const QVector<QVector<qint64>> &numbers(int kind) const;
    bool isIdColumn(int kind, int column) const;
    // A table whose rows name a parent in their second column.
    bool isChild(int kind) const { return kind != 0 && !spec(kind).root; }
    bool isText(int kind, const QString &column) const;
    bool isBlock(int kind, const QString &column) const { return spec(kind).blockColumns.contains(column); }
    bool isReal(int kind, const QString &column) const { return spec(kind).realColumns.contains(column); }

    const Schema m_schema;
    QVector<QStandardItemModel *> m_models;

private:
    void fillModels();
    // The stored columns after the id: model columns but bit fields, then hidden ones.
    QStringList tableColumns(int kind) const;
    // The values of those columns, out of values in model order then hidden order.
    QVariantList storedValues(int kind, const QVariantList &values) const;
    QStandardItem *cellItem(int kind, int column, const QVariant &value) const;
    void keepStoredBits(int kind, const QList<QStandardItem *> &items, const QVariantList &values) const;
    // Shows the value in the cell the way its column shows values.
    // A new cell keeps a number's text, an updated one the number itself.
    void setCellValue(int kind, int column, QStandardItem *item, const QVariant &value, bool update) const;
    // The first column an update writes: past the id, and past the parent unless
    // rows may move.
    int firstUpdatedColumn(int kind) const;

    // The ids each model holds, kept up to date by appends, rebuilt after removals.
    const QSet<qint64> &keys(int kind) const;

    mutable QVector<QVector<QVector<qint64>>> m_numbers;
    mutable QVector<bool> m_numbersStale;
    mutable QVector<QSet<qint64>> m_keys;
    mutable QVector<bool> m_keysStale;
    // Per table: for a requested id, the id the last free-id search found (ids below
    // it stay taken while the id set only grows).
    QVector<QHash<int, int>> m_freeFrom;
    const ProjectDataTree *m_blockTree = nullptr;
    QVector<QVector<StoredColumn>> m_storedColumns;
};
