#pragma once

#include <QByteArray>
#include <QString>

namespace QXlsx {

// Text helpers for the XML parts: escaping on output and the "_xHHHH_" form
// spreadsheets use for characters that XML cannot carry.
class XmlText
{
public:
    // Appends text as UTF-8 character data (or attribute value when attribute is true).
    static void appendEscaped(QByteArray &out, const QString &text, bool attribute = false);
    static void appendEscaped(QByteArray &out, const QStringRef &text, bool attribute = false);
    // Appends the decimal digits of value.
    static void appendInteger(QByteArray &out, qint64 value);
    // Replaces every "_xHHHH_" by the character it stands for.
    static QString decodeEscapes(const QString &text);
    // True when leading or trailing white space needs xml:space="preserve".
    static bool needsPreserve(const QString &text);
};

} // namespace QXlsx
