/*
 * Turns an SCL file into three item trees and the connection settings of one IED. open() streams
 * the file into a reduced DOM and keeps it; load() then runs the parse steps over that DOM for the
 * chosen IED. parse_devices() has to go first, because the records it leaves in sclNodes tell the
 * tree steps what to build, and an empty list stops them. Type ids are resolved through lookup
 * tables that indexTypes() builds once per root. The models and the progress bar are borrowed from
 * the caller for the length of a load.
 */
#include "sclloader.h"

#include "treeitemkind.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QProgressBar>
#include <QSet>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QVector>
#include <QXmlStreamReader>

namespace {

// A node that is no element, such as a comment, converts to a null element and gives an empty
// string, so callers can pass any child node without checking its kind.
QString attribute(const QDomNode &node, const QString &name)
{
    return node.toElement().attribute(name);
}

// The server's port: an MMS or TCP port entry of the access point's own address
// holding a port number (not a PhysConn connector, nor a GSE or SMV address).
bool isServerPort(const QDomElement &entry, const QDomElement &access)
{
    const QString type = entry.attribute(QStringLiteral("type"));
    if (type != QLatin1String("MMS-Port") && type != QLatin1String("TCP-Port"))
        return false;
    // readScl() leaves PhysConn out, so its P entries hang directly from the ConnectedAP and fail
    // the name test. An entry of a GSE or SMV does sit in an Address, but that Address has the GSE
    // or SMV as its parent and fails the second test.
    const QDomNode address = entry.parentNode();
    if (address.nodeName() != QLatin1String("Address") || address.parentNode() != access)
        return false;
    bool number = false;
    // Text that is no number clears the flag; 0 and 65536 convert but fall outside the range. "
    // 102 " passes, since the blanks are trimmed first.
    const uint port = entry.text().trimmed().toUInt(&number);
    return number && port > 0 && port <= 65535;
}

// Searches at any depth and takes the first match in document order. Without a match the result is
// a null element, which has no children and no attributes.
QDomElement firstElement(const QDomElement &under, const QString &tag)
{
    const QDomNodeList found = under.elementsByTagName(tag);
    return found.isEmpty() ? QDomElement() : found.at(0).toElement();
}

// The reference of the data object a dataset member names.
QString memberReference(const QString &iedName, const QDomElement &fcda)
{
    // IED1, LD0, an empty prefix, MMXU, 1 and TotW give "IED1LD0/MMXU1.TotW". All values go in
    // through one arg() call, so a percent sign in a name is not taken for a placeholder.
    return QStringLiteral("%1%2/%3%4%5.%6")
        .arg(iedName, fcda.attribute(QStringLiteral("ldInst")), fcda.attribute(QStringLiteral("prefix")),
             fcda.attribute(QStringLiteral("lnClass")), fcda.attribute(QStringLiteral("lnInst")),
             fcda.attribute(QStringLiteral("doName")));
}

// "true" and "1" are buffered; an absent attribute means false.
bool isBuffered(const QString &buffered)
{
    return buffered == QLatin1String("true") || buffered == QLatin1String("1");
}

// Reads the part of an SCL file the loader looks at: the elements it finds by name,
// with their attributes; every child node of a logical device or node type (also a
// comment or a Private element); and the text of P elements. The elements between are
// left out: what is kept keeps its order and its kept ancestors, which is all the
// lookups by name see. A file that is no well-formed XML gives false.
bool readScl(QIODevice *in, QDomDocument *out)
{
    // Each tag that a lookup by name or a parent test relies on has to be listed here, otherwise
    // its elements are dropped and the lookup finds nothing. GSE and SMV are kept so that
    // isServerPort() can tell whose Address it is looking at.
    static const QSet<QString> lookedUp{
        QStringLiteral("IED"),       QStringLiteral("LDevice"),     QStringLiteral("DataSet"),
        QStringLiteral("FCDA"),      QStringLiteral("ReportControl"), QStringLiteral("RptEnabled"),
        QStringLiteral("LNodeType"), QStringLiteral("DO"),          QStringLiteral("DOType"),
        QStringLiteral("DA"),        QStringLiteral("DAType"),      QStringLiteral("BDA"),
        QStringLiteral("ConnectedAP"), QStringLiteral("Address"),   QStringLiteral("GSE"),
        QStringLiteral("SMV"),       QStringLiteral("P")};
    // One entry for each element currently open, also for those left out, so that each end tag
    // removes exactly the entry its start tag added.
    struct Open
    {
        QDomNode kept;         // the element made for it, or the nearest kept ancestor
        bool ownsNode = false; // whether `kept` stands for this element itself
        // Set for LDevice and LNodeType, whose direct children are kept whatever their tag; deeper
        // descendants go by the list again.
        bool takesAllChildren = false;
        bool takesText = false;
    };
    QXmlStreamReader xml(in);
    QDomDocument document;
    QVector<Open> open;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString tag = xml.qualifiedName().toString();
            const bool parentTakesAll = !open.isEmpty() && open.last().takesAllChildren;
            // The root is kept under any name, because the stack is still empty when it arrives.
            if (!open.isEmpty() && !parentTakesAll && !lookedUp.contains(tag)) {
                // An element left out passes on its nearest kept ancestor, and kept descendants
                // attach to that. With IED > AccessPoint > Server > LDevice, the LDevice becomes a
                // direct child of the IED.
                open.append({open.last().kept, false, false, false});
                break;
            }
            QDomElement element = document.createElement(tag);
            for (const QXmlStreamAttribute &attribute : xml.attributes())
                element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            (open.isEmpty() ? QDomNode(document) : open.last().kept).appendChild(element);
            open.append({element, true, tag == QLatin1String("LDevice") || tag == QLatin1String("LNodeType"),
                         tag == QLatin1String("P")});
            break;
        }
        case QXmlStreamReader::EndElement:
            open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            // Text between tags is mostly indentation and is not stored. Text that arrives in
            // several pieces becomes several text nodes, which QDomElement::text() joins again.
            if (!open.isEmpty() && open.last().takesText && !xml.isWhitespace())
                open.last().kept.appendChild(document.createTextNode(xml.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            // Comments directly inside an LDevice or LNodeType stay because the later walks go
            // over child nodes of every kind, so dropping them would change the records and rows
            // that come out.
            if (!open.isEmpty() && open.last().ownsNode && open.last().takesAllChildren)
                open.last().kept.appendChild(document.createComment(xml.text().toString()));
            break;
        default:
            break;
        }
    }
    // atEnd() also becomes true on a parse error, so the error has to be asked for separately. On
    // failure the caller's document is not touched.
    if (xml.hasError() || document.documentElement().isNull())
        return false;
    *out = document;
    return true;
}

} // namespace

// Joins IED and device name without a separator: IED1, LD0, no prefix, LLN0 and no instance give
// "IED1LD0/LLN0"; a prefix "A" with MMXU and 2 gives "IED1LD0/AMMXU2".
QString logicalNodeReference(const QString &iedName, const QString &ldInst, const QString &prefix,
                             const QString &lnClass, const QString &lnInst)
{
    return QStringLiteral("%1%2/%3%4%5").arg(iedName, ldInst, prefix, lnClass, lnInst);
}

SclLoader::SclLoader(QObject *parent)
    : QObject(parent)
{
}

// Replaces the current document once the new file has been read completely. A file that cannot be
// opened or parsed gives false and leaves the earlier document and its records as they were.
bool SclLoader::open(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDomDocument document;
    if (!readScl(&file, &document))
        return false;
    // The document stays with its root: without it every node list is rebuilt on
    // each access, and the root's owner is gone.
    m_document = document;
    sclRoot = m_document.documentElement();
    // The records were taken from the previous document; load() fills them again for the IED
    // chosen in this one.
    sclNodes.clear();
    return true;
}

QStringList SclLoader::iedNames() const
{
    QStringList names;
    const QDomNodeList ieds = sclRoot.elementsByTagName(QStringLiteral("IED"));
    for (int i = 0, count = ieds.size(); i < count; ++i) {
        const QDomElement ied = ieds.at(i).toElement();
        // load() finds an IED by its name, so one without the attribute is not offered.
        if (ied.hasAttribute(QStringLiteral("name")))
            names << ied.attribute(QStringLiteral("name"));
    }
    return names;
}

// Fills the three models for one IED and reads its connection settings. The pointers are members
// just while the steps run and are cleared at the end, so the loader holds on to no model or
// progress bar of the caller. A null model skips its tree, and a null progress bar is allowed.
void SclLoader::load(const QString &iedName, QStandardItemModel *data, QStandardItemModel *datasets,
                     QStandardItemModel *reports, QProgressBar *progress)
{
    m_data = data;
    m_datasets = datasets;
    m_reports = reports;
    m_progress = progress;
    // Forgetting the indexed root makes the first step that needs types rebuild the tables for
    // this load; the later steps then share them.
    m_indexedRoot = QDomElement();
    const QDomElement root = sclRoot;
    // This step comes first: it fills sclNodes, from which the three tree steps take their IED and
    // logical device.
    parse_devices(root, iedName);
    parse_dataobject(root);
    parse_datasets(root);
    parse_reports(root);
    parse_ipsettings(root, iedName);
    m_data = m_datasets = m_reports = nullptr;
    m_progress = nullptr;
}

// Compares names exactly and takes the first match in document order; a null element means there
// is none.
QDomElement SclLoader::findIed(const QDomElement &root, const QString &name) const
{
    const QDomNodeList ieds = root.elementsByTagName(QStringLiteral("IED"));
    for (int i = 0, count = ieds.size(); i < count; ++i)
        if (attribute(ieds.at(i), QStringLiteral("name")) == name)
            return ieds.at(i).toElement();
    return QDomElement();
}

// Makes the top row of a tree from the first record, for example "IED1LD0". The data tree hangs
// the logical nodes of every device of the IED below this one row.
QStandardItem *SclLoader::iedItem(const SclNodeRecord &first) const
{
    return makeTreeItem(QStringLiteral("%1%2").arg(first.iedName, first.ldInst), ":/images/DEVICE.png",
                    TreeItemKind::LogicalDevice);
}

// Collects one record for each child of each logical device of the IED and returns their number.
// An unknown IED gives 0 and an empty list, which makes the tree steps return early.
int SclLoader::parse_devices(QDomElement root, QString iedName)
{
    emit message(QStringLiteral("\n\nparse_devices"));
    sclNodes.clear();
    const QDomElement ied = findIed(root, iedName);
    if (ied.isNull())
        return 0;
    const QDomNodeList devices = ied.elementsByTagName(QStringLiteral("LDevice"));
    for (int d = 0, count = devices.size(); d < count; ++d) {
        const QString ldInst = attribute(devices.at(d), QStringLiteral("inst"));
        // Every child node is a record, a Private element or a comment too.
        for (QDomNode child = devices.at(d).firstChild(); !child.isNull(); child = child.nextSibling()) {
            // The values stand in the field order of SclNodeRecord, where the instance comes
            // before the prefix; logicalNodeReference() takes them the other way round. A child
            // without these attributes gets empty strings.
            SclNodeRecord record{iedName,
                                 ldInst,
                                 attribute(child, QStringLiteral("lnClass")),
                                 attribute(child, QStringLiteral("lnType")),
                                 attribute(child, QStringLiteral("inst")),
                                 attribute(child, QStringLiteral("prefix"))};
            sclNodes.append(record);
            emit message(QStringLiteral("\n\n>>>>>>>")
                         + logicalNodeReference(record.iedName, record.ldInst, record.prefix, record.lnClass,
                                                record.lnInst));
        }
    }
    return sclNodes.size();
}

// Builds the tables that turn type ids into elements, so that expanding an attribute does not
// search the whole document again. Repeated calls with the same root return at once, which lets
// each lookup call this first.
void SclLoader::indexTypes(const QDomElement &root)
{
    // Two null elements compare equal, and load() resets m_indexedRoot to null, so without the
    // second test a null root would pass as already indexed and leave old tables in use.
    if (m_indexedRoot == root && !root.isNull())
        return;
    m_indexedRoot = root;
    m_doTypes.clear();
    m_daTypes.clear();
    m_nodeTypes.clear();
    m_dataObjectTypes.clear();
    // The first type of an id is the one used, as a walk in document order finds it.
    const QDomNodeList doTypes = root.elementsByTagName(QStringLiteral("DOType"));
    for (int i = 0, count = doTypes.size(); i < count; ++i) {
        const QString id = attribute(doTypes.at(i), QStringLiteral("id"));
        if (!m_doTypes.contains(id))
            m_doTypes.insert(id, doTypes.at(i).toElement());
    }
    const QDomNodeList daTypes = root.elementsByTagName(QStringLiteral("DAType"));
    for (int i = 0, count = daTypes.size(); i < count; ++i) {
        const QString id = attribute(daTypes.at(i), QStringLiteral("id"));
        if (!m_daTypes.contains(id))
            m_daTypes.insert(id, daTypes.at(i).toElement());
    }
    const QDomNodeList nodeTypes = root.elementsByTagName(QStringLiteral("LNodeType"));
    for (int i = 0, count = nodeTypes.size(); i < count; ++i) {
        const QDomElement type = nodeTypes.at(i).toElement();
        // Unlike the two tables above, this one keeps all types that share an id;
        // parse_dataobject() makes a logical node row for each of them.
        m_nodeTypes[type.attribute(QStringLiteral("id"))].append(type);
        const QString lnClass = type.attribute(QStringLiteral("lnClass"));
        const QDomNodeList objects = type.elementsByTagName(QStringLiteral("DO"));
        for (int o = 0, count = objects.size(); o < count; ++o) {
            // The line break keeps class and object name apart in the key, as in "MMXU", break,
            // "TotW". If two node types of class MMXU both have a TotW, the type named by the
            // first one is used.
            const QString key = lnClass + QLatin1Char('\n') + attribute(objects.at(o), QStringLiteral("name"));
            if (!m_dataObjectTypes.contains(key))
                m_dataObjectTypes.insert(key, attribute(objects.at(o), QStringLiteral("type")));
        }
    }
}

// Gives the DA elements of a data object type. An unknown id gives an empty list, so the row being
// expanded simply gets no children.
QDomNodeList SclLoader::doTypeAttributes(QDomElement root, QString id)
{
    indexTypes(root);
    const QDomElement type = m_doTypes.value(id);
    return type.isNull() ? QDomNodeList() : type.elementsByTagName(QStringLiteral("DA"));
}

// Does the same for a structured attribute: its members are BDA elements, found through the DAType
// table.
QDomNodeList SclLoader::daTypeAttributes(QDomElement root, QString id)
{
    indexTypes(root);
    const QDomElement type = m_daTypes.value(id);
    return type.isNull() ? QDomNodeList() : type.elementsByTagName(QStringLiteral("BDA"));
}

// Finds the type id of a data object from its class and name, for dataset members, which carry no
// type id themselves. An unknown pair gives an empty string.
QString SclLoader::dataObjectType(QString doName, QString lnClass)
{
    indexTypes(sclRoot);
    return m_dataObjectTypes.value(lnClass + QLatin1Char('\n') + doName);
}

// Builds the data tree by joining each record with the node types its lnType names: a row for the
// logical node, one for each child of the type, and their attributes below. A record whose type is
// unknown adds no row.
int SclLoader::parse_dataobject(QDomElement root)
{
    emit message(QStringLiteral("parse_dataobject"));
    // The loop below reads m_nodeTypes directly, so the tables must be up to date before it
    // starts.
    indexTypes(root);
    if (sclNodes.isEmpty() || !m_data)
        return 0;
    QStandardItem *ied = iedItem(sclNodes.first());
    // From here the model owns the row, and through it each row appended later.
    m_data->setItem(0, 0, ied);
    // A copy: the records stay as they were when the load began.
    const QList<SclNodeRecord> nodes = sclNodes;
    for (const SclNodeRecord &record : nodes) {
        const QString lnReference =
            logicalNodeReference(record.iedName, record.ldInst, record.prefix, record.lnClass, record.lnInst);
        for (const QDomElement &type : m_nodeTypes.value(record.lnType)) {
            emit message(QStringLiteral("\n\n>>>>>>>") + lnReference);
            QStandardItem *node = makeTreeItem(lnReference, ":/images/LN.png", TreeItemKind::LogicalNode);
            ied->appendRow(node);
            const QDomNodeList objects = type.childNodes();
            if (m_progress) {
                // The bar starts again for each logical node and counts the child nodes of its
                // type.
                m_progress->setMaximum(objects.size());
                m_progress->setValue(0);
            }
            for (int i = 0, count = objects.size(); i < count; ++i) {
                if (m_progress)
                    m_progress->setValue(m_progress->value() + 1);
                // Lets the window repaint and react during a long load. Slots can therefore run
                // between two objects, which is why the loop walks a copy of the records.
                QCoreApplication::processEvents();
                const QDomNode object = objects.at(i);
                const QString doReference =
                    QStringLiteral("%1.%2").arg(lnReference, attribute(object, QStringLiteral("name")));
                QStandardItem *item = makeTreeItem(doReference, ":/images/DO.png", TreeItemKind::DataObject);
                node->appendRow(item);
                expandAttributes(doReference, item,
                                 doTypeAttributes(root, attribute(object, QStringLiteral("type"))), false);
            }
        }
    }
    return 0;
}

// Adds the attributes below a data object row, following structures for two more levels. For
// "IED1LD0/MMXU1.TotW" with a structure mag (fc MX) that has a FLOAT32 member f, the rows are
// "IED1LD0/MMXU1.TotW.mag" and, below it, "IED1LD0/MMXU1.TotW.mag.f[MX,FLOAT32]". underMember
// selects the item kinds used in the datasets tree.
void SclLoader::expandAttributes(const QString &doReference, QStandardItem *parent,
                                 const QDomNodeList &attributes, bool underMember)
{
    // In the data tree all levels are plain attributes. Below a dataset member, a structure counts
    // as a member again and a leaf as a value.
    const auto kindOf = [underMember](bool structure) {
        if (!underMember)
            return int(TreeItemKind::DataAttribute);
        return int(structure ? TreeItemKind::DatasetMember : TreeItemKind::MemberValue);
    };
    const QString structure = QStringLiteral("Struct");
    for (int a = 0, count = attributes.size(); a < count; ++a) {
        const QDomElement da = attributes.at(a).toElement();
        const QString name = da.attribute(QStringLiteral("name"));
        const QString fc = da.attribute(QStringLiteral("fc"));
        const QString bType = da.attribute(QStringLiteral("bType"));
        const QString text = QStringLiteral("%1.%2").arg(doReference, name);
        QStandardItem *item = makeTreeItem(text, ":/images/DA.png", kindOf(bType == structure));
        // The tooltip keeps the bare reference while the text of a leaf gains its constraint and
        // type below. On the innermost level both carry the suffix.
        item->setToolTip(text);
        parent->appendRow(item);
        if (bType != structure) {
            item->setText(QStringLiteral("%1.%2[%3,%4]").arg(doReference, name, fc, bType));
            emit message(item->text());
            continue;
        }
        // load() passes sclRoot to the parse steps too, so these nested lookups meet the same root
        // and the tables are not rebuilt in between.
        const QDomNodeList members = daTypeAttributes(sclRoot, da.attribute(QStringLiteral("type")));
        for (int b = 0, count = members.size(); b < count; ++b) {
            const QDomElement bda = members.at(b).toElement();
            const QString bdaName = bda.attribute(QStringLiteral("name"));
            const QString bdaType = bda.attribute(QStringLiteral("bType"));
            const QString subText = QStringLiteral("%1.%2.%3").arg(doReference, name, bdaName);
            QStandardItem *sub = makeTreeItem(subText, ":/images/DA.png", kindOf(bdaType == structure));
            sub->setToolTip(subText);
            item->appendRow(sub);
            if (bdaType != structure) {
                // The constraint comes from the enclosing DA and is handed down to the members at
                // each level; the basic type is the member's own.
                sub->setText(QStringLiteral("%1.%2.%3[%4,%5]").arg(doReference, name, bdaName, fc, bdaType));
                emit message(sub->text());
                continue;
            }
            // Two levels below the attribute the walk stops: a structure there is a leaf.
            const QDomNodeList inner = daTypeAttributes(sclRoot, bda.attribute(QStringLiteral("type")));
            for (int i = 0, count = inner.size(); i < count; ++i) {
                const QDomElement leaf = inner.at(i).toElement();
                const QString leafText =
                    QStringLiteral("%1.%2.%3.%4[%5,%6]")
                        .arg(doReference, name, bdaName, leaf.attribute(QStringLiteral("name")), fc,
                             leaf.attribute(QStringLiteral("bType")));
                QStandardItem *innerItem = makeTreeItem(leafText, ":/images/DA.png", kindOf(false));
                innerItem->setToolTip(leafText);
                sub->appendRow(innerItem);
                emit message(leafText);
            }
        }
    }
}

// Shared frame of the datasets and reports trees: puts up the top row, then calls visit for each
// child node of the first LDevice with its reference and that row. Comments and other elements are
// visited too, so the visitor has to pass over children that hold nothing for it. Without records
// or a model nothing is changed.
void SclLoader::walkFirstDevice(const QDomElement &root, QStandardItemModel *model,
                                const std::function<void(const QDomNode &, const QString &, QStandardItem *)> &visit)
{
    if (sclNodes.isEmpty() || !model)
        return;
    const SclNodeRecord first = sclNodes.first();
    const QDomElement ied = findIed(root, first.iedName);
    if (ied.isNull())
        return;
    QStandardItem *iedRow = iedItem(first);
    model->setItem(0, 0, iedRow);
    const QDomElement device = firstElement(ied, QStringLiteral("LDevice"));
    for (QDomNode child = device.firstChild(); !child.isNull(); child = child.nextSibling())
        visit(child,
              logicalNodeReference(first.iedName, first.ldInst, attribute(child, QStringLiteral("prefix")),
                                   attribute(child, QStringLiteral("lnClass")), attribute(child, QStringLiteral("inst"))),
              iedRow);
}

// Builds the datasets tree: logical node, dataset, member, and below a member its attributes.
int SclLoader::parse_datasets(QDomElement root)
{
    const QString iedName = sclNodes.isEmpty() ? QString() : sclNodes.first().iedName;
    walkFirstDevice(root, m_datasets, [&](const QDomNode &child, const QString &lnReference, QStandardItem *iedRow) {
        const QDomNodeList sets = child.toElement().elementsByTagName(QStringLiteral("DataSet"));
        // Logical nodes without a dataset get no row, which keeps the tree to the branches that
        // lead somewhere.
        if (sets.isEmpty())
            return;
        QStandardItem *node = makeTreeItem(lnReference, ":/images/LN.png", TreeItemKind::LogicalNode);
        iedRow->appendRow(node);
        for (int s = 0, count = sets.size(); s < count; ++s) {
            const QDomElement set = sets.at(s).toElement();
            QStandardItem *dataset =
                makeTreeItem(QStringLiteral("%1.%2").arg(lnReference, set.attribute(QStringLiteral("name"))),
                         ":/images/DS.png", TreeItemKind::Dataset);
            node->appendRow(dataset);
            const QDomNodeList members = set.elementsByTagName(QStringLiteral("FCDA"));
            for (int m = 0, memberCount = members.size(); m < memberCount; ++m) {
                const QDomElement fcda = members.at(m).toElement();
                const QString objectReference = memberReference(iedName, fcda);
                // A member with a daName is a single value and stays a leaf: TotW with daName
                // "mag.f" and fc MX reads "IED1LD0/MMXU1.TotW.mag.f[MX]". Without one it stands
                // for the whole data object, and its attributes are listed below it.
                if (fcda.hasAttribute(QStringLiteral("daName"))) {
                    dataset->appendRow(makeTreeItem(QStringLiteral("%1.%2[%3]").arg(objectReference,
                                                                              fcda.attribute(QStringLiteral("daName")),
                                                                              fcda.attribute(QStringLiteral("fc"))),
                                                nullptr, TreeItemKind::MemberValue));
                } else {
                    QStandardItem *member = makeTreeItem(objectReference, nullptr, TreeItemKind::DatasetMember);
                    dataset->appendRow(member);
                    expandDatasetMember(fcda, member);
                }
            }
        }
    });
    return 0;
}

void SclLoader::expandDatasetMember(QDomElement fcda, QStandardItem *member)
{
    // An FCDA names class and object but no type, so the type is looked up through the node types
    // of that class.
    const QString type = dataObjectType(fcda.attribute(QStringLiteral("doName")),
                                        fcda.attribute(QStringLiteral("lnClass")));
    const QString iedName = sclNodes.isEmpty() ? QString() : sclNodes.first().iedName;
    expandAttributes(memberReference(iedName, fcda), member, doTypeAttributes(sclRoot, type), true);
}

// Builds the reports tree with one row for each report instance, and fills sclReports alongside
// with the reference of each instance and of its dataset.
int SclLoader::parse_reports(QDomElement root)
{
    emit message(QStringLiteral("\n\nparse_reports"));
    // Cleared before the walk, so a load that finds no device leaves no reports of the previous
    // IED behind.
    sclReports.clear();
    QStringList capped;
    walkFirstDevice(root, m_reports, [this, &capped](const QDomNode &child, const QString &lnReference,
                                                     QStandardItem *iedRow) {
        const QDomNodeList controls = child.toElement().elementsByTagName(QStringLiteral("ReportControl"));
        if (controls.isEmpty())
            return;
        QStandardItem *node = makeTreeItem(lnReference, ":/images/LN.png", TreeItemKind::LogicalNode);
        iedRow->appendRow(node);
        for (int c = 0, count = controls.size(); c < count; ++c) {
            const QDomElement control = controls.at(c).toElement();
            const QString name = control.attribute(QStringLiteral("name"));
            const QString buffered = control.attribute(QStringLiteral("buffered"));
            const QString datasetReference =
                QStringLiteral("%1.%2").arg(lnReference, control.attribute(QStringLiteral("datSet")));
            const QDomElement enabled = firstElement(control, QStringLiteral("RptEnabled"));
            // A control without RptEnabled counts as one instance; max="3" gives the instances 01,
            // 02 and 03.
            int instances = enabled.isNull() ? 1 : enabled.attribute(QStringLiteral("max")).toInt();
            // The number comes from the file and decides how many rows are built, so it is
            // limited. The names of the controls cut short are gathered for one message after the
            // walk.
            if (instances > MaxReportInstances) {
                instances = MaxReportInstances;
                capped << QStringLiteral("%1.%2").arg(lnReference, name);
            }
            const bool isBr = isBuffered(buffered);
            for (int instance = 1; instance <= instances; ++instance) {
                // Pads to two digits: 1 becomes "01", 12 stays "12" and 100 keeps its three
                // digits.
                const QString number = QStringLiteral("%1").arg(instance, 2, 10, QLatin1Char('0'));
                // A buffered control rcbA in LLN0 gives "IED1LD0/LLN0.BR.rcbA01" for its first
                // instance; an unbuffered one has RP in place of BR.
                QStandardItem *item = makeTreeItem(
                    QStringLiteral("%1.%2.%3%4")
                        .arg(lnReference, isBr ? QStringLiteral("BR") : QStringLiteral("RP"), name, number),
                    isBr ? ":/images/BR.png" : ":/images/RP.png",
                    isBr ? TreeItemKind::BufferedReport : TreeItemKind::UnbufferedReport);
                node->appendRow(item);
                emit message(QStringLiteral("%6.%1%2 --> DS:%5.%3, %4")
                                 .arg(name, number, datasetReference, buffered, lnReference, lnReference));
                // Uses the text of the row as the key, so a report picked in the tree can be
                // matched to its dataset by that same text.
                sclReports.append({item->text(), datasetReference});
            }
        }
    });
    if (!capped.isEmpty())
        emit statusMessage(tr("Only %1 report instances loaded of %2: the file asks for more.")
                               .arg(MaxReportInstances)
                               .arg(capped.join(QStringLiteral(", "))));
    return 0;
}

// Reads address and port from the first ConnectedAP that names the IED. Without such an access
// point it returns before accessPointRead is emitted.
void SclLoader::parse_ipsettings(QDomElement root, QString iedName)
{
    emit message(QStringLiteral("\n\nparse_ipsettings"));
    const QDomNodeList points = root.elementsByTagName(QStringLiteral("ConnectedAP"));
    QDomElement access;
    for (int i = 0, count = points.size(); i < count && access.isNull(); ++i)
        if (attribute(points.at(i), QStringLiteral("iedName")) == iedName)
            access = points.at(i).toElement();
    if (access.isNull())
        return;
    // 102 is the usual port of MMS over TCP; it holds unless the access point's own address names
    // another. If several entries qualify, the last one counts.
    sclPort = QStringLiteral("102");
    const QDomNodeList entries = access.elementsByTagName(QStringLiteral("P"));
    for (int i = 0, count = entries.size(); i < count; ++i) {
        const QDomElement entry = entries.at(i).toElement();
        const QString type = entry.attribute(QStringLiteral("type"));
        if (type == QLatin1String("IP")) {
            sclIpAddress = entry.text();
            emit message(QStringLiteral("Ip Adress: ") + sclIpAddress);
        } else if (isServerPort(entry, access)) {
            sclPort = entry.text().trimmed();
            emit message(QStringLiteral("Port: ") + sclPort);
        }
    }
    // Emitted after all entries have been read, so a receiver finds address and port both settled.
    emit accessPointRead();
}
