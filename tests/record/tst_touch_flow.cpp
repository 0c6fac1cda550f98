/*
 * Tests the touch training form from the parsing of the device's channel description to the end of
 * the recording runs. A Rig holds the form together with its model, prompt, recording media player
 * and a clock, so a test sends a description, clicks Start, feeds packets and moves time with
 * tickAt. Requests to the device are compared as hex strings; a test notes the length of that list
 * as a mark and then looks only at what was added after it. Time never passes by itself in these
 * runs, which lets the tests check limits to the millisecond.
 */
#include "platform/MediaControl.h"
#include "record/touch/TouchDescription.h"
#include "support/TouchFormRig.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <qcustomplot.h>

using touchrig::packet;
using touchrig::Rig;

namespace {

// "name:code,code;name:..." and a trailing "!" when the description ended early.
QString describeEntries(const TouchDescription& d)
{
    // Turns a parsed description into one line that a data row can hold: K1 with codes 10 and 11
    // and K2 with code 0 become "K1:10,11;K2:0". An entry without codes keeps its colon, as in
    // "K1:", so it differs from no entry at all.
    QStringList parts;
    for (const TouchChannelEntry& e : d.channels) {
        QStringList codes;
        for (int c : e.events)
            codes << QString::number(c);
        parts << e.name + ':' + codes.join(',');
    }
    return parts.join(';') + (d.complete ? "" : "!");
}

// Hand-written request payloads.
const QString kChangeMode0 = "0e00000000000000";
// Differs from kChangeMode0 in the fifth byte alone, which carries the channel index, here 1.
const QString kChangeMode1 = "0e00000001000000";
const QString kAnaQuery = "0131000000000000";
const QString kStartRecord = "0102000000000000";
const QString kStopRecord = "0202000000000000";

// A prompt that notes the training state whenever a box opens.
class StateProbePrompt : public ScriptedPrompt
{
public:
    // Borrowed, and null until a test sets it; boxes opened before that are not noted. The form
    // must outlive the probe's use of it.
    TouchDebugForm* form = nullptr;
    // Holds one state per message box, in the order the boxes opened.
    QList<int> statesAtBox;

protected:
    // Reads the state before handing over to the base class, so the value is the one at the moment
    // of opening. The base class still records the ask and supplies the answer, so asks() works as
    // with a plain ScriptedPrompt.
    QMessageBox::StandardButton showMessage(Kind kind, QWidget* parent, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) override
    {
        if (form)
            statesAtBox << form->trainingState();
        return ScriptedPrompt::showMessage(kind, parent, title, text, buttons, defaultButton);
    }
};

QStringList askTitles(const ScriptedPrompt& prompt)
{
    QStringList out;
    for (const auto& ask : prompt.asks())
        out << ask.title;
    return out;
}

} // namespace

// Has no members of its own: a test that needs the form builds a fresh Rig, so no state passes
// from one test to the next.
class TouchFlowTest : public QObject
{
    Q_OBJECT
private slots:
    void descriptionTable_data();
    void descriptionTable();
    void descriptionFillsChannelBox();
    void otherFormatGivesEmptyBoxAndStartDoesNothing();
    void shortDescriptionKeepsBoxAndChannelsInStep();
    void damagedDescriptionIsShown_data();
    void damagedDescriptionIsShown();
    void twoRunDetection_data();
    void twoRunDetection();
    void analogQueryOnlyForVersion0020();
    void analogReplySetsSpinBoxes_data();
    void analogReplySetsSpinBoxes();
    void startSendsModeConfigurationAndRecord();
    void trainingRunsThroughStates();
    void twoRunTrainingStopsRecordingAfterTouchRun();
    void emptyNoTouchRunWarnsAndRestartsWithoutStackedBoxes();
    void musicStartsOnceAtHalfTime();
    void oddPacketsAndOtherStreamsAreIgnored();
    void axisRangeFollowsPackets();
    void countdownNeverNegative();
    void realMediaControlDoesNotBlock();
};

void TouchFlowTest::descriptionTable_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QString>("entries");
    // The spaces only split the text for reading and are removed. The bytes are format 01, then
    // name 4b31 with its zero byte, count 02 and codes 0a 0b, then name 4b32 with its zero byte,
    // count 01 and code 00.
    QTest::newRow("format 1, two channels") << QByteArray("014b31000 20a0b4b320001 00").replace(' ', "")
                                            << "K1:10,11;K2:0";
    // Codes are signed bytes, so ff reads as -1 and not as 255.
    QTest::newRow("negative code") << QByteArray("014b0001ff") << "K:-1";
    // The count promises three codes and one is there. The entry stays with that code, and the
    // description is marked incomplete.
    QTest::newRow("codes cut short keep what is there") << QByteArray("014b3100030a") << "K1:10!";
    QTest::newRow("no codes") << QByteArray("014b310000") << "K1:";
    // Another format byte gives no channels but counts as complete, so it is not reported as
    // damage. An empty description, in the next row, is incomplete.
    QTest::newRow("format 2") << QByteArray("024b31000100") << "";
    QTest::newRow("empty") << QByteArray("") << "!";
    // The second name is whole but its count is missing. Such an entry is dropped, unlike one
    // whose codes are cut short.
    QTest::newRow("ends after a name's zero byte") << QByteArray("014b3100010a4b3200") << "K1:10!";
    QTest::newRow("ends inside a name") << QByteArray("014b3100010a4b32") << "K1:10!";
    QTest::newRow("format byte alone") << QByteArray("01") << "";
}

void TouchFlowTest::descriptionTable()
{
    QFETCH(QByteArray, hex);
    QTEST(describeEntries(TouchDescription::parse(QByteArray::fromHex(hex))), "entries");
}

// The form stays disabled until a description arrives, whatever it contains. This rig uses the
// default version, for which neither the description nor a channel change may send a request.
void TouchFlowTest::descriptionFillsChannelBox()
{
    Rig rig;
    QVERIFY(!rig.form->isEnabled());
    rig.describe(touchrig::description({{"left", "\x0a\x0b"}, {"right", "\x00"}}));
    auto* box = rig.child<QComboBox>("boxChannels");
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(1), QString("right"));
    QVERIFY(rig.form->isEnabled());
    // The extra brackets keep the comma inside the braces from splitting the macro's arguments.
    // The same is done for the lists further down.
    QCOMPARE(rig.form->touchChannels().at(0).events, (std::vector<int>{10, 11}));
    // Not version 0.0.2.0: the defaults, and nothing asked of the device.
    QCOMPARE(rig.pendingFrom(0), QStringList());
    QCOMPARE(rig.child<QSpinBox>("boxChargeCurrentLevel")->maximum(), 7);
    QCOMPARE(rig.child<QSpinBox>("boxVolUpperLimitLevel")->value(), 3);
    QCOMPARE(rig.child<QSpinBox>("boxVolLowerLimitLevel")->value(), 0);
    // Changing the channel sends nothing on such a device either.
    box->setCurrentIndex(1);
    QCOMPARE(rig.pendingFrom(0), QStringList());
}

// Format 2 is complete but has no channels: the form is enabled and no warning appears. Start then
// has no channel to work on, so it must send nothing, open no box and leave the state at Idle.
void TouchFlowTest::otherFormatGivesEmptyBoxAndStartDoesNothing()
{
    Rig rig;
    rig.describe(QByteArray::fromHex("024b31000100"));
    QCOMPARE(rig.child<QComboBox>("boxChannels")->count(), 0);
    QVERIFY(rig.form->isEnabled());
    QTest::mouseClick(rig.child<QPushButton>("btnStart"), Qt::LeftButton);
    QCOMPARE(rig.pendingFrom(0), QStringList());
    QCOMPARE(rig.form->trainingState(), int(Idle));
    QVERIFY(rig.prompt.asks().isEmpty());
}

void TouchFlowTest::shortDescriptionKeepsBoxAndChannelsInStep()
{
    Rig rig(QStringLiteral("ZQ33N"), EQVer{0, 0, 2, 0});
    // Cut off after the second name: the first entry stays, the user is told where the
    // description broke, and the form works with what was read.
    rig.describe(QByteArray::fromHex("014b3100010a4b32"));
    // The eight bytes are the format, K1 with its zero byte, count and one code, and the two
    // letters of K2. K2 has no count, so the box and the channel list both hold one entry.
    auto* box = rig.child<QComboBox>("boxChannels");
    QCOMPARE(int(rig.form->touchChannels().size()), 1);
    QCOMPARE(box->count(), 1);
    QVERIFY(rig.form->isEnabled());
    QCOMPARE(rig.prompt.asks().size(), 1);
    QCOMPARE(rig.prompt.asks()[0].kind, Prompt::Kind::Warning);
    QCOMPARE(rig.prompt.asks()[0].title, QString("damaged touch description"));
    QCOMPARE(rig.prompt.asks()[0].text,
             QString("The device's touch description (8 bytes) ends early at byte 8, in entry 2 \"K2\": its event "
                     "count is missing. The 1 touch channel(s) read are kept."));
    // Version 0.0.2.0: the kept channel is asked for its analog configuration.
    QVERIFY(rig.pendingFrom(0).contains(kAnaQuery));
    QCOMPARE(rig.pendingFrom(0).first(), kChangeMode0);

    // A full description with three channels, then an empty one: the box follows the
    // channel list each time, so no index can point past it.
    rig.describe(touchrig::description({{"a", ""}, {"b", ""}, {"c", ""}}));
    box->setCurrentIndex(2);
    const int mark = rig.pending().size();
    // Index 2 was selected and now no channel is left. Emptying the box changes its index too, and
    // that must not lead to a query for a channel that is gone.
    rig.describe(QByteArray());
    QCOMPARE(int(rig.form->touchChannels().size()), 0);
    QCOMPARE(box->count(), 0);
    QCOMPARE(rig.pendingFrom(mark), QStringList());
    QTest::mouseClick(rig.child<QPushButton>("btnStart"), Qt::LeftButton);
    QCOMPARE(rig.form->trainingState(), int(Idle));
    QCOMPARE(rig.pendingFrom(mark), QStringList());
}

void TouchFlowTest::damagedDescriptionIsShown_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("text");
    // K2 announces three codes and has two, so it is kept with those two and counts as the second
    // channel. The bytes add up to 12: one for the format, five for K1 and six for K2.
    QTest::newRow("codes cut short") << QByteArray("014b31000100" "4b3200030a0b") << 2
                                     << "(12 bytes) ends early at byte 12, in entry 2 \"K2\": 2 of its 3 event codes "
                                        "are there. The 2 touch channel(s) read are kept.";
    QTest::newRow("only a name") << QByteArray("014b31") << 0
                                 << "(3 bytes) ends early at byte 3, in entry 1 \"K1\": its event count is missing. "
                                    "The 0 touch channel(s) read are kept.";
}

// Each row has to raise one warning and still leave the form enabled with the channels that were
// read.
void TouchFlowTest::damagedDescriptionIsShown()
{
    QFETCH(QByteArray, hex);
    QFETCH(int, kept);
    QFETCH(QString, text);
    Rig rig;
    rig.describe(QByteArray::fromHex(hex));
    QCOMPARE(rig.prompt.asks().size(), 1);
    QCOMPARE(rig.prompt.asks()[0].title, QString("damaged touch description"));
    QCOMPARE(rig.prompt.asks()[0].text, "The device's touch description " + text);
    QCOMPARE(rig.child<QComboBox>("boxChannels")->count(), kept);
    QVERIFY(rig.form->isEnabled());
    // A whole description afterwards is taken without a word.
    rig.describe(touchrig::description({{"a", ""}}));
    QCOMPARE(rig.prompt.asks().size(), 1);
    QCOMPARE(rig.child<QComboBox>("boxChannels")->count(), 1);
}

// The chip name is looked for anywhere in the SDK name and without regard to case, so
// "sdk_zq24n_v2" and "Zq51n" both match. An empty name counts as a device with all three runs.
void TouchFlowTest::twoRunDetection_data()
{
    QTest::addColumn<QString>("sdk");
    QTest::addColumn<bool>("twoRun");
    QTest::newRow("ZQ51N") << "ZQ51N" << true;
    QTest::newRow("zq24n in a longer name") << "sdk_zq24n_v2" << true;
    QTest::newRow("mixed case") << "Zq51n" << true;
    QTest::newRow("other chip") << "ZQ33N" << false;
    QTest::newRow("no name") << "" << false;
}

void TouchFlowTest::twoRunDetection()
{
    QFETCH(QString, sdk);
    QFETCH(bool, twoRun);
    Rig rig(sdk);
    rig.describe(touchrig::description({{"k", "\x0a"}}));
    QCOMPARE(rig.form->isTwoRunDevice(), twoRun);
    // A two-run device has no random touch run, so its four widgets are hidden. isHidden reports a
    // widget's own hiding even though the form is not on screen, and the name passed to QVERIFY2
    // tells which widget failed.
    for (const char* name : {"labelBoxRandomTouch", "boxRandomTouchRecordTime", "labelPlotRandomData",
                             "plotRandomTouchData"})
        QVERIFY2(rig.form->findChild<QWidget*>(name)->isHidden() == twoRun, name);
}

void TouchFlowTest::analogQueryOnlyForVersion0020()
{
    Rig rig(QStringLiteral("ZQ33N"), EQVer{0, 0, 2, 0});
    const int mark = rig.pending().size();
    rig.describe(touchrig::description({{"k0", "\x0a"}, {"k1", "\x0b"}}));
    // The box's index change and the end of the description each ask once.
    QCOMPARE(rig.pendingFrom(mark), (QStringList{kChangeMode0, kAnaQuery, kChangeMode0, kAnaQuery}));
    rig.child<QComboBox>("boxChannels")->setCurrentIndex(1);
    // The description produced four requests, two for each of its two queries, so mark + 4 is
    // where those of the channel change begin. The mode request with the new index comes before
    // the query.
    QCOMPARE(rig.pendingFrom(mark + 4), (QStringList{kChangeMode1, kAnaQuery}));
    QCOMPARE(rig.form->channelIndex(), 1);
    QCOMPARE(rig.form->channelName(), QString("k1"));
}

void TouchFlowTest::analogReplySetsSpinBoxes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QList<int>>("spins"); // upper max, value, lower max, value, charge max, value
    // The reply is three pairs of maximum and value, for upper limit, lower limit and charge
    // current. 05 02 gives the upper limit a maximum of 5 and value 2, 04 01 the lower limit, and
    // 06 03 the charge current.
    QTest::newRow("six bytes") << QByteArray::fromHex("050204010603") << QList<int>{5, 2, 4, 1, 6, 3};
    QTest::newRow("longer reply uses the first six") << QByteArray::fromHex("01010101010199")
                                                     << QList<int>{1, 1, 1, 1, 1, 1};
    // A reply that is too short is ignored as a whole. The defaults stay even for the two pairs
    // that did arrive complete.
    QTest::newRow("five bytes keep the values") << QByteArray::fromHex("0502040106") << QList<int>{3, 3, 3, 0, 7, 7};
    QTest::newRow("nothing") << QByteArray() << QList<int>{3, 3, 3, 0, 7, 7};
}

void TouchFlowTest::analogReplySetsSpinBoxes()
{
    QFETCH(QByteArray, reply);
    QFETCH(QList<int>, spins);
    Rig rig;
    emit rig.model.touchDebugAnaCfg(reply);
    // Sent after every reply, this must leave the spin boxes as they are, whether they hold device
    // values or defaults.
    emit rig.model.touchDebugAnaCfgNotSupported();
    QList<int> got;
    // The order of the names must match the order of the numbers in the spins column, since both
    // are compared as one flat list.
    for (const char* name : {"boxVolUpperLimitLevel", "boxVolLowerLimitLevel", "boxChargeCurrentLevel"}) {
        auto* box = rig.child<QSpinBox>(name);
        got << box->maximum() << box->value();
    }
    QCOMPARE(got, spins);
}

void TouchFlowTest::startSendsModeConfigurationAndRecord()
{
    Rig rig;
    rig.describe(touchrig::description({{"k0", ""}, {"k1", "\x0a"}}));
    rig.child<QComboBox>("boxChannels")->setCurrentIndex(1);
    // On this rig the index change sends nothing, so the channel's mode first goes out with Start.
    // The mark limits the check to the three requests of Start, whose order is part of what is
    // tested.
    const int mark = rig.pending().size();
    QTest::mouseClick(rig.child<QPushButton>("btnStart"), Qt::LeftButton);
    // Mode = the channel index; group 0x3001, mode 0, [charge 7, upper 3, lower 0].
    QCOMPARE(rig.pendingFrom(mark), (QStringList{kChangeMode1, "013000000000000007" "0300", kStartRecord}));
    QCOMPARE(rig.form->trainingState(), int(RecordNoTouch));
    QCOMPARE(rig.prompt.asks().size(), 1);
    QCOMPARE(rig.prompt.asks()[0].title, QString("Start Recording No Touching Data"));
    QCOMPARE(rig.child<QLabel>("labelState")->text(), QString("no touching"));
    QCOMPARE(rig.child<QLabel>("labelCountDown")->text(), QString("time left: 10 s"));
}

void TouchFlowTest::trainingRunsThroughStates()
{
    Rig rig;
    rig.describe(touchrig::description({{"k0", "\x0a"}}));
    // Sets all three runs to 2 s, so each one ends at the first tick more than 2000 ms after its
    // own start.
    for (const char* name : {"boxNoTouchRecordTime", "boxTouchRecordTime", "boxRandomTouchRecordTime"})
        rig.child<QSpinBox>(name)->setValue(2);
    QTest::mouseClick(rig.child<QPushButton>("btnStart"), Qt::LeftButton);
    const qint64 t0 = rig.nowMs;
    QCOMPARE(rig.form->trainingState(), int(RecordNoTouch));
    // Every run gets a packet before it ends, as a no-touch run without samples is refused and
    // started again.
    rig.feed(packet({1000, 1001}));
    rig.tickAt(t0 + 2000); // not yet over: t must exceed T
    QCOMPARE(rig.form->trainingState(), int(RecordNoTouch));
    rig.tickAt(t0 + 2001);
    QCOMPARE(rig.form->trainingState(), int(RecordTouch));
    QCOMPARE(rig.child<QLabel>("labelState")->text(), QString("touching"));
    rig.feed(packet({800, 801}));
    // The touch run began at the tick that ended the previous one, t0 + 2001, so it is over 2001
    // ms later. The random run likewise lasts from t0 + 4002 to t0 + 6003.
    rig.tickAt(t0 + 4002);
    QCOMPARE(rig.form->trainingState(), int(RecordRandomTouch));
    rig.feed(packet({1000, 700, 1000}));
    const int mark = rig.pending().size();
    rig.tickAt(t0 + 6003);
    QCOMPARE(rig.form->trainingState(), int(Idle));
    QCOMPARE(rig.child<QLabel>("labelState")->text(), QString("stopped"));
    // No stop command after the random run; each run kept its own packets.
    QCOMPARE(rig.pendingFrom(mark), QStringList());
    // The runs were fed packets of two, two and three samples. The sizes count packets and not
    // samples, so each is 1.
    QCOMPARE(int(rig.form->noTouchPackets().size()), 1);
    QCOMPARE(int(rig.form->touchPackets().size()), 1);
    QCOMPARE(int(rig.form->randomPackets().size()), 1);
    QCOMPARE(askTitles(rig.prompt).mid(0, 3), (QStringList{"Start Recording No Touching Data",
                                                           "Start Recording Touching Data",
                                                           "Start Recording Randomly Touching Data"}));
    // The analysis ran: the runs pass its checks, so it offers the workbook and then
    // asks for the saved workbooks of earlier trainings.
    QCOMPARE(askTitles(rig.prompt).mid(3), (QStringList{"select save file", "select file"}));
}

void TouchFlowTest::twoRunTrainingStopsRecordingAfterTouchRun()
{
    Rig rig(QStringLiteral("ZQ51N"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(dir.path()); // the two-run workbook lands in the working directory
    rig.describe(touchrig::description({{"k0", "\x0a"}}));
    rig.child<QSpinBox>("boxNoTouchRecordTime")->setValue(1);
    rig.child<QSpinBox>("boxTouchRecordTime")->setValue(1);
    QTest::mouseClick(rig.child<QPushButton>("btnStart"), Qt::LeftButton);
    const qint64 t0 = rig.nowMs;
    rig.feed(packet({1000, 1004}));
    rig.tickAt(t0 + 1001);
    // The average of 1000 and 1004 is 1002 and their spread is 4. The summary is ready as soon as
    // the no-touch run ends.
    QCOMPARE(rig.form->noTouchSummary().avg, 1002);
    QCOMPARE(rig.form->noTouchSummary().diff, 4);
    QCOMPARE(rig.form->trainingState(), int(RecordTouch));
    // These samples average 961, which is 41 below the no-touch average of 1002. That difference
    // is the depth used for the table below.
    rig.feed(packet({960, 962}));
    const int mark = rig.pending().size();
    rig.tickAt(t0 + 2002);
    // The workbook was written during the tick, so the working directory can go back now. The
    // later look at the file uses dir's own path.
    QDir::setCurrent(oldDir);
    QCOMPARE(rig.form->trainingState(), int(Idle));
    // With only two runs, the end of the touch run ends the recording, so the stop command must be
    // the first new request. value(0) gives an empty string if nothing was sent, which fails the
    // comparison instead of reading past the list.
    QCOMPARE(rig.pendingFrom(mark).value(0), kStopRecord);
    // depth 41, th2 15: level 0 is 36 >= 30 and >= 30, so the table stands.
    QCOMPARE(rig.form->table().front().cfg2, 36);
    // The C source was offered, then the level loop ran with level 5 preselected.
    QVERIFY(askTitles(rig.prompt).contains("select save source file"));
    QCOMPARE(rig.levelAsks, QList<int>{5});
    QVERIFY(QFileInfo::exists(dir.filePath(QDir(dir.path()).entryList({"*-k0-curve.xlsx"}).value(0))));
}

void TouchFlowTest::emptyNoTouchRunWarnsAndRestartsWithoutStackedBoxes()
{
    Rig rig;
    StateProbePrompt probe; // replaces the rig's prompt while it lives
    // The probe is declared after the rig and so is destroyed before it, which keeps this pointer
    // valid for as long as the probe lives.
    probe.form = rig.form.get();
    rig.describe(touchrig::description({{"k0", "\x0a"}}));
    rig.child<QSpinBox>("boxNoTouchRecordTime")->setValue(0);
    QTest::mouseClick(rig.child<QPushButton>("btnStart"), Qt::LeftButton);
    const qint64 t0 = rig.nowMs;
    rig.feed(std::make_shared<QByteArray>()); // an empty packet is no sample
    rig.tickAt(t0);                           // 0 ms is not more than 0
    QCOMPARE(rig.form->trainingState(), int(RecordNoTouch));
    // One millisecond is more than 0, so the run ends, and it ends without samples. The form must
    // warn and start the same run again: start box, warning, start box. It has to leave the
    // recording state before it opens the warning, or ticks arriving while that box is open could
    // end the run again and stack further boxes.
    rig.tickAt(t0 + 1);
    QCOMPARE(askTitles(probe), (QStringList{"Start Recording No Touching Data", "invalid operation",
                                            "Start Recording No Touching Data"}));
    QCOMPARE(probe.asks()[1].text, QString("operation abnormal, please retry"));
    // No box opened while the recording state was still set.
    QVERIFY(!probe.statesAtBox.contains(int(RecordNoTouch)));
    // After the last box the restarted run is recording again.
    QCOMPARE(rig.form->trainingState(), int(RecordNoTouch));
}

void TouchFlowTest::musicStartsOnceAtHalfTime()
{
    Rig rig;
    rig.describe(touchrig::description({{"k0", "\x0a"}}));
    const QString music = QStringLiteral("/tmp/a \"b\" & c.wav");
    rig.prompt.answerPath(music);
    QTest::mouseClick(rig.child<QPushButton>("btnSelectMusicFile"), Qt::LeftButton);
    QCOMPARE(rig.child<QLineEdit>("lineEditMusicFilePath")->text(), music);
    QCOMPARE(rig.prompt.asks()[0].filter, QString("wave file (*.wav)"));
    rig.child<QSpinBox>("boxNoTouchRecordTime")->setValue(10);
    QTest::mouseClick(rig.child<QPushButton>("btnStart"), Qt::LeftButton);
    const qint64 t0 = rig.nowMs;
    // Start closes the player once, before any music is due.
    QCOMPARE(rig.media.calls(), QStringList{"close"});
    rig.tickAt(t0 + 5000);
    QCOMPARE(rig.media.calls(), QStringList{"close"});
    // Half of 10 s is 5000 ms, and the music waits until more than that has passed: nothing
    // happens at 5000, and it starts at 5001. The ticks at 5100 and 9000 are also past the half
    // and must not start it a second time.
    rig.tickAt(t0 + 5001);
    rig.tickAt(t0 + 5100);
    rig.tickAt(t0 + 9000);
    // The path goes whole, quotes and all, as one value.
    QCOMPARE(rig.media.calls(), (QStringList{"close", "close", "open " + music, "play"}));
    // Gives the run a sample, so that it ends normally and is not started again as an empty one.
    rig.feed(packet({1000}));
    rig.tickAt(t0 + 10001);
    QCOMPARE(rig.media.calls().last(), QString("close"));
    // One close from Start, then close, open and play at half time, and one close at the end of
    // the run make five calls.
    QCOMPARE(rig.media.calls().size(), 5);
}

void TouchFlowTest::oddPacketsAndOtherStreamsAreIgnored()
{
    Rig rig;
    rig.describe(touchrig::description({{"k0", "\x0a"}}));
    rig.feed(packet({1, 2})); // before Start: dropped
    QTest::mouseClick(rig.child<QPushButton>("btnStart"), Qt::LeftButton);
    // Packets of one and three bytes have an odd length and are dropped whole. The packet after
    // them is sound but belongs to stream 1, and the last one is null.
    rig.feed(std::make_shared<QByteArray>("\x01", 1));
    rig.feed(std::make_shared<QByteArray>("\x01\x02\x03", 3));
    rig.feed(packet({5, 6}), 1);
    rig.feed(nullptr);
    QCOMPARE(int(rig.form->noTouchPackets().size()), 0);
    // A good packet is still accepted, which shows that the run was recording all along and that
    // the zero above came from the filtering.
    rig.feed(packet({5, 6}));
    QCOMPARE(int(rig.form->noTouchPackets().size()), 1);
}

void TouchFlowTest::axisRangeFollowsPackets()
{
    Rig rig;
    rig.describe(touchrig::description({{"k0", "\x0a"}}));
    QTest::mouseClick(rig.child<QPushButton>("btnStart"), Qt::LeftButton);
    auto* plot = rig.child<QCustomPlot>("plotNoTouchData");
    // Before the first sample the axis shows a fixed range of 0 to 100.
    QCOMPARE(plot->yAxis->range().lower, 0.0);
    QCOMPARE(plot->yAxis->range().upper, 100.0);
    rig.feed(packet({500, 500}));
    // diff 0: widened by 10 each way.
    QCOMPARE(plot->yAxis->range().lower, 490.0);
    QCOMPARE(plot->yAxis->range().upper, 510.0);
    rig.feed(packet({541}));
    // min 500, max 541, diff 41: margins of 20 (integer halving).
    QCOMPARE(plot->yAxis->range().lower, 480.0);
    QCOMPARE(plot->yAxis->range().upper, 561.0);
    // The x axis counts samples across packets, two from the first and one from the second. The
    // average in the label is 1541 / 3, shown as 513.667.
    QCOMPARE(plot->xAxis->range().upper, 3.0);
    QCOMPARE(plot->graph(0)->dataCount(), 3);
    QCOMPARE(plot->xAxis->label(), QString("diff: 41, avg: 513.667"));
    // The packets went to the no-touch run, so the plot of the touch run stays empty.
    QCOMPARE(rig.child<QCustomPlot>("plotTouchData")->graph(0)->dataCount(), 0);
}

void TouchFlowTest::countdownNeverNegative()
{
    Rig rig;
    rig.describe(touchrig::description({{"k0", "\x0a"}}));
    rig.child<QSpinBox>("boxNoTouchRecordTime")->setValue(3);
    QTest::mouseClick(rig.child<QPushButton>("btnStart"), Qt::LeftButton);
    const qint64 t0 = rig.nowMs;
    rig.feed(packet({1000}));
    auto* countdown = rig.child<QLabel>("labelCountDown");
    // 1500 ms are left and the label shows 2 s, so the part of a second is not cut off.
    rig.tickAt(t0 + 1500);
    QCOMPARE(countdown->text(), QString("time left: 2 s"));
    // At exactly 3000 ms nothing is left, but the run is not over yet, so the label has to show 0.
    // One millisecond later the next run starts with its own 10 s, and no negative time appears in
    // between.
    rig.tickAt(t0 + 3000);
    QCOMPARE(countdown->text(), QString("time left: 0 s"));
    rig.tickAt(t0 + 3001);
    QCOMPARE(rig.form->trainingState(), int(RecordTouch)); // the touch run's own countdown
    QCOMPARE(countdown->text(), QString("time left: 10 s"));
}

void TouchFlowTest::realMediaControlDoesNotBlock()
{
    // The player of the program: a file that cannot be played stays silent, and
    // nothing waits for the sound system.
    QTemporaryDir dir;
    MediaControl& media = MediaControl::instance();
    // No Rig exists in this test, so the instance must be the program's own player. If the
    // recording one were still in place, the timing below would prove nothing.
    QVERIFY(dynamic_cast<RecordingMediaControl*>(&media) == nullptr);
    QElapsedTimer clock;
    clock.start();
    // close comes before anything was opened, and the file opened next does not exist. Neither may
    // block or throw, and the 5 s limit leaves room for a slow machine.
    media.close();
    media.open(dir.filePath("missing \"x\".wav"));
    media.play();
    media.close();
    QVERIFY(clock.elapsed() < 5000);
}

// The forms are widgets, so the tests need the application object that QTEST_MAIN creates.
QTEST_MAIN(TouchFlowTest)
#include "tst_touch_flow.moc"
