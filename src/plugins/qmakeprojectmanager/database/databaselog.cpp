/*
 * Defines the logging category through which database debug output is switched on or off.
 */
#include "database/databaselog.h"

Q_LOGGING_CATEGORY(lcDatabase, "lumaflow.database")
