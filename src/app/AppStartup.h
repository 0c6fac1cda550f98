#pragma once

#include <QString>

class QTranslator;

// The steps of start-up that main runs in order; tests run them one by one.

// The controller with the threaded transports; their feed threads reach the
// controller's feed signals. Before the application object, as the command thread
// starts at once.
void initControllerWithTransports();

// The types queued signals carry across threads, under the names the signals use.
void registerStartupMetaTypes();

// Chinese when the system language's name contains "Chinese" and --english is absent.
bool chooseChineseUi(const QString& languageName, bool english);

// Loads ":/sonark.qm" into translator (a failure is ignored: the source texts are
// English), lists it in translatorList(), and installs it for a Chinese interface;
// otherwise the controller loads its reverse translations. Returns isChineseUi().
bool setupLanguage(QTranslator* translator, bool english);

// The application style sheet.
QString appStyleSheet();

// Whether the command line asks only for the help or the version text.
bool asksForHelpOrVersion(int argc, char** argv);

// The whole start-up and the event loop; main's return value.
int runApp(int argc, char** argv);
