/*
 * Writes the text of a failed soft assertion as a Qt warning.
 */
#include "utils/qtcassert.h"

#include <QDebug>

namespace Utils {

void writeAssertLocation(const char *message)
{
    qWarning("SOFT ASSERT: %s", message);
}

} // namespace Utils
