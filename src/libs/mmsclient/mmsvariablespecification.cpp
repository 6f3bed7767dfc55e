/*
 * Models the type of an MMS variable as a tree and converts it to and from BER. A structure keeps
 * its components as children, while an array keeps one child for its element type and the element
 * count in the size field; basic types use that field for their own size. A component's name is
 * stored in the child itself, so decode sets it after reading the child's type and encode writes
 * it from there. decode and encode mirror each other and recurse through nested types.
 */
#include "mmsclient/mmsvariablespecification.h"

#include "mmsclient/berreader.h"
#include "mmsclient/berwriter.h"

namespace {

// Reads an Integer32 or Unsigned8 size field.
bool readSize(const BerElement &e, int *size)
{
    // The lower bound is -2147483647, so a size can be negated without overflow. Negative sizes
    // pass, since MMS uses them for strings of variable length; a caller that needs a count must
    // check the sign itself.
    qint64 value = 0;
    if (!BerReader::toInteger(e, &value) || value < -2147483647LL || value > 2147483647LL)
        return false;
    *size = int(value);
    return true;
}

} // namespace

// The size is stored as given, without a check against the type.
MmsVariableSpecification MmsVariableSpecification::basic(MmsType type, int size)
{
    MmsVariableSpecification s;
    s.m_type = type;
    s.m_size = size;
    return s;
}

MmsVariableSpecification MmsVariableSpecification::floatingPoint(bool doublePrecision)
{
    // A float is identified by its exponent width, 11 bits for double and 8 for single precision;
    // encode derives the format width from it.
    return basic(MMS_FLOAT, doublePrecision ? 11 : 8);
}

// Components need their names set beforehand with setName, as child and encode read them from
// there. The size field stays 0.
MmsVariableSpecification MmsVariableSpecification::structure(const std::vector<MmsVariableSpecification> &components)
{
    MmsVariableSpecification s;
    s.m_type = MMS_STRUCTURE;
    s.m_children = components;
    return s;
}

MmsVariableSpecification MmsVariableSpecification::array(int elementCount, const MmsVariableSpecification &elementType)
{
    MmsVariableSpecification s;
    s.m_type = MMS_ARRAY;
    s.m_size = elementCount;
    // One child stands for all elements: an array of 100 has size 100 and a single child.
    s.m_children.push_back(elementType);
    return s;
}

int MmsVariableSpecification::getSize() const
{
    return m_type == MMS_STRUCTURE ? int(m_children.size()) : m_size;
}

// The pointer refers into this object's children and is valid only while they exist unchanged. An
// array gives null here; its child is reached through elementType.
const MmsVariableSpecification *MmsVariableSpecification::getChildSpecificationByIndex(int index) const
{
    if (m_type != MMS_STRUCTURE || index < 0 || index >= int(m_children.size()))
        return nullptr;
    return &m_children[size_t(index)];
}

const MmsVariableSpecification *MmsVariableSpecification::child(const QString &name) const
{
    if (m_type != MMS_STRUCTURE)
        return nullptr;
    // Exact, case-sensitive match among the direct components; with duplicate names the first one
    // wins.
    for (const MmsVariableSpecification &c : m_children)
        if (c.m_name == name)
            return &c;
    return nullptr;
}

const MmsVariableSpecification *MmsVariableSpecification::elementType() const
{
    return m_type == MMS_ARRAY && !m_children.empty() ? &m_children.front() : nullptr;
}

// Needs the reader that produced the element, to enter nested contents. On failure *spec is left
// untouched; on success it is replaced whole, including its name, which comes out empty at the top
// level.
bool MmsVariableSpecification::decode(const BerElement &e, BerReader &parent, MmsVariableSpecification *spec)
{
    MmsVariableSpecification s;
    switch (e.identifier) {
    case 0xA1: { // array
        s.m_type = MMS_ARRAY;
        BerReader fields = parent.enter(e);
        BerElement f;
        bool haveElement = false;
        bool haveCount = false;
        // Fields may come in either order, and unknown ones are skipped.
        while (fields.next(&f)) {
            if (f.is(0x81)) {
                // A count of zero is allowed, a negative one is not, although readSize would let
                // it through.
                haveCount = readSize(f, &s.m_size) && s.m_size >= 0;
                if (!haveCount)
                    return false;
            } else if (f.is(0xA2)) {
                // The element type is wrapped in this field, so it takes one more level of reading
                // to reach the type's own tag.
                BerReader inner = fields.enter(f);
                BerElement type;
                MmsVariableSpecification element;
                if (!inner.next(&type) || !decode(type, inner, &element))
                    return false;
                s.m_children.push_back(element);
                haveElement = true;
            }
        }
        // Both the count and the element type are required, so a decoded array has a child for
        // elementType to return.
        if (fields.hasError() || !haveElement || !haveCount)
            return false;
        break;
    }
    case 0xA2: { // structure
        s.m_type = MMS_STRUCTURE;
        BerReader fields = parent.enter(e);
        BerElement f;
        while (fields.next(&f)) {
            if (!f.is(0xA1))
                continue; // packed and anything unknown
            BerReader list = fields.enter(f);
            BerElement component;
            while (list.next(&component)) {
                if (!component.is(0x30))
                    return false;
                BerReader parts = list.enter(component);
                BerElement part;
                QString name;
                bool haveType = false;
                MmsVariableSpecification type;
                // A component must have a type, but its name is optional and stays empty when
                // absent.
                while (parts.next(&part)) {
                    if (part.is(0x80)) {
                        name = QString::fromLatin1(part.bytes());
                    } else if (part.is(0xA1)) {
                        BerReader inner = parts.enter(part);
                        BerElement t;
                        if (!inner.next(&t) || !decode(t, inner, &type))
                            return false;
                        haveType = true;
                    }
                }
                if (parts.hasError() || !haveType)
                    return false;
                // Must follow the loop: decode overwrites the whole type, so a name set earlier
                // would be lost.
                type.m_name = name;
                s.m_children.push_back(type);
            }
            if (list.hasError())
                return false;
        }
        if (fields.hasError())
            return false;
        break;
    }
    case 0x83: s.m_type = MMS_BOOLEAN; break;
    // For the sized basic types the element's contents are the size itself, with no nested fields.
    case 0x84: s.m_type = MMS_BIT_STRING; if (!readSize(e, &s.m_size)) return false; break;
    case 0x85: s.m_type = MMS_INTEGER; if (!readSize(e, &s.m_size)) return false; break;
    case 0x86: s.m_type = MMS_UNSIGNED; if (!readSize(e, &s.m_size)) return false; break;
    case 0xA7: { // floating point: format width, exponent width
        s.m_type = MMS_FLOAT;
        BerReader fields = parent.enter(e);
        BerElement width;
        BerElement exponent;
        int formatWidth = 0;
        // The format width must be present and readable but is not kept; the exponent width alone
        // becomes the size.
        if (!fields.next(&width) || !fields.next(&exponent) || !readSize(width, &formatWidth)
            || !readSize(exponent, &s.m_size))
            return false;
        break;
    }
    case 0x89: s.m_type = MMS_OCTET_STRING; if (!readSize(e, &s.m_size)) return false; break;
    case 0x8A: s.m_type = MMS_VISIBLE_STRING; if (!readSize(e, &s.m_size)) return false; break;
    case 0x8B: s.m_type = MMS_GENERALIZED_TIME; break;
    case 0x8C: s.m_type = MMS_BINARY_TIME; break;
    case 0x8D: s.m_type = MMS_BCD; if (!readSize(e, &s.m_size)) return false; break;
    case 0x8F: s.m_type = MMS_OBJ_ID; break;
    case 0x90: s.m_type = MMS_STRING; if (!readSize(e, &s.m_size)) return false; break;
    case 0x91: s.m_type = MMS_UTC_TIME; break;
    default:
        return false; // a type name, or a tag MMS does not define
    }
    *spec = s;
    return true;
}

QByteArray MmsVariableSpecification::encode() const
{
    switch (m_type) {
    case MMS_ARRAY: {
        // The count goes first and the wrapped element type second; an array without a child is
        // written with the count alone.
        QByteArray fields = BerWriter::integer(0x81, m_size);
        if (const MmsVariableSpecification *element = elementType())
            fields.append(BerWriter::element(0xA2, element->encode()));
        return BerWriter::element(0xA1, fields);
    }
    case MMS_STRUCTURE: {
        QByteArray list;
        for (const MmsVariableSpecification &c : m_children) {
            // Nesting from the outside in is 0xA2, 0xA1, then one 0x30 per component with the name
            // under 0x80 and the type under 0xA1. An empty name is still written.
            QByteArray component = BerWriter::string(0x80, c.m_name.toLatin1());
            component.append(BerWriter::element(0xA1, c.encode()));
            list.append(BerWriter::element(0x30, component));
        }
        return BerWriter::element(0xA2, BerWriter::element(0xA1, list));
    }
    case MMS_BOOLEAN: return BerWriter::null(0x83);
    case MMS_BIT_STRING: return BerWriter::integer(0x84, m_size);
    case MMS_INTEGER: return BerWriter::integer(0x85, m_size);
    case MMS_UNSIGNED: return BerWriter::integer(0x86, m_size);
    case MMS_FLOAT: {
        // An exponent width of 11 gives format width 64; other sizes give 32.
        QByteArray fields = BerWriter::integer(0x02, m_size == 11 ? 64 : 32);
        fields.append(BerWriter::integer(0x02, m_size));
        return BerWriter::element(0xA7, fields);
    }
    case MMS_OCTET_STRING: return BerWriter::integer(0x89, m_size);
    case MMS_VISIBLE_STRING: return BerWriter::integer(0x8A, m_size);
    case MMS_GENERALIZED_TIME: return BerWriter::null(0x8B);
    // This type carries a flag in place of a size. decode does not keep it, so false is written
    // whatever was read.
    case MMS_BINARY_TIME: return BerWriter::boolean(0x8C, false);
    case MMS_BCD: return BerWriter::integer(0x8D, m_size);
    case MMS_OBJ_ID: return BerWriter::null(0x8F);
    case MMS_STRING: return BerWriter::integer(0x90, m_size);
    case MMS_UTC_TIME: return BerWriter::null(0x91);
    case MMS_DATA_ACCESS_ERROR: break;
    }
    // Reached for an access error, which is no variable type, and gives empty contents.
    return QByteArray();
}

bool MmsVariableSpecification::operator==(const MmsVariableSpecification &o) const
{
    // Names count too: structures with the same types but different component names or order are
    // unequal.
    return m_type == o.m_type && m_name == o.m_name && m_size == o.m_size && m_children == o.m_children;
}
