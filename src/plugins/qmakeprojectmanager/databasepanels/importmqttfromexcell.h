/*
 * Declares the importer that keeps an MQTT workbook as two pairs of lists, topics and the blocks
 * that belong to them, for publishing and for subscribing.
 */
#pragma once

#include "databasepanels/workbookimporter.h"
#include "iot/mqttrows.h"

// Reads an MQTT workbook: publish topics and their blocks, subscribe topics and theirs.
class ImportMQTTFromExcell : public WorkbookImporter
{
    Q_OBJECT
public:
    explicit ImportMQTTFromExcell(LumaflwProjectCore *project, QObject *parent = nullptr);

    // Implicitly shared copies, not references, so callers may keep them across another import.
    QList<pMQTT_PubTopicObjectRow_t> publishTopics() const { return m_publishTopics; }
    QList<pMQTT_PubMessageObjectRow_t> publishMessages() const { return m_publishMessages; }
    QList<pMQTT_SubTopicObjectRow_t> subscribeTopics() const { return m_subscribeTopics; }
    QList<pMQTT_SubMessageObjectRow_t> subscribeMessages() const { return m_subscribeMessages; }

protected:
    void clearRows() override;
    bool readWorkbook(QXlsx::Document &document) override;
    void reportMissing(const QString &label, const QString &sheet) override;

private:
    QList<pMQTT_PubTopicObjectRow_t> m_publishTopics;
    // Each message row finds its topic in m_publishTopics by pto_id; several may share one.
    QList<pMQTT_PubMessageObjectRow_t> m_publishMessages;
    QList<pMQTT_SubTopicObjectRow_t> m_subscribeTopics;
    // Tied in the same way to m_subscribeTopics, by sto_id.
    QList<pMQTT_SubMessageObjectRow_t> m_subscribeMessages;
};
