#pragma once

#include "database/tabledata.h"

#include <QByteArray>
#include <QList>

class QStandardItemModel;
class SectionWriter;

// A rule as stored; each number whole (the section refuses one its field cannot hold).
struct pNatTableRow_t
{
    qint32 nat_id = 0;
    bool enabled = false;
    qint64 ext_port = 0;
    qint64 lan_port = 0;
    qint64 lan_ip = 0;   // first octet in the most significant byte
    qint64 flags = 0;    // 0 TCP, 1 UDP
};

// The device's port-forwarding rules: table nat_data mirrored in a model, and the
// NAT section of the device image (12 bytes per enabled rule).
class NatTableData : public TableData
{
    Q_OBJECT
public:
    static const char *const TableName;
    static const char *const CreateStatement;
    static constexpr int RecordSize = 12;

    NatTableData(SqliteConnector *connector, QObject *parent);

    QStandardItemModel *natTableModel() const { return m_model; }

    bool createTables() override;
    void verifyTables() override;
    QStringList tableNames() const override;
    void initTableModels();

    int addRow(const pNatTableRow_t &row);
    int addRowtoDatabase(const pNatTableRow_t &row);
    void addRowtoModel(const pNatTableRow_t &row);
    int clearTable();
    // Replaces every rule in one transaction; when any insert fails nothing
    // changes and false is returned.
    bool replaceRows(const QList<pNatTableRow_t> &rows);

    QByteArray toByteArray();
    void writeSection(SectionWriter &writer);
    // The model's columns as the connection panel names the rule's fields.
    static QString columnCaption(int column);

    // Lets the compiler place the NAT section (once per process).
    static void registerImageSection();

private:
    QStandardItemModel *m_model;
    QByteArray m_section;
};
