// The three threaded transports (Bluetooth serial, asynchronous serial, proxy)
// run for real through the command thread against the simulated device: one
// scenario table over all three, unsolicited data reaching the feed signals,
// and switching between every transport on one command thread.
#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"
#include "comm/CommThread.h"
#include "devsim/DeviceBytes.h"
#include "devsim/SimulatedDevice.h"
#include "support/TestText.h"
#include "support/TransportRig.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QSerialPort>
#include <QtTest>

#include <cstring>
#include <functional>
#include <map>
#include <memory>

using devsim::DeviceFault;
using devsim::SimulatedDevice;
using Fault = devsim::DeviceFault::Kind;
using Transport = CommThread::Transport;
using transportrig::Rig;
using CommandMaker = std::function<std::shared_ptr<CommCmd>(const SimulatedDevice&)>;
// Checks the parsed result members; returns what is wrong, or an empty text.
using MemberCheck = std::function<QString(CommCmd&)>;
using FaultList = QVector<DeviceFault>;
using DeviceAction = std::function<void(SimulatedDevice&)>;

namespace {

// startDevice() seeds its file and mode name under this channel, so the two must stay the same.
constexpr int kChannel = 6;
constexpr int kToken = 9;
// Handed to the commands only. The delays and waits that the scenarios compute come from
// transportrig::shortTiming() instead.
constexpr int kTimeoutMs = 1000;
// A result must come within the longest exchange (four attempts) plus slack.
constexpr int kResultWaitMs = 15000;

// One command of a scenario, with what is done to the device before it.
struct Step
{
    // Names the step in failure messages, which matters because one data row runs several steps.
    QString what;
    // Called with the running device just before the command is pushed, so a step can be described
    // before its device exists.
    CommandMaker make;
    int expected = 0;
    // Replaces whatever faults the step before left over, so faults do not carry on from one step
    // to the next.
    FaultList faults;
    // May stay empty; runStep() tests it before the call.
    MemberCheck check;
    int requests = -1; // requests the device saw for this command; -1: not checked
    // Also optional. It runs ahead of the fault setup and of the request count, so what it causes
    // at once is not charged to this command.
    DeviceAction before;
};
using Steps = QVector<Step>;

QString endpointOf(const SimulatedDevice& device)
{
    // The proxy is reached by a server name and the other transports by a port path. That path
    // must still lead to the device after an unplug and replug, because a reopen command is given
    // no new name.
    return device.transport() == devsim::Transport::Proxy ? device.serverName() : device.stablePortPath();
}

std::shared_ptr<CommCmd> openPort(const QString& name)
{
    return std::make_shared<OpenPortCommCmd>(kChannel, name, 115200, kToken, 30000);
}

CommandMaker openDevice()
{
    // The endpoint is looked up when the step runs. The data functions build their steps before
    // any device is started, so no name is known at that point.
    return [](const SimulatedDevice& d) { return openPort(endpointOf(d)); };
}

CommandMaker reopenPort()
{
    // No port name is passed: the command depends on the open that came before it on the same
    // thread.
    return [](const SimulatedDevice&) { return std::make_shared<ReOpenPortCommCmd>(-1, kToken, 0); };
}

CommandMaker changeMode(int mode)
{
    // The mode is captured by value, since the maker is called long after this function has
    // returned.
    return [mode](const SimulatedDevice&) {
        return std::make_shared<OnlineChangeModeCommCmd>(kChannel, mode, 0, kToken, kTimeoutMs);
    };
}

CommandMaker version()
{
    return [](const SimulatedDevice&) {
        return std::make_shared<OnlineQueryVersionCommCmd>(kChannel, 0, kToken, kTimeoutMs);
    };
}

CommandMaker modeName(int mode)
{
    return [mode](const SimulatedDevice&) {
        return std::make_shared<OnlineQueryModeNameCommCmd>(kChannel, mode, 0, kToken, kTimeoutMs);
    };
}

CommandMaker sysInfo()
{
    return [](const SimulatedDevice&) {
        return std::make_shared<OnlineQuerySysInfoCommCmd>(kChannel, kToken, kTimeoutMs);
    };
}

std::shared_ptr<CommCmd> sendBufferCommand(const QByteArray& bytes)
{
    // The array deleter matches the new[]; the default deleter of shared_ptr<uint8_t> would call
    // plain delete.
    std::shared_ptr<uint8_t> buffer(new uint8_t[size_t(bytes.size())], std::default_delete<uint8_t[]>());
    // The buffer is a private copy that the shared pointer keeps alive while the command thread
    // uses it, after the caller's bytes are gone.
    std::memcpy(buffer.get(), bytes.constData(), size_t(bytes.size()));
    return std::make_shared<SendBufferCommCmd>(kChannel, buffer, bytes.size(), 0, kToken, kTimeoutMs);
}

// A group write of exactly n payload bytes: group id, mode, then filler.
CommandMaker valueWrite(int n)
{
    // n must be at least 8, the size of the two leading words. For n = 12 four filler bytes
    // follow, for n = 254 there are 246. The exact total is what the payload limit rows depend on.
    return [n](const SimulatedDevice&) {
        QByteArray bytes = devsim::words({0x1001, 0});
        bytes.append(QByteArray(n - bytes.size(), char(0x11)));
        return sendBufferCommand(bytes);
    };
}

MemberCheck versionIsSimulated()
{
    // The cast is not checked, so this belongs only to steps made with version().
    return [](CommCmd& c) {
        auto& v = static_cast<OnlineQueryVersionCommCmd&>(c);
        const EQVer ver = v.version();
        return expectEqual("sdk", v.sdkName(), "SONARK-SIM")
            + expectEqual("version", QString("%1.%2.%3.%4").arg(ver.a).arg(ver.b).arg(ver.c).arg(ver.d), "1.0.0.0");
    };
}

Step step(const QString& what, CommandMaker make, int expected, FaultList faults = {}, int requests = -1,
          MemberCheck check = MemberCheck())
{
    // The `before` action stays empty here; withAction() adds it to a finished step. By default
    // the number of requests is not checked and no member check is made.
    Step s;
    s.what = what;
    s.make = std::move(make);
    s.expected = expected;
    s.faults = std::move(faults);
    s.requests = requests;
    s.check = std::move(check);
    return s;
}

Step withAction(Step s, DeviceAction before)
{
    // Works on its own copy of the step, so a shared step passed in is not changed for other rows.
    s.before = std::move(before);
    return s;
}

// The device's own version: shows that the link is still in step.
Step versionStep(const QString& what = QStringLiteral("version"), FaultList faults = {})
{
    // The request count is left unchecked, because this step also runs right after disturbed
    // exchanges, where only the outcome matters.
    return step(what, version(), CCRT_QueryVersion, std::move(faults), -1, versionIsSimulated());
}

// Describes what differs between the transports, so that a single set of rows can compute its
// expected counts, delays and payload sizes from it.
struct TransportCase
{
    Transport transport;
    const char* name;
    int resends;     // re-sends after the first attempt
    int maxPayload;  // longest payload its framing carries; -1 no limit here
};

// A transport listed here gets the whole scenario table and the password test. With 3 re-sends a
// command is tried four times, while the proxy sends it once.
const TransportCase kTransports[] = {
    {Transport::Bluetooth, "bluetooth", 3, 254},
    {Transport::Async, "async", 3, 253},
    {Transport::Proxy, "proxy", 0, -1},
};

// The whole wait of one command, all attempts together.
int commandWaitMs(const TransportCase& t)
{
    const CommTiming timing = transportrig::shortTiming();
    // This is the wait of a single attempt. It has to come from the same timing values as the rig,
    // or the delays computed from it would miss the attempts they aim at.
    const int wait = t.transport == Transport::Proxy ? timing.proxyReplyWaitMs
                                                     : t.transport == Transport::Async ? timing.asyncReplyWaitMs
                                                                                       : timing.bluetoothReplyWaitMs;
    // With 3 re-sends the result is four waits, on the proxy it is one.
    return (t.resends + 1) * wait;
}

int replyWaitMs(const TransportCase& t)
{
    // Undoes the multiplication in commandWaitMs(), so the division leaves no remainder.
    return commandWaitMs(t) / (t.resends + 1);
}

// Rows by class of kind: how each reads its reply.
QVector<QPair<QString, Step>> kindClasses()
{
    // The rows name no transport, and the scenario table runs each of them over all three. The
    // first part of a pair becomes part of the row name, so it must be unique in this list.
    QVector<QPair<QString, Step>> rows;
    // Like the other steps in this list it demands exactly one request: an answered command must
    // not be sent again.
    rows.append({"ok-word", step("change mode", changeMode(1), CCRT_ChangeMode, {}, 1)});
    rows.append({"fixed-length", step("version", version(), CCRT_QueryVersion, {}, 1, versionIsSimulated())});
    rows.append({"first-byte",
                 step("password required",
                      [](const SimulatedDevice&) {
                          return std::make_shared<OnlineQueryPasswordRequiredCommCmd>(kChannel, 0, 0, kToken,
                                                                                      kTimeoutMs);
                      },
                      CCRT_QueryPasswordRequired, {}, 1, [](CommCmd& c) {
                          return expectEqual(
                              "required", static_cast<OnlineQueryPasswordRequiredCommCmd&>(c).passwordRequired(),
                              false);
                      })});
    rows.append({"int32", step("mode count",
                               [](const SimulatedDevice&) {
                                   return std::make_shared<OnlineQueryModeCountCommCmd>(kChannel, 0, kToken,
                                                                                        kTimeoutMs);
                               },
                               CCRT_QueryModeCount, {}, 1, [](CommCmd& c) {
                                   return expectEqual(
                                       "count", static_cast<OnlineQueryModeCountCommCmd&>(c).modeCount(), 2);
                               })});
    rows.append({"length-from-header", step("mode name", modeName(0), CCRT_QueryModeName, {}, 1, [](CommCmd& c) {
                     return expectEqual("name", static_cast<OnlineQueryModeNameCommCmd&>(c).modeName(), "Music");
                 })});
    // The name starts with the letters of the error answer "ER". It must come through as data, so
    // the reader may not judge by the first two bytes alone.
    rows.append({"data-beginning-with-ER-is-data",
                 step("mode name ERIC", modeName(1), CCRT_QueryModeName, {}, 1, [](CommCmd& c) {
                     return expectEqual("name", static_cast<OnlineQueryModeNameCommCmd&>(c).modeName(), "ERIC");
                 })});
    // Four bytes from offset 2 of the seeded "abcdefgh" are "cdef", so a mistake in either
    // argument changes the result.
    rows.append({"length-from-argument",
                 step("file content",
                      [](const SimulatedDevice&) {
                          return std::make_shared<OnlineQueryFileContentCommCmd>(kChannel, 1, 2, 4, 0, kToken,
                                                                                 kTimeoutMs);
                      },
                      CCRT_QueryFileContent, {}, 1, [](CommCmd& c) {
                          return expectEqual("content",
                                             static_cast<OnlineQueryFileContentCommCmd&>(c).fileContent(),
                                             QByteArray("cdef"));
                      })});
    // Three entries are asked for, and the three ids must arrive in this order. They are 1001,
    // 1002 and 1009 in hexadecimal.
    rows.append({"twice-argument",
                 step("group range",
                      [](const SimulatedDevice&) {
                          return std::make_shared<OnlineQueryModeEnableGroupRangeCommCmd>(kChannel, 0, 0, 3, 0,
                                                                                          kToken, kTimeoutMs);
                      },
                      CCRT_QueryModeEnableGroupRange, {}, 1, [](CommCmd& c) {
                          return expectEqual(
                              "ids", listText(static_cast<OnlineQueryModeEnableGroupRangeCommCmd&>(c).groupIds()),
                              "4097 4098 4105");
                      })});
    rows.append({"answer-not-examined", step("start record",
                                             [](const SimulatedDevice&) {
                                                 return std::make_shared<OnlineStartRecordCommCmd>(0, 9, kToken,
                                                                                                   kTimeoutMs);
                                             },
                                             CCRT_StartRecord, {}, 1)});
    // The reply has to be kept as raw bytes, five words or 20 bytes long, and is compared as a
    // whole.
    rows.append({"data-kept", step("system information", sysInfo(), CCRT_QuerySysInfo, {}, 1, [](CommCmd& c) {
                     return expectEqual("info", static_cast<OnlineQuerySysInfoCommCmd&>(c).sysInfo(),
                                        devsim::words({2, 1024 * 1024, 4096 * 1024, 37, 1}));
                 })});
    // Twelve bytes are the two leading words and one word of filler, well below the limit of every
    // transport.
    rows.append({"value-write", step("group write", valueWrite(12), CCRT_SendBuffer, {}, 1)});
    rows.append({"ten-values", step("mic information",
                                    [](const SimulatedDevice&) {
                                        return std::make_shared<OnlineMicDutQueryInfoCommCmd>(32, kToken, kTimeoutMs);
                                    },
                                    CCRT_MicDutQueryInfo, {}, 1, [](CommCmd& c) {
                                        return expectEqual(
                                            "info", listText(static_cast<OnlineMicDutQueryInfoCommCmd&>(c).info()),
                                            "3 1 2 0 511 16000 30 10 20 5");
                                    })});
    // Only the result code is checked here. Whether the password shows up in the log is the
    // subject of a separate test.
    rows.append({"password-check",
                 step("password valid",
                      [](const SimulatedDevice&) {
                          return std::make_shared<OnlineQueryPasswordValidCommCmd>(kChannel, 0, "pw", 0, kToken,
                                                                                   kTimeoutMs);
                      },
                      CCRT_QueryPasswordValid, {}, 1)});
    return rows;
}

} // namespace

// The data columns travel through QVariant, which needs these registrations. They stand outside
// the unnamed namespace because the macro must be used at global scope, and before the class
// because its functions already need them.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(DeviceAction)
Q_DECLARE_METATYPE(CommThread::Transport)

class TestTransport : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SimulatedDevice> startDevice(Transport transport)
    {
        auto device = std::make_unique<SimulatedDevice>(transportrig::deviceTransport(transport));
        QString error;
        // QVERIFY cannot be used here, as it returns without a value. A failed start is therefore
        // reported as a null pointer, and each caller has to check for it.
        if (!device->start(&error)) {
            qWarning() << "device:" << error;
            return nullptr;
        }
        // The kind rows expect exactly these contents: the file for the partial read and "ERIC"
        // for the name that resembles an error answer.
        device->editState([](devsim::DeviceState& s) {
            s.channel(kChannel).files[1] = QByteArray("abcdefgh");
            s.channel(kChannel).modes[1].name = "ERIC";
        });
        return device;
    }

    // Runs one command and checks its one result (a failed check ends the test function).
    static void runStep(Rig& rig, SimulatedDevice& device, const Step& s)
    {
        // A QVERIFY inside the action leaves only the action. The failure is recorded, but this
        // step still runs to its end before the caller notices it.
        if (s.before)
            s.before(device);
        device.clearFaults();
        for (const DeviceFault& f : s.faults)
            device.injectFault(f);
        // Both counts must be taken before the command is pushed. Afterwards the command thread
        // and the device work on their own, and a quick answer would already be included.
        const int seen = device.requests().size();
        const int results = rig.recorder->outcomes.size();
        const auto command = s.make(device);
        rig.thread->pushCommand(command);
        // Processes events while it waits, so that results sent from the command thread can reach
        // the recorder. On a timeout the macro returns from this function only, which is why
        // callers look at currentTestFailed() afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->outcomes.size(), results + 1, kResultWaitMs);
        const transportrig::Outcome outcome = rig.recorder->outcomes.last();
        // Compares the pointers, not the contents: the outcome must belong to the very command
        // that was pushed and not to an earlier one that finished late.
        QVERIFY(outcome.command == command);
        QVERIFY2(outcome.result == s.expected,
                 qPrintable(QString("%1: result %2, want %3").arg(s.what).arg(outcome.result).arg(s.expected)));
        if (s.check) {
            // The members may be read now, since the result has been delivered and the thread is
            // through with the command.
            const QString wrong = s.check(*command);
            QVERIFY2(wrong.isEmpty(), qPrintable(s.what + ": " + wrong));
        }
        // Cuts off the requests of earlier steps, so the count covers this command with all its
        // attempts.
        const QVector<devsim::RecordedRequest> requests = device.requests().mid(seen);
        QVERIFY2(s.requests < 0 || requests.size() == s.requests,
                 qPrintable(QString("%1: device saw %2 requests, want %3")
                                .arg(s.what)
                                .arg(requests.size())
                                .arg(s.requests)));
        // Re-sends repeat the same bytes, sequence number included.
        const int channel = device.transport() == devsim::Transport::Proxy ? command->channel()
                                                                           : command->channel() & 0xFF;
        // Every attempt is compared with the first one. The proxy carries the whole channel
        // number, the other transports just its low byte, so the expected value was masked for
        // them. With no requests the loop body does not run, and first() is not called on an empty
        // list.
        for (const devsim::RecordedRequest& r : requests) {
            QVERIFY2(r.seq == requests.first().seq && r.payload == requests.first().payload
                         && int(r.channel) == channel,
                     qPrintable(s.what + ": attempts differ on the wire"));
        }
    }

private slots:
    void initTestCase()
    {
        // Every frame is dumped; keep the test log readable.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    void scenario_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<Steps>("steps");

        for (const TransportCase& t : kTransports) {
            // Delays are fractions of this single-attempt wait w. In the late-answer row with four
            // attempts, the change-mode replies are held for 4w + w/2, so the command times out at
            // 4w. The first stale reply then arrives about w/2 into the version command, ahead of
            // that command's own reply at 3w/4, and must not be taken for it. The command words 14
            // and 5 tie each fault to its command.
            const int wait = replyWaitMs(t);
            const int attempts = t.resends + 1;
            // Takes the steps by value because it adds one. Every scenario thus ends with an
            // undisturbed version query, which fails if the scenario left the link out of step or
            // stale data behind.
            auto row = [&](const QString& name, Steps steps) {
                steps.append(versionStep(QStringLiteral("next command")));
                QTest::newRow(qPrintable(QString("%1/%2").arg(t.name, name))) << t.transport << steps;
            };
            // Opening must not send any request, hence the count of 0. The step is shared by
            // nearly all rows and copied into each.
            const Step open = step("open", openDevice(), CCRT_OpenPort, {}, 0);

            for (const auto& kind : kindClasses())
                row(kind.first, {open, kind.second});

            // An error answer is still an answer: exactly one request is allowed, so it must not
            // trigger a re-send.
            row("ER", {open, step("change mode", changeMode(1), CCRT_UnknownCommand,
                                  {DeviceFault::make(Fault::AnswerEr)}, 1)});
            row("ER-to-a-kind-that-reads-it", {open, step("system information", sysInfo(),
                                                          CCRT_QuerySysInfoNotSuported,
                                                          {DeviceFault::make(Fault::AnswerEr)}, 1)});
            // A refusal by the device likewise ends the command at once, without another attempt.
            row("not-ok-word", {open, step("change mode", changeMode(1), CCRT_ChangeModeFailed,
                                           {DeviceFault::answer("NO")}, 1)});

            // Each attempt's reply lost: exactly one time-out after the last re-send.
            row("all-replies-dropped", {open, step("version", version(), CCRT_Timeout,
                                                   {DeviceFault::make(Fault::ReplyLost, attempts)}, attempts)});
            // With 3 re-sends, three replies are lost and the fourth attempt is answered, so the
            // device sees four requests. Without re-sends no reply could be lost and the command
            // still succeed, so the proxy has no such row.
            if (t.resends > 0) {
                row("dropped-replies-then-answered",
                    {open, step("version", version(), CCRT_QueryVersion,
                                {DeviceFault::make(Fault::ReplyLost, t.resends)}, attempts, versionIsSimulated())});
            }
            // A third of the wait lies inside the first attempt. The count of 1 proves that the
            // command waited on and did not send again.
            row("late-reply-within-the-wait",
                {open, step("version", version(), CCRT_QueryVersion, {DeviceFault::late(wait / 3)}, 1,
                            versionIsSimulated())});
            // The earlier command's answer comes while the next one waits for its own.
            row("late-answer-never-answers-the-next-command",
                {open,
                 step("change mode", changeMode(1), CCRT_Timeout,
                      {DeviceFault::late(commandWaitMs(t) + wait / 2, attempts).forWord(14)}, attempts),
                 versionStep("version", {DeviceFault::late(wait * 3 / 4).forWord(5)})});
            // On the proxy (no sequence numbers) the extra copy must not answer the next command.
            row("wrong-sequence-then-right",
                {open, step("change mode", changeMode(1), CCRT_ChangeMode, {DeviceFault::make(Fault::WrongSeqFirst)},
                            1)});
            // The reply arrives in two pieces with a pause in between. The parts must be joined,
            // and the first piece alone must not be judged as a broken reply.
            row("split-reply", {open, step("version", version(), CCRT_QueryVersion, {DeviceFault::split(3, 20)}, 1,
                                           versionIsSimulated())});
            // The noise and checksum faults are tried on this transport alone, where the reader
            // has to find the start of a packet in a byte stream and check it.
            if (t.transport == Transport::Async) {
                row("noise-before-reply",
                    {open, step("version", version(), CCRT_QueryVersion,
                                {DeviceFault::withBytes(Fault::GarbagePrefix, QByteArray::fromHex("0011"))}, 1,
                                versionIsSimulated())});
                // A damaged reply is dropped silently and does not end the command. The wait then
                // runs out, the request is sent again and the second reply is taken, which makes
                // two requests.
                row("bad-checksum-reply-not-taken",
                    {open, step("version", version(), CCRT_QueryVersion, {DeviceFault::make(Fault::BadChecksum)},
                                2, versionIsSimulated())});
            }
            // The ping is queued before the version command, so the reader meets a packet of
            // another kind first and has to skip it without ending the wait.
            if (t.transport == Transport::Proxy) {
                row("skipped-packet-kind-before-reply",
                    {open, withAction(versionStep(), [](SimulatedDevice& d) { d.pushPing(); })});
            }

            // The -1 of the proxy leads to the other branch, as there is no limit to probe.
            if (t.maxPayload > 0) {
                row("longest-payload-that-fits",
                    {open, step("group write", valueWrite(t.maxPayload), CCRT_SendBuffer, {}, 1)});
                // One byte more than fits, so 255 for Bluetooth and 254 for asynchronous serial.
                // The command must report its own failure, and nothing may reach the device, not
                // even a shortened request.
                row("payload-too-long-is-not-written",
                    {open, step("group write", valueWrite(t.maxPayload + 1), CCRT_InvalidRequest, {}, 0)});
            } else {
                // 440 bytes are more than either of the other transports can carry in one request.
                row("long-payload", {open, step("group write", valueWrite(440), CCRT_SendBuffer, {}, 1)});
            }
            // The content has 3 bytes, but the write asks for 8 bytes from offset 2, which would
            // end at 10. The command must be refused before anything is sent, and not read past
            // the data.
            row("request-outside-its-data",
                {open, step("file write",
                            [](const SimulatedDevice&) {
                                auto content = std::make_shared<QByteArray>("abc");
                                return std::make_shared<OnlineWriteFileContentCommCmd>(kChannel, 1, content, 2, 8,
                                                                                       0, kToken, kTimeoutMs);
                            },
                            CCRT_InvalidRequest, {}, 0)});

            // Reopening a link that works must succeed as well, and it sends no request.
            row("reopen", {open, step("reopen", reopenPort(), CCRT_ReOpenPort, {}, 0)});
            // Unplugged: the write fails (one time-out, nothing reaches the device), a reopen
            // fails until the device is back, then all goes on.
            row("unplug-and-reopen",
                {open,
                 withAction(step("change mode", changeMode(1), CCRT_Timeout, {}, 0),
                            [](SimulatedDevice& d) { QVERIFY(d.unplug()); }),
                 step("reopen while unplugged", reopenPort(), CCRT_ReOpenPortFailed, {}, 0),
                 withAction(step("reopen", reopenPort(), CCRT_ReOpenPort, {}, 0),
                            [](SimulatedDevice& d) { QVERIFY(d.replug()); }),
                 step("change mode", changeMode(1), CCRT_ChangeMode, {}, 1)});

            // The process id makes the name unlikely to exist, even with several test runs at the
            // same time. The proxy needs a server name, the others need a path.
            const QString absent = t.transport == Transport::Proxy
                ? QString("sonark-no-server-%1").arg(QCoreApplication::applicationPid())
                : QString("/nonexistent/sonark-tty-%1").arg(QCoreApplication::applicationPid());
            // After the failed open a command ends in a time-out and a reopen fails, each with one
            // result of its own. The real open at the end proves that the failures did not leave
            // the thread unusable.
            row("open-with-nothing-there",
                {step("open absent", [absent](const SimulatedDevice&) { return openPort(absent); },
                      CCRT_OpenPortFailed),
                 step("command without a link", changeMode(1), CCRT_Timeout, {}, 0),
                 step("reopen without a link", reopenPort(), CCRT_ReOpenPortFailed, {}, 0), open});
        }
    }
    void scenario()
    {
        QFETCH(Transport, transport);
        QFETCH(Steps, steps);
        // The device is declared before the rig, so the rig and its command thread are destroyed
        // first, while the device still exists.
        std::unique_ptr<SimulatedDevice> device = startDevice(transport);
        QVERIFY(device);
        Rig rig;
        transportrig::selectTransport(*rig.thread, transport);
        for (const Step& s : steps) {
            runStep(rig, *device, s);
            // A failed check inside runStep() returns from that function only. Without this test
            // the next steps would run on a broken link and bury the first error.
            if (QTest::currentTestFailed())
                return;
        }
        // Exactly one result per command: nothing more comes.
        QTest::qWait(100);
        // Each step has already seen its own result. The total, taken after a short wait, catches
        // a second result that some command delivered later.
        QCOMPARE(rig.recorder->outcomes.size(), steps.size());
    }

    // Unsolicited packets between replies reach the feed signals, each kind in the
    // order it was sent; a command in between still gets its own reply.
    void unsolicitedDataArrivesAsSignalsInOrder_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<DeviceAction>("push");
        QTest::addColumn<QByteArrayList>("logs");
        QTest::addColumn<QStringList>("raw");  // "stream:hex"
        QTest::addColumn<QList<int>>("keys");

        // The kinds are interleaved on purpose: order is compared within a kind, and the mix shows
        // that one kind does not disturb another. The 450 raw bytes are sent in pieces of at most
        // 200, which gives 200, 200 and 50. The key value -2 shows that the sign survives.
        const DeviceAction streams = [](SimulatedDevice& d) {
            QVERIFY(d.pushLog("one"));
            QVERIFY(d.pushRaw(3, QByteArray::fromHex("0102")));
            QVERIFY(d.pushKeyEvent(5));
            QVERIFY(d.pushLog("two"));
            QVERIFY(d.pushKeyEvent(6, 0x3101)); // not a key event
            QVERIFY(d.pushRaw(7, QByteArray(450, char(0x5A)), 200));
            QVERIFY(d.pushKeyEvent(-2));
            QVERIFY(d.pushLog("three"));
        };
        const QByteArrayList logs = {"one", "two", "three"};
        // One entry for each packet, not for each push: the 450 bytes on stream 7 have to arrive
        // as three signals.
        const QStringList raw = {"3:0102", "7:" + QByteArray(200, char(0x5A)).toHex(),
                                 "7:" + QByteArray(200, char(0x5A)).toHex(), "7:" + QByteArray(50, char(0x5A)).toHex()};
        QTest::newRow("bluetooth") << Transport::Bluetooth << streams << logs << raw << QList<int>{5, -2};
        QTest::newRow("async") << Transport::Async << streams << logs << raw << QList<int>{5, -2};

        // The same kinds of packet as bytes written out by hand.
        QTest::newRow("bluetooth-bytes")
            << Transport::Bluetooth << DeviceAction([](SimulatedDevice& d) {
                   // The leading byte of each packet counts the bytes behind it: 04 covers 01 00
                   // and the two letters of "hi", 0e covers the 14 bytes of the key packet. All of
                   // it is pushed as one block, so the reader has to cut it up by these lengths
                   // and go on correctly after the skipped and the empty packet.
                   d.pushBytes(QByteArray::fromHex("0401006869"             // log "hi"
                                                   "0412000102"             // raw stream 2
                                                   "0402007a7a"             // channel 2: skipped
                                                   "0e0a00003100000000000005000000" // key 5
                                                   "00"                     // length byte 0: dropped
                                                   "0501006f6b21"));        // log "ok!"
               })
            << QByteArrayList{"hi", "ok!"} << QStringList{"2:0102"} << QList<int>{5};
        QTest::newRow("async-bytes")
            << Transport::Async << DeviceAction([](SimulatedDevice& d) {
                   // Each packet follows the start bytes 5a aa a5 and a two-byte checksum. The
                   // dropped one differs from the first log packet in a single checksum byte, bf
                   // in place of be. The log sent once more at the end proves that the reader
                   // found the next starts after the noise and the damage, so two "hi" are
                   // expected and not three.
                   d.pushBytes(QByteArray::fromHex("0011"                                     // noise
                                                   "5aaaa5be800401006869"                      // log "hi"
                                                   "5aaaa50208020200"                         // ping
                                                   "5aaaa5ba6c0412000102"                     // raw stream 2
                                                   "5aaaa5bf800401006869"                      // bad CRC: dropped
                                                   "5aaaa5cc770e0a000031000000000000"
                                                   "05000000"                                 // key 5
                                                   "5aaaa5be800401006869"));                   // log "hi"
               })
            << QByteArrayList{"hi", "hi"} << QStringList{"2:0102"} << QList<int>{5};
        // Nothing travels this way on the proxy: packets of other kinds are skipped.
        QTest::newRow("proxy") << Transport::Proxy << DeviceAction([](SimulatedDevice& d) {
            // The device refuses to push a log here, which is part of what is checked. The ping
            // does go out but must not appear on any of the feeds.
            QVERIFY(!d.pushLog("one"));
            QVERIFY(d.pushPing());
        }) << QByteArrayList{} << QStringList{} << QList<int>{};
    }
    void unsolicitedDataArrivesAsSignalsInOrder()
    {
        QFETCH(Transport, transport);
        QFETCH(DeviceAction, push);
        QFETCH(QByteArrayList, logs);
        QFETCH(QStringList, raw);
        QFETCH(QList<int>, keys);
        std::unique_ptr<SimulatedDevice> device = startDevice(transport);
        QVERIFY(device);
        Rig rig;
        transportrig::selectTransport(*rig.thread, transport);
        runStep(rig, *device, step("open", openDevice(), CCRT_OpenPort));
        if (QTest::currentTestFailed())
            return;
        push(*device);
        // The action contains QVERIFY calls that return only from the action itself, so a failure
        // there has to be picked up here.
        if (QTest::currentTestFailed())
            return;
        // The reply comes after the packets on the same link.
        runStep(rig, *device, versionStep());
        if (QTest::currentTestFailed())
            return;
        const transportrig::Recorder& r = *rig.recorder;
        // Waits until each feed holds at least as many entries as expected. The comparison uses >=
        // so that a surplus entry ends the wait and is reported by the exact checks below.
        QTRY_VERIFY(r.logs.size() >= logs.size() && r.raw.size() >= raw.size() && r.keys.size() >= keys.size());
        // Gives surplus signals time to arrive. For the proxy, where all lists are expected to be
        // empty, the condition above holds at once and this wait does the real work.
        QTest::qWait(100);
        QCOMPARE(r.logs, logs);
        QStringList rawSeen;
        // Brings each entry into the "stream:hex" form of the data column, so a mismatch prints
        // readable text.
        for (const auto& p : r.raw)
            rawSeen << QString("%1:%2").arg(p.first).arg(QString::fromLatin1(p.second.toHex()));
        QCOMPARE(rawSeen, raw);
        QList<int> keysSeen;
        for (const auto& k : r.keys) {
            // The first number of a key entry must be 10 in every case; only the second one varies
            // and is collected for the comparison.
            QCOMPARE(k.first, 10);
            keysSeen << k.second;
        }
        QCOMPARE(keysSeen, keys);
    }

    // One command thread goes through every transport; each open finds the
    // device free (no locking error) and every earlier port is released.
    void switchingTransportsLeavesNoLock()
    {
        // All devices stay alive through the whole test, because the transports are visited more
        // than once and an earlier port is probed after the switch. The map is declared before the
        // rig, so the thread ends before the devices go.
        std::map<Transport, std::unique_ptr<SimulatedDevice>> devices;
        for (Transport t : {Transport::Sync, Transport::Bluetooth, Transport::Async, Transport::Proxy}) {
            devices[t] = startDevice(t);
            QVERIFY(devices[t]);
        }
        Rig rig(Rig::Factory::Registered);
        // Sync and Bluetooth come up a second time, after the proxy. Their second open succeeds
        // only if the first visit has let go of the port.
        const QVector<Transport> order = {Transport::Sync,  Transport::Bluetooth, Transport::Async,
                                          Transport::Proxy, Transport::Sync,      Transport::Bluetooth};
        for (int i = 0; i < order.size(); ++i) {
            const Transport t = order[i];
            SimulatedDevice& device = *devices[t];
            // The transport is changed on the running thread, with the link of the previous one
            // possibly still open. Releasing it is part of what this test checks.
            transportrig::selectTransport(*rig.thread, t);
            const QString name = CommThread::transportName(t);
            runStep(rig, device, step("open " + name, openDevice(), CCRT_OpenPort));
            if (QTest::currentTestFailed())
                return;
            runStep(rig, device, versionStep("version over " + name));
            if (QTest::currentTestFailed())
                return;
            // The port of the transport before is free again.
            if (i > 0 && order[i - 1] != Transport::Proxy) {
                // QSerialPort takes exclusive access when it opens, so this second port fails if
                // the thread still holds the device. It is closed at the end of the block, which
                // leaves the device free for its next visit. The proxy is passed over because it
                // has no serial port to probe.
                QSerialPort port;
                port.setPortName(devices[order[i - 1]]->portPath());
                QVERIFY2(port.open(QIODevice::ReadWrite),
                         qPrintable(CommThread::transportName(order[i - 1]) + ": " + port.errorString()));
            }
        }
        // Six visits with an open and a version query each make 12 results.
        QCOMPARE(rig.recorder->outcomes.size(), 2 * order.size());
    }

    // The frame dumps leave out the password of the password check.
    void passwordIsNeverLogged_data()
    {
        QTest::addColumn<Transport>("transport");
        for (const TransportCase& t : kTransports)
            QTest::newRow(t.name) << t.transport;
    }
    // Collects every log message of an open and a password check, then searches them for the
    // password. The last check also wants the placeholder in at least one message, except on
    // Bluetooth: without it, a log with no dumps at all would pass unnoticed.
    void passwordIsNeverLogged()
    {
        QFETCH(Transport, transport);
        std::unique_ptr<SimulatedDevice> device = startDevice(transport);
        QVERIFY(device);
        // The message handler is a plain function pointer, so its lambda cannot capture anything
        // and has to reach these two as statics. Messages may come from the command thread too,
        // hence the mutex.
        static QMutex mutex;
        static QStringList messages;
        // The list is static and would otherwise still hold the messages of the previous row.
        messages.clear();
        // Undoes the filter of initTestCase(), since the frame dumps under test are debug
        // messages.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&,
                                                                    const QString& text) {
            QMutexLocker locker(&mutex);
            messages.append(text);
        });
        {
            // The rig lives in a block of its own, so its thread has ended before the old handler
            // returns. Messages written during the shutdown are caught as well.
            Rig rig;
            transportrig::selectTransport(*rig.thread, transport);
            runStep(rig, *device, step("open", openDevice(), CCRT_OpenPort));
            runStep(rig, *device,
                    step("password valid",
                         [](const SimulatedDevice&) {
                             return std::make_shared<OnlineQueryPasswordValidCommCmd>(kChannel, 0, "Zq9#secret", 0,
                                                                                      kToken, kTimeoutMs);
                         },
                         CCRT_QueryPasswordValid, {}, 1));
        }
        // The old handler and the quiet filter are restored before any check in this function can
        // return early. Otherwise a failure would leave later tests logging into this list.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        // Failures inside the two runStep() calls are looked at only here, after the restoring is
        // done.
        QVERIFY(!QTest::currentTestFailed());
        // A dump could show the bytes as hex pairs separated by spaces or as plain text, so the
        // messages are searched for both spellings.
        const QString secretHex = QString::fromLatin1(QByteArray("Zq9#secret").toHex(' '));
        QMutexLocker locker(&mutex);
        for (const QString& m : messages) {
            QVERIFY2(!m.contains(secretHex) && !m.contains("Zq9#secret"), qPrintable(m));
        }
        // The request itself was dumped (on the transports that dump), just without the password.
        if (transport != Transport::Bluetooth)
            QVERIFY(messages.filter("<password>").size() >= 1);
    }
};

// Provides main() together with the application object whose event loop the waiting macros and
// queued results need. The moc include has to follow the class, because Q_OBJECT is used in a
// source file.
QTEST_MAIN(TestTransport)
#include "tst_transport.moc"
