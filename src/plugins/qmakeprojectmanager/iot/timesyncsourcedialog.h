#pragma once

#include "iot/iotrowdialog.h"
#include "iot/timesyncsourcetabledata.h"

#include <QMetaType>

class BlockLabelList;
class ItemComboBox;
class ProjectDataTree;
class QComboBox;
class QLineEdit;
class QSpinBox;

// One time-sync source: its kind (RTC, GPS, NTP), the NTP server's address and port
// and three blocks. Every widget change is kept in the row at once; an NTP source
// needs a whole IPv4 address before it can be added.
class NewTimeSyncSourceDialog : public IotRowDialog
{
    Q_OBJECT
public:
    NewTimeSyncSourceDialog(const ProjectDataTree *tree, QWidget *parent = nullptr);

    pTimeSyncTableRow_t getRow() const { return m_row; }
    void setRow(int rowid, int orderNo, int resourceType, const QString &serverIp, int serverPort,
                quint16 statusBlock, quint16 manualTrigBlock, quint16 busyBlock);

signals:
    void addRow(pTimeSyncTableRow_t row);

private slots:
    void onStatusBlockSelected(int index);
    void onManualTrigBlockSelected(int index);
    void onBusyBlockSelected(int index);
    void validateLineEdit(const QString &text);
    void on_lineEdit_serverIp_textChanged(const QString &text);
    void on_spinBox_srvPort_valueChanged(int value);
    void on_comboBox_timeSource_currentIndexChanged(int index);

private:
    void readRow() override {}
    void handOver() override;

    BlockLabelList *m_blocks;
    QLineEdit *m_serverIp;
    QSpinBox *m_port;
    ItemComboBox *m_statusBlock;
    ItemComboBox *m_manualTrigBlock;
    ItemComboBox *m_busyBlock;
    QComboBox *m_timeSource;
    pTimeSyncTableRow_t m_row;
};

Q_DECLARE_METATYPE(pTimeSyncTableRow_t)
