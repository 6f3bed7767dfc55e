#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class QModelIndex;
class QStandardItemModel;

// Rows of the meter-reading tables.

// Widths of the text fields the meter record and the OBIS record carry in the image
// (one byte a character); the dialogs take no longer text.
namespace SayacFields {
constexpr int PrefixBytes = 8;
constexpr int ObisNameBytes = 30;
// A programming-mode command's bytes, counted in one byte of its record.
constexpr int CommandBytes = 255;
} // namespace SayacFields

struct pObisCodeObjectRow_t
{
    qint32 oc_id = 0;
    qint32 say_id = 0;
    QString obis_name;
    quint8 code1_type = 0;
    quint16 code1_value = 0;
    quint8 code2_type = 0;
    quint16 code2_value = 0;
    qint8 scaler = 0;

    // The code shown in the row of index (an OBIS model's columns).
    static pObisCodeObjectRow_t fromModelIndex(const QModelIndex &index);
};

struct pProgramCommandRow_t
{
    qint32 pc_id = 0;
    qint32 say_id = 0;
    QString cmd_str;
};

struct pSayac_DataRow_t
{
    static constexpr int PasswordSize = 16;

    qint32 say_id = 0;
    quint32 serial = 0;
    QString prefix;
    quint16 err_count = 0;
    quint16 rx_count = 0;
    quint16 uart_baud = 0;
    quint16 modc_speed = 0;
    quint16 protocol = 0;
    quint16 ln_or_sn = 0;
    quint16 authtype = 0;
    quint16 client_address = 0;
    quint16 physical_server = 0;
    quint16 logical_server = 0;
    quint16 meter_port = 0;
    quint32 meter_ip = 0;
    quint16 password_len = 0;
    quint8 password[PasswordSize] = {};
    quint8 serport_mux = 0;
    quint8 databit = 0;
    quint8 parbit = 0;
    quint8 stopbit = 0;
    QList<pObisCodeObjectRow_t> obisCodes; // filled only while the section is built
    QList<pProgramCommandRow_t> commands;  // filled only while the section is built

    // The password bytes up to the first zero byte, as Latin-1 text (one character a byte).
    QString passwordText() const;
    // At most password_len, at most 16 and at most the text's length of its Latin-1
    // bytes; the other bytes zero.
    void setPassword(const QString &text);

    // The meter shown in a row of a meter model.
    static pSayac_DataRow_t fromModel(const QStandardItemModel *model, int row);
};
