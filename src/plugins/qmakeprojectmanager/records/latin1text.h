#pragma once

#include <QByteArray>
#include <QString>

// Device texts are one byte per character: Latin-1, with '?' for a character that
// has none, so that a length counted in characters is the number of bytes written.
inline QByteArray latin1Text(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    const QChar *in = text.constData();
    for (int i = 0; i < text.size(); ++i) {
        const ushort unicode = in[i].unicode();
        out[i] = unicode < 256 ? char(unicode) : '?';
    }
    return bytes;
}

// The text's bytes left-justified in a field of `width` bytes, filled up with `fill`
// (zero unless given) and cut to the width (a text that fills the field has no
// terminator).
inline QByteArray latin1Field(const QString &text, int width, char fill = '\0')
{
    QByteArray field = latin1Text(text).left(width);
    field.append(QByteArray(width - field.size(), fill));
    return field;
}

// Whether a field of `width` bytes holds the text as written: no more characters than
// the width, each one Latin-1 has.
inline bool fitsLatin1Field(const QString &text, int width)
{
    if (text.size() > width)
        return false;
    for (const QChar c : text)
        if (c.unicode() > 255)
            return false;
    return true;
}

// A message field holds its text padded with blanks, as it is read from a diagram file.
constexpr char MessagePadding = ' ';
