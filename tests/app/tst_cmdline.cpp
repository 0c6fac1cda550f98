/*
 * Runs the built program as a child process and judges it by its exit code, its output and what it
 * did to a simulated serial port. Each run gets a temporary working directory and an environment
 * without Qt logging settings, and runProgram() gathers the result in a Run, except where the
 * program is expected to keep waiting. initTestCase() has to succeed first, because the data rows
 * refer to the FIFO and the sparse file it makes. Placeholders in the rows are filled in only when
 * a row runs, since the port path is not known earlier.
 */
#include "devsim/SimulatedDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Refused command lines end at once; a run that hangs (a FIFO opened, a dialog waiting)
// fails the row when this bound is reached, and the program is killed.
constexpr int kRunBoundMs = 60000;

// Sets the line of a pty to a speed the program never asks for, so that a later look
// at it tells whether the program opened the port.
bool setLineSpeed(const QString& path, speed_t speed)
{
    // O_NOCTTY keeps the pty from becoming the controlling terminal of the test, and O_NONBLOCK
    // keeps the open from waiting for a carrier.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    termios tio {};
    // The current settings are read first so that only the speed changes. The chain stops at the
    // first call that fails, and the descriptor is closed either way; the caller relies on the
    // speed outlasting it.
    const bool ok = ::tcgetattr(fd, &tio) == 0 && ::cfsetospeed(&tio, speed) == 0 && ::cfsetispeed(&tio, speed) == 0
                    && ::tcsetattr(fd, TCSANOW, &tio) == 0;
    ::close(fd);
    return ok;
}

QString program()
{
    // Resolved from the directory of the test executable, not the current one, so the tests can be
    // started from anywhere as long as the build keeps src beside the directory of this test.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/sonark"));
}

// Result of one child run. finished is true only if the program started, ended within the bound
// and exited normally; check it first, because exitCode says nothing useful after a crash or a
// kill.
struct Run
{
    bool finished = false;
    int exitCode = -1;
    QString out; // standard output
    QString err; // standard error
};

Run runProgram(const QStringList& args, const QString& dir, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir);
    process.start(program(), args);
    Run run;
    // The chain stops at the first failure, so a program that cannot be started is not waited for
    // a second time. Starting and finishing each get the full bound.
    run.finished = process.waitForStarted(kRunBoundMs) && process.waitForFinished(kRunBoundMs)
                   && process.exitStatus() == QProcess::NormalExit;
    if (!run.finished) {
        process.kill();
        // kill() only sends the signal; this wait lets the process end before its remaining output
        // is read and the QProcess is destroyed.
        process.waitForFinished(kRunBoundMs);
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QProcessEnvironment quietEnvironment()
{
    // Logging variables set in the developer's shell would reach the child and switch its debug
    // lines on or off, which debugLinesOnlyWhenAskedFor depends on controlling itself.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.remove(QStringLiteral("QT_LOGGING_CONF"));
    return env;
}

} // namespace

class CmdlineTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void badCommandLineRefusedBeforeAnythingOpens_data();
    void badCommandLineRefusedBeforeAnythingOpens();
    void helpListsTheWorkTypes();
    void unknownTypeWithAWindowIsNamedBeforeTheDialog();
    void debugLinesOnlyWhenAskedFor_data();
    void debugLinesOnlyWhenAskedFor();

private:
    QTemporaryDir m_dir;
    QString m_fifo;
    QString m_sparse;
};

void CmdlineTest::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the other tests, so a program that was not
    // built is reported once, with the path that was tried.
    QVERIFY2(QFileInfo::exists(program()), qPrintable(program()));
    QVERIFY(m_dir.isValid());
    m_fifo = m_dir.filePath(QStringLiteral("fifo"));
    // Nothing ever writes to this FIFO, so a program that opened it for a plain blocking read
    // would hang until the run bound.
    QCOMPARE(::mkfifo(QFile::encodeName(m_fifo).constData(), 0600), 0);
    // 2 GiB that take no room: a size no configuration can have.
    m_sparse = m_dir.filePath(QStringLiteral("sparse.bin"));
    QFile sparse(m_sparse);
    QVERIFY(sparse.open(QIODevice::WriteOnly));
    // The qint64 factor comes first so that the product is computed in 64 bits: 2147483648 is one
    // more than a 32-bit int can hold. The size messages in the rows below quote this number.
    QVERIFY(sparse.resize(qint64(2) * 1024 * 1024 * 1024));
}

void CmdlineTest::badCommandLineRefusedBeforeAnythingOpens_data()
{
    // "%port" stands for the simulated device's port, "%fifo" and "%sparse" for the files
    // made by initTestCase.
    QTest::addColumn<QStringList>("args");
    // Rows expect 2 where the program refuses a value or a combination, and 1 where the option
    // parser itself fails, as in the last two rows.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("messages");

    // A recording command line that lacks only its duration. Rows append to it, so what they add,
    // or leave out, is the one thing wrong.
    const QStringList record{"--type", "record", "--port", "%port", "--file", "out.wav"};
    const QString rateText = "give a whole number of Hz from 1 to 9999999";
    // The upper limit is tested at 10000000, one past it, and at 4294967296, which is 2^32 and
    // would become 0 if cut to 32 bits. The empty string is passed as a real, empty argument.
    for (const char* rate : {"0", "-8000", "abc", "", "10000000", "4294967296"}) {
        QTest::addRow("samplerate \"%s\"", rate)
            << record + QStringList{"--duration", "500", "--samplerate", rate} << 2
            << QStringList{QStringLiteral("--samplerate: \"%1\"").arg(rate), rateText};
    }
    const QString durationText = "give a whole number of milliseconds from 1 to 2147483647";
    // 2147483648 is one past the largest accepted value, and 1.5 shows that a fraction is refused
    // rather than cut to 1.
    for (const char* duration : {"0", "-1", "abc", "", "2147483648", "1.5"}) {
        QTest::addRow("duration \"%s\"", duration)
            << record + QStringList{"--duration", duration} << 2
            << QStringList{QStringLiteral("--duration: \"%1\"").arg(duration), durationText};
    }
    QTest::newRow("automatic recording without a duration")
        << record << 2 << QStringList{"--duration: missing; an automatic recording needs its length"};
    QTest::newRow("var_record duration 0")
        << QStringList{"--type", "var_record", "--port", "%port", "--duration", "0"} << 2
        << QStringList{"--duration: \"0\"", durationText};
    QTest::newRow("empty port") << QStringList{"--type", "record", "--port", "", "--duration", "500"} << 2
                                << QStringList{"--port: empty"};
    QTest::newRow("blank port") << QStringList{"--type", "var_record", "--port", "  ", "--duration", "500"} << 2
                                << QStringList{"--port: empty"};
    QTest::newRow("unknown type in an automatic recording")
        << QStringList{"--type", "recrod", "--port", "%port", "--duration", "500"} << 2
        << QStringList{"unknown --type \"recrod\"", "eq, eff, aec, record, var_record, touch_debug, io_test, atk, "
                                                    "mic_dut, mic_spk"};
    QTest::newRow("type in capitals in an automatic recording")
        << QStringList{"--type", "RECORD", "--port", "%port", "--duration", "500"} << 2
        << QStringList{"unknown --type \"RECORD\""};
    QTest::newRow("no type in an automatic recording")
        << QStringList{"--port", "%port", "--duration", "500"} << 2 << QStringList{"no --type given; known types: eq"};
    QTest::newRow("eff, configuration is a FIFO") << QStringList{"--type", "eff", "--load-config", "%fifo"} << 2
                                                  << QStringList{"--load-config %fifo: not a regular file"};
    QTest::newRow("atk, configuration is a FIFO") << QStringList{"--type", "atk", "--load-config", "%fifo"} << 2
                                                  << QStringList{"--load-config %fifo: not a regular file"};
    QTest::newRow("eq, UI settings are a FIFO") << QStringList{"--type", "eq", "--load-ui", "%fifo"} << 2
                                                << QStringList{"--load-ui %fifo: not a regular file"};
    // Reading /dev/zero to its end would never finish, so this row passes only if the kind of file
    // is checked before its content is read.
    QTest::newRow("eff, configuration is /dev/zero")
        << QStringList{"--type", "eff", "--load-config", "/dev/zero"} << 2
        << QStringList{"--load-config /dev/zero: not a regular file"};
    QTest::newRow("eq, UI settings are /dev/zero") << QStringList{"--type", "eq", "--load-ui", "/dev/zero"} << 2
                                                   << QStringList{"--load-ui /dev/zero: not a regular file"};
    QTest::newRow("eff, 2 GiB sparse configuration")
        << QStringList{"--type", "eff", "--load-config", "%sparse"} << 2
        << QStringList{"--load-config %sparse: file too large (2147483648 bytes, at most 16777216)"};
    QTest::newRow("atk, 2 GiB sparse configuration")
        << QStringList{"--type", "atk", "--load-config", "%sparse"} << 2
        << QStringList{"file too large (2147483648 bytes, at most 16777216)"};
    // UI settings have a lower limit than configurations: 4194304 bytes (4 MiB) against 16777216
    // (16 MiB).
    QTest::newRow("eff, 2 GiB sparse UI settings") << QStringList{"--type", "eff", "--load-ui", "%sparse"} << 2
                                                   << QStringList{"file too large (2147483648 bytes, at most 4194304)"};
    QTest::newRow("option the parser does not know") << QStringList{"--type", "record", "--colour", "red"} << 1
                                                     << QStringList{"Unknown option 'colour'"};
    QTest::newRow("value missing") << QStringList{"--type", "record", "--port"} << 1
                                   << QStringList{"Missing value after '--port'"};
}

void CmdlineTest::badCommandLineRefusedBeforeAnythingOpens()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, messages);

    // A new device for every row, so its request list holds nothing from earlier runs.
    devsim::SimulatedDevice device(devsim::Transport::Bluetooth);
    QVERIFY(device.start());
    QVERIFY(setLineSpeed(device.portPath(), B1200));
    const int untouchedBaudRate = device.baudRate();
    // Confirms that the device side sees the speed set through the port; without this the
    // comparison after the run would prove nothing.
    QCOMPARE(untouchedBaudRate, 1200);
    // Works on its own copy of the text and serves both arguments and expected messages, so
    // "--load-config %fifo: not a regular file" is compared with the real path in it.
    const auto fill = [&](QString text) {
        return text.replace(QLatin1String("%port"), device.portPath())
            .replace(QLatin1String("%fifo"), m_fifo)
            .replace(QLatin1String("%sparse"), m_sparse);
    };
    for (QString& arg : args)
        arg = fill(arg);

    QTemporaryDir work;
    const Run run = runProgram(args, work.path(), quietEnvironment());
    QVERIFY2(run.finished, qPrintable(run.err.right(2000)));
    QVERIFY2(run.exitCode == exitCode, qPrintable(QStringLiteral("exit %1: %2").arg(run.exitCode).arg(run.err)));
    for (const QString& message : messages)
        QVERIFY2(run.err.contains(fill(message)), qPrintable(run.err.right(2000)));
    // Refused before the port was opened: the line keeps its speed and nothing was sent.
    QCOMPARE(device.baudRate(), untouchedBaudRate);
    QVERIFY(device.requests().isEmpty());
    // The record rows name out.wav without a directory, so a recording that had begun would leave
    // its file here.
    QVERIFY(QDir(work.path()).entryList(QDir::Files).isEmpty());
}

void CmdlineTest::helpListsTheWorkTypes()
{
    QTemporaryDir work;
    const Run run = runProgram({"--help"}, work.path(), quietEnvironment());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    // Help text may be wrapped; simplified() turns each line break and run of spaces into one
    // space, so the checks do not depend on the line width.
    const QString help = run.out.simplified();
    // The comma is part of the match, so the names must stand in a comma-separated list and
    // something must follow mic_spk.
    for (const char* type :
         {"eq,", "eff,", "aec,", "record,", "var_record,", "touch_debug,", "io_test,", "atk,", "mic_dut,", "mic_spk,"})
        QVERIFY2(help.contains(QLatin1String(type)), type);
    QVERIFY2(help.contains(QLatin1String("multi-channel")), qPrintable(help));
}

void CmdlineTest::unknownTypeWithAWindowIsNamedBeforeTheDialog()
{
    // Someone is there to answer the selection dialog: the value is named and the run
    // goes on to the dialog, which this test does not answer.
    QTemporaryDir work;
    // runProgram() does not fit here: it waits for the program to end, and this run is expected to
    // stay open.
    QProcess process;
    process.setProcessEnvironment(quietEnvironment());
    process.setWorkingDirectory(work.path());
    process.setReadChannel(QProcess::StandardError);
    process.start(program(), {"--type", "EQ"});
    QVERIFY(process.waitForStarted(kRunBoundMs));
    QString err;
    const QString expected = QStringLiteral("unknown --type \"EQ\"; known types: eq, eff");
    // The message may arrive in pieces, so output is collected until it is complete, the program
    // ends or nothing arrives within the bound.
    while (!err.contains(expected) && process.state() == QProcess::Running && process.waitForReadyRead(kRunBoundMs))
        err += QString::fromLocal8Bit(process.readAllStandardError());
    // Taken before kill(), after which the state would no longer tell whether the program was
    // waiting or had ended by itself.
    const bool stillRunning = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished(kRunBoundMs);
    QVERIFY2(err.contains(expected), qPrintable(err));
    QVERIFY2(stillRunning, "the run ended instead of asking");
}

void CmdlineTest::debugLinesOnlyWhenAskedFor_data()
{
    // Value for QT_LOGGING_RULES; an empty one leaves the variable unset.
    QTest::addColumn<QString>("rules");
    QTest::addColumn<bool>("startupLines");
    QTest::newRow("normal run: warnings and failures only") << QString() << false;
    QTest::newRow("start-up lines asked for") << QStringLiteral("sonark.startup.debug=true") << true;
    QTest::newRow("every debug line asked for") << QStringLiteral("*.debug=true") << true;
}

void CmdlineTest::debugLinesOnlyWhenAskedFor()
{
    QFETCH(QString, rules);
    QFETCH(bool, startupLines);
    QTemporaryDir work;
    QProcessEnvironment env = quietEnvironment();
    if (!rules.isEmpty())
        env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
    // A port with nothing behind it: the whole start-up runs, then the run fails.
    const Run run = runProgram({"--type", "record", "--port", work.filePath("no-such-port"), "--duration", "100"},
                               work.path(), env);
    QVERIFY2(run.finished, qPrintable(run.err.right(2000)));
    // The command line is valid, so this failure gives 1, not the 2 of a refused command line.
    QVERIFY2(run.exitCode == 1, qPrintable(run.err));
    // Comparing with startupLines checks both directions: each line must be present when asked for
    // and absent otherwise.
    for (const char* line : {"before PA_Initialize()", "before GlobalModel::initGlobalModel()",
                             "Horizonzal scaling: ", "before MainWindow", "before startUpdateSerialInfo"})
        QVERIFY2(run.err.contains(QLatin1String(line)) == startupLines, qPrintable(run.err));
    // Expected in every row: the failure has to show even when debug lines are off.
    QVERIFY2(run.err.contains(QLatin1String("open port failed")), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(CmdlineTest)
#include "tst_cmdline.moc"
