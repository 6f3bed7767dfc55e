/*
 * Browses and reads an IEC 61850 server over an MmsConnection, translating between object
 * references and MMS names. Calls that take a reference parse it first, then use a cached list or
 * type or send a request. The name lists of a domain and the types of logical nodes are kept until
 * close(), so repeated browsing need not ask the server again. connect() has to come first;
 * without a connection, a request ends in IED_ERROR_REFUSED. A reply that cannot be decoded goes
 * through malformed(), which aborts the association.
 */
#include "mmsclient/iedconnection.h"

#include "mmsclient/mmsconnection.h"
#include "mmsclient/mmspdu.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Functional constraints that hold control blocks rather than data objects.
bool isControlBlockFc(const QString &fc)
{
    // The match is on the server's text, not on the enum: "GS" is in the set but has no
    // FunctionalConstraint number.
    static const QSet<QString> blocks {QStringLiteral("RP"), QStringLiteral("BR"), QStringLiteral("LG"),
                                       QStringLiteral("GO"), QStringLiteral("GS"), QStringLiteral("MS"),
                                       QStringLiteral("US")};
    return blocks.contains(fc);
}

// The type that the path and then the steps select below the given one, or null.
const MmsVariableSpecification *selected(const MmsVariableSpecification *at, const QStringList &path,
                                         const QList<MmsAccessStep> &access)
{
    // Both loops test the pointer first, so callers may pass a null start, such as the result of a
    // failed child() lookup.
    for (int i = 0; at && i < path.size(); ++i)
        at = at->child(path.at(i));
    // All elements of an array share one type, so the index is only checked against the size and
    // does not affect the result. On an array of 3, index 2 gives the element type and index 3
    // gives null.
    for (int i = 0; at && i < access.size(); ++i) {
        const MmsAccessStep &step = access.at(i);
        if (!step.isIndex)
            at = at->child(step.component);
        else
            at = at->type() == MMS_ARRAY && step.index < quint32(at->getSize()) ? at->elementType() : nullptr;
    }
    return at;
}

// Pages past which a name list is taken as a server that never ends it.
constexpr int kMaxPages = 100000;

} // namespace

IedConnection::IedConnection(QObject *parent)
    : QObject(parent)
{
}

IedConnection::~IedConnection() = default;

// The values are kept for the next connect() and also passed on to a connection that already
// exists.
void IedConnection::setTimeouts(int connectMs, int requestMs, int closeMs)
{
    m_connectMs = connectMs;
    m_requestMs = requestMs;
    m_closeMs = closeMs;
    if (m_connection)
        m_connection->setTimeouts(connectMs, requestMs, closeMs);
}

// Closing first drops the lists and types of the previous server. The MmsConnection object stays
// in place even when open() fails, until the next connect() or close().
IedClientError IedConnection::connect(const QString &host, quint16 port)
{
    close();
    m_connection.reset(new MmsConnection);
    m_connection->setTimeouts(m_connectMs, m_requestMs, m_closeMs);
    return m_connection->open(host, port);
}

void IedConnection::close()
{
    if (m_connection)
        m_connection->close();
    m_connection.reset();
    // The next server may have other names and types. Pointers returned by domainNames() and
    // logicalNodeType() lead into these tables, so they must not be used after this.
    m_names.clear();
    m_nodeTypes.clear();
}

// Splits "LD/LN.DO.Arr(2).q[MX]" into device "LD", node "LN", path DO, Arr and access steps index
// 2, member q. On false the reference may be partly filled and must not be used.
bool IedConnection::parseReference(const QString &text, Reference *reference)
{
    QString plain = text;
    // A constraint in brackets is dropped unread; callers take it as an argument or go through all
    // the constraints of the node.
    const int bracket = plain.indexOf(QLatin1Char('['));
    if (bracket >= 0)
        plain.truncate(bracket);
    const int slash = plain.indexOf(QLatin1Char('/'));
    // Both the device before the slash and the text after it must be present.
    if (slash <= 0 || slash == plain.size() - 1)
        return false;
    reference->logicalDevice = plain.left(slash);
    reference->path.clear();
    reference->access.clear();
    // Both the dotted IEC 61850 form and the MMS "$" form are taken.
    QStringList parts = plain.mid(slash + 1).split(QRegularExpression(QStringLiteral("[.$]")));
    // An empty part comes from a doubled or trailing separator, as in "LN..DO" or "LN.DO.".
    if (parts.contains(QString()))
        return false;
    reference->logicalNode = parts.takeFirst();
    if (reference->logicalNode.contains(QLatin1Char('(')))
        return false;
    // Ten digits are enough for the largest quint32, 4294967295. A larger ten-digit number matches
    // the pattern but fails in toUInt(), so the number flag covers both a bad form and an
    // overflow.
    static const QRegularExpression element(QStringLiteral("^([^()]+)\\((\\d{1,10})\\)$"));
    for (const QString &part : qAsConst(parts)) {
        QString name = part;
        MmsAccessStep index;
        // Either parenthesis sends the part through the pattern, so "Arr(2" and "Arr2)" are
        // refused instead of passing as plain names.
        if (part.contains(QLatin1Char('(')) || part.contains(QLatin1Char(')'))) {
            const QRegularExpressionMatch match = element.match(part);
            bool number = false;
            index.isIndex = true;
            index.index = match.hasMatch() ? match.captured(2).toUInt(&number) : 0;
            if (!number)
                return false;
            name = match.captured(1);
        }
        // Inside an array element only components follow, as alternate access.
        if (reference->access.isEmpty())
            reference->path.append(name);
        else
            reference->access.append(MmsAccessStep::member(name));
        // The index follows its own name, so "Arr(2)" first adds Arr to the path and then opens
        // the access list, which sends later names there.
        if (index.isIndex)
            reference->access.append(index);
    }
    return true;
}

// Writes access steps back in reference form: index 2, then member q gives "(2).q".
QString IedConnection::accessText(const QList<MmsAccessStep> &steps)
{
    QString text;
    for (const MmsAccessStep &step : steps)
        text += step.isIndex ? QStringLiteral("(%1)").arg(step.index) : QLatin1Char('.') + step.component;
    return text;
}

// Returns the error so that callers can end with this call. Only the association is aborted; the
// connection object and the cached tables stay until close().
IedClientError IedConnection::malformed()
{
    // A reply that cannot be understood ends the association.
    if (m_connection)
        m_connection->abort();
    return IED_ERROR_MALFORMED;
}

// Collects a list that the server may send in pages, asking for each further page by the last name
// received. On an error the names may hold the pages read so far, so callers use them only on
// IED_ERROR_OK.
IedClientError IedConnection::nameList(int objectClass, const QString &domain, QStringList *names)
{
    names->clear();
    if (!m_connection)
        return IED_ERROR_REFUSED;
    QString continueAfter;
    for (int page = 0; page < kMaxPages; ++page) {
        MmsPdu::Message reply;
        const IedClientError error =
            m_connection->request(MmsPdu::getNameListRequest(objectClass, domain, continueAfter), &reply);
        if (error != IED_ERROR_OK)
            return error;
        QStringList part;
        bool moreFollows = false;
        if (!MmsPdu::decodeGetNameListResponse(reply, &part, &moreFollows))
            return malformed();
        names->append(part);
        if (!moreFollows)
            return IED_ERROR_OK;
        // Continuing from here would send the same request again and could go on until the page
        // limit.
        if (part.isEmpty() || part.last() == continueAfter)
            return malformed(); // a page that does not move on
        continueAfter = part.last();
    }
    return malformed();
}

// Returns a domain's list from m_names, fetching it on first use. The returned pointer belongs to
// that table.
const QStringList *IedConnection::domainNames(IedClientError *error, int objectClass, const QString &domain)
{
    // The object class is part of the key because a domain has separate lists for its variables
    // and its variable lists.
    const QString key = QString::number(objectClass) + QLatin1Char('/') + domain;
    auto it = m_names.constFind(key);
    if (it != m_names.constEnd()) {
        *error = IED_ERROR_OK;
        return &it.value();
    }
    QStringList names;
    *error = nameList(objectClass, domain, &names);
    // Only complete lists are stored, so a failed fetch is tried again at the next call.
    if (*error != IED_ERROR_OK)
        return nullptr;
    return &m_names.insert(key, names).value();
}

// Asks the server each time; keeping the result is left to logicalNodeType().
IedClientError IedConnection::variableType(const MmsObjectName &name, MmsVariableSpecification *type)
{
    if (!m_connection)
        return IED_ERROR_REFUSED;
    MmsPdu::Message reply;
    const IedClientError error = m_connection->request(MmsPdu::getVariableAccessAttributesRequest(name), &reply);
    if (error != IED_ERROR_OK)
        return error;
    return MmsPdu::decodeGetVariableAccessAttributesResponse(reply, type) ? IED_ERROR_OK : malformed();
}

// A node type too large for one reply is put together from its data objects:
// the domain's variable names give the constraints ("LN$FC") and objects
// ("LN$FC$DO") of the node.
IedClientError IedConnection::buildTypeByDataObject(const QString &domain, const QString &node,
                                                    MmsVariableSpecification *type)
{
    // For node MMXU1, "MMXU1$MX" opens constraint MX and "MMXU1$MX$A" leads to a type request for
    // A. "MMXU1$MX$A$phsA" has four parts and is skipped, since A's type already covers it. This
    // costs one request for each data object.
    IedClientError error = IED_ERROR_OK;
    const QStringList *variables = domainNames(&error, MmsPdu::NamedVariable, domain);
    if (!variables)
        return error;
    std::vector<MmsVariableSpecification> constraints;
    // The "$" keeps the names of MMXU10 out when the node is MMXU1.
    const QString prefix = node + QLatin1Char('$');
    for (const QString &name : *variables) {
        if (!name.startsWith(prefix))
            continue;
        const QStringList parts = name.split(QLatin1Char('$'));
        if (parts.size() == 2) {
            MmsVariableSpecification fc = MmsVariableSpecification::structure({});
            fc.setName(parts.at(1));
            constraints.push_back(fc);
        } else if (parts.size() == 3 && !constraints.empty() && constraints.back().name() == parts.at(1)) {
            // An object is added only to the constraint opened last, so the list must give "LN$FC"
            // ahead of its objects, with no other constraint in between.
            MmsVariableSpecification dataObject;
            error = variableType(MmsObjectName {domain, name}, &dataObject);
            if (error != IED_ERROR_OK)
                return error;
            dataObject.setName(parts.at(2));
            // The constraint is rebuilt from its old members and the new one. structure() takes no
            // name, so the name is saved first and set again.
            std::vector<MmsVariableSpecification> members = constraints.back().components();
            members.push_back(dataObject);
            const QString fcName = constraints.back().name();
            constraints.back() = MmsVariableSpecification::structure(members);
            constraints.back().setName(fcName);
        }
    }
    *type = MmsVariableSpecification::structure(constraints);
    type->setName(node);
    return IED_ERROR_OK;
}

// Gives a node's type from m_nodeTypes, fetching it on first use, whole if possible and otherwise
// object by object. The returned pointer belongs to the table; null means that error tells why.
const MmsVariableSpecification *IedConnection::logicalNodeType(IedClientError *error, const QString &domain,
                                                               const QString &node)
{
    const QString key = domain + QLatin1Char('/') + node;
    auto it = m_nodeTypes.constFind(key);
    if (it != m_nodeTypes.constEnd()) {
        *error = IED_ERROR_OK;
        return &it.value();
    }
    MmsVariableSpecification type;
    *error = variableType(MmsObjectName {domain, node}, &type);
    // A server refuses the whole node when its reply would not fit one PDU.
    if (*error == IED_ERROR_SERVICE || *error == IED_ERROR_REJECTED)
        *error = buildTypeByDataObject(domain, node, &type);
    if (*error != IED_ERROR_OK)
        return nullptr;
    // Callers walk the node's components as functional constraints, so any other type is treated
    // as a bad reply and never stored.
    if (type.type() != MMS_STRUCTURE) {
        *error = malformed();
        return nullptr;
    }
    type.setName(node);
    return &m_nodeTypes.insert(key, type).value();
}

// The domains of the server are its logical devices. This list is not cached, so each call asks
// again.
QStringList IedConnection::getLogicalDeviceList(IedClientError *error)
{
    QStringList names;
    *error = nameList(MmsPdu::Domain, QString(), &names);
    return *error == IED_ERROR_OK ? names : QStringList();
}

QStringList IedConnection::getLogicalDeviceDirectory(IedClientError *error, const QString &logicalDevice)
{
    const QStringList *variables = domainNames(error, MmsPdu::NamedVariable, logicalDevice);
    QStringList nodes;
    if (!variables)
        return nodes;
    // Among a domain's variables only the nodes themselves have no "$": "MMXU1" is listed,
    // "MMXU1$MX" is not.
    for (const QString &name : *variables)
        if (!name.contains(QLatin1Char('$')))
            nodes.append(name);
    return nodes;
}

// Takes a plain "LD/LN" reference. Data sets come from the domain's variable lists, everything
// else from the members of the node's type.
QStringList IedConnection::getLogicalNodeDirectory(IedClientError *error, const QString &logicalNodeReference,
                                                   AcsiClass acsiClass)
{
    Reference ref;
    QStringList names;
    if (!parseReference(logicalNodeReference, &ref) || !ref.path.isEmpty()) {
        *error = IED_ERROR_ACCESS;
        return names;
    }
    if (acsiClass == ACSI_CLASS_DATA_SET) {
        const QStringList *lists = domainNames(error, MmsPdu::NamedVariableList, ref.logicalDevice);
        if (!lists)
            return names;
        // For node LLN0 the list "LLN0$ds1" is returned as "ds1".
        const QString prefix = ref.logicalNode + QLatin1Char('$');
        for (const QString &name : *lists)
            if (name.startsWith(prefix))
                names.append(name.mid(prefix.size()));
        return names;
    }
    const MmsVariableSpecification *type = logicalNodeType(error, ref.logicalDevice, ref.logicalNode);
    if (!type)
        return names;
    for (const MmsVariableSpecification &fc : type->components()) {
        // Data objects come from all constraints without control blocks, unbuffered blocks from
        // RP, and every remaining class value from BR.
        const bool wanted = acsiClass == ACSI_CLASS_DATA_OBJECT ? !isControlBlockFc(fc.name())
                            : acsiClass == ACSI_CLASS_URCB      ? fc.name() == QLatin1String("RP")
                                                                : fc.name() == QLatin1String("BR");
        if (!wanted)
            continue;
        // One data object can appear under several constraints, for example ST and CF, but is
        // listed once, where it was first seen.
        for (const MmsVariableSpecification &member : fc.components())
            if (!names.contains(member.name()))
                names.append(member.name());
    }
    return names;
}

// Needs exactly one name below the node: "LD/LLN0.ds1" and "LD/LLN0$ds1" both ask for the list
// "LLN0$ds1" in domain LD.
QStringList IedConnection::getDataSetDirectory(IedClientError *error, const QString &dataSetReference,
                                               bool *isDeletable)
{
    QStringList members;
    Reference ref;
    if (!parseReference(dataSetReference, &ref) || ref.path.size() != 1 || !ref.access.isEmpty()) {
        *error = IED_ERROR_ACCESS;
        return members;
    }
    if (!m_connection) {
        *error = IED_ERROR_REFUSED;
        return members;
    }
    MmsPdu::Message reply;
    const MmsObjectName name {ref.logicalDevice, ref.logicalNode + QLatin1Char('$') + ref.path.first()};
    *error = m_connection->request(MmsPdu::getNamedVariableListAttributesRequest(name), &reply);
    if (*error != IED_ERROR_OK)
        return members;
    bool deletable = false;
    QList<MmsObjectName> variables;
    if (!MmsPdu::decodeGetNamedVariableListAttributesResponse(reply, &deletable, &variables)) {
        *error = malformed();
        return members;
    }
    // The pointer may be null, and it is written only after the reply has been decoded, so its
    // value means nothing on an error.
    if (isDeletable)
        *isDeletable = deletable;
    for (const MmsObjectName &variable : variables) {
        // "LN$FC$DO$DA" in domain LD reads "LD/LN.DO.DA[FC]".
        QStringList parts = variable.item.split(QLatin1Char('$'));
        // Without a "$" there is no constraint to move to the end, so the item is given as it
        // stands.
        if (parts.size() < 2) {
            members.append(variable.domain + QLatin1Char('/') + variable.item);
            continue;
        }
        // Taking out the second part leaves the node and the object path: "MMXU1$MX$A$phsA"
        // becomes "MMXU1.A.phsA[MX]". Array steps go between the path and the bracket.
        const QString fc = parts.takeAt(1);
        members.append(variable.domain + QLatin1Char('/') + parts.join(QLatin1Char('.'))
                       + accessText(variable.alternateAccess) + QLatin1Char('[') + fc + QLatin1Char(']'));
    }
    return members;
}

// Finds the type inside the node's cached tree, so only the first call for a node has to ask the
// server. An empty path gives the structure of the whole constraint.
std::unique_ptr<MmsVariableSpecification> IedConnection::getVariableSpecification(IedClientError *error,
                                                                                  const QString &reference,
                                                                                  FunctionalConstraint fc)
{
    Reference ref;
    if (!parseReference(reference, &ref) || fc == IEC61850_FC_NONE) {
        *error = IED_ERROR_ACCESS;
        return nullptr;
    }
    const MmsVariableSpecification *node = logicalNodeType(error, ref.logicalDevice, ref.logicalNode);
    if (!node)
        return nullptr;
    // If the node lacks this constraint, the null from child() passes through selected() and ends
    // as an access error.
    const MmsVariableSpecification *at = selected(node->child(FunctionalConstraint_toString(fc)), ref.path, ref.access);
    if (!at) {
        *error = IED_ERROR_ACCESS;
        return nullptr;
    }
    *error = IED_ERROR_OK;
    // The caller gets its own copy, which stays valid after close() clears the cache.
    return std::make_unique<MmsVariableSpecification>(*at);
}

// Lists the children below a reference under each constraint that has it, with the constraint
// attached, such as "stVal[ST]" and "ctlModel[CF]". A bracket in the reference does not narrow the
// result.
QStringList IedConnection::getDataDirectoryFC(IedClientError *error, const QString &reference)
{
    QStringList names;
    Reference ref;
    if (!parseReference(reference, &ref) || ref.path.isEmpty()) {
        *error = IED_ERROR_ACCESS;
        return names;
    }
    const MmsVariableSpecification *node = logicalNodeType(error, ref.logicalDevice, ref.logicalNode);
    if (!node)
        return names;
    // Kept apart from the names because an existing leaf has no children: it gives an empty list
    // with IED_ERROR_OK, while an unknown path gives IED_ERROR_ACCESS.
    bool found = false;
    for (const MmsVariableSpecification &fc : node->components()) {
        if (isControlBlockFc(fc.name()))
            continue;
        const MmsVariableSpecification *at = selected(&fc, ref.path, ref.access);
        if (!at)
            continue;
        found = true;
        // Only a structure's members are listed; an array named without an index adds nothing but
        // still counts as found.
        for (const MmsVariableSpecification &child : at->components())
            if (at->type() == MMS_STRUCTURE)
                names.append(child.name() + QLatin1Char('[') + fc.name() + QLatin1Char(']'));
    }
    *error = found ? IED_ERROR_OK : IED_ERROR_ACCESS;
    return names;
}

// The path must be the constraint and the block name, as in "LD/LLN0.RP.rcb01", which is read as
// "LLN0$RP$rcb01".
std::unique_ptr<ClientReportControlBlock> IedConnection::getRCBValues(IedClientError *error,
                                                                     const QString &rcbReference)
{
    Reference ref;
    if (!parseReference(rcbReference, &ref) || ref.path.size() != 2 || !ref.access.isEmpty()) {
        *error = IED_ERROR_ACCESS;
        return nullptr;
    }
    if (!m_connection) {
        *error = IED_ERROR_REFUSED;
        return nullptr;
    }
    const MmsObjectName name {ref.logicalDevice, ref.logicalNode + QLatin1Char('$') + ref.path.join(QLatin1Char('$'))};
    // The component names come from the node's type when this connection knows it,
    // else from the block's own type.
    MmsVariableSpecification blockType;
    const QString key = ref.logicalDevice + QLatin1Char('/') + ref.logicalNode;
    const MmsVariableSpecification *known = nullptr;
    // Only looks in the cache; an unknown node is not fetched here, as the type of this one block
    // is enough.
    if (m_nodeTypes.contains(key)) {
        const MmsVariableSpecification *fc = m_nodeTypes[key].child(ref.path.at(0));
        known = fc ? fc->child(ref.path.at(1)) : nullptr;
    }
    if (!known) {
        *error = variableType(name, &blockType);
        if (*error != IED_ERROR_OK)
            return nullptr;
        known = &blockType;
    }
    // The names are taken in type order so that they line up with the values read below;
    // ClientReportControlBlock finds a component by that shared index.
    QStringList componentNames;
    for (const MmsVariableSpecification &c : known->components())
        componentNames.append(c.name());

    MmsPdu::Message reply;
    *error = m_connection->request(MmsPdu::readRequest(name), &reply);
    if (*error != IED_ERROR_OK)
        return nullptr;
    std::vector<MmsValue> results;
    // One variable was asked for, so any number of results other than one counts as a malformed
    // reply.
    if (!MmsPdu::decodeReadResponse(reply, &results) || results.size() != 1) {
        *error = malformed();
        return nullptr;
    }
    // The server answered properly but refused this object, so the association stays up.
    if (results.front().type() == MMS_DATA_ACCESS_ERROR) {
        *error = IED_ERROR_ACCESS;
        return nullptr;
    }
    return std::make_unique<ClientReportControlBlock>(rcbReference, componentNames, results.front());
}

// Reads one value without looking at the node's type first, so whether the object exists is left
// to the server's answer.
std::unique_ptr<MmsValue> IedConnection::readObject(IedClientError *error, const QString &reference,
                                                    FunctionalConstraint fc)
{
    Reference ref;
    if (!parseReference(reference, &ref) || fc == IEC61850_FC_NONE) {
        *error = IED_ERROR_ACCESS;
        return nullptr;
    }
    if (!m_connection) {
        *error = IED_ERROR_REFUSED;
        return nullptr;
    }
    // The constraint goes second in an MMS name: "LD/MMXU1.A.phsA" with MX reads
    // "MMXU1$MX$A$phsA". Array steps are not part of the name but travel beside it as alternate
    // access.
    QStringList item {ref.logicalNode, FunctionalConstraint_toString(fc)};
    item.append(ref.path);
    MmsPdu::Message reply;
    *error = m_connection->request(
        MmsPdu::readRequest(MmsObjectName {ref.logicalDevice, item.join(QLatin1Char('$')), ref.access}), &reply);
    if (*error != IED_ERROR_OK)
        return nullptr;
    std::vector<MmsValue> results;
    if (!MmsPdu::decodeReadResponse(reply, &results) || results.size() != 1) {
        *error = malformed();
        return nullptr;
    }
    if (results.front().type() == MMS_DATA_ACCESS_ERROR) {
        *error = IED_ERROR_ACCESS;
        return nullptr;
    }
    return std::make_unique<MmsValue>(results.front());
}
