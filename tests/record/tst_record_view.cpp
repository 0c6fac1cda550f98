// The record views against a controller on a recording sink: record count, Start and
// Stop with the commands they queue, the raw files in a temporary directory, the merged
// WAV, failed channels, ignored streams, the directory and merge dialogs.
#include "comm/CommCmd.h"
#include "platform/ScriptedPrompt.h"
#include "record/AudioRecordView.h"
#include "record/RecordPackageState.h"
#include "record/VarLenRecordPackageState.h"
#include "record/VarLenRecordView.h"
#include "support/CtrlTestModel.h"
#include "support/RecordFixtures.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace recordtest;

namespace {

// Each channel number goes with one view: this one with AudioRecordView, the next with
// VarLenRecordView. The tests emit the record count with the same number their Rig was built for.
constexpr int kRecordChannel = 9;
constexpr int kVarRecordChannel = 19;
// Command payloads as hex text, the form lastCommand() returns. Start and stop differ in the first
// byte only.
const QByteArray kStartAll = "01020000ffffffff";
const QByteArray kStopAll = "02020000ffffffff";

// Sorting by name puts channel 0 before channel 1 as long as the directory holds one recording.
// The tests index the list on that condition.
QStringList rawFiles(const QString& dir)
{
    return QDir(dir).entryList({"*-ch-*.raw"}, QDir::Files, QDir::Name);
}

// Everything one test needs: a model with an open channel, a temporary directory and the view
// under test, which saves into that directory. Each test builds its own, so no files or settings
// carry over.
template <class View>
struct Rig
{
    // The channel is chosen and opened before the view is created on the model. A constructor
    // cannot use QVERIFY to end the test, so the outcome goes into ok for the test to check.
    explicit Rig(int channel)
    {
        model.setCurrentChannel(channel);
        ok = model.openIdle(channel) && dir.isValid();
        view = std::make_unique<View>(nullptr, &model);
        view->setSaveDir(dir.path());
    }
    // Looks a widget up by object name and type. The result is null when either does not match,
    // and the callers use it unchecked, so renaming a widget in a view means changing the name
    // here as well.
    template <class T>
    T* child(const char* name) { return view->template findChild<T*>(QLatin1String(name)); }
    QString log() { return child<QPlainTextEdit>("logEdit")->toPlainText(); }
    QString lastCommand() { return QString::fromLatin1(payloadOf(model.lastPushed()).toHex()); }
    // Emits the model's signal directly, so packets reach the view without a device and in exactly
    // the order of the calls.
    void feed(int stream, const QByteArray& bytes) { emit model.feedRawData(stream, packet(bytes)); }

    // The order of the members matters: they are destroyed from the bottom up, so the view goes
    // first, while the model it points to and the directory it writes in still exist.
    CtrlTestModel model;
    QTemporaryDir dir;
    std::unique_ptr<View> view;
    bool ok = false;
};

} // namespace

// The tests work on the views from outside: button clicks and model signals go in, and the results
// are read from the files, the log text, the pushed commands and the button states.
class RecordViewTest : public QObject
{
    Q_OBJECT
private slots:
    void recordCountEnablesStart();
    void recordingWritesRawFilesAndMergedWav();
    void failedChannelIsSkippedInTheMerge();
    void recordingNeverReplacesAnEarlierOne_data();
    void recordingNeverReplacesAnEarlierOne();
    void sampleRateZeroCannotBeChosen();
    void writeFailureStopsTheRecording();
    void streamsWithoutFileAreIgnored();
    void countBeyondPackageLengthsIsCut();
    void selectDirAsksFromLastDirectory();
    void mergeButtonMergesPickedFiles();
    void varLenRecordingWritesFilesAndKeepsPositions();
    void varLenClearLog();
};

void RecordViewTest::recordCountEnablesStart()
{
    Rig<AudioRecordView> rig(kRecordChannel);
    QVERIFY(rig.ok);
    auto* start = rig.child<QPushButton>("btnStartRecord");
    auto* stop = rig.child<QPushButton>("btnStopRecord");
    QVERIFY(!start->isEnabled());
    QVERIFY(!stop->isEnabled());
    QCOMPARE(rig.child<QSpinBox>("boxSampleRate")->value(), 16000);
    QVERIFY(rig.child<QCheckBox>("checkBoxMergeWAV")->isChecked());
    // Stands in for the device's answer: two channels with packages of 516 bytes. It is what turns
    // Start on, since no button has been clicked yet.
    emit rig.model.infoQueryRecordCount(kRecordChannel, 2, {516, 516});
    QVERIFY(start->isEnabled());
    QVERIFY(!stop->isEnabled());
    QCOMPARE(rig.view->recordCount(), 2);
    QCOMPARE(int(rig.view->states().size()), 2);
    QVERIFY(rawFiles(rig.dir.path()).isEmpty()); // nothing opened before Start
}

void RecordViewTest::recordingWritesRawFilesAndMergedWav()
{
    Rig<AudioRecordView> rig(kRecordChannel);
    QVERIFY(rig.ok);
    emit rig.model.infoQueryRecordCount(kRecordChannel, 2, {516, 516});
    QTest::mouseClick(rig.child<QPushButton>("btnStartRecord"), Qt::LeftButton);
    QCOMPARE(rig.lastCommand(), QString(kStartAll));
    QVERIFY(rig.child<QPushButton>("btnStopRecord")->isEnabled());
    QVERIFY(!rig.child<QPushButton>("btnStartRecord")->isEnabled());

    const QStringList files = rawFiles(rig.dir.path());
    QCOMPARE(files.size(), 2);
    // The stamp is taken from the file name instead of the clock, as the second may have turned
    // over since the click.
    const QString stamp = files.first().left(files.first().indexOf("-ch-"));
    QVERIFY(QDateTime::fromString(stamp, "yyyy-MM-dd_HH_mm_ss").isValid());
    QCOMPARE(files, (QStringList{stamp + "-ch-0.raw", stamp + "-ch-1.raw"}));
    const QString raw0 = QDir(rig.dir.path()).filePath(files[0]), raw1 = QDir(rig.dir.path()).filePath(files[1]);
    QVERIFY(rig.log().contains("open file " + raw0));
    QCOMPARE(rig.view->wavName(), stamp + ".wav");

    // Channel 1 gets packages 0 and 2 but not 1, so its file will contain a filled gap while
    // channel 0's is complete.
    const QByteArray a0 = recordPackage(0, 516, 1), a1 = recordPackage(1, 516, 2);
    const QByteArray b0 = recordPackage(0, 516, 3), b2 = recordPackage(2, 516, 4);
    // Packets of the two streams are mixed, and the first package comes in two parts, which works
    // only if each stream has its own state.
    rig.feed(0, a0.left(300));
    rig.feed(0, a0.mid(300));
    rig.feed(1, b0);
    rig.feed(0, a1);
    rig.feed(1, b2);

    rig.model.completeInFlight(); // the start command is answered
    QTest::mouseClick(rig.child<QPushButton>("btnStopRecord"), Qt::LeftButton);
    // lastCommand() sees only the newest command pushed, so this also shows that Stop queued one
    // of its own after the start command.
    QCOMPARE(rig.lastCommand(), QString(kStopAll));
    QVERIFY(rig.child<QPushButton>("btnStartRecord")->isEnabled());

    // The packages held at Stop are written, not lost.
    const QByteArray ch0 = a0.mid(4) + a1.mid(4);
    // Three blocks of 512 bytes, the middle one silence for the lost package 1. At 1536 bytes this
    // channel is longer than channel 0 with 1024.
    const QByteArray ch1 = b0.mid(4) + QByteArray(512, '\0') + b2.mid(4);
    QCOMPARE(readFile(raw0).toHex(), ch0.toHex());
    QCOMPARE(readFile(raw1).toHex(), ch1.toHex());
    QVERIFY(rig.log().contains("data 1 skip seq [1, 1], missing 1 packages"));

    const QString wav = QDir(rig.dir.path()).filePath(stamp + ".wav");
    const QByteArray bytes = readFile(wav);
    // 2 channels, 16000 Hz, 16 bits, 1024 bytes per channel (the shorter file).
    const QByteArray header = hex("52494646 24080000 57415645 666d7420 10000000 0100 0200 803e0000 00fa0000 0400 1000"
                                  " 64617461 00080000");
    // The sizes in the header follow from the shorter channel: 2 * 1024 = 2048 data bytes (0x800),
    // 36 more for the RIFF size (0x824), and 16000 * 2 * 2 = 64000 bytes per second (0xfa00).
    QCOMPARE(bytes.left(44).toHex(' '), header.toHex(' '));
    QCOMPARE(bytes.mid(44).toHex(), interleave(ch0, ch1).toHex());
    QVERIFY(rig.log().contains("wav file saved to " + wav));

    // After Stop the streams go nowhere.
    rig.feed(0, recordPackage(2, 516, 5));
    // Still the two packages of 512 bytes from before Stop.
    QCOMPARE(readFile(raw0).size(), 1024);
}

void RecordViewTest::failedChannelIsSkippedInTheMerge()
{
    Rig<AudioRecordView> rig(kRecordChannel);
    QVERIFY(rig.ok);
    rig.view->setSampleRate(48000);
    // A dangling link in the way of channel 1's file, for every stamp the Start can take:
    // the name looks free, but the file is never created through the link.
    const QDateTime now = QDateTime::currentDateTime();
    // Start takes its stamp a moment later than now, so the links cover five seconds and the test
    // does not depend on when the click happens.
    for (int s = 0; s < 5; ++s)
        QVERIFY(QFile::link(rig.dir.filePath("nowhere/target"),
                            rig.dir.filePath(now.addSecs(s).toString("yyyy-MM-dd_HH_mm_ss") + "-ch-1.raw")));
    emit rig.model.infoQueryRecordCount(kRecordChannel, 2, {8, 8});
    QTest::mouseClick(rig.child<QPushButton>("btnStartRecord"), Qt::LeftButton);
    // Only the failing channel is reported; the recording goes on with channel 0, whose data is
    // fed next.
    QVERIFY2(rig.log().contains(QRegularExpression("open file .*-ch-1.raw failed, error \\d+")), qPrintable(rig.log()));
    rig.feed(0, hex("00000000 01020304"));
    rig.feed(1, hex("00000000 05060708")); // no file: dropped
    QTest::mouseClick(rig.child<QPushButton>("btnStopRecord"), Qt::LeftButton);

    // The name comes from the view, since the test cannot know which of the five seconds was used.
    const QString wav = QDir(rig.dir.path()).filePath(rig.view->wavName());
    // With one channel the frame is 2 bytes, so the byte rate is 48000 * 2 = 96000 (0x17700), and
    // the RIFF size is 36 + 4 = 40 (0x28).
    const QByteArray bytes = readFile(wav);
    // One channel at 48000 Hz: "0100 0100 80bb0000 00770100 0200 1000", 4 data bytes.
    QCOMPARE(bytes.toHex(' '), hex("52494646 28000000 57415645 666d7420 10000000 0100 0100 80bb0000 00770100 0200 1000"
                                   " 64617461 04000000 01020304")
                                   .toHex(' '));
}

void RecordViewTest::recordingNeverReplacesAnEarlierOne_data()
{
    QTest::addColumn<QString>("taken"); // what an earlier recording left under the stamp
    QTest::newRow("raw file of channel 1") << "-ch-1.raw";
    // Here every raw name is free, so Start has to look at the WAV name too; otherwise the merge
    // at Stop would meet the earlier file.
    QTest::newRow("merged WAV only") << ".wav";
}

void RecordViewTest::recordingNeverReplacesAnEarlierOne()
{
    QFETCH(QString, taken);
    Rig<AudioRecordView> rig(kRecordChannel);
    QVERIFY(rig.ok);
    // An earlier recording in this second and the next few, whichever the Start takes.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    // One file per second over five seconds, so whichever stamp Start takes is already in use.
    for (int s = 0; s < 5; ++s) {
        const QString name = rig.dir.filePath(now.addSecs(s).toString("yyyy-MM-dd_HH_mm_ss") + taken);
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier");
        earlier << name;
    }
    emit rig.model.infoQueryRecordCount(kRecordChannel, 2, {8, 8});
    QTest::mouseClick(rig.child<QPushButton>("btnStartRecord"), Qt::LeftButton);
    rig.feed(0, hex("00000000 01020304"));
    rig.feed(1, hex("00000000 05060708"));
    QTest::mouseClick(rig.child<QPushButton>("btnStopRecord"), Qt::LeftButton);
    for (const QString& name : earlier)
        QCOMPARE(readFile(name), QByteArray("earlier"));
    // The new recording's names carry a suffix, all of them alike.
    const QString wav = rig.view->wavName();
    // The suffix belongs to the stamp and comes before the extension, so removing the 4 characters
    // of ".wav" leaves the common beginning of the raw names as well.
    QVERIFY2(wav.endsWith("_2.wav"), qPrintable(wav));
    const QString stamp = wav.left(wav.size() - 4);
    QCOMPARE(readFile(rig.dir.filePath(stamp + "-ch-0.raw")).toHex(), QByteArray("01020304"));
    QCOMPARE(readFile(rig.dir.filePath(stamp + "-ch-1.raw")).toHex(), QByteArray("05060708"));
    // Behind the 44-byte header the 2-byte samples alternate: 0102 from channel 0, 0506 from
    // channel 1, then 0304 and 0708.
    QCOMPARE(readFile(rig.dir.filePath(wav)).mid(44).toHex(), QByteArray("0102050603040708"));
}

// The spin box clamps 0 to its minimum of 1, so a rate of zero cannot get from it into a WAV
// header.
void RecordViewTest::sampleRateZeroCannotBeChosen()
{
    Rig<AudioRecordView> rig(kRecordChannel);
    auto* rate = rig.child<QSpinBox>("boxSampleRate");
    rate->setValue(0);
    QCOMPARE(rate->value(), 1);
    QCOMPARE(rate->minimum(), 1);
}

void RecordViewTest::writeFailureStopsTheRecording()
{
    Rig<AudioRecordView> rig(kRecordChannel);
    QVERIFY(rig.ok);
    // Without the merge, the raw file is the only output the size limit below can affect.
    rig.child<QCheckBox>("checkBoxMergeWAV")->setChecked(false);
    emit rig.model.infoQueryRecordCount(kRecordChannel, 1, {8});
    QTest::mouseClick(rig.child<QPushButton>("btnStartRecord"), Qt::LeftButton);
    rig.model.completeInFlight();
    const QStringList files = rawFiles(rig.dir.path());
    QCOMPARE(files.size(), 1);
    const QString raw = rig.dir.filePath(files.first());

    // Files of this process may grow to 6 bytes while the packages arrive: the second
    // package's write is cut, as on a full disk.
    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a file would pass the limit. While it is
    // ignored, the write fails with an error that the view can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the saved value can be put back
    // without special rights.
    small.rlim_cur = 6;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Held, not yet written. The next packet sends these 4 bytes to the file, and the third tries
    // to add 4 more, of which only 2 fit under the limit of 6.
    rig.feed(0, hex("00000000 01020304"));
    rig.feed(0, hex("01000000 05060708"));
    rig.feed(0, hex("02000000 090a0b0c")); // writes package 1
    // Kept in a variable and checked later: a failing QVERIFY returns from the test at once and
    // would leave the limit and the ignored signal in force for the tests that follow.
    const bool stoppedAtOnce = !rig.child<QPushButton>("btnStopRecord")->isEnabled();
    rig.feed(0, hex("03000000 0d0e0f10")); // after the stop: dropped
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(stoppedAtOnce);
    QVERIFY(rig.child<QPushButton>("btnStartRecord")->isEnabled());
    QCOMPARE(rig.lastCommand(), QString(kStopAll));
    // The text after "failed:" is the system's message for passing the file size limit, so this
    // comparison depends on the platform and its language setting.
    QVERIFY2(rig.log().contains("writing " + raw + " failed: File too large"), qPrintable(rig.log()));
    // What was written stays.
    QCOMPARE(readFile(raw).toHex(), QByteArray("010203040506"));
}

// Packets without an open file are dropped quietly: before Start, for a negative stream and for
// streams past the count. The valid packet that follows must still arrive.
void RecordViewTest::streamsWithoutFileAreIgnored()
{
    Rig<AudioRecordView> rig(kRecordChannel);
    QVERIFY(rig.ok);
    rig.child<QCheckBox>("checkBoxMergeWAV")->setChecked(false);
    emit rig.model.infoQueryRecordCount(kRecordChannel, 2, {8, 8});
    rig.feed(0, hex("00000000 aaaaaaaa")); // before Start
    QTest::mouseClick(rig.child<QPushButton>("btnStartRecord"), Qt::LeftButton);
    rig.feed(5, hex("00000000 01010101"));  // stream 5 with a record count of 2
    rig.feed(-1, hex("00000000 02020202")); // negative stream
    // The first number past the end, as two channels are 0 and 1.
    rig.feed(2, hex("00000000 03030303"));
    rig.feed(0, hex("00000000 04040404"));
    QTest::mouseClick(rig.child<QPushButton>("btnStopRecord"), Qt::LeftButton);
    const QStringList files = rawFiles(rig.dir.path());
    QCOMPARE(files.size(), 2);
    QCOMPARE(readFile(QDir(rig.dir.path()).filePath(files[0])).toHex(), QByteArray("04040404"));
    // Start creates a file for each channel, so channel 1 has one although it never received a
    // packet.
    QCOMPARE(readFile(QDir(rig.dir.path()).filePath(files[1])).size(), 0);
    QVERIFY(QDir(rig.dir.path()).entryList({"*.wav"}).isEmpty()); // no merge asked for
}

void RecordViewTest::countBeyondPackageLengthsIsCut()
{
    Rig<AudioRecordView> rig(kRecordChannel);
    QVERIFY(rig.ok);
    // Three channels are announced but only one package length is given. A fixed-length state
    // cannot be set up without its length, so the count is cut to 1.
    emit rig.model.infoQueryRecordCount(kRecordChannel, 3, {516});
    QCOMPARE(rig.view->recordCount(), 1);
    QVERIFY(rig.log().contains("record count 3, but 1 package lengths: only 1 channels are recorded"));
    QTest::mouseClick(rig.child<QPushButton>("btnStartRecord"), Qt::LeftButton);
    QCOMPARE(rawFiles(rig.dir.path()).size(), 1);
    // The packets for streams 1 and 2 have no entry in the view's list of states; the test passes
    // if they are ignored without touching it.
    rig.feed(1, recordPackage(0, 516, 1)); // no state for stream 1
    rig.feed(2, recordPackage(0, 516, 1));
    QTest::mouseClick(rig.child<QPushButton>("btnStopRecord"), Qt::LeftButton);
}

void RecordViewTest::selectDirAsksFromLastDirectory()
{
    Rig<AudioRecordView> rig(kRecordChannel);
    QVERIFY(rig.ok);
    rig.model.setLastDirectory(rig.dir.path());
    QTemporaryDir other;
    ScriptedPrompt prompt;
    // The answer has to be queued before the click, because the dialog asks for it while the click
    // is being handled.
    prompt.answerPath(other.path());
    QTest::mouseClick(rig.child<QPushButton>("btnSelectDir"), Qt::LeftButton);
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks()[0].kind, Prompt::Kind::Directory);
    QCOMPARE(prompt.asks()[0].title, QString("Select Dir"));
    // The dialog opens at the model's last directory. The choice then goes both to the view and
    // back to the model, so the next dialog starts there.
    QCOMPARE(prompt.asks()[0].text, rig.dir.path());
    QCOMPARE(rig.view->saveDir(), other.path());
    QCOMPARE(rig.model.lastDirectory(), other.path());

    // A cancelled dialog leaves the directory chosen before in place.
    prompt.answerCancel();
    QTest::mouseClick(rig.child<QPushButton>("btnSelectDir"), Qt::LeftButton);
    QCOMPARE(rig.view->saveDir(), other.path());
}

void RecordViewTest::mergeButtonMergesPickedFiles()
{
    Rig<AudioRecordView> rig(kRecordChannel);
    QVERIFY(rig.ok);
    const QString a = rig.dir.filePath("a.raw"), b = rig.dir.filePath("b.raw"), empty = rig.dir.filePath("e.raw");
    // Two samples, three samples and none: unequal lengths and an empty file in one merge.
    for (const auto& [path, bytes] : {std::pair<QString, QByteArray>{a, hex("0100 0200")},
                                      {b, hex("0300 0400 0500")}, {empty, QByteArray()}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString out = rig.dir.filePath("picked.wav");
    ScriptedPrompt prompt;
    // The order picked is the order of the channels. The empty file in the middle is left out and
    // takes no channel, so b becomes the second of two.
    prompt.answerPaths({a, empty, b});
    prompt.answerPath(out);
    QTest::mouseClick(rig.child<QPushButton>("btnMergeWAV"), Qt::LeftButton);
    QCOMPARE(prompt.asks().size(), 2);
    QCOMPARE(prompt.asks()[0].kind, Prompt::Kind::OpenFiles);
    QCOMPARE(prompt.asks()[0].title, QString("select files to merge"));
    QCOMPARE(prompt.asks()[0].filter, QString("raw audios (*.raw)"));
    QCOMPARE(prompt.asks()[1].kind, Prompt::Kind::SaveFile);
    QCOMPARE(prompt.asks()[1].title, QString("save file path"));
    QVERIFY(prompt.asks()[1].text.endsWith(".wav"));
    // Both channels are cut to the shorter length of two samples, so 0500 from b is missing: a1,
    // b1, a2, b2.
    QCOMPARE(readFile(out).mid(44).toHex(' '), hex("0100 0300 0200 0400").toHex(' '));
    QVERIFY(rig.log().contains("ignore empty file: " + empty));

    // Nothing picked: nothing asked beyond the pick.
    prompt.answerCancel();
    QTest::mouseClick(rig.child<QPushButton>("btnMergeWAV"), Qt::LeftButton);
    // Two questions from the first merge and the cancelled pick make three; a save dialog would
    // have made it four.
    QCOMPARE(prompt.asks().size(), 3);
}

void RecordViewTest::varLenRecordingWritesFilesAndKeepsPositions()
{
    Rig<VarLenRecordView> rig(kVarRecordChannel);
    QVERIFY(rig.ok);
    // The list of lengths is empty, yet both channels are kept: this view needs no lengths in
    // advance, because each package announces its own.
    emit rig.model.infoQueryRecordCount(kVarRecordChannel, 2, {});
    QCOMPARE(int(rig.view->states().size()), 2);
    QTest::mouseClick(rig.child<QPushButton>("btnStartRecord"), Qt::LeftButton);
    QCOMPARE(rig.lastCommand(), QString(kStartAll));
    const QByteArray a = audio(1, 100), b = audio(2, 100);
    rig.feed(0, varPackage(0, a));
    rig.feed(0, varPackage(100, b));
    // Stream 0 has started the recording at position 0, so stream 1's first position, 20, counts
    // as a gap of 20 bytes and not as a start of its own.
    rig.feed(1, varPackage(20, a));
    rig.model.completeInFlight();
    QTest::mouseClick(rig.child<QPushButton>("btnStopRecord"), Qt::LeftButton);
    QCOMPARE(rig.lastCommand(), QString(kStopAll));
    QStringList files = rawFiles(rig.dir.path());
    QCOMPARE(files.size(), 2);
    QCOMPARE(readFile(QDir(rig.dir.path()).filePath(files[0])), a + b);
    QCOMPARE(readFile(QDir(rig.dir.path()).filePath(files[1])), QByteArray(20, '\0') + a);
    QVERIFY(rig.log().contains("data 1 skip bytes [0, 19], missing 20 bytes"));
    QVERIFY(QDir(rig.dir.path()).entryList({"*.wav"}).isEmpty());

    // A second recording at once, without a new record count: it starts at its first
    // position, and the first recording's files stay as they were.
    QTest::mouseClick(rig.child<QPushButton>("btnStartRecord"), Qt::LeftButton);
    // Position 0 after a recording that ended at 200 would be logged as a wrap-around if Start had
    // not reset the states.
    rig.feed(0, varPackage(0, a));
    QTest::mouseClick(rig.child<QPushButton>("btnStopRecord"), Qt::LeftButton);
    QVERIFY(!rig.log().contains("wrap around"));
    const QStringList all = rawFiles(rig.dir.path());
    // Two files for each recording, even when both start within the same second.
    QCOMPARE(all.size(), 4);
    // Uses the names kept from the first recording, because the new files may have changed the
    // positions in the sorted list.
    QCOMPARE(readFile(QDir(rig.dir.path()).filePath(files[0])), a + b);
    QCOMPARE(readFile(QDir(rig.dir.path()).filePath(files[1])), QByteArray(20, '\0') + a);
}

void RecordViewTest::varLenClearLog()
{
    Rig<VarLenRecordView> rig(kVarRecordChannel);
    QVERIFY(rig.ok);
    emit rig.model.infoQueryRecordCount(kVarRecordChannel, 1, {});
    QTest::mouseClick(rig.child<QPushButton>("btnStartRecord"), Qt::LeftButton);
    // Start logs the files it opens, so there is text to clear; otherwise the check after the
    // click would prove nothing.
    QVERIFY(!rig.log().isEmpty());
    QTest::mouseClick(rig.child<QPushButton>("btnClearLog"), Qt::LeftButton);
    QVERIFY(rig.log().isEmpty());
    QCOMPARE(rig.child<QPushButton>("btnSelectSaveDir")->text(), QString("Select Save Dir"));
}

// The views are real widgets, so this test needs the main with a full GUI application.
QTEST_MAIN(RecordViewTest)
#include "tst_record_view.moc"
