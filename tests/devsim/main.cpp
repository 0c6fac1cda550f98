// sonark-devsim: runs the simulated device on a pty or a local socket so that sonark can be
// connected to it by hand. Prints the port path (or the server name) on the first line of
// standard output and runs until SIGINT or SIGTERM.

#include "devsim/DeviceProfile.h"
#include "devsim/SimulatedDevice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    // Only async-signal-safe work here: wake the event loop.
    if (::write(g_signalPipe[1], &c, 1) < 0)
        return;
}

const int kChannels[] = {5, 6, 8, 9, 10, 11, 17, 18, 19, 32};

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
    parser.process(app);

    QTextStream err(stderr);
    devsim::Transport transport = devsim::Transport::Sync;
    if (!devsim::transportFromName(parser.value(QStringLiteral("transport")), &transport)) {
        err << "unknown transport: " << parser.value(QStringLiteral("transport")) << "\n";
        return 2;
    }
    bool numberOk = false;
    const int channel = parser.value(QStringLiteral("channel")).toInt(&numberOk);
    if (!numberOk || std::find(std::begin(kChannels), std::end(kChannels), channel) == std::end(kChannels)) {
        err << "unknown channel: " << parser.value(QStringLiteral("channel")) << "\n";
        return 2;
    }
    const QString profile = parser.value(QStringLiteral("profile"));
    if (!devsim::DeviceProfile::names().contains(profile)) {
        err << "unknown profile: " << profile << "\n";
        return 2;
    }

    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        err << "cannot create the signal pipe\n";
        return 1;
    }
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    devsim::SimulatedDevice device(transport, profile);
    QString error;
    if (!device.start(&error)) {
        err << "cannot start the device: " << error << "\n";
        return 1;
    }
    device.setAutoStream(true);

    QTextStream out(stdout);
    out << device.endpoint() << "\n";
    out.flush();
    const devsim::ChannelState s = device.channelState(channel);
    err << "transport " << devsim::transportName(transport) << ", channel " << channel << ", profile " << profile;
    if (transport != devsim::Transport::Proxy)
        err << ", stable path " << device.stablePortPath();
    err << "\nsdk \"" << QString::fromUtf8(s.sdkName) << "\" " << s.version[0] << "." << s.version[1] << "."
        << s.version[2] << "." << s.version[3] << ", " << s.modes.size() << " modes, " << s.eqGroups.size()
        << " EQ groups\n";
    err.flush();

    const int rc = app.exec();
    device.stop();
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    err << "stopped after " << device.requests().size() << " requests\n";
    return rc;
}
