#pragma once

#include <QList>
#include <QString>

class TableWidgetAdapter;

// A device rows were collected from: an IED of an SCL file or a server browsed online.
// The export names it as one connection.
struct Iec61850Device
{
    QString name;
    QString ipAddress;
    QString port;

    bool operator==(const Iec61850Device &other) const
    {
        return name == other.name && ipAddress == other.ipAddress && port == other.port;
    }
};

// What the exchange workbook is written from: the four tables, whose rows name their
// device (TableWidgetAdapter::rowDevice, an index into devices), and the IED loaded
// last, which a row naming no device belongs to and the workbook always lists.
struct Iec61850WorkbookSources
{
    const TableWidgetAdapter *dataObjects = nullptr;
    const TableWidgetAdapter *reports = nullptr;
    const TableWidgetAdapter *datasets = nullptr;
    const TableWidgetAdapter *datasetObjects = nullptr;
    QList<Iec61850Device> devices;
    int lastLoaded = -1;
};

// Makes the program's embedded icons and template reachable (a static library's
// resources are not registered by themselves).
void initVellocResources();

// Fills a copy of the IEC 61850 template from the sources and saves it at path (an
// existing file is replaced); false when it could not be saved.
bool writeIec61850Workbook(const Iec61850WorkbookSources &sources, const QString &path);
