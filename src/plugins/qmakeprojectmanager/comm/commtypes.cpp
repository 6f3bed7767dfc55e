/*
 * Registers the communication types with Qt's meta-type system, so that queued connections can
 * copy them as arguments. Call it before such connections are made.
 */
#include "comm/commtypes.h"
#include "comm/transferend.h"

#include "records/psettingstype0.h"

#include <QAbstractSocket>
#include <QByteArray>

Q_DECLARE_METATYPE(pSettingsType0_t)

void registerCommMetaTypes()
{
    // The initialiser of a function-level static runs once, even with several threads calling, so
    // repeated calls cost nothing.
    static const bool done = [] {
        // Typedef names need registering as text, because signatures spell u8_t, not quint8.
        qRegisterMetaType<u8_t>("u8_t");
        qRegisterMetaType<u16_t>("u16_t");
        qRegisterMetaType<u32_t>("u32_t");
        qRegisterMetaType<u8_t *>("u8_t*");
        qRegisterMetaType<QByteArray *>("QByteArray*");
        qRegisterMetaType<PlcTcpCommand>("PlcTcpCommand");
        qRegisterMetaType<TransferState>("TransferState");
        qRegisterMetaType<PlcSerialCommand>("PlcSerialCommand");
        qRegisterMetaType<PlcCommand>("PlcCommand");
        qRegisterMetaType<CommunicatorState>("CommunicatorState");
        qRegisterMetaType<QAbstractSocket::SocketState>("QAbstractSocket::SocketState");
        qRegisterMetaType<pSettingsType0_t>("pSettingsType0_t");
        qRegisterMetaType<TransferFailure>("TransferFailure");
        return true;
    }();
    Q_UNUSED(done)
}
