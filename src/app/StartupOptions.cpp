#include "app/StartupOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("main", text);
}

} // namespace

void StartupOptions::declare(QCommandLineParser& parser)
{
    parser.setApplicationDescription(tr("Sonark Tuner"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {{QStringLiteral("t"), QStringLiteral("type")}, tr("application type"), QStringLiteral("type")},
        {{QStringLiteral("p"), QStringLiteral("port")}, tr("serial port"), QStringLiteral("port")},
        {{QStringLiteral("f"), QStringLiteral("file")}, tr("save file"), QStringLiteral("file")},
        {{QStringLiteral("d"), QStringLiteral("duration")}, tr("duration (ms)"), QStringLiteral("duration")},
        {{QStringLiteral("s"), QStringLiteral("samplerate")}, tr("sample rate"), QStringLiteral("samplerate")},
        {QStringLiteral("async-serial"), tr("default to async phycial serial")},
        {QStringLiteral("english"), tr("open with english language")},
        {QStringLiteral("proxy"), tr("proxy server"), QStringLiteral("proxy")},
        {QStringLiteral("load-config"), tr("load config file"), QStringLiteral("load-config")},
        {QStringLiteral("load-ui"), tr("load ui config"), QStringLiteral("load-ui")},
        {QStringLiteral("save-dir"), tr("save to dir"), QStringLiteral("save-dir")},
        {QStringLiteral("logo"), tr("logo path"), QStringLiteral("logo")},
    });
}

StartupOptions StartupOptions::read(const QCommandLineParser& parser)
{
    const auto value = [&parser](const char* name) {
        const QString option = QLatin1String(name);
        return parser.isSet(option) ? parser.value(option) : QString();
    };
    StartupOptions o;
    o.type = value("type");
    o.port = value("port");
    o.file = value("file");
    o.duration = value("duration");
    o.samplerate = value("samplerate");
    o.proxy = value("proxy");
    o.loadConfig = value("load-config");
    o.loadUi = value("load-ui");
    o.saveDir = value("save-dir");
    o.asyncSerial = parser.isSet(QStringLiteral("async-serial"));
    o.english = parser.isSet(QStringLiteral("english"));
    return o;
}
