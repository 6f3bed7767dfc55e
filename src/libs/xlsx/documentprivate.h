#pragma once

#include "xlsx/relationships.h"
#include "xlsx/sharedstrings.h"
#include "xlsx/worksheet.h"
#include "xlsx/zippackage.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <vector>

namespace QXlsx {

// State of a Document: the package, its sheets and shared strings, loading and
// saving.
class DocumentPrivate
{
public:
    struct Sheet {
        QString name;
        QString part;          // package part name, empty when unresolved
        bool isWorksheet = false;
        int state = 0;         // 0 not read yet, 1 read, -1 unreadable
        Worksheet cells;
    };

    bool load(const QByteArray &data);
    void createNew();
    bool ensureParsed(int index);
    bool save(QByteArray *out);

    ZipPackage package;
    bool valid = false;
    std::vector<Sheet> sheets;
    SharedStrings strings;
    int current = 0;

private:
    bool readPart(const QString &name, QByteArray *out) const;
    bool loadParts();
    QByteArray patchedWorkbook(const QByteArray &xml) const;
    static QByteArray appendToRoot(const QByteArray &xml, const QByteArray &localName, const QByteArray &attributes);
    // The part without the children of its root whose attribute has the value.
    static QByteArray removeFromRoot(const QByteArray &xml, const QString &attribute, const QString &value);

    // Parts of a workbook made here (not read from a package), in package order.
    QVector<QPair<QString, QByteArray>> m_generated;
    QString m_workbookPart;
    QString m_workbookRelsPart;
    QString m_sharedStringsPart;
    Relationships m_workbookRels;
    int m_activeTab = 0;
};

} // namespace QXlsx
