/*
 * Reads the model of an IEC 61850 server into Qt item trees, and single values on request.
 * browseIed walks the logical devices and hands each logical node to browseNode, which fills three
 * trees side by side and goes deeper through listDataAttributes and addAttributeTree. The caller
 * passes in the connection and closes it afterwards; a lost connection ends the browse, and what
 * was read until then stays in the trees. m_lastFc keeps the constraint of the latest
 * specification request for lastFc, and progress leaves as message signals.
 */
#include "iedbrowser.h"

#include "treeitemkind.h"

#include "mmsclient/iedconnection.h"

#include <QCoreApplication>
#include <QStandardItem>
#include <QStandardItemModel>

namespace {

// Failures after which the connection is gone: the browse stops at once.
bool connectionLost(IedClientError error)
{
    // Other errors concern one request only, so browseNode goes on to the next item after them.
    return error == IED_ERROR_REFUSED || error == IED_ERROR_TIMEOUT || error == IED_ERROR_MALFORMED;
}

} // namespace

IedBrowser::IedBrowser(QObject *parent)
    : QObject(parent)
{
}

void IedBrowser::setTimeouts(int connectMs, int requestMs, int closeMs)
{
    m_connectMs = connectMs;
    m_requestMs = requestMs;
    m_closeMs = closeMs;
}

std::unique_ptr<IedConnection> IedBrowser::open(const QString &host, quint16 port)
{
    auto connection = std::make_unique<IedConnection>();
    connection->setTimeouts(m_connectMs, m_requestMs, m_closeMs);
    // Returning null here also destroys the connection object, so a caller never holds one that
    // failed to connect.
    if (connection->connect(host, port) != IED_ERROR_OK)
        return nullptr;
    return connection;
}

QString IedBrowser::checked(const QString &reference)
{
    // The limit itself still passes: 129 characters are accepted, while 130 give the message with
    // the first 129 and an empty result. Callers take the empty result as "skip this one".
    if (reference.size() <= MaxReference)
        return reference;
    emit message(QStringLiteral("Reference too long: ") + reference.left(MaxReference));
    return QString();
}

void IedBrowser::browseIed(IedConnection &connection, QStandardItemModel *data, QStandardItemModel *datasets,
                           QStandardItemModel *reports)
{
    emit message(QStringLiteral("Get logical device list..."));
    IedClientError error = IED_ERROR_OK;
    const QStringList devices = connection.getLogicalDeviceList(&error);
    // Without the device list there is nothing to walk, so any error ends the browse here, not
    // just a lost connection.
    if (error != IED_ERROR_OK)
        return;
    for (int row = 0; row < devices.size(); ++row) {
        const QString device = devices.at(row);
        // A QStandardItem can sit in one model only, so each tree gets its own item for the same
        // device, at the same row.
        QStandardItem *dataDevice = makeTreeItem(device, ":/images/DEVICE.png", TreeItemKind::LogicalDevice);
        QStandardItem *datasetDevice = makeTreeItem(device, ":/images/DEVICE.png", TreeItemKind::LogicalDevice);
        QStandardItem *reportDevice = makeTreeItem(device, ":/images/DEVICE.png", TreeItemKind::LogicalDevice);
        data->setItem(row, 0, dataDevice);
        datasets->setItem(row, 0, datasetDevice);
        reports->setItem(row, 0, reportDevice);
        // The device items are already in the models at this point, so they stay visible when the
        // connection is lost below.
        const QStringList nodes = connection.getLogicalDeviceDirectory(&error, device);
        if (connectionLost(error))
            return;
        for (const QString &node : nodes)
            if (!browseNode(connection, device, node, dataDevice, datasetDevice, reportDevice))
                return;
    }
}

bool IedBrowser::browseNode(IedConnection &connection, const QString &device, const QString &node,
                            QStandardItem *dataDevice, QStandardItem *datasetDevice, QStandardItem *reportDevice)
{
    const QString nodeReference = checked(QStringLiteral("%1/%2").arg(device, node));
    // True means "carry on": a node whose reference is too long is skipped, and browseIed
    // continues with the next one. False is kept for a lost connection.
    if (nodeReference.isEmpty())
        return true;
    // The Info Screen keeps up; the user's input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    emit message(nodeReference);
    QStandardItem *dataNode = makeTreeItem(nodeReference, ":/images/LN.png", TreeItemKind::LogicalNode);
    QStandardItem *datasetNode = makeTreeItem(nodeReference, ":/images/LN.png", TreeItemKind::LogicalNode);
    QStandardItem *reportNode = makeTreeItem(nodeReference, ":/images/LN.png", TreeItemKind::LogicalNode);
    // The node items are attached before their contents are requested, so a browse that stops
    // halfway still shows what it had found.
    dataDevice->appendRow(dataNode);
    datasetDevice->appendRow(datasetNode);
    reportDevice->appendRow(reportNode);
    IedClientError error = IED_ERROR_OK;

    const QStringList objects = connection.getLogicalNodeDirectory(&error, nodeReference, ACSI_CLASS_DATA_OBJECT);
    if (connectionLost(error))
        return false;
    for (const QString &name : objects) {
        const QString reference = checked(QStringLiteral("%1.%2").arg(nodeReference, name));
        if (reference.isEmpty())
            continue;
        emit message(QStringLiteral("   ") + reference);
        QStandardItem *item = makeTreeItem(reference, ":/images/DO.png", TreeItemKind::DataObject);
        dataNode->appendRow(item);
        // Fills in everything below the data object by recursion, one directory request per level
        // and branch.
        listDataAttributes(reference, connection, item);
    }

    const QStringList sets = connection.getLogicalNodeDirectory(&error, nodeReference, ACSI_CLASS_DATA_SET);
    if (connectionLost(error))
        return false;
    for (const QString &name : sets) {
        const QString reference = checked(QStringLiteral("%1.%2").arg(nodeReference, name));
        if (reference.isEmpty())
            continue;
        QStandardItem *dataSet = makeTreeItem(reference, ":/images/DS.png", TreeItemKind::Dataset);
        // The dataset appears under its node in both the data tree and the datasets tree, but only
        // the copy in the datasets tree gets the attribute items below its members.
        QStandardItem *datasetSet = makeTreeItem(reference, ":/images/DS.png", TreeItemKind::Dataset);
        dataNode->appendRow(dataSet);
        datasetNode->appendRow(datasetSet);
        bool deletable = false;
        const QStringList members = connection.getDataSetDirectory(&error, reference, &deletable);
        if (connectionLost(error))
            return false;
        emit message(QStringLiteral("   ") + QStringLiteral("    Data set: %1 (%2)\n").arg(name).arg(deletable ? 1 : 0));
        for (const QString &member : members) {
            emit message(QStringLiteral("      ") + member);
            dataSet->appendRow(makeTreeItem(member, nullptr, TreeItemKind::DatasetMember));
            QStandardItem *memberItem = makeTreeItem(member, nullptr, TreeItemKind::DatasetMember);
            datasetSet->appendRow(memberItem);
            // A member is listed as "reference[FC]"; the two parts are needed apart, because the
            // specification request takes the constraint as a separate argument.
            const ItemText parts = splitItemText(member);
            const QString &memberReference = parts.reference;
            const QString &fc = parts.fc;
            if (checked(memberReference).isEmpty())
                continue;
            if (fc.size() > MaxFc) {
                emit message(QStringLiteral("Reference too long: ") + member.left(MaxReference));
                continue;
            }
            // Remembered for MainWindow::memberConstraint, which falls back on it when an item and
            // its parents name no constraint.
            m_lastFc = FunctionalConstraint_fromString(fc);
            const std::unique_ptr<MmsVariableSpecification> specification =
                connection.getVariableSpecification(&error, memberReference, FunctionalConstraint(m_lastFc));
            if (connectionLost(error))
                return false;
            emit message(QStringLiteral("GetVariableSpecification"));
            // The members' own items are already in place, so a null specification just leaves
            // this member without children.
            addAttributeTree(specification.get(), memberItem, memberReference);
        }
    }

    // Both kinds of report control block are listed the same way; they differ in the class asked
    // for, the tag inside the reference, the icon and the item kind.
    const struct
    {
        AcsiClass acsiClass;
        const char *tag;
        const char *icon;
        int kind;
    } controls[] = {{ACSI_CLASS_URCB, "RP", ":/images/RP.png", TreeItemKind::UnbufferedReport},
                    {ACSI_CLASS_BRCB, "BR", ":/images/BR.png", TreeItemKind::BufferedReport}};
    for (const auto &control : controls) {
        const QStringList names = connection.getLogicalNodeDirectory(&error, nodeReference, control.acsiClass);
        if (connectionLost(error))
            return false;
        for (const QString &name : names) {
            // Report references use the MMS form with '$': node "LD/LN", tag "RP" and name "r1"
            // give "LD/LN$RP$r1".
            const QString reference =
                checked(QStringLiteral("%1$%2$%3").arg(nodeReference, QLatin1String(control.tag), name));
            if (reference.isEmpty())
                continue;
            dataNode->appendRow(makeTreeItem(reference, control.icon, control.kind));
            reportNode->appendRow(makeTreeItem(reference, control.icon, control.kind));
            // The block's values serve only the message line below; the tree items exist whether
            // or not they can be read.
            const std::unique_ptr<ClientReportControlBlock> block = connection.getRCBValues(&error, reference);
            if (connectionLost(error))
                return false;
            if (block)
                emit message(QStringLiteral("   ") + QStringLiteral("%1: %2 -> DS: %3")
                                                        .arg(QLatin1String(control.tag), reference,
                                                             block->dataSetReference()));
        }
    }

    // A node without datasets has no place in the datasets tree.
    if (!datasetNode->hasChildren())
        datasetDevice->removeRow(datasetNode->row());
    return true;
}

void IedBrowser::addAttributeTree(const MmsVariableSpecification *specification, QStandardItem *parent,
                                  const QString &prefix)
{
    if (!specification)
        return;
    // A member that is no structure gets a single child with the member's own reference, so that
    // there is a value item to double-click below it.
    if (specification->type() != MMS_STRUCTURE) {
        parent->appendRow(makeTreeItem(prefix, nullptr, TreeItemKind::MemberValue));
        return;
    }
    for (int i = 0; i < specification->getSize(); ++i) {
        const MmsVariableSpecification *child = specification->getChildSpecificationByIndex(i);
        if (!child)
            continue;
        emit message(child->name());
        // The full path is built on the way down: prefix "LD/LN.Pos" and child "stVal" give
        // "LD/LN.Pos.stVal", which is then the prefix for the next level.
        const QString text = prefix + QLatin1Char('.') + child->name();
        // Kind 0 marks the items below a structure; MainWindow accepts it beside MemberValue when
        // a row is added to the dataset objects table.
        QStandardItem *item = makeTreeItem(text, ":/images/DA.png", 0);
        parent->appendRow(item);
        if (child->type() == MMS_STRUCTURE)
            addAttributeTree(child, item, text);
    }
}

void IedBrowser::listDataAttributes(const QString &reference, IedConnection &connection, QStandardItem *parent)
{
    // The text of a nested call can end in "[FC]", which must not end up in the middle of a longer
    // reference: "LD/LN.Pos.stVal[ST]" is cut to "LD/LN.Pos.stVal".
    const QString base = reference.section(QLatin1Char('['), 0, 0);
    IedClientError error = IED_ERROR_OK;
    const QStringList names = connection.getDataDirectoryFC(&error, base);
    // An error ends this branch only. The recursion otherwise stops by itself where the directory
    // has no names.
    if (error != IED_ERROR_OK)
        return;
    for (const QString &name : names) {
        const QString text = QStringLiteral("%1.%2").arg(base, name);
        // The length is checked without the constraint suffix, while the item keeps the suffix for
        // splitItemText to find later.
        if (checked(text.section(QLatin1Char('['), 0, 0)).isEmpty())
            continue;
        QStandardItem *item = makeTreeItem(text, ":/images/DA.png", TreeItemKind::DataAttribute);
        parent->appendRow(item);
        listDataAttributes(text, connection, item);
    }
}

void IedBrowser::readObjectSpec(IedConnection &connection, const QString &text, QStandardItemModel *reports)
{
    // Replaces whatever stood at row 0 of the reports tree; the rows after it stay.
    reports->setItem(0, 0, makeTreeItem(text, ":/images/DO.png", TreeItemKind::DataObject));
    QStandardItem *item = reports->item(0, 0);
    const ItemText parts = splitItemText(text);
    const QString &reference = parts.reference;
    const QString &fc = parts.fc;
    // Without a constraint there is nothing to ask for: the item stands alone.
    if (fc.isEmpty() || fc.size() > MaxFc || checked(reference).isEmpty())
        return;
    m_lastFc = FunctionalConstraint_fromString(fc);
    IedClientError error = IED_ERROR_OK;
    const std::unique_ptr<MmsVariableSpecification> specification =
        connection.getVariableSpecification(&error, reference, FunctionalConstraint(m_lastFc));
    emit message(QStringLiteral("GetVariableSpecification"));
    addAttributeTree(specification.get(), item, reference);
}

bool IedBrowser::readValue(IedConnection &connection, const QString &reference, int fc, Value *value)
{
    IedClientError error = IED_ERROR_OK;
    // The value object is freed on return, so the type and texts are copied out below. On failure
    // *value is left as the caller passed it.
    const std::unique_ptr<MmsValue> read = connection.readObject(&error, reference, FunctionalConstraint(fc));
    if (error != IED_ERROR_OK || !read) {
        emit message(QStringLiteral("IedConnection_readObject failed!\n"));
        return false;
    }
    value->type = int(read->type());
    value->typeString = read->typeString();
    value->printed = read->printToBuffer(1024);
    return true;
}
