/*
 * Reads the four sheets of an MQTT workbook into lists of topics and of the blocks tied to them.
 * Once sheets and headings are found in place, publish topics, their blocks, subscribe topics and
 * their blocks are read in that order. A block row points to its topic by pto_id or sto_id, and
 * the closing check pairs each block sheet with its topic sheet. Columns that hold a code from a
 * list are read with the range of that list.
 */
#include "databasepanels/importmqttfromexcell.h"

#include "iot/mqtttabledata.h"
#include "xlsx/document.h"

namespace {
// The codes of the panel's lists.
constexpr WorkbookCells::Range QoS{0, 2};
// Both ends belong to the list, so 0 to 6 are seven payload types.
constexpr WorkbookCells::Range PayloadTypes{0, 6};
constexpr WorkbookCells::Range ParseFormats{0, 4};
// The largest mode, 3, fits in two bits; object_properties depends on that.
constexpr WorkbookCells::Range OnChangeModes{0, 3};
} // namespace

ImportMQTTFromExcell::ImportMQTTFromExcell(LumaflwProjectCore *project, QObject *parent)
    : WorkbookImporter(project, parent)
{
}

// All four lists are emptied together, since the block rows mean nothing without the topics whose
// ids they carry.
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
    // All four sheets are required, even for a workbook that is meant to publish only.
    if (!hasSheets(document, {topics, published, QStringLiteral("TopicsSubscribe"), subscribed})) {
        setRefusal(tr("it lacks one of the sheets TopicsPublish, BlocksForTopicsPublish, TopicsSubscribe and "
                      "BlocksForTopicsSubscribed"));
        return false;
    }
    if (!headingRowsInPlace(document, {{topics, QStringLiteral("ptoId")},
                                       {published, QStringLiteral("pmoID")},
                                       {QStringLiteral("TopicsSubscribe"), QStringLiteral("stoID")},
                                       {subscribed, QStringLiteral("smoID")}}))
        return false;
    readSheet(document, topics, 8, [this, &topics](const SheetRow &c) {
        pMQTT_PubTopicObjectRow_t row;
        row.pto_id = c.number<qint32>(0);
        // The field size is passed along because the topic name goes into a field of limited
        // length.
        row.topicName = c.latin1(1, MqttTableData::TopicFieldSize);
        row.qos = c.number<quint8>(2, QoS);
        row.retain = c.number<quint8>(3, WorkbookCells::Flag);
        row.payloadtype = c.number<quint8>(4, PayloadTypes);
        row.onChangeSendEnabBlockNumber = block(c[5], topics);
        row.periodSendEnabBlockNumber = block(c[6], topics);
        row.isLwt = c.number<quint8>(7, WorkbookCells::Flag);
        m_publishTopics.append(row);
    });
    readSheet(document, published, 8, [this, &published](const SheetRow &c) {
        pMQTT_PubMessageObjectRow_t row;
        row.pmo_id = c.number<qint32>(0);
        row.pto_id = c.number<qint32>(1);
        row.blockNumber = block(c[2], published);
        row.qualityBlockNumber = block(c[3], published);
        row.trigBlockNumber = block(c[4], published);
        // Two columns share one byte: the flag of cell 5 goes to bit 7, the mode of cell 6 to the
        // lowest bits. Flag 1 with mode 2 gives 0x80 | 0x02 = 0x82. The shift and the OR work on
        // int, hence the cast back.
        row.object_properties = quint8((c.number<quint8>(5, WorkbookCells::Flag) << 7) | c.number<quint8>(6, OnChangeModes));
        row.changeValues = c.real(7);
        m_publishMessages.append(row);
    });
    readSheet(document, QStringLiteral("TopicsSubscribe"), 4, [this](const SheetRow &c) {
        pMQTT_SubTopicObjectRow_t row;
        row.sto_id = c.number<qint32>(0);
        row.topicName = c.latin1(1, MqttTableData::TopicFieldSize);
        row.qos = c.number<quint8>(2, QoS);
        row.parseFormat = c.number<quint8>(3, ParseFormats);
        m_subscribeTopics.append(row);
    });
    readSheet(document, subscribed, 3, [this, &subscribed](const SheetRow &c) {
        pMQTT_SubMessageObjectRow_t row;
        row.smo_id = c.number<qint32>(0);
        row.sto_id = c.number<qint32>(1);
        row.blockNumber = block(c[2], subscribed);
        m_subscribeMessages.append(row);
    });
    // Publish and subscribe sides are checked apart: blocks for publishing need rows in
    // TopicsPublish, subscribed blocks rows in TopicsSubscribe.
    return parentSheetsHoldRows({{published, topics}, {subscribed, QStringLiteral("TopicsSubscribe")}});
}

// Warns straight away for the one label; two missing labels give two warnings.
void ImportMQTTFromExcell::reportMissing(const QString &label, const QString &)
{
    warn(tr("The block for MQTT linelabel %1 not found in the project!").arg(label));
}
