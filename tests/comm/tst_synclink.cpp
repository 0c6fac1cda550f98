// The synchronous serial link run for real: a QSerialPort on a pseudo-terminal
// whose other end is the simulated device.
#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"
#include "devsim/DeviceBytes.h"
#include "devsim/SimulatedDevice.h"
#include "support/TestText.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSerialPort>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

using devsim::DeviceFault;
using Fault = devsim::DeviceFault::Kind;
using CommandMaker = std::function<std::shared_ptr<CommCmd>()>;
// Checks the parsed result members; returns what is wrong, or an empty text.
using MemberCheck = std::function<QString(CommCmd&)>;
using FaultList = QVector<DeviceFault>;
// addColumn and QFETCH keep every column in a QVariant, so these aliases must be registered as
// metatypes. The macro specialises a Qt template, so it has to stand at global scope and ahead of
// the test functions that use the columns.
Q_DECLARE_METATYPE(CommandMaker)
Q_DECLARE_METATYPE(MemberCheck)
Q_DECLARE_METATYPE(FaultList)

namespace {

// init() seeds the file and the mode name under this same channel, so the queries built below find
// them there.
constexpr int kChannel = 6;
constexpr int kToken = 7;
// The time bounds of the fault rows are computed from this value, so changing it moves them too.
constexpr int kTimeoutMs = 400;
// Scheduling slack for the upper time bounds of a loaded test machine: the bounds
// catch a command that waits on past its budget, not a slow scheduler.
constexpr int kSlackMs = 1500;

// The babble test passes its own timeout. The other callers keep the shared one, because their
// time bounds rest on it.
std::shared_ptr<CommCmd> changeMode(int mode = 1, int timeoutMs = kTimeoutMs)
{
    return std::make_shared<OnlineChangeModeCommCmd>(kChannel, mode, 0, kToken, timeoutMs);
}

// The delay stays 0 except in the post-delay test, so that no deliberate pause enters the time
// bounds of the fault rows.
std::shared_ptr<CommCmd> version(int postDelayMs = 0)
{
    return std::make_shared<OnlineQueryVersionCommCmd>(kChannel, postDelayMs, kToken, kTimeoutMs);
}

std::shared_ptr<CommCmd> modeName(int mode)
{
    return std::make_shared<OnlineQueryModeNameCommCmd>(kChannel, mode, 0, kToken, kTimeoutMs);
}

std::shared_ptr<CommCmd> sysInfo()
{
    return std::make_shared<OnlineQuerySysInfoCommCmd>(kChannel, kToken, kTimeoutMs);
}

std::shared_ptr<CommCmd> sendBuffer(const QByteArray& bytes, int postDelayMs = 0)
{
    // The explicit array deleter is required: a shared_ptr<uint8_t> would otherwise release memory
    // from new[] with a plain delete, which is undefined behaviour.
    std::shared_ptr<uint8_t> buffer(new uint8_t[size_t(bytes.size())], std::default_delete<uint8_t[]>());
    // The command works on this copy, so the caller may pass a temporary. The pointer carries no
    // size, which is why the length goes to the constructor separately.
    std::memcpy(buffer.get(), bytes.constData(), size_t(bytes.size()));
    return std::make_shared<SendBufferCommCmd>(kChannel, buffer, bytes.size(), postDelayMs, kToken, kTimeoutMs);
}

MemberCheck versionIsSimulated()
{
    // The returned check casts without testing the type, so a row may pair it only with a command
    // made by version(). A matching value contributes an empty text, and joining the two texts
    // reports both mismatches at once.
    return [](CommCmd& c) {
        auto& v = static_cast<OnlineQueryVersionCommCmd&>(c);
        const EQVer ver = v.version();
        return expectEqual("sdk", v.sdkName(), "SONARK-SIM")
            + expectEqual("version", QString("%1.%2.%3.%4").arg(ver.a).arg(ver.b).arg(ver.c).arg(ver.d), "1.0.0.0");
    };
}

MemberCheck noCheck()
{
    // The tests call the check unconditionally, and calling an empty std::function would throw
    // std::bad_function_call. Rows with nothing to inspect therefore need this one, which finds
    // nothing wrong.
    return [](CommCmd&) { return QString(); };
}

} // namespace

class TestSyncLink : public QObject
{
    Q_OBJECT
private:
    // The device is declared before the port so that, even without cleanup(), the port is
    // destroyed while the terminal behind it still exists.
    std::unique_ptr<devsim::SimulatedDevice> m_device;
    std::unique_ptr<QSerialPort> m_port;

    // Runs the command on the calling thread, so the result is complete on return and the check
    // may read the command's members at once. The measured time spans the whole handleCommand
    // call, including pauses before and after the exchange, which the delay tests rely on.
    CommCmdResultTy run(CommCmd& command, qint64* elapsedMs = nullptr)
    {
        QElapsedTimer clock;
        clock.start();
        const CommCmdResultTy result = command.handleCommand(m_port.get(), nullptr);
        if (elapsedMs)
            *elapsedMs = clock.elapsed();
        return result;
    }

private slots:
    void initTestCase()
    {
        // The link dumps every frame; keep the test log readable.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    // Qt Test calls this before each data row. Every row thus starts with an empty request list,
    // no pending faults and the device's initial mode, and none of that can leak from one row into
    // the next.
    void init()
    {
        m_device = std::make_unique<devsim::SimulatedDevice>(devsim::Transport::Sync);
        QString error;
        QVERIFY2(m_device->start(&error), qPrintable(error));
        // The bytes of the file all differ, so a wrong offset or length shows up: four bytes from
        // offset 2 are "cdef". The mode name is chosen to begin with the same two letters as the
        // device's "ER" answer.
        m_device->editState([](devsim::DeviceState& s) {
            s.channel(kChannel).files[1] = QByteArray("abcdefgh");
            s.channel(kChannel).modes[1].name = "ERIC";
        });
        // The port can be set up only now, because the path of the terminal comes from the started
        // device.
        m_port = std::make_unique<QSerialPort>();
        m_port->setPortName(m_device->portPath());
        m_port->setBaudRate(115200);
        QVERIFY2(m_port->open(QIODevice::ReadWrite), qPrintable(m_port->errorString()));
    }

    void cleanup()
    {
        // Close our end first: the device owns the terminal that the port has open.
        m_port.reset();
        m_device.reset();
    }

    void eachClassOfKindGetsItsAnswer_data()
    {
        QTest::addColumn<CommandMaker>("make");
        QTest::addColumn<int>("expected");
        QTest::addColumn<MemberCheck>("check");
        QTest::addColumn<QByteArray>("payloadOnWire");

        // The expected payload is a row of 32-bit little-endian words. Here 0e000000 is the
        // command word 14 and 01000000 is the requested mode 1.
        QTest::newRow("ok-word") << CommandMaker([] { return changeMode(1); }) << int(CCRT_ChangeMode) << noCheck()
                                 << QByteArray::fromHex("0e000000" "01000000");
        QTest::newRow("fixed-length") << CommandMaker([] { return version(); }) << int(CCRT_QueryVersion)
                                      << versionIsSimulated() << QByteArray::fromHex("05000000");
        QTest::newRow("first-byte")
            << CommandMaker([] {
                   return std::make_shared<OnlineQueryPasswordRequiredCommCmd>(kChannel, 0, 0, kToken, kTimeoutMs);
               })
            << int(CCRT_QueryPasswordRequired)
            << MemberCheck([](CommCmd& c) {
                   return expectEqual("required",
                                      static_cast<OnlineQueryPasswordRequiredCommCmd&>(c).passwordRequired(), false);
               })
            << QByteArray::fromHex("09000000");
        QTest::newRow("int32") << CommandMaker([] {
            return std::make_shared<OnlineQueryModeCountCommCmd>(kChannel, 0, kToken, kTimeoutMs);
        }) << int(CCRT_QueryModeCount)
                               << MemberCheck([](CommCmd& c) {
                                      return expectEqual(
                                          "count", static_cast<OnlineQueryModeCountCommCmd&>(c).modeCount(), 2);
                                  })
                               << QByteArray::fromHex("00010000");
        QTest::newRow("length-from-header")
            << CommandMaker([] { return modeName(0); }) << int(CCRT_QueryModeName)
            << MemberCheck([](CommCmd& c) {
                   return expectEqual("name", static_cast<OnlineQueryModeNameCommCmd&>(c).modeName(), "Music");
               })
            << QByteArray::fromHex("01010000" "00000000");
        // A reader that looked only at the first two bytes would take this name for the device's
        // error answer and return CCRT_UnknownCommand. The row pins down that the name is handed
        // over whole.
        QTest::newRow("data-beginning-with-ER-is-data")
            << CommandMaker([] { return modeName(1); }) << int(CCRT_QueryModeName)
            << MemberCheck([](CommCmd& c) {
                   return expectEqual("name", static_cast<OnlineQueryModeNameCommCmd&>(c).modeName(), "ERIC");
               })
            << QByteArray::fromHex("01010000" "01000000");
        // The arguments 1, 2 and 4 go out as three words after the command word. On the seeded
        // "abcdefgh" they select file 1, offset 2 and four bytes, which gives "cdef".
        QTest::newRow("length-from-argument")
            << CommandMaker([] {
                   return std::make_shared<OnlineQueryFileContentCommCmd>(kChannel, 1, 2, 4, 0, kToken, kTimeoutMs);
               })
            << int(CCRT_QueryFileContent)
            << MemberCheck([](CommCmd& c) {
                   return expectEqual("content", static_cast<OnlineQueryFileContentCommCmd&>(c).fileContent(),
                                      QByteArray("cdef"));
               })
            << QByteArray::fromHex("0c000000" "01000000" "02000000" "04000000");
        // Three entries are requested and three ids must come back. In hexadecimal the expected
        // ids are 1001, 1002 and 1009, so the gap before the last shows that real ids are returned
        // and not a running count.
        QTest::newRow("twice-argument")
            << CommandMaker([] {
                   return std::make_shared<OnlineQueryModeEnableGroupRangeCommCmd>(kChannel, 0, 0, 3, 0, kToken,
                                                                                   kTimeoutMs);
               })
            << int(CCRT_QueryModeEnableGroupRange)
            << MemberCheck([](CommCmd& c) {
                   const auto& ids = static_cast<OnlineQueryModeEnableGroupRangeCommCmd&>(c).groupIds();
                   return expectEqual("ids", listText(ids), "4097 4098 4105");
               })
            << QByteArray::fromHex("03010000" "00000000" "00000000" "03000000");
        // No check is made on the members. The payload is the command word 0x0201 followed by a
        // zero word; the argument 9 does not appear in it.
        QTest::newRow("answer-not-examined")
            << CommandMaker([] { return std::make_shared<OnlineStartRecordCommCmd>(0, 9, kToken, kTimeoutMs); })
            << int(CCRT_StartRecord) << noCheck() << QByteArray::fromHex("01020000" "00000000");
        // The reply is expected as raw bytes: five words, so 20 bytes in all. The empty payload
        // column makes the test skip the comparison of the request.
        QTest::newRow("data-kept-without-header")
            << CommandMaker([] { return sysInfo(); }) << int(CCRT_QuerySysInfo)
            << MemberCheck([](CommCmd& c) {
                   return expectEqual("info", static_cast<OnlineQuerySysInfoCommCmd&>(c).sysInfo(),
                                      devsim::words({2, 1024 * 1024, 4096 * 1024, 37, 1}));
               })
            << QByteArray();
        // The buffer goes out exactly as given, with no command word put before it. The value
        // 0x11223344 shows the byte order, since it must appear on the wire as 44 33 22 11.
        QTest::newRow("value-write")
            << CommandMaker([] { return sendBuffer(devsim::words({0x1001, 0, 0x11223344})); })
            << int(CCRT_SendBuffer) << noCheck() << QByteArray::fromHex("01100000" "00000000" "44332211");
        QTest::newRow("ten-values")
            << CommandMaker([] { return std::make_shared<OnlineMicDutQueryInfoCommCmd>(32, kToken, kTimeoutMs); })
            << int(CCRT_MicDutQueryInfo)
            << MemberCheck([](CommCmd& c) {
                   const auto& v = static_cast<OnlineMicDutQueryInfoCommCmd&>(c).info();
                   return expectEqual("info", listText(v), "3 1 2 0 511 16000 30 10 20 5");
               })
            << QByteArray::fromHex("00030000");
    }
    // Checks both directions of one exchange: the result and parsed members on our side, then the
    // request as the device recorded it.
    void eachClassOfKindGetsItsAnswer()
    {
        QFETCH(CommandMaker, make);
        QFETCH(int, expected);
        QFETCH(MemberCheck, check);
        QFETCH(QByteArray, payloadOnWire);
        // The row holds a maker and not a command, so the command is built fresh here, after
        // init() has set up the link.
        const auto command = make();
        QCOMPARE(int(run(*command)), expected);
        const QString wrong = check(*command);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        const auto requests = m_device->requests();
        // Exactly one request also proves that a good reply causes no second send.
        QCOMPARE(requests.size(), 1);
        // Only the low 16 bits of the channel are compared with what the device saw. For channel 6
        // the mask changes nothing.
        QCOMPARE(int(requests.at(0).channel), command->channel() & 0xFFFF);
        // An empty column means that the row makes no statement about the request. Both sides are
        // compared as hex so that a failure prints readable bytes.
        if (!payloadOnWire.isEmpty())
            QCOMPARE(requests.at(0).payload.toHex(), payloadOnWire.toHex());
    }

    void faultyRepliesGiveTheRightResult_data()
    {
        QTest::addColumn<CommandMaker>("make");
        QTest::addColumn<FaultList>("faults");
        QTest::addColumn<int>("expected");
        QTest::addColumn<MemberCheck>("check");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");

        const CommandMaker mode = [] { return changeMode(1); };
        const CommandMaker ver = [] { return version(); };
        // With a timeout of 400 ms, `soon` is 200 + 1500 = 1700 ms and `budget` is 800 + 1500 =
        // 2300 ms. The second covers commands that use up their timeout and its extension.
        const int soon = kTimeoutMs / 2 + kSlackMs;
        const int budget = 2 * kTimeoutMs + kSlackMs;

        // The garbage ends in d6, the byte with which a frame start (d6 be) also begins. The
        // reader therefore sees d6 d6 be and must still find the start at the second d6.
        QTest::newRow("garbage-before-reply")
            << ver << FaultList{DeviceFault::withBytes(Fault::GarbagePrefix, QByteArray::fromHex("00ffd6"))}
            << int(CCRT_QueryVersion) << versionIsSimulated() << 0 << soon;
        QTest::newRow("split-reply") << ver << FaultList{DeviceFault::split(5, 20)} << int(CCRT_QueryVersion)
                                     << versionIsSimulated() << 0 << soon;
        QTest::newRow("split-after-header") << ver << FaultList{DeviceFault::split(12, 60)}
                                            << int(CCRT_QueryVersion) << versionIsSimulated() << 0 << soon;
        // A pause inside the reply longer than one extension round still fits the budget.
        QTest::newRow("split-with-long-pause") << ver << FaultList{DeviceFault::split(16, kTimeoutMs * 3 / 10)}
                                               << int(CCRT_QueryVersion) << versionIsSimulated() << 0 << budget;
        // Both faults are injected before the single command, so the search for the frame start
        // and the wait for missing bytes are exercised together.
        QTest::newRow("garbage-then-split")
            << ver
            << FaultList{DeviceFault::withBytes(Fault::GarbagePrefix, QByteArray::fromHex("00ffd6")),
                         DeviceFault::split(3, 10)}
            << int(CCRT_QueryVersion) << versionIsSimulated() << 0 << soon;
        // The reply is held back for 100 ms, and the lower bound is 80 ms. The 20 ms of tolerance
        // keep timer rounding from failing the row, while the bound still proves that the delay
        // took place.
        QTest::newRow("late-within-budget") << ver << FaultList{DeviceFault::late(kTimeoutMs / 4)}
                                            << int(CCRT_QueryVersion) << versionIsSimulated() << kTimeoutMs / 4 - 20
                                            << soon;
        // The same "ER" answer has two outcomes: most kinds here would report an unknown command,
        // whereas the system information query in the next row maps it to a result of its own.
        QTest::newRow("device-answers-ER") << mode << FaultList{DeviceFault::make(Fault::AnswerEr)}
                                           << int(CCRT_UnknownCommand) << noCheck() << 0 << soon;
        QTest::newRow("ER-to-a-kind-that-reads-it")
            << CommandMaker([] { return sysInfo(); }) << FaultList{DeviceFault::make(Fault::AnswerEr)}
            << int(CCRT_QuerySysInfoNotSuported) << noCheck() << 0 << soon;
        // The parsed members are left unchecked, as a reply with a wrong checksum promises nothing
        // about them.
        QTest::newRow("bad-crc") << ver << FaultList{DeviceFault::make(Fault::BadChecksum)}
                                 << int(CCRT_InvalidReplyChecksum) << noCheck() << 0 << soon;
        // Records that a wrong header check alone does not refuse the reply: the version must
        // still be parsed in full. Making the reader stricter would fail this row.
        QTest::newRow("header-check-not-examined") << ver << FaultList{DeviceFault::make(Fault::BadHeaderCheck)}
                                                   << int(CCRT_QueryVersion) << versionIsSimulated() << 0 << soon;
        // Only the beginning of the text decides: "OK, and more" counts as success, although it is
        // longer than the plain word.
        QTest::newRow("valid-longer-reply") << mode << FaultList{DeviceFault::answer("OK, and more")}
                                            << int(CCRT_ChangeMode) << noCheck() << 0 << soon;
        QTest::newRow("valid-shorter-reply-fails-at-once") << ver << FaultList{DeviceFault::answer("SONARK")}
                                                           << int(CCRT_QueryVersionFailed) << noCheck() << 0 << soon;
        // A well-formed reply with another word fails the command itself, which differs from the
        // unknown-command result that "ER" gives.
        QTest::newRow("not-ok-word") << mode << FaultList{DeviceFault::answer("NO")} << int(CCRT_ChangeModeFailed)
                                     << noCheck() << 0 << soon;
        // The lower bound of 350 ms proves that the command really waited for an answer before it
        // gave up.
        QTest::newRow("no-reply") << mode << FaultList{DeviceFault::make(Fault::NoReply)}
                                  << int(CCRT_ChangeModeFailed) << noCheck() << kTimeoutMs - 50 << budget;
        // The reply comes after 1200 ms, beyond twice the timeout (800 ms), so the outcome must
        // equal that of no reply at all.
        QTest::newRow("reply-after-budget") << mode << FaultList{DeviceFault::late(3 * kTimeoutMs)}
                                            << int(CCRT_ChangeModeFailed) << noCheck() << kTimeoutMs - 50
                                            << budget;
    }
    void faultyRepliesGiveTheRightResult()
    {
        QFETCH(CommandMaker, make);
        QFETCH(FaultList, faults);
        QFETCH(int, expected);
        QFETCH(MemberCheck, check);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        // The faults must be in place before the command runs, because run() returns only when the
        // exchange is over.
        for (const DeviceFault& f : faults)
            m_device->injectFault(f);
        const auto command = make();
        qint64 elapsed = 0;
        QCOMPARE(int(run(*command, &elapsed)), expected);
        const QString wrong = check(*command);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // Both bounds are inclusive. A lower bound of 0 leaves only the upper one in force.
        QVERIFY2(elapsed >= minMs && elapsed <= maxMs,
                 qPrintable(QString("took %1 ms, expected %2..%3").arg(elapsed).arg(minMs).arg(maxMs)));
    }

    void postDelayFollowsOnlyAGoodReply_data()
    {
        QTest::addColumn<FaultList>("faults");
        QTest::addColumn<bool>("delayed");
        // An empty list means that the device answers normally.
        QTest::newRow("good-reply") << FaultList{} << true;
        QTest::newRow("ER-reply") << FaultList{DeviceFault::make(Fault::AnswerEr)} << false;
        QTest::newRow("bad-crc") << FaultList{DeviceFault::make(Fault::BadChecksum)} << false;
    }
    void postDelayFollowsOnlyAGoodReply()
    {
        QFETCH(FaultList, faults);
        QFETCH(bool, delayed);
        // Far longer than a reply takes on a loaded machine, so that a refused reply that
        // is merely slow is not taken for one that waited.
        constexpr int kPostDelayMs = 2000;
        for (const DeviceFault& f : faults)
            m_device->injectFault(f);
        const auto command = version(kPostDelayMs);
        qint64 elapsed = 0;
        // The result is ignored on purpose, since the fault rows already cover it. Only the time
        // tells whether the command paused after the exchange.
        run(*command, &elapsed);
        if (delayed)
            QVERIFY2(elapsed >= kPostDelayMs, qPrintable(QString::number(elapsed)));
        else
            QVERIFY2(elapsed < kPostDelayMs, qPrintable(QString::number(elapsed)));
    }

    void preDelayHoldsBackAResentValueWrite()
    {
        const auto command = sendBuffer(devsim::words({0x1001, 0, 1}));
        // The pause is spent inside handleCommand, so the clock has to be started before run() to
        // include it.
        command->setPreDelayMs(300);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(int(run(*command)), int(CCRT_SendBuffer));
        const auto requests = m_device->requests();
        QCOMPARE(requests.size(), 1);
        // The request left only after the pause (device clock and ours both count from before).
        QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
    }

    void trailingBytesDoNotReachTheNextCommand()
    {
        // A whole "NO" reply follows the real one; taken by the next command it would fail it.
        const QByteArray stale = devsim::DeviceFraming::syncFrame(kChannel, "NO");
        // The stale frame is complete and valid and carries our own channel, so nothing in it
        // would make the next command reject it. The two extra bytes after it add an unfinished
        // remainder.
        m_device->injectFault(DeviceFault::withBytes(Fault::TrailingBytes, stale + QByteArray::fromHex("00ff")));
        QCOMPARE(int(run(*changeMode(1))), int(CCRT_ChangeMode));
        QCOMPARE(int(run(*changeMode(0))), int(CCRT_ChangeMode));
        // The first command left the device in mode 1. Reading 0 here proves that the second
        // request arrived and that its success was not taken from leftover input.
        QCOMPARE(m_device->channelState(kChannel).currentMode, quint32(0));
    }

    void inputLeftByAFailureIsDiscarded()
    {
        // The corrupt reply is followed by a good "NO" frame that must not answer the next command.
        const QByteArray stale = devsim::DeviceFraming::syncFrame(kChannel, "NO");
        // Both faults act on the first exchange. This differs from the trailing-bytes test in that
        // the first command ends on the error path, which has to clear the input as well.
        m_device->injectFault(DeviceFault::make(Fault::BadChecksum));
        m_device->injectFault(DeviceFault::withBytes(Fault::TrailingBytes, stale));
        QCOMPARE(int(run(*changeMode(1))), int(CCRT_InvalidReplyChecksum));
        QCOMPARE(int(run(*changeMode(0))), int(CCRT_ChangeMode));
    }

    void babblingDeviceEndsWithinTheDeadline_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<int>("timeoutMs");
        // A list of acceptable results, because a babbling device may end the command in more than
        // one legitimate way, depending on how the bytes fall.
        QTest::addColumn<QList<int>>("results");
        // Noise without a frame start: the budget runs out, however long the noise goes on.
        QTest::newRow("noise") << QByteArray(64, char(0x55)) << 300
                               << QList<int>{CCRT_ChangeModeFailed};
        QTest::newRow("noise-long-timeout") << QByteArray(64, char(0x55)) << 1500
                               << QList<int>{CCRT_ChangeModeFailed};
        // Frame starts whose length field asks for a huge frame: ends on its CRC or the deadline.
        QTest::newRow("frame-starts") << QByteArray::fromHex("d6be00d6be00d6be") << 300
                                      << QList<int>{CCRT_ChangeModeFailed, CCRT_InvalidReplyChecksum};
    }
    void babblingDeviceEndsWithinTheDeadline()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(int, timeoutMs);
        QFETCH(QList<int>, results);
        m_device->setBabble(true, pattern, 1);
        // Lets noise pile up in the port first, so the command starts with unread input and not on
        // a quiet line.
        QTest::qWait(50);
        // The real reply is suppressed, so that a lucky success among the noise cannot decide the
        // result.
        m_device->injectFault(DeviceFault::make(Fault::NoReply));
        qint64 elapsed = 0;
        const int result = run(*changeMode(1, timeoutMs), &elapsed);
        QVERIFY2(results.contains(result), qPrintable(QString::number(result)));
        // Budget, its capped extension, and the bounded drain.
        const qint64 limit = 2 * timeoutMs + 100 + kSlackMs;
        // For a timeout of 300 ms the limit is 600 + 100 + 1500 = 2200 ms; for 1500 ms it is 3000
        // + 100 + 1500 = 4600 ms.
        QVERIFY2(elapsed <= limit, qPrintable(QString("took %1 ms, limit %2").arg(elapsed).arg(limit)));

        // Once the device is quiet again (its backlog read away), the link works as before.
        m_device->setBabble(false);
        QElapsedTimer quiet;
        quiet.start();
        // Reads until the line has been silent for 150 ms. The 5 second cap keeps the loop from
        // running forever if the silence does not come.
        while (quiet.elapsed() < 5000 && m_port->waitForReadyRead(150))
            m_port->readAll();
        m_port->readAll();
        QCOMPARE(int(run(*changeMode(0))), int(CCRT_ChangeMode));
    }

    void unpluggedDeviceFailsTheWrite()
    {
        QVERIFY(m_device->unplug());
        qint64 elapsed = 0;
        // The failure is reported as the command's own failed result and not as a closed port,
        // because the port object is still open on our side.
        QCOMPARE(int(run(*changeMode(1), &elapsed)), int(CCRT_ChangeModeFailed));
        QVERIFY2(elapsed <= 2 * kTimeoutMs + kSlackMs, qPrintable(QString::number(elapsed)));
        QVERIFY(m_device->requests().isEmpty());
    }

    void closedPortWritesNothing()
    {
        m_port->close();
        QCOMPARE(int(run(*changeMode(1))), int(CCRT_PortNotOpen));
        // run() passes the member port, so the null port needs a direct call. It must give the
        // same result as a port that exists but is closed.
        QCOMPARE(int(changeMode(1)->handleCommand(nullptr, nullptr)), int(CCRT_PortNotOpen));
        // The device records requests on its own time. Without this wait the list could be empty
        // merely because stray bytes had not been read yet.
        QTest::qWait(50);
        QVERIFY(m_device->requests().isEmpty());
    }

    void requestTooLongForTheFrameIsRefused()
    {
        // The buffer itself can be built without trouble; it is the command that must refuse it,
        // with a result of its own and before any byte is written.
        const auto command = sendBuffer(QByteArray(65532, '\x01'));
        QCOMPARE(int(run(*command)), int(CCRT_InvalidRequest));
        QTest::qWait(50);
        QVERIFY(m_device->requests().isEmpty());
    }
};

// The guiless variant creates a QCoreApplication, which is enough for serial ports and timers. The
// moc file has to be included after the class, since Q_OBJECT is used in a source file and not in
// a header.
QTEST_GUILESS_MAIN(TestSyncLink)
#include "tst_synclink.moc"
