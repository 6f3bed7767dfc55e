#pragma once

#include <QString>
#include <QtGlobal>

// One row of varaddress_table. The fields from magic to reserved form the format-18
// register-map record (36 bytes); the serialiser writes them field by field.
struct pVarAddressTableRow_t
{
    static constexpr quint32 Magic = 0x22334455;
    static constexpr int RecordSize = 36;

    int uid = 0;
    QString alias;
    QString description;
    int variable_type = 0;

    quint32 magic = 0;
    quint16 line_label = 0;
    quint32 start_address = 0;
    quint16 points_count = 0;
    quint8 protocol_type = 0;
    quint8 object_type = 0;
    quint8 object_class = 0;
    quint8 flags = 0;            // bit 7 trig_send, bit 6 exec_method, bits 0-1 send_method
    quint32 change_value = 0;    // float bits, or long-pulse block << 16 | short-pulse block
    quint16 qualityregister = 0;
    quint16 sendtrig_block = 0;
    quint32 object_set = 0;
    quint8 reserved[8] = {};

    QString line_label_name;

    int trigSend() const { return (flags >> 7) & 1; }
    int execMethod() const { return (flags >> 6) & 1; }
    int sendMethod() const { return flags & 3; }
    void setFlags(int trig, int exec, int send) { flags = quint8(((trig * 2 + exec) << 6) + send); }
};

// The same row for image format 17: the record ends after sendtrig_block (24 bytes).
struct pVarAddressTableRow_v17_t
{
    static constexpr int RecordSize = 24;

    int uid = 0;
    QString alias;
    QString description;
    int variable_type = 0;

    quint32 magic = 0;
    quint16 line_label = 0;
    quint32 start_address = 0;
    quint16 points_count = 0;
    quint8 protocol_type = 0;
    quint8 object_type = 0;
    quint8 object_class = 0;
    quint8 flags = 0;
    quint32 change_value = 0;
    quint16 qualityregister = 0;
    quint16 sendtrig_block = 0;

    QString line_label_name;
};

struct pStrTableRow_t
{
    int uid = 0;
    QString strtext;
};
