#include "databasepanels/importmqttfromexcell.h"

#include "xlsx/document.h"

using namespace WorkbookCells;

ImportMQTTFromExcell::ImportMQTTFromExcell(LumaflwProjectCore *project, QObject *parent)
    : WorkbookImporter(project, parent)
{
}

bool ImportMQTTFromExcell::importFile(const QString &path)
{
    m_publishTopics.clear();
    m_publishMessages.clear();
    m_subscribeTopics.clear();
    m_subscribeMessages.clear();
    const QString topics = QStringLiteral("TopicsPublish");
    const QString published = QStringLiteral("BlocksForTopicsPublish");
    const QString subscribed = QStringLiteral("BlocksForTopicsSubscribed");
    std::unique_ptr<QXlsx::Document> document = open(path);
    if (!document || !hasSheets(*document, {topics, published, QStringLiteral("TopicsSubscribe"), subscribed}))
        return false;
    readSheet(*document, topics, 8, [this, &topics](const QStringList &c) {
        pMQTT_PubTopicObjectRow_t row;
        row.pto_id = toInt(c[0]);
        row.topicName = c[1];
        row.qos = quint8(toInt16(c[2]) & 0x03);
        row.retain = quint8(toInt16(c[3]) & 1);
        row.payloadtype = quint8(toInt(c[4]) & 0xFF);
        row.onChangeSendEnabBlockNumber = block(c[5], topics);
        row.periodSendEnabBlockNumber = block(c[6], topics);
        row.isLwt = quint8(toInt(c[7]) & 0xFF);
        m_publishTopics.append(row);
    });
    readSheet(*document, published, 8, [this, &published](const QStringList &c) {
        pMQTT_PubMessageObjectRow_t row;
        row.pmo_id = toInt(c[0]);
        row.pto_id = toInt(c[1]);
        row.blockNumber = block(c[2], published);
        row.qualityBlockNumber = block(c[3], published);
        row.trigBlockNumber = block(c[4], published);
        row.object_properties = quint8(((toInt16(c[5]) & 1) << 7) | (toInt16(c[6]) & 3));
        row.changeValues = toReal(c[7]);
        m_publishMessages.append(row);
    });
    readSheet(*document, QStringLiteral("TopicsSubscribe"), 4, [this](const QStringList &c) {
        pMQTT_SubTopicObjectRow_t row;
        row.sto_id = toInt(c[0]);
        row.topicName = c[1];
        row.qos = quint8(toInt(c[2]) & 0xFF);
        row.parseFormat = quint8(toInt(c[3]) & 0xFF);
        m_subscribeTopics.append(row);
    });
    readSheet(*document, subscribed, 3, [this, &subscribed](const QStringList &c) {
        pMQTT_SubMessageObjectRow_t row;
        row.smo_id = toInt(c[0]);
        row.sto_id = toInt(c[1]);
        row.blockNumber = block(c[2], subscribed);
        m_subscribeMessages.append(row);
    });
    return true;
}

void ImportMQTTFromExcell::reportMissing(const QString &label, const QString &)
{
    warn(tr("The block for MQTT linelabel %1 not found in the project!").arg(label));
}
