/*
 * Defines the recording log category; QtInfoMsg keeps debug lines off by default.
 */
#include "record/RecordLog.h"

Q_LOGGING_CATEGORY(lcRecord, "sonark.record", QtInfoMsg)
