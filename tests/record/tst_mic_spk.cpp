// The speaker-to-microphone scan against a controller on a recording sink and a
// recording playback end: the microphone list, monitor and its warning, scan files of
// exactly the scan length, the scan's end with its curve, and a cancelled scan.
#include "platform/ScriptedPrompt.h"
#include "record/LineSeriesControlView.h"
#include "record/MicSpkRecordPackageState.h"
#include "record/MicSpkView.h"
#include "support/MicFixtures.h"
#include "support/RecordFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace recordtest;
using namespace mictest;

namespace {

// Wires a MicSpkView to a test controller and recorded playback ends, then brings it to the state
// after a device has answered, ready for a start. Commands are read back with model.drain(), audio
// goes in through feed(), and boxes the view shows are collected in prompt instead of blocking the
// test.
struct Rig
{
    explicit Rig(const Info& info = defaultInfo())
    {
        model.setCurrentChannel(kMicChannel);
        // Only noted here, because a QVERIFY in a constructor would leave the constructor and let
        // the test run on; the tests check ok themselves.
        ok = model.openIdle(kMicChannel) && dir.isValid();
        view = std::make_unique<MicSpkView>(nullptr, &model, outs.factory());
        view->setSaveDir(dir.filePath("log_pcm"));
        model.answerInfo(info);
        // Drops the commands that the information answer caused, such as the selection of the
        // first microphone, so that a test's first drain() holds only what the test itself set
        // off.
        model.drain();
        // One stream with packages of 1028 bytes: a 4-byte sequence number and 1024 bytes of
        // audio, which is 512 samples of 16 bits. Packages fed by the tests must have this length.
        emit model.infoQueryRecordCount(kMicChannel, 1, {1028});
    }
    static Info defaultInfo()
    {
        Info info;
        info.rate = 16000;
        return info;
    }
    template <class T>
    T* child(const char* name) { return view->findChild<T*>(QLatin1String(name)); }
    // Goes past the link and emits the controller's signal directly, so the tests choose the
    // packet borders themselves.
    void feed(int stream, const QByteArray& bytes) { emit model.feedRawData(stream, packet(bytes)); }
    QStringList rawFiles() { return QDir(view->saveDir()).entryList({"*-ch-*.raw"}, QDir::Files, QDir::Name); }
    // value() gives a default name for an index out of range where operator[] would assert, so a
    // missing file shows up as a failed comparison.
    QString rawPath(int i) { return QDir(view->saveDir()).filePath(rawFiles().value(i)); }

    ScriptedPrompt prompt;
    MicTestModel model;
    AudioOuts outs;
    QTemporaryDir dir;
    // Declared after the model, the playback ends and the directory: members are destroyed in
    // reverse order, so the view goes while everything it was given still exists.
    std::unique_ptr<MicSpkView> view;
    bool ok = false;
};

// Title and text must match exactly. A box shown twice is not noticed here; a test that cares also
// checks the number of asks.
bool askedFor(const ScriptedPrompt& prompt, const QString& title, const QString& text)
{
    for (const ScriptedPrompt::Ask& ask : prompt.asks()) {
        if (ask.title == title && ask.text == text)
            return true;
    }
    return false;
}

} // namespace

// Each test function builds its own Rig, so no commands, files or settings carry over from one to
// the next.
class MicSpkTest : public QObject
{
    Q_OBJECT
private slots:
    void microphoneListAndSelection();
    void noOfferedRateDisablesBoth();
    void scanLengthIsCapped();
    void monitorStartsAndStops();
    void monitorWarnsWhenNotQuiet_data();
    void monitorWarnsWhenNotQuiet();
    void monitorIgnoresGapsAndTakesTheNewRate();
    void scanWritesExactlyItsLengthAndAddsACurve();
    void scanCutsItsLastPackage();
    void sequenceJumpCancelsTheScan();
    void lostDeviceEndsTheScan();
    void lostDeviceStopsTheMonitor();
};

void MicSpkTest::microphoneListAndSelection()
{
    Info info = Rig::defaultInfo();
    // Bits 0 and 2 give "mic 0" and "mic 2", and bit 0 of the digital mask gives "DMic 0". The gap
    // at bit 1 makes row and microphone number differ.
    info.analogMask = 0x0005;
    info.digitalMask = 0x0001;
    Rig rig(info);
    QVERIFY(rig.ok);
    auto* box = rig.child<QComboBox>("boxMic");
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(0), QString("mic 0"));
    QCOMPARE(box->itemText(1), QString("mic 2"));
    QCOMPARE(box->itemText(2), QString("DMic 0"));
    QCOMPARE(rig.view->analogMicCount(), 2);
    QCOMPARE(rig.child<QSpinBox>("spinBoxDacGain")->maximum(), 20);
    QCOMPARE(rig.child<QSpinBox>("spinBoxDacGain")->value(), 5);
    QCOMPARE(rig.child<QSpinBox>("spinBoxMicGain")->value(), 10);
    QVERIFY(rig.child<QPushButton>("btnMonitor")->isEnabled());
    QVERIFY(rig.child<QPushButton>("btnScan")->isEnabled());

    box->setCurrentIndex(1);
    // Words and values are little-endian: word 0x0305 with value 2. Row 1 must send the
    // microphone's number 2, not its row.
    QCOMPARE(rig.model.drain(), QStringList{"0503000002000000"});
    box->setCurrentIndex(2);
    // A digital microphone has its own word, 0x0306, and its own numbering: row 2 sends number 0.
    QCOMPARE(rig.model.drain(), QStringList{"0603000000000000"});
    rig.child<QSpinBox>("spinBoxDacGain")->setValue(7);
    QCOMPARE(rig.model.drain(), QStringList{"070300000700"});

    // A second answer refills the list instead of adding to it, and selects the first.
    rig.model.answerInfo(info);
    QCOMPARE(box->count(), 3);
    // Exactly one command: emptying and refilling the box must not send a selection for each step.
    QCOMPARE(rig.model.drain(), QStringList{"0503000000000000"});
}

void MicSpkTest::noOfferedRateDisablesBoth()
{
    Info info = Rig::defaultInfo();
    info.rateMask = 0;
    Rig rig(info);
    QVERIFY(rig.ok);
    QVERIFY(!rig.child<QPushButton>("btnMonitor")->isEnabled());
    QVERIFY(!rig.child<QPushButton>("btnScan")->isEnabled());
    // A click on a disabled button does nothing, so the slots are called directly to show that
    // they refuse on their own as well.
    rig.view->on_btnMonitorClicked();
    rig.view->on_btnScanClicked();
    QCOMPARE(rig.model.drain(), QStringList());
    QVERIFY(!rig.view->monitoring());
    QVERIFY(!rig.view->scanning());
    QVERIFY(rig.rawFiles().isEmpty());
}

void MicSpkTest::scanLengthIsCapped()
{
    Rig rig;
    auto* len = rig.child<QSpinBox>("spinBoxScanLen");
    QCOMPARE(len->value(), 32768);
    QCOMPARE(len->minimum(), 1000);
    QCOMPARE(len->maximum(), MicSpkView::kMaxScanLen);
    len->setValue(MicSpkView::kMaxScanLen);
    QTest::mouseClick(rig.child<QPushButton>("btnScan"), Qt::LeftButton);
    // Two bytes per sample; a length taken as bytes would end the scan at half its samples.
    QCOMPARE(rig.view->states().front()->scanBytes(), qint64(MicSpkView::kMaxScanLen) * 2);
}

void MicSpkTest::monitorStartsAndStops()
{
    Rig rig;
    QVERIFY(rig.ok);
    RecordingAudioOut* out = rig.outs.last();
    auto* monitor = rig.child<QPushButton>("btnMonitor");
    auto* audioBox = rig.child<QCheckBox>("checkBoxEnableAudioOuput");
    QVERIFY(!audioBox->isChecked());
    QTest::mouseClick(monitor, Qt::LeftButton);
    QVERIFY(rig.view->monitoring());
    QCOMPARE(monitor->text(), QString("stop monitor"));
    QVERIFY(!rig.child<QPushButton>("btnScan")->isEnabled());
    QVERIFY(!rig.child<QComboBox>("comboSampleRate")->isEnabled());
    // The order matters: microphone gain 10, DAC gain 5 and rate 0x3e80 = 16000 are all queued
    // before the start, word 0x0303, so the device is set up when it begins to stream.
    QCOMPARE(rig.model.drain(), (QStringList{"010300000a00", "070300000500", "02030000803e0000", "03030000"}));
    // Started although the box is unchecked; the box then stops it.
    QVERIFY(out->running);
    // Needed before the uncheck: setChecked(false) on a box that is already unchecked emits no
    // toggled signal, and the playback would run on.
    audioBox->setChecked(true);
    QVERIFY(out->running);
    audioBox->setChecked(false);
    QVERIFY(!out->running);
    QVERIFY(rig.rawFiles().isEmpty()); // monitoring writes no file

    QTest::mouseClick(monitor, Qt::LeftButton);
    QVERIFY(!rig.view->monitoring());
    QCOMPARE(monitor->text(), QString("start monitor"));
    QVERIFY(rig.child<QPushButton>("btnScan")->isEnabled());
    QVERIFY(rig.child<QComboBox>("comboSampleRate")->isEnabled());
    QCOMPARE(rig.model.drain(), QStringList{"04030000"});
}

void MicSpkTest::monitorWarnsWhenNotQuiet_data()
{
    QTest::addColumn<int>("amplitude");
    QTest::addColumn<bool>("warns");
    QTest::addColumn<int>("bar");
    // The bar drops the fraction: -39.99 shows as -39 and -59.94 as -59, where rounding would give
    // -40 and -60. The two rows lie on either side of the warning's limit.
    QTest::newRow("-40 dB warns") << 328 << true << -39;   // 20 log10(328 / 32768) = -39.99
    QTest::newRow("-60 dB does not") << 33 << false << -59; // -59.94
}

void MicSpkTest::monitorWarnsWhenNotQuiet()
{
    QFETCH(int, amplitude);
    QFETCH(bool, warns);
    Rig rig;
    QVERIFY(rig.ok);
    QTest::mouseClick(rig.child<QPushButton>("btnMonitor"), Qt::LeftButton);
    // 4 + 512 * 2 = 1028 bytes, one whole package. It stays in assembly until the next one begins,
    // so a single feed would leave the bar unchanged.
    rig.feed(0, le32(0) + pcm(512, amplitude, true));
    rig.feed(0, le32(1) + pcm(512, amplitude, true)); // writes the first
    QTEST(rig.child<QProgressBar>("levelBar")->value(), "bar");
    auto* warning = rig.child<QLabel>("labelWarning");
    QCOMPARE(warning->text(), warns ? QString("invalid environment: not quiet enough") : QString());
    // The colour is set whether or not there is a text, so it holds for the row without a warning
    // too.
    QCOMPARE(warning->styleSheet(), QString("QLabel { color: red; }"));
    // Played, converted from 16 kHz.
    QVERIFY(rig.outs.last()->writes > 0);
    if (warns) {
        // The warning stays until the next monitor start.
        QTest::mouseClick(rig.child<QPushButton>("btnMonitor"), Qt::LeftButton);
        QVERIFY(!warning->text().isEmpty());
        QTest::mouseClick(rig.child<QPushButton>("btnMonitor"), Qt::LeftButton);
        QVERIFY(warning->text().isEmpty());
    }
}

void MicSpkTest::monitorIgnoresGapsAndTakesTheNewRate()
{
    Rig rig;
    QVERIFY(rig.ok);
    auto* monitor = rig.child<QPushButton>("btnMonitor");
    QTest::mouseClick(monitor, Qt::LeftButton);
    QSignalSpy cancels(rig.view->states().front().get(), &MicSpkRecordPackageState::emitCancelScan);
    rig.feed(0, recordPackage(0, 1028, 0));
    // The sequence jumps from 0 to 5 and then repeats 5. A scan is cancelled by such a jump, but
    // the monitor keeps no file that a gap could spoil and must go on without a cancel.
    rig.feed(0, recordPackage(5, 1028, 1));
    rig.feed(0, recordPackage(5, 1028, 2));
    QCOMPARE(cancels.count(), 0);
    QTest::mouseClick(monitor, Qt::LeftButton);

    // Changed between two runs, since the rate box is disabled while the monitor runs.
    rig.child<QComboBox>("comboSampleRate")->setCurrentText("48000");
    QTest::mouseClick(monitor, Qt::LeftButton);
    const auto state = rig.view->states().front();
    QCOMPARE(state->sampleRate(), 48000);
    // Playback runs at 44100 Hz, so the factor is 44100 / 48000 = 0.91875 output samples per input
    // sample.
    QCOMPARE(state->ratio(), 44100.0f / 48000.0f);
    QVERIFY(!state->isScan());
    // 0x0000bb80 is 48000. Only contains() fits here, because the commands of the first run have
    // not been drained.
    QVERIFY(rig.model.drain().contains("0203000080bb0000"));
}

void MicSpkTest::scanWritesExactlyItsLengthAndAddsACurve()
{
    Rig rig;
    QVERIFY(rig.ok);
    const int written = rig.outs.last()->writes;
    QTest::mouseClick(rig.child<QPushButton>("btnScan"), Qt::LeftButton);
    QVERIFY(rig.view->scanning());
    QVERIFY(!rig.child<QPushButton>("btnMonitor")->isEnabled());
    QVERIFY(!rig.child<QPushButton>("btnScan")->isEnabled());
    QCOMPARE(rig.model.drain(), (QStringList{"010300000a00", "070300000500", "02030000803e0000", "08030000"}));
    // The file exists from the start on, before any audio has arrived.
    QCOMPARE(rig.rawFiles().size(), 1);

    // A stimulus-like signal, so that the curve is a real one.
    QByteArray expected;
    // The phase runs on over seq * 512 + i, so the signal has no break between packages. Its peak
    // of at most 11000 fits into 16 bits, written low byte first.
    auto package = [](int seq) {
        QByteArray b;
        for (int i = 0; i < 512; ++i) {
            const int s = int(8000 * std::sin(0.37 * (seq * 512 + i)) + 3000 * std::sin(0.05 * (seq * 512 + i)));
            b.append(char(s & 0xFF)).append(char((s >> 8) & 0xFF));
        }
        return b;
    };
    // The default length of 32768 samples is 65536 bytes, exactly 64 packages of 1024.
    for (int seq = 0; seq < 64; ++seq) {
        const QByteArray a = package(seq);
        expected += a;
        // In two packets of 600 and 428 bytes.
        const QByteArray whole = le32(quint32(seq)) + a;
        // The border falls inside the audio, so the view has to join the two parts; the second
        // packet carries no sequence number of its own.
        rig.feed(0, whole.left(600));
        rig.feed(0, whole.mid(600));
    }
    // Lets a queued end of the scan run, so that one that came too early would be seen by the next
    // check.
    QCoreApplication::processEvents();
    QVERIFY(rig.view->scanning()); // the 64th package is still being assembled
    // The start of package 64 completes package 63, and with it the 65536 bytes. None of its own
    // audio may reach the file.
    rig.feed(0, le32(64) + package(64));
    QTRY_VERIFY(!rig.view->scanning());
    rig.feed(0, le32(65) + package(65)); // after the end: nothing written
    QCOMPARE(rig.model.drain(), QStringList{"09030000"});
    QVERIFY(askedFor(rig.prompt, "scan finished", "scan finished"));
    const QByteArray file = readFile(rig.rawPath(0));
    QCOMPARE(file.size(), 8 + 65536);
    // The header is four zero bytes and the rate as a little-endian 32-bit number, 0x3e80 = 16000;
    // the audio begins at byte 8.
    QCOMPARE(file.left(8).toHex(' '), hex("00 00 00 00 80 3e 00 00").toHex(' '));
    QVERIFY(file.mid(8) == expected);
    QVERIFY(rig.child<QPushButton>("btnMonitor")->isEnabled());
    QVERIFY(rig.child<QPushButton>("btnScan")->isEnabled());
    QVERIFY(rig.child<QComboBox>("comboSampleRate")->isEnabled());
    QCOMPARE(rig.outs.last()->writes, written); // a scan plays nothing

    // The curve arrives some time after the scan has ended, hence the long wait.
    QTRY_COMPARE_WITH_TIMEOUT(rig.view->curves()->list()->count(), 1, 20000);
    QCOMPARE(rig.view->curves()->files().front(), rig.rawPath(0));
}

void MicSpkTest::scanCutsItsLastPackage()
{
    Rig rig;
    QVERIFY(rig.ok);
    rig.child<QSpinBox>("spinBoxScanLen")->setValue(1000); // 2000 bytes: one package and 976 bytes
    QTest::mouseClick(rig.child<QPushButton>("btnScan"), Qt::LeftButton);
    // The third package is there only to complete the second, from which 2000 - 1024 = 976 bytes
    // are still wanted.
    for (int seq = 0; seq < 3; ++seq)
        rig.feed(0, recordPackage(seq, 1028, seq));
    QTRY_VERIFY(!rig.view->scanning());
    QCOMPARE(readFile(rig.rawPath(0)), hex("00 00 00 00 80 3e 00 00") + audio(0, 1024) + audio(1, 976));
}

void MicSpkTest::sequenceJumpCancelsTheScan()
{
    Rig rig;
    QVERIFY(rig.ok);
    QTest::mouseClick(rig.child<QPushButton>("btnScan"), Qt::LeftButton);
    rig.model.drain();
    // Number 5 is left out. Package 6 completes package 4 and reveals the gap, so 0 to 4 are kept;
    // 7 comes after the cancel and must cause neither a write nor a second box.
    for (int seq : {0, 1, 2, 3, 4, 6, 7})
        rig.feed(0, recordPackage(seq, 1028, seq));
    QTRY_VERIFY(!rig.view->scanning());
    QVERIFY(askedFor(rig.prompt, "scan error", "scan error: data 0 skip seq [5, 5], missing 1 packages"));
    QCOMPARE(rig.prompt.asks().size(), 1); // reported once
    QCOMPARE(rig.model.drain(), QStringList{"09030000"});
    QVERIFY(rig.child<QPushButton>("btnScan")->isEnabled());
    // The file stays, with what came before the jump; no curve.
    QCOMPARE(readFile(rig.rawPath(0)).size(), 8 + 5 * 1024);
    // Gives a curve started by mistake time to appear; checked at once, the empty list would prove
    // little.
    QTest::qWait(200);
    QCOMPARE(rig.view->curves()->list()->count(), 0);
    QCOMPARE(rig.view->curves()->pendingCurves(), 0);
}

void MicSpkTest::lostDeviceEndsTheScan()
{
    Rig rig;
    QVERIFY(rig.ok);
    auto* scan = rig.child<QPushButton>("btnScan");
    auto* monitor = rig.child<QPushButton>("btnMonitor");
    QTest::mouseClick(scan, Qt::LeftButton);
    rig.model.drain();
    // Package 1 is still in assembly when the link goes. The size of two full packages below shows
    // that the end of the scan writes it out too.
    for (int seq : {0, 1})
        rig.feed(0, recordPackage(seq, 1028, seq));
    rig.model.closeContext(); // unplugged
    // Checked without waiting: the scan has to be over by the time closeContext() returns.
    QVERIFY(!rig.view->scanning());
    QVERIFY(askedFor(rig.prompt, "scan error", "scan error: the device was lost"));
    // The file keeps what came; nothing starts on a link that is gone.
    QCOMPARE(readFile(rig.rawPath(0)).size(), 8 + 2 * 1024);
    QVERIFY(!scan->isEnabled());
    QVERIFY(!monitor->isEnabled());
    QCOMPARE(rig.child<QProgressBar>("levelBar")->value(), -91);
}

void MicSpkTest::lostDeviceStopsTheMonitor()
{
    Rig rig;
    QVERIFY(rig.ok);
    RecordingAudioOut* out = rig.outs.last();
    auto* monitor = rig.child<QPushButton>("btnMonitor");
    QTest::mouseClick(monitor, Qt::LeftButton);
    rig.model.drain();
    rig.feed(0, recordPackage(0, 1028, 0));
    rig.feed(0, recordPackage(1, 1028, 1)); // writes and measures package 0
    // Makes sure that the bar has left its resting value of -91, so that finding -91 after the
    // loss proves a reset.
    QVERIFY(rig.child<QProgressBar>("levelBar")->value() > -91);
    QVERIFY(out->running);
    rig.model.closeContext(); // unplugged
    QVERIFY(!rig.view->monitoring());
    QVERIFY(!out->running);
    QCOMPARE(monitor->text(), QString("start monitor"));
    QVERIFY(!monitor->isEnabled());
    QVERIFY(!rig.child<QPushButton>("btnScan")->isEnabled());
    QCOMPARE(rig.child<QProgressBar>("levelBar")->value(), -91);
    // Unlike a scan, a monitor has no result to lose, so the loss shows in the buttons and the bar
    // and no box is raised.
    QVERIFY(rig.prompt.asks().isEmpty());
}

QTEST_MAIN(MicSpkTest)
#include "tst_mic_spk.moc"
