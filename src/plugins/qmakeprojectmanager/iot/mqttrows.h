#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// Rows of the MQTT tables. Block fields hold block numbers, 0xFFFF for none.

struct pMQTT_PubMessageObjectRow_t
{
    qint32 pmo_id = 0;
    qint32 pto_id = 0;
    quint16 blockNumber = 0;
    quint8 object_properties = 0;   // bits 0-1 on-change mode, bit 7 send periodically
    float changeValues = 0.0f;
    quint16 qualityBlockNumber = 0;
    quint16 trigBlockNumber = 0;
};

struct pMQTT_SubMessageObjectRow_t
{
    qint32 smo_id = 0;
    qint32 sto_id = 0;
    quint16 blockNumber = 0;
};

struct pMQTT_PubTopicObjectRow_t
{
    pMQTT_PubTopicObjectRow_t() : qos(0), spare(0), retain(0) {}

    qint32 pto_id = 0;
    QString topicName;
    // One byte: QoS in the low bits, retain in bit 7.
    quint8 qos : 4;
    quint8 spare : 3;
    quint8 retain : 1;
    quint8 payloadtype = 0;
    quint16 onChangeSendEnabBlockNumber = 0;
    quint16 periodSendEnabBlockNumber = 0;
    quint8 isLwt = 0;
    quint8 reserved[3] = {};
    QList<pMQTT_PubMessageObjectRow_t> publishedBlocks;

    quint8 qosRetainByte() const { return quint8(qos | (retain << 7)); }
};

struct pMQTT_SubTopicObjectRow_t
{
    qint32 sto_id = 0;
    QString topicName;
    quint8 qos = 0;
    quint8 parseFormat = 0;
    QList<pMQTT_SubMessageObjectRow_t> subscribedBlocks;
};
