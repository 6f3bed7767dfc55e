#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// The text of an XML file, decoded once: by the encoding its byte-order mark or
// its first bytes show (UTF-16, UTF-32), else by the one its declaration names,
// else as UTF-8. Bytes that are not valid in that encoding, an encoding this
// system does not know, or a declaration that cannot be read (a zero byte in
// it, say) make the source invalid rather than changing its text.
class XmlSourceText
{
public:
    explicit XmlSourceText(const QByteArray &data);

    bool isValid() const { return m_codec != nullptr; }
    // Without the byte-order mark.
    const QString &text() const { return m_text; }
    QTextCodec *codec() const { return m_codec; }

    // The XML declaration, when the text starts with one: its pseudo-attributes
    // as written (null when absent).
    bool hasDeclaration() const { return m_hasDeclaration; }
    const QString &version() const { return m_version; }
    const QString &standalone() const { return m_standalone; }

private:
    // Reads the declaration at the start of text, if any, and the encoding it
    // names (null when none). False for a declaration that cannot be read.
    bool readDeclaration(const QString &text, QString *encoding);

    QTextCodec *m_codec = nullptr;
    QString m_text;
    bool m_hasDeclaration = false;
    QString m_version;
    QString m_standalone;
};
