#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QProgressBar;
class QStandardItem;
class QStandardItemModel;

// One logical node of the IED loaded last.
struct SclNodeRecord
{
    QString iedName;
    QString ldInst;
    QString lnClass;
    QString lnType;
    QString lnInst;
    QString prefix;
};

// One report-control-block instance and its dataset.
struct SclReportRecord
{
    QString reference;
    QString datasetReference;
};

// Reads an SCL/CID file: the IEDs it names, and one IED into the data, dataset and
// report trees, its logical-node and report records and its access point's address.
// Only the elements and attributes the trees need are read; nothing is validated.
class SclLoader : public QObject
{
    Q_OBJECT
public:
    // Instance names carry a two-digit number: no device offers more.
    static constexpr int MaxReportInstances = 99;

    explicit SclLoader(QObject *parent = nullptr);

    // Parses the file; false (nothing changed) when it cannot be read as XML.
    bool open(const QString &path);
    // The names of the file's IEDs, in document order.
    QStringList iedNames() const;

    // Reads the IED into the three models (each already holding its header); the
    // progress bar, when given, follows the data objects of each node type.
    void load(const QString &iedName, QStandardItemModel *data, QStandardItemModel *datasets,
              QStandardItemModel *reports, QProgressBar *progress = nullptr);

    int parse_devices(QDomElement root, QString iedName);
    int parse_dataobject(QDomElement root);
    int parse_datasets(QDomElement root);
    int parse_reports(QDomElement root);
    void parse_ipsettings(QDomElement root, QString iedName);
    QDomNodeList doTypeAttributes(QDomElement root, QString id);
    QDomNodeList daTypeAttributes(QDomElement root, QString id);
    QString dataObjectType(QString doName, QString lnClass);
    void expandDatasetMember(QDomElement fcda, QStandardItem *member);

    QDomElement sclRoot;
    QList<SclNodeRecord> sclNodes;
    QList<SclReportRecord> sclReports;
    QString sclIpAddress;
    QString sclPort;

signals:
    // A line for the Info Screen.
    void message(const QString &line);
    // The IED's access point was found: its address and port are read.
    void accessPointRead();
    // A line for the status bar: the file asked for more than the loader takes.
    void statusMessage(const QString &text);

private:
    // The item of the IED of the first record, or null when there is no record.
    QStandardItem *iedItem(const SclNodeRecord &first) const;
    QDomElement findIed(const QDomElement &root, const QString &name) const;
    // The dataset and report trees: the first device of the first record's IED, its
    // item put into the model, each child node visited with its LN reference.
    void walkFirstDevice(const QDomElement &root, QStandardItemModel *model,
                         const std::function<void(const QDomNode &, const QString &, QStandardItem *)> &visit);
    // The attribute tree of the data attributes under the parent; kinds as in the data
    // tree, or as below a dataset member.
    void expandAttributes(const QString &doReference, QStandardItem *parent, const QDomNodeList &attributes,
                          bool underMember);
    // The type lookups of one load: the first type of each id, the first class holding
    // each data object.
    void indexTypes(const QDomElement &root);

    QStandardItemModel *m_data = nullptr;
    QStandardItemModel *m_datasets = nullptr;
    QStandardItemModel *m_reports = nullptr;
    QProgressBar *m_progress = nullptr;
    QDomDocument m_document;
    QDomElement m_indexedRoot;
    QHash<QString, QDomElement> m_doTypes;
    QHash<QString, QDomElement> m_daTypes;
    QHash<QString, QList<QDomElement>> m_nodeTypes;
    QHash<QString, QString> m_dataObjectTypes;
};

// The reference of a logical node: IED name, LD instance, prefix, class and instance.
QString logicalNodeReference(const QString &iedName, const QString &ldInst, const QString &prefix,
                             const QString &lnClass, const QString &lnInst);
