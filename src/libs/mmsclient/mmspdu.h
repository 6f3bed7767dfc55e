#pragma once

#include "mmsclient/mmsvalue.h"
#include "mmsclient/mmsvariablespecification.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// One step of an alternate access: an array element by index, or a structure
// component by name.
struct MmsAccessStep
{
    bool isIndex = false;
    quint32 index = 0;
    QString component;

    static MmsAccessStep element(quint32 index) { return {true, index, QString()}; }
    static MmsAccessStep member(const QString &component) { return {false, 0, component}; }
    bool operator==(const MmsAccessStep &o) const
    {
        return isIndex == o.isIndex && (isIndex ? index == o.index : component == o.component);
    }
};

// An MMS object name: domain-specific when the domain is given, else VMD-specific.
// A variable in a read or a variable list may select a part of itself: the steps
// of its alternate access, outermost first (array elements cannot be named).
struct MmsObjectName
{
    MmsObjectName(const QString &domain = QString(), const QString &item = QString(),
                  const QList<MmsAccessStep> &alternateAccess = QList<MmsAccessStep>())
        : domain(domain), item(item), alternateAccess(alternateAccess)
    {
    }

    QString domain;
    QString item;
    QList<MmsAccessStep> alternateAccess;
    bool operator==(const MmsObjectName &o) const
    {
        return domain == o.domain && item == o.item && alternateAccess == o.alternateAccess;
    }
};

// The ISO 9506 MMS PDUs that the browser's client sends and reads, and the ones
// a server answers with (the test server uses those).
class MmsPdu
{
public:
    enum Service {
        GetNameList = 1,
        Read = 4,
        GetVariableAccessAttributes = 6,
        GetNamedVariableListAttributes = 12
    };
    enum ObjectClass { NamedVariable = 0, NamedVariableList = 2, Domain = 9 };
    enum ErrorClass { ErrorDefinition = 2, ErrorResource = 3, ErrorService = 4, ErrorAccess = 7, ErrorOthers = 12 };

    enum class Kind {
        Unknown,
        ConfirmedRequest,
        ConfirmedResponse,
        ConfirmedError,
        Unconfirmed,
        Reject,
        InitiateRequest,
        InitiateResponse,
        InitiateError,
        ConcludeRequest,
        ConcludeResponse,
        ConcludeError
    };

    // A decoded PDU: its kind, invoke id and service, and the service element's
    // contents for the service decoders below.
    struct Message
    {
        Kind kind = Kind::Unknown;
        quint32 invokeId = 0;
        bool hasInvokeId = false;
        int service = -1;
        QByteArray serviceContents;
        int errorClass = -1;
        int errorCode = -1;
        int pduSize = 0; // initiate: the local detail (largest PDU)
    };

    // Client side.
    static QByteArray initiateRequest(int maxPduSize);
    static QByteArray concludeRequest();
    static QByteArray confirmedRequest(quint32 invokeId, const QByteArray &service);
    static QByteArray getNameListRequest(int objectClass, const QString &domain, const QString &continueAfter);
    static QByteArray readRequest(const MmsObjectName &name);
    static QByteArray getVariableAccessAttributesRequest(const MmsObjectName &name);
    static QByteArray getNamedVariableListAttributesRequest(const MmsObjectName &name);

    static bool decodeGetNameListResponse(const Message &m, QStringList *names, bool *moreFollows);
    static bool decodeReadResponse(const Message &m, std::vector<MmsValue> *results);
    static bool decodeGetVariableAccessAttributesResponse(const Message &m, MmsVariableSpecification *spec);
    static bool decodeGetNamedVariableListAttributesResponse(const Message &m, bool *deletable,
                                                             QList<MmsObjectName> *variables);

    // Server side.
    static QByteArray initiateResponse(int pduSize);
    static QByteArray concludeResponse();
    static QByteArray confirmedResponse(quint32 invokeId, const QByteArray &service);
    static QByteArray confirmedError(quint32 invokeId, int errorClass, int code);
    static QByteArray reject(quint32 invokeId, int reason);
    static QByteArray getNameListResponse(const QStringList &names, bool moreFollows);
    static QByteArray readResponse(const std::vector<MmsValue> &results);
    static QByteArray getVariableAccessAttributesResponse(const MmsVariableSpecification &spec);
    static QByteArray getNamedVariableListAttributesResponse(bool deletable, const QList<MmsObjectName> &variables);

    static bool decodeGetNameListRequest(const Message &m, int *objectClass, QString *domain, QString *continueAfter);
    // Read (with its alternate access), GetVariableAccessAttributes or
    // GetNamedVariableListAttributes of one name.
    static bool decodeObjectNameRequest(const Message &m, MmsObjectName *name);

    // Any PDU; false when it is malformed. Unknown optional fields are skipped.
    static bool decode(const QByteArray &pdu, Message *message);
};
