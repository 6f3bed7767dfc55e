/*
 * Registers the built-in resources once, however often it is called.
 */
#include "quillix/resources.h"

#include <QtGlobal>

void registerQuillixResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(quillix);
        return true;
    }();
    Q_UNUSED(registered);
}
