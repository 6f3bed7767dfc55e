/*
 * Defines the communication log category; debug output stays off by default.
 */
#include "comm/commlog.h"

Q_LOGGING_CATEGORY(lfComm, "lumaflow.comm", QtWarningMsg)
