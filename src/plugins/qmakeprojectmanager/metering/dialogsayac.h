#pragma once

#include "metering/sayacrows.h"

#include <QDialog>
#include <QMetaType>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QWidget;

// One meter the device reads: its name and serial, the protocol, the medium with its
// serial or IP settings, and the DLMS addressing and authentication. Adds meters (one
// or several in a row) or edits one; the panel stores the row.
class DialogSayac : public QDialog
{
    Q_OBJECT
public:
    // The longest password, in bytes.
    static constexpr int PasswordBytes = pSayac_DataRow_t::PasswordSize;

    explicit DialogSayac(QWidget *parent = nullptr);
    ~DialogSayac() override;

    void setEditMode(bool editing);
    void setSayacData(const pSayac_DataRow_t &row);
    pSayac_DataRow_t getSayacData() const { return m_row; }
    void collectRow(bool editing);

signals:
    void addRow(pSayac_DataRow_t row);

private slots:
    void on_pushButton_clicked();
    void on_pushButton_addContinue_clicked();
    void on_comboBox_serimux_currentIndexChanged(int index);
    void on_pushButton_ok_clicked();
    void on_pushButton_cancel_clicked();
    void on_checkBox_pwdIsASCII_clicked(bool checked);
    void on_lineEdit_MODCName_textChanged(const QString &text);
    void on_lineEdit_MODCSerial_textChanged(const QString &text);
    void on_comboBox_protocol_currentIndexChanged(int index);

private:
    // The prefix and serial fit their fields, or the dialog says why it stores nothing.
    bool fieldsAccepted();
    void setAsciiPassword(bool ascii);
    void collectPassword();

    QLineEdit *m_prefix;
    QLineEdit *m_serial;
    QComboBox *m_protocol;
    QComboBox *m_medium;
    QStackedWidget *m_connection;
    QSpinBox *m_uartBaud;
    QSpinBox *m_modcSpeed;
    QComboBox *m_dataBits;
    QComboBox *m_parity;
    QComboBox *m_stopBits;
    QLineEdit *m_meterIp;
    QSpinBox *m_port;
    QWidget *m_dlms;
    QCheckBox *m_logicalNames;
    QComboBox *m_authentication;
    QSpinBox *m_clientAddress;
    QLineEdit *m_password;
    QCheckBox *m_passwordAscii;
    QSpinBox *m_physicalServer;
    QLabel *m_readoutLabel;
    QSpinBox *m_logicalServer;
    QStackedWidget *m_buttons;
    pSayac_DataRow_t m_row;
};

Q_DECLARE_METATYPE(pSayac_DataRow_t)
