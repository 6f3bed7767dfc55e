#pragma once

#include "mmsclient/mmsvalue.h"

#include <QString>
#include <QStringList>

// The values of one report control block as read from a server.
class ClientReportControlBlock
{
public:
    ClientReportControlBlock(const QString &reference, const QStringList &componentNames, const MmsValue &values);

    QString reference() const { return m_reference; }
    // The DatSet component; a null string when the block has none or it is empty.
    QString dataSetReference() const;
    const MmsValue &values() const { return m_values; }

private:
    QString m_reference;
    QStringList m_names;
    MmsValue m_values;
};
