#pragma once

// Types shared by the device communication classes and their users.

#include <QMetaType>
#include <QtGlobal>

typedef quint8 u8_t;
typedef quint16 u16_t;
typedef quint32 u32_t;

// One-byte commands of the TCP application protocol.
enum PlcTcpCommand {
    E_APPPROTOCOL_SET_MODBUS_TUNELING = 0,
    E_APPPROTOCOL_RESET_DEVICE = 1,
    E_APPPROTOCOL_FILE_CLEAR = 2,
    E_APPPROTOCOL_FILE_SENDTODEVICE = 3,
    E_APPPROTOCOL_FILE_SENDTOSERVER = 4,
    E_APPPROTOCOL_FILE_GETSIZE = 5,
    E_APPPROTOCOL_GET_SECRET = 6,
    E_APPPROTOCOL_RESTORE_DEFAULTS = 7,
    E_APPPROTOCOL_SET_READONLY = 8,
    E_APPPROTOCOL_ALARM_MESSAGE = 9,
    E_APPPROTOCOL_SET_TIME = 10,
    E_APPPROTOCOL_GET_GPRS_STATUS = 11,
    E_APPPROTOCOL_GET_TIME = 12,
    E_APPPROTOCOL_GET_PLCPARAMETERS = 13,
    E_APPPROTOCOL_SET_PLCPARAMETERS = 14,
    E_APPPROTOCOL_SET_FBD = 15,
    E_APPPROTOCOL_GET_FBD = 16,
    E_APPPROTOCOL_SET_FBDONLINE = 17,
    E_APPPROTOCOL_SET_ONLINE = 18,
    E_APPPROTOCOL_SEND_ONLINE = 19,
    E_APPPROTOCOL_SEND_LOGIN = 20,
    E_APPPROTOCOL_FORCE_CSQUPDATE = 21,
    E_APPPROTOCOL_FILE_GETDATA = 22,
    E_APPPROTOCOL_GET_NEWER_LOGS = 64,
    E_APPPROTOCOL_EXCEPTION = 128
};

enum TransferState {
    TransferNoProblem = 0,
    TransferProtocolMismatch = 1,
    TransferResending = 2,
    TransferRunning = 3,
    TransferFailed = 4,
    TransferCompleted = 5
};

// Commands of the USB text protocol.
enum PlcSerialCommand {
    SerialVersion = 0,
    SerialCmd1 = 1,
    SerialCmd2 = 2,
    SerialLocalIp = 3,
    SerialGateway = 4,
    SerialNetmask = 5,
    SerialMac = 6,
    SerialProductNo = 7,
    SerialReset = 8,
    SerialFileRead = 9,
    SerialFileWrite = 10,
    SerialDefault = 11,
    SerialLogin = 12,
    SerialOnline = 13,
    SerialFbdOnline = 14,
    SerialPassword = 15
};

enum SerialState {
    SerialIdle = 0,
    SerialOnlineView = 1,
    SerialUpload = 2,
    SerialDownload = 3,
    SerialAwaitReply = 4
};

// Interface-neutral commands and replies of the communication facade. Both
// enumerations hold any int, so a value from outside reaches the default branches.
enum PlcCommand : int {
    PlcCmdReset = 1,
    PlcCmdSetBlockValue = 15,
    PlcCmdBlockOnline = 17,
    PlcCmdOnline = 18,
    PlcCmdLogin = 20,
    PlcCmdLogout = 21,
    PlcCmdPassword = 22,
    PlcCmdSignalQuality = 23
};

enum ComInterface : int {
    ComSerial = 0,
    ComTcp = 1
};

enum CommunicatorState {
    CommDisconnected = 0,
    CommConnecting = 1,
    CommConnected = 2
};

enum FileSendType {
    FileProjectBinary = 2,
    FileFirmware = 3,
    FileProjectArchive = 4
};

// Result of a checked send; the number doubles as the error message number.
enum ErorTypesX {
    ErrNone = 0,
    ErrSerialPortClosed = 6,
    ErrSerialBusy = 14,
    ErrNoTcpProtocol = 19
};

// Device file numbers.
namespace DeviceFile {
enum : u8_t { Parameters = 0, Log = 1, Image = 2, Firmware = 3, ProjectArchive = 4 };
}

Q_DECLARE_METATYPE(PlcTcpCommand)
Q_DECLARE_METATYPE(TransferState)
Q_DECLARE_METATYPE(PlcSerialCommand)
Q_DECLARE_METATYPE(PlcCommand)
Q_DECLARE_METATYPE(CommunicatorState)

// Registers the types above (and u8_t, u16_t, u32_t by name) for queued and
// signature-text connections. Safe to call more than once.
void registerCommMetaTypes();
