#pragma once

#include "mmsclient/mmspdu.h"
#include "mmsclient/mmsvalue.h"
#include "mmsclient/mmsvariablespecification.h"

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The MMS view (IEC 61850-8-1 naming) of a server described by an SCL file:
// one domain per logical device, one structured variable per logical node
// (functional constraints, then data objects and attributes), datasets as
// named variable lists "LN$ds" and report control blocks under RP and BR. A
// "count" makes an attribute or sub-object an array; an FCDA's "ix" selects an
// element of it.
// Every leaf has a value of its own, made from its name.
class TestIedModel
{
public:
    struct Domain
    {
        QMap<QString, MmsVariableSpecification> nodes; // by logical node name
        QMap<QString, MmsValue> values;                // by logical node name
        QMap<QString, QList<MmsObjectName>> dataSets;  // by "LN$ds"
        QStringList variableNames;                     // every nested name, sorted
    };

    bool load(const QString &sclPath, QString *error);

    QStringList domainNames() const { return m_domains.keys(); }
    const Domain *domain(const QString &name) const;
    // The type or value at "LN$FC$DO$...", or null; the value of a part of it when
    // the steps select one.
    const MmsVariableSpecification *type(const QString &domain, const QString &item) const;
    const MmsValue *value(const QString &domain, const QString &item,
                          const QList<MmsAccessStep> &access = QList<MmsAccessStep>()) const;

private:
    // A dataset member: an FCDA, its element "ix" of an array as alternate access.
    MmsObjectName member(const QString &iedName, const QDomElement &fcda) const;

    QMap<QString, Domain> m_domains;
};
