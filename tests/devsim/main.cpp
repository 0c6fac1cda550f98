// sonark-devsim: runs the simulated device on a pty or a local socket so that sonark can be
// connected to it by hand. Prints the port path (or the server name) on the first line of
// standard output and runs until SIGINT or SIGTERM. SIGUSR1 pulls the cable out, and the
// next SIGUSR1 plugs it in again; SIGUSR2 puts a finger on the touch key, and the next
// SIGUSR2 lifts it; --link names the stable link to the port. The fault options make the
// link misbehave as the test API can: lost, damaged, late or junk-led answers, or none.

#include "devsim/DeviceProfile.h"
#include "devsim/SimulatedDevice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>
#include <QVector>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Carries signals into the event loop: the handler writes one byte to [1] and the socket notifier
// in main() reads it from [0]. It is global because a signal handler receives no context pointer.
int g_signalPipe[2] = {-1, -1};

constexpr char kStopByte = 1;
constexpr char kCableByte = 2;
constexpr char kFingerByte = 3;

void onSignal(int signal)
{
    // SIGINT and SIGTERM both end up as the stop byte. The pipe is non-blocking, so if it is full
    // the write fails and the signal is dropped instead of the handler hanging.
    const char c = signal == SIGUSR1 ? kCableByte : signal == SIGUSR2 ? kFingerByte : kStopByte;
    // Only async-signal-safe work here: wake the event loop.
    if (::write(g_signalPipe[1], &c, 1) < 0)
        return;
}

// The help text of --channel repeats this list; change the two together.
const int kChannels[] = {5, 6, 8, 9, 10, 11, 17, 18, 19, 32};

// Bytes that start no frame of any of the framings.
const QByteArray kJunk = QByteArray::fromHex("0013377fff");

using devsim::DeviceFault;
using Kind = devsim::DeviceFault::Kind;

// The fault options: each takes n and acts on every n-th request.
struct FaultOption
{
    // The name serves as the option on the command line and in error messages. main() registers
    // and parses the options by walking the table, so a new row needs no further code unless its
    // kind needs extra data, as GarbagePrefix does.
    const char* name;
    Kind kind;
    const char* help;
};

const FaultOption kFaultOptions[] = {
    {"drop", Kind::ReplyLost, "Every n-th request is carried out, but its answer is lost."},
    {"corrupt", Kind::BadChecksum, "Every n-th answer has a damaged check sum (sync and async)."},
    {"junk", Kind::GarbagePrefix, "Junk bytes go out before every n-th answer."},
    {"no-answer", Kind::NoReply, "Every n-th request is lost: not carried out, not answered (1: a silent device)."},
};

bool positive(const QString& text, int* value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    // Text such as "0", "-3" or "2x" is refused. The value is written even then, so callers must
    // look at the result first.
    return ok && *value > 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sonark-devsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated sonark device on a pty or a local socket."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("transport"), QStringLiteral("sync, async, bt or proxy."), QStringLiteral("name"),
                      QStringLiteral("sync")});
    parser.addOption({QStringLiteral("channel"), QStringLiteral("Work type the tool will use (5, 6, 8, 9, 10, 11, 17, 18, 19, 32)."),
                      QStringLiteral("n"), QStringLiteral("6")});
    parser.addOption({QStringLiteral("profile"),
                      QStringLiteral("Starting state: %1.").arg(devsim::DeviceProfile::names().join(QStringLiteral(", "))),
                      QStringLiteral("name"), QStringLiteral("standard")});
    parser.addOption({QStringLiteral("link"),
                      QStringLiteral("Path of the stable link to the port (sync, async, bt); the same path after "
                                     "a replug and after a restart. Default: a new one in a temporary directory."),
                      QStringLiteral("path")});
    for (const FaultOption& f : kFaultOptions)
        parser.addOption({QString::fromLatin1(f.name), QString::fromLatin1(f.help), QStringLiteral("n")});
    parser.addOption({QStringLiteral("delay"), QStringLiteral("Every answer leaves this many milliseconds late."),
                      QStringLiteral("ms")});
    parser.addOption({QStringLiteral("fault-word"),
                      QStringLiteral("The fault options act only on requests with this command word (e.g. 0x21, "
                                     "a file content write)."),
                      QStringLiteral("word")});
    // Prints the help or a parse error and exits by itself, so the code below sees only known
    // options.
    parser.process(app);

    // Messages go to standard error so that standard output carries nothing but the endpoint. Bad
    // arguments end with code 2, a failure of the system or the link with code 1.
    QTextStream err(stderr);
    devsim::Transport transport = devsim::Transport::Sync;
    if (!devsim::transportFromName(parser.value(QStringLiteral("transport")), &transport)) {
        err << "unknown transport: " << parser.value(QStringLiteral("transport")) << "\n";
        return 2;
    }
    bool numberOk = false;
    // The channel only selects whose state is summarised at start-up; it does not restrict what
    // the device answers.
    const int channel = parser.value(QStringLiteral("channel")).toInt(&numberOk);
    if (!numberOk || std::find(std::begin(kChannels), std::end(kChannels), channel) == std::end(kChannels)) {
        err << "unknown channel: " << parser.value(QStringLiteral("channel")) << "\n";
        return 2;
    }
    const QString profile = parser.value(QStringLiteral("profile"));
    // Checked here because SimulatedDevice would quietly start with "standard" for an unknown
    // name.
    if (!devsim::DeviceProfile::names().contains(profile)) {
        err << "unknown profile: " << profile << "\n";
        return 2;
    }

    QVector<DeviceFault> faults;
    for (const FaultOption& f : kFaultOptions) {
        const QString name = QString::fromLatin1(f.name);
        if (!parser.isSet(name))
            continue;
        int n = 0;
        if (!positive(parser.value(name), &n)) {
            err << "--" << name << " takes a whole number from 1: " << parser.value(name) << "\n";
            return 2;
        }
        // Refused with a message, since a damaged check sum could have no effect on a framing that
        // has none.
        if (f.kind == Kind::BadChecksum && transport != devsim::Transport::Sync && transport != devsim::Transport::Async) {
            err << "--corrupt needs the sync or async transport: the other framings carry no check sum\n";
            return 2;
        }
        DeviceFault fault = DeviceFault::make(f.kind, -1).everyNth(n);
        if (f.kind == Kind::GarbagePrefix)
            fault.bytes = kJunk;
        faults.append(fault);
    }
    if (parser.isSet(QStringLiteral("delay"))) {
        int ms = 0;
        if (!positive(parser.value(QStringLiteral("delay")), &ms)) {
            err << "--delay takes milliseconds from 1: " << parser.value(QStringLiteral("delay")) << "\n";
            return 2;
        }
        faults.append(DeviceFault::late(ms, -1));
    }
    if (parser.isSet(QStringLiteral("fault-word"))) {
        bool ok = false;
        // Base 0 takes the base from the prefix: "0x21" and "33" give the same word, and a leading
        // zero means octal, so "041" does too.
        const uint word = parser.value(QStringLiteral("fault-word")).toUInt(&ok, 0);
        if (!ok) {
            err << "unknown command word: " << parser.value(QStringLiteral("fault-word")) << "\n";
            return 2;
        }
        // Applied after the whole list has been built, so the word narrows --delay as well as the
        // n-th request options. Without any of them it has no effect.
        for (DeviceFault& f : faults)
            f = f.forWord(word);
    }

    // Non-blocking mode also serves the reader: its loop ends when the pipe is empty instead of
    // stalling the event loop. The pipe must exist before the notifier and the handlers that use
    // it.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        err << "cannot create the signal pipe\n";
        return 1;
    }
    const QString link = parser.value(QStringLiteral("link"));
    if (!link.isEmpty()) {
        // exists() follows links and is false for a dangling one, so isSymLink() is asked too. A
        // link left behind by a killed run, whose pty is gone, therefore passes and can be
        // replaced, while a regular file or a directory is refused.
        const QFileInfo info(link);
        // The link is replaced on every plug: never over something that is not a link.
        if ((info.exists() || info.isSymLink()) && !info.isSymLink()) {
            err << "refusing to replace " << link << ": it exists and is not a symbolic link\n";
            return 2;
        }
        if (!info.absoluteDir().exists()) {
            err << "no directory for the link: " << info.absolutePath() << "\n";
            return 2;
        }
        if (transport == devsim::Transport::Proxy)
            err << "--link is not used with the proxy transport\n";
    }

    // Declared before the notifier, whose handler holds a reference to it: locals are destroyed in
    // reverse order, so the notifier goes first.
    devsim::SimulatedDevice device(transport, profile, link);
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&device, &err] {
        char c = 0;
        // One activation may stand for several signals, so the pipe is read until it is empty and
        // the bytes are handled in order. Two quick SIGUSR1 give an unplug followed by a replug.
        while (::read(g_signalPipe[0], &c, 1) == 1) {
            if (c == kFingerByte) {
                // The toggle asks the device for its current state instead of keeping a flag here.
                // The result of setKeyTouched() is not needed: on sync and proxy the readings
                // change although no key event can be sent.
                const bool touched = !device.isKeyTouched();
                device.setKeyTouched(touched);
                err << (touched ? "finger on the touch key\n" : "finger off the touch key\n");
                err.flush();
                continue;
            }
            // Any byte other than finger or cable means stop. Bytes still waiting in the pipe are
            // left unread.
            if (c != kCableByte) {
                QCoreApplication::quit();
                return;
            }
            if (device.isPlugged()) {
                device.unplug();
                err << "unplugged\n";
            } else {
                QString error;
                // A failed replug is only reported and the program keeps running, so another
                // SIGUSR1 can try again.
                if (device.replug(&error))
                    err << "plugged in again: " << device.endpoint() << "\n";
                else
                    err << "cannot plug in again: " << error << "\n";
            }
            err.flush();
        }
    });
    // Installed once the pipe and notifier are ready. A signal that arrives while the device is
    // still starting waits as a byte in the pipe and is handled when app.exec() runs.
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGUSR1, &sa, nullptr);
    sigaction(SIGUSR2, &sa, nullptr);

    QString error;
    if (!device.start(&error)) {
        err << "cannot start the device: " << error << "\n";
        return 1;
    }
    // Has to follow start(), since without a link thread the call would be dropped. The faults are
    // in place before the endpoint is printed, so a tool that waits for that line meets them from
    // its first request.
    device.setAutoStream(true);
    for (const DeviceFault& f : faults)
        device.injectFault(f);

    QTextStream out(stdout);
    out << device.endpoint() << "\n";
    // Standard output may be a pipe, where the line would otherwise stay in the buffer and a
    // script waiting for the endpoint would hang.
    out.flush();
    const devsim::ChannelState s = device.channelState(channel);
    err << "transport " << devsim::transportName(transport) << ", channel " << channel << ", profile " << profile;
    if (transport != devsim::Transport::Proxy)
        err << ", stable path " << device.stablePortPath();
    err << "\nunplug and plug in again: kill -USR1 " << QCoreApplication::applicationPid()
        << "; touch key on and off: kill -USR2 " << QCoreApplication::applicationPid() << "; stop: Ctrl+C";
    if (!faults.isEmpty())
        err << "\n" << faults.size() << " fault(s) on the link";
    err << "\nsdk \"" << QString::fromUtf8(s.sdkName) << "\" " << s.version[0] << "." << s.version[1] << "."
        << s.version[2] << "." << s.version[3] << ", " << s.modes.size() << " modes, " << s.eqGroups.size()
        << " EQ groups\n";
    err.flush();

    const int rc = app.exec();
    // Stopped explicitly before the count is printed, so that no further request can arrive while
    // the closing message is made. The recorded requests outlive the link thread and can still be
    // read.
    device.stop();
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    err << "stopped after " << device.requests().size() << " requests\n";
    return rc;
}
