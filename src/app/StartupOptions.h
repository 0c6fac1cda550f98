#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

// The command-line values main hands to the main window (empty when not given).
struct StartupOptions
{
    QString type;
    QString port;
    QString file;
    QString duration;
    QString samplerate;
    QString proxy;
    QString loadConfig;
    QString loadUi;
    QString saveDir;
    bool asyncSerial = false;
    bool english = false;
    QStringList given; // long names of the options set on the command line

    // The sample rates a recording's WAV header takes, in Hz: the record view's range.
    static constexpr int kMinSampleRate = 1;
    static constexpr int kMaxSampleRate = 9999999;

    // The description, the help and version options, then the twelve options in order.
    static void declare(QCommandLineParser& parser);
    // The values of a parser that has processed the arguments ("logo" is not read).
    static StartupOptions read(const QCommandLineParser& parser);

    // Why these values cannot start a run, naming the option and what it takes; empty
    // when they can. Checked before any port or window opens.
    QString refusal() const;
    // A --type value that names no work type (an empty one asks the selection dialog).
    bool typeUnknown() const;
    // "unknown --type ..." (or "no --type given" for an empty one), with the known types.
    QString unknownTypeText() const;
    // An automatic recording (a port given): nobody is there to answer a dialog.
    bool unattended() const;
    // Why a file given at start cannot be read (not a regular file, over its format's
    // limit, unreadable); empty when it can, or when it does not exist (the window says so).
    QString fileRefusal() const;
    // The --type values, as --help lists them.
    static QString knownTypes();
};
