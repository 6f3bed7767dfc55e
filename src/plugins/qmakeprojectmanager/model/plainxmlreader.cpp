/*
 * Pulls elements, attributes and text out of an XML document held in memory, accepting a plain
 * subset of XML and refusing the rest, such as document types, processing instructions and
 * prefixed names. One cursor, m_at, moves forward through the characters while m_open stacks the
 * names of the elements still open. Callers step into children with readNextStartElement(), take
 * or skip each one's content with readElementText() or skipCurrentElement(), and call finish()
 * last. A refusal is final: it ends the reading, and since the reading calls report it much like
 * an ordinary end, finish() is what tells the two apart.
 */
#include "model/plainxmlreader.h"

namespace {

// ASCII only and without the colon, so a prefixed name such as "a:b" or one with accented letters
// gets the document refused.
bool isNameStart(ushort c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(ushort c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// A carriage return counts here because this serves places where no text is kept: inside tags and
// around the root element. In element content plainCharLength() refuses it.
bool isSpace(ushort c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool startsWith(const QChar *at, const QChar *end, QLatin1String text)
{
    // Checked first so that the loop never reads past the end of the document.
    if (end - at < text.size())
        return false;
    for (int i = 0; i < text.size(); ++i) {
        if (at[i] != QLatin1Char(text.at(i)))
            return false;
    }
    return true;
}

// The length of the character at p (2 for a surrogate pair) when it may stand in
// content as it is: tabs and line feeds, no other control character, no carriage
// return (a full parser turns line ends into line feeds), no lone surrogate, no
// U+FFFD (what an undecodable byte became), U+FFFE or U+FFFF. 0 otherwise.
int plainCharLength(const QChar *p, const QChar *end)
{
    const ushort c = p->unicode();
    if (c < 0x20)
        return c == '\t' || c == '\n' ? 1 : 0;
    if (c < 0xD800)
        return 1;
    // The pair D83D DE00 (U+1F600) gives 2; D83D followed by a letter, or as the last unit, gives
    // 0.
    if (c < 0xDC00)
        return p + 1 < end && p[1].isLowSurrogate() ? 2 : 0;
    if (c < 0xE000)
        return 0;
    return c >= 0xFFFD ? 0 : 1;
}

// Codes above 0xFFFF take two UTF-16 units: 0x1F600 is appended as D83D, DE00.
void appendCode(QString *to, uint code)
{
    if (QChar::requiresSurrogates(code)) {
        to->append(QChar(QChar::highSurrogate(code)));
        to->append(QChar(QChar::lowSurrogate(code)));
    } else {
        to->append(QChar(ushort(code)));
    }
}

} // namespace

// Collects an element's text: a view of the document while it is one piece of
// it, else put together.
class PlainXmlReader::Text
{
public:
    // The string belongs to the caller and is written only if the text has to be put together, so
    // it must outlive the view that comes back.
    explicit Text(QString *assembled)
        : m_assembled(assembled)
    {}

    void addPiece(const QChar *start, int length)
    {
        // Empty runs do not count as pieces, so "x" followed by a comment and the end tag is still
        // a single view of the document.
        if (length == 0)
            return;
        // The first piece is only remembered, not copied. A second one forces the copy.
        if (!m_piece && !m_assembling) {
            m_piece = start;
            m_length = length;
            return;
        }
        assemble();
        m_assembled->append(start, length);
    }

    void addCode(uint code)
    {
        // A decoded character does not stand in the document as such, so no view can cover it:
        // "ab&amp;c" becomes a copy of "ab", then "&", then "c".
        assemble();
        appendCode(m_assembled, code);
    }

    // An element without text gives a null view of length 0.
    QStringView view() const { return m_assembling ? QStringView(*m_assembled) : QStringView(m_piece, m_length); }

private:
    void assemble()
    {
        if (m_assembling)
            return;
        // Replaces whatever the caller's string held, so one string can serve several reads,
        // though each reuse may invalidate the view obtained before.
        m_assembling = true;
        *m_assembled = m_piece ? QString(m_piece, m_length) : QString(QLatin1String(""));
    }

    QString *m_assembled;
    const QChar *m_piece = nullptr;
    int m_length = 0;
    bool m_assembling = false;
};

// The three pointers go into the characters of m_document, as do the names and views made from
// them. Members are initialised in declaration order, so m_document has to be declared before
// m_begin, and m_begin before the other two.
PlainXmlReader::PlainXmlReader(const QString &document)
    : m_document(document)
    , m_begin(m_document.constData())
    , m_at(m_begin)
    , m_end(m_begin + m_document.size())
{}

// Returns false so that callers can write "return refuse()". Moving the cursor to the end stops
// the scanning loops, and nothing here clears m_refused again.
bool PlainXmlReader::refuse()
{
    m_refused = true;
    m_at = m_end;
    m_open.clear();
    return false;
}

// True when a child of the current element has been opened. False when the current element has
// ended, its end tag being consumed, or when the document is refused. Text between children is
// checked but dropped.
bool PlainXmlReader::readNextStartElement()
{
    if (m_refused)
        return false;
    // The cursor stands at the beginning only before the first call, since even the shortest root
    // tag moves it.
    if (m_at == m_begin) {
        // The prolog, up to the root element.
        if (!readDeclaration() || !skipMisc())
            return false;
        // A document type or processing instruction fails here, because "!" and "?" cannot start a
        // name.
        if (m_at + 1 >= m_end || *m_at != QLatin1Char('<') || !isNameStart(m_at[1].unicode()))
            return refuse();
        return readStartTag();
    }
    if (m_open.isEmpty())
        return false;
    // An element written as "<a/>" has no end tag to read, so its end is reported by the first
    // call after its start.
    if (m_emptyElement) {
        m_emptyElement = false;
        m_open.removeLast();
        return false;
    }
    return readContent(nullptr) == Content::Start;
}

// Reads through the end of the current element and joins the text of nested elements:
// "<a>x<b>y</b>z</a>" gives "xyz". The view is null after a refusal, but also for an element
// without text.
QStringView PlainXmlReader::readElementText(QString *assembled)
{
    Text text(assembled);
    if (m_refused || m_open.isEmpty())
        return QStringView();
    if (m_emptyElement) {
        m_emptyElement = false;
        m_open.removeLast();
        return text.view();
    }
    int depth = 0;
    for (;;) {
        switch (readContent(&text)) {
        case Content::Start:
            // A nested empty element is closed on the spot and leaves the depth alone, as no end
            // tag will follow for it.
            if (m_emptyElement) {
                m_emptyElement = false;
                m_open.removeLast();
            } else {
                ++depth;
            }
            break;
        case Content::End:
            // At depth 0 the end tag belongs to the element the call started in.
            if (depth == 0)
                return text.view();
            --depth;
            break;
        case Content::Done:
            return QStringView();
        }
    }
}

// Goes through the same reading as text, so skipped content has to meet the same rules.
void PlainXmlReader::skipCurrentElement()
{
    QString assembled;
    readElementText(&assembled);
}

// True only when the root element was opened and closed and nothing but white space and comments
// follows it. A second root or trailing text is refused.
bool PlainXmlReader::finish()
{
    if (m_refused || !m_open.isEmpty() || m_at == m_begin)
        return refuse();
    if (!skipMisc())
        return false;
    return m_at == m_end || refuse();
}

// Advances to the next start or end tag, consuming it, and passes the text on the way to the
// collector, if one is given. Done always means a refusal.
PlainXmlReader::Content PlainXmlReader::readContent(Text *text)
{
    // Start of the text not yet handed over. It has to be flushed before the cursor passes any
    // markup, and reset afterwards, or the markup would end up in the text.
    const QChar *run = m_at;
    const auto flush = [&] {
        if (text)
            text->addPiece(run, int(m_at - run));
    };
    while (m_at < m_end) {
        const ushort c = m_at->unicode();
        if (c == '<') {
            flush();
            if (m_at + 1 < m_end && m_at[1] == QLatin1Char('/')) {
                if (!readEndTag())
                    return Content::Done;
                return Content::End;
            }
            // A comment splits the run but not the text: "a<!--x-->b" gives "ab".
            if (startsWith(m_at, m_end, QLatin1String("<!--"))) {
                if (!readComment())
                    return Content::Done;
            } else if (startsWith(m_at, m_end, QLatin1String("<![CDATA["))) {
                if (!readCData(text))
                    return Content::Done;
            } else if (m_at + 1 < m_end && isNameStart(m_at[1].unicode())) {
                if (!readStartTag())
                    return Content::Done;
                return Content::Start;
            } else {
                refuse();
                return Content::Done;
            }
            run = m_at;
        } else if (c == '&') {
            flush();
            uint code = 0;
            if (!readReference(&code))
                return Content::Done;
            if (text)
                text->addCode(code);
            run = m_at;
        } else if (c == ']' && startsWith(m_at, m_end, QLatin1String("]]>"))) {
            // XML does not allow a bare "]]>" in element text.
            refuse();
            return Content::Done;
        } else {
            const int length = plainCharLength(m_at, m_end);
            if (length == 0) {
                refuse();
                return Content::Done;
            }
            m_at += length;
        }
    }
    refuse(); // the document ends inside an element
    return Content::Done;
}

// The name is a view of the document, not a copy, and the cursor ends just behind it.
bool PlainXmlReader::readName(QStringView *name)
{
    const QChar *start = m_at;
    if (m_at >= m_end || !isNameStart(m_at->unicode()))
        return refuse();
    while (m_at < m_end && isNameChar(m_at->unicode()))
        ++m_at;
    *name = QStringView(start, m_at - start);
    return true;
}

// Expects the cursor on "<". Leaves the name and attributes in m_name and m_attributes, where the
// next start tag replaces them, and pushes the name even for an empty element, whose pending end
// m_emptyElement records.
bool PlainXmlReader::readStartTag()
{
    ++m_at; // '<'
    if (!readName(&m_name))
        return false;
    m_attributes.clear();
    for (;;) {
        // Remembered because attributes need white space between them: a="1"b="2" is refused.
        const bool spaced = skipSpace();
        if (m_at >= m_end)
            return refuse();
        if (*m_at == QLatin1Char('>')) {
            ++m_at;
            m_emptyElement = false;
            m_open.append(m_name);
            return true;
        }
        if (startsWith(m_at, m_end, QLatin1String("/>"))) {
            m_at += 2;
            m_emptyElement = true;
            m_open.append(m_name);
            return true;
        }
        QStringView attributeName;
        if (!spaced || !readName(&attributeName))
            return refuse();
        skipSpace();
        if (m_at >= m_end || *m_at != QLatin1Char('='))
            return refuse();
        ++m_at;
        skipSpace();
        QString value;
        if (!readAttributeValue(&value))
            return false;
        // By name: an empty value is a null string, which hasAttribute() takes for none.
        for (const QXmlStreamAttribute &given : qAsConst(m_attributes)) {
            if (QStringView(given.qualifiedName()) == attributeName)
                return refuse();
        }
        // Keeps an attribute written as a="" present, with an empty value.
        if (value.isNull())
            value = QLatin1String("");
        m_attributes.append(attributeName.toString(), value);
    }
}

bool PlainXmlReader::readEndTag()
{
    m_at += 2; // "</"
    QStringView name;
    if (!readName(&name))
        return false;
    skipSpace();
    // Only the innermost open element may end, so "<a><b></a>" is refused.
    if (m_at >= m_end || *m_at != QLatin1Char('>') || m_open.isEmpty() || m_open.last() != name)
        return refuse();
    ++m_at;
    m_open.removeLast();
    return true;
}

// Appends to the given string, so callers pass an empty one. Either quote may enclose the value,
// and the other kind may then stand inside it.
bool PlainXmlReader::readAttributeValue(QString *value)
{
    if (m_at >= m_end || (*m_at != QLatin1Char('"') && *m_at != QLatin1Char('\'')))
        return refuse();
    const QChar quote = *m_at++;
    const QChar *run = m_at;
    while (m_at < m_end && *m_at != quote) {
        const ushort c = m_at->unicode();
        if (c == '<' || c < 0x20) // white space other than blanks would be normalised
            return refuse();
        if (c == '&') {
            value->append(run, int(m_at - run));
            uint code = 0;
            if (!readReference(&code))
                return false;
            appendCode(value, code);
            run = m_at;
            continue;
        }
        const int length = plainCharLength(m_at, m_end);
        if (length == 0)
            return refuse();
        m_at += length;
    }
    if (m_at >= m_end)
        return refuse();
    value->append(run, int(m_at - run));
    ++m_at;
    return true;
}

// Expects the cursor on "&" and leaves it behind the semicolon, with one character decoded.
bool PlainXmlReader::readReference(uint *code)
{
    ++m_at; // '&'
    const QChar *semicolon = m_at;
    // The longest form accepted below, "#x" with 8 digits, has 10 characters, so the bound loses
    // nothing and keeps a stray "&" from scanning the rest of the document.
    while (semicolon < m_end && semicolon - m_at < 12 && *semicolon != QLatin1Char(';'))
        ++semicolon;
    if (semicolon >= m_end || *semicolon != QLatin1Char(';'))
        return refuse();
    const QStringView name(m_at, semicolon - m_at);
    m_at = semicolon + 1;
    // The five entities XML defines itself. Others would need a document type, so they are
    // refused.
    static const struct
    {
        const char *name;
        char character;
    } predefined[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    for (const auto &entity : predefined) {
        if (name == QLatin1String(entity.name)) {
            *code = uint(uchar(entity.character));
            return true;
        }
    }
    if (name.size() < 2 || name.at(0) != QLatin1Char('#'))
        return refuse();
    // Only a lower-case x marks hexadecimal; "&#X41;" fails at its first digit.
    const bool hex = name.at(1) == QLatin1Char('x');
    const QStringView digits = name.mid(hex ? 2 : 1);
    // Eight digits reach at most FFFFFFFF, so the value cannot overflow 32 bits.
    if (digits.isEmpty() || digits.size() > 8)
        return refuse();
    uint value = 0;
    for (const QChar digit : digits) {
        const ushort d = digit.unicode();
        uint v;
        if (d >= '0' && d <= '9')
            v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
            v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
            v = d - 'A' + 10;
        else
            return refuse();
        // For "&#x41;" the value goes 4, then 4 * 16 + 1 = 65, the letter A.
        value = value * (hex ? 16 : 10) + v;
    }
    // Only characters XML allows (a referenced carriage return stays one); the
    // control characters that a full parser takes are left to it.
    const bool plain = (value >= 0x20 && value < 0xD800) || value == '\t' || value == '\n' || value == '\r'
                       || (value >= 0xE000 && value < 0xFFFE) || (value >= 0x10000 && value <= 0x10FFFF);
    if (!plain)
        return refuse();
    *code = value;
    return true;
}

bool PlainXmlReader::readComment()
{
    m_at += 4; // "<!--"
    while (m_at < m_end) {
        // Two hyphens may appear only as part of the closing "-->", so a comment ending in "--->"
        // is refused too.
        if (*m_at == QLatin1Char('-') && m_at + 1 < m_end && m_at[1] == QLatin1Char('-')) {
            if (m_at + 2 >= m_end || m_at[2] != QLatin1Char('>'))
                return refuse();
            m_at += 3;
            return true;
        }
        const int length = plainCharLength(m_at, m_end);
        if (length == 0)
            return refuse();
        m_at += length;
    }
    return refuse();
}

// Content is taken as it stands: "&amp;" stays five characters and "<" opens nothing.
bool PlainXmlReader::readCData(Text *text)
{
    m_at += 9; // "<![CDATA["
    const QChar *start = m_at;
    while (m_at < m_end) {
        if (startsWith(m_at, m_end, QLatin1String("]]>"))) {
            if (text)
                text->addPiece(start, int(m_at - start));
            m_at += 3;
            return true;
        }
        const int length = plainCharLength(m_at, m_end);
        if (length == 0)
            return refuse();
        m_at += length;
    }
    return refuse();
}

// <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, the last two optional.
bool PlainXmlReader::readDeclaration()
{
    // The declaration is optional. A longer target such as "<?xml-stylesheet" fails below for want
    // of white space.
    if (!startsWith(m_at, m_end, QLatin1String("<?xml")))
        return true;
    m_at += 5;
    // False means either that the name is absent, with the cursor put back before the white space,
    // or that the document was refused. That is why m_refused is checked after the optional ones.
    const auto pseudoAttribute = [this](QLatin1String name, QString *value) {
        const QChar *start = m_at;
        if (!skipSpace() || !startsWith(m_at, m_end, name)) {
            m_at = start;
            return false;
        }
        m_at += name.size();
        skipSpace();
        if (m_at >= m_end || *m_at != QLatin1Char('='))
            return refuse();
        ++m_at;
        skipSpace();
        return readAttributeValue(value);
    };
    QString version;
    // The version is required and comes first. The other two are tried in a fixed order, so
    // standalone before encoding leaves the encoding unread and fails at "?>".
    if (!pseudoAttribute(QLatin1String("version"), &version) || version != QLatin1String("1.0"))
        return refuse();
    QString encoding;
    if (pseudoAttribute(QLatin1String("encoding"), &encoding)) {
        if (encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
            return refuse();
    }
    QString standalone;
    if (pseudoAttribute(QLatin1String("standalone"), &standalone)) {
        if (standalone != QLatin1String("yes") && standalone != QLatin1String("no"))
            return refuse();
    }
    if (m_refused)
        return false;
    skipSpace();
    if (!startsWith(m_at, m_end, QLatin1String("?>")))
        return refuse();
    m_at += 2;
    return true;
}

// White space and comments before and after the root element.
bool PlainXmlReader::skipMisc()
{
    for (;;) {
        skipSpace();
        if (!startsWith(m_at, m_end, QLatin1String("<!--")))
            return !m_refused;
        if (!readComment())
            return false;
    }
}

// Tells whether anything was skipped, for the callers that require white space at that place.
bool PlainXmlReader::skipSpace()
{
    const QChar *start = m_at;
    while (m_at < m_end && isSpace(m_at->unicode()))
        ++m_at;
    return m_at > start;
}
