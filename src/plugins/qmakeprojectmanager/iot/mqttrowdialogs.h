/*
 * Declares four dialogs that each add or edit one MQTT row. The caller opens one as it is to add,
 * or calls setRow first to edit. The result comes from getRow after acceptance, or from addRow,
 * which can fire many times while the dialog stays open. Apart from the topic id that the block
 * dialogs take in setRow, m_row is filled only when a button slot runs readRow, so getRow does not
 * follow the widgets while the user types.
 */
#pragma once

#include "iot/iotrowdialog.h"
#include "iot/mqttrows.h"

#include <QMetaType>
#include <QStringList>

class BlockLabelList;
class ItemComboBox;
class ProjectDataTree;
class QCheckBox;
class QComboBox;
class RealSpinBox;
class QLineEdit;

// The row dialogs of the MQTT panel: publish and subscribe topics, and the blocks
// published under or fed from a topic. Block pickers start on "NULL" (no block);
// setRow (edit mode) takes the block numbers the panel's models keep.

namespace MqttChoices {
QStringList qosNames();
QStringList payloadTypeNames();
QStringList parseFormatNames();
QStringList onChangeModeNames();
} // namespace MqttChoices

class NewMqttPubsTopicDialog : public IotRowDialog
{
    Q_OBJECT
public:
    NewMqttPubsTopicDialog(const ProjectDataTree *tree, QWidget *parent = nullptr);

    pMQTT_PubTopicObjectRow_t getRow() const { return m_row; }
    void setRow(const QString &topicName, quint16 onChangeBlock, quint16 periodicBlock,
                quint8 qos, quint8 retain, quint8 payloadType, quint8 lastWill);

signals:
    // The row goes by value, so a later "Add and Continue" cannot change one already handed over.
    void addRow(pMQTT_PubTopicObjectRow_t row);

private slots:
    void on_lineEdit_topic_textChanged(const QString &text);

private:
    bool fieldsAccepted() override;
    void readRow() override;
    void handOver() override;

    BlockLabelList *m_blocks;
    QLineEdit *m_topic;
    QComboBox *m_qos;
    QCheckBox *m_retain;
    QCheckBox *m_lastWill;
    QComboBox *m_payload;
    ItemComboBox *m_onChangeBlock;
    ItemComboBox *m_periodicBlock;
    // pto_id stays 0 here; the dialog never learns the row's id.
    pMQTT_PubTopicObjectRow_t m_row;
};

// Needs no project tree, since a subscribe topic has no block pickers.
class NewMqttSubsTopicDialog : public IotRowDialog
{
    Q_OBJECT
public:
    explicit NewMqttSubsTopicDialog(QWidget *parent = nullptr);

    pMQTT_SubTopicObjectRow_t getRow() const { return m_row; }
    void setRow(const QString &topicName, quint8 qos, quint8 parseFormat);

signals:
    void addRow(pMQTT_SubTopicObjectRow_t row);

private slots:
    void on_lineEdit_topic_textChanged(const QString &text);

private:
    bool fieldsAccepted() override;
    void readRow() override;
    void handOver() override;

    QLineEdit *m_topic;
    QComboBox *m_qos;
    QComboBox *m_parseFormat;
    pMQTT_SubTopicObjectRow_t m_row;
};

class NewMqttPubMessageDialog : public IotRowDialog
{
    Q_OBJECT
public:
    NewMqttPubMessageDialog(const ProjectDataTree *tree, QWidget *parent = nullptr);

    pMQTT_PubMessageObjectRow_t getRow() const { return m_row; }
    // pto_id is the topic the block is published under. The block row's own id, pmo_id, is not
    // passed and stays 0.
    void setRow(int pto_id, quint16 block, quint16 qualityBlock, quint16 triggerBlock, quint8 periodic,
                quint8 onChangeMode, float changeValue);

signals:
    void addRow(pMQTT_PubMessageObjectRow_t row);

private slots:
    void on_comboBox_onChange_currentIndexChanged(int index);

private:
    void readRow() override;
    void handOver() override;

    BlockLabelList *m_blocks;
    ItemComboBox *m_block;
    QComboBox *m_onChange;
    // Enabled only while m_onChange stands on a mode other than index 0.
    RealSpinBox *m_changeValue;
    QCheckBox *m_periodic;
    ItemComboBox *m_qualityBlock;
    ItemComboBox *m_triggerBlock;
    pMQTT_PubMessageObjectRow_t m_row;
};

class NewMqttSubMessageDialog : public IotRowDialog
{
    Q_OBJECT
public:
    NewMqttSubMessageDialog(const ProjectDataTree *tree, QWidget *parent = nullptr);

    pMQTT_SubMessageObjectRow_t getRow() const { return m_row; }
    void setRow(int sto_id, quint16 block);

signals:
    void addRow(pMQTT_SubMessageObjectRow_t row);

private:
    void readRow() override;
    void handOver() override;

    BlockLabelList *m_blocks;
    ItemComboBox *m_block;
    pMQTT_SubMessageObjectRow_t m_row;
};

Q_DECLARE_METATYPE(pMQTT_PubTopicObjectRow_t)
Q_DECLARE_METATYPE(pMQTT_SubTopicObjectRow_t)
Q_DECLARE_METATYPE(pMQTT_PubMessageObjectRow_t)
Q_DECLARE_METATYPE(pMQTT_SubMessageObjectRow_t)
