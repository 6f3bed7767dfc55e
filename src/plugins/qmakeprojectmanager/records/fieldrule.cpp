#include "records/fieldrule.h"

#include "records/hexbytestext.h"
#include "records/ipv4address.h"
#include "records/latin1text.h"
#include "records/netheader.h"

#include <QCoreApplication>

namespace FieldRule {

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("FieldRule", text);
}
} // namespace

QString latin1Text(const QString &text, int bytes)
{
    return fitsLatin1Field(text, bytes) ? QString() : tr("at most %1 characters, each of Latin-1.").arg(bytes);
}

QString hexBytes(const QString &text, int bytes)
{
    return isHexBytesText(text, bytes) ? QString()
                                       : tr("at most %1 bytes, each of two hexadecimal digits.").arg(bytes);
}

QString unsignedNumber(qint64 value, int bits)
{
    const qint64 most = (qint64(1) << bits) - 1;
    return value >= 0 && value <= most ? QString() : tr("a whole number from 0 to %1, digits only.").arg(most);
}

QString ipv4(const QString &text)
{
    quint32 address = 0;
    return Ipv4Address::wholeValue(text, &address) ? QString() : tr("a whole IPv4 address such as 192.168.1.10.");
}

bool labelGoesToLineRecord(int lcdMenuState)
{
    return lcdMenuState == 1 || lcdMenuState == 2;
}

QString lineLabel(const QString &text)
{
    return fitsLatin1Field(text, NetImage::LineNameChars)
               ? QString()
               : tr("the line label of a block shown on the LCD, the web view or as an MQTT line label takes at "
                    "most %1 characters, each of Latin-1.")
                     .arg(NetImage::LineNameChars);
}

} // namespace FieldRule
