#pragma once

#include "database/modeltableset.h"
#include "metering/sayacrows.h"

#include <QByteArray>
#include <QList>

class QStandardItem;
class QStandardItemModel;

// The project's meter reading ("MOD-C"): meters, the OBIS codes read from each, the
// programming-mode commands sent to each and the poll frequency, in four tables of
// the project database; the first three mirrored in models, from which the meter
// section of the device image is built.
class SayacDataTable : public ModelTableSet
{
    Q_OBJECT
public:
    static constexpr int DefaultPollFrequency = 30;
    enum Kind { Meters = 0, ObisCodes = 1, Commands = 2 };
    static const Schema TableSchema;

    SayacDataTable(SqliteConnector *connector, QObject *parent);

    QStandardItemModel *sayacModel() const { return model(Meters); }
    QStandardItemModel *obisModel() const { return model(ObisCodes); }
    QStandardItemModel *commandModel() const { return model(Commands); }

    // The three mirrored tables and the settings table.
    bool createTables() override;
    void verifyTables() override;
    QStringList tableNames() const override;

    // The new meter id, or -1 (nothing shown).
    int addSayacRow(pSayac_DataRow_t row);
    void updateSayacRow(const pSayac_DataRow_t &row);
    void addObisRow(pObisCodeObjectRow_t row);
    bool addCommandRow(pProgramCommandRow_t row);
    // Removed from the tables and the models; a meter takes its codes and commands.
    bool removeSayacRows(const QList<int> &ids);
    bool removeObisRows(const QList<int> &ids);
    bool removeCommandRows(const QList<int> &ids);

    int getPollFrequency();
    void setPollFrequency(int frequency);

    QByteArray toByteArray();
    void writeSection(SectionWriter &writer);
    QList<pSayac_DataRow_t> collectSayacRows() const;
    // A command's record: its byte count, its bytes, zeros to 32 bytes.
    static QByteArray commandToBytes(const pProgramCommandRow_t &row);
    static void writeCommand(SectionWriter &writer, const QString &text, const StoredColumn &column);
    // The poll frequency as stored, whole; the default when it cannot be read.
    qint64 storedPollFrequency();
    // What the section could not carry; empty when it fits.
    QStringList sectionLimitErrors() const;
    // Lets the compiler place the meter section (once per process).
    static void registerImageSection();

public slots:
    void onSayacTableModelChanged(QStandardItem *item);

protected:
    // A meter shows its password as the bytes its length covers.
    void adjustLoadedRow(int kind, const QSqlQuery &query, const QStringList &columns,
                         QVariantList *values) const override;

private:
    // A meter's values as stored (the password as bytes) and as shown (as text).
    static QVariantList sayacValues(const pSayac_DataRow_t &row, const QVariant &password);
    void removeModelRows(QStandardItemModel *model, int column, const QList<int> &ids);
    QList<pSayac_DataRow_t> readModels() const;

    QByteArray m_section;
    // The meters as last collected from the models, until one of them changes.
    mutable QList<pSayac_DataRow_t> m_collected;
    mutable bool m_collectedStale = true;
};
