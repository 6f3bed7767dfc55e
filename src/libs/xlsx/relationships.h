#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace QXlsx {

// A package relationships part (*.rels).
class Relationships
{
public:
    struct Item {
        QString id;
        QString type;
        QString target;
        bool external = false;
    };

    bool parse(const QByteArray &xml);
    const QVector<Item> &items() const { return m_items; }
    const Item *findById(const QString &id) const;
    // First relationship whose type ends with "/" + kind ("worksheet", "sharedStrings", ...).
    const Item *findByKind(const QString &kind) const;
    QString unusedId() const;

    // Part name a target refers to, seen from the folder of the source part
    // ("" for the package root); empty when it leaves the package.
    static QString resolve(const QString &sourceFolder, const QString &target);
    // Folder of a part name: "xl/workbook.xml" -> "xl".
    static QString folderOf(const QString &partName);
    // Relationships part of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
    static QString relsPathOf(const QString &partName);

private:
    QVector<Item> m_items;
};

} // namespace QXlsx
