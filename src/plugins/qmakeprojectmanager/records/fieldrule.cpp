/*
 * Checks a candidate value against what its stored field can hold, giving an empty string for a
 * fit or else a translated sentence that states the limit. The checks keep no state and change
 * nothing, so callers may run them in any order. Text checks lean on the Latin-1, hexadecimal and
 * IPv4 helpers, while the unsigned check works out its top value and passes it to the general
 * range check, so both share one message.
 */
#include "records/fieldrule.h"

#include "records/hexbytestext.h"
#include "records/ipv4address.h"
#include "records/latin1text.h"
#include "records/netheader.h"

#include <QCoreApplication>
#include <QStringList>

#include <limits>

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
    // Shifting a qint64 one by 63 or more would overflow, so such widths take the type's maximum
    // as their limit. For 16 bits the top value is 65536 - 1 = 65535.
    return wholeNumber(value, 0, bits >= 63 ? std::numeric_limits<qint64>::max() : (qint64(1) << bits) - 1);
}

QString wholeNumber(qint64 value, qint64 least, qint64 most)
{
    return value >= least && value <= most ? QString()
                                           : tr("a whole number from %1 to %2, digits only.").arg(least).arg(most);
}

QString singleReal(double value)
{
    const double most = double(std::numeric_limits<float>::max());
    // NaN fails both comparisons and an infinity fails one of them, so neither gets through.
    return value >= -most && value <= most
               ? QString()
               : tr("a number from %1 to %2.").arg(-most, 0, 'g', 9).arg(most, 0, 'g', 9);
}

QString latin1Characters(const QString &text)
{
    QStringList beyond;
    // Stops at five different characters to keep the message short.
    for (int i = 0; i < text.size() && beyond.size() < 5; ++i) {
        if (text.at(i).unicode() <= 0xFF)
            continue;
        // A high surrogate is quoted together with the unit after it, since half a pair cannot be
        // shown; the index then skips that second unit.
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString c = QLatin1Char('"') + text.mid(i, length) + QLatin1Char('"');
        if (!beyond.contains(c))
            beyond << c;
        i += length - 1;
    }
    return beyond.isEmpty() ? QString()
                            : tr("%1 cannot be kept: the device keeps one byte a character (Latin-1).")
                                  .arg(beyond.join(QLatin1String(", ")));
}

QString utf8Text(const QString &text, int bytes)
{
    // The limit is on encoded bytes, not characters: "é" is one character but takes two.
    const int length = text.toUtf8().size();
    return length <= bytes ? QString() : tr("at most %1 bytes of UTF-8; this text takes %2.").arg(bytes).arg(length);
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
