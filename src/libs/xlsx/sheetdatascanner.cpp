/*
 * Walks the bytes of a sheetData element once and hands its cells to a callback, refusing input
 * outside a narrow XML subset instead of interpreting it. scan() drives the loop: readText()
 * consumes characters up to the next tag, then readStartTag() or readEndTag() consumes the tag,
 * and a stack of open names gives the nesting level that decides what an element means. The
 * helpers share the position m_pos, which only moves forward, and m_attributes, which describes
 * the latest start tag. Cells may already have been reported when scan() fails, so the caller has
 * to discard them.
 */
#include "xlsx/sheetdatascanner.h"

#include "xlsx/cellreference.h"
#include "xlsx/xmltext.h"

#include <cstring>
#include <utility>

namespace QXlsx {

namespace {

// Covers the ASCII name characters only. A name with other letters stops early, and the byte that
// follows makes the scan give up.
bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

// Names point into the XML and have no terminating zero, so the length is compared first and
// memcmp stays inside both texts.
bool SheetDataScanner::Name::operator==(const char *latin1) const
{
    return int(std::strlen(latin1)) == size && std::memcmp(data, latin1, size_t(size)) == 0;
}

bool SheetDataScanner::Name::sameAs(const Name &other) const
{
    return size == other.size && std::memcmp(data, other.data, size_t(size)) == 0;
}

SheetDataScanner::Name SheetDataScanner::Name::localName() const
{
    // For x:row this yields row, still pointing into the same bytes; a name without a colon is
    // returned whole.
    const void *colon = std::memchr(data, ':', size_t(size));
    if (!colon)
        return *this;
    const char *local = static_cast<const char *>(colon) + 1;
    return {local, int(data + size - local)};
}

// Holds a bare pointer into the bytes, so the array must outlive the scanner and stay unmodified
// while it runs.
SheetDataScanner::SheetDataScanner(const QByteArray &xml, const QVector<QByteArray> &prefixes)
    : m_data(xml.constData()), m_size(xml.size()), m_prefixes(prefixes)
{
}

bool SheetDataScanner::nameIsDeclared(const Name &name) const
{
    // Names without a prefix pass at once. For x:row the prefix size is 1 and x has to be among
    // the declared prefixes, while :row, x: and x:y:row are refused. The prefix xml is bound by
    // the XML standard itself and needs no declaration.
    const char *colon = static_cast<const char *>(std::memchr(name.data, ':', size_t(name.size)));
    if (!colon)
        return true;
    const int prefixSize = int(colon - name.data);
    // One colon, with a prefix and a local name around it.
    if (prefixSize == 0 || prefixSize == name.size - 1 || !isNameStart(colon[1])
        || std::memchr(colon + 1, ':', size_t(name.size - prefixSize - 1)))
        return false;
    const Name prefix {name.data, prefixSize};
    if (prefix == "xml")
        return true;
    for (const QByteArray &declared : m_prefixes) {
        if (prefix.sameAs({declared.constData(), declared.size()}))
            return true;
    }
    return false;
}

bool SheetDataScanner::skipSpace()
{
    const qint64 start = m_pos;
    while (m_pos < m_size && isSpace(m_data[m_pos]))
        ++m_pos;
    return m_pos > start;
}

bool SheetDataScanner::readName(Name *name)
{
    const qint64 start = m_pos;
    if (m_pos >= m_size || !isNameStart(m_data[m_pos]))
        return false;
    while (m_pos < m_size && isNameChar(m_data[m_pos]))
        ++m_pos;
    *name = {m_data + start, int(m_pos - start)};
    // Success also promises that a byte follows the name, so callers may look at m_data[m_pos]
    // without running past the end.
    return m_pos < m_size && nameIsDeclared(*name);
}

bool SheetDataScanner::readStartTag(Name *name, bool *selfClosing)
{
    // Expects m_pos on the opening bracket and leaves it just past the closing one. After a
    // failure the position and the attributes are half updated, which does no harm because scan()
    // gives up at once.
    ++m_pos; // '<'
    if (!readName(name) || (name->size >= 5 && std::memcmp(name->data, "xmlns", 5) == 0))
        return false;
    m_attributes.resize(0);
    for (;;) {
        const bool space = skipSpace();
        // Asks for two remaining bytes, so the look at the character after a slash stays inside
        // the data.
        if (m_pos + 1 >= m_size)
            return false;
        if (m_data[m_pos] == '>') {
            ++m_pos;
            *selfClosing = false;
            return true;
        }
        if (m_data[m_pos] == '/') {
            if (m_data[m_pos + 1] != '>')
                return false;
            m_pos += 2;
            *selfClosing = true;
            return true;
        }
        Attribute attribute;
        // XML requires white space before each attribute, so a="1"b="2" is refused here.
        if (!space || !readName(&attribute.name))
            return false;
        // Namespace declarations inside the cells are left to the full reader.
        if (attribute.name.size >= 5 && std::memcmp(attribute.name.data, "xmlns", 5) == 0
            && (attribute.name.size == 5 || attribute.name.data[5] == ':'))
            return false;
        skipSpace();
        if (m_pos >= m_size || m_data[m_pos] != '=')
            return false;
        ++m_pos;
        skipSpace();
        if (m_pos >= m_size || (m_data[m_pos] != '"' && m_data[m_pos] != '\''))
            return false;
        const char quote = m_data[m_pos++];
        const qint64 valueStart = m_pos;
        for (;;) {
            if (m_pos >= m_size)
                return false;
            const uchar c = uchar(m_data[m_pos]);
            if (c == uchar(quote))
                break;
            // Markup, references, non-ASCII and white space that attribute
            // normalisation would change: not read here.
            if (c == '<' || c == '&' || c < 0x20 || c >= 0x80)
                return false;
            ++m_pos;
        }
        attribute.value = m_data + valueStart;
        attribute.valueSize = int(m_pos - valueStart);
        ++m_pos;
        // A repeated attribute is an XML error. Equal local names are also refused as soon as one
        // of them has a prefix: whether a:r and b:r clash depends on their namespaces, which this
        // scanner does not resolve.
        const Name local = attribute.name.localName();
        for (const Attribute &other : qAsConst(m_attributes)) {
            if (other.name.sameAs(attribute.name))
                return false;
            // Two prefixes may name the same namespace.
            const Name otherLocal = other.name.localName();
            if (local.sameAs(otherLocal) && (local.size != attribute.name.size || otherLocal.size != other.name.size))
                return false;
        }
        m_attributes.append(attribute);
    }
}

bool SheetDataScanner::readEndTag(const Name &expected)
{
    // The caller has already seen the bracket and the slash. The name must equal the one that was
    // opened, prefix included, which is how wrong nesting is detected.
    m_pos += 2; // "</"
    Name name;
    if (!readName(&name))
        return false;
    skipSpace();
    if (m_pos >= m_size || m_data[m_pos] != '>')
        return false;
    ++m_pos;
    return name.sameAs(expected);
}

bool SheetDataScanner::readText(QString *text, bool *any)
{
    // Checks the characters even when text is null, so content that is not kept can still fail the
    // scan. The flag any is only ever set here, never cleared; the caller starts it at false.
    while (m_pos < m_size) {
        const uchar c = uchar(m_data[m_pos]);
        if (c == '<')
            return true;
        if (c >= 0x80 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r'))
            return false;
        // XML forbids this sequence in character data.
        if (c == ']' && m_pos + 2 < m_size && m_data[m_pos + 1] == ']' && m_data[m_pos + 2] == '>')
            return false;
        if (c == '&') {
            const char *ref = m_data + m_pos + 1;
            const qint64 left = m_size - m_pos - 1;
            // Looks at no more than 10 bytes for the semicolon, which bounds the search and still
            // leaves room for references of up to 9 characters.
            const void *semicolon = std::memchr(ref, ';', size_t(qMin<qint64>(left, 10)));
            if (!semicolon)
                return false;
            const Name entity {ref, int(static_cast<const char *>(semicolon) - ref)};
            uint code = 0;
            if (entity == "lt") {
                code = '<';
            } else if (entity == "gt") {
                code = '>';
            } else if (entity == "amp") {
                code = '&';
            } else if (entity == "quot") {
                code = '"';
            } else if (entity == "apos") {
                code = '\'';
            } else if (entity.size >= 2 && entity.data[0] == '#') {
                const bool hex = entity.data[1] == 'x';
                const int first = hex ? 2 : 1;
                if (entity.size == first)
                    return false;
                for (int i = first; i < entity.size; ++i) {
                    const char d = entity.data[i];
                    int digit;
                    if (d >= '0' && d <= '9')
                        digit = d - '0';
                    else if (hex && d >= 'a' && d <= 'f')
                        digit = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F')
                        digit = d - 'A' + 10;
                    else
                        return false;
                    // For &#x41; the code goes from 4 to 4 * 16 + 1 = 65, the letter A. Testing
                    // the limit after each digit refuses non-ASCII characters and keeps long digit
                    // strings from overflowing.
                    code = code * (hex ? 16 : 10) + uint(digit);
                    if (code >= 0x80)
                        return false;
                }
                if (code < 0x20 && code != '\t' && code != '\n' && code != '\r')
                    return false;
            } else {
                return false;
            }
            if (text)
                text->append(QChar(code));
            *any = true;
            // Steps over the reference together with its ampersand and semicolon. A carriage
            // return written as a reference is accepted, since line-end normalisation applies only
            // to literal ones.
            m_pos += entity.size + 2;
            continue;
        }
        // Line ends in text would be normalised by an XML reader.
        if (c == '\r' && text)
            return false;
        if (text)
            text->append(QLatin1Char(char(c)));
        *any = true;
        ++m_pos;
    }
    return false; // the data ended inside sheetData
}

const SheetDataScanner::Attribute *SheetDataScanner::attribute(const char *qualifiedName) const
{
    // Compares the qualified name, so x:r is not found as r. The pointer is good until the next
    // start tag is read.
    for (const Attribute &a : m_attributes) {
        if (a.name == qualifiedName)
            return &a;
    }
    return nullptr;
}

void SheetDataScanner::setScratch(QString *scratch, const Attribute *value) const
{
    // A missing attribute and an empty one both give an empty string. Widening byte by byte is
    // correct because readStartTag() lets only ASCII values through.
    const int size = value ? value->valueSize : 0;
    scratch->resize(size);
    QChar *out = scratch->data();
    for (int i = 0; i < size; ++i)
        out[i] = QLatin1Char(value->value[i]);
}

bool SheetDataScanner::scan(qint64 from, const QByteArray &sheetDataName, const CellHandler &onCell)
{
    m_pos = from;
    const Name sheetData {sheetDataName.constData(), sheetDataName.size()};
    // The size of this stack is the level: 1 for a row, 2 for a cell, 3 for its value or inline
    // string, deeper for text runs. Unknown elements are pushed too, so their end tags are matched
    // as well.
    QVector<Name> open; // elements open inside sheetData
    int currentRow = 0;
    int currentColumn = 0;
    bool rowReadable = false;
    bool inCell = false;
    bool inValue = false;
    bool valueHasText = false;
    bool hasValue = false;
    // Inline string: the <is> open, its <t> (all text inside counts) or the
    // phonetic element left out, by level; 0 when none.
    bool inInline = false;
    int textLevel = 0;
    int skippedLevel = 0;
    bool hasInline = false;
    QString inlineText;
    QString inlineCollected;
    int cellRow = 0;
    int cellColumn = 0;
    QString reference;
    QString type;
    QString value;
    QString valueText;

    // Runs for end tags and for self-closing start tags alike. Levels begin at 1, so the value 0
    // in textLevel and skippedLevel matches nothing.
    const auto closeElement = [&](int level) {
        if (level == textLevel) {
            textLevel = 0;
        } else if (level == skippedLevel) {
            skippedLevel = 0;
        } else if (level == 3 && inInline) {
            inInline = false;
            hasInline = true;
            inlineText = XmlText::decodeEscapes(inlineCollected);
        } else if (level == 3 && inValue) {
            inValue = false;
            hasValue = true;
            // A <v> with text replaces the value; an empty one keeps it.
            if (valueHasText)
                std::swap(value, valueText);
        } else if (level == 2 && inCell) {
            inCell = false;
            // The type, value and inline text are views of local strings that the next cell
            // overwrites; the handler must copy what it wants to keep.
            onCell({cellRow, cellColumn, QStringRef(&type), hasValue ? &value : nullptr,
                    hasInline ? &inlineText : nullptr});
        }
    };

    for (;;) {
        // Only text directly inside the value element is taken; at a size of 4 or more the
        // characters belong to an element nested in it.
        const bool collect = inValue && open.size() == 3;
        bool any = false;
        QString *text = collect ? &valueText : (textLevel > 0 ? &inlineCollected : nullptr);
        if (!readText(text, &any))
            return false;
        valueHasText = valueHasText || (collect && any);
        if (m_pos + 1 >= m_size)
            return false;
        const char next = m_data[m_pos + 1];
        if (next == '/') {
            // With nothing open, this end tag has to be that of sheetData, and matching it is the
            // one way to succeed.
            if (open.isEmpty())
                return readEndTag(sheetData);
            if (!readEndTag(open.last()))
                return false;
            const int level = open.size();
            open.removeLast();
            closeElement(level);
            continue;
        }
        if (next == '!' || next == '?')
            return false;
        Name name;
        bool selfClosing = false;
        if (!readStartTag(&name, &selfClosing))
            return false;
        const int level = open.size() + 1;
        const Name local = name.localName();
        if (level == 1) {
            rowReadable = false;
            if (local == "row") {
                const Attribute *r = attribute("r");
                int row = currentRow + 1;
                if (r && r->valueSize > 0) {
                    // Plain digits only; anything else is left to the full reader.
                    if (r->valueSize > 9)
                        return false;
                    // At most 9 digits reach this loop, so the largest result, 999999999, fits an
                    // int.
                    row = 0;
                    for (int i = 0; i < r->valueSize; ++i) {
                        const char d = r->value[i];
                        if (d < '0' || d > '9')
                            return false;
                        row = row * 10 + (d - '0');
                    }
                }
                // A row outside the sheet keeps rowReadable false: its cells are still checked as
                // XML but not reported, and the row counter stays where it was.
                if (row >= 1 && row <= CellReference::maxRow) {
                    currentRow = row;
                    currentColumn = 0;
                    rowReadable = true;
                }
            }
        } else if (level == 2) {
            inCell = false;
            if (rowReadable && local == "c") {
                const Attribute *r = attribute("r");
                // Without a reference the cell follows the last readable one: after B2 comes
                // column 3 of the same row. A bad reference drops the cell and leaves the counter
                // alone.
                int row = currentRow;
                int column = currentColumn + 1;
                setScratch(&reference, r);
                if (reference.isEmpty() || CellReference::parse(QStringRef(&reference), &row, &column)) {
                    currentColumn = column;
                    inCell = true;
                    cellRow = row;
                    cellColumn = column;
                    setScratch(&type, attribute("t"));
                    hasValue = false;
                    hasInline = false;
                    value.resize(0);
                }
            }
        } else if (level == 3 && inCell) {
            if (local == "is") {
                inInline = true;
                inlineCollected.resize(0);
            } else if (local == "v") {
                inValue = true;
                valueHasText = false;
                valueText.resize(0);
            }
        } else if (level > 3 && inInline && textLevel == 0 && skippedLevel == 0) {
            if (local == "t")
                textLevel = level;
            else if (local == "rPh" || local == "phoneticPr")
                skippedLevel = level;
        }
        // A self-closing element never enters the stack, so its closing work is done here; an
        // empty cell is reported this way with neither value nor inline text.
        if (selfClosing)
            closeElement(level);
        else
            open.append(name);
    }
}

} // namespace QXlsx
