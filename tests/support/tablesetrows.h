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
        // A meter keeps its password with the password's length.
        const int password = spec.modelColumns.indexOf(QStringLiteral("password"));
        const int length = spec.modelColumns.indexOf(QStringLiteral("password_len"));
        if (password > 0 && length > 0 && !(k == kind && column == QLatin1String("password_len")))
            values[length - 1] = values.at(password - 1).toString().size();
        QVERIFY2(set->insertRow(k, values, 1) == 1, qPrintable(spec.table));
    }
}

} // namespace TableSetRows

namespace TableSetRows {

// A row each table of the object keeps that the device image takes whole, as a user
// would have entered it: the set's first rows, a meter's password as long as its
// length says, a NAT rule, an NTP source, a register of block 5, a text in the first
// string, the first inputs' settings, the time and meter settings.
inline void fillValidRows(TableData *owner)
{
    const QStringList names = owner->tableNames();
    const auto run = [owner](const QString &sql, const QVariantList &values = {}) {
        QVERIFY2(owner->executeQuery(sql, values) != -1, qPrintable(sql));
    };
    if (auto *set = qobject_cast<ModelTableSet *>(owner)) {
        fillSet(set);
        if (names.contains(QStringLiteral("modc_sayac_data"))) {
            run(QStringLiteral("INSERT INTO modc_settings_data (poll_frequency) VALUES (30)"));
        }
        return;
    }
    if (names.contains(QStringLiteral("nat_data")))
        run(QStringLiteral("INSERT INTO nat_data (enabled, ext_port, lan_port, lan_ip, flags) VALUES (1, 8080, 80, "
                           "'3232235786', 0)"));
    if (names.contains(QStringLiteral("timesync_table")))
        run(QStringLiteral("INSERT INTO timesync_table (resourceType, serverIp, serverPort, statusBlockNo, "
                           "manualTrigBlockNo, busyBlockNo, orderNo) VALUES (2, '10.0.0.1', 123, 5, 5, 5, 0)"));
    if (names.contains(QStringLiteral("programsettings")))
        for (const char *key : {"TIMESYNCSOURCE_SYNC_PERIOD", "TIMESYNCSOURCE_RETRY_PERIOD",
                                "TIMESYNCSOURCE_LASTUPDATE_TIME", "TIMESYNCSOURCE_LASTUPDATE_METHOD",
                                "TIMESYNCSOURCE_REMOTEUPDATE_ENABLED"})
            run(QStringLiteral("INSERT INTO programsettings (setting_key, setting_value) VALUES (?, '1')"),
                {QLatin1String(key)});
    if (names.contains(QStringLiteral("varaddress_table"))) {
        run(QStringLiteral("INSERT INTO varaddress_table (alias, line_label, points_count, variable_type, "
                           "protocol_type, start_address, object_type, object_class, trig_send, exec_method, "
                           "send_method, change_value, description, qualityregister, sendtrig_block, object_set) "
                           "VALUES ('a', 5, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, '', 0, 0, 0)"));
        run(QStringLiteral("UPDATE string_table SET strtext = 'a' WHERE uid = 1"));
    }
    for (const QString &inputs : {QStringLiteral("ain_configuration"), QStringLiteral("rtd_configuration")})
        if (names.contains(inputs)) {
            run(QStringLiteral("INSERT INTO %1 (blockno, offset) SELECT -1, 0 WHERE NOT EXISTS (SELECT 1 FROM %1 "
                               "WHERE offset = 0)")
                    .arg(inputs));
            run(QStringLiteral("UPDATE %1 SET alfaenabled = 1, alfa = 0.5, mean_size = 16, rounding = 1, inputtype = 1 "
                               "WHERE offset = 0")
                    .arg(inputs));
        }
}

} // namespace TableSetRows
