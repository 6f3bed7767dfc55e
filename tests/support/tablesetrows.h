#pragma once

#include "database/modeltableset.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"

#include <QtTest>

#include <algorithm>

// The table sets of a project and a first row for each of their tables, as a project
// that has been worked on holds them.
namespace TableSetRows {

// Every table set the project core holds, found among its objects, by caption.
inline QList<ModelTableSet *> tableSets(LumaflwProjectCore &core)
{
    QList<ModelTableSet *> sets = core.findChildren<ModelTableSet *>();
    for (ModelTableSet *set : core.projectTree()->findChildren<ModelTableSet *>())
        if (!sets.contains(set))
            sets.append(set);
    std::sort(sets.begin(), sets.end(), [](const ModelTableSet *a, const ModelTableSet *b) {
        return a->caption(0) < b->caption(0);
    });
    return sets;
}

// A value every column takes: the row's parent is row 1 of its parent table, a block
// column names block 5, a text fits its rule.
inline QVariant fittingValue(const ModelTableSet::TableSpec &spec, int column, bool child)
{
    const QString name = column < spec.modelColumns.size() ? spec.modelColumns.at(column)
                                                           : spec.hiddenColumns.at(column - spec.modelColumns.size());
    if (child && column == 1)
        return 1;
    if (spec.textColumns.contains(name)) {
        if (spec.ipv4Columns.contains(name))
            return QStringLiteral("10.0.0.1");
        if (spec.hexByteColumns.contains(name))
            return QStringLiteral("01");
        return QStringLiteral("a");
    }
    if (spec.blockColumns.contains(name))
        return 5;
    if (spec.realColumns.contains(name))
        return 0.0;
    return 0;
}

// Row 1 of every table of the set, the value given in one column of table kind (none
// when kind is -1).
inline void fillSet(ModelTableSet *set, int kind = -1, const QString &column = QString(),
                    const QVariant &value = QVariant())
{
    for (int k = 0; k < set->tableCount(); ++k) {
        const ModelTableSet::TableSpec &spec = set->spec(k);
        const bool child = k != 0 && !spec.root;
        QVariantList values;
        const int columns = spec.modelColumns.size() + spec.hiddenColumns.size();
        for (int c = 1; c < columns; ++c) {
            const bool given = k == kind && c < spec.modelColumns.size() && spec.modelColumns.at(c) == column;
            values << (given ? value : fittingValue(spec, c, child));
        }
        QVERIFY2(set->insertRow(k, values, 1) == 1, qPrintable(spec.table));
    }
}

} // namespace TableSetRows
