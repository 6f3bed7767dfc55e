/*
 * Serialises XML straight into a caller's byte array, with just enough state to close tags and
 * break lines. A start tag stays open after its name so that attributes can still be appended; the
 * next content, child or end call closes it through finishStartElement. The names of open elements
 * are stacked already encoded, ready for their end tags. Text goes through writeEscaped, which
 * cuts it into runs and hands them to writeUtf8. A character that is dropped sets m_error, and
 * writing goes on.
 */
#include "model/plainxmlwriter.h"

void PlainXmlWriter::writeStartDocument()
{
    finishStartElement(false);
    m_bytes->append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

void PlainXmlWriter::writeEndDocument()
{
    // Each call pops at least one element, so the loop ends; it also finishes a start tag that is
    // still pending.
    while (!m_tags.isEmpty())
        writeEndElement();
    m_bytes->append('\n');
}

template<typename Name>
void PlainXmlWriter::startElement(const Name &name)
{
    // After text no line break is added, since the white space would become part of the element's
    // content.
    if (!finishStartElement(false) && m_autoFormatting)
        indent(m_tags.size());
    m_tags.append(m_tagNames.size());
    const int start = m_bytes->size();
    m_bytes->append('<');
    writeName(name);
    // The encoded name is copied back from the output, so the end tag needs no second encoding.
    // The start is kept as an offset because appending may move the buffer.
    m_tagNames.append(m_bytes->constData() + start + 1, m_bytes->size() - start - 1);
    m_inStartElement = m_lastWasStartElement = true;
}

void PlainXmlWriter::writeStartElement(QLatin1String name)
{
    startElement(name);
}

void PlainXmlWriter::writeStartElement(const QString &name)
{
    startElement(name);
}

void PlainXmlWriter::writeEmptyElement(QLatin1String name)
{
    startElement(name);
    m_inEmptyElement = true;
}

void PlainXmlWriter::writeEmptyElement(const QString &name)
{
    startElement(name);
    m_inEmptyElement = true;
}

void PlainXmlWriter::writeEndElement()
{
    if (m_tags.isEmpty())
        return;
    const auto pop = [this] {
        m_tagNames.truncate(m_tags.last());
        m_tags.removeLast();
    };
    // Nothing written inside: an empty element.
    if (m_inStartElement && !m_inEmptyElement) {
        m_bytes->append("/>");
        m_lastWasStartElement = m_inStartElement = false;
        pop();
        return;
    }
    // This may close a pending empty child and pop it, so the level is read afterwards. An end tag
    // stays on the line of the text before it, but goes on its own line after a child element.
    if (!finishStartElement(false) && !m_lastWasStartElement && m_autoFormatting)
        indent(m_tags.size() - 1);
    // The pending empty element may have been the outermost one, and then no end tag is left to
    // write.
    if (m_tags.isEmpty())
        return;
    m_lastWasStartElement = false;
    m_bytes->append("</");
    m_bytes->append(m_tagNames.constData() + m_tags.last(), m_tagNames.size() - m_tags.last());
    m_bytes->append('>');
    pop();
}

void PlainXmlWriter::writeTextElement(QLatin1String name, const QString &text)
{
    startElement(name);
    // With the start tag closed here, an empty text still gets a separate end tag, where
    // writeEndElement alone would write "/>".
    finishStartElement(true);
    writeEscaped(text, false);
    writeEndElement();
}

void PlainXmlWriter::writeTextElement(const QString &name, const QString &text)
{
    startElement(name);
    finishStartElement(true);
    writeEscaped(text, false);
    writeEndElement();
}

void PlainXmlWriter::writeNumberElement(QLatin1String name, qint64 value)
{
    if (value < 0) {
        startElement(name);
        finishStartElement(true);
        m_bytes->append('-');
        // Negating as unsigned gives the right magnitude even for the smallest qint64, whose
        // positive value does not fit in qint64.
        writeDigits(0 - quint64(value));
        writeEndElement();
        return;
    }
    writeNumberElement(name, quint64(value));
}

void PlainXmlWriter::writeNumberElement(QLatin1String name, quint64 value)
{
    startElement(name);
    finishStartElement(true);
    writeDigits(value);
    writeEndElement();
}

void PlainXmlWriter::writeDigits(quint64 value)
{
    // The largest quint64, 18446744073709551615, has 20 digits. They are filled in from the back,
    // and the do loop gives 0 its one digit.
    char digits[20];
    int at = int(sizeof digits);
    do {
        digits[--at] = char('0' + value % 10);
        value /= 10;
    } while (value);
    m_bytes->append(digits + at, int(sizeof digits) - at);
}

// Call this after writeStartElement or writeEmptyElement and before any content: it appends at the
// end of the output, which must still be inside the start tag.
void PlainXmlWriter::writeAttribute(QLatin1String name, const QString &value)
{
    m_bytes->append(' ');
    writeName(name);
    m_bytes->append("=\"");
    writeEscaped(value, true);
    m_bytes->append('"');
}

void PlainXmlWriter::writeAttribute(const QString &name, const QString &value)
{
    m_bytes->append(' ');
    writeName(name);
    m_bytes->append("=\"");
    writeEscaped(value, true);
    m_bytes->append('"');
}

void PlainXmlWriter::writeCharacters(const QString &text)
{
    finishStartElement(true);
    writeEscaped(text, false);
}

void PlainXmlWriter::writeCDATA(const QString &text)
{
    finishStartElement(true);
    m_bytes->append("<![CDATA[");
    // "]]>" cannot stand inside: it is split over two sections. A carriage return
    // goes between two sections as a reference, as readers make raw ones line feeds.
    const QChar *run = text.constData();
    const QChar *end = run + text.size();
    for (const QChar *p = run; p < end; ++p) {
        if (*p == QLatin1Char('\r')) {
            writeUtf8(run, p);
            m_bytes->append("]]>&#13;<![CDATA[");
            run = p + 1;
        } else if (*p == QLatin1Char(']') && end - p >= 3 && p[1] == QLatin1Char(']') && p[2] == QLatin1Char('>')) {
            // For "a]]>b", the "a" is written here, both brackets end the first section and ">b"
            // begins the second.
            writeUtf8(run, p);
            m_bytes->append("]]]]><![CDATA[>");
            p += 2;
            run = p + 1;
        }
    }
    writeUtf8(run, end);
    m_bytes->append("]]>");
}

// Closes a pending start tag and returns whether text was written just before. The argument says
// whether text comes next, which is what the following call will return.
bool PlainXmlWriter::finishStartElement(bool contents)
{
    const bool hadSomethingWritten = m_wroteSomething;
    m_wroteSomething = contents;
    if (!m_inStartElement)
        return hadSomethingWritten;
    if (m_inEmptyElement) {
        m_bytes->append("/>");
        // An empty element gets no end call of its own, so its name leaves the stack here.
        m_tagNames.truncate(m_tags.last());
        m_tags.removeLast();
        m_lastWasStartElement = false;
    } else {
        m_bytes->append('>');
    }
    m_inStartElement = m_inEmptyElement = false;
    return hadSomethingWritten;
}

void PlainXmlWriter::indent(int level)
{
    static const char spaces[] = "\n                                                                ";
    // writeEndElement passes -1 after an outermost empty element; the clamp keeps a negative count
    // from reaching append.
    int count = qMax(0, level * m_indent);
    const int inLine = int(sizeof spaces) - 2;
    m_bytes->append(spaces, 1 + qMin(count, inLine));
    for (count -= inLine; count > 0; count -= inLine)
        m_bytes->append(spaces + 1, qMin(count, inLine));
}

void PlainXmlWriter::writeName(const QString &name)
{
    writeUtf8(name.constData(), name.constData() + name.size());
}

void PlainXmlWriter::writeEscaped(const QString &text, bool escapeWhitespace)
{
    const QChar *run = text.constData();
    const QChar *end = run + text.size();
    for (const QChar *p = run; p < end; ++p) {
        const ushort c = p->unicode();
        // Surrogates pass here too, so a pair is never split between two runs and writeUtf8 can
        // join it.
        if (c > '>' && c < 0xFFFE)
            continue;
        const char *replacement = nullptr;
        bool drop = false;
        switch (c) {
        case '<': replacement = "&lt;"; break;
        case '>': replacement = "&gt;"; break;
        case '&': replacement = "&amp;"; break;
        case '"': replacement = "&quot;"; break;
        // In attributes a parser turns raw tabs and line feeds into spaces, so they become
        // references; in element text they stay raw.
        case '\t': replacement = escapeWhitespace ? "&#9;" : nullptr; break;
        case '\n': replacement = escapeWhitespace ? "&#10;" : nullptr; break;
        case '\r': replacement = "&#13;"; break; // raw, readers would make it a line feed
        default: drop = c < 0x20 || c >= 0xFFFE; break;
        }
        if (!replacement && !drop)
            continue;
        writeUtf8(run, p);
        if (replacement)
            m_bytes->append(replacement);
        else
            m_error = true;
        run = p + 1;
    }
    writeUtf8(run, end);
}

void PlainXmlWriter::writeUtf8(const QChar *begin, const QChar *end)
{
    const QChar *run = begin;
    const auto flushAscii = [&](const QChar *upTo) {
        const int start = m_bytes->size();
        // Everything from run up to this point is below 0x80, one byte per character, so the room
        // is made in one step.
        m_bytes->resize(start + int(upTo - run));
        char *out = m_bytes->data() + start;
        for (const QChar *q = run; q < upTo; ++q)
            *out++ = char(q->unicode());
    };
    for (const QChar *p = begin; p < end; ++p) {
        const ushort c = p->unicode();
        if (c < 0x80)
            continue;
        flushAscii(p);
        char utf8[4];
        int length = 0;
        // For U+00E9, 0xE9 >> 6 is 3 and gives 0xC3, and the low six bits, 0x29, give 0xA9.
        if (c < 0x800) {
            utf8[length++] = char(0xC0 | (c >> 6));
            utf8[length++] = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p + 1 < end && p[1].isLowSurrogate()) {
            const uint code = QChar::surrogateToUcs4(c, p[1].unicode());
            utf8[length++] = char(0xF0 | (code >> 18));
            utf8[length++] = char(0x80 | ((code >> 12) & 0x3F));
            utf8[length++] = char(0x80 | ((code >> 6) & 0x3F));
            utf8[length++] = char(0x80 | (code & 0x3F));
            ++p;
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate: UTF-8 cannot carry it.
            m_error = true;
        } else {
            utf8[length++] = char(0xE0 | (c >> 12));
            utf8[length++] = char(0x80 | ((c >> 6) & 0x3F));
            utf8[length++] = char(0x80 | (c & 0x3F));
        }
        // A lone surrogate leaves length at 0: nothing is appended, yet run still moves past it.
        m_bytes->append(utf8, length);
        run = p + 1;
    }
    flushAscii(end);
}
