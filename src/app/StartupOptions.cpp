/*
 * Declares the command line options, copies the parsed values into a StartupOptions object and
 * checks whether the program can start with them. declare has to run before the command line is
 * parsed, and read after it. The checks return a message for the user, or an empty string when
 * there is nothing to object to. Besides the values, read records in given which options were
 * present, and refusal and unattended depend on that list.
 */
#include "app/StartupOptions.h"

#include "app/WorkType.h"
#include "platform/FileLimits.h"
#include "platform/RegularFile.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <limits>

namespace {

// Looks texts up in the context "main", so translations for this code must be filed under that
// name.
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
    // An entry with a value name at the end expects a value; "async-serial" and "english" have
    // none and are plain switches.
    parser.addOptions({
        {{QStringLiteral("t"), QStringLiteral("type")}, tr("application type") + QStringLiteral(" (%1)").arg(knownTypes()),
         QStringLiteral("type")},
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
    // An option that was not set yields a null string, so the fields alone do not show whether it
    // was missing or given as empty.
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
    // Keeps "absent" apart from "present but empty": --port "" leaves port empty but puts "port"
    // into given, which refusal then turns down.
    for (const char* name : {"type", "port", "file", "duration", "samplerate", "proxy", "load-config", "load-ui",
                             "save-dir"}) {
        if (parser.isSet(QLatin1String(name)))
            o.given.append(QLatin1String(name));
    }
    return o;
}

namespace {

// A whole decimal number within [low, high]; anything else is refused.
bool wholeNumberIn(const QString& text, qint64 low, qint64 high)
{
    bool ok = false;
    // Parsed as 64 bits, so 3000000000 is read correctly and then fails an int range instead of
    // wrapping. Surrounding blanks are accepted; an empty text, "1.5", "10ms" and "0x10" leave ok
    // false.
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok && value >= low && value <= high;
}

} // namespace

// Returns the first objection found, or an empty string. Values are checked only for options that
// were given, so a missing sample rate passes.
QString StartupOptions::refusal() const
{
    if (given.contains(QLatin1String("port")) && port.trimmed().isEmpty())
        return tr("--port: empty; give the serial port of the device, e.g. /dev/ttyUSB0");
    // Without a length an automatic recording would stop as soon as it started.
    const bool recording = type == QLatin1String("record") || type == QLatin1String("var_record");
    // Applies when a port was given as well: "--type record" with --port but no --duration is
    // refused, while without --port the recording is not automatic and may omit it.
    if (recording && unattended() && !given.contains(QLatin1String("duration")))
        return tr("--duration: missing; an automatic recording needs its length, a whole number of milliseconds "
                  "from 1 to %1")
            .arg(std::numeric_limits<int>::max());
    // The upper limit is the largest int: 2147483647 passes and 2147483648 is refused.
    if (given.contains(QLatin1String("duration")) && !wholeNumberIn(duration, 1, std::numeric_limits<int>::max()))
        return tr("--duration: \"%1\" is not a duration; give a whole number of milliseconds from 1 to %2")
            .arg(duration)
            .arg(std::numeric_limits<int>::max());
    if (given.contains(QLatin1String("samplerate")) && !wholeNumberIn(samplerate, kMinSampleRate, kMaxSampleRate))
        return tr("--samplerate: \"%1\" is not a sample rate a WAV file can carry; give a whole number of Hz "
                  "from %2 to %3")
            .arg(samplerate)
            .arg(kMinSampleRate)
            .arg(kMaxSampleRate);
    return QString();
}

bool StartupOptions::typeUnknown() const
{
    // An empty type does not count as unknown here; unknownTypeText has a separate message for it.
    return !type.isEmpty() && !WorkType::fromTypeOption(type);
}

QString StartupOptions::unknownTypeText() const
{
    if (type.isEmpty())
        return tr("no --type given; known types: %1").arg(knownTypes());
    // Both values go into one arg call, which substitutes them in a single pass, so a "%2" inside
    // the typed text stays as it is.
    return tr("unknown --type \"%1\"; known types: %2").arg(type, knownTypes());
}

bool StartupOptions::unattended() const
{
    // Giving a port is what makes a run unattended; the test looks at the option's presence, not
    // at its value.
    return given.contains(QLatin1String("port"));
}

QString StartupOptions::fileRefusal() const
{
    const struct {
        const char* option;
        // A reference to the member of this object, valid for the duration of the call, which is
        // as long as the table lives.
        const QString& path;
        qint64 maxBytes;
    } files[] = {
        {"--load-config", loadConfig, FileLimits::kConfigImageBytes},
        {"--load-ui", loadUi, FileLimits::kSettingsJsonBytes},
    };
    for (const auto& f : files) {
        // A name that does not exist gets the window's own message, as from the menus.
        if (f.path.isEmpty() || !QFileInfo(f.path).exists())
            continue;
        // The check returns the reason for a refusal, empty when the file passes. Each option
        // brings its own size limit, and the first file that fails ends the loop.
        const QString why = RegularFile::check(f.path, f.maxBytes);
        if (!why.isEmpty())
            return QStringLiteral("%1 %2: %3").arg(QLatin1String(f.option), f.path, why);
    }
    return QString();
}

QString StartupOptions::knownTypes()
{
    int count = 0;
    const WorkType* rows = WorkType::table(&count);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        // The multi-channel row is left out of the names because the closing phrase tells the user
        // to get that window by joining types with commas.
        if (rows[i].channel != WorkType::kMultiChannel)
            names.append(QLatin1String(rows[i].type));
    }
    return tr("%1, or several joined by \",\" for the multi-channel window").arg(names.join(QStringLiteral(", ")));
}
