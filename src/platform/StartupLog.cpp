/*
 * Defines the start-up logging category; its QtInfoMsg threshold drops debug messages by default.
 */
#include "platform/StartupLog.h"

Q_LOGGING_CATEGORY(lcStartup, "sonark.startup", QtInfoMsg)
