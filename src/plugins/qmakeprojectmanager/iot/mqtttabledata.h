#pragma once

#include "database/modeltableset.h"
#include "iot/mqttrows.h"

#include <QByteArray>

class ProjectDataTree;
class QStandardItem;
class QStandardItemModel;

// The project's MQTT client: publish and subscribe topics with the blocks under them
// (four tables mirrored in four models).
class MqttTableData : public ModelTableSet
{
    Q_OBJECT
public:
    enum Kind { PubTopics = 0, SubTopics = 1, PubMessages = 2, SubMessages = 3 };
    // The change value cell keeps the exact value under this role; its text has
    // six significant digits.
    static constexpr int ChangeValueRole = ExactValueRole;
    static constexpr int TopicFieldSize = 64;
    static const Schema TableSchema;

    MqttTableData(SqliteConnector *connector, ProjectDataTree *tree);

    QStandardItemModel *pubTopicTableModel() const { return model(PubTopics); }
    QStandardItemModel *subTopicTableModel() const { return model(SubTopics); }
    QStandardItemModel *pubMessageTableModel() const { return model(PubMessages); }
    QStandardItemModel *subMessageTableModel() const { return model(SubMessages); }

    // Older tables get their newer columns after missing tables are created.
    void verifyTables() override;

    // The With-Id forms store under the given id and are false when the database
    // refused the row (it is then not shown).
    void addPubTopicRow(const pMQTT_PubTopicObjectRow_t &row);
    int addPubTopicRowtoDatabase(const pMQTT_PubTopicObjectRow_t &row);
    bool addPubTopicRowWithId(const pMQTT_PubTopicObjectRow_t &row, int id);
    int addPubTopicRowWithIdtoDatabase(const pMQTT_PubTopicObjectRow_t &row);
    void addPubTopicRowtoModel(const pMQTT_PubTopicObjectRow_t &row);
    void addSubTopicRow(const pMQTT_SubTopicObjectRow_t &row);
    bool addSubTopicRowWithId(const pMQTT_SubTopicObjectRow_t &row, int id);
    int addSubTopicRowWithIdtoDatabase(const pMQTT_SubTopicObjectRow_t &row);
    void addSubTopicRowtoModel(const pMQTT_SubTopicObjectRow_t &row);
    void addPubMessageRow(const pMQTT_PubMessageObjectRow_t &row);
    int addPubMessageRowtoDatabase(const pMQTT_PubMessageObjectRow_t &row);
    bool addPubMessageRowWithId(const pMQTT_PubMessageObjectRow_t &row, int id);
    int addPubMessageRowWithIdtoDatabase(const pMQTT_PubMessageObjectRow_t &row);
    void addPubMessageRowtoModel(const pMQTT_PubMessageObjectRow_t &row);
    void addSubMessageRow(const pMQTT_SubMessageObjectRow_t &row);
    bool addSubMessageRowWithId(const pMQTT_SubMessageObjectRow_t &row, int id);
    void addSubMessageRowtoModel(const pMQTT_SubMessageObjectRow_t &row);

    // The updates leave a block row under its topic.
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

    // The MQTT section of the device image, from the models.
    QByteArray toByteArray();
    void writeSection(SectionWriter &writer);
    // What does not fit the section's 16-bit counts; empty when everything does.
    QStringList sectionLimitErrors() const;
    // Lets the compiler place the MQTT section (once per process).
    static void registerImageSection();

private:
    QByteArray m_section;
    ProjectDataTree *m_tree;
};
