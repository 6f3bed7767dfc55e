/*
 * Cuts login and password commands after the equals sign, putting three asterisks before the line
 * end.
 */
#include "comm/commandmask.h"

#include <QRegularExpression>

QString CommandMask::mask(const QString &text)
{
    static const QRegularExpression secret(QStringLiteral("(AT\\+(?:LOGIN|PASSWORD)=)[^\\r\\n]*"));
    QString out = text;
    out.replace(secret, QStringLiteral("\\1***"));
    return out;
}
