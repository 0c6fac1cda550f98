#pragma once

#include <QLoggingCategory>

// Start-up's progress lines: off unless asked for, e.g.
// QT_LOGGING_RULES="sonark.startup.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcStartup)
