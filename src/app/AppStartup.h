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

// The exit code of a command line refused before anything opens.
constexpr int kBadCommandLineExit = 2;

// Checks the command line before anything opens: a refused value is named on standard
// error and gives kBadCommandLineExit, a line the parser cannot read gives its message
// and 1 (the parser's own exit); 0 when start-up may go on (an unknown --type in a run
// with a window is named too, and the selection dialog follows).
int refuseBadCommandLine(int argc, char** argv);

// Debug output of every category off, as a normal run wants it; QT_LOGGING_RULES and
// QT_LOGGING_CONF override it.
void quietDebugLines();

// The whole start-up and the event loop; main's return value.
int runApp(int argc, char** argv);
