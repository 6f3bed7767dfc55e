#include "databasepanels/importmqttfromexcell.h"

#include "xlsx/document.h"

ImportMQTTFromExcell::ImportMQTTFromExcell(LumaflwProjectCore *project, QObject *parent)
    : WorkbookImporter(project, parent)
{
}

void ImportMQTTFromExcell::clearRows()
{
    m_publishTopics.clear();
    m_publishMessages.clear();
    m_subscribeTopics.clear();
    m_subscribeMessages.clear();
}

bool ImportMQTTFromExcell::readWorkbook(QXlsx::Document &document)
{
    const QString topics = QStringLiteral("TopicsPublish");
    const QString published = QStringLiteral("BlocksForTopicsPublish");
    const QString subscribed = QStringLiteral("BlocksForTopicsSubscribed");
    if (!hasSheets(document, {topics, published, QStringLiteral("TopicsSubscribe"), subscribed}))
        return false;
    readSheet(document, topics, 8, [this, &topics](const SheetRow &c) {
        pMQTT_PubTopicObjectRow_t row;
        row.pto_id = c.toInt(0);
        row.topicName = c[1];
        row.qos = quint8(c.toInt16(2) & 0x03);
        row.retain = quint8(c.toInt16(3) & 1);
        row.payloadtype = quint8(c.toInt(4) & 0xFF);
        row.onChangeSendEnabBlockNumber = block(c[5], topics);
        row.periodSendEnabBlockNumber = block(c[6], topics);
        row.isLwt = quint8(c.toInt(7) & 0xFF);
        m_publishTopics.append(row);
    });
    readSheet(document, published, 8, [this, &published](const SheetRow &c) {
        pMQTT_PubMessageObjectRow_t row;
        row.pmo_id = c.toInt(0);
        row.pto_id = c.toInt(1);
        row.blockNumber = block(c[2], published);
        row.qualityBlockNumber = block(c[3], published);
        row.trigBlockNumber = block(c[4], published);
        row.object_properties = quint8(((c.toInt16(5) & 1) << 7) | (c.toInt16(6) & 3));
        row.changeValues = c.toReal(7);
        m_publishMessages.append(row);
    });
    readSheet(document, QStringLiteral("TopicsSubscribe"), 4, [this](const SheetRow &c) {
        pMQTT_SubTopicObjectRow_t row;
        row.sto_id = c.toInt(0);
        row.topicName = c[1];
        row.qos = quint8(c.toInt(2) & 0xFF);
        row.parseFormat = quint8(c.toInt(3) & 0xFF);
        m_subscribeTopics.append(row);
    });
    readSheet(document, subscribed, 3, [this, &subscribed](const SheetRow &c) {
        pMQTT_SubMessageObjectRow_t row;
        row.smo_id = c.toInt(0);
        row.sto_id = c.toInt(1);
        row.blockNumber = block(c[2], subscribed);
        m_subscribeMessages.append(row);
    });
    return true;
}

void ImportMQTTFromExcell::reportMissing(const QString &label, const QString &)
{
    warn(tr("The block for MQTT linelabel %1 not found in the project!").arg(label));
}
