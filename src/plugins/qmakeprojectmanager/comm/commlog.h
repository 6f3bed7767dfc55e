#pragma once

#include <QLoggingCategory>

// Debug log of the device communication layer. Protocol details go here only.
Q_DECLARE_LOGGING_CATEGORY(lfComm)
