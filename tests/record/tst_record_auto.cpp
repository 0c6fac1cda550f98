// Automatic recording: the run started by the record count, the stop after the
// duration, the exit code (data recorded, nothing arrived, no file, failed merge), the
// wait for the stop command, the main window's --port path against the simulated
// device, and the program itself writing a WAV that Python's wave module reads back;
// the bounded wait for the start, a device lost during the run, and a write the
// system refuses.
#include "app/MainWindow.h"
#include "comm/CommTiming.h"
#include "devsim/DeviceStreams.h"
#include "platform/ScriptedPrompt.h"
#include "record/AudioRecordView.h"
#include "record/AutoRecordRun.h"
#include "record/VarLenRecordView.h"
#include "support/CtrlTestModel.h"
#include "support/LifecycleCommandDevice.h"
#include "support/RecordFixtures.h"
#include "support/WindowDeviceRig.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace recordtest;

namespace {

constexpr int kRecordChannel = 9;
constexpr int kVarRecordChannel = 19;
constexpr quint32 kStartWord = 0x201;
constexpr quint32 kStopWord = 0x202;

QString logOf(QWidget* view)
{
    return view->findChild<QPlainTextEdit*>(QStringLiteral("logEdit"))->toPlainText();
}

// What the simulated device sends on one stream, as the raw file must hold it.
QByteArray expectedRaw(const QVector<qint32>& seqs, int pkgLen)
{
    QByteArray out;
    qint32 expected = 0;
    for (qint32 s : seqs) {
        for (; expected < s; ++expected)
            out += QByteArray(pkgLen - 4, '\0');
        out += devsim::DeviceStreams::recordPackage(s, pkgLen).mid(4);
        expected = s + 1;
    }
    return out;
}

QString program()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/sonark"));
}

// Starts the program on the device's pty in dir; ptys are not in the system's port list.
// fileBlocks: a limit on the size of every file the program writes, in blocks of 512
// bytes, with the signal of a too large file ignored (so a write fails instead).
void startProgram(QProcess& sonark, const devsim::SimulatedDevice& device, const QString& dir,
                  const QStringList& args, const QString& type = QStringLiteral("record"),
                  const QString& port = QString(), int fileBlocks = 0)
{
    const QString path = port.isEmpty() ? device.portPath() : port;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SONARK_EXTRA_PORTS", path);
    sonark.setProcessEnvironment(env);
    sonark.setWorkingDirectory(dir);
    sonark.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList arguments =
        QStringList{"--type", type, "--port", path, "--file", "out.wav", "--save-dir", dir} + args;
    if (fileBlocks <= 0) {
        sonark.start(program(), arguments);
        return;
    }
    // An ignored signal stays ignored across exec.
    sonark.start("/bin/sh", QStringList{"-c", QStringLiteral("ulimit -f %1; trap '' XFSZ; exec \"$0\" \"$@\"")
                                                  .arg(fileBlocks),
                                        program()} + arguments);
}

// The two automatic work types and their channels, as test rows.
void addRecordTypes()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("channel");
    QTest::newRow("record") << "record" << kRecordChannel;
    QTest::newRow("var_record") << "var_record" << kVarRecordChannel;
}

struct ViewRig
{
    explicit ViewRig(int channel)
    {
        model.setCurrentChannel(channel);
        ok = model.openIdle(channel) && dir.isValid();
    }
    // A view in automatic mode recording into the rig's directory.
    template <class View>
    std::unique_ptr<View> autoView(int durationMs, const QString& wavName)
    {
        auto view = std::make_unique<View>(nullptr, &model);
        view->setSaveDir(dir.path());
        view->setAutoRecord(true, durationMs, wavName);
        return view;
    }
    // Answers what the controller has handed over, as the device would.
    void answerAll() { device.run(model); }
    bool idle() { return model.inFlight() == 0 && model.pendingCommands().empty(); }

    CtrlTestModel model;
    LifecycleCommandDevice device;
    QTemporaryDir dir;
    bool ok = false;
};

} // namespace

class RecordAutoTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void runEndsOnlyAfterTheStopLeftTheQueue();
    void exitCodeSaysWhatWasRecorded_data();
    void exitCodeSaysWhatWasRecorded();
    void laterRecordCountDoesNotArmAgain();
    void varLenRunRecordsAndEnds();
    void windowRecordsFromThePortOption_data();
    void windowRecordsFromThePortOption();
    void windowExitsWhenTheDeviceDoesNotAnswer();
    void programWritesWavFromDevice();
    void programWithSilentDeviceExitsNonZero();
    void startWaitIsBoundedWhateverTheDeviceDoes();
    void programOnTheWrongLinkEndsWithNoAnswer();
    void programReportsTheLostDeviceAndKeepsItsFiles_data();
    void programReportsTheLostDeviceAndKeepsItsFiles();
    void programStopsAtTheFirstFailedWrite_data();
    void programStopsAtTheFirstFailedWrite();

private:
    QTemporaryDir m_workDir;
};

void RecordAutoTest::cleanupTestCase()
{
    // The process controller's threads end here, not in the middle of the exit.
    if (GlobalModel* model = GlobalModel::instance())
        model->stopThreads();
}

void RecordAutoTest::initTestCase()
{
    // The window writes its autosave into the working directory.
    QVERIFY(m_workDir.isValid());
    QVERIFY(QDir::setCurrent(m_workDir.path()));
}

void RecordAutoTest::runEndsOnlyAfterTheStopLeftTheQueue()
{
    ViewRig rig(kRecordChannel);
    QVERIFY(rig.ok);
    auto view = rig.autoView<AudioRecordView>(150, QStringLiteral("take.wav"));
    QSignalSpy finished(view.get(), &AudioRecordView::autoRecordFinished);

    emit rig.model.infoQueryRecordCount(kRecordChannel, 2, {516, 516});
    QCOMPARE(view->wavName(), QString("take.wav"));
    QCOMPARE(payloadOf(rig.model.lastPushed()).toHex(), QByteArray("01020000ffffffff"));
    for (int stream : {0, 1}) {
        for (qint32 seq : {0, 1})
            emit rig.model.feedRawData(stream, packet(devsim::DeviceStreams::recordPackage(seq, 516)));
    }
    // The start is still in flight, so the stop waits behind it on the list.
    QTRY_VERIFY(!rig.model.pendingCommands().empty());
    QTest::qWait(5 * AutoRecordRun::kPollMs);
    QCOMPARE(finished.count(), 0);
    rig.answerAll();
    QVERIFY(rig.idle());
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 0);
    QVERIFY(rig.device.words.contains("514"));
    const QByteArray wav = readFile(rig.dir.filePath("take.wav"));
    QCOMPARE(wav.size(), 44 + 2 * 1024);
}

void RecordAutoTest::exitCodeSaysWhatWasRecorded_data()
{
    QTest::addColumn<bool>("feed");
    QTest::addColumn<bool>("saveDirExists");
    QTest::addColumn<QString>("wavName");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("data recorded and merged") << true << true << "ok.wav" << 0 << "";
    QTest::newRow("device silent") << false << true << "ok.wav" << 1
                                   << "automatic recording: no data arrived from the device";
    // At once, with the path and the system's reason, not after the duration.
    QTest::newRow("no file opened") << true << false << "ok.wav" << 1
                                    << "automatic recording: writing .*/missing/[0-9_-]+-ch-0.raw failed: No such "
                                       "file or directory";
    QTest::newRow("merge failed") << true << true << "no/such/dir/x.wav" << 1
                                  << "automatic recording: the merged file no/such/dir/x.wav was not written";
}

void RecordAutoTest::exitCodeSaysWhatWasRecorded()
{
    QFETCH(bool, feed);
    QFETCH(bool, saveDirExists);
    QFETCH(QString, wavName);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    ViewRig rig(kRecordChannel);
    QVERIFY(rig.ok);
    ScriptedPrompt prompt; // any box the merge shows would be asked here
    auto view = rig.autoView<AudioRecordView>(saveDirExists ? 50 : 600000, wavName);
    if (!saveDirExists)
        view->setSaveDir(rig.dir.filePath("missing"));
    QSignalSpy finished(view.get(), &AudioRecordView::autoRecordFinished);
    emit rig.model.infoQueryRecordCount(kRecordChannel, 1, {8});
    if (feed)
        emit rig.model.feedRawData(0, packet(hex("00000000 01020304")));
    QTRY_VERIFY(!rig.model.pendingCommands().empty()); // the stop
    rig.answerAll();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), exitCode);
    if (!message.isEmpty())
        QVERIFY2(logOf(view.get()).contains(QRegularExpression(message)), qPrintable(logOf(view.get())));
    // Unattended: the merge's warning went to the log, no box was shown.
    QVERIFY(prompt.asks().isEmpty());
    if (QTest::currentDataTag() == QByteArray("merge failed"))
        QVERIFY(logOf(view.get()).contains("failed to open file"));
}

void RecordAutoTest::laterRecordCountDoesNotArmAgain()
{
    ViewRig rig(kRecordChannel);
    QVERIFY(rig.ok);
    auto view = rig.autoView<AudioRecordView>(400, QStringLiteral("take.wav"));
    QSignalSpy finished(view.get(), &AudioRecordView::autoRecordFinished);
    emit rig.model.infoQueryRecordCount(kRecordChannel, 1, {8});
    emit rig.model.feedRawData(0, packet(hex("00000000 01020304")));
    rig.answerAll();
    // A reconnect answers the count again: the run records on into new files, with
    // the same WAV name and its one stop.
    emit rig.model.infoQueryRecordCount(kRecordChannel, 1, {8});
    QCOMPARE(view->wavName(), QString("take.wav"));
    QCOMPARE(finished.count(), 0);
    emit rig.model.feedRawData(0, packet(hex("00000000 05060708")));
    rig.answerAll(); // the second start
    QVERIFY(rig.idle());
    QTRY_VERIFY(rig.model.inFlight() > 0); // the stop
    rig.answerAll();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 0);
    QCOMPARE(readFile(rig.dir.filePath("take.wav")).mid(44).toHex(), QByteArray("05060708"));
    // After the stop a count changes nothing more.
    emit rig.model.infoQueryRecordCount(kRecordChannel, 1, {8});
    QVERIFY(rig.idle());
    QTest::qWait(100);
    QCOMPARE(finished.count(), 1);
}

void RecordAutoTest::varLenRunRecordsAndEnds()
{
    ViewRig rig(kVarRecordChannel);
    QVERIFY(rig.ok);
    auto view = rig.autoView<VarLenRecordView>(50, QStringLiteral("ignored.wav"));
    QSignalSpy finished(view.get(), &VarLenRecordView::autoRecordFinished);
    emit rig.model.infoQueryRecordCount(kVarRecordChannel, 1, {});
    emit rig.model.feedRawData(0, packet(varPackage(0, audio(1, 32))));
    QTRY_VERIFY(!rig.model.pendingCommands().empty());
    rig.answerAll();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 0);
    const QStringList files = QDir(rig.dir.path()).entryList({"*-ch-0.raw"});
    QCOMPARE(files.size(), 1);
    QCOMPARE(readFile(rig.dir.filePath(files.first())), audio(1, 32)); // written at Stop
    QVERIFY(!QFile::exists(rig.dir.filePath("ignored.wav")));
}

void RecordAutoTest::windowRecordsFromThePortOption_data()
{
    addRecordTypes();
}

void RecordAutoTest::windowRecordsFromThePortOption()
{
    QFETCH(QString, type);
    QFETCH(int, channel);
    GlobalModel* model = windowrig::controller();
    ScriptedPrompt prompt; // a box nobody expects fails the test instead of blocking it
    devsim::SimulatedDevice device(devsim::Transport::Bluetooth);
    QVERIFY(device.start());
    QTemporaryDir dir;
    int exitCode = -1;
    bool stopAnswered = false;
    MainWindow::setProcessExit([&](int code) {
        exitCode = code;
        stopAnswered = windowrig::requestCount(device, kStopWord) == 1 && model->pendingCommands().empty()
                       && model->inFlight() == 0;
    });
    // The stop's answer comes late: the process must wait for it.
    devsim::DeviceFault late = devsim::DeviceFault::late(300);
    late.commandWord = kStopWord;
    device.injectFault(late);

    auto w = std::make_unique<MainWindow>(type, device.portPath(), "take.wav", "500", "8000", QString(), QString(),
                                          QString(), dir.path(), false, nullptr);
    QCOMPARE(w->startupOutcome(), MainWindow::StartupOutcome::Ready);
    QCOMPARE(w->findChild<QTabWidget*>("tabWidget")->tabText(1), QString("Record"));
    QVERIFY(!w->findChild<QMenu*>("menuFile")->menuAction()->isVisible());
    QVERIFY(!w->findChild<QRadioButton*>("radioAsync")->isVisibleTo(w.get()));
    QVERIFY(model->isBluetoothSerial());
    QVERIFY(!model->closed());
    QCOMPARE(device.baudRate(), 115200);

    QTRY_VERIFY_WITH_TIMEOUT(windowrig::requestCount(device, kStartWord) == 1, 10000);
    if (channel == kRecordChannel) {
        QVERIFY(device.pushRecordPackages(0, {0, 1, 2}, 516));
        QVERIFY(device.pushRecordPackages(1, {0, 1, 2}, 516));
    } else {
        QVERIFY(device.pushVarLenPackage(0, 0, audio(1, 300)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(exitCode != -1, 10000);
    QCOMPARE(exitCode, 0);
    QVERIFY(stopAnswered);
    const QStringList raws = QDir(dir.path()).entryList({"*-ch-*.raw"});
    if (channel == kRecordChannel) {
        QCOMPARE(raws.size(), 2);
        const QByteArray wav = readFile(QDir(dir.path()).filePath("take.wav"));
        QCOMPARE(wav.mid(24, 4).toHex(), QByteArray("401f0000")); // 8000 Hz from --samplerate
        QCOMPARE(wav.size(), 44 + 2 * 3 * 512);
    } else {
        QCOMPARE(raws.size(), 1);
        QCOMPARE(readFile(QDir(dir.path()).filePath(raws.first())), audio(1, 300));
    }
    QVERIFY2(prompt.asks().isEmpty(), windowrig::askList(prompt).constData());
    w.reset();
    MainWindow::setProcessExit(nullptr);
    model->closeContext();
    model->setBluetoothSerial(false);
}

void RecordAutoTest::windowExitsWhenTheDeviceDoesNotAnswer()
{
    GlobalModel* model = windowrig::controller();
    ScriptedPrompt prompt; // a box nobody expects fails the test instead of blocking it
    devsim::SimulatedDevice device(devsim::Transport::Bluetooth);
    QVERIFY(device.start());
    devsim::DeviceFault silent = devsim::DeviceFault::make(devsim::DeviceFault::Kind::NoReply, -1);
    silent.commandWord = 0x200; // the record count is never answered
    device.injectFault(silent);
    QTemporaryDir dir;
    int exitCode = -1;
    MainWindow::setProcessExit([&](int code) { exitCode = code; });
    auto w = std::make_unique<MainWindow>("record", device.portPath(), "take.wav", "500", QString(), QString(),
                                          QString(), QString(), dir.path(), false, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(exitCode != -1, 15000);
    QCOMPARE(exitCode, 1);
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    QVERIFY2(prompt.asks().isEmpty(), windowrig::askList(prompt).constData());
    w.reset();
    MainWindow::setProcessExit(nullptr);
    model->closeContext();
    model->setBluetoothSerial(false);
}

void RecordAutoTest::programWritesWavFromDevice()
{
    if (!QFileInfo::exists(program()))
        QSKIP("the sonark program is not built in this tree");
    devsim::SimulatedDevice device(devsim::Transport::Bluetooth);
    QVERIFY(device.start());
    QTemporaryDir dir;
    QProcess sonark;
    startProgram(sonark, device, dir.path(), {"--duration", "2000", "--samplerate", "8000"});
    QVERIFY(sonark.waitForStarted());

    QTRY_VERIFY_WITH_TIMEOUT(!device.channelState(kRecordChannel).recording.isEmpty(), 20000);
    // Stream 0 loses packages 3 and 4; stream 1 repeats package 1.
    const QVector<qint32> seqs0{0, 1, 2, 5, 6}, seqs1{0, 1, 1, 2, 3, 4, 5, 6};
    QVERIFY(device.pushRecordPackages(0, seqs0, 516));
    QVERIFY(device.pushRecordPackages(1, seqs1, 516));

    QVERIFY(sonark.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(sonark.readAll());
    QCOMPARE(sonark.exitStatus(), QProcess::NormalExit);
    QVERIFY2(sonark.exitCode() == 0, qPrintable(output));
    QVERIFY(device.channelState(kRecordChannel).recording.isEmpty()); // the stop reached it

    // Read back by an independent reader.
    const QString wav = QDir(dir.path()).filePath("out.wav");
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c",
                  "import sys, wave\n"
                  "w = wave.open(sys.argv[1], 'rb')\n"
                  "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\n"
                  "print(w.readframes(w.getnframes()).hex())\n",
                  wav});
    QVERIFY(python.waitForFinished(20000));
    QCOMPARE(python.exitCode(), 0);
    const QStringList lines = QString::fromLatin1(python.readAllStandardOutput()).split('\n');
    QVERIFY(lines.size() >= 2);
    // Stream 0 holds 7 blocks with the fill, stream 1 eight: the merge keeps 7.
    const QByteArray ch0 = expectedRaw(seqs0, 516);
    QByteArray ch1;
    for (qint32 s : seqs1)
        ch1 += devsim::DeviceStreams::recordPackage(s, 516).mid(4);
    QCOMPARE(lines[0], QString("2 2 8000 %1").arg(7 * 512 / 2));
    QCOMPARE(lines[1], QString::fromLatin1(interleave(ch0, ch1).toHex()));
}

void RecordAutoTest::programWithSilentDeviceExitsNonZero()
{
    if (!QFileInfo::exists(program()))
        QSKIP("the sonark program is not built in this tree");
    devsim::SimulatedDevice device(devsim::Transport::Bluetooth);
    QVERIFY(device.start());
    QTemporaryDir dir;
    QProcess sonark;
    startProgram(sonark, device, dir.path(), {"--duration", "500"});
    QVERIFY(sonark.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(sonark.readAll());
    QCOMPARE(sonark.exitStatus(), QProcess::NormalExit);
    QVERIFY2(sonark.exitCode() == 1, qPrintable(output));
    QVERIFY2(output.contains("automatic recording: no data arrived from the device"), qPrintable(output));
    QVERIFY(!QFile::exists(QDir(dir.path()).filePath("out.wav")));
    QVERIFY(device.channelState(kRecordChannel).recording.isEmpty());
}

void RecordAutoTest::startWaitIsBoundedWhateverTheDeviceDoes()
{
    // Waits short enough for a test; the bound follows the links' waits.
    const CommTiming saved = CommTiming::current();
    CommTiming t = saved;
    t.bluetoothReplyWaitMs = t.asyncReplyWaitMs = t.proxyReplyWaitMs = 50;
    t.bluetoothResends = t.asyncResends = t.proxyResends = 1;
    t.ackWaitMs = 100;
    CommTiming::setCurrent(t);
    const int bound = AutoRecordRun::startWaitMs();
    ViewRig rig(kRecordChannel);
    QVERIFY(rig.ok);
    auto view = rig.autoView<AudioRecordView>(500, QStringLiteral("take.wav"));
    CommTiming::setCurrent(saved);
    QSignalSpy finished(view.get(), &AudioRecordView::autoRecordFinished);
    // The record count never comes, and no command fails either.
    QVERIFY(finished.wait(bound + 10000));
    QCOMPARE(finished.first().first().toInt(), 1);
    QVERIFY2(logOf(view.get()).contains("automatic recording: the device does not answer on port"),
             qPrintable(logOf(view.get())));
    // A count after the end starts nothing.
    emit rig.model.infoQueryRecordCount(kRecordChannel, 1, {8});
    QVERIFY(QDir(rig.dir.path()).entryList(QDir::Files).isEmpty());
    QCOMPARE(finished.count(), 1);
}

void RecordAutoTest::programOnTheWrongLinkEndsWithNoAnswer()
{
    if (!QFileInfo::exists(program()))
        QSKIP("the sonark program is not built in this tree");
    // A device of the default link behind the Bluetooth link the automatic run uses.
    devsim::SimulatedDevice device(devsim::Transport::Sync);
    QVERIFY(device.start());
    QTemporaryDir dir;
    QProcess sonark;
    startProgram(sonark, device, dir.path(), {"--duration", "3000"});
    QVERIFY2(sonark.waitForFinished(120000), "the start wait has no end");
    const QString output = QString::fromLocal8Bit(sonark.readAll());
    QCOMPARE(sonark.exitStatus(), QProcess::NormalExit);
    QVERIFY2(sonark.exitCode() == 1, qPrintable(output));
    QVERIFY2(output.contains(QRegularExpression("does not answer on port " + QRegularExpression::escape(device.portPath()))),
             qPrintable(output));
    QVERIFY(QDir(dir.path()).entryList({"*.raw", "*.wav"}, QDir::Files).isEmpty());
}

void RecordAutoTest::programReportsTheLostDeviceAndKeepsItsFiles_data()
{
    addRecordTypes();
}

void RecordAutoTest::programReportsTheLostDeviceAndKeepsItsFiles()
{
    QFETCH(QString, type);
    QFETCH(int, channel);
    if (!QFileInfo::exists(program()))
        QSKIP("the sonark program is not built in this tree");
    devsim::SimulatedDevice device(devsim::Transport::Bluetooth);
    QVERIFY(device.start());
    device.setAutoStream(true, 10);
    QTemporaryDir dir;
    QProcess sonark;
    // The stable link: it goes from the port list when the cable is pulled.
    startProgram(sonark, device, dir.path(), {"--duration", "60000", "--samplerate", "16000"}, type,
                 device.stablePortPath());
    QVERIFY(sonark.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!device.channelState(channel).recording.isEmpty(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(dir.path()).entryList({"*-ch-0.raw"}).isEmpty()
                                 && QFileInfo(QDir(dir.path()).filePath(QDir(dir.path()).entryList({"*-ch-0.raw"}).first()))
                                        .size() >= 4096,
                             20000);
    QVERIFY(device.unplug());
    QVERIFY2(sonark.waitForFinished(30000), "the lost device went unnoticed");
    const QString output = QString::fromLocal8Bit(sonark.readAll());
    QCOMPARE(sonark.exitStatus(), QProcess::NormalExit);
    QVERIFY2(sonark.exitCode() == 1, qPrintable(output));
    QVERIFY2(output.contains(QRegularExpression("automatic recording: the device was lost after [0-9.]+ s; what "
                                               "arrived until then is in ")),
             qPrintable(output));
    const QStringList raws = QDir(dir.path()).entryList({"*-ch-*.raw"}, QDir::Files);
    QVERIFY(!raws.isEmpty());
    for (const QString& r : raws) {
        QVERIFY2(QFileInfo(QDir(dir.path()).filePath(r)).size() > 0, qPrintable(r));
        QVERIFY2(output.contains(QDir(dir.path()).filePath(r)), qPrintable(output));
    }
    if (channel == kRecordChannel) {
        // The WAV merged from what arrived, named in the line.
        const QString wav = QDir(dir.path()).filePath("out.wav");
        QVERIFY(QFileInfo(wav).size() > 44);
        QVERIFY2(output.contains(wav), qPrintable(output));
    }
}

void RecordAutoTest::programStopsAtTheFirstFailedWrite_data()
{
    addRecordTypes();
}

void RecordAutoTest::programStopsAtTheFirstFailedWrite()
{
    QFETCH(QString, type);
    QFETCH(int, channel);
    if (!QFileInfo::exists(program()))
        QSKIP("the sonark program is not built in this tree");
    devsim::SimulatedDevice device(devsim::Transport::Bluetooth);
    QVERIFY(device.start());
    device.setAutoStream(true, 5);
    QTemporaryDir dir;
    QProcess sonark;
    constexpr int kBlocks = 64; // 32 KiB per file
    startProgram(sonark, device, dir.path(), {"--duration", "120000"}, type, QString(), kBlocks);
    QVERIFY(sonark.waitForStarted());
    // Long before the duration: the first refused write ends the run.
    QVERIFY2(sonark.waitForFinished(60000), "the run went on after a failed write");
    const QString output = QString::fromLocal8Bit(sonark.readAll());
    QCOMPARE(sonark.exitStatus(), QProcess::NormalExit);
    QVERIFY2(sonark.exitCode() == 1, qPrintable(output));
    const QRegularExpression line("automatic recording: writing (\\S+-ch-[0-9]+\\.raw) failed: File too large");
    const QRegularExpressionMatch m = line.match(output);
    QVERIFY2(m.hasMatch(), qPrintable(output));
    QCOMPARE(QFileInfo(m.captured(1)).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    // The file holds what could be written, up to the limit.
    QCOMPARE(QFileInfo(m.captured(1)).size(), qint64(kBlocks * 512));
    QTRY_VERIFY_WITH_TIMEOUT(device.channelState(channel).recording.isEmpty(), 5000);
}

QTEST_MAIN(RecordAutoTest)
#include "tst_record_auto.moc"
