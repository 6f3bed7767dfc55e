/*
 * Converts between a protocol's own type ids and rows of the combined object-type list, and looks
 * up type names. The tables are ordered by row: an entry's place plus the first row of its
 * protocol gives the combined row, and subtracting that first row leads back to the id. Ids have
 * gaps, so going from id to row needs a search, while going from row to id is a direct access.
 */
#include "database/objecttypes.h"

namespace {

// Also serves the DNP3 groups, with the group number as id.
struct IecType
{
    int id;
    const char *name;
};

// Entries may not be reordered alone: their place fixes the row, and iec10xTypeList shows its
// names in the same order.
const IecType kIecTypes[] = {
    {1, "M_SP_NA_1"},  {2, "M_SP_TA_1"},  {3, "M_DP_NA_1"},  {4, "M_DP_TA_1"},  {5, "M_ST_NA_1"},
    {6, "M_ST_TA_1"},  {7, "M_BO_NA_1"},  {8, "M_BO_TA_1"},  {9, "M_ME_NA_1"},  {10, "M_ME_TA_1"},
    {11, "M_ME_NB_1"}, {12, "M_ME_TB_1"}, {13, "M_ME_NC_1"}, {14, "M_ME_TC_1"}, {15, "M_IT_NA_1"},
    {16, "M_IT_TA_1"}, {17, "M_EP_TA_1"}, {18, "M_EP_TB_1"}, {19, "M_EP_TC_1"}, {20, "M_PS_NA_1"},
    {21, "M_ME_ND_1"}, {30, "M_SP_TB_1"}, {31, "M_DP_TB_1"}, {32, "M_ST_TB_1"}, {33, "M_BO_TB_1"},
    {34, "M_ME_TD_1"}, {35, "M_ME_TE_1"}, {36, "M_ME_TF_1"}, {37, "M_IT_TB_1"}, {38, "M_EP_TD_1"},
    {39, "M_EP_TE_1"}, {40, "M_EP_TF_1"}, {45, "C_SC_NA_1"}, {46, "C_DC_NA_1"}, {47, "C_RC_NA_1"},
    {48, "C_SE_NA_1"}, {49, "C_SE_NB_1"}, {50, "C_SE_NC_1"}, {51, "C_BO_NA_1"}, {58, "C_SC_TA_1"},
    {59, "C_DC_TA_1"}, {60, "C_RC_TA_1"}, {61, "C_SE_TA_1"}, {62, "C_SE_TB_1"}, {63, "C_SE_TC_1"},
    {64, "C_BO_TA_1"},
};

const IecType kDnp3Groups[] = {
    {1, "DNP_OBJTYPE_BINARYINPUT"},   {2, "DNP_OBJTYPE_BINARYINPUTCHANGE"},
    {10, "DNP_OBJTYPE_BINARYOUTPUT"}, {12, "DNP_OBJTYPE_CONTROLRELAY"},
    {30, "DNP_OBJTYPE_ANALOGINPUT"},  {32, "DNP_OBJTYPE_ANALOGINPUTCHANGE"},
    {40, "DNP_OBJTYPE_ANALOGOUTPUT"}, {41, "DNP_OBJTYPE_CONTROLANALOG"},
    {60, "DNP_OBJTYPE_CLASSOBJ"},     {80, "DNP_OBJTYPE_DEVICEOBJ"},
};

const int kIec103Types[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 23, 26, 27, 28, 29, 30, 31};

const int kModbusLast = 16;
// Row 17 is a separator, so DNP3 starts at 18; its ten groups end at 27, and after the separator
// at 28 IEC starts at 29. The 46 IEC types end at 74, which puts the next separator at 75 and the
// following list at 76.
const int kDnp3First = 18;
const int kIecFirst = 29;
const int kIec103First = 76;

// Takes the array by reference, so the length comes from its type and follows the table when
// entries are added.
template <typename T, int N>
constexpr int count(const T (&)[N]) { return N; }

} // namespace

// Group 12 of protocol 1 is the fourth entry and gives 18 + 3 = 21; type 30 of protocol 2 or 3
// gives 29 + 21 = 50. An id or protocol that is not listed gives -1.
int objectTypeToIndex(int protocolType, int objectTypeId)
{
    switch (protocolType) {
    case 0:
        return (objectTypeId >= 0 && objectTypeId <= kModbusLast) ? objectTypeId : -1;
    case 1:
        for (int i = 0; i < count(kDnp3Groups); ++i)
            if (kDnp3Groups[i].id == objectTypeId)
                return kDnp3First + i;
        return -1;
    case 2:
    case 3:
        for (int i = 0; i < count(kIecTypes); ++i)
            if (kIecTypes[i].id == objectTypeId)
                return kIecFirst + i;
        return -1;
    case 4:
        for (int i = 0; i < count(kIec103Types); ++i)
            if (kIec103Types[i] == objectTypeId)
                return kIec103First + i;
        return -1;
    default:
        return -1;
    }
}

// Separators fall between the ranges and give -1, so callers must test for it before narrowing the
// result to an unsigned type.
int indexToObjectType(int index)
{
    if (index >= 0 && index <= kModbusLast)
        return index;
    if (index >= kDnp3First && index < kDnp3First + count(kDnp3Groups))
        return kDnp3Groups[index - kDnp3First].id;
    if (index >= kIecFirst && index < kIecFirst + count(kIecTypes))
        return kIecTypes[index - kIecFirst].id;
    return -1;
}

// An unknown id, such as the 255 that the address dialog stores for a row without a type, gives an
// empty string.
QString iecTypeIdName(int typeId)
{
    for (const IecType &t : kIecTypes)
        if (t.id == typeId)
            return QLatin1String(t.name);
    return QString();
}

QString dnp3GroupName(int group)
{
    for (const IecType &t : kDnp3Groups)
        if (t.id == group)
            return QLatin1String(t.name);
    return QString();
}
