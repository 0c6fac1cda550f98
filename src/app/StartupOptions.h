#pragma once

#include <QString>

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

    // The description, the help and version options, then the twelve options in order.
    static void declare(QCommandLineParser& parser);
    // The values of a parser that has processed the arguments ("logo" is not read).
    static StartupOptions read(const QCommandLineParser& parser);
};
