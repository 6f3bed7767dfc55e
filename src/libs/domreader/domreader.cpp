#include "domreader/domreader.h"

#include <QDomDocument>
#include <QStringView>
#include <QXmlSimpleReader>

namespace {

struct Section
{
    QLatin1String open;
    QLatin1String close;
};

const Section comment{QLatin1String("<!--"), QLatin1String("-->")};
const Section cdata{QLatin1String("<![CDATA["), QLatin1String("]]>")};
const Section instruction{QLatin1String("<?"), QLatin1String("?>")};

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Reads "#", the digits and ";" of a character reference whose "&" has been read,
// one character at a time from next (which gives 0 at the end): its code, or
// false. Codes above 0x10FFFF are not read to the end.
template<typename Next>
bool referenceAfterAmpersand(Next next, uint *code)
{
    if (next() != '#')
        return false;
    uint c = next();
    const bool hex = c == 'x';
    if (hex)
        c = next();
    uint value = 0;
    int digits = 0;
    for (; value <= 0x10FFFF; c = next(), ++digits) {
        if (c >= '0' && c <= '9')
            value = value * (hex ? 16 : 10) + (c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            value = value * 16 + (c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            value = value * 16 + (c - 'A' + 10);
        else
            break;
    }
    if (digits == 0 || c != ';')
        return false;
    *code = value;
    return true;
}

bool isWide(uint code)
{
    return code >= 0x10000 && code <= 0x10FFFF;
}

// A reference "&#...;" at text[at]: its code and length.
bool characterReference(QStringView text, int at, uint *code, int *length)
{
    int i = at + 1; // after "&"
    const auto next = [&]() -> uint { return i < text.size() ? text.at(i++).unicode() : 0; };
    if (!referenceAfterAmpersand(next, code))
        return false;
    *length = i - at;
    return true;
}

// A reference "&#...;" at text[at] to a character beyond 16 bits: its code and length.
bool wideReference(QStringView text, int at, uint *code, int *length)
{
    return characterReference(text, at, code, length) && isWide(*code);
}

// In an entity value, references are replaced when the entity is declared, and
// its text is read again where the entity is used: "&#38;#x1F600;" there is a
// reference to U+1F600. A reference at text[at] to "&" that, with what follows
// (written as it is or by references), forms one to a character beyond 16 bits:
// that character's code and the length of all of it.
bool referenceFormedInEntityValue(QStringView text, int at, uint *code, int *length)
{
    uint ampersand = 0;
    int i = 0;
    if (!characterReference(text, at, &ampersand, &i) || ampersand != '&')
        return false;
    i += at;
    const auto next = [&]() -> uint {
        if (i >= text.size())
            return 0;
        uint referenced = 0;
        int referenceLength = 0;
        if (text.at(i) == QLatin1Char('&') && characterReference(text, i, &referenced, &referenceLength)) {
            i += referenceLength;
            return referenced;
        }
        return text.at(i++).unicode();
    };
    if (!referenceAfterAmpersand(next, code) || !isWide(*code))
        return false;
    *length = i - at;
    return true;
}

// The text an entity's value gives (its references read), followed character by
// character: whether a CDATA section, a comment or an instruction it holds is
// open, where what looks like a reference stays text.
class EntityText
{
public:
    bool inSection() const { return m_close != nullptr; }

    void add(uint code)
    {
        m_tail = m_tail.right(8) + (QChar::requiresSurrogates(code) ? QChar(QChar::ReplacementCharacter)
                                                                    : QChar(ushort(code)));
        if (m_close) {
            if (m_tail.endsWith(QLatin1String(m_close)))
                m_close = nullptr;
            return;
        }
        if (m_tail.endsWith(cdata.open))
            m_close = "]]>";
        else if (m_tail.endsWith(comment.open))
            m_close = "-->";
        else if (m_tail.endsWith(instruction.open))
            m_close = "?>";
        else
            return;
        m_tail.clear(); // "<!-->" closes nothing
    }

private:
    QString m_tail;             // the last characters
    const char *m_close = nullptr; // what ends the section that is open
};

// Walks the text once, writing what the parser is to see over what was read.
class Preparation
{
public:
    explicit Preparation(QString *text)
        : m_text(text)
        , m_n(text->size())
        , m_d(text->data())
    {
    }

    void run()
    {
        int out = 0; // never ahead of what is read
        for (int i = 0; i < m_n;) {
            const QChar c = m_d[i];
            if (i >= m_verbatimUntil) {
                if (c == QLatin1Char('&') && decodesReferences() && i + 1 < m_n && m_d[i + 1] == QLatin1Char('#')) {
                    const QStringView text(m_d, m_n);
                    uint code = 0;
                    int length = 0;
                    if (wideReference(text, i, &code, &length)
                        || (inGeneralEntityValue() && !m_entityText.inSection()
                            && referenceFormedInEntityValue(text, i, &code, &length))) {
                        m_entityText.add(code);
                        m_d[out++] = QChar(QChar::highSurrogate(code));
                        m_d[out++] = QChar(QChar::lowSurrogate(code));
                        i += length;
                        continue;
                    }
                    if (pairingSurrogateReference(text, i, out, &length)) {
                        m_entityText.add(0xFFFF);
                        // As a reference: the reader takes U+FFFF written as it is for the end.
                        for (const QChar d : QLatin1String("&#xFFFF;"))
                            m_d[out++] = d;
                        i += length;
                        continue;
                    }
                    if (inGeneralEntityValue() && characterReference(text, i, &code, &length)) {
                        // The character the entity's text holds, for what it forms.
                        m_entityText.add(code);
                        for (const int end = i + length; i < end;)
                            m_d[out++] = m_d[i++];
                        continue;
                    }
                }
                if (inGeneralEntityValue() && c != m_quote)
                    m_entityText.add(c.unicode());
                if (m_quote.isNull())
                    markup(i);
                else if (c == m_quote)
                    m_quote = QChar();
            }
            if (c == QLatin1Char('\r')) {
                m_d[out++] = QLatin1Char('\n');
                i += i + 1 < m_n && m_d[i + 1] == QLatin1Char('\n') ? 2 : 1;
                continue;
            }
            m_d[out++] = m_d[i++];
        }
        m_text->truncate(out);
    }

private:
    // Where the walk is: content (and the rest of the prologue), the document
    // type declaration outside and inside its internal subset, and a markup
    // declaration of that subset.
    enum class Place { Content, DocumentType, Subset, Declaration };

    bool decodesReferences() const
    {
        return m_quote.isNull() ? m_place == Place::Content : m_literalHoldsText;
    }

    // A reference to a surrogate is no character; QXmlSimpleReader reads it as
    // that code unit, so that one of a high and one of a low surrogate next to
    // each other would read as the character they encode. Such a reference at
    // i (never shorter than "&#xFFFF;") is read as U+FFFF, no character either:
    // each is dropped as a lone one.
    bool pairingSurrogateReference(QStringView text, int i, int out, int *length) const
    {
        uint code = 0;
        if (!characterReference(text, i, &code, length) || code < 0xD800 || code > 0xDFFF)
            return false;
        if (code >= 0xDC00)
            return out > 0 && m_d[out - 1].isHighSurrogate();
        uint next = 0;
        int nextLength = 0;
        return characterReference(text, i + *length, &next, &nextLength) && next >= 0xDC00 && next <= 0xDFFF;
    }

    bool inGeneralEntityValue() const
    {
        return !m_quote.isNull() && m_literalHoldsText && m_entity && !m_parameterEntity;
    }

    bool at(int i, QLatin1String word) const { return QStringView(m_d + i, m_n - i).startsWith(word); }

    // Skips a comment, instruction or CDATA section starting at i.
    bool skipsSection(int i, const Section &section)
    {
        if (!at(i, section.open))
            return false;
        const int closing = m_text->indexOf(section.close, i + section.open.size());
        m_verbatimUntil = closing < 0 ? m_n : closing + section.close.size();
        return true;
    }

    // The character at i, outside literals and skipped sections.
    void markup(int i)
    {
        const QChar c = m_d[i];
        switch (m_place) {
        case Place::Content:
            if (c == QLatin1Char('<') && !skipsSection(i, comment) && !skipsSection(i, cdata)
                && !skipsSection(i, instruction) && at(i, QLatin1String("<!DOCTYPE")))
                m_place = Place::DocumentType;
            break;
        case Place::DocumentType:
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                openLiteral(c, false); // its external identifier
            } else if (c == QLatin1Char('[')) {
                m_place = Place::Subset;
            } else if (c == QLatin1Char('>')) {
                m_place = Place::Content;
            }
            break;
        case Place::Subset:
            if (c == QLatin1Char(']')) {
                m_place = Place::DocumentType;
            } else if (c == QLatin1Char('<') && !skipsSection(i, comment) && !skipsSection(i, instruction)
                       && at(i, QLatin1String("<!"))) {
                m_place = Place::Declaration;
                m_entity = at(i, QLatin1String("<!ENTITY"));
                m_notation = at(i, QLatin1String("<!NOTATION"));
                m_words = 0;
                m_parameterEntity = false;
                m_inWord = false;
            }
            break;
        case Place::Declaration:
            declaration(i);
            break;
        }
    }

    void declaration(int i)
    {
        const QChar c = m_d[i];
        if (c == QLatin1Char('>')) {
            m_place = Place::Subset;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // An entity's value follows its name ("<!ENTITY name" or "<!ENTITY % name");
            // after SYSTEM or PUBLIC come identifiers, as in a notation. Default
            // values of attributes are text.
            const bool holdsText = m_entity ? m_words == (m_parameterEntity ? 3 : 2) : !m_notation;
            openLiteral(c, holdsText);
        } else if (isBlank(c)) {
            m_inWord = false;
        } else if (!m_inWord) {
            m_inWord = true;
            ++m_words;
            if (m_words == 2 && c == QLatin1Char('%') && i + 1 < m_n && isBlank(m_d[i + 1]))
                m_parameterEntity = true;
        }
    }

    void openLiteral(QChar quote, bool holdsText)
    {
        m_entityText = EntityText();
        m_quote = quote;
        m_literalHoldsText = holdsText;
        m_inWord = false;
    }

    QString *m_text;
    const int m_n;
    QChar *m_d;
    int m_verbatimUntil = 0; // end of the comment, instruction or CDATA section met last
    Place m_place = Place::Content;
    QChar m_quote; // of the literal being read, null outside one
    EntityText m_entityText; // of the entity value being read
    bool m_literalHoldsText = false;
    // The markup declaration being read: its kind and the words met so far.
    bool m_entity = false;
    bool m_notation = false;
    bool m_parameterEntity = false;
    int m_words = 0;
    bool m_inWord = false;
};

} // namespace

void DomReader::prepare(QString *text)
{
    Preparation(text).run();
}

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
namespace {
// Passes everything on to the handler the reader is given, but fails an element that
// gives an attribute twice, which QXmlSimpleReader takes (the last value counting).
class AttributeCheck : public QXmlContentHandler
{
public:
    void setTarget(QXmlContentHandler *target) { m_target = target; }

    void setDocumentLocator(QXmlLocator *locator) override { m_target->setDocumentLocator(locator); }
    bool startDocument() override { return m_target->startDocument(); }
    bool endDocument() override { return m_target->endDocument(); }
    bool startPrefixMapping(const QString &prefix, const QString &uri) override
    {
        return m_target->startPrefixMapping(prefix, uri);
    }
    bool endPrefixMapping(const QString &prefix) override { return m_target->endPrefixMapping(prefix); }
    bool startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override
    {
        for (int i = 1; i < attributes.count(); ++i) {
            for (int j = 0; j < i; ++j) {
                if (attributes.qName(i) == attributes.qName(j)) {
                    m_error = QStringLiteral("attribute %1 is given twice").arg(attributes.qName(i));
                    return false;
                }
            }
        }
        return m_target->startElement(namespaceURI, localName, qName, attributes);
    }
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override
    {
        return m_target->endElement(namespaceURI, localName, qName);
    }
    bool characters(const QString &text) override { return m_target->characters(text); }
    bool ignorableWhitespace(const QString &text) override { return m_target->ignorableWhitespace(text); }
    bool processingInstruction(const QString &target, const QString &data) override
    {
        return m_target->processingInstruction(target, data);
    }
    bool skippedEntity(const QString &name) override { return m_target->skippedEntity(name); }
    QString errorString() const override { return m_error.isEmpty() ? m_target->errorString() : m_error; }

private:
    QXmlContentHandler *m_target = nullptr;
    QString m_error;
};

// QXmlSimpleReader with its content handler behind the attribute check.
class CheckedReader : public QXmlSimpleReader
{
public:
    void setContentHandler(QXmlContentHandler *handler) override
    {
        m_check.setTarget(handler);
        QXmlSimpleReader::setContentHandler(handler ? &m_check : nullptr);
    }

private:
    AttributeCheck m_check;
};

// Hands the text, mended, to read with the reader that reads it: no namespace
// processing (prefixed names stay as they are written), white space kept, no
// attribute given twice.
template<typename Read>
bool readMended(QString text, Read read)
{
    DomReader::prepare(&text);
    QXmlInputSource source;
    source.setData(text);
    text.clear();
    CheckedReader reader;
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespaces"), false);
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespace-prefixes"), true);
    reader.setFeature(QStringLiteral("http://trolltech.com/xml/features/report-whitespace-only-CharData"), true);
    return read(source, reader);
}
} // namespace

bool DomReader::parse(QString text, QDomDocument *document, QString *message, int *line, int *column)
{
    return readMended(std::move(text), [&](QXmlInputSource &source, QXmlSimpleReader &reader) {
        return document->setContent(&source, &reader, message, line, column);
    });
}
QT_WARNING_POP

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
namespace {
// Notes the order of the attributes of every element that has two or more.
class AttributeOrderHandler : public QXmlDefaultHandler
{
public:
    explicit AttributeOrderHandler(QHash<QPair<int, int>, QStringList> *orders) : m_orders(orders) {}

    void setDocumentLocator(QXmlLocator *locator) override { m_locator = locator; }

    bool startElement(const QString &, const QString &, const QString &, const QXmlAttributes &attributes) override
    {
        if (attributes.count() < 2 || !m_locator)
            return true;
        QStringList names;
        names.reserve(attributes.count());
        for (int i = 0; i < attributes.count(); ++i)
            names.append(attributes.qName(i));
        m_orders->insert({int(m_locator->lineNumber()), int(m_locator->columnNumber())}, names);
        return true;
    }

private:
    QHash<QPair<int, int>, QStringList> *m_orders;
    QXmlLocator *m_locator = nullptr;
};
} // namespace
QT_WARNING_POP

QHash<QPair<int, int>, QStringList> DomReader::attributeOrders(QString text)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    // Read as parse reads, so that the places are those its DOM gives.
    QHash<QPair<int, int>, QStringList> orders;
    AttributeOrderHandler handler(&orders);
    const bool read = readMended(std::move(text), [&handler](QXmlInputSource &source, QXmlSimpleReader &reader) {
        reader.setContentHandler(&handler);
        return reader.parse(&source);
    });
    return read ? orders : QHash<QPair<int, int>, QStringList>();
    QT_WARNING_POP
}
