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

// A reference "&#...;" at text[at] to a character beyond 16 bits: its code and length.
bool wideReference(QStringView text, int at, uint *code, int *length)
{
    int i = at + 2; // "&#"
    const bool hex = i < text.size() && text.at(i) == QLatin1Char('x');
    if (hex)
        ++i;
    const int digitsFrom = i;
    uint value = 0;
    for (; i < text.size() && value <= 0x10FFFF; ++i) {
        const ushort c = text.at(i).unicode();
        if (c >= '0' && c <= '9')
            value = value * (hex ? 16 : 10) + (c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            value = value * 16 + (c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            value = value * 16 + (c - 'A' + 10);
        else
            break;
    }
    if (i == digitsFrom || i >= text.size() || text.at(i) != QLatin1Char(';') || value < 0x10000 || value > 0x10FFFF)
        return false;
    *code = value;
    *length = i + 1 - at;
    return true;
}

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
                    uint code = 0;
                    int length = 0;
                    if (wideReference(QStringView(m_d, m_n), i, &code, &length)) {
                        m_d[out++] = QChar(QChar::highSurrogate(code));
                        m_d[out++] = QChar(QChar::lowSurrogate(code));
                        i += length;
                        continue;
                    }
                }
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

bool DomReader::parse(QString text, QDomDocument *document, QString *message, int *line, int *column)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    prepare(&text);
    QXmlInputSource source;
    source.setData(text);
    text.clear();
    QXmlSimpleReader reader;
    // No namespace processing: prefixed names stay as they are written.
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespaces"), false);
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespace-prefixes"), true);
    reader.setFeature(QStringLiteral("http://trolltech.com/xml/features/report-whitespace-only-CharData"), true);
    return document->setContent(&source, &reader, message, line, column);
    QT_WARNING_POP
}
