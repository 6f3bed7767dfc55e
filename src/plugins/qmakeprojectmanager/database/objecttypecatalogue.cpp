/*
 * Supplies the object-type names as three ordered lists and joins them into one run of positions
 * with a separator between neighbours. objectTypeName computes the name at a position, while
 * addObjectTypeItems puts the same run into a combo box, so both must count the separators alike.
 * The conversions in objecttypes.cpp use the same positions with fixed numbers, so a change of
 * order or length here has to be made there too.
 */
#include "database/objecttypecatalogue.h"

#include <QComboBox>

// The position of a name is also its Modbus type id, 0 to 16, so the order is part of the meaning.
QStringList modbusRegisterTypeList()
{
    return {QStringLiteral("MODREG_TYPE_U16"),         QStringLiteral("MODREG_TYPE_S16"),
            QStringLiteral("MODREG_TYPE_U32"),         QStringLiteral("MODREG_TYPE_S32"),
            QStringLiteral("MODREG_TYPE_U64"),         QStringLiteral("MODREG_TYPE_S64"),
            QStringLiteral("MODREG_TYPE_FLT"),         QStringLiteral("MODREG_TYPE_DBL"),
            QStringLiteral("MODREG_TYPE_U8"),          QStringLiteral("MODREG_TYPE_S8"),
            QStringLiteral("MODREG_TYPE_ARY"),         QStringLiteral("MODREG_TYPE_SWAPPED_U32"),
            QStringLiteral("MODREG_TYPE_SWAPPED_S32"), QStringLiteral("MODREG_TYPE_SWAPPED_FLT"),
            QStringLiteral("MODREG_TYPE_SWAPPED_DBL"), QStringLiteral("MODREG_TYPE_SWAPPED_S64"),
            QStringLiteral("MODREG_TYPE_BITS")};
}

// The number in brackets is the object group. Blanks pad the names to one length so that the
// brackets line up in a fixed-width font. The order must match kDnp3Groups.
QStringList dnp3ObjectTypeList()
{
    return {QStringLiteral("DNP_OBJTYPE_BINARYINPUT      (01)"), QStringLiteral("DNP_OBJTYPE_BINARYINPUTCHANGE(02)"),
            QStringLiteral("DNP_OBJTYPE_BINARYOUTPUT     (10)"), QStringLiteral("DNP_OBJTYPE_CONTROLRELAY     (12)"),
            QStringLiteral("DNP_OBJTYPE_ANALOGINPUT      (30)"), QStringLiteral("DNP_OBJTYPE_ANALOGINPUTCHANGE(32)"),
            QStringLiteral("DNP_OBJTYPE_ANALOGOUTPUT     (40)"), QStringLiteral("DNP_OBJTYPE_CONTROLANALOG    (41)"),
            QStringLiteral("DNP_OBJTYPE_CLASSOBJ         (60)"), QStringLiteral("DNP_OBJTYPE_DEVICEOBJ        (80)")};
}

QStringList iec10xTypeList()
{
    // The order must match kIecTypes, where a row is turned back into its number by position
    // alone.
    static const struct
    {
        const char *mnemonic;
        int number;
    } types[] = {{"M_SP_NA_1", 1},  {"M_SP_TA_1", 2},  {"M_DP_NA_1", 3},  {"M_DP_TA_1", 4},  {"M_ST_NA_1", 5},
                 {"M_ST_TA_1", 6},  {"M_BO_NA_1", 7},  {"M_BO_TA_1", 8},  {"M_ME_NA_1", 9},  {"M_ME_TA_1", 10},
                 {"M_ME_NB_1", 11}, {"M_ME_TB_1", 12}, {"M_ME_NC_1", 13}, {"M_ME_TC_1", 14}, {"M_IT_NA_1", 15},
                 {"M_IT_TA_1", 16}, {"M_EP_TA_1", 17}, {"M_EP_TB_1", 18}, {"M_EP_TC_1", 19}, {"M_PS_NA_1", 20},
                 {"M_ME_ND_1", 21}, {"M_SP_TB_1", 30}, {"M_DP_TB_1", 31}, {"M_ST_TB_1", 32}, {"M_BO_TB_1", 33},
                 {"M_ME_TD_1", 34}, {"M_ME_TE_1", 35}, {"M_ME_TF_1", 36}, {"M_IT_TB_1", 37}, {"M_EP_TD_1", 38},
                 {"M_EP_TE_1", 39}, {"M_EP_TF_1", 40}, {"C_SC_NA_1", 45}, {"C_DC_NA_1", 46}, {"C_RC_NA_1", 47},
                 {"C_SE_NA_1", 48}, {"C_SE_NB_1", 49}, {"C_SE_NC_1", 50}, {"C_BO_NA_1", 51}, {"C_SC_TA_1", 58},
                 {"C_DC_TA_1", 59}, {"C_RC_TA_1", 60}, {"C_SE_TA_1", 61}, {"C_SE_TB_1", 62}, {"C_SE_TC_1", 63},
                 {"C_BO_TA_1", 64}};
    QStringList list;
    for (const auto &type : types) {
        // One blank before a one-digit number keeps every entry 13 characters long.
        const QString number = QStringLiteral("(%1)").arg(type.number);
        list.append(QLatin1String(type.mnemonic) + (type.number < 10 ? QStringLiteral(" ") : QString()) + number);
    }
    return list;
}

QString objectTypeName(int position)
{
    return objectTypeName(position, modbusRegisterTypeList(), dnp3ObjectTypeList(), iec10xTypeList());
}

QString objectTypeName(int position, const QStringList &modbus, const QStringList &dnp3, const QStringList &iec)
{
    // The separator positions follow from the list lengths.
    const int firstSeparator = modbus.size();
    // With 17 Modbus and 10 DNP3 names the separators are at 17 and 28. The last of the 46 IEC
    // names is then at 28 + 46 = 74, and 75 is already undefined.
    const int secondSeparator = modbus.size() + dnp3.size() + 1;
    if (position < 0 || position > secondSeparator + iec.size())
        return QStringLiteral("UNDEFINED");
    // Tested before the lists are read: a separator has no entry, and position 28 would otherwise
    // ask the IEC list for index -1.
    if (position == firstSeparator || position == secondSeparator)
        return QString(17, QLatin1Char('_'));
    if (position < firstSeparator)
        return modbus.at(position);
    // The extra 1 skips the separator: position 20 gives 20 - 17 - 1 = 2, the group 10 entry.
    if (position < secondSeparator)
        return dnp3.at(position - firstSeparator - 1);
    return iec.at(position - secondSeparator - 1);
}

void addObjectTypeItems(QComboBox *box)
{
    box->addItems(modbusRegisterTypeList());
    // A separator takes up a row of its own, so the rows of the box equal the positions of
    // objectTypeName.
    box->insertSeparator(box->count());
    box->addItems(dnp3ObjectTypeList());
    box->insertSeparator(box->count());
    box->addItems(iec10xTypeList());
}
