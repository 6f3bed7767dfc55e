#pragma once

#include "masters/dnp3masterrows.h"
#include "masters/mastertables.h"

// The device's DNP3 master: connections, slaves and data objects, and their section
// of the device image.
class Dnp3MasterTableData : public MasterTables<Dnp3MasterRows>
{
    Q_OBJECT
public:
    static const Schema TableSchema;

    Dnp3MasterTableData(SqliteConnector *connector, QObject *parent);

    // The DNP3 master section, from the models in their current row order; the flag
    // is not used.
    QByteArray toByteArray(bool unused = false);
    QStringList sectionLimitErrors() const;
    // Lets the compiler place the section (once per process).
    static void registerImageSection();
};
