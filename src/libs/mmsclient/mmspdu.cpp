/*
 * Builds and reads MMS PDUs in BER for both the client and the server end. The builders for a
 * single service return just the service element; confirmedRequest() or confirmedResponse() then
 * adds the invoke ID and the PDU tag around it. Incoming bytes go first to decode(), which finds
 * the PDU kind and cuts out the service number and its undecoded contents; the decoder for that
 * service then reads those contents from the Message. Service decoders write their outputs as they
 * go, so the outputs count only when the call returned true. No state is kept between calls.
 */
#include "mmsclient/mmspdu.h"

#include "mmsclient/berreader.h"
#include "mmsclient/berwriter.h"

namespace {

// Depth at which a service element's contents start (PDU, service element).
constexpr int kServiceDepth = 2;

// Encodes an MMS Identifier as a VisibleString (0x1A). The text goes through Latin-1, so
// characters outside that set do not survive the round trip.
QByteArray identifier(const QString &text)
{
    return BerWriter::string(0x1A, text.toLatin1());
}

// ObjectName CHOICE.
QByteArray objectName(const MmsObjectName &name)
{
    // The empty domain is what marks a VMD-wide name: it becomes a bare [0] string, while a name
    // with a domain becomes [1] holding domain and item, in that order.
    if (name.domain.isEmpty())
        return BerWriter::string(0x80, name.item.toLatin1());
    QByteArray both = identifier(name.domain);
    both.append(identifier(name.item));
    return BerWriter::element(0xA1, both);
}

// Reverse of objectName(). The parent must be the reader that delivered e, since the contents are
// entered through it.
bool readObjectName(const BerElement &e, BerReader &parent, MmsObjectName *name)
{
    // An association-specific name [2] is folded into the same form as a VMD-wide one [0], so
    // encoding the result again yields [0]. Clearing the domain matters when the caller reuses a
    // name object.
    if (e.is(0x80) || e.is(0x82)) {
        name->domain.clear();
        name->item = QString::fromLatin1(e.bytes());
        return true;
    }
    if (!e.is(0xA1))
        return false;
    BerReader parts = parent.enter(e);
    BerElement domain;
    BerElement item;
    if (!parts.next(&domain) || !parts.next(&item) || !domain.is(0x1A) || !item.is(0x1A))
        return false;
    name->domain = QString::fromLatin1(domain.bytes());
    name->item = QString::fromLatin1(item.bytes());
    return true;
}

// The reader gets a pointer into m.serviceContents, so the message must stay alive and unchanged
// while the reader is in use. The starting depth accounts for the two levels decode() has already
// removed.
BerReader serviceReader(const MmsPdu::Message &m)
{
    return BerReader(reinterpret_cast<const uchar *>(m.serviceContents.constData()), m.serviceContents.size(),
                     kServiceDepth);
}

QByteArray servicesSupported()
{
    // getNameList (1), read (4), getVariableAccessAttributes (6),
    // getNamedVariableListAttributes (12) of the 85 service bits.
    QByteArray bits(11, char(0));
    // BIT STRING bits count from the most significant end: 0x4A is 0100 1010, which sets bits 1, 4
    // and 6.
    bits[0] = char(0x4A);
    // Bit 12 is bit 4 of the second octet (12 - 8), and 0x80 >> 4 is 0x08.
    bits[1] = char(0x08);
    return bits;
}

// Request and response share this layout and differ only in the outer tag. The PDU size goes into
// field [0], the one decode() reads back into pduSize.
QByteArray initiate(quint8 tag, int pduSize)
{
    QByteArray detail = BerWriter::integer(0x80, 1);
    // The bit count is passed separately because the octets hold more: 11 bits in two octets leave
    // 5 unused, and the 85 service bits below leave 3 of 88 unused.
    detail.append(BerWriter::bitString(0x81, QByteArray::fromHex("F100"), 11));
    detail.append(BerWriter::bitString(0x82, servicesSupported(), 85));
    QByteArray fields = BerWriter::integer(0x80, pduSize);
    fields.append(BerWriter::integer(0x81, 5));
    fields.append(BerWriter::integer(0x82, 5));
    fields.append(BerWriter::integer(0x83, 10));
    fields.append(BerWriter::element(0xA4, detail));
    return BerWriter::element(tag, fields);
}

bool readUnsigned32(const BerElement &e, quint32 *value)
{
    // Read at 64 bits first so that a too large number is refused rather than wrapped: 0x100000000
    // would otherwise turn into 0. On failure the caller's value is left alone.
    quint64 v = 0;
    if (!BerReader::toUnsigned(e, &v) || v > 0xFFFFFFFFu)
        return false;
    *value = quint32(v);
    return true;
}

// AlternateAccess contents for the steps: one unnamed selection, which selects
// the first step and, when more follow, the rest of them inside it.
QByteArray alternateAccess(const QList<MmsAccessStep> &steps)
{
    // The list must not be empty. Callers check that before the first call, and the recursion
    // stops at one step, so it never passes an empty rest.
    const MmsAccessStep &first = steps.first();
    if (steps.size() == 1) // selectAccess: component [1], index [2]
        return first.isIndex ? BerWriter::unsignedInteger(0x82, first.index)
                             : BerWriter::string(0x81, first.component.toLatin1());
    // selectAlternateAccess [0] { component [0] or index [1], AlternateAccess }
    QByteArray selection = first.isIndex ? BerWriter::unsignedInteger(0x81, first.index)
                                         : BerWriter::string(0x80, first.component.toLatin1());
    // The same kind of step has a different tag by position, because the last one uses the
    // selectAccess tags. Component "a" followed by index 3 gives A0 { 80 "a", 30 { 82 03 } },
    // whereas component "a" alone gives 81 "a".
    selection.append(BerWriter::element(0x30, alternateAccess(steps.mid(1))));
    return BerWriter::element(0xA0, selection);
}

// One entry of a list of variables: the name and, when it selects a part, its
// alternate access [5].
QByteArray variableEntry(const MmsObjectName &name)
{
    QByteArray fields = BerWriter::element(0xA0, objectName(name));
    // The field is left out for a whole variable, since an alternate access needs at least one
    // step.
    if (!name.alternateAccess.isEmpty())
        fields.append(BerWriter::element(0xA5, alternateAccess(name.alternateAccess)));
    return BerWriter::element(0x30, fields);
}

// The caller supplies the tags because 0x81 means a component in the last step but an index in the
// steps before it. The step may be partly changed when the result is false.
bool readAccessStep(const BerElement &e, quint8 componentTag, quint8 indexTag, MmsAccessStep *step)
{
    if (e.is(componentTag)) {
        step->isIndex = false;
        step->component = QString::fromLatin1(e.bytes());
        // An empty component name selects nothing and is refused.
        return !step->component.isEmpty();
    }
    step->isIndex = true;
    // Index ranges, all elements and named selections name no single element.
    return e.is(indexTag) && readUnsigned32(e, &step->index);
}

// The steps of an AlternateAccess whose contents the reader walks: exactly one
// unnamed selection at each level.
bool readAlternateAccess(BerReader access, QList<MmsAccessStep> *steps)
{
    BerElement selection;
    if (!access.next(&selection))
        return false;
    MmsAccessStep step;
    // Anything but [0] has to be the last step, so it is read with the selectAccess tags and ends
    // the recursion.
    if (!selection.is(0xA0)) {
        if (!readAccessStep(selection, 0x81, 0x82, &step))
            return false;
        steps->append(step);
        // A second selection beside this one would name more than one element, which a single list
        // of steps cannot express.
        return access.atEnd() && !access.hasError();
    }
    BerReader parts = access.enter(selection);
    BerElement first;
    BerElement rest;
    // An intermediate step is exactly two elements: the selector and a SEQUENCE with the remaining
    // access. A missing or additional element makes the whole access invalid.
    if (!parts.next(&first) || !readAccessStep(first, 0x80, 0x81, &step) || !parts.next(&rest) || !rest.is(0x30)
        || !parts.atEnd())
        return false;
    // Appending before the recursion keeps the steps in order from the outermost to the innermost.
    steps->append(step);
    return readAlternateAccess(parts.enter(rest), steps) && access.atEnd() && !access.hasError();
}

// One entry of a list of variables: SEQUENCE { name [0], alternate access [5] OPTIONAL }.
bool readVariableEntry(const BerElement &entry, BerReader &list, MmsObjectName *name)
{
    if (!entry.is(0x30))
        return false;
    BerReader parts = list.enter(entry);
    BerElement spec;
    // Only variables given by name are accepted; other forms of variable specification have no
    // place in MmsObjectName.
    if (!parts.next(&spec) || !spec.is(0xA0))
        return false;
    BerReader inner = parts.enter(spec);
    BerElement nameElement;
    if (!inner.next(&nameElement) || !readObjectName(nameElement, inner, name))
        return false;
    // readAlternateAccess() appends, so old steps have to go first. An entry without alternate
    // access thus ends with an empty list, meaning the whole variable.
    name->alternateAccess.clear();
    BerElement access;
    if (parts.next(&access))
        return access.is(0xA5) && readAlternateAccess(parts.enter(access), &name->alternateAccess) && parts.atEnd();
    // next() returns false both at the end and on malformed data; only hasError() tells a missing
    // optional field from a broken one.
    return !parts.hasError();
}

} // namespace

// ---- client side ----

QByteArray MmsPdu::initiateRequest(int maxPduSize)
{
    return initiate(0xA8, maxPduSize);
}

QByteArray MmsPdu::concludeRequest()
{
    return BerWriter::null(0x8B);
}

// The service must be a complete element as returned by the request builders, because it is
// appended unchanged. The invoke ID is a plain INTEGER (0x02) here, unlike the [0] used in errors
// and rejects.
QByteArray MmsPdu::confirmedRequest(quint32 invokeId, const QByteArray &service)
{
    QByteArray fields = BerWriter::unsignedInteger(0x02, invokeId);
    fields.append(service);
    return BerWriter::element(0xA0, fields);
}

QByteArray MmsPdu::getNameListRequest(int objectClass, const QString &domain, const QString &continueAfter)
{
    QByteArray fields = BerWriter::element(0xA0, BerWriter::integer(0x80, objectClass));
    // An empty domain asks for the VMD scope, encoded as an empty [0]; otherwise the names of that
    // domain are listed.
    const QByteArray scope = domain.isEmpty() ? BerWriter::null(0x80) : BerWriter::string(0x81, domain.toLatin1());
    fields.append(BerWriter::element(0xA1, scope));
    // For the next part of a long list, pass the last name already received. Empty means start
    // from the beginning, and the field is then omitted.
    if (!continueAfter.isEmpty())
        fields.append(BerWriter::string(0x82, continueAfter.toLatin1()));
    return BerWriter::element(0xA1, fields);
}

QByteArray MmsPdu::readRequest(const MmsObjectName &name)
{
    // The single variable is still sent as a list of one entry: A1 { A0 { 30 { name, optional
    // access } } }. This is why the response holds a list of results too.
    const QByteArray access = BerWriter::element(0xA1, BerWriter::element(0xA0, variableEntry(name)));
    return BerWriter::element(0xA4, access);
}

// Only domain and item are sent; any alternate access in the name plays no part in this request.
QByteArray MmsPdu::getVariableAccessAttributesRequest(const MmsObjectName &name)
{
    return BerWriter::element(0xA6, BerWriter::element(0xA0, objectName(name)));
}

QByteArray MmsPdu::getNamedVariableListAttributesRequest(const MmsObjectName &name)
{
    // The name is the direct content of the service element here, without the [0] wrapper that
    // getVariableAccessAttributes uses. decodeObjectNameRequest() relies on the same difference.
    return BerWriter::element(0xAC, objectName(name));
}

bool MmsPdu::decodeGetNameListResponse(const Message &m, QStringList *names, bool *moreFollows)
{
    if (m.service != GetNameList)
        return false;
    BerReader fields = serviceReader(m);
    BerElement e;
    // Tells an empty list, which is a valid answer, from a response that has no list at all, which
    // is an error.
    bool haveList = false;
    *moreFollows = true; // the default
    names->clear();
    while (fields.next(&e)) {
        if (e.is(0xA0)) {
            BerReader list = fields.enter(e);
            BerElement name;
            while (list.next(&name)) {
                if (!name.is(0x1A))
                    return false;
                names->append(QString::fromLatin1(name.bytes()));
            }
            if (list.hasError())
                return false;
            haveList = true;
        } else if (e.is(0x81)) {
            if (!BerReader::toBoolean(e, moreFollows))
                return false;
        }
    }
    // The loop also ends on malformed data, so the error state has to be checked after it.
    return haveList && !fields.hasError();
}

bool MmsPdu::decodeReadResponse(const Message &m, std::vector<MmsValue> *results)
{
    if (m.service != Read)
        return false;
    BerReader fields = serviceReader(m);
    BerElement e;
    bool haveList = false;
    results->clear();
    while (fields.next(&e)) {
        if (!e.is(0xA1))
            continue; // the variable access specification, when sent back
        BerReader list = fields.enter(e);
        BerElement item;
        while (list.next(&item)) {
            MmsValue value;
            if (!MmsValue::decode(item, list, &value, true))
                return false;
            // Results carry no names. They stay in the order received, and the caller matches them
            // to the requested variables by position.
            results->push_back(value);
        }
        if (list.hasError())
            return false;
        haveList = true;
    }
    return haveList && !fields.hasError();
}

bool MmsPdu::decodeGetVariableAccessAttributesResponse(const Message &m, MmsVariableSpecification *spec)
{
    if (m.service != GetVariableAccessAttributes)
        return false;
    BerReader fields = serviceReader(m);
    BerElement e;
    while (fields.next(&e)) {
        if (!e.is(0xA2))
            continue; // mmsDeletable, address
        BerReader inner = fields.enter(e);
        BerElement type;
        // The type description sits inside an explicit [2], hence the extra reader. The function
        // returns here, so elements after the type are not examined.
        return inner.next(&type) && MmsVariableSpecification::decode(type, inner, spec);
    }
    return false;
}

bool MmsPdu::decodeGetNamedVariableListAttributesResponse(const Message &m, bool *deletable,
                                                          QList<MmsObjectName> *variables)
{
    if (m.service != GetNamedVariableListAttributes)
        return false;
    BerReader fields = serviceReader(m);
    BerElement e;
    bool haveList = false;
    *deletable = false;
    variables->clear();
    while (fields.next(&e)) {
        if (e.is(0x80)) {
            if (!BerReader::toBoolean(e, deletable))
                return false;
        } else if (e.is(0xA1)) {
            BerReader list = fields.enter(e);
            BerElement entry;
            while (list.next(&entry)) {
                // A fresh object for each entry keeps the domain or steps of one variable from
                // leaking into the next.
                MmsObjectName object;
                if (!readVariableEntry(entry, list, &object))
                    return false;
                variables->append(object);
            }
            if (list.hasError())
                return false;
            haveList = true;
        }
    }
    return haveList && !fields.hasError();
}

// ---- server side ----

QByteArray MmsPdu::initiateResponse(int pduSize)
{
    return initiate(0xA9, pduSize);
}

QByteArray MmsPdu::concludeResponse()
{
    return BerWriter::null(0x8C);
}

QByteArray MmsPdu::confirmedResponse(quint32 invokeId, const QByteArray &service)
{
    QByteArray fields = BerWriter::unsignedInteger(0x02, invokeId);
    fields.append(service);
    return BerWriter::element(0xA1, fields);
}

// The error class travels as the tag number and the code as the value: class 7 with code 1 gives
// 87 01 01. The class must be 0 to 30, because a larger number does not fit the single tag octet.
QByteArray MmsPdu::confirmedError(quint32 invokeId, int errorClass, int code)
{
    const QByteArray errorClassChoice = BerWriter::integer(quint8(0x80 | errorClass), code);
    const QByteArray serviceError = BerWriter::element(0xA0, errorClassChoice);
    QByteArray fields = BerWriter::unsignedInteger(0x80, invokeId);
    fields.append(BerWriter::element(0xA2, serviceError));
    return BerWriter::element(0xA2, fields);
}

// The reason is a primitive [1], which decode() reports as errorClass 1 with the reason as
// errorCode.
QByteArray MmsPdu::reject(quint32 invokeId, int reason)
{
    QByteArray fields = BerWriter::unsignedInteger(0x80, invokeId);
    fields.append(BerWriter::integer(0x81, reason)); // confirmed-requestPDU problem
    return BerWriter::element(0xA4, fields);
}

QByteArray MmsPdu::getNameListResponse(const QStringList &names, bool moreFollows)
{
    QByteArray list;
    for (const QString &name : names)
        list.append(identifier(name));
    // With no names this still writes an empty [0], which decodeGetNameListResponse() needs to see
    // to accept the response.
    QByteArray fields = BerWriter::element(0xA0, list);
    // Written even when false, because a receiver takes a missing field as true.
    fields.append(BerWriter::boolean(0x81, moreFollows));
    return BerWriter::element(0xA1, fields);
}

// The variable access specification is not sent back, so results must be in the order in which the
// variables were requested.
QByteArray MmsPdu::readResponse(const std::vector<MmsValue> &results)
{
    QByteArray list;
    for (const MmsValue &value : results)
        list.append(value.encode());
    return BerWriter::element(0xA4, BerWriter::element(0xA1, list));
}

QByteArray MmsPdu::getVariableAccessAttributesResponse(const MmsVariableSpecification &spec)
{
    // Variables are reported as not deletable in every response, and the optional address is left
    // out.
    QByteArray fields = BerWriter::boolean(0x80, false);
    fields.append(BerWriter::element(0xA2, spec.encode()));
    return BerWriter::element(0xA6, fields);
}

QByteArray MmsPdu::getNamedVariableListAttributesResponse(bool deletable, const QList<MmsObjectName> &variables)
{
    QByteArray list;
    for (const MmsObjectName &name : variables)
        list.append(variableEntry(name));
    QByteArray fields = BerWriter::boolean(0x80, deletable);
    fields.append(BerWriter::element(0xA1, list));
    return BerWriter::element(0xAC, fields);
}

bool MmsPdu::decodeGetNameListRequest(const Message &m, int *objectClass, QString *domain, QString *continueAfter)
{
    if (m.service != GetNameList)
        return false;
    BerReader fields = serviceReader(m);
    BerElement e;
    bool haveClass = false;
    bool haveScope = false;
    continueAfter->clear();
    while (fields.next(&e)) {
        if (e.is(0xA0)) {
            BerReader inner = fields.enter(e);
            BerElement basic;
            qint64 value = 0;
            // Only the basic object class [0] is understood; any other form of class fails the
            // decoding.
            if (!inner.next(&basic) || !basic.is(0x80) || !BerReader::toInteger(basic, &value))
                return false;
            *objectClass = int(value);
            haveClass = true;
        } else if (e.is(0xA1)) {
            BerReader inner = fields.enter(e);
            BerElement scope;
            if (!inner.next(&scope))
                return false;
            *domain = scope.is(0x81) ? QString::fromLatin1(scope.bytes()) : QString();
            haveScope = true;
        } else if (e.is(0x82)) {
            *continueAfter = QString::fromLatin1(e.bytes());
        }
    }
    // Class and scope are both required but may come in either order. The continuation name is
    // optional and stays empty when absent.
    return haveClass && haveScope && !fields.hasError();
}

// Handles the three services whose request names an object, each of which wraps the name
// differently; for any other service the result is false.
bool MmsPdu::decodeObjectNameRequest(const Message &m, MmsObjectName *name)
{
    BerReader fields = serviceReader(m);
    BerElement e;
    if (m.service == GetNamedVariableListAttributes)
        return fields.next(&e) && readObjectName(e, fields, name);
    if (m.service == GetVariableAccessAttributes) {
        if (!fields.next(&e) || !e.is(0xA0))
            return false;
        BerReader inner = fields.enter(e);
        BerElement n;
        return inner.next(&n) && readObjectName(n, inner, name);
    }
    if (m.service == Read) {
        while (fields.next(&e)) {
            // Skips optional fields ahead of the variable access specification.
            if (!e.is(0xA1))
                continue;
            BerReader access = fields.enter(e);
            BerElement list;
            // Requires an explicit list of variables [0]; a read that refers to a named variable
            // list is refused.
            if (!access.next(&list) || !list.is(0xA0))
                return false;
            BerReader variables = access.enter(list);
            BerElement variable;
            // Takes the first variable of the list and does not look at further entries.
            return variables.next(&variable) && readVariableEntry(variable, variables, name);
        }
    }
    return false;
}

// ---- decoding ----

bool MmsPdu::decode(const QByteArray &pdu, Message *message)
{
    BerReader top(pdu);
    BerElement e;
    // The buffer must hold exactly one PDU; bytes left over after it make it invalid.
    if (!top.next(&e) || !top.atEnd())
        return false;
    // Filled locally and copied out only on success, so a failed decode leaves the caller's
    // message untouched.
    Message m;
    switch (e.identifier) {
    case 0xA0: m.kind = Kind::ConfirmedRequest; break;
    case 0xA1: m.kind = Kind::ConfirmedResponse; break;
    case 0xA2: m.kind = Kind::ConfirmedError; break;
    case 0xA3: m.kind = Kind::Unconfirmed; break;
    case 0xA4: m.kind = Kind::Reject; break;
    case 0xA8: m.kind = Kind::InitiateRequest; break;
    case 0xA9: m.kind = Kind::InitiateResponse; break;
    case 0xAA: m.kind = Kind::InitiateError; break;
    case 0x8B: m.kind = Kind::ConcludeRequest; break;
    case 0x8C: m.kind = Kind::ConcludeResponse; break;
    case 0xAD: m.kind = Kind::ConcludeError; break;
    default: return false;
    }
    // Among the accepted tags only conclude request and response (0x8B, 0x8C) are primitive. They
    // have no fields, so the kind is the whole result.
    if (!e.constructed()) {
        *message = m;
        return true;
    }
    BerReader fields = top.enter(e);
    BerElement f;
    switch (m.kind) {
    case Kind::ConfirmedRequest:
    case Kind::ConfirmedResponse: {
        if (!fields.next(&f) || !f.is(0x02) || !readUnsigned32(f, &m.invokeId))
            return false;
        m.hasInvokeId = true;
        // the service: the first context-tagged element (modifiers are skipped)
        while (fields.next(&f)) {
            // Tests the class bits alone, so primitive and constructed services both match: 0xA4
            // gives service 4, a read. Universal elements before it, such as the modifier list,
            // are passed over.
            if ((f.identifier & 0xC0) == 0x80) {
                m.service = int(f.number);
                m.serviceContents = f.bytes();
                break;
            }
        }
        // A service number still below zero means that no service element was found.
        if (fields.hasError() || m.service < 0)
            return false;
        break;
    }
    case Kind::ConfirmedError:
    case Kind::InitiateError:
    case Kind::ConcludeError:
    case Kind::Reject: {
        while (fields.next(&f)) {
            // Field [0] is the invoke ID only in confirmed errors and rejects; the initiate and
            // conclude errors have no such ID.
            if (f.is(0x80) && m.kind != Kind::InitiateError && m.kind != Kind::ConcludeError) {
                if (!readUnsigned32(f, &m.invokeId))
                    return false;
                m.hasInvokeId = true;
            } else if (m.kind == Kind::Reject && (f.identifier & 0xE0) == 0x80 && f.number >= 1) {
                qint64 code = 0;
                BerReader::toInteger(f, &code);
                m.errorClass = int(f.number);
                m.errorCode = int(code);
            } else if (f.is(0xA2) || (f.is(0xA0) && m.kind != Kind::ConfirmedError)) {
                // serviceError: errorClass [0] CHOICE { class [n] INTEGER }
                BerReader error = fields.enter(f);
                BerElement cls;
                // There are two layouts. A confirmed error such as A2 { A0 { 87 01 01 } } needs
                // one more step down to reach the class, while in an initiate or conclude error f
                // is already that A0. Both then yield class 7, code 1.
                if (f.is(0xA2)) {
                    if (!error.next(&cls) || !cls.is(0xA0))
                        return false;
                    error = error.enter(cls);
                }
                BerElement which;
                qint64 code = 0;
                if (!error.next(&which) || !BerReader::toInteger(which, &code))
                    return false;
                m.errorClass = int(which.number);
                m.errorCode = int(code);
            }
        }
        if (fields.hasError())
            return false;
        break;
    }
    case Kind::InitiateRequest:
    case Kind::InitiateResponse:
        while (fields.next(&f)) {
            if (f.is(0x80)) {
                qint64 size = 0;
                // The limits make the conversion to int exact. When the field is absent, pduSize
                // keeps its initial value.
                if (!BerReader::toInteger(f, &size) || size < 1 || size > 0x7FFFFFFF)
                    return false;
                m.pduSize = int(size);
            }
        }
        if (fields.hasError())
            return false;
        break;
    // An unconfirmed PDU is reported by its kind alone; its contents are not read.
    default:
        break;
    }
    *message = m;
    return true;
}
