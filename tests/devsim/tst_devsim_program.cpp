// The sonark-devsim program as a person runs it: the stable link named with --link
// follows the pty across an unplug and replug (SIGUSR1) and keeps its name across a
// restart; something at the path that is not a link is never replaced. Its fault options,
// profiles and touch key are driven with request frames typed out by hand.
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

QString programPath()
{
    // The path is taken from the folder of the test executable, so the program is found only when
    // the build puts it in devsim/ below that folder, whatever the current directory is.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("devsim/sonark-devsim"));
}

// The program, started with the arguments; stops it with SIGTERM when destroyed.
class DevsimProcess
{
public:
    explicit DevsimProcess(const QStringList& args)
    {
        m_process.start(programPath(), args);
        // A failed start does not throw; it leaves m_started false. Each test therefore checks
        // started() before it uses the process.
        m_started = m_process.waitForStarted(5000);
    }
    ~DevsimProcess() { stop(); }

    // The first line of standard output: the port path.
    QString portPath()
    {
        // Waits in slices of 200 ms until a whole line is buffered. The state check ends the loop
        // when the program exits without printing one, and the caller then gets whatever was left,
        // possibly an empty string.
        while (m_started && !m_process.canReadLine() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(200);
        return QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    // Call this only while the process runs: QProcess gives id 0 otherwise, and kill() with 0
    // signals the caller's own process group. The tests also read portPath() first, since SIGUSR1
    // and SIGUSR2 end a process that has not yet installed handlers for them.
    void signal(int sig) { ::kill(pid_t(m_process.processId()), sig); }
    bool stop()
    {
        // Makes a second call harmless: a test may stop the program itself to read its exit code
        // and error output, and the destructor calls stop() again afterwards.
        if (m_process.state() == QProcess::NotRunning)
            return true;
        signal(SIGTERM);
        return m_process.waitForFinished(10000);
    }
    QProcess& process() { return m_process; }
    bool started() const { return m_started; }

private:
    QProcess m_process;
    bool m_started = false;
};

QByteArray hex(const char* text)
{
    // fromHex skips characters that are not hex digits, which is why frames can be typed with
    // spaces between the bytes.
    return QByteArray::fromHex(QByteArray(text));
}

// Bluetooth mode change 0 on channel 6 with this sequence number, and its "OK".
QByteArray btModeChange(int seq)
{
    // A request's first byte counts what follows the channel byte: 11 bytes in all, 9 after the
    // first two. Byte 2 holds the sequence number and byte 3 the command word, 0x0E here.
    QByteArray f = hex("09 06 00 0E 00 00 00 00 00 00 00");
    f[2] = char(seq);
    return f;
}
QByteArray btOk(int seq)
{
    // An answer's first byte counts everything after itself, so these 5 bytes start with 04. Byte
    // 2 repeats the sequence number of the request, and 4F 4B is "OK" in ASCII.
    QByteArray f = hex("04 00 00 4F 4B");
    f[2] = char(seq);
    return f;
}
// Synchronous mode change 0 and its "OK" (CRC-16/XMODEM worked out by hand).
const char* const kSyncModeChange0 = "D6 BE 00 0C 00 81 64 DF 06 00 08 00 0E 00 00 00 00 00 00 00";
const char* const kSyncOk = "D6 BE 00 06 00 4A D4 84 06 00 02 00 4F 4B";

// Everything that arrives within ms, or until `until` bytes have come.
QByteArray readFor(QSerialPort& port, int ms, int until = -1)
{
    // Takes what is already buffered first, because waitForReadyRead reports only new data. The
    // result can be longer than `until`, as each read takes all there is. With the default of -1
    // the full time is always waited, which is what a check for silence needs.
    QByteArray got = port.readAll();
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired() && (until < 0 || got.size() < until)) {
        // Keeps the wait at 1 ms or more, in case the deadline runs out between the loop check and
        // this call.
        if (port.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            got.append(port.readAll());
    }
    return got;
}

bool openPort(QSerialPort& port, const QString& path)
{
    port.setPortName(path);
    port.setBaudRate(115200);
    return port.open(QIODevice::ReadWrite);
}

bool send(QSerialPort& port, const QByteArray& bytes)
{
    // Waits for the bytes to leave, since write() only puts them in a buffer and no event loop
    // runs here to send them.
    return port.write(bytes) == bytes.size() && port.waitForBytesWritten(2000);
}

} // namespace

class TestDevsimProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFileInfo::exists(programPath()))
            QSKIP("sonark-devsim is not built in this tree");
    }
    void chosenLinkSurvivesReplugAndRestart();
    void somethingElseAtTheLinkIsNotReplaced();
    void helpListsEveryOption();
    void faultOptionsActOnEveryNthRequest_data();
    void faultOptionsActOnEveryNthRequest();
    void delayOptionSendsAnswersLate();
    void badOptionValuesAreRefused_data();
    void badOptionValuesAreRefused();
    void slowProfileAnswersFlashErasesLate();
    void zq51nProfileNamesItsTouchChip();
    void usr2PutsAFingerOnTheTouchKey();
};

void TestDevsimProgram::chosenLinkSurvivesReplugAndRestart()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("sonark-dev"));
    QString firstPort;
    {
        DevsimProcess dev({QStringLiteral("--transport"), QStringLiteral("sync"), QStringLiteral("--link"), link});
        QVERIFY(dev.started());
        firstPort = dev.portPath();
        QVERIFY(firstPort.startsWith(QLatin1String("/dev/pts/")));
        // Compared once, without retrying: the link has to be in place by the time the port path
        // is printed.
        QCOMPARE(QFileInfo(link).symLinkTarget(), firstPort);

        dev.signal(SIGUSR1); // unplug: the link goes with the port
        // The second SIGUSR1 must wait until the first has taken effect, because two pending
        // signals of the same kind merge into one. A new QFileInfo is made on each try, as an
        // existing one caches its answer. isSymLink() looks at the link itself, while exists()
        // would also be false for a link whose target is gone.
        QTRY_VERIFY(!QFileInfo(link).isSymLink());
        dev.signal(SIGUSR1); // plug in again: the same name, a new pty behind it
        QTRY_VERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo::exists(QFileInfo(link).symLinkTarget()));

        QVERIFY(dev.stop());
        // Exit code 0 after SIGTERM shows that the program handles the signal and ends normally,
        // which is also when the link gets removed.
        QCOMPARE(dev.process().exitCode(), 0);
        const QString err = QString::fromLocal8Bit(dev.process().readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("stable path ") + link), qPrintable(err));
        QVERIFY2(err.contains(QLatin1String("unplugged")) && err.contains(QLatin1String("plugged in again")),
                 qPrintable(err));
    }
    QVERIFY(!QFileInfo(link).isSymLink());

    // A restart with the same --link gives the tool the same name again.
    DevsimProcess again({QStringLiteral("--link"), link});
    QVERIFY(again.started());
    const QString port = again.portPath();
    QVERIFY(!port.isEmpty());
    QCOMPARE(QFileInfo(link).symLinkTarget(), port);
}

void TestDevsimProgram::somethingElseAtTheLinkIsNotReplaced()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    // The file was closed at the end of the block above, so its text is on disk before the program
    // sees the path.
    DevsimProcess dev({QStringLiteral("--link"), path});
    QVERIFY(dev.started());
    QVERIFY(dev.process().waitForFinished(10000));
    QCOMPARE(dev.process().exitCode(), 2);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep me"));
}

void TestDevsimProgram::helpListsEveryOption()
{
    QProcess p;
    p.start(programPath(), {QStringLiteral("--help")});
    QVERIFY(p.waitForFinished(10000));
    const QString help = QString::fromLocal8Bit(p.readAllStandardOutput());
    // The brackets make "\n" + help a QString first; option + "\n" would try to add two plain
    // pointers.
    for (const char* option : {"--drop <n>", "--corrupt <n>", "--junk <n>", "--no-answer <n>", "--delay <ms>",
                               "--fault-word <word>", "zq51n", "slow"})
        QVERIFY2(help.contains(QLatin1String(option)), qPrintable(option + ("\n" + help)));
}

void TestDevsimProgram::faultOptionsActOnEveryNthRequest_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("transport");
    // Per request in turn: the answer expected ("-" none, "ok" the plain answer, else hex).
    QTest::addColumn<QStringList>("answers");
    QTest::newRow("drop every 2nd") << QStringList{"--drop", "2"} << "bt" << QStringList{"ok", "-", "ok", "-"};
    QTest::newRow("no answer at all") << QStringList{"--no-answer", "1"} << "bt" << QStringList{"-", "-"};
    // The third answer is five junk bytes, 00 13 37 7F FF, followed by the intact "OK" with
    // sequence number 03.
    QTest::newRow("junk before every 3rd")
        << QStringList{"--junk", "3"} << "bt" << QStringList{"ok", "ok", "00 13 37 7F FF 04 00 03 4F 4B"};
    QTest::newRow("corrupt every answer (sync)")
        << QStringList{"--corrupt", "1"} << "sync" << QStringList{"bad-crc", "bad-crc"};
    // 0x0e is the command word in byte 3 of the mode change, so that request stays unanswered. The
    // version request has 05 there and must get through, even though --no-answer 1 would otherwise
    // hit each request.
    QTest::newRow("only the named command word")
        << QStringList{"--fault-word", "0x0e", "--no-answer", "1"} << "bt" << QStringList{"-", "version"};
}

void TestDevsimProgram::faultOptionsActOnEveryNthRequest()
{
    QFETCH(QStringList, args);
    QFETCH(QString, transport);
    QFETCH(QStringList, answers);
    DevsimProcess dev(QStringList{"--transport", transport} + args);
    QVERIFY(dev.started());
    QSerialPort port;
    QVERIFY(openPort(port, dev.portPath()));
    for (int i = 0; i < answers.size(); ++i) {
        const int seq = i + 1;
        // The sequence number varies only on bt. The sync frame is sent unchanged, because its CRC
        // was worked out for exactly these bytes.
        QByteArray request = transport == "sync" ? hex(kSyncModeChange0) : btModeChange(seq);
        if (answers[i] == "version")
            request = hex("05 06 00 05 00 00 00");
        QVERIFY(send(port, request));
        if (answers[i] == "-") {
            // Silence means that nothing at all comes within 300 ms, so a late or leftover answer
            // to an earlier request would fail here too.
            QCOMPARE(readFor(port, 300).toHex(' '), QByteArray());
        } else if (answers[i] == "bad-crc") {
            // The "OK" frame with only its CRC (bytes 6 and 7) changed.
            const QByteArray got = readFor(port, 3000, 14);
            const QByteArray good = hex(kSyncOk);
            QCOMPARE(got.size(), good.size());
            QCOMPARE(got.left(6).toHex(' '), good.left(6).toHex(' '));
            QCOMPARE(got.mid(8).toHex(' '), good.mid(8).toHex(' '));
            QVERIFY(got.mid(6, 2) != good.mid(6, 2));
        } else if (answers[i] == "version") {
            // The version answer: SDK name and version of channel 6.
            QVERIFY(readFor(port, 3000, 23).contains("SONARK-SIM"));
        } else {
            const QByteArray want = answers[i] == "ok" ? btOk(seq) : QByteArray::fromHex(answers[i].toLatin1());
            QCOMPARE(readFor(port, 3000, want.size()).toHex(' '), want.toHex(' '));
        }
    }
    QVERIFY(dev.stop());
    const QString err = QString::fromLocal8Bit(dev.process().readAllStandardError());
    // Each row causes at least one fault, so the summary is expected for all of them. It is read
    // after stop(), when the error output is complete.
    QVERIFY2(err.contains("fault(s) on the link"), qPrintable(err));
}

void TestDevsimProgram::delayOptionSendsAnswersLate()
{
    DevsimProcess dev({"--transport", "bt", "--delay", "400"});
    QVERIFY(dev.started());
    QSerialPort port;
    QVERIFY(openPort(port, dev.portPath()));
    QElapsedTimer t;
    t.start();
    // The timer starts before the request is sent, so the measured time covers the whole round
    // trip. The limit of 350 ms leaves 50 ms of slack below the 400 ms asked for, and reading
    // stops at the fifth byte instead of using up the 5 seconds.
    QVERIFY(send(port, btModeChange(5)));
    QCOMPARE(readFor(port, 5000, 5).toHex(' '), btOk(5).toHex(' '));
    QVERIFY2(t.elapsed() >= 350, qPrintable(QString::number(t.elapsed())));
}

void TestDevsimProgram::badOptionValuesAreRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("drop 0") << QStringList{"--drop", "0"} << "--drop takes a whole number from 1: 0";
    QTest::newRow("junk not a number") << QStringList{"--junk", "x"} << "--junk takes a whole number from 1: x";
    QTest::newRow("negative delay") << QStringList{"--delay", "-5"} << "--delay takes milliseconds from 1: -5";
    // The value 1 is valid in itself; it is the combination with bt that is refused, whose "OK"
    // frame has no CRC to spoil.
    QTest::newRow("corrupt on bt") << QStringList{"--transport", "bt", "--corrupt", "1"}
                                   << "--corrupt needs the sync or async transport";
    QTest::newRow("bad command word") << QStringList{"--fault-word", "zz", "--drop", "1"}
                                      << "unknown command word: zz";
}

void TestDevsimProgram::badOptionValuesAreRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QProcess p;
    p.start(programPath(), args);
    // A refused value must end the program by itself. Had it been accepted, the program would keep
    // serving its port and this wait would time out.
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardOutput().isEmpty()); // no port was made
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
}

void TestDevsimProgram::slowProfileAnswersFlashErasesLate()
{
    DevsimProcess dev({"--transport", "bt", "--profile", "slow"});
    QVERIFY(dev.started());
    QSerialPort port;
    QVERIFY(openPort(port, dev.portPath()));
    QElapsedTimer t;
    t.start();
    // Erase the sector of the effects file (channel 18, 0x6000, 0x1000).
    QVERIFY(send(port, hex("0D 12 02 24 00 00 00 00 60 00 00 00 10 00 00")));
    QCOMPARE(readFor(port, 5000, 5).toHex(' '), btOk(2).toHex(' '));
    QVERIFY2(t.elapsed() >= 550, qPrintable(QString::number(t.elapsed())));
}

void TestDevsimProgram::zq51nProfileNamesItsTouchChip()
{
    DevsimProcess dev({"--transport", "bt", "--channel", "10", "--profile", "zq51n"});
    QVERIFY(dev.started());
    QSerialPort port;
    QVERIFY(openPort(port, dev.portPath()));
    QVERIFY(send(port, hex("05 0A 01 05 00 00 00")));
    // Length, channel, sequence, the 16-byte SDK name, version 0.0.2.0.
    QCOMPARE(readFor(port, 3000, 23).toHex(' '),
             hex("16 00 01 5A 51 35 31 4E 00 00 00 00 00 00 00 00 00 00 00 00 00 02 00").toHex(' '));
}

void TestDevsimProgram::usr2PutsAFingerOnTheTouchKey()
{
    DevsimProcess dev({"--transport", "bt", "--channel", "10"});
    QVERIFY(dev.started());
    QSerialPort port;
    QVERIFY(openPort(port, dev.portPath()));
    // The two events differ only in byte 11, 0A for touch and 0B for release. Both come without
    // any request being sent.
    const QByteArray touchEvent = hex("0E 0A 00 00 31 00 00 00 00 00 00 0A 00 00 00");
    const QByteArray releaseEvent = hex("0E 0A 00 00 31 00 00 00 00 00 00 0B 00 00 00");
    dev.signal(SIGUSR2);
    QByteArray got;
    QDeadlineTimer deadline(5000);
    // Bytes are collected across reads, so an event that arrives in pieces, or among other data,
    // is still found.
    while (!got.contains(touchEvent) && !deadline.hasExpired())
        got += readFor(port, 200);
    QVERIFY2(got.contains(touchEvent), qPrintable(got.toHex(' ')));
    // Sent only after the touch event was seen, so the two signals cannot merge and the same
    // signal now lifts the finger. The buffer is cleared and the deadline set anew for the second
    // half.
    dev.signal(SIGUSR2);
    got.clear();
    deadline.setRemainingTime(5000);
    while (!got.contains(releaseEvent) && !deadline.hasExpired())
        got += readFor(port, 200);
    QVERIFY2(got.contains(releaseEvent), qPrintable(got.toHex(' ')));
    QVERIFY(dev.stop());
    const QString err = QString::fromLocal8Bit(dev.process().readAllStandardError());
    QVERIFY2(err.contains("finger on the touch key") && err.contains("finger off the touch key"), qPrintable(err));
}

// QTEST_MAIN creates the application object that programPath() needs. The .moc include belongs at
// the end, since the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestDevsimProgram)
#include "tst_devsim_program.moc"
