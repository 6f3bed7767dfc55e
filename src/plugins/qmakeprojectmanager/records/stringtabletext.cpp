/*
 * Turns the text of a string table entry into the bytes it takes, expanding HEX{...} markers to
 * raw bytes and encoding everything else as UTF-8. The refusal measures a text through that same
 * expansion, so the sizes it reports are those of the real bytes. It returns an empty string when
 * the text fits.
 */
#include "records/stringtabletext.h"

#include <QCoreApplication>
#include <QStringList>

namespace StringTableText {

namespace {

const QString HexMarker = QStringLiteral("HEX{");

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QByteArray hexPairs(const QString &digits)
{
    QByteArray out;
    // Digits are taken in pairs and an odd last one is dropped: "4F1" gives the single byte 0x4F.
    for (int i = 0; i + 1 < digits.size(); i += 2) {
        const int high = hexDigit(digits.at(i));
        const int low = hexDigit(digits.at(i + 1));
        // A pair with anything but two digits becomes a zero byte, so the later bytes keep their
        // places.
        out.append(char(high < 0 || low < 0 ? 0 : high * 16 + low));
    }
    return out;
}

} // namespace

QByteArray bytes(const QString &text)
{
    QByteArray out;
    QString rest = text;
    // Every complete marker is expanded; one without its closing brace is plain text.
    for (;;) {
        const int marker = rest.indexOf(HexMarker, 0, Qt::CaseInsensitive);
        const int close = marker < 0 ? -1 : rest.indexOf(QLatin1Char('}'), marker + HexMarker.size());
        // If no brace follows the first marker, none follows a later one either, so the whole rest
        // can go out as plain text.
        if (marker < 0 || close < 0) {
            out += rest.toUtf8();
            return out;
        }
        out += rest.left(marker).toUtf8();
        out += hexPairs(rest.mid(marker + HexMarker.size(), close - marker - HexMarker.size()));
        // Scanning resumes after the brace, so expanded bytes are not searched again.
        // "AHEX{0D0A}B" gives 41 0D 0A 42.
        rest = rest.mid(close + 1);
    }
}

QString refusal(const QString &text)
{
    const int needed = bytes(text).size();
    if (needed <= MaxTextBytes)
        return QString();
    // The characters the user sees taking more than a byte each, once each.
    QStringList wide;
    for (int i = 0; i < text.size() && wide.size() < 5; ++i) {
        // A surrogate pair is taken whole, since either half alone has no valid UTF-8 form.
        const QString c = text.at(i).isHighSurrogate() && i + 1 < text.size() ? text.mid(i, 2) : text.mid(i, 1);
        if (c.toUtf8().size() > 1 && !wide.contains(c))
            wide << c;
        i += c.size() - 1;
    }
    int fit = 0;
    while (fit < text.size()) {
        const int next = fit + (text.at(fit).isHighSurrogate() && fit + 1 < text.size() ? 2 : 1);
        // Each prefix is measured afresh, because sizes do not simply add up: "HEX{41" is six
        // bytes of plain text, while "HEX{41}" is one byte.
        if (bytes(text.left(next)).size() > MaxTextBytes)
            break;
        fit = next;
    }
    const QString which = wide.isEmpty()
                              ? QString()
                              : QCoreApplication::translate("StringTableText", " (%1 take two or more bytes each)")
                                    .arg(wide.join(QLatin1String(", ")));
    return QCoreApplication::translate("StringTableText",
                                       "the entry holds %1 bytes and this text needs %2%3; its first %4 characters "
                                       "fit.")
        .arg(MaxTextBytes)
        .arg(needed)
        .arg(which)
        .arg(fit);
}

} // namespace StringTableText
