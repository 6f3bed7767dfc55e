/*
 * Turns the numeric codes of the source table into names on the way to a reader, while the source
 * keeps its numbers. data() reads a cell's number through the base proxy and looks it up in a
 * short list or, for column 7, in the three type lists the constructor fetched once. Columns
 * without a case pass through unchanged.
 */
#include "database/varaddresstableidentitymodel.h"

#include "database/objecttypecatalogue.h"

#include <QCoreApplication>

namespace {
QString pick(const QStringList &names, int value)
{
    // A code outside the list, such as -1 or 4 among four names, gives UNDEFINED instead of an
    // index failure.
    return value >= 0 && value < names.size() ? names.at(value) : QStringLiteral("UNDEFINED");
}

// The context is the base class's name, so translations must be filed under it to be found.
QString translated(const char *text)
{
    return QCoreApplication::translate("QIdentityProxyModel", text);
}
} // namespace

VarAddressTableIdentityModel::VarAddressTableIdentityModel(QObject *project)
    : m_iecList(iec10xTypeList())
    , m_dnp3List(dnp3ObjectTypeList())
    , m_modbusList(modbusRegisterTypeList())
{
    // The project does not become the parent, so the creator has to delete the model.
    Q_UNUSED(project)
}

QVariant VarAddressTableIdentityModel::data(const QModelIndex &index, int role) const
{
    const int column = index.column();
    const bool display = role == Qt::DisplayRole;
    const bool displayOrEdit = display || role == Qt::EditRole;
    // Text that is no number reads as 0, so an empty cell shows the first name.
    const auto value = [&] { return QIdentityProxyModel::data(index, Qt::DisplayRole).toString().toInt(); };
    switch (column) {
    case 2:
        return display ? QVariant(QIdentityProxyModel::data(index, Qt::DisplayRole).toString()) : QVariant();
    case 4:
        return display ? QVariant(pick({QStringLiteral("BINARY"), QStringLiteral("WORD"), QStringLiteral("ANALOG"),
                                        QStringLiteral("LONG")},
                                       value()))
                       : QVariant();
    case 5:
        return display ? QVariant(pick({QStringLiteral("MODBUS"), QStringLiteral("DNP3"), QStringLiteral("IEC101"),
                                        QStringLiteral("IEC104")},
                                       value()))
                       : QVariant();
    case 7:
        return displayOrEdit ? QVariant(objectTypeName(value(), m_modbusList, m_dnp3List, m_iecList)) : QVariant();
    case 9:
        return displayOrEdit ? QVariant(pick({translated("Disabled"), translated("Enabled")}, value())) : QVariant();
    case 10:
        return displayOrEdit ? QVariant(pick({translated("OnChange None"), translated("OnChange Level"),
                                              translated("OnChange Percentage"), translated("OnChange Integral")},
                                             value()))
                             : QVariant();
    case 11:
        return displayOrEdit ? QVariant(pick({translated("Execute Only"), translated("Select Before Execute")}, value()))
                             : QVariant();
    default:
        return QIdentityProxyModel::data(index, role);
    }
}
