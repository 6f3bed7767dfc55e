#pragma once

#include <QLoggingCategory>

// Debug output of the project database and its table objects.
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
