/*
 * Keeps a report control block's values next to its component names and looks one up by its
 * position in both lists.
 */
#include "mmsclient/clientreportcontrolblock.h"

ClientReportControlBlock::ClientReportControlBlock(const QString &reference, const QStringList &componentNames,
                                                   const MmsValue &values)
    : m_reference(reference)
    , m_names(componentNames)
    , m_values(values)
{
}

QString ClientReportControlBlock::dataSetReference() const
{
    const int index = m_names.indexOf(QStringLiteral("DatSet"));
    // Names and values come from separate replies, so the index is checked against the values too.
    if (index < 0 || m_values.type() != MMS_STRUCTURE || index >= int(m_values.components().size()))
        return QString();
    const MmsValue &dataSet = m_values.components()[size_t(index)];
    if (dataSet.type() != MMS_VISIBLE_STRING || dataSet.bytes().isEmpty())
        return QString();
    return QString::fromLatin1(dataSet.bytes());
}
