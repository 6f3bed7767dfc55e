#pragma once

#include "database/fieldrange.h"
#include "database/tabledata.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <functional>

class ProjectDataTree;
class SectionWriter;
struct StoredColumn;
class QStandardItem;
class QStandardItemModel;

// One input's settings as the table stores them, each number whole (the device image
// carries them in 8 bytes from mean_size on, where each must fit its field).
struct pAinConfigRow_t
{
    qint64 blockNo = -1;
    qint64 offset = 0;
    qint64 alfaEnabled = 1;
    double alfa = 0.995f;
    qint64 mean_size = 0;
    qint64 rounding = 1;
    qint64 inputType = 0;
};

// The settings of one kind of physical input (analogue, or RTD): one row per input
// of the project's device set in a table of the project database, mirrored in a
// model, bound to the input blocks of the diagrams, and the input section of the
// device image.
class AinConfigTableData : public TableData
{
    Q_OBJECT
public:
    enum Column { BlockColumn, OffsetColumn, AlfaEnabledColumn, AlfaColumn, MeanSizeColumn, RoundingColumn,
                  InputTypeColumn, InProjectColumn, ColumnCount };
    enum OptionBit : quint8 { AlfaEnabled = 0x01, Rounding = 0x02, TypeLow = 0x08, TypeHigh = 0x10 };
    static constexpr int InitialCount = 16;
    static constexpr float DefaultAlfa = 0.995f;

    AinConfigTableData(ProjectDataTree *tree, SqliteConnector *connector, bool rtd, QObject *parent);

    bool isRtd() const { return m_rtd; }
    QString tableName() const;
    QStandardItemModel *tableModel() const { return m_model; }
    int inputCount() const { return m_count; }

    bool createTables() override;
    void verifyTables() override;
    QStringList tableNames() const override { return {tableName()}; }
    void initTableModels();
    // The database column a model column is stored in.
    static QString columnName(int column);
    void bindProjectBlocks();
    // Writes one edited cell; a text that is no value of its column is refused, the
    // cell shows the stored value again and `refused` gets the line that says why.
    bool updateCell(QStandardItem *item, QString *refused = nullptr);
    // The values a whole-number column takes (the widths of the image's fields, the
    // codes of its lists).
    static FieldRange columnRange(int column);
    // Empty when the text is a value of the column (then in `value`), else why not,
    // naming the column by `caption` (its header), else by its name in the table.
    static QString refusal(int column, const QString &text, QVariant *value, const QString &caption = QString());

    QByteArray toByteArray();
    // The section through the writer: one record per input of the count, each stored
    // value whole or refused.
    void writeSection(SectionWriter &writer);
    // The model's columns as the panel's header shows them, and where they are stored.
    QString columnCaption(int column) const;
    StoredColumn storedColumn(int column) const;
    // The table as refusals name it.
    QString caption() const;

    // The input-type code of the option bits and back (0, 1, 2, 3: none, bit 3, bits 3
    // and 4, bit 4; anything else none).
    static quint8 typeBits(int inputType);
    static int inputType(quint8 options);
    pAinConfigRow_t defaultRow(int offset) const;

    // The fbd types whose blocks bind to this table's rows.
    QList<int> followedTypes() const;

    // Lets the compiler place the two input sections (once per process).
    static void registerImageSections();

public slots:
    void maxCountChanged(int count);
    void onBlockAddedToProject(int blockNo);
    void onBlockRemovedFromProject(int blockNo);

private:
    QString keyColumn() const;
    void resetRows(int count);
    void appendModelRow(const pAinConfigRow_t &row);
    QVariantList rowValues(const pAinConfigRow_t &row) const;
    void removeSurplusRows();
    void selectStoredRows(const QString &where, const QVariantList &values,
                          const std::function<void(int, const pAinConfigRow_t &)> &take);
    void insertRow(const pAinConfigRow_t &row);
    void addMissingRows();
    int rowOfOffset(int offset) const;
    // Sets a cell and stores it, with or without telling the views.
    void setAndStore(int row, int column, const QString &text);
    // The blocks the stored rows of the inputs beyond the count name.
    void noteHiddenBlocks();

    QStandardItemModel *m_model;
    QByteArray m_section;
    QList<pAinConfigRow_t> m_rows;
    int m_count = InitialCount;
    QSet<int> m_hiddenBlocks;
    ProjectDataTree *m_tree;
    bool m_rtd;
};
