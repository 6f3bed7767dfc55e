#pragma once

#include "mmsclient/clientreportcontrolblock.h"
#include "mmsclient/functionalconstraint.h"
#include "mmsclient/iedclienterror.h"
#include "mmsclient/mmsvalue.h"
#include "mmsclient/mmsvariablespecification.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class MmsConnection;
struct MmsAccessStep;
struct MmsObjectName;

// Classes of names in a logical node.
enum AcsiClass { ACSI_CLASS_DATA_OBJECT, ACSI_CLASS_DATA_SET, ACSI_CLASS_BRCB, ACSI_CLASS_URCB };

// An IEC 61850 client connection over MMS, with the calls the IEC 61850 browser
// makes. References follow IEC 61850 ("LD/LN.DO.DA", an array element "DA(3)");
// they map onto MMS names as IEC 61850-8-1 says (domain LD, variable "LN$FC$DO$DA",
// an element and what follows it as alternate access). Every call waits on
// the caller's thread (see MmsConnection); returned values belong to the caller.
// One type request per logical node and connection serves the data objects,
// attribute directories, member specifications and report control blocks of
// that node.
class IedConnection : public QObject
{
    Q_OBJECT
public:
    explicit IedConnection(QObject *parent = nullptr);
    ~IedConnection() override;

    void setTimeouts(int connectMs, int requestMs, int closeMs);

    IedClientError connect(const QString &host, quint16 port = 102);
    void close();

    QStringList getLogicalDeviceList(IedClientError *error);
    QStringList getLogicalDeviceDirectory(IedClientError *error, const QString &logicalDevice);
    QStringList getLogicalNodeDirectory(IedClientError *error, const QString &logicalNodeReference,
                                        AcsiClass acsiClass);
    // Members as "LD/LN.DO.DA[FC]"; an array element as "LD/LN.DO.DA(3)[FC]".
    QStringList getDataSetDirectory(IedClientError *error, const QString &dataSetReference, bool *isDeletable);
    std::unique_ptr<MmsVariableSpecification> getVariableSpecification(IedClientError *error,
                                                                       const QString &reference,
                                                                       FunctionalConstraint fc);
    // Sub-elements of a data object or attribute, each as "name[FC]".
    QStringList getDataDirectoryFC(IedClientError *error, const QString &reference);
    std::unique_ptr<ClientReportControlBlock> getRCBValues(IedClientError *error, const QString &rcbReference);
    std::unique_ptr<MmsValue> readObject(IedClientError *error, const QString &reference, FunctionalConstraint fc);

private:
    struct Reference
    {
        QString logicalDevice;
        QString logicalNode;
        QStringList path; // data object, then attributes
        // From the first array element on ("DA(3).cVal"): the steps inside the variable.
        QList<MmsAccessStep> access;
    };
    static bool parseReference(const QString &text, Reference *reference);
    // The reference text of the steps: "(index)" for an element, ".name" for a component.
    static QString accessText(const QList<MmsAccessStep> &steps);

    IedClientError malformed();
    IedClientError nameList(int objectClass, const QString &domain, QStringList *names);
    const QStringList *domainNames(IedClientError *error, int objectClass, const QString &domain);
    const MmsVariableSpecification *logicalNodeType(IedClientError *error, const QString &domain,
                                                    const QString &node);
    IedClientError buildTypeByDataObject(const QString &domain, const QString &node, MmsVariableSpecification *type);
    IedClientError variableType(const MmsObjectName &name, MmsVariableSpecification *type);

    std::unique_ptr<MmsConnection> m_connection;
    int m_connectMs = 10000;
    int m_requestMs = 5000;
    int m_closeMs = 2000;
    // Per connection: name lists by class and domain, and node types by "LD/LN".
    QHash<QString, QStringList> m_names;
    QHash<QString, MmsVariableSpecification> m_nodeTypes;
};
