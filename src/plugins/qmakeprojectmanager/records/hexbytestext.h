#pragma once

#include <QString>
#include <QStringList>

// Bytes written as text: two hexadecimal digits each, separated by blanks.
inline QStringList hexBytePieces(const QString &text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Whether the text is at most `bytes` such bytes, each of exactly two digits.
inline bool isHexBytesText(const QString &text, int bytes)
{
    const QStringList pieces = hexBytePieces(text);
    if (pieces.size() > bytes)
        return false;
    for (const QString &piece : pieces) {
        if (piece.size() != 2)
            return false;
        for (const QChar c : piece)
            if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                  || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
                return false;
    }
    return true;
}
