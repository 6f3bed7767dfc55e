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
        // The declaration is ASCII in every encoding that starts like ASCII.
        const QString encoding = readDeclaration(QString::fromLatin1(data.left(1024)));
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
    m_text = text;
    m_codec = codec;
    if (wide.codec)
        readDeclaration(m_text);
}

QString XmlSourceText::readDeclaration(const QString &text)
{
    static const QRegularExpression declaration(QStringLiteral("\\A<\\?xml(\\s[^>]*?)\\?>"));
    static const QRegularExpression pseudoAttribute(
        QStringLiteral("([A-Za-z]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    const QRegularExpressionMatch found = declaration.match(text);
    m_hasDeclaration = found.hasMatch();
    if (!m_hasDeclaration)
        return QString();
    QString encoding;
    for (QRegularExpressionMatchIterator it = pseudoAttribute.globalMatch(found.captured(1)); it.hasNext();) {
        const QRegularExpressionMatch attribute = it.next();
        const QString value = attribute.capturedStart(2) >= 0 ? attribute.captured(2) : attribute.captured(3);
        const QString name = attribute.captured(1);
        if (name == QLatin1String("version"))
            m_version = value;
        else if (name == QLatin1String("encoding"))
            encoding = value;
        else if (name == QLatin1String("standalone"))
            m_standalone = value;
    }
    return encoding;
}
