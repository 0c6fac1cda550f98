// The "aec" work type end to end: the real main window and controller against the
// simulated device on channel 8, the call and echo-cancellation panel on its page.
#include "support/WindowDeviceRig.h"

#include "values/CheckBoxValueView.h"
#include "values/ComboBoxView.h"
#include "values/DoubleValue.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace windowrig;

namespace {

constexpr int kAec = 8;
constexpr quint32 kCallGroup = 0x3000;
constexpr int kAecModeId = 2;    // combo box "aec mode"
constexpr int kUlEqId = 3;       // check box "ul_eq_en"
constexpr int kNdtMaxGainId = 0x7004;

// What the device holds of the call-settings block: value id -> its last bytes.
QMap<quint32, QByteArray> deviceCallValues(Rig& rig)
{
    QMap<quint32, QByteArray> out;
    const auto values = rig.device().channelState(kAec).values;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // The device's keys are pairs: first is the value id, second the group. Ids are unique
        // only within a group, so the group must be filtered before it is dropped from the key.
        if (it.key().second == kCallGroup)
            out[it.key().first] = it.value();
    }
    return out;
}

// Looks in the first mode only. Returns null while the controller has no modes for the channel,
// which is the case before a window has connected; the helpers below use the result unchecked.
ValueGroup* callGroup()
{
    const auto& modes = controller()->modes(kAec);
    return modes.empty() ? nullptr : modes.front()->registry()->findGroup(kCallGroup);
}

// Needs callGroup() to be non-null and the value's view to be a ComboBoxView, as the cast isn't
// checked. Look the box up afresh after each new window rather than keep the pointer.
QComboBox* aecModeBox()
{
    return static_cast<ComboBoxView*>(callGroup()->findValue(kAecModeId)->view())->comboBox();
}

// The same preconditions as aecModeBox(), with a CheckBoxValueView behind the value.
QCheckBox* ulEqBox()
{
    return static_cast<CheckBoxValueView*>(callGroup()->findValue(kUlEqId)->view())->checkBox();
}

// The user's settings: the combo box and the check box through their widgets, one gain.
void editCallSettings(const QString& mode, bool ulEq, double gain)
{
    // findText() gives -1 for an unknown text, and setCurrentIndex(-1) clears the selection, so
    // mode must be an entry of the box.
    aecModeBox()->setCurrentIndex(aecModeBox()->findText(mode));
    // A click toggles, so it is sent only when the state differs from the wanted one. The point
    // lies near the left edge, where the indicator is; the middle of a wide check box may lie
    // outside the area that reacts.
    if (ulEqBox()->isChecked() != ulEq)
        QTest::mouseClick(ulEqBox(), Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(4, ulEqBox()->height() / 2));
    static_cast<DoubleValue*>(callGroup()->findValue(kNdtMaxGainId))->setValue(gain);
}

// Every group of every mode, as the tool holds them.
QByteArray toolGroupBytes()
{
    // Joined in the order of modes and groups without separators. The export test compares the
    // file's body with this string, so the order is part of what is checked.
    QByteArray all;
    for (const auto& mode : controller()->modes(kAec)) {
        for (const auto& group : mode->registry()->groups())
            all += group->toBytes();
    }
    return all;
}

// An empty result means either an empty file or one that couldn't be opened; callers compare it
// with expected content that isn't empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lowest byte first, whatever the host's byte order. For 300, which is 0x12c, the bytes are 2c 01
// 00 00.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// Finds the action by object name and returns null if there is none; callers trigger the result
// directly.
QAction* menuAction(MainWindow* w, const char* name)
{
    return w->findChild<QAction*>(QLatin1String(name));
}

QString logText(MainWindow* w)
{
    return w->findChild<QPlainTextEdit*>(QStringLiteral("logEdit"))->toPlainText();
}

// A connected aec window whose settings the user changed and exported to path; the
// device's call-settings values after the edit, or empty on failure.
QMap<quint32, QByteArray> exportEditedSettings(Rig& rig, const QString& path)
{
    if (!rig.openWindow() || !callGroup())
        return {};
    // Taken before the edit because the test doesn't spell out the gain's bytes: a change from the
    // old ones is the sign that the new gain has arrived.
    const QByteArray gainBefore = deviceCallValues(rig).value(kNdtMaxGainId);
    editCallSettings(QStringLiteral("reduce"), false, 20.5);
    // Every edit has reached the device.
    if (!QTest::qWaitFor([&rig, &gainBefore] {
            // All three edits must have arrived, not just the last: "reduce" is index 1, the
            // cleared check box is 0, and the gain differs from before. Otherwise the returned map
            // could mix old and new values.
            const QMap<quint32, QByteArray> device = deviceCallValues(rig);
            return device.value(kNdtMaxGainId) != gainBefore
                && device.value(kAecModeId) == QByteArray::fromHex("01000000")
                && device.value(kUlEqId) == QByteArray::fromHex("00000000");
        }, 5000))
        return {};
    // The answer has to be queued first: trigger() runs the export at once, and the path is asked
    // for inside that call.
    rig.prompt().answerPath(path);
    menuAction(rig.window(), "actionSave_Effect_File")->trigger();
    return deviceCallValues(rig);
}

} // namespace

class TstCallSettingsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(controller()); }
    void aecWindowShowsThePanelAndSendsOneValue();
    void exportedFileLoadsBackIntoTheDevice_data();
    void exportedFileLoadsBackIntoTheDevice();
    void exportedFileGivenAtStartGoesToTheDevice();
    void refusedFileAtStartChangesNothing_data();
    void refusedFileAtStartChangesNothing();
};

void TstCallSettingsWindow::aecWindowShowsThePanelAndSendsOneValue()
{
    Rig rig(QStringLiteral("aec"), 8);
    QVERIFY(rig.openWindow());
    QVERIFY(rig.effectView());

    // The initial synchronisation gave the device every value of the block, one by one.
    const auto log = rig.device().channelState(8).writeLog;
    int single = 0;
    // Counts only writes to the call group that carry exactly four bytes, the size of one value. A
    // write of the whole block in one piece would not be counted, so the total of 21 shows that
    // the values went singly.
    for (const devsim::ValueWrite& w : log)
        single += w.groupId == 0x3000 && w.bytes.size() == 4 ? 1 : 0;
    QCOMPARE(single, 21);

    QStringList titles;
    for (QGroupBox* b : rig.effectView()->findChildren<QGroupBox*>())
        titles << b->title();
    for (const char* t : {"AGC", "AEC", "ES", "ANS"})
        QVERIFY2(titles.contains(QString::fromLatin1(t)), t);

    ValueGroup* group = controller()->modes(8).front()->registry()->findGroup(0x3000);
    QVERIFY(group);
    QComboBox* combo = static_cast<ComboBoxView*>(group->findValue(2)->view())->comboBox();
    // The box must sit on the effect page itself; a widget that was built but never placed there
    // would fail.
    QVERIFY(rig.effectView()->isAncestorOf(combo));
    QVERIFY(combo->isEnabled());
    // The starting point for counting: the writes of the first synchronisation are already in the
    // log.
    const int before = rig.device().channelState(8).writeLog.size();

    // "reduce": one single write, value id 2, value 1.
    combo->setCurrentIndex(combo->findText(QStringLiteral("reduce")));
    QTRY_COMPARE_WITH_TIMEOUT(rig.device().channelState(8).writeLog.size(), before + 1, 5000);
    // The wait above ends with the first new write. This pause lets a surplus second one arrive,
    // so that the repeated count can catch it.
    QTest::qWait(300);
    const auto after = rig.device().channelState(8).writeLog;
    QCOMPARE(after.size(), before + 1);
    QCOMPARE(after.last().groupId, 0x3000u);
    // For this group modeKey carries the value id, here 2 for the mode box.
    QCOMPARE(after.last().modeKey, 2u);
    QCOMPARE(after.last().bytes, QByteArray::fromHex("01000000"));
}

// The same round trip is run through both ways in: false uses the menu action, true the button on
// the effect page.
void TstCallSettingsWindow::exportedFileLoadsBackIntoTheDevice_data()
{
    QTest::addColumn<bool>("button");
    QTest::newRow("Load Effect File") << false;
    QTest::newRow("Import Firmware Configuration") << true;
}

void TstCallSettingsWindow::exportedFileLoadsBackIntoTheDevice()
{
    QFETCH(bool, button);
    Rig rig(QStringLiteral("aec"), kAec);
    const QString path = rig.dirPath(QStringLiteral("aec_cfg.bin"));
    const QMap<quint32, QByteArray> edited = exportEditedSettings(rig, path);
    QVERIFY(!edited.isEmpty());
    QCOMPARE(rig.prompt().asks().last().kind, Prompt::Kind::SaveFile);
    QCOMPARE(rig.prompt().asks().last().title, QStringLiteral("Save AEC Config File"));
    // Saved before the settings change again, as the reference for both the file and the later
    // load. The length word counts itself, hence the 4 added below: eight bytes of groups would
    // give 12.
    const QByteArray editedGroups = toolGroupBytes();
    const QByteArray file = readFile(path);
    // Its own length first, then every group.
    QCOMPARE(file, le32(quint32(editedGroups.size() + 4)) + editedGroups);

    // Changed again, in the tool and the device.
    editCallSettings(QStringLiteral("disable"), true, 3.0);
    // "disable" is index 0. Tool and device must have left the exported state first, or the load
    // would have nothing to restore and would pass without effect.
    QTRY_VERIFY_WITH_TIMEOUT(deviceCallValues(rig).value(kAecModeId) == QByteArray::fromHex("00000000"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(deviceCallValues(rig) != edited, 5000);

    rig.prompt().answerPath(path);
    if (button) {
        // The first button is only a starting value. If none carries the wanted text, the
        // comparison after the loop fails and shows the text of this one.
        auto* import = rig.effectView()->findChild<QPushButton*>();
        for (QPushButton* b : rig.effectView()->findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("Import Firmware Configuration"))
                import = b;
        }
        QCOMPARE(import->text(), QStringLiteral("Import Firmware Configuration"));
        import->click();
    } else {
        menuAction(rig.window(), "actionLoad_Effect_File")->trigger();
    }
    const ScriptedPrompt::Ask open = rig.prompt().asks().last();
    QCOMPARE(open.kind, Prompt::Kind::OpenFile);
    QCOMPARE(open.title, QStringLiteral("Open AEC Config File"));
    QCOMPARE(open.filter, QStringLiteral("AEC Config File (*.bin)"));
    // Checked without waiting: the tool holds the file's values as soon as the trigger or click
    // returns. Only the device gets time to catch up.
    QCOMPARE(toolGroupBytes(), editedGroups);
    QCOMPARE(aecModeBox()->currentText(), QStringLiteral("reduce"));
    QVERIFY(!ulEqBox()->isChecked());
    // The device holds the file's values again.
    QTRY_COMPARE_WITH_TIMEOUT(deviceCallValues(rig), edited, 5000);
}

void TstCallSettingsWindow::exportedFileGivenAtStartGoesToTheDevice()
{
    QTemporaryDir dir;
    // The directory belongs to the test and not to a rig, so the exported file outlives the first
    // rig and is there for the second.
    const QString path = dir.filePath(QStringLiteral("aec_cfg.bin"));
    QMap<quint32, QByteArray> edited;
    QByteArray editedGroups;
    {
        Rig rig(QStringLiteral("aec"), kAec);
        edited = exportEditedSettings(rig, path);
        QVERIFY(!edited.isEmpty());
        editedGroups = toolGroupBytes();
    }
    // A device with its own settings, a window started with the file.
    Rig rig(QStringLiteral("aec"), kAec);
    // Must come before openWindow(), because the file is handed to the window as it starts.
    rig.setLoadConfig(path);
    QVERIFY(rig.openWindow());
    QVERIFY2(!asked(rig.prompt(), QStringLiteral("Wrong File")), askList(rig.prompt()));
    QVERIFY(logText(rig.window()).contains(QStringLiteral("config file %1 is loaded into the device when it is connected").arg(path)));
    // Here the tool is waited for as well, since the file is loaded only once the device is
    // connected.
    QTRY_COMPARE_WITH_TIMEOUT(toolGroupBytes(), editedGroups, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(deviceCallValues(rig), edited, 5000);
    QVERIFY(logText(rig.window()).contains(QStringLiteral("load config file %1 ... ok").arg(path)));
}

void TstCallSettingsWindow::refusedFileAtStartChangesNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("title");
    // An effects image: format byte 2, version, one empty mode block.
    QTest::newRow("image of another channel") << QByteArray::fromHex("02000701000030" "0000") << QStringLiteral("Wrong File");
    // The word says 10, but the file has 4 + 5 = 9 bytes.
    QTest::newRow("length word off by one") << QByteArray::fromHex("0a000000" "0102030405") << QStringLiteral("Wrong File");
    // Its length is right, but it holds less than the device's groups.
    QTest::newRow("shorter than the groups") << QByteArray::fromHex("0c000000" "0300000016000000") << QStringLiteral("Invalid File");
}

// Each row's file must bring up exactly one prompt with the row's title and leave the values
// alone. The title tells the two refusals apart: a file that isn't of this kind, or one of the
// right kind whose content doesn't fit.
void TstCallSettingsWindow::refusedFileAtStartChangesNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, title);
    Rig rig(QStringLiteral("aec"), kAec);
    const QString path = rig.dirPath(QStringLiteral("aec_cfg.bin"));
    QVERIFY(writeFile(path, file));
    rig.setLoadConfig(path);
    QVERIFY(rig.openWindow());
    QTRY_VERIFY2_WITH_TIMEOUT(askCount(rig.prompt(), title) == 1, askList(rig.prompt()), 5000);
    // The device's own values stand, in the tool too.
    const QMap<quint32, QByteArray> device = deviceCallValues(rig);
    QCOMPARE(device.size(), 21);
    // Index 2 is "advance", the device's own setting. It differs from the "reduce" and "disable"
    // used in the other tests.
    QCOMPARE(device.value(kAecModeId), QByteArray::fromHex("02000000"));
    QCOMPARE(aecModeBox()->currentText(), QStringLiteral("advance"));
}

QTEST_MAIN(TstCallSettingsWindow)
#include "tst_call_settings_window.moc"
