#include "graveline/xmlsourcetext.h"

#include <QRegularExpression>
#include <QTextCodec>

#include <cstring>

namespace {

struct Detected
{
    const char *codec = nullptr; // null: the start is ASCII-compatible
    int markSize = 0;
};

// By the byte-order mark, or by how "<?" is written in the wider encodings.
Detected detectWideEncoding(const QByteArray &data)
{
    const auto startsWith = [&](const char *bytes, int size) {
        return data.size() >= size && std::memcmp(data.constData(), bytes, size_t(size)) == 0;
    };
    if (startsWith("\xEF\xBB\xBF", 3))
        return {"UTF-8", 3};
    if (startsWith("\x00\x00\xFE\xFF", 4))
        return {"UTF-32BE", 4};
    if (startsWith("\xFF\xFE\x00\x00", 4))
        return {"UTF-32LE", 4};
    if (startsWith("\xFE\xFF", 2))
        return {"UTF-16BE", 2};
    if (startsWith("\xFF\xFE", 2))
        return {"UTF-16LE", 2};
    if (startsWith("\x00\x00\x00\x3C", 4))
        return {"UTF-32BE", 0};
    if (startsWith("\x3C\x00\x00\x00", 4))
        return {"UTF-32LE", 0};
    if (startsWith("\x00\x3C\x00\x3F", 4))
        return {"UTF-16BE", 0};
    if (startsWith("\x3C\x00\x3F\x00", 4))
        return {"UTF-16LE", 0};
    return {};
}

} // namespace

XmlSourceText::XmlSourceText(const QByteArray &data)
{
    const Detected wide = detectWideEncoding(data);
    QTextCodec *codec = nullptr;
    if (wide.codec) {
        codec = QTextCodec::codecForName(wide.codec);
    } else {
        // The declaration is ASCII in every encoding that starts like ASCII; every
        // byte is read, a zero byte too.
        QString encoding;
        if (!readDeclaration(QString::fromLatin1(data.constData(), qMin(data.size(), 1024)), &encoding))
            return;
        codec = QTextCodec::codecForName(encoding.isNull() ? QByteArray("UTF-8") : encoding.toLatin1());
    }
    if (!codec)
        return;
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = codec->toUnicode(data.constData() + wide.markSize, data.size() - wide.markSize, &state);
    // Not every codec counts what it could not decode: UTF-16 lets a lone surrogate
    // through, and a codec that cannot hold the replacement character did not read
    // it from the file.
    if (state.invalidChars > 0 || state.remainingChars > 0 || !text.isValidUtf16()
        || (text.contains(QChar::ReplacementCharacter) && !codec->canEncode(QChar(QChar::ReplacementCharacter))))
        return;
    if (wide.codec && !readDeclaration(text, nullptr))
        return;
    m_text = text;
    m_codec = codec;
}

bool XmlSourceText::readDeclaration(const QString &text, QString *encoding)
{
    // "<?xml" and a blank start the declaration; anything else is no declaration.
    static const QRegularExpression start(QStringLiteral("\\A<\\?xml[\\x{0}-\\x{20}]"));
    // Pseudo-attributes apart by XML blanks, values without control characters.
    static const QRegularExpression declaration(QStringLiteral(
        "\\A<\\?xml((?:[ \\t\\r\\n]+[A-Za-z]+[ \\t\\r\\n]*=[ \\t\\r\\n]*"
        "(?:\"[^\"\\x{0}-\\x{1F}]*\"|'[^'\\x{0}-\\x{1F}]*'))*)[ \\t\\r\\n]*\\?>"));
    static const QRegularExpression pseudoAttribute(
        QStringLiteral("([A-Za-z]+)[ \\t\\r\\n]*=[ \\t\\r\\n]*(?:\"([^\"]*)\"|'([^']*)')"));
    m_hasDeclaration = start.match(text).hasMatch();
    if (!m_hasDeclaration)
        return true;
    // A declaration that cannot be read hides the encoding: no guess is made.
    const QRegularExpressionMatch found = declaration.match(text);
    if (!found.hasMatch())
        return false;
    for (QRegularExpressionMatchIterator it = pseudoAttribute.globalMatch(found.captured(1)); it.hasNext();) {
        const QRegularExpressionMatch attribute = it.next();
        const QString value = attribute.capturedStart(2) >= 0 ? attribute.captured(2) : attribute.captured(3);
        const QString name = attribute.captured(1);
        if (name == QLatin1String("version"))
            m_version = value;
        else if (name == QLatin1String("encoding") && encoding)
            *encoding = value;
        else if (name == QLatin1String("standalone"))
            m_standalone = value;
    }
    return true;
}
