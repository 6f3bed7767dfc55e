#pragma once

#include "database/paneltabledata.h"
#include "iot/mqttrows.h"

#include <QByteArray>

class ProjectDataTree;
class QStandardItem;
class QStandardItemModel;

// The project's MQTT client: publish and subscribe topics with the blocks under them
// (four tables mirrored in four models).
class MqttTableData : public PanelTableData
{
    Q_OBJECT
public:
    enum Kind { PubTopics = 0, SubTopics = 1, PubMessages = 2, SubMessages = 3 };
    // The change value cell keeps the exact value under this role; its text has
    // six significant digits.
    static constexpr int ChangeValueRole = ExactValueRole;
    static constexpr int TopicFieldSize = 64;

    MqttTableData(SqliteConnector *connector, ProjectDataTree *tree);

    QStandardItemModel *pubTopicTableModel() const { return m_pubTopics; }
    QStandardItemModel *subTopicTableModel() const { return m_subTopics; }
    QStandardItemModel *pubMessageTableModel() const { return m_pubMessages; }
    QStandardItemModel *subMessageTableModel() const { return m_subMessages; }
    int tableCount() const override { return 4; }
    QStandardItemModel *model(int kind) const override;

    bool createTables() override;
    void verifyTables() override;
    QStringList tableNames() const override;
    void initTableModels() override;

    void addPubTopicRow(pMQTT_PubTopicObjectRow_t row);
    int addPubTopicRowtoDatabase(const pMQTT_PubTopicObjectRow_t &row);
    // False when the database refused the row (it is then not shown).
    bool addPubTopicRowWithId(pMQTT_PubTopicObjectRow_t row, int id);
    int addPubTopicRowWithIdtoDatabase(const pMQTT_PubTopicObjectRow_t &row);
    void addPubTopicRowtoModel(const pMQTT_PubTopicObjectRow_t &row);
    void addSubTopicRow(pMQTT_SubTopicObjectRow_t row);
    bool addSubTopicRowWithId(pMQTT_SubTopicObjectRow_t row, int id);
    int addSubTopicRowWithIdtoDatabase(const pMQTT_SubTopicObjectRow_t &row);
    void addSubTopicRowtoModel(const pMQTT_SubTopicObjectRow_t &row);
    void addPubMessageRow(pMQTT_PubMessageObjectRow_t row);
    int addPubMessageRowtoDatabase(const pMQTT_PubMessageObjectRow_t &row);
    bool addPubMessageRowWithId(pMQTT_PubMessageObjectRow_t row, int id);
    int addPubMessageRowWithIdtoDatabase(const pMQTT_PubMessageObjectRow_t &row);
    void addPubMessageRowtoModel(const pMQTT_PubMessageObjectRow_t &row);
    void addSubMessageRow(pMQTT_SubMessageObjectRow_t row);
    bool addSubMessageRowWithId(pMQTT_SubMessageObjectRow_t row, int id);
    void addSubMessageRowtoModel(const pMQTT_SubMessageObjectRow_t &row);

    void updatePubTopicRow(const pMQTT_PubTopicObjectRow_t &row);
    int updatePubTopicRowto_Database(const pMQTT_PubTopicObjectRow_t &row);
    void updatePubTopicModel(const pMQTT_PubTopicObjectRow_t &row);
    void updateSubTopicRow(const pMQTT_SubTopicObjectRow_t &row);
    int updateSubTopicRowto_Database(const pMQTT_SubTopicObjectRow_t &row);
    void updateSubTopicModel(const pMQTT_SubTopicObjectRow_t &row);
    void updatePubMessageRow(const pMQTT_PubMessageObjectRow_t &row);
    int updatePubMessageRowto_Database(const pMQTT_PubMessageObjectRow_t &row);
    void updatePubMessageModel(const pMQTT_PubMessageObjectRow_t &row);
    void updateSubMessageRow(const pMQTT_SubMessageObjectRow_t &row);
    int updateSubMessageRowto_Database(const pMQTT_SubMessageObjectRow_t &row);
    void updateSubMessageModel(const pMQTT_SubMessageObjectRow_t &row);

    bool removeDatabaseRows(int kind, const QList<int> &ids) override;
    void clearTables() override;
    void updateDatabaseTableModelitem(int kind, QStandardItem *item);

    // The MQTT section of the device image, from the models.
    QByteArray toByteArray();
    // What does not fit the section's 16-bit counts; empty when everything does.
    QStringList sectionLimitErrors() const;
    // Lets the compiler place the MQTT section (once per process).
    static void registerImageSection();

private:
    void fillModels();
    QList<QStandardItem *> pubTopicCells(const pMQTT_PubTopicObjectRow_t &row) const;
    QList<QStandardItem *> subTopicCells(const pMQTT_SubTopicObjectRow_t &row) const;
    QList<QStandardItem *> pubMessageCells(const pMQTT_PubMessageObjectRow_t &row) const;
    QList<QStandardItem *> subMessageCells(const pMQTT_SubMessageObjectRow_t &row) const;
    // Rewrites every cell but the id of the row with that id, signals blocked.
    static void rewriteRow(QStandardItemModel *model, int id, const QList<QStandardItem *> &cells);

    QStandardItemModel *m_pubTopics;
    QStandardItemModel *m_subTopics;
    QStandardItemModel *m_pubMessages;
    QStandardItemModel *m_subMessages;
    QByteArray m_section;
    ProjectDataTree *m_tree;
};
