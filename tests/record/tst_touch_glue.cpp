/*
 * Drives the touch-key training from Start to a confirmed sensitivity level and checks what
 * reaches the device. The Rig tests compare queued command payloads in order: the start commands,
 * stop, a level to try, then its confirmation or a restart. Another test runs a batch of workbooks
 * through the main window and reads back the C source it saves. The last two connect the form to a
 * simulated serial device and check the state its writes leave there. A modal dialog blocks
 * whoever opened it, so the acts for it are armed with onModals before the step that leads to it.
 */
#include "app/AppStartup.h"
#include "app/MainWindow.h"
#include "platform/UiScale.h"
#include "record/touch/KeyTouchDetectDialog.h"
#include "record/touch/SelectSensitivityLevelDialog.h"
#include "record/touch/TouchDebugQuestionDialog.h"
#include "support/ShellModal.h"
#include "support/TouchFormRig.h"
#include "support/TouchWorkbooks.h"
#include "support/WindowDeviceRig.h"

#include "devsim/DeviceStreams.h"
#include "devsim/SimulatedDevice.h"
#include "values/ScopeGuard.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using touchrig::packet;
using touchrig::Rig;

namespace {

// 0x3000 / 0x3100 writes of channel 10, mode 0, as hex payloads.
QString tryLevel(const QString& sixBytes)
{
    // The command and the mode are 32-bit little-endian words, and the level follows as three
    // 16-bit ones: 0a00 0f00 1600 reads as 10, 15, 22.
    return "00300000" "00000000" + sixBytes;
}
// The confirmation carries no numbers of its own, so it has meaning only after the try write whose
// level it keeps.
const QString kKeepLevel = "00310000" "00000000";
// What Start sends first: mode 0, the analog configuration [7, 3, 0], record on.
const QStringList kStart{"0e00000000000000", "0130000000000000070300", "0102000000000000"};

// A two-run training, run in dir (its workbook is written to the working directory).
void trainTwoRuns(Rig& rig, QTemporaryDir& dir)
{
    // The working directory belongs to the whole process. It is put back so that later tests do
    // not write into a temporary directory that is gone by then.
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(dir.path());
    rig.trainTwoRuns();
    QDir::setCurrent(oldDir);
}

// Runs the acts one after another, each on the next modal widget shown.
void onModals(QList<std::function<void(QWidget*)>> acts)
{
    // An empty list ends the chain: after the last act nothing more is armed.
    if (acts.isEmpty())
        return;
    auto act = acts.takeFirst();
    // The act and the remaining list are captured by value, because the callback runs after this
    // call has returned. The rest is armed before the act runs, since the act may close this modal
    // and so let the next one appear.
    whenModalShown([act, acts](QWidget* modal) {
        onModals(acts);
        act(modal);
    });
}

// A person at the simulated device: when a box tells them to touch the key, the finger
// goes on it, and OK is pressed once the key's readings have dropped.
class FingerAtTheKey : public ScriptedPrompt
{
public:
    // Neither the device nor the model is owned; both must outlive the prompt.
    FingerAtTheKey(devsim::SimulatedDevice& device, GlobalModel* model) : m_device(device), m_model(model) {}

protected:
    QMessageBox::StandardButton showMessage(Kind kind, QWidget* parent, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) override
    {
        // The title picks out the one box that asks for a touch; other boxes go straight to the
        // scripted answer.
        if (title == QLatin1String("Start Recording Touching Data")) {
            bool dropped = false;
            // The connection lives as long as this local object. It is destroyed before the flag
            // that the lambda refers to, so no later reading can write to a dead variable.
            QObject context;
            QObject::connect(m_model, &GlobalModel::feedRawData, &context,
                             [&dropped](int, std::shared_ptr<QByteArray> data) {
                                 // Byte 1 is the high byte of the packet's first little-endian
                                 // reading. An untouched 2000 is 0x07D0 and does not count, a
                                 // touched 1700 is 0x06A4 and does. Once set, the flag stays set.
                                 dropped = dropped || (data && data->size() >= 2 && quint8(data->at(1)) < 0x07);
                             });
            // The listener is connected before the finger goes down, so the first lowered reading
            // cannot be missed.
            m_device.setKeyTouched(true);
            // Readings below 0x0700 (1792): the finger is seen, nothing older is in flight.
            if (!QTest::qWaitFor([&dropped] { return dropped; }, 5000))
                qWarning() << "the touch readings did not drop";
        }
        // The box is answered even after a timeout, which leaves a warning in the log and lets the
        // test's own checks decide.
        return ScriptedPrompt::showMessage(kind, parent, title, text, buttons, defaultButton);
    }

private:
    devsim::SimulatedDevice& m_device;
    GlobalModel* m_model;
};

} // namespace

// Qt Test calls the private slots in the order of their declaration, with initTestCase before the
// tests. The tests on the simulated device share the controller from windowrig, so each has to
// leave its port closed and asynchronous mode off.
class TouchGlueTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void okKeepsTheTriedLevel();
    void selectLevelTriesAnother();
    void recalibrationStartsAgain();
    void closedDetectDialogAsksForTheLevelAgain();
    void multipleDataProcessFromTheWindow();
    void trainingAgainstSimulatedDevice();
    void keyDetectionAgainstSimulatedDevice();
};

void TouchGlueTest::initTestCase()
{
    QVERIFY(windowrig::controller()); // the process controller with short transport waits
    // A fixed scale keeps the widgets independent of the screen the test runs on.
    setUiScale(1.0);
}

void TouchGlueTest::okKeepsTheTriedLevel()
{
    Rig rig(QStringLiteral("ZQ51N"));
    QTemporaryDir dir;
    // Whatever the rig has queued so far is skipped by this mark; the comparison then covers the
    // training's own commands, including their order.
    const int mark = rig.pending().size();
    trainTwoRuns(rig, dir);
    // Stop recording, the level 5 row {10, 15, 22} to try, then the confirmation.
    QCOMPARE(rig.pendingFrom(mark), kStart + (QStringList{"0202000000000000", tryLevel("0a000f001600"), kKeepLevel}));
    // Level 5 is what the level dialog offers first, and the key dialog then receives the same
    // level.
    QCOMPARE(rig.levelAsks, QList<int>{5});
    QCOMPARE(rig.detectAsks.size(), 1);
    QCOMPARE(rig.detectAsks[0].first, 5);
    QCOMPARE(rig.detectAsks[0].second, (QVector<int>{10, 11})); // the channel's key events
}

void TouchGlueTest::selectLevelTriesAnother()
{
    Rig rig(QStringLiteral("ZQ51N"));
    QTemporaryDir dir;
    // One answer is used up per dialog, in order: level 5 is tried and turned down, then level 0
    // is tried and accepted.
    rig.levelAnswers = {5, 0};
    rig.detectAnswers = {KeyTouchDetectDialog::SelectLevel, KeyTouchDetectDialog::Ok};
    // What is queued when each level is being tried.
    QStringList triedAtDetect;
    // These callbacks replace the real dialogs, so nothing modal opens here and no act has to be
    // armed.
    rig.form->setLevelDialogs(
        [&rig](int, int preselected) {
            rig.levelAsks << preselected;
            return rig.levelAnswers.takeFirst();
        },
        [&rig, &triedAtDetect](int level, const std::vector<int>&) {
            // Noting the last queued command at this moment shows that the try write is queued
            // before the user is asked to touch the key.
            triedAtDetect << QString::number(level) + ":" + rig.pending().last();
            return rig.detectAnswers.takeFirst();
        });
    trainTwoRuns(rig, dir);
    // The second choice is offered with the last level preselected.
    QCOMPARE(rig.levelAsks, (QList<int>{5, 5}));
    // Between the two levels only the third number changes: 0x16 is 22 for level 5, 0x24 is 36 for
    // level 0.
    QCOMPARE(triedAtDetect, (QStringList{"5:" + tryLevel("0a000f001600"), "0:" + tryLevel("0a000f002400")}));
    QCOMPARE(rig.pending().last(), kKeepLevel);
}

void TouchGlueTest::recalibrationStartsAgain()
{
    Rig rig(QStringLiteral("ZQ51N"));
    QTemporaryDir dir;
    rig.detectAnswers = {KeyTouchDetectDialog::Recalibration};
    const int mark = rig.pending().size();
    trainTwoRuns(rig, dir);
    // A recalibration turns recording on again without repeating the mode and the analog
    // configuration, and the level tried before is not confirmed.
    QCOMPARE(rig.pendingFrom(mark), kStart + (QStringList{"0202000000000000", tryLevel("0a000f001600"), "0102000000000000"}));
    // The form is back in the no-touch run, and its last box asks for that run again.
    QCOMPARE(rig.form->trainingState(), int(RecordNoTouch));
    QCOMPARE(rig.prompt.asks().last().title, QString("Start Recording No Touching Data"));
}

void TouchGlueTest::closedDetectDialogAsksForTheLevelAgain()
{
    Rig rig(QStringLiteral("ZQ51N"));
    rig.form->setLevelDialogs(nullptr, nullptr); // the real dialogs
    QTemporaryDir dir;
    QStringList seen;
    // The acts match the expected order of dialogs: level, key, level, key. Each notes the object
    // name first, so a dialog out of turn shows up in the comparison of seen.
    onModals({
        [&seen](QWidget* modal) {
            seen << modal->objectName();
            QTest::mouseClick(modal->findChild<QPushButton*>("btnOK"), Qt::LeftButton); // level 5
        },
        [&seen](QWidget* modal) {
            seen << modal->objectName();
            QTest::keyClick(modal, Qt::Key_Escape); // closing is no confirmation
        },
        [&seen](QWidget* modal) {
            seen << modal->objectName();
            auto* dialog = static_cast<SelectSensitivityLevelDialog*>(modal);
            seen << QString::number(dialog->selectedLevel()); // the last level preselected
            // The buttons are indexed by level, so index 9 chooses level 9.
            dialog->buttons()[9]->click();
            QTest::mouseClick(modal->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        },
        [&seen](QWidget* modal) {
            seen << modal->objectName();
            QTest::mouseClick(modal->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        },
    });
    const int mark = rig.pending().size();
    trainTwoRuns(rig, dir);
    QCOMPARE(seen, (QStringList{"SelectSensitivityLevelDialog", "KeyTouchDetectDialog", "SelectSensitivityLevelDialog",
                                "5", "KeyTouchDetectDialog"}));
    // Level 5 was replaced by level 9 (the pending write of the same group), then kept.
    QCOMPARE(rig.pendingFrom(mark), kStart + (QStringList{"0202000000000000", tryLevel("0a000f000b00"), kKeepLevel}));
}

void TouchGlueTest::multipleDataProcessFromTheWindow()
{
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 10; ++i) {
        files << dir.filePath(QString("run-%1-curve.xlsx").arg(i));
        QVERIFY(touchbooks::write(files.last(), touchbooks::passingRuns(400)));
    }
    ScriptedPrompt prompt;
    // The prompt's answers are queued in the order in which the window will ask: the help
    // question, the files to open, the file to save.
    prompt.answerButton(QMessageBox::Cancel); // no help document
    prompt.answerPaths(files);
    const QString source = dir.filePath("touch_table.c");
    prompt.answerPath(source);
    // Armed before the click below, which does not return until this dialog has been closed.
    onModals({[](QWidget* modal) {
        for (QRadioButton* b : modal->findChildren<QRadioButton*>()) {
            const int q = b->objectName().mid(6, 1).toInt();
            const bool yes = b->objectName().endsWith("_Yes");
            // Clicks one button per question: Yes for questions 2 and 3, No for the rest. The Yes
            // button of question 2 gives true == true, the No button of question 1 gives false ==
            // false, and both are clicked. The question number is the character at index 6 of the
            // object name.
            if (yes == (q == 2 || q == 3))
                b->click();
        }
        QTest::mouseClick(modal->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    }});
    MainWindow w(QStringLiteral("touch_debug"), QString(), QString(), QString(), QString(), QString(), QString(),
                 QString(), QString(), false, nullptr);
    QCOMPARE(w.startupOutcome(), MainWindow::StartupOutcome::Ready);
    QTest::mouseClick(w.findChild<QPushButton*>("btnSelectMultipleDataProcess"), Qt::LeftButton);
    // No answer is left over, so each of the questions prepared for was really asked.
    QCOMPARE(prompt.pendingAnswers(), 0);
    QCOMPARE(prompt.asks().last().title, QString("file saved"));
    QFile f(source);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains("const static struct ch_adjust_table ch0_sensitivity_table[] = {\n"));
    QVERIFY(text.contains("    {   10,  1002,   204}, // level 0\n"));
    QVERIFY(text.contains("    {   10,  1002,    20}, // level 9\n"));
    QVERIFY(text.contains("#define LPCTMU_CUR_LEVEL\t7 // charge current level\n"));
    // The rate is the change over the base: 204 / 1002 = 0.2036. The report stands in a comment at
    // the top of the source, beginning with the first file.
    QVERIFY(text.startsWith("/*\n " + files[0] + ", diff: 4, base: 1002, change: 204, rate: 0.2036, normal!\n"));
}

void TouchGlueTest::trainingAgainstSimulatedDevice()
{
    devsim::SimulatedDevice device(devsim::Transport::Async);
    QString error;
    QVERIFY2(device.start(&error), qPrintable(error));
    device.editState([](devsim::DeviceState& s) {
        devsim::ChannelState& ch = s.channel(10);
        ch.sdkName = "zq51n_touch";
        ch.version[2] = 2; // 0.0.2.0: the analog configuration is asked for
        // Key left reports events 10 (0x0a) and 11 (0x0b).
        ch.files[-1] = touchrig::description({{"left", "\x0a\x0b"}, {"right", "\x00"}});
        ch.modes = {devsim::Mode{"left", 0, {}}, devsim::Mode{"right", 1, {}}}; // a mode per touch channel
        ch.touchConfigSupported = true;
        ch.touchConfig = QByteArray::fromHex("030203010705"); // upper 2 of 3, lower 1 of 3, charge 5 of 7
    });
    QTemporaryDir dir;
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(dir.path());
    GlobalModel* model = windowrig::controller();
    // Also when a check fails half-way: the port closes before the device goes.
    ScopeGuard restore([model, oldDir] {
        model->closeContext();
        model->setAsyncSerial(false);
        QDir::setCurrent(oldDir);
    });
    ScriptedPrompt prompt;
    model->setCurrentChannel(10);
    TouchDebugForm form(model);
    form.findChild<QSpinBox*>("boxNoTouchRecordTime")->setValue(1);
    form.findChild<QSpinBox*>("boxTouchRecordTime")->setValue(1);
    // Asynchronous mode is chosen before the port is opened.
    model->setAsyncSerial(true);
    model->openPort(10, device.portPath(), 115200);
    QTRY_VERIFY_WITH_TIMEOUT(form.isEnabled(), 10000);
    QVERIFY(form.isTwoRunDevice());
    QCOMPARE(int(form.touchChannels().size()), 2);
    auto* charge = form.findChild<QSpinBox*>("boxChargeCurrentLevel");
    // The configuration read from the device arrives on its own time, so the spin box is polled
    // although the form is already enabled.
    QTRY_COMPARE_WITH_TIMEOUT(charge->value(), 5, 5000);
    QCOMPARE(charge->maximum(), 7);
    // Start waits until the connection's own commands are answered, so that what follows on the
    // device comes from the training.
    QTRY_VERIFY_WITH_TIMEOUT(model->pendingCommands().empty() && model->inFlight() == 0, 5000);

    // The level dialog takes level 5; the key dialog waits for a key from the device.
    onModals({
        [](QWidget* modal) { QTest::mouseClick(modal->findChild<QPushButton*>("btnOK"), Qt::LeftButton); },
        [&device](QWidget* modal) {
            QVERIFY(device.pushKeyEvent(11));
            auto* dialog = static_cast<KeyTouchDetectDialog*>(modal);
            // Row 1 belongs to the second event of the key, number 11, which the dialog shows as a
            // release.
            QTRY_COMPARE_WITH_TIMEOUT(dialog->rows().at(1).count, 1, 5000);
            QCOMPARE(dialog->findChild<QLabel*>("labelStatus")->text(), QString("event: release"));
            QTest::mouseClick(modal->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        },
    });
    form.on_btnStart_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(device.channelState(10).recording.contains(0), 5000);
    // The analog configuration goes back in another order than it was read: charge 5, upper 2,
    // lower 1.
    QCOMPARE(device.channelState(10).values.value(qMakePair(0u, 0x3001u)), QByteArray::fromHex("050201"));
    // Samples are pushed once the device records, and the touch samples once the form has changed
    // to the touch run, so each packet lands in its own run. The means are (1000 + 1004 + 1002) /
    // 3 = 1002 and (960 + 962) / 2 = 961.
    QVERIFY(device.pushRaw(0, devsim::DeviceStreams::touchSamples({1000, 1004, 1002})));
    QTRY_COMPARE_WITH_TIMEOUT(int(form.noTouchPackets().size()), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(form.trainingState(), int(RecordTouch), 5000);
    QVERIFY(device.pushRaw(0, devsim::DeviceStreams::touchSamples({960, 962})));
    QTRY_COMPARE_WITH_TIMEOUT(int(form.touchPackets().size()), 1, 5000);
    // The training ends, the level is tried and kept on the device.
    QTRY_VERIFY_WITH_TIMEOUT(device.channelState(10).values.contains(qMakePair(0u, 0x3100u)), 15000);
    const devsim::ChannelState ch = device.channelState(10);
    QVERIFY(!ch.recording.contains(0));
    // Level 5 of depth 1002 - 961 = 41: {10, 15, 22}.
    QCOMPARE(ch.values.value(qMakePair(0u, 0x3000u)), QByteArray::fromHex("0a000f001600"));
    // A missing entry would also compare equal to an empty array; it is the wait above that proves
    // the confirmation was written.
    QCOMPARE(ch.values.value(qMakePair(0u, 0x3100u)), QByteArray());
    QCOMPARE(QDir(dir.path()).entryList({"*-left-curve.xlsx"}).size(), 1);
    model->closeContext();
}

void TouchGlueTest::keyDetectionAgainstSimulatedDevice()
{
    // The device streams its own readings; the test only moves the finger.
    devsim::SimulatedDevice device(devsim::Transport::Async, QStringLiteral("zq51n"));
    QString error;
    QVERIFY2(device.start(&error), qPrintable(error));
    device.setAutoStream(true);
    QTemporaryDir dir;
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(dir.path());
    GlobalModel* model = windowrig::controller();
    ScopeGuard restore([model, oldDir] {
        model->closeContext();
        model->setAsyncSerial(false);
        QDir::setCurrent(oldDir);
    });
    // Here the prompt itself puts the finger on the key while the form waits in its message box.
    FingerAtTheKey prompt(device, model);
    model->setCurrentChannel(10);
    TouchDebugForm form(model);
    form.findChild<QSpinBox*>("boxNoTouchRecordTime")->setValue(1);
    form.findChild<QSpinBox*>("boxTouchRecordTime")->setValue(1);
    model->setAsyncSerial(true);
    model->openPort(10, device.portPath(), 115200);
    // The device's own description parses whole: no word, two keys.
    QTRY_VERIFY_WITH_TIMEOUT(form.isEnabled(), 10000);
    QVERIFY(form.isTwoRunDevice());
    QCOMPARE(int(form.touchChannels().size()), 2);
    // The events keep the order of the description, and the rows of the key dialog follow it: row
    // 0 counts event 10, row 1 event 11.
    QCOMPARE(form.touchChannels().at(0).events, (std::vector<int>{10, 11, 0}));
    QTRY_VERIFY_WITH_TIMEOUT(model->pendingCommands().empty() && model->inFlight() == 0, 5000);

    // The counts stay at -1 unless the key dialog's act runs to its end. A failed check inside a
    // lambda leaves just that lambda, so the comparisons after the training show that the act was
    // completed.
    int releases = -1;
    int touches = -1;
    onModals({
        [](QWidget* modal) { QTest::mouseClick(modal->findChild<QPushButton*>("btnOK"), Qt::LeftButton); },
        [&device, &releases, &touches](QWidget* modal) {
            auto* dialog = static_cast<KeyTouchDetectDialog*>(modal);
            QCOMPARE(dialog->rows().size(), size_t(3));
            // The finger still rests on the key from the touch run: lift it, touch again.
            QVERIFY(device.setKeyTouched(false));
            QTRY_COMPARE_WITH_TIMEOUT(dialog->rows().at(1).count, 1, 5000);
            QCOMPARE(dialog->findChild<QLabel*>("labelStatus")->text(), QString("event: release"));
            QVERIFY(device.setKeyTouched(true));
            QTRY_COMPARE_WITH_TIMEOUT(dialog->rows().at(0).count, 1, 5000);
            QCOMPARE(dialog->findChild<QLabel*>("labelStatus")->text(), QString("event: touch"));
            // Copied before the click on OK, while the dialog still exists.
            releases = dialog->rows().at(1).count;
            touches = dialog->rows().at(0).count;
            QTest::mouseClick(modal->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        },
    });
    form.on_btnStart_clicked();
    // The training passes on the device's own readings; the level is tried and kept.
    QTRY_VERIFY_WITH_TIMEOUT(device.channelState(10).values.contains(qMakePair(0u, 0x3100u)), 20000);
    QCOMPARE(releases, 1);
    QCOMPARE(touches, 1);
    QVERIFY(!windowrig::asked(prompt, QStringLiteral("invalid operation")));
    const devsim::ChannelState ch = device.channelState(10);
    QVERIFY(!ch.recording.contains(0));
    // Readings 2000..2007 untouched and 1700..1707 touched: depth 300, thresholds 10 and 15.
    const QByteArray tried = ch.values.value(qMakePair(0u, 0x3000u));
    QCOMPARE(tried.left(4).toHex(' '), QByteArray("0a 00 0f 00"));
    // The third threshold is rebuilt from its low and high byte. The means 2003.5 and 1703.5
    // differ by 300, and 0.55 * 300 gives 165, the bytes a5 00.
    QCOMPARE(int(quint8(tried.at(4)) | quint8(tried.at(5)) << 8), int(0.55 * 300));
    model->closeContext();
}

QTEST_MAIN(TouchGlueTest)
#include "tst_touch_glue.moc"
