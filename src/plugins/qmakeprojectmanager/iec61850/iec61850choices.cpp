/*
 * Supplies the entries of two fixed combo boxes and two small widget helpers to the row dialogs.
 * The dialogs keep the position of the chosen entry and not its text, so the order of both lists
 * is part of the stored data. An entry inserted anywhere but at the end would change the meaning
 * of rows already stored.
 */
#include "iec61850/iec61850choices.h"

#include <QComboBox>
#include <QLineEdit>

namespace Iec61850Choices {

// Positions run from 0 to 15; MMS_BOOLEAN, for example, is 2. The trailing spaces are part of the
// texts shown.
QStringList objectTypes()
{
    return {QStringLiteral("MMS_ARRAY "),         QStringLiteral("MMS_STRUCTURE "),
            QStringLiteral("MMS_BOOLEAN "),       QStringLiteral("MMS_BIT_STRING "),
            QStringLiteral("MMS_INTEGER "),       QStringLiteral("MMS_UNSIGNED "),
            QStringLiteral("MMS_FLOAT "),         QStringLiteral("MMS_OCTET_STRING "),
            QStringLiteral("MMS_VISIBLE_STRING "), QStringLiteral("MMS_GENERALIZED_TIME "),
            QStringLiteral("MMS_BINARY_TIME "),   QStringLiteral("MMS_BCD"),
            QStringLiteral("MMS_OBJ_ID "),        QStringLiteral("MMS_STRING "),
            QStringLiteral("MMS_UTC_TIME "),      QStringLiteral("MMS_DATA_ACCESS_ERROR ")};
}

// Yields 45 entries: 19 constraints for READ at 0 to 18, the same for WRITE at 19 to 37, then the
// control entries from 38 to 44. MX is thus 1 for reading and 20 for writing, and a new constraint
// would shift everything after it.
QStringList functions()
{
    const QStringList constraints = {QStringLiteral("ST"), QStringLiteral("MX"), QStringLiteral("SP"),
                                     QStringLiteral("SV"), QStringLiteral("CF"), QStringLiteral("DC"),
                                     QStringLiteral("SG"), QStringLiteral("SE"), QStringLiteral("SR"),
                                     QStringLiteral("OR"), QStringLiteral("BL"), QStringLiteral("EX"),
                                     QStringLiteral("CO"), QStringLiteral("US"), QStringLiteral("MS"),
                                     QStringLiteral("RP"), QStringLiteral("BR"), QStringLiteral("ALL"),
                                     QStringLiteral("NONE")};
    QStringList texts;
    for (const char *access : {"READ", "WRITE"})
        for (const QString &constraint : constraints)
            texts.append(QStringLiteral("%1_FC_%2 ").arg(QLatin1String(access), constraint));
    texts << QStringLiteral("CONTROL_DIRECT ") << QStringLiteral("CONTROL_SELECTBEFORE ")
          << QStringLiteral("CONTROL_DIRECT_SECURE ") << QStringLiteral("CONTROL_SELECTBEFORE_SECURE ")
          << QStringLiteral("CONTROL_SELECTONLY") << QStringLiteral("CONTROL_SELECTWITHVALUE")
          << QStringLiteral("CONTROL_OPERATE_ON");
    return texts;
}

void fill(QComboBox *combo, const QStringList &texts)
{
    // Cleared first so that a second fill replaces the entries instead of appending to them.
    combo->clear();
    combo->addItems(texts);
    combo->setCurrentIndex(0);
}

void markAdded(QLineEdit *field)
{
    field->setStyleSheet(QStringLiteral("QLineEdit {background:  rgb(255, 211, 203);}"));
}

} // namespace Iec61850Choices
