// The main window of the microphone work types with the real controller, command thread
// and Bluetooth link against the simulated device: each work type builds its view, and
// a microphone test run, started and stopped in the window, becomes a WAV that Python's
// wave module reads back as the device sent it.
#include "atk/AudioDeviceIO.h"
#include "devsim/DeviceStreams.h"
#include "record/LineSeriesControlView.h"
#include "record/MicDutView.h"
#include "record/MicSpkView.h"
#include "support/RecordFixtures.h"
#include "support/WindowDeviceRig.h"

#include <QComboBox>
#include <QListWidget>
#include <QSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

#include <portaudio.h>

using namespace recordtest;

namespace {
constexpr int kMicChannel = 32;
constexpr int kPkgLen = 516;

int requestIndex(const devsim::SimulatedDevice& device, const QByteArray& payloadHex)
{
    const QVector<QByteArray> payloads = device.payloads();
    for (int i = 0; i < payloads.size(); ++i) {
        if (payloads[i].toHex() == payloadHex)
            return i;
    }
    return -1;
}

// What the user does in tab 0: the device's port on the Bluetooth link, then Open.
bool openOnBluetooth(MainWindow* w, GlobalModel* model, const devsim::SimulatedDevice& device)
{
    emit model->serialInfoUpdated({QStringLiteral("simulated device")}, {device.portPath()});
    w->findChild<QRadioButton*>("radioBluetooth")->setChecked(true);
    QSignalSpy info(model, &GlobalModel::infoMicDutQueryInfo);
    QTest::mouseClick(w->findChild<QPushButton*>("openButton"), Qt::LeftButton);
    return info.wait(15000) || info.count() > 0;
}
} // namespace

class MicDutE2eTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void workTypeBuildsItsView_data();
    void workTypeBuildsItsView();
    void testRunFromTheDeviceBecomesAWav();
    void scanFromTheDeviceAddsACurve();
    void unplugDuringATestStopsItAndKeepsTheFiles();

private:
    QTemporaryDir m_workDir;
};

void MicDutE2eTest::initTestCase()
{
    QVERIFY(m_workDir.isValid());
    QVERIFY(QDir::setCurrent(m_workDir.path())); // the window's autosave lands here
    QCOMPARE(Pa_Initialize(), paNoError);        // as the program does; the null ALSA device plays
    QVERIFY(windowrig::controller());
}

void MicDutE2eTest::cleanupTestCase()
{
    if (GlobalModel* model = GlobalModel::instance())
        model->stopThreads();
    Pa_Terminate();
}

void MicDutE2eTest::workTypeBuildsItsView_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("tabText");
    QTest::addColumn<QString>("view");
    QTest::newRow("mic_dut") << "mic_dut" << "Mic Dut" << "MicDutView";
    QTest::newRow("mic_spk") << "mic_spk" << "Mic Spk" << "MicSpkView";
}

void MicDutE2eTest::workTypeBuildsItsView()
{
    QFETCH(QString, type);
    QFETCH(QString, view);
    auto w = std::make_unique<MainWindow>(type, QString(), QString(), QString(), QString(), QString(), QString(),
                                          QString(), QString(), false, nullptr);
    QCOMPARE(w->startupOutcome(), MainWindow::StartupOutcome::Ready);
    QCOMPARE(w->channel(), kMicChannel);
    QCOMPARE(GlobalModel::instance()->currentChannel(), kMicChannel);
    auto* tabs = w->findChild<QTabWidget*>("tabWidget");
    QTEST(tabs->tabText(1), "tabText");
    QWidget* built = w->findChild<QWidget*>("tabType")->findChild<QWidget*>(view);
    QVERIFY(built);
    QCOMPARE(built->metaObject()->className(), qPrintable(view));
    for (const char* menu : {"menuFile", "menuReset", "menuSettings"})
        QVERIFY(!w->findChild<QMenu*>(menu)->menuAction()->isVisible());
    QVERIFY(!w->findChild<QGroupBox*>("boxOfflineConfig")->isVisibleTo(w.get()));
    QVERIFY(!w->findChild<QRadioButton*>("radioSync")->isVisibleTo(w.get()));
    QVERIFY(w->findChild<QRadioButton*>("radioBluetooth")->isVisibleTo(w.get()));
    QVERIFY(w->findChild<QRadioButton*>("radioAsync")->isVisibleTo(w.get()));
}

void MicDutE2eTest::testRunFromTheDeviceBecomesAWav()
{
    GlobalModel* model = windowrig::controller();
    ScriptedPrompt prompt; // a box nobody expects fails the test instead of blocking it
    devsim::SimulatedDevice device(devsim::Transport::Bluetooth);
    QVERIFY(device.start());
    QTemporaryDir dir;
    auto w = std::make_unique<MainWindow>(QStringLiteral("mic_dut"), QString(), QString(), QString(), QString(),
                                          QString(), QString(), QString(), QString(), false, nullptr);
    auto* view = w->findChild<MicDutView*>();
    QVERIFY(view);
    view->setSaveDir(dir.filePath("log_pcm"));

    QVERIFY(openOnBluetooth(w.get(), model, device));
    QVERIFY(model->isBluetoothSerial());

    // The microphone query: record count, package length, then the information.
    const int countAt = requestIndex(device, "00020000");
    const int lengthAt = requestIndex(device, "0302000000000000");
    QVERIFY(countAt >= 0 && countAt < lengthAt && lengthAt < requestIndex(device, "00030000"));
    auto* rates = view->findChild<QComboBox*>("comboSampleRate");
    QCOMPARE(rates->count(), 9);
    QCOMPARE(rates->currentText(), QString("16000"));
    QCOMPARE(int(view->micButtons().size()), 3); // mic 0, mic 1, DMic 0
    QTRY_VERIFY_WITH_TIMEOUT(requestIndex(device, "0503000000000000") >= 0, 60000);
    auto* start = view->findChild<QPushButton*>("btnTest");
    QVERIFY(start->isEnabled());
    QVERIFY(view->audioOut());
    QVERIFY(view->audioOut()->isOpen()); // the default output: ALSA's null device here

    device.setAutoStream(true, 10);
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(device.channelState(kMicChannel).mic.running, 60000);
    QVERIFY(view->audioOut()->isRunning());
    const int gainAt = requestIndex(device, "010300000a00");
    const int rateAt = requestIndex(device, "02030000803e0000");
    const int startAt = requestIndex(device, "03030000");
    QVERIFY(gainAt >= 0 && gainAt < rateAt && rateAt < startAt);

    const QStringList raws = QDir(view->saveDir()).entryList({"*-ch-*.raw"}, QDir::Files);
    QCOMPARE(raws.size(), 1);
    const QString raw = QDir(view->saveDir()).filePath(raws.first());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(raw).size() >= 20 * (kPkgLen - 4), 60000);
    QTest::mouseClick(view->findChild<QPushButton*>("btnStop"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!device.channelState(kMicChannel).mic.running, 60000);
    device.setAutoStream(false);

    // The raw file holds the device's packages from the first, in order, none lost. The
    // stop may cut the last one: the device streams on until it takes the stop, and the
    // part that arrived belongs to the test.
    const QByteArray bytes = readFile(raw);
    QVERIFY(bytes.size() >= 20 * (kPkgLen - 4));
    QByteArray sent;
    for (qint32 seq = 0; sent.size() < bytes.size(); ++seq)
        sent += devsim::DeviceStreams::recordPackage(seq, kPkgLen, 2).mid(4);
    QVERIFY(sent.size() - bytes.size() < kPkgLen - 4);
    QVERIFY(bytes == sent.left(bytes.size()));
    // Two channels as the information says, not one channel read as two: every frame's
    // second sample is half its first.
    bool halves = true, sound = false;
    for (int i = 0; i + 4 <= bytes.size(); i += 4) {
        const int left = qint16(quint8(bytes[i]) | quint8(bytes[i + 1]) << 8);
        const int right = qint16(quint8(bytes[i + 2]) | quint8(bytes[i + 3]) << 8);
        halves = halves && std::abs(2 * right - left) <= 1;
        sound = sound || left != 0;
    }
    QVERIFY(halves && sound);

    // Read back by an independent reader: the stream's two channels at 16 kHz.
    const QString wav = QDir(view->saveDir()).filePath(view->wavName());
    QVERIFY2(QFileInfo::exists(wav), qPrintable(wav));
    QProcess python;
    python.start("/usr/bin/python3", {"-c",
                                      "import sys, wave\n"
                                      "w = wave.open(sys.argv[1], 'rb')\n"
                                      "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\n"
                                      "print(w.readframes(w.getnframes()).hex())\n",
                                      wav});
    QVERIFY(python.waitForFinished(20000));
    QCOMPARE(python.exitCode(), 0);
    const QStringList lines = QString::fromLatin1(python.readAllStandardOutput()).split('\n');
    QVERIFY(lines.size() >= 2);
    // Whole frames of the two channels: a cut package may end inside one.
    QCOMPARE(lines[0], QString("2 2 16000 %1").arg(bytes.size() / 4));
    QVERIFY(lines[1] == QString::fromLatin1(bytes.left(bytes.size() / 4 * 4).toHex()));
    QVERIFY(prompt.asks().isEmpty());

    w.reset();
    model->closeContext();
    model->setBluetoothSerial(false);
}

void MicDutE2eTest::scanFromTheDeviceAddsACurve()
{
    GlobalModel* model = windowrig::controller();
    ScriptedPrompt prompt;
    devsim::SimulatedDevice device(devsim::Transport::Bluetooth);
    QVERIFY(device.start());
    QTemporaryDir dir;
    auto w = std::make_unique<MainWindow>(QStringLiteral("mic_spk"), QString(), QString(), QString(), QString(),
                                          QString(), QString(), QString(), QString(), false, nullptr);
    auto* view = w->findChild<MicSpkView*>();
    QVERIFY(view);
    view->setSaveDir(dir.filePath("log_pcm"));
    QVERIFY(openOnBluetooth(w.get(), model, device));
    auto* scan = view->findChild<QPushButton*>("btnScan");
    QTRY_VERIFY(scan->isEnabled());

    // 2000 samples of the two-channel stream: eight packages of 512 audio bytes.
    view->findChild<QSpinBox*>("spinBoxScanLen")->setValue(2000);
    device.setAutoStream(true, 10);
    QTest::mouseClick(scan, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(windowrig::asked(prompt, "scan finished", "scan finished"), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!device.channelState(kMicChannel).mic.scanning, 60000);
    device.setAutoStream(false);
    QVERIFY(requestIndex(device, "08030000") >= 0);
    QVERIFY(requestIndex(device, "09030000") > requestIndex(device, "08030000"));

    const QStringList raws = QDir(view->saveDir()).entryList({"*-ch-*.raw"}, QDir::Files);
    QCOMPARE(raws.size(), 1);
    const QByteArray bytes = readFile(QDir(view->saveDir()).filePath(raws.first()));
    QByteArray sent;
    for (qint32 seq = 0; sent.size() < 4000; ++seq)
        sent += devsim::DeviceStreams::recordPackage(seq, kPkgLen, 2).mid(4);
    QCOMPARE(bytes.size(), 8 + 4000);
    QCOMPARE(bytes.left(8).toHex(' '), hex("00 00 00 00 80 3e 00 00").toHex(' '));
    QVERIFY(bytes.mid(8) == sent.left(4000));
    QTRY_COMPARE_WITH_TIMEOUT(view->curves()->list()->count(), 1, 60000);

    w.reset();
    model->closeContext();
    model->setBluetoothSerial(false);
}

void MicDutE2eTest::unplugDuringATestStopsItAndKeepsTheFiles()
{
    GlobalModel* model = windowrig::controller();
    ScriptedPrompt prompt;
    devsim::SimulatedDevice device(devsim::Transport::Bluetooth);
    QVERIFY(device.start());
    QTemporaryDir dir;
    auto w = std::make_unique<MainWindow>(QStringLiteral("mic_dut"), QString(), QString(), QString(), QString(),
                                          QString(), QString(), QString(), QString(), false, nullptr);
    auto* view = w->findChild<MicDutView*>();
    QVERIFY(view);
    view->setSaveDir(dir.filePath("log_pcm"));
    QVERIFY(openOnBluetooth(w.get(), model, device));
    auto* start = view->findChild<QPushButton*>("btnTest");
    auto* bar = view->findChild<QProgressBar*>("levelBar");
    QTRY_VERIFY(start->isEnabled());

    device.setAutoStream(true, 10);
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(device.channelState(kMicChannel).mic.running, 5000);
    QVERIFY(view->isRunning());
    // A second Start cannot be pressed: the first test's file would be orphaned.
    QVERIFY(!start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    const QStringList raws = QDir(view->saveDir()).entryList({"*-ch-*.raw"}, QDir::Files);
    QCOMPARE(raws.size(), 1);
    const QString raw = QDir(view->saveDir()).filePath(raws.first());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(raw).size() >= 10 * (kPkgLen - 4), 15000);
    QTRY_VERIFY(bar->value() > -91); // the sine of the device shows
    auto* progress = view->findChild<QLabel*>("labelProgress");
    QVERIFY(progress);
    QVERIFY2(progress->text().contains("recording 00:") && progress->text().contains("ch 0: "),
             qPrintable(progress->text()));

    // The cable is pulled: the port leaves the list, as the port watcher reports it.
    QVERIFY(device.unplug());
    emit model->serialInfoUpdated({}, {});
    QTRY_VERIFY(!view->isRunning());
    QCOMPARE(bar->value(), -91);
    const QString log = view->findChild<QPlainTextEdit*>("logEdit")->toPlainText();
    const QString wav = QDir(view->saveDir()).filePath(view->wavName());
    QVERIFY2(log.contains(QRegularExpression("the device was lost after [0-9.]+ s; what arrived until then is in "
                                             + QRegularExpression::escape(wav))),
             qPrintable(log));
    QVERIFY(log.contains(raw));
    // The files are kept: the raw stream as it came, the WAV merged from it.
    const QByteArray bytes = readFile(raw);
    QVERIFY(bytes.size() >= 10 * (kPkgLen - 4));
    QByteArray sent;
    for (qint32 seq = 0; sent.size() < bytes.size(); ++seq)
        sent += devsim::DeviceStreams::recordPackage(seq, kPkgLen, 2).mid(4);
    QVERIFY(bytes == sent.left(bytes.size()));
    QCOMPARE(QFileInfo(wav).size(), 44 + bytes.size());
    QVERIFY(!start->isEnabled()); // until the device answers again
    QVERIFY(prompt.asks().isEmpty());

    w.reset();
    model->closeContext();
    model->setBluetoothSerial(false);
}

QTEST_MAIN(MicDutE2eTest)
#include "tst_mic_dut_e2e.moc"
