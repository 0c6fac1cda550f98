#pragma once

#include <QLoggingCategory>

// Per-package trace of the recording assemblers; off unless enabled with
// QT_LOGGING_RULES="sonark.record.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcRecord)
