#include "records/wholenumbertext.h"

bool readWholeNumber(const QString &text, qint64 *value)
{
    const int start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() <= start || text.size() > start + 19)
        return false;
    for (int i = start; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return false;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    if (ok)
        *value = number;
    return ok;
}
