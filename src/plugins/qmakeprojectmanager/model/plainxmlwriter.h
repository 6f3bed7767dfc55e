#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QVarLengthArray>

// Writes UTF-8 XML into a byte array as QXmlStreamWriter writes it into a UTF-8
// device (same escaping, same automatic formatting, the same characters failing),
// for the calls the diagram writer makes, many times faster: no device and no
// text encoder per call. Two differences: a carriage return is written as "&#13;"
// in texts and CDATA too (a reader makes a raw one a line feed), and a negative
// indent indents nothing.
class PlainXmlWriter
{
public:
    explicit PlainXmlWriter(QByteArray *bytes)
        : m_bytes(bytes)
    {}

    void setAutoFormatting(bool on) { m_autoFormatting = on; }
    void setAutoFormattingIndent(int spaces) { m_indent = spaces; }

    void writeStartDocument();
    void writeEndDocument();
    void writeStartElement(QLatin1String name);
    void writeStartElement(const QString &name);
    void writeEmptyElement(QLatin1String name);
    void writeEmptyElement(const QString &name);
    void writeEndElement();
    void writeTextElement(QLatin1String name, const QString &text);
    void writeTextElement(const QString &name, const QString &text);
    // The number's decimal text, as QString::number writes it.
    void writeNumberElement(QLatin1String name, qint64 value);
    void writeNumberElement(QLatin1String name, quint64 value);
    void writeAttribute(QLatin1String name, const QString &value);
    void writeAttribute(const QString &name, const QString &value);
    void writeCDATA(const QString &text);
    // Text inside the open element.
    void writeCharacters(const QString &text);

    // A character that XML or UTF-8 cannot carry was met (and dropped).
    bool hasError() const { return m_error; }

private:
    template<typename Name>
    void startElement(const Name &name);
    bool finishStartElement(bool contents);
    void indent(int level);
    void writeName(QLatin1String name) { m_bytes->append(name.data(), name.size()); }
    void writeName(const QString &name);
    void writeEscaped(const QString &text, bool escapeWhitespace);
    void writeUtf8(const QChar *begin, const QChar *end);
    void writeDigits(quint64 value);

    QByteArray *m_bytes;
    QByteArray m_tagNames;          // the open elements' names, one after the other
    QVarLengthArray<int, 16> m_tags; // where each begins in m_tagNames
    int m_indent = 4;
    bool m_autoFormatting = false;
    bool m_inStartElement = false;
    bool m_inEmptyElement = false;
    bool m_lastWasStartElement = false;
    bool m_wroteSomething = false;
    bool m_error = false;
};
