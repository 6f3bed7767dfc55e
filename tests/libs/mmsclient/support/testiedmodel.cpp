/*
 * Builds an in-memory model of an MMS server from an SCL file, with types, made-up values,
 * variable names and datasets for each logical device. load() indexes the type templates by id,
 * then turns each logical node into a structure whose first level is the functional constraint,
 * and builds a value tree of the same shape. Datasets are resolved last, because member() asks
 * type() about the finished nodes. Values carry no names, so value() finds a position in the type
 * tree and uses it in the value tree; both must keep the same child order.
 */
#include "testiedmodel.h"

#include "mmsclient/berreader.h"

#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QMap>

#include <algorithm>

namespace {

using Spec = MmsVariableSpecification;

// Template elements by id, one table per kind, so a DOType and a DAType may share an id. Looking
// up an unknown id gives a null element, which then reads as a type without children.
struct Templates
{
    QHash<QString, QDomElement> lnTypes;
    QHash<QString, QDomElement> doTypes;
    QHash<QString, QDomElement> daTypes;
};

// A leaf's value, made from its full name so every leaf reads differently.
MmsValue leafValue(const Spec &type, const QString &path)
{
    // The same path gives the same seed, so a leaf gets the same value whenever it is built again.
    // The seed is cut down below to a range for each type.
    const uint seed = qHash(path);
    switch (type.type()) {
    case MMS_BOOLEAN: return MmsValue::boolean(seed & 1);
    // Gives -500 to 499; a seed of 1234 leaves 234 and so yields -266.
    case MMS_INTEGER: return MmsValue::integer(qint64(seed % 1000) - 500);
    case MMS_UNSIGNED: return MmsValue::unsignedInteger(seed % 100000);
    // Eighths are exact in binary, and the largest value, 9999 / 8 = 1249.875, fits single
    // precision without rounding.
    case MMS_FLOAT: return MmsValue::floatingPoint(double(seed % 10000) / 8.0, type.getSize() == 11);
    // Strings show the last part of the path: "LLN0$DC$NamPlt$vendor" reads "vendor".
    case MMS_VISIBLE_STRING: return MmsValue::visibleString(path.section(QLatin1Char('$'), -1).toLatin1());
    case MMS_STRING: return MmsValue::mmsString(path.section(QLatin1Char('$'), -1));
    case MMS_OCTET_STRING: return MmsValue::octetString(QByteArray::number(seed, 16));
    case MMS_BIT_STRING: {
        // Two octets are enough for the longest bit string made here, 13 bits. Only the first is
        // filled, so the bits in the second stay zero.
        QByteArray bits(2, char(0));
        bits[0] = char(seed & 0xFF);
        return MmsValue::bitString(bits, type.getSize());
    }
    // The seconds spread over a little more than a day. The fraction is at most 999 * 4096 =
    // 4091904, which stays inside the 24 bits that MMS gives it.
    case MMS_UTC_TIME: return MmsValue::utcTime(1700000000u + seed % 100000, (seed % 1000) << 12, 0x0A);
    // Binary times land here when valueOf() first fills a buffered report block; load() later
    // swaps in the result of reportBlockValue().
    default: return MmsValue::integer(0);
    }
}

Spec basicType(const QString &bType)
{
    if (bType == QLatin1String("BOOLEAN"))
        return Spec::basic(MMS_BOOLEAN);
    if (bType == QLatin1String("INT8") || bType == QLatin1String("Enum"))
        return Spec::basic(MMS_INTEGER, 8);
    if (bType == QLatin1String("INT16"))
        return Spec::basic(MMS_INTEGER, 16);
    if (bType == QLatin1String("INT32"))
        return Spec::basic(MMS_INTEGER, 32);
    if (bType == QLatin1String("INT8U"))
        return Spec::basic(MMS_UNSIGNED, 8);
    if (bType == QLatin1String("INT32U"))
        return Spec::basic(MMS_UNSIGNED, 32);
    if (bType == QLatin1String("FLOAT32"))
        return Spec::floatingPoint(false);
    if (bType == QLatin1String("FLOAT64"))
        return Spec::floatingPoint(true);
    if (bType == QLatin1String("Quality"))
        return Spec::basic(MMS_BIT_STRING, 13);
    if (bType == QLatin1String("Dbpos") || bType == QLatin1String("Check"))
        return Spec::basic(MMS_BIT_STRING, 2);
    if (bType == QLatin1String("Timestamp"))
        return Spec::basic(MMS_UTC_TIME);
    if (bType == QLatin1String("Octet64"))
        return Spec::basic(MMS_OCTET_STRING, 64);
    // The length is whatever follows the nine letters of the prefix: "VisString255" gives 255. The
    // Unicode case below does the same after seven letters.
    if (bType.startsWith(QLatin1String("VisString")))
        return Spec::basic(MMS_VISIBLE_STRING, bType.mid(9).toInt());
    if (bType.startsWith(QLatin1String("Unicode")))
        return Spec::basic(MMS_STRING, bType.mid(7).toInt());
    // A type name not listed above is treated as a 32-bit integer, so loading goes on instead of
    // failing.
    return Spec::basic(MMS_INTEGER, 32);
}

// Works on its own copy, so one type can be placed under several names without changing the
// caller's.
Spec named(Spec spec, const QString &name)
{
    spec.setName(name);
    return spec;
}

// An element with a "count" is an array of that many of its type.
Spec counted(const QDomElement &element, const Spec &type)
{
    // A missing or non-numeric count converts to 0, which leaves the type as a single value.
    const int count = element.attribute(QStringLiteral("count")).toInt();
    return count > 0 ? Spec::array(count, type) : type;
}

// A Struct is built by treating each BDA of its DAType as an attribute in its own right, so
// structures nest to the depth the templates give. The count is applied last and makes an array of
// the whole structure.
Spec daType(const Templates &t, const QDomElement &attribute)
{
    if (attribute.attribute(QStringLiteral("bType")) != QLatin1String("Struct"))
        return counted(attribute, basicType(attribute.attribute(QStringLiteral("bType"))));
    std::vector<Spec> components;
    const QDomElement type = t.daTypes.value(attribute.attribute(QStringLiteral("type")));
    for (QDomElement bda = type.firstChildElement(QStringLiteral("BDA")); !bda.isNull();
         bda = bda.nextSiblingElement(QStringLiteral("BDA")))
        components.push_back(named(daType(t, bda), bda.attribute(QStringLiteral("name"))));
    return counted(attribute, Spec::structure(components));
}

// The part of a data object that carries the functional constraint, or an empty
// structure when none of it does.
Spec doTypeForFc(const Templates &t, const QString &typeId, const QString &fc)
{
    std::vector<Spec> components;
    const QDomElement type = t.doTypes.value(typeId);
    for (QDomElement child = type.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString name = child.attribute(QStringLiteral("name"));
        // The constraint is tested on the DA only. Everything beneath it is taken whole, since
        // daType() does no filtering.
        if (child.tagName() == QLatin1String("DA") && child.attribute(QStringLiteral("fc")) == fc) {
            components.push_back(named(daType(t, child), name));
        } else if (child.tagName() == QLatin1String("SDO")) {
            const Spec sub = doTypeForFc(t, child.attribute(QStringLiteral("type")), fc);
            // The size is tested before counted() is applied: an array of four empty structures
            // would have size 4 and slip through. Dropping empty parts keeps branches without data
            // out of the model.
            if (sub.getSize() > 0)
                components.push_back(named(counted(child, sub), name));
        }
    }
    return Spec::structure(components);
}

// Builds a value with exactly the shape of its type, one component per child in the same order.
// The path serves to seed the leaves, and the "(0)", "(1)" added for array elements makes their
// seeds differ.
MmsValue valueOf(const Spec &type, const QString &path)
{
    if (type.type() == MMS_ARRAY) {
        std::vector<MmsValue> elements;
        for (int i = 0; i < type.getSize(); ++i)
            elements.push_back(valueOf(*type.elementType(), path + QStringLiteral("(%1)").arg(i)));
        return MmsValue::array(elements);
    }
    if (type.type() != MMS_STRUCTURE)
        return leafValue(type, path);
    std::vector<MmsValue> components;
    for (const Spec &c : type.components())
        components.push_back(valueOf(c, path + QLatin1Char('$') + c.name()));
    return MmsValue::structure(components);
}

// Lists a name before the names below it, for example "MMXU1", "MMXU1$MX", "MMXU1$MX$A". An array
// is listed as one name and not entered; its elements are reached by alternate access instead.
void collectNames(const Spec &type, const QString &path, QStringList *names)
{
    names->append(path);
    if (type.type() == MMS_STRUCTURE)
        for (const Spec &c : type.components())
            collectNames(c, path + QLatin1Char('$') + c.name(), names);
}

// The order of these members is part of the type, as values are matched to them by position.
// Unbuffered blocks have Resv and an 8-bit SqNum; buffered ones have a 16-bit SqNum and three more
// members before Owner.
Spec reportBlockType(bool buffered)
{
    std::vector<Spec> c;
    c.push_back(named(Spec::basic(MMS_VISIBLE_STRING, 129), QStringLiteral("RptID")));
    c.push_back(named(Spec::basic(MMS_BOOLEAN), QStringLiteral("RptEna")));
    if (!buffered)
        c.push_back(named(Spec::basic(MMS_BOOLEAN), QStringLiteral("Resv")));
    c.push_back(named(Spec::basic(MMS_VISIBLE_STRING, 129), QStringLiteral("DatSet")));
    c.push_back(named(Spec::basic(MMS_UNSIGNED, 32), QStringLiteral("ConfRev")));
    c.push_back(named(Spec::basic(MMS_BIT_STRING, 10), QStringLiteral("OptFlds")));
    c.push_back(named(Spec::basic(MMS_UNSIGNED, 32), QStringLiteral("BufTm")));
    c.push_back(named(Spec::basic(MMS_UNSIGNED, buffered ? 16 : 8), QStringLiteral("SqNum")));
    c.push_back(named(Spec::basic(MMS_BIT_STRING, 6), QStringLiteral("TrgOps")));
    c.push_back(named(Spec::basic(MMS_UNSIGNED, 32), QStringLiteral("IntgPd")));
    c.push_back(named(Spec::basic(MMS_BOOLEAN), QStringLiteral("GI")));
    if (buffered) {
        c.push_back(named(Spec::basic(MMS_BOOLEAN), QStringLiteral("PurgeBuf")));
        c.push_back(named(Spec::basic(MMS_OCTET_STRING, 8), QStringLiteral("EntryID")));
        c.push_back(named(Spec::basic(MMS_BINARY_TIME), QStringLiteral("TimeofEntry")));
    }
    c.push_back(named(Spec::basic(MMS_OCTET_STRING, 64), QStringLiteral("Owner")));
    return Spec::structure(c);
}

// Fills a block like valueOf() does, except that DatSet gets the given reference, which is empty
// for a block without a dataset, and the entry time is a real binary time.
MmsValue reportBlockValue(const Spec &type, const QString &dataSet, const QString &path)
{
    std::vector<MmsValue> values;
    for (const Spec &c : type.components()) {
        if (c.name() == QLatin1String("DatSet"))
            values.push_back(MmsValue::visibleString(dataSet.toLatin1()));
        else if (c.type() == MMS_BINARY_TIME)
            values.push_back(MmsValue::integer(0)); // replaced below
        else
            values.push_back(leafValue(c, path + QLatin1Char('$') + c.name()));
    }
    // TimeofEntry: a binary time of six octets.
    for (size_t i = 0; i < type.components().size(); ++i) {
        // The first loop pushed one value per component, so index i means the same member in both
        // lists.
        if (type.components()[i].type() == MMS_BINARY_TIME) {
            MmsValue time;
            BerReader reader(QByteArray::fromHex("8C06000003E80001"));
            BerElement e;
            // next() has to come first, because it fills the element that decode() is handed.
            reader.next(&e);
            MmsValue::decode(e, reader, &time);
            values[i] = time;
        }
    }
    return MmsValue::structure(values);
}

// Absent attributes read as empty strings, so a node may be plain "LLN0" or "MMXU1". member()
// joins the same three parts in the same order, and the two must agree for dataset members to be
// found.
QString nodeName(const QDomElement &ln)
{
    return ln.attribute(QStringLiteral("prefix")) + ln.attribute(QStringLiteral("lnClass"))
           + ln.attribute(QStringLiteral("inst"));
}

} // namespace

// Returns false with a message when the file cannot be opened or parsed, so error must not be
// null. Other gaps are not failures: an absent element reads as null and its loops do nothing.
// Domains are added to those already held, so load each file into a fresh object.
bool TestIedModel::load(const QString &sclPath, QString *error)
{
    QFile file(sclPath);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file)) {
        *error = QStringLiteral("cannot read %1").arg(sclPath);
        return false;
    }
    const QDomElement scl = doc.documentElement();
    Templates t;
    const QDomElement templates = scl.firstChildElement(QStringLiteral("DataTypeTemplates"));
    for (QDomElement e = templates.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString id = e.attribute(QStringLiteral("id"));
        if (e.tagName() == QLatin1String("LNodeType"))
            t.lnTypes.insert(id, e);
        else if (e.tagName() == QLatin1String("DOType"))
            t.doTypes.insert(id, e);
        else if (e.tagName() == QLatin1String("DAType"))
            t.daTypes.insert(id, e);
    }
    // Takes the first IED, its first access point and the server there; further ones are not read.
    const QDomElement ied = scl.firstChildElement(QStringLiteral("IED"));
    const QString iedName = ied.attribute(QStringLiteral("name"));
    const QDomElement server =
        ied.firstChildElement(QStringLiteral("AccessPoint")).firstChildElement(QStringLiteral("Server"));
    // Datasets are read once every node's type is known: their members may select array elements.
    struct PendingDataSet
    {
        QString domain;
        QString name;
        QDomElement element;
    };
    QList<PendingDataSet> dataSets;
    for (QDomElement ld = server.firstChildElement(QStringLiteral("LDevice")); !ld.isNull();
         ld = ld.nextSiblingElement(QStringLiteral("LDevice"))) {
        const QString domainName = iedName + ld.attribute(QStringLiteral("inst"));
        // The lookup creates the domain, so a device without any nodes still exists in the model.
        Domain &domain = m_domains[domainName];
        for (QDomElement ln = ld.firstChildElement(); !ln.isNull(); ln = ln.nextSiblingElement()) {
            if (ln.tagName() != QLatin1String("LN0") && ln.tagName() != QLatin1String("LN"))
                continue;
            const QString node = nodeName(ln);
            const QDomElement lnType = t.lnTypes.value(ln.attribute(QStringLiteral("lnType")));
            // The constraints in use, in name order as servers list them.
            QMap<QString, std::vector<Spec>> byFc;
            // QMap sorts the keys, so the order of this table has no effect on the result. RP and
            // BR are absent because they come from the ReportControl elements below. Attributes
            // with a constraint not listed here are left out.
            static const char *const fcs[] = {"ST", "MX", "SP", "SV", "CF", "DC", "SG", "SE", "SR", "OR", "BL", "EX", "CO"};
            for (QDomElement dobj = lnType.firstChildElement(QStringLiteral("DO")); !dobj.isNull();
                 dobj = dobj.nextSiblingElement(QStringLiteral("DO"))) {
                // Turns the template's grouping around, from constraints within an object to
                // objects within a constraint. A "Mod" with ST and CF attributes shows up both as
                // "ST$Mod" and as "CF$Mod".
                for (const char *fc : fcs) {
                    const Spec part = doTypeForFc(t, dobj.attribute(QStringLiteral("type")), QLatin1String(fc));
                    if (part.getSize() > 0)
                        byFc[QLatin1String(fc)].push_back(named(part, dobj.attribute(QStringLiteral("name"))));
                }
            }
            QMap<QString, QString> blockDataSets;
            for (QDomElement rc = ln.firstChildElement(QStringLiteral("ReportControl")); !rc.isNull();
                 rc = rc.nextSiblingElement(QStringLiteral("ReportControl"))) {
                const bool buffered = rc.attribute(QStringLiteral("buffered")) == QLatin1String("true");
                const QString fc = buffered ? QStringLiteral("BR") : QStringLiteral("RP");
                byFc[fc].push_back(named(reportBlockType(buffered), rc.attribute(QStringLiteral("name"))));
                const QString ds = rc.attribute(QStringLiteral("datSet"));
                // The key includes the constraint, so a buffered and an unbuffered block of the
                // same name stay apart. The stored reference has the form
                // "IED1LD0/LLN0$Measurements".
                blockDataSets.insert(fc + QLatin1Char('$') + rc.attribute(QStringLiteral("name")),
                                     ds.isEmpty() ? QString() : domainName + QLatin1Char('/') + node + QLatin1Char('$') + ds);
            }
            std::vector<Spec> constraints;
            // Walking the map gives the constraints in ascending order, so BR falls between BL and
            // CF wherever the file declares its reports.
            for (auto it = byFc.cbegin(); it != byFc.cend(); ++it)
                constraints.push_back(named(Spec::structure(it.value()), it.key()));
            const Spec type = named(Spec::structure(constraints), node);
            domain.nodes.insert(node, type);
            MmsValue value = valueOf(type, node);
            // Report blocks hold their dataset references.
            std::vector<MmsValue> fcValues = value.components();
            // valueOf() has already filled the report branches with ordinary leaf values. They are
            // rebuilt here and put back at the same index, so the value tree still lines up with
            // the type.
            for (size_t f = 0; f < type.components().size(); ++f) {
                const Spec &fcType = type.components()[f];
                if (fcType.name() != QLatin1String("RP") && fcType.name() != QLatin1String("BR"))
                    continue;
                std::vector<MmsValue> blocks;
                for (const Spec &block : fcType.components())
                    blocks.push_back(reportBlockValue(block,
                                                      blockDataSets.value(fcType.name() + QLatin1Char('$') + block.name()),
                                                      node + QLatin1Char('$') + fcType.name() + QLatin1Char('$')
                                                          + block.name()));
                fcValues[f] = MmsValue::structure(blocks);
            }
            domain.values.insert(node, MmsValue::structure(fcValues));
            collectNames(type, node, &domain.variableNames);

            for (QDomElement ds = ln.firstChildElement(QStringLiteral("DataSet")); !ds.isNull();
                 ds = ds.nextSiblingElement(QStringLiteral("DataSet")))
                dataSets.append({domainName, node + QLatin1Char('$') + ds.attribute(QStringLiteral("name")), ds});
        }
        // Sorting waits until all nodes of the device are in. As '$' sorts before digits and
        // letters, "MMXU1" is followed by everything below it before "MMXU10" begins.
        std::sort(domain.variableNames.begin(), domain.variableNames.end());
    }
    for (const PendingDataSet &dataSet : qAsConst(dataSets)) {
        QList<MmsObjectName> members;
        for (QDomElement fcda = dataSet.element.firstChildElement(QStringLiteral("FCDA")); !fcda.isNull();
             fcda = fcda.nextSiblingElement(QStringLiteral("FCDA")))
            members.append(member(iedName, fcda));
        // Members keep the order of the file, and the dataset is stored under its node, as in
        // "LLN0$Measurements".
        m_domains[dataSet.domain].dataSets.insert(dataSet.name, members);
    }
    return true;
}

// Turns an FCDA into an object name. With ldInst "LD0", class "MMXU", lnInst "1", fc "MX", doName
// "A.phsA" and daName "cVal.mag.f", the item is "MMXU1$MX$A$phsA$cVal$mag$f". Without a daName it
// ends at the data object and selects that whole structure.
MmsObjectName TestIedModel::member(const QString &iedName, const QDomElement &fcda) const
{
    MmsObjectName member {iedName + fcda.attribute(QStringLiteral("ldInst")),
                          fcda.attribute(QStringLiteral("prefix")) + fcda.attribute(QStringLiteral("lnClass"))
                              + fcda.attribute(QStringLiteral("lnInst")),
                          {}};
    QStringList names {fcda.attribute(QStringLiteral("fc"))};
    names += fcda.attribute(QStringLiteral("doName")).split(QLatin1Char('.'));
    const QString da = fcda.attribute(QStringLiteral("daName"));
    if (!da.isEmpty())
        names += da.split(QLatin1Char('.'));
    // Element "ix" of the first array on the way: the names up to the array, then
    // the element and the names after it as alternate access.
    for (const QString &name : qAsConst(names)) {
        // Once an element has been chosen, later names no longer extend the item. With
        // "phsAHar.cVal.mag.f" and ix 3, the item stops at phsAHar and the access is element 3,
        // then cVal, mag and f.
        if (!member.alternateAccess.isEmpty()) {
            member.alternateAccess.append(MmsAccessStep::member(name));
            continue;
        }
        member.item += QLatin1Char('$') + name;
        // The type is looked up after every added name, which is how the first array is noticed.
        // An unknown name gives null here and the item simply keeps growing; an array without "ix"
        // stays selected as a whole.
        const Spec *at = type(member.domain, member.item);
        if (at && at->type() == MMS_ARRAY && fcda.hasAttribute(QStringLiteral("ix")))
            member.alternateAccess.append(MmsAccessStep::element(fcda.attribute(QStringLiteral("ix")).toUInt()));
    }
    return member;
}

const TestIedModel::Domain *TestIedModel::domain(const QString &name) const
{
    // constFind() does not create an entry for an unknown name, unlike the operator[] used while
    // loading.
    auto it = m_domains.constFind(name);
    return it == m_domains.constEnd() ? nullptr : &it.value();
}

const MmsVariableSpecification *TestIedModel::type(const QString &domainName, const QString &item) const
{
    const Domain *d = domain(domainName);
    QStringList path = item.split(QLatin1Char('$'));
    // Splitting an empty item still gives one empty part, so first() has something to return.
    if (!d || !d->nodes.contains(path.first()))
        return nullptr;
    const Spec *at = &d->nodes.find(path.takeFirst()).value();
    for (const QString &name : path) {
        at = at->child(name);
        if (!at)
            return nullptr;
    }
    return at;
}

// Returns a pointer into the model, or null for an unknown domain, name or access step. The item
// is followed first, then the access steps go on from the place it reached.
const MmsValue *TestIedModel::value(const QString &domainName, const QString &item,
                                    const QList<MmsAccessStep> &access) const
{
    const Domain *d = domain(domainName);
    const Spec *type = nullptr;
    QStringList path = item.split(QLatin1Char('$'));
    if (!d || !d->nodes.contains(path.first()))
        return nullptr;
    // Both pointers move down together: the type supplies the index for a name, and the value has
    // its component at that same index.
    type = &d->nodes.find(path.first()).value();
    const MmsValue *at = &d->values.find(path.takeFirst()).value();
    for (const QString &name : path) {
        int index = -1;
        for (int i = 0; i < type->getSize(); ++i)
            if (type->getChildSpecificationByIndex(i)->name() == name)
                index = i;
        if (index < 0)
            return nullptr;
        type = type->getChildSpecificationByIndex(index);
        at = &at->components()[size_t(index)];
    }
    for (const MmsAccessStep &step : access) {
        int index = -1;
        // An index step counts only on an array and below its length: on five elements, 4 is
        // accepted and 5 is not. A refused step leaves index at -1 and ends in null.
        if (step.isIndex && type->type() == MMS_ARRAY && step.index < quint32(type->getSize())) {
            index = int(step.index);
            type = type->elementType();
        } else if (!step.isIndex) {
            for (int i = 0; i < type->getSize(); ++i)
                if (type->getChildSpecificationByIndex(i) && type->getChildSpecificationByIndex(i)->name() == step.component)
                    index = i;
            // A null type is never followed, because the check below returns first.
            type = index < 0 ? nullptr : type->getChildSpecificationByIndex(index);
        }
        if (index < 0)
            return nullptr;
        at = &at->components()[size_t(index)];
    }
    return at;
}
