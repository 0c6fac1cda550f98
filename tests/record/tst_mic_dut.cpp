// The microphone test against a controller on a recording sink and a recording
// playback end: combo and buttons from the information answer, the commands in order,
// the stream's files, messages, level and playback, the merged WAV.
#include "platform/ScriptedPrompt.h"
#include "record/MicDutRecordPackageState.h"
#include "record/MicDutView.h"
#include "support/MicFixtures.h"
#include "support/RecordFixtures.h"
#include "values/AudioLevel.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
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

// Puts a view between a fake model and recording audio outputs, so a test can play the device's
// part and read back what the view sent, logged, saved and played.
struct Rig
{
    explicit Rig(const Info& info = Info())
    {
        // The order matters: the channel is opened before the view is built on the model, and the
        // information answer comes last so that the view is there to receive it. The result goes
        // into ok because a QVERIFY here would leave only the constructor, not the test.
        model.setCurrentChannel(kMicChannel);
        ok = model.openIdle(kMicChannel) && dir.isValid();
        view = std::make_unique<MicDutView>(nullptr, &model, outs.factory());
        view->setSaveDir(dir.filePath("a/b"));
        model.answerInfo(info);
    }
    // Finds a widget by its object name, so renaming one in the form breaks these tests at run
    // time, not at compile time.
    template <class T>
    T* child(const char* name) { return view->findChild<T*>(QLatin1String(name)); }
    QStringList comboTexts()
    {
        QStringList texts;
        auto* box = child<QComboBox>("comboSampleRate");
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    QString log() { return child<QPlainTextEdit>("logEdit")->toPlainText(); }
    // Plays the device by emitting the model's signal. Tests read the log and files straight
    // afterwards, so they count on the view handling it before emit returns.
    void feed(int stream, const QByteArray& bytes) { emit model.feedRawData(stream, packet(bytes)); }
    // Sorted by name, which puts channel 0 ahead of channel 1. The pattern leaves out the merged
    // WAV in the same folder.
    QStringList rawFiles() { return QDir(view->saveDir()).entryList({"*-ch-*.raw"}, QDir::Files, QDir::Name); }

    // The view is declared after the model, outputs and folder, so it is destroyed before them and
    // its pointer to the model stays valid to the end.
    MicTestModel model;
    AudioOuts outs;
    QTemporaryDir dir;
    std::unique_ptr<MicDutView> view;
    bool ok = false;
};

// Low byte first, as in the command bytes: 12 becomes 0c 00.
QByteArray le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}

} // namespace

// Each test builds its own rig or package state, so no files, commands or log text carry over from
// one to the next.
class MicDutTest : public QObject
{
    Q_OBJECT
private slots:
    void sampleRatesFromMask_data();
    void sampleRatesFromMask();
    void microphoneButtonsFromMasks();
    void selectionSendsTheMicrophonesNumber();
    void noOfferedRateNeverStarts();
    void startAndStopSendTheirCommandsInOrder();
    void outputDeviceFollowsTheView();
    void sequenceGapsAreReportedNotFilled();
    void levelBarEveryFifthPackage_data();
    void levelBarEveryFifthPackage();
    void emptyPackageReadsAsSilence();
    void sameRatePlaysUnconverted();
    void lowerRateIsResampled();
    void failingConverterEndsThePackage();
    void stopFlushesAndMergesAllChannels();
};

// Bit n of the mask offers the nth of nine rates in rising order, counted from 0: 0x188 has bits
// 3, 7 and 8 set, giving 16000, 44100 and 48000. In 0x201 bit 9 has no rate, so 8000 alone
// remains.
void MicDutTest::sampleRatesFromMask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("current");
    QTest::newRow("0x188, 44100 current") << 0x188 << 44100 << QStringList{"16000", "44100", "48000"} << "44100";
    QTest::newRow("rate not offered keeps the first") << 0x188 << 22050 << QStringList{"16000", "44100", "48000"}
                                                      << "16000";
    QTest::newRow("all nine") << 0x1FF << 8000
                              << QStringList{"8000", "11025", "12000", "16000", "22050", "24000", "32000", "44100",
                                             "48000"}
                              << "8000";
    QTest::newRow("bits above 8 ignored") << 0x201 << 8000 << QStringList{"8000"} << "8000";
}

void MicDutTest::sampleRatesFromMask()
{
    QFETCH(int, mask);
    QFETCH(int, rate);
    Info info;
    info.rateMask = mask;
    info.rate = rate;
    Rig rig(info);
    QVERIFY(rig.ok);
    QTEST(rig.comboTexts(), "items");
    auto* box = rig.child<QComboBox>("comboSampleRate");
    QTEST(box->currentText(), "current");
    // The item's data holds the rate as a number and must agree with the text the user sees.
    QCOMPARE(box->currentData().toInt(), box->currentText().toInt());
    QVERIFY(rig.child<QPushButton>("btnTest")->isEnabled());
    auto* gain = rig.child<QSpinBox>("spinBoxGain");
    QCOMPARE(gain->maximum(), 30);
    QCOMPARE(gain->value(), 10);
}

// Each set bit gives one button, labelled with its bit number and not its position: 0x0005 has
// bits 0 and 2 set, hence "mic 0" and "mic 2". Digital microphones count from 0 again and follow
// the analog ones in the list.
void MicDutTest::microphoneButtonsFromMasks()
{
    Info info;
    info.analogMask = 0x0005;
    info.digitalMask = 0x0001;
    Rig rig(info);
    QVERIFY(rig.ok);
    const auto& buttons = rig.view->micButtons();
    QCOMPARE(int(buttons.size()), 3);
    QCOMPARE(buttons[0]->text(), QString("mic 0"));
    QCOMPARE(buttons[1]->text(), QString("mic 2"));
    QCOMPARE(buttons[2]->text(), QString("DMic 0"));
    QCOMPARE(rig.view->analogMicCount(), 2);
    QVERIFY(buttons[0]->isChecked());
    auto* layout = qobject_cast<QGridLayout*>(rig.child<QGroupBox>("groupBoxMics")->layout());
    QVERIFY(layout);
    int row = -1, column = -1, rs = 0, cs = 0;
    layout->getItemPosition(layout->indexOf(buttons[1]), &row, &column, &rs, &cs);
    QCOMPARE(row, 0);
    QCOMPARE(column, 1);
    layout->getItemPosition(layout->indexOf(buttons[2]), &row, &column, &rs, &cs);
    QCOMPARE(row, 1); // digital microphones begin a row of their own
    QCOMPARE(column, 0);
    auto* group = buttons[0]->group();
    QVERIFY(group && group->exclusive());
    // Button ids are the list position plus one, so the digital microphone at index 2 has id 3
    // although its own number is 0.
    QCOMPARE(group->id(buttons[0]), 1);
    QCOMPARE(group->id(buttons[2]), 3);

    // Five analog microphones fill a row of four and go on in the next.
    Info many;
    many.analogMask = 0x1F;
    many.digitalMask = 0x3;
    // A second answer replaces the buttons: five bits in 0x1F and two in 0x3 make seven. The
    // layout pointer fetched earlier is used again, so the view has to refill the same grid and
    // not install a new one.
    rig.model.answerInfo(many);
    QCOMPARE(int(rig.view->micButtons().size()), 7);
    layout->getItemPosition(layout->indexOf(rig.view->micButtons()[4]), &row, &column, &rs, &cs);
    QCOMPARE(row, 1);
    QCOMPARE(column, 0);
    layout->getItemPosition(layout->indexOf(rig.view->micButtons()[5]), &row, &column, &rs, &cs);
    QCOMPARE(row, 2);
    QCOMPARE(column, 0);
}

// The first byte tells the kinds apart, 05 for analog and 06 for digital, and the microphone's
// number starts at the fifth byte. Each drain empties the list, so a comparison sees only the
// commands sent since the one before.
void MicDutTest::selectionSendsTheMicrophonesNumber()
{
    Info info;
    info.analogMask = 0x0005;
    info.digitalMask = 0x0001;
    Rig rig(info);
    QVERIFY(rig.ok);
    // The answer tells the device the first microphone.
    QCOMPARE(rig.model.drain(), QStringList{"0503000000000000"});
    // Counted from here so that only the two clicks matter; each selection must restart the output
    // once.
    const int restarts = rig.outs.last()->restarts;
    QTest::mouseClick(rig.view->micButtons()[2], Qt::LeftButton);
    QCOMPARE(rig.model.drain(), QStringList{"0603000000000000"});
    // "mic 2" is microphone 2, not the second button.
    QTest::mouseClick(rig.view->micButtons()[1], Qt::LeftButton);
    QCOMPARE(rig.model.drain(), QStringList{"0503000002000000"});
    QCOMPARE(rig.outs.last()->restarts, restarts + 2);
}

void MicDutTest::noOfferedRateNeverStarts()
{
    Info info;
    info.rateMask = 0;
    Rig rig(info);
    QVERIFY(rig.ok);
    // Discards what the answer itself sent, so that the later drain shows only what the start
    // attempt sends.
    rig.model.drain();
    QCOMPARE(rig.child<QComboBox>("comboSampleRate")->count(), 0);
    QVERIFY(!rig.child<QPushButton>("btnTest")->isEnabled());
    // Announces a stream, which leaves the missing rate as the one reason to refuse.
    emit rig.model.infoQueryRecordCount(kMicChannel, 1, {516});
    // Calls the slot directly because the disabled button would swallow a mouse click. The view
    // has to refuse by itself, not just through the button.
    rig.view->on_btnTestClicked();
    QCOMPARE(rig.model.drain(), QStringList());
    QVERIFY(rig.view->states().empty());
    QVERIFY(rig.log().contains("no sample rate offered by the device"));
}

void MicDutTest::startAndStopSendTheirCommandsInOrder()
{
    Info info;
    info.rate = 16000;
    Rig rig(info);
    QVERIFY(rig.ok);
    rig.model.drain();
    // The device announces two streams with packages of 516 bytes each; start then makes one state
    // and one raw file per stream.
    emit rig.model.infoQueryRecordCount(kMicChannel, 2, {516, 516});
    // Changing the box sends the gain at once, without waiting for a start.
    rig.child<QSpinBox>("spinBoxGain")->setValue(12);
    QCOMPARE(rig.model.drain(), QStringList{"01030000" + QString::fromLatin1(le16(12).toHex())});

    QTest::mouseClick(rig.child<QPushButton>("btnTest"), Qt::LeftButton);
    // Start sends the gain again, then the rate, then the start command, so the device is set up
    // before data flows. The rate 16000 is 0x3E80, sent as 80 3e 00 00.
    QCOMPARE(rig.model.drain(), (QStringList{"010300000c00", "02030000803e0000", "03030000"}));
    QVERIFY(!rig.child<QComboBox>("comboSampleRate")->isEnabled());
    QCOMPARE(int(rig.view->states().size()), 2);
    QCOMPARE(rig.view->states()[0]->sampleRate(), 16000);
    const QStringList files = rig.rawFiles();
    QCOMPARE(files.size(), 2);
    QVERIFY(files[0].endsWith("-ch-0.raw"));
    // The WAV shares the raw files' prefix: the part before "-ch-" with ".wav" added.
    QCOMPARE(rig.view->wavName(), files[0].left(files[0].indexOf("-ch-")) + ".wav");

    QTest::mouseClick(rig.child<QPushButton>("btnStop"), Qt::LeftButton);
    QCOMPARE(rig.model.drain(), QStringList{"04030000"});
    QVERIFY(rig.child<QComboBox>("comboSampleRate")->isEnabled());
}

// Follows one output through its life: opened with the answer, started and stopped by the buttons
// and the check box, closed when a new answer or the end of the view makes it obsolete.
void MicDutTest::outputDeviceFollowsTheView()
{
    Info info;
    info.channelCount = 2;
    auto rig = std::make_unique<Rig>(info);
    QVERIFY(rig->ok);
    QCOMPARE(rig->outs.channels, std::vector<int>{2});
    RecordingAudioOut* first = rig->outs.last();
    QCOMPARE(first->opens, 1);
    QCOMPARE(first->starts, 0); // opened, not started
    // A new answer replaces the device.
    rig->model.answerInfo(info);
    QCOMPARE(first->closes, 1);
    RecordingAudioOut* out = rig->outs.last();
    QVERIFY(out != first);
    emit rig->model.infoQueryRecordCount(kMicChannel, 1, {516});
    QTest::mouseClick(rig->child<QPushButton>("btnTest"), Qt::LeftButton);
    QVERIFY(out->running);
    rig->child<QCheckBox>("checkBoxEnableAudioOuput")->setChecked(false);
    QVERIFY(!out->running);
    rig->child<QCheckBox>("checkBoxEnableAudioOuput")->setChecked(true);
    QVERIFY(out->running);
    QTest::mouseClick(rig->child<QPushButton>("btnStop"), Qt::LeftButton);
    QVERIFY(!out->running);
    // Start with the box unchecked leaves the device stopped.
    rig->child<QCheckBox>("checkBoxEnableAudioOuput")->setChecked(false);
    const int starts = out->starts;
    QTest::mouseClick(rig->child<QPushButton>("btnTest"), Qt::LeftButton);
    QCOMPARE(out->starts, starts);
    // Holds the output beyond the rig, whose list of outputs goes away with it; the close count
    // could not be read otherwise.
    const auto keep = rig->outs.made.back();
    const int closes = keep->closes;
    rig.reset();
    // Destroying the view must close its output exactly once more.
    QCOMPARE(keep->closes, closes + 1);
}

void MicDutTest::sequenceGapsAreReportedNotFilled()
{
    Info info;
    info.rate = 44100;
    Rig rig(info);
    QVERIFY(rig.ok);
    emit rig.model.infoQueryRecordCount(kMicChannel, 1, {516});
    QTest::mouseClick(rig.child<QPushButton>("btnTest"), Qt::LeftButton);
    // A package of 516 bytes is a 4-byte sequence number and 512 bytes of audio. Starting at 7
    // shows that the first number is taken as it comes, with no gap reported from 0.
    rig.feed(0, recordPackage(7, 516, 1));
    rig.feed(0, recordPackage(8, 516, 2));
    QCOMPARE(rig.log(), QString());
    // Going from 8 to 11 leaves out 9 and 10, so 11 - 8 - 1 = 2 packages are missing.
    rig.feed(0, recordPackage(11, 516, 3));
    QCOMPARE(rig.log(), QString("data 0 skip seq [9, 10], missing 2 packages"));
    // A number that does not rise is logged as a possible wrap-around and not as a gap, and its
    // audio is kept.
    rig.feed(0, recordPackage(11, 516, 4));
    QVERIFY(rig.log().endsWith("data 0 wrap around? seq= 11 old = 11"));
    QTest::mouseClick(rig.child<QPushButton>("btnStop"), Qt::LeftButton);
    // Nothing filled: the four packages as they came.
    const QString raw = QDir(rig.view->saveDir()).filePath(rig.rawFiles().first());
    QCOMPARE(readFile(raw), audio(1, 512) + audio(2, 512) + audio(3, 512) + audio(4, 512));
}

// Five packages still give only the first report, so the bar shows silence: -90.309 dB as the
// whole number -90. The sixth brings the second report, and a full-scale square wave reads as 0
// dB.
void MicDutTest::levelBarEveryFifthPackage_data()
{
    QTest::addColumn<int>("packages");
    QTest::addColumn<int>("reports");
    QTest::addColumn<int>("bar");
    // Package 1 is silence, the rest full-scale squares; reports go out for 1, 6, 11...
    QTest::newRow("first only") << 5 << 1 << -90;
    QTest::newRow("sixth") << 6 << 2 << 0;
    QTest::newRow("eleventh") << 11 << 3 << 0;
}

void MicDutTest::levelBarEveryFifthPackage()
{
    QFETCH(int, packages);
    Info info;
    Rig rig(info);
    QVERIFY(rig.ok);
    emit rig.model.infoQueryRecordCount(kMicChannel, 1, {516});
    QTest::mouseClick(rig.child<QPushButton>("btnTest"), Qt::LeftButton);
    // The spy can attach only after the start, which creates the states, and must do so before the
    // first package arrives.
    QSignalSpy reports(rig.view->states()[0].get(), &MicDutRecordPackageState::emitRMS);
    for (int i = 0; i < packages; ++i)
        rig.feed(0, le32(quint32(i)) + (i == 0 ? pcm(256, 0, false) : pcm(256, 32767, true)));
    QTest::mouseClick(rig.child<QPushButton>("btnStop"), Qt::LeftButton); // writes the last one
    QTEST(int(reports.count()), "reports");
    QCOMPARE(reports.first().first().toFloat(), silenceDbfs());
    // The quietest level is that of one step in 16 bits: 20 * log10(1 / 32768) is about -90.309
    // dB. The bar's minimum of -91 lies just below it.
    QVERIFY(std::fabs(silenceDbfs() + 90.309f) < 0.001f);
    QTEST(rig.child<QProgressBar>("levelBar")->value(), "bar");
    QCOMPARE(rig.child<QProgressBar>("levelBar")->format(), QString("%v dB"));
    QCOMPARE(rig.child<QProgressBar>("levelBar")->minimum(), -91);
}

// Four bytes hold the sequence number and no samples. A mean over zero samples would divide by
// zero, so the level has to come out as silence and not as NaN.
void MicDutTest::emptyPackageReadsAsSilence()
{
    auto out = std::make_shared<RecordingAudioOut>(1);
    MicDutRecordPackageState state(1, 16, 44100, out, 4);
    state.reset();
    QSignalSpy reports(&state, &MicDutRecordPackageState::emitRMS);
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    state.feedSubPkg(0, packet(le32(0)), &file);
    // A package is held until the next one arrives, so the last one has to be written by an
    // explicit call.
    state.writePackage(&file);
    QCOMPARE(reports.count(), 1);
    const float level = reports.first().first().toFloat();
    QVERIFY(std::isfinite(level));
    QCOMPARE(level, silenceDbfs());
    QCOMPARE(file.data().size(), 0);
    QCOMPARE(out->writes, 0);
}

// At 44100 Hz the stream already matches the playback rate, so the device gets the same bytes as
// the file.
void MicDutTest::sameRatePlaysUnconverted()
{
    auto out = std::make_shared<RecordingAudioOut>(2);
    MicDutRecordPackageState state(2, 16, 44100, out, 516);
    state.reset();
    QVERIFY(!state.converts());
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    state.feedSubPkg(0, packet(recordPackage(0, 516, 5)), &file);
    state.writePackage(&file);
    QCOMPARE(out->written, audio(5, 512));
    QCOMPARE(file.data(), audio(5, 512));
}

void MicDutTest::lowerRateIsResampled()
{
    auto out = std::make_shared<RecordingAudioOut>(2);
    MicDutRecordPackageState state(2, 16, 16000, out, 1028);
    state.reset();
    QVERIFY(state.converts());
    // The ratio is the playback rate over the stream's rate: 44100 / 16000 = 2.75625.
    QCOMPARE(state.ratio(), 2.75625f);
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    // A 1 kHz tone, 256 stereo frames per package.
    auto tone = [](int package) {
        QByteArray b;
        for (int f = 0; f < 256; ++f) {
            // The frame index runs on across packages, so the tone has no phase jump at a package
            // border.
            const int s = int(10000 * std::sin(2 * M_PI * 1000.0 * (package * 256 + f) / 16000.0));
            for (int c = 0; c < 2; ++c)
                b.append(char(s & 0xFF)).append(char((s >> 8) & 0xFF));
        }
        return b;
    };
    // A converter can hold back frames at the start, so the first 40 packages are left out of the
    // measurement.
    constexpr int kWarmUp = 40, kMeasured = 200;
    // Feeds packages 0 to 40, which is 41 of them, but writes only 40, as the last one waits for
    // its successor.
    for (int p = 0; p <= kWarmUp; ++p)
        state.feedSubPkg(0, packet(le32(quint32(p)) + tone(p)), &file);
    const int before = out->written.size();
    for (int p = kWarmUp + 1; p <= kWarmUp + kMeasured; ++p)
        state.feedSubPkg(0, packet(le32(quint32(p)) + tone(p)), &file);
    // Four bytes make one stereo frame of 16-bit samples. The 200 measured packages bring in 51200
    // frames, so about 141120 should come out.
    const double framesOut = (out->written.size() - before) / 4.0;
    const double ratio = framesOut / (kMeasured * 256.0);
    QVERIFY2(std::fabs(ratio - 2.75625) < 0.01, qPrintable(QString::number(ratio)));
    // The file keeps the stream's own samples.
    QCOMPARE(file.data().size(), (kWarmUp + kMeasured) * 1024);
}

void MicDutTest::failingConverterEndsThePackage()
{
    // A ratio of 441 is beyond the converter: every call fails, and the package ends.
    auto out = std::make_shared<RecordingAudioOut>(1);
    MicDutRecordPackageState state(1, 16, 100, out, 516);
    state.reset();
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    for (int p = 0; p < 3; ++p)
        state.feedSubPkg(0, packet(recordPackage(p, 516, p)), &file);
    state.writePackage(&file);
    QCOMPARE(out->writes, 0);
    // Recording does not depend on playback: all three packages reach the file although none could
    // be converted.
    QCOMPARE(file.data().size(), 3 * 512);

    // No rate at all: recorded, never played, nothing sized by it.
    MicDutRecordPackageState none(1, 16, 0, out, 516);
    none.reset();
    none.feedSubPkg(0, packet(recordPackage(0, 516, 1)), &file);
    none.writePackage(&file);
    QCOMPARE(out->writes, 0);
}

void MicDutTest::stopFlushesAndMergesAllChannels()
{
    // Takes the place of real dialogs, which would block the test; the last line checks that
    // stopping and saving asked nothing.
    ScriptedPrompt prompt;
    Info info;
    info.rate = 16000;
    info.channelCount = 2;
    Rig rig(info);
    QVERIFY(rig.ok);
    emit rig.model.infoQueryRecordCount(kMicChannel, 2, {516, 516});
    QTest::mouseClick(rig.child<QPushButton>("btnTest"), Qt::LeftButton);
    QVERIFY(QDir(rig.view->saveDir()).exists()); // created with its parents
    // The seeds 0 and 1 against 8 and 9 give every package its own audio, so swapped streams or
    // packages would show in the comparison.
    for (int seq = 0; seq < 2; ++seq) {
        rig.feed(0, recordPackage(seq, 516, seq));
        rig.feed(1, recordPackage(seq, 516, 8 + seq));
    }
    QTest::mouseClick(rig.child<QPushButton>("btnStop"), Qt::LeftButton);
    const QStringList files = rig.rawFiles();
    QCOMPARE(files.size(), 2);
    const QByteArray raw0 = readFile(QDir(rig.view->saveDir()).filePath(files[0]));
    const QByteArray raw1 = readFile(QDir(rig.view->saveDir()).filePath(files[1]));
    // Stop wrote the second package too.
    QCOMPARE(raw0, audio(0, 512) + audio(1, 512));
    QCOMPARE(raw1, audio(8, 512) + audio(9, 512));

    const QString wavPath = QDir(rig.view->saveDir()).filePath(rig.view->wavName());
    const QByteArray wav = readFile(wavPath);
    QVERIFY2(!wav.isEmpty(), qPrintable(rig.log()));
    // Two record channels of two interleaved channels each: four channels, 16 kHz.
    QCOMPARE(wav.left(44).toHex(' '), hex("52 49 46 46 24 08 00 00 57 41 56 45 66 6d 74 20 10 00 00 00 01 00 04 00"
                                          " 80 3e 00 00 00 f4 01 00 08 00 10 00 64 61 74 61 00 08 00 00")
                                          .toHex(' '));
    // Each raw file holds 256 frames of 4 bytes. A merged frame is 4 bytes from the first stream,
    // then the 4 bytes at the same place in the second.
    QByteArray frames;
    for (int f = 0; f < 1024 / 4; ++f)
        frames += raw0.mid(4 * f, 4) + raw1.mid(4 * f, 4);
    QCOMPARE(wav.mid(44), frames);
    QVERIFY(rig.log().contains("wav file saved to " + wavPath));
    QVERIFY(prompt.asks().isEmpty());
}

// The view is made of widgets, which need a full QApplication and not just a core one.
QTEST_MAIN(MicDutTest)
#include "tst_mic_dut.moc"
