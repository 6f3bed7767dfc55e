/*
 * Works out the number a login sends, reading the addend and the mask from the application
 * settings on each call unless the caller passes them, so a changed setting counts from the next
 * call.
 */
#include "comm/tcploginvalue.h"

#include <QSettings>

namespace {

quint32 setting(const char *key, quint32 fallback)
{
    const QSettings settings;
    bool ok = false;
    const quint32 value = settings.value(QLatin1String(key), fallback).toUInt(&ok);
    // Text that is not a decimal number, such as "0x10", fails the conversion and gives the
    // fallback.
    return ok ? value : fallback;
}

} // namespace

quint32 TcpLoginValue::compute(quint32 password, quint32 recordLoginValue, quint32 addend, quint32 xorMask)
{
    return (password + recordLoginValue + addend) ^ xorMask; // unsigned arithmetic wraps mod 2^32
}

quint32 TcpLoginValue::compute(quint32 password, quint32 recordLoginValue)
{
    return compute(password, recordLoginValue, addend(), xorMask());
}

quint32 TcpLoginValue::addend()
{
    return setting("DeviceLogin/TcpAddend", kDefaultAddend);
}

quint32 TcpLoginValue::xorMask()
{
    return setting("DeviceLogin/TcpXorMask", kDefaultXorMask);
}
