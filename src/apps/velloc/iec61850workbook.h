#pragma once

#include <QString>

class TableWidgetAdapter;

// What the exchange workbook is written from: the four tables and the IED loaded last.
struct Iec61850WorkbookSources
{
    const TableWidgetAdapter *dataObjects = nullptr;
    const TableWidgetAdapter *reports = nullptr;
    const TableWidgetAdapter *datasets = nullptr;
    const TableWidgetAdapter *datasetObjects = nullptr;
    QString iedName;
    QString ipAddress;
    QString port;
};

// Makes the program's embedded icons and template reachable (a static library's
// resources are not registered by themselves).
void initVellocResources();

// Fills a copy of the IEC 61850 template from the sources and saves it at path (an
// existing file is replaced); false when it could not be saved.
bool writeIec61850Workbook(const Iec61850WorkbookSources &sources, const QString &path);
