// The audio-toolkit work type end to end: the real main window, controller and proxy link
// against the simulated device on channel 17. The device's configuration file is read at
// connection, edits go out as group writes, "Write to Device" stores the image that a
// later read brings back, and the window's menus, offline handling, resend question,
// autosave and --load-config reach the editor.
#include "support/AtkViewImage.h"
#include "support/WindowDeviceRig.h"

#include "app/Autosave.h"
#include "atk/AtkNodeContext.h"
#include "atkui/AudioToolkitMainView.h"
#include "atkui/CreatePasswordDialog.h"
#include "atkui/GraphViewContext.h"

#include <QAction>
#include <QBuffer>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QtTest>

using namespace windowrig;

namespace {

constexpr int kAtk = 17;
constexpr qint32 kConfigFile = 3;
// This has to match the "gid" in reverbGraph(), which JSON can write only in decimal: 0x1001 is
// 4096 + 1 = 4097. If the two differ, reverbGroup() finds nothing and openOnReverbFile() returns
// null after its wait.
constexpr quint16 kReverbGroup = 0x1001;
constexpr quint32 kFileSizeWord = 11;
constexpr quint32 kReadFlashWord = 39;
constexpr quint32 kQueryResendWord = 4;

// Source -> reverb (its parameter group 0x1001) -> sink.
QJsonDocument reverbGraph()
{
    // In "conns" the first and third numbers are positions in the "nodes" array: [0, 0, 1, 0]
    // joins node 0 to node 1, and [1, 0, 2, 0] joins node 1 to node 2. Changing the order of the
    // nodes therefore changes the wiring too.
    return QJsonDocument::fromJson(R"({"nodes": [{"ty": 1, "pos": [10, 20]},
                                                 {"ty": 12, "pos": [100, 20], "gid": 4097, "title": "hall"},
                                                 {"ty": 2, "pos": [200, 20]}],
                                       "conns": [[0, 0, 1, 0], [1, 0, 2, 0]]})");
}

// Looks the group up afresh on each call and gives null for a null view, a mode index out of range
// or a mode without the group. Tests that load or read a configuration call it again afterwards,
// so they do not depend on the earlier objects outliving the reload.
ValueGroup* reverbGroup(AudioToolkitMainView* view, size_t mode = 0)
{
    if (!view || view->modes().size() <= mode)
        return nullptr;
    return view->modes()[mode]->registry()->findGroup(kReverbGroup);
}

// A null group passes straight through, so firstInt(reverbGroup(view)) can be tested once for both
// steps. Values of other types are skipped, and the order of values() decides which integer value
// is used.
IntValue* firstInt(ValueGroup* group)
{
    if (!group)
        return nullptr;
    for (Value* value : group->values()) {
        if (auto* v = dynamic_cast<IntValue*>(value))
            return v;
    }
    return nullptr;
}

// Another setting of the value: 0 and 1 are inside every range.
int otherThan(IntValue* value)
{
    // The result differs from the current value whatever that is, but two calls need not lead back
    // to the start: 5 becomes 0, then 1. A test that needs the earlier setting has to save it
    // first.
    return value->value() == 0 ? 1 : 0;
}

// A configuration image of the one-mode reverb graph with the reverb's first value
// set away from its default; written by an editor of its own, not connected.
QByteArray reverbImage(QByteArray* groupImage = nullptr, int* setting = nullptr)
{
    AudioToolkitMainView editor(nullptr, controller());
    // Failures return an empty array here instead of using QVERIFY, which returns without a value
    // and so suits only void functions. The caller has to notice the empty image.
    if (editor.graphContexts().empty() || !editor.graphContexts().front()->loadGraph(reverbGraph()))
        return QByteArray();
    IntValue* value = firstInt(reverbGroup(&editor));
    if (!value)
        return QByteArray();
    value->setValue(otherThan(value));
    // Both optional results are taken after setValue(), so they describe the changed value that
    // the image holds: with a default of 0, setting receives 1.
    if (groupImage)
        *groupImage = reverbGroup(&editor)->toBytes();
    if (setting)
        *setting = value->value();
    return imageOf(&editor);
}

// The search covers the whole widget tree of the window. The result is null as long as there is no
// window or the window holds no such editor.
AudioToolkitMainView* atkView(Rig& rig)
{
    return rig.window() ? rig.window()->findChild<AudioToolkitMainView*>() : nullptr;
}

// Compares the visible text exactly, so an action whose label changes is no longer found and gives
// null. menuAction() goes by object name instead, which does not depend on the label.
QAction* viewAction(AudioToolkitMainView* view, const QString& text)
{
    for (QAction* action : view->findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QAction* menuAction(MainWindow* w, const char* name)
{
    return w->findChild<QAction*>(QLatin1String(name));
}

QString logText(MainWindow* w)
{
    return w->findChild<QPlainTextEdit*>(QStringLiteral("logEdit"))->toPlainText();
}

// The simulated device files its values under the pair of mode number and group id. A pair that
// was never written gives an empty array, so tests can poll this while the write is still on its
// way. The default of 0 suits the mode that comes from reverbGraph().
QByteArray deviceGroup(Rig& rig, quint32 seq = 0)
{
    return rig.device().channelState(kAtk).values.value(qMakePair(seq, quint32(kReverbGroup)));
}

// The device holds the image as its configuration file, placed in flash so that the
// tool's write chain can rewrite it.
void giveDeviceTheFile(Rig& rig, const QByteArray& image)
{
    rig.device().editState([image](devsim::DeviceState& s) {
        s.channel(kAtk).files[kConfigFile] = image;
        s.placeFileInFlash(kAtk, kConfigFile, 0x1000);
    });
}

// A window connected to a device whose file holds the reverb graph; the editor once it
// shows that graph, else null.
AudioToolkitMainView* openOnReverbFile(Rig& rig)
{
    giveDeviceTheFile(rig, reverbImage());
    if (!rig.openWindow())
        return nullptr;
    AudioToolkitMainView* view = atkView(rig);
    // The file was handed over before the window opened because the configuration is read on
    // connection. The wait, at most 5000 ms, ends as soon as the first mode has the reverb group.
    // The editor then holds the non-default setting that reverbImage() stored, which the reset
    // test relies on.
    return QTest::qWaitFor([view] { return reverbGroup(view) != nullptr; }, 5000) ? view : nullptr;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure. The QFile closes when the function returns, which flushes
    // its buffer, so the caller can have the window open the file straight away.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file. Comparing with an
    // image catches both cases only because the image itself is not empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots in the order of declaration; one whose name ends in _data only
// supplies the rows for its partner, which runs once for each row. Each test builds its own Rig,
// so windows and device state do not carry over, but the controller is shared. Answers to prompts
// are queued before the step that raises the question. Effects that cross the link are polled for
// with the QTRY macros, while plain checks are used where the result must already be there.
class TstAtkTransferWindow : public QObject
{
    Q_OBJECT

private slots:
    // If this check fails, Qt Test does not run the test functions, so they use controller()
    // without testing it again.
    void initTestCase() { QVERIFY(controller()); }
    // Runs after each test function, failed ones included. The flag sits in the shared controller,
    // so one left set would carry over into the next test's window.
    void cleanup() { controller()->setSkipDeviceConfigRead(false); }

    void standardDeviceOpensWithItsConfiguration();
    void connectingReadsTheDeviceConfigurationAndResends();
    void editReachesTheDeviceAsAGroupWrite();
    void writtenImageComesBackOnRead();
    void resetMenusGoToTheEditor();
    void fileMenuSavesAndLoadsTheEditorsConfiguration();
    void setPasswordChangesTheEditorsPassword();
    void offlineSavesTheConfigurationAndTheResendQuestionFollows();
    void declinedResendReadsTheDeviceConfiguration();
    void autosaveIsRestoredOrTheDeviceIsRead_data();
    void autosaveIsRestoredOrTheDeviceIsRead();
    void loadConfigOptionSendsTheFileInsteadOfReading();
    void damagedLoadConfigOptionIsReported();
    void writeCutDuringReadBackShowsTheFailureBox_data();
    void writeCutDuringReadBackShowsTheFailureBox();
    void damagedFileGivesTheReason_data();
    void damagedFileGivesTheReason();
    void unopenableFileGetsOneBox();
};

// The simulated device as it starts by hand: the editor shows the device's two modes.
void TstAtkTransferWindow::standardDeviceOpensWithItsConfiguration()
{
    Rig rig(QStringLiteral("atk"), kAtk);
    QVERIFY(rig.openWindow());
    AudioToolkitMainView* view = atkView(rig);
    // The configuration is still being read when openWindow() returns. The lines below index
    // modes()[1], so the wait for two modes has to come first.
    QTRY_COMPARE_WITH_TIMEOUT(view->modes().size(), size_t(2), 5000);
    QCOMPARE(view->modes()[0]->seq(), 0x1000);
    QCOMPARE(view->modes()[0]->name(), QStringLiteral("Default"));
    QCOMPARE(view->modes()[1]->name(), QStringLiteral("Voice"));
    QCOMPARE(view->graphContexts()[0]->graph()->nodes().size(), size_t(3));
    QVERIFY(view->graphContexts()[1]->graph()->nodes().empty());
    // The first mode has the number 0x1000 here, so the device files the group under that number
    // and not under the 0 that deviceGroup() assumes by default.
    QTRY_COMPARE_WITH_TIMEOUT(deviceGroup(rig, 0x1000), reverbGroup(view)->toBytes(), 5000);
    QCOMPARE(rig.window()->statusBar()->styleSheet(), QStringLiteral("color: green"));
}

void TstAtkTransferWindow::connectingReadsTheDeviceConfigurationAndResends()
{
    QByteArray group;
    const QByteArray image = reverbImage(&group);
    QVERIFY(!image.isEmpty());
    Rig rig(QStringLiteral("atk"), kAtk);
    giveDeviceTheFile(rig, image);
    QVERIFY(rig.openWindow());
    AudioToolkitMainView* view = atkView(rig);
    QVERIFY(view);

    // There is no wait here: the request for the file must have reached the device by the time
    // openWindow() returns. The parsing may still be going on, so the next line polls for it.
    QVERIFY(requestCount(rig.device(), kFileSizeWord) >= 1);
    QTRY_VERIFY_WITH_TIMEOUT(logText(rig.window()).contains(QStringLiteral("parse config successed")), 5000);
    QCOMPARE(view->modes().size(), size_t(1));
    QCOMPARE(view->graphContexts().front()->graph()->nodes().size(), size_t(3));
    QVERIFY(reverbGroup(view));
    // The expected bytes come from a separate editor, so the whole group, not just the changed
    // value, has to survive the image, the transfer and the parse.
    QCOMPARE(reverbGroup(view)->toBytes(), group);
    // The values read are sent back in one burst, so the device holds what the tool shows.
    QTRY_COMPARE_WITH_TIMEOUT(deviceGroup(rig), group, 5000);
    QVERIFY(view->isEnabled());
}

void TstAtkTransferWindow::editReachesTheDeviceAsAGroupWrite()
{
    Rig rig(QStringLiteral("atk"), kAtk);
    AudioToolkitMainView* view = openOnReverbFile(rig);
    QVERIFY(view);
    // The burst that follows the connection has to arrive before the edit. Otherwise the burst
    // itself could carry the edited value, and the test would pass without a group write for the
    // edit.
    QTRY_VERIFY_WITH_TIMEOUT(!deviceGroup(rig).isEmpty(), 5000);

    IntValue* value = firstInt(reverbGroup(view));
    QVERIFY(value);
    value->setValue(otherThan(value));
    const QByteArray edited = reverbGroup(view)->toBytes();
    QTRY_COMPARE_WITH_TIMEOUT(deviceGroup(rig), edited, 5000);
}

void TstAtkTransferWindow::writtenImageComesBackOnRead()
{
    Rig rig(QStringLiteral("atk"), kAtk);
    AudioToolkitMainView* view = openOnReverbFile(rig);
    QVERIFY(view);

    IntValue* value = firstInt(reverbGroup(view));
    value->setValue(otherThan(value));
    const int written = value->value();
    const QByteArray image = imageOf(view);
    QVERIFY(!image.isEmpty());
    // Makes sure that the edit changed the image. If it were equal to the stored file, the
    // comparison after the write would hold even if nothing had been written.
    QVERIFY(image != rig.device().channelState(kAtk).files.value(kConfigFile));

    QAction* write = viewAction(view, QStringLiteral("Write to Device"));
    QVERIFY(write);
    write->trigger();
    // The action has to be disabled as soon as trigger() returns, before the event loop runs
    // again, so that a second write cannot be started during the first. It must be enabled again
    // once the finished box has been shown.
    QVERIFY(!write->isEnabled());
    QTRY_VERIFY2_WITH_TIMEOUT(asked(rig.prompt(), QStringLiteral("ok"), QStringLiteral("write to device finished")),
                              askList(rig.prompt()), 15000);
    QVERIFY(write->isEnabled());
    QCOMPARE(rig.device().channelState(kAtk).files.value(kConfigFile), image);

    // Changed in the tool only; the read brings back what the device stores.
    value = firstInt(reverbGroup(view));
    value->setValue(otherThan(value));
    QVERIFY(value->value() != written);
    // Connecting has already logged this message, so a plain contains() would be true at once.
    // Counting first makes the wait end only at a new parse: with one earlier message, parsed is 1
    // and the loop waits for 2.
    const int parsed = logText(rig.window()).count(QStringLiteral("parse config successed"));
    QAction* read = viewAction(view, QStringLiteral("Read from Device"));
    QVERIFY(read);
    read->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(logText(rig.window()).count(QStringLiteral("parse config successed")) > parsed, 10000);
    QVERIFY(firstInt(reverbGroup(view)));
    QCOMPARE(firstInt(reverbGroup(view))->value(), written);
    QCOMPARE(imageOf(view), image);
}

void TstAtkTransferWindow::resetMenusGoToTheEditor()
{
    Rig rig(QStringLiteral("atk"), kAtk);
    AudioToolkitMainView* view = openOnReverbFile(rig);
    QVERIFY(view);
    IntValue* value = firstInt(reverbGroup(view));
    QVERIFY(value->value() != value->defaultValue());

    // The value starts away from its default, so the first pass leaves it alone. The first reset
    // puts it at the default, and the second pass moves it away again, so each menu action has
    // something to reset.
    for (const char* name : {"actionReset", "actionReset_All_Mode"}) {
        if (value->value() == value->defaultValue())
            value->setValue(otherThan(value));
        // The changed value has to be on the device before the reset. In the second pass the
        // device still holds the defaults of the first, so without this wait the final comparison
        // could pass with nothing sent.
        QTRY_COMPARE_WITH_TIMEOUT(deviceGroup(rig), reverbGroup(view)->toBytes(), 5000);
        menuAction(rig.window(), name)->trigger();
        QCOMPARE(value->value(), value->defaultValue());
        // The defaults went to the device too.
        QTRY_COMPARE_WITH_TIMEOUT(deviceGroup(rig), reverbGroup(view)->toBytes(), 5000);
    }
}

void TstAtkTransferWindow::fileMenuSavesAndLoadsTheEditorsConfiguration()
{
    Rig rig(QStringLiteral("atk"), kAtk);
    AudioToolkitMainView* view = openOnReverbFile(rig);
    QVERIFY(view);

    // Cancelled: nothing written, nothing said.
    const int asks = rig.prompt().asks().size();
    rig.prompt().answerCancel();
    menuAction(rig.window(), "actionSave_Effect_File")->trigger();
    // The one additional entry is the file dialog itself; a message box after the cancel would
    // make it two.
    QCOMPARE(rig.prompt().asks().size(), asks + 1);
    QCOMPARE(rig.prompt().asks().last().kind, Prompt::Kind::SaveFile);

    const QString path = rig.dirPath(QStringLiteral("atk_saved.bin"));
    rig.prompt().answerPath(path);
    menuAction(rig.window(), "actionSave_Effect_File")->trigger();
    const QByteArray saved = readFile(path);
    // The saved file holds the bare image, unlike the autosave file, which has eight bytes in
    // front of it.
    QCOMPARE(saved, imageOf(view));

    IntValue* value = firstInt(reverbGroup(view));
    const int before = value->value();
    value->setValue(otherThan(value));
    rig.prompt().answerPath(path);
    menuAction(rig.window(), "actionLoad_Effect_File")->trigger();
    QVERIFY(firstInt(reverbGroup(view)));
    QCOMPARE(firstInt(reverbGroup(view))->value(), before);
    // Loaded, then sent as one burst.
    QTRY_COMPARE_WITH_TIMEOUT(deviceGroup(rig), reverbGroup(view)->toBytes(), 5000);
}

void TstAtkTransferWindow::setPasswordChangesTheEditorsPassword()
{
    Rig rig(QStringLiteral("atk"), kAtk);
    giveDeviceTheFile(rig, reverbImage());
    QVERIFY(rig.openWindow());
    AudioToolkitMainView* view = atkView(rig);
    QVERIFY(view);
    // This stands in for the user and has to be queued before the menu action opens the dialog.
    // Filling each line edit with the same text makes the entries agree whatever their order. The
    // dialog's own result is returned after accept(), so a refusal by the dialog is not hidden.
    // Another kind of dialog is rejected, and the check for "password changed" then fails.
    rig.prompt().answerDialog([](QDialog* dialog) {
        auto* create = qobject_cast<CreatePasswordDialog*>(dialog);
        if (!create)
            return int(QDialog::Rejected);
        const QList<QLineEdit*> lines = create->findChildren<QLineEdit*>();
        for (QLineEdit* line : lines)
            line->setText(QStringLiteral("s3cret"));
        create->accept();
        return create->result();
    });
    menuAction(rig.window(), "actionSet_Password")->trigger();
    QVERIFY2(asked(rig.prompt(), QStringLiteral("password changed")), askList(rig.prompt()));
    // The new password must not appear in the log in plain text.
    QVERIFY(!logText(rig.window()).contains(QStringLiteral("s3cret")));
}

void TstAtkTransferWindow::offlineSavesTheConfigurationAndTheResendQuestionFollows()
{
    Rig rig(QStringLiteral("atk"), kAtk);
    AudioToolkitMainView* view = openOnReverbFile(rig);
    QVERIFY(view);
    const QByteArray image = imageOf(view);

    // No word is named, unlike in the read-back test, so the silence is not limited to one kind of
    // request. The image was taken before this, while the editor was still connected, and both
    // saved files are compared with it.
    rig.device().injectFault(devsim::DeviceFault::make(devsim::DeviceFault::Kind::NoReply, -1));
    QTRY_VERIFY_WITH_TIMEOUT(asked(rig.prompt(), QStringLiteral("device offline"),
                                   QStringLiteral("current configuration save to file autosave.bin")),
                             8000);
    QVERIFY(!view->isEnabled());
    QCOMPARE(readFile(Autosave::offlineImageName()), image);
    const QByteArray autosave = readFile(Autosave::fileName());
    // The file is an eight-byte header followed directly by the image, so left(8) and mid(8)
    // together cover all of it.
    QCOMPARE(autosave.left(8), QByteArray::fromHex("0000000011000000"));
    QCOMPARE(autosave.mid(8), image);

    // Back: the device asks for a resend, the user agrees, every group is written.
    rig.device().editState([](devsim::DeviceState& s) { s.channel(kAtk).values.clear(); });
    // The answer is queued while the device is still silent, because the question can come as soon
    // as the faults are cleared. The device's values were emptied first, so finding the group
    // there at the end proves that it was sent again.
    rig.prompt().answerButton(QMessageBox::Yes);
    rig.device().clearFaults();
    QTRY_VERIFY2_WITH_TIMEOUT(asked(rig.prompt(), QStringLiteral("sync finished"),
                                    QStringLiteral("already resync with device")),
                              askList(rig.prompt()), 10000);
    QVERIFY(asked(rig.prompt(), rig.window()->windowTitle(),
                  QStringLiteral("Please confirm whether to synchronize the last data to the device?")));
    QVERIFY(view->isEnabled());
    // No wait is needed: the writes must have arrived by the time the "sync finished" box is
    // shown.
    QCOMPARE(deviceGroup(rig), reverbGroup(view)->toBytes());
}

void TstAtkTransferWindow::declinedResendReadsTheDeviceConfiguration()
{
    Rig rig(QStringLiteral("atk"), kAtk);
    AudioToolkitMainView* view = openOnReverbFile(rig);
    QVERIFY(view);
    IntValue* value = firstInt(reverbGroup(view));
    const int stored = value->value();
    // Changed in the tool only (the device's copy of the value is not the file).
    controller()->setSendEnabled(kAtk, false);
    value->setValue(otherThan(value));
    controller()->setSendEnabled(kAtk, true);

    // Connecting has already asked for the file, so the count is taken before the question and has
    // to grow after it.
    const int reads = requestCount(rig.device(), kFileSizeWord);
    rig.prompt().answerButton(QMessageBox::No);
    // Raises the question by emitting the model's signal directly, without taking the device
    // offline first. The "No" has to be queued before this line.
    emit rig.model()->infoAskForResend(kAtk);
    QTRY_VERIFY_WITH_TIMEOUT(requestCount(rig.device(), kFileSizeWord) > reads, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(firstInt(reverbGroup(view)) && firstInt(reverbGroup(view))->value() == stored, 5000);
    // Declining has to lead to a read alone, so the box that belongs to a resend must not have
    // appeared at any point in the test.
    QVERIFY(!asked(rig.prompt(), QStringLiteral("resyncing")));
}

void TstAtkTransferWindow::autosaveIsRestoredOrTheDeviceIsRead_data()
{
    QTest::addColumn<bool>("fits");
    QTest::newRow("image of the device's modes") << true;
    QTest::newRow("damaged image") << false;
}

void TstAtkTransferWindow::autosaveIsRestoredOrTheDeviceIsRead()
{
    QFETCH(bool, fits);
    // The two images differ in the reverb's first value, so the value shown at the end tells which
    // source was used. With a default of 0, the device's file holds 1 and the autosave holds 0.
    int deviceSetting = 0;
    const QByteArray deviceImage = reverbImage(nullptr, &deviceSetting);
    // The autosave holds the same graph with the value back at its default.
    QByteArray saved;
    {
        AudioToolkitMainView editor(nullptr, controller());
        QVERIFY(editor.graphContexts().front()->loadGraph(reverbGraph()));
        saved = imageOf(&editor);
    }
    // Only the image is cut, for example from 100 bytes to 50. Autosave::encode() wraps the
    // remainder below, so the question is still asked and the damage shows only when the image is
    // loaded.
    if (!fits)
        saved = saved.left(saved.size() / 2);

    Rig rig(QStringLiteral("atk"), kAtk);
    // The autosave, the device's file and the answer all have to be in place before openWindow(),
    // since opening the window leads to the question.
    QVERIFY(writeFile(Autosave::fileName(), Autosave::encode(kAtk, saved)));
    giveDeviceTheFile(rig, deviceImage);
    rig.prompt().answerButton(QMessageBox::Yes);
    QVERIFY(rig.openWindow());
    AudioToolkitMainView* view = atkView(rig);
    QTRY_VERIFY_WITH_TIMEOUT(reverbGroup(view), 5000);
    QVERIFY(asked(rig.prompt(), rig.window()->windowTitle(),
                  QStringLiteral("Please confirm whether to synchronize the last automatically saved data to the "
                                 "device?")));
    IntValue* value = firstInt(reverbGroup(view));
    if (fits) {
        QTRY_VERIFY(logText(rig.window()).contains(QStringLiteral("load auto save file sonark.autosave.eas ... ok")));
        QCOMPARE(value->value(), value->defaultValue());
        QTRY_COMPARE_WITH_TIMEOUT(deviceGroup(rig), reverbGroup(view)->toBytes(), 5000);
    } else {
        QTRY_VERIFY(logText(rig.window()).contains(QStringLiteral("failed to load auto save file sonark.autosave.eas")));
        QVERIFY(asked(rig.prompt(), rig.window()->windowTitle(),
                      QStringLiteral("the last automatically saved file does not match the current device")));
        // Read again from the device: its file's setting stands.
        QTRY_VERIFY_WITH_TIMEOUT(logText(rig.window()).count(QStringLiteral("parse config successed")) >= 2, 5000);
        QCOMPARE(firstInt(reverbGroup(view))->value(), deviceSetting);
    }
}

void TstAtkTransferWindow::loadConfigOptionSendsTheFileInsteadOfReading()
{
    QByteArray group;
    const QByteArray image = reverbImage(&group);
    Rig rig(QStringLiteral("atk"), kAtk);
    const QString path = rig.dirPath(QStringLiteral("start.bin"));
    QVERIFY(writeFile(path, image));
    // The path has to be set before openWindow(), because the file is loaded while the window
    // opens.
    rig.setLoadConfig(path);
    QVERIFY(rig.openWindow());
    AudioToolkitMainView* view = atkView(rig);
    // There is no wait here, as the file must be loaded by the time openWindow() returns. Only the
    // transfer to the device is polled for further down.
    QVERIFY(reverbGroup(view));
    QCOMPARE(reverbGroup(view)->toBytes(), group);
    // The device's file is not read; the file's values go to the device.
    QCOMPARE(requestCount(rig.device(), kFileSizeWord), 0);
    QTRY_COMPARE_WITH_TIMEOUT(deviceGroup(rig), group, 5000);
}

void TstAtkTransferWindow::damagedLoadConfigOptionIsReported()
{
    const QByteArray image = reverbImage();
    Rig rig(QStringLiteral("atk"), kAtk);
    const QString path = rig.dirPath(QStringLiteral("start.bin"));
    QVERIFY(writeFile(path, image.left(image.size() - 3)));
    rig.setLoadConfig(path);
    QVERIFY(rig.openWindow());
    QCOMPARE(askCount(rig.prompt(), QStringLiteral("Invalid File")), 1);
    // The fixed text, then what the check found.
    const QString text = rig.prompt().asks().last().text;
    // section() with 0, 0 gives the first line and with 1 everything after it. Only the presence
    // of a reason is tested, so its wording may change.
    QCOMPARE(text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("failed to parse config file"));
    QVERIFY2(!text.section(QLatin1Char('\n'), 1).isEmpty(), qPrintable(text));
    // The editor keeps the mode it had.
    AudioToolkitMainView* view = atkView(rig);
    // The standard device's own configuration has two modes, so a count of one also shows that it
    // has not been taken over at this point.
    QCOMPARE(view->modes().size(), size_t(1));
}

void TstAtkTransferWindow::writeCutDuringReadBackShowsTheFailureBox_data()
{
    QTest::addColumn<bool>("unplug");
    QTest::newRow("device stops answering") << false;
    QTest::newRow("link unplugged") << true;
}

void TstAtkTransferWindow::writeCutDuringReadBackShowsTheFailureBox()
{
    QFETCH(bool, unplug);
    Rig rig(QStringLiteral("atk"), kAtk);
    AudioToolkitMainView* view = openOnReverbFile(rig);
    QVERIFY(view);
    const QByteArray stored = rig.device().channelState(kAtk).files.value(kConfigFile);
    IntValue* value = firstInt(reverbGroup(view));
    value->setValue(otherThan(value));
    // The edit has to be on the device before the write starts, so that the comparison at the end
    // is about what the cut write left behind and not about an edit still on its way.
    QTRY_COMPARE_WITH_TIMEOUT(deviceGroup(rig), reverbGroup(view)->toBytes(), 5000);

    // The flash read-back of the write is cut: its answers stop, or the link goes
    // once the first read is on its way.
    rig.device().injectFault(unplug ? devsim::DeviceFault::late(300, -1).forWord(kReadFlashWord)
                                    : devsim::DeviceFault::make(devsim::DeviceFault::Kind::NoReply, -1)
                                          .forWord(kReadFlashWord));
    QAction* write = viewAction(view, QStringLiteral("Write to Device"));
    QVERIFY(write);
    write->trigger();
    QVERIFY(!write->isEnabled());
    if (unplug) {
        // The delayed answers keep the read-back unfinished when its first request is seen, so the
        // link goes in the middle of the write and not before it has begun.
        QTRY_VERIFY_WITH_TIMEOUT(requestCount(rig.device(), kReadFlashWord) >= 1, 5000);
        QVERIFY(rig.device().unplug());
    }
    // Both ways of cutting the write have to end in one failure box, so the count is compared with
    // 1 and not just tested for presence.
    QTRY_VERIFY2_WITH_TIMEOUT(askCount(rig.prompt(), QStringLiteral("failed to write to device")) == 1,
                              askList(rig.prompt()), 20000);
    QVERIFY(!asked(rig.prompt(), QStringLiteral("ok"), QStringLiteral("write to device finished")));
    // The user may try again.
    QVERIFY(write->isEnabled());
    // Nothing was erased or written: the device keeps its file and the edited value.
    QCOMPARE(rig.device().channelState(kAtk).files.value(kConfigFile), stored);
    QCOMPARE(deviceGroup(rig), reverbGroup(view)->toBytes());
    rig.device().clearFaults();
}

void TstAtkTransferWindow::damagedFileGivesTheReason_data()
{
    // "cut" is the number of bytes dropped from the end: for an image of 200 bytes, a cut of 3
    // writes the first 197.
    QTest::addColumn<int>("cut");
    QTest::newRow("last bytes missing") << 3;
    QTest::newRow("one byte missing") << 1;
}

void TstAtkTransferWindow::damagedFileGivesTheReason()
{
    QFETCH(int, cut);
    Rig rig(QStringLiteral("atk"), kAtk);
    AudioToolkitMainView* view = openOnReverbFile(rig);
    QVERIFY(view);
    const QByteArray before = imageOf(view);
    const QString path = rig.dirPath(QStringLiteral("damaged.bin"));
    const QByteArray image = reverbImage();
    QVERIFY(writeFile(path, image.left(image.size() - cut)));
    const int writes = rig.device().channelState(kAtk).writeLog.size();

    rig.prompt().answerPath(path);
    menuAction(rig.window(), "actionLoad_Effect_File")->trigger();
    QCOMPARE(askCount(rig.prompt(), QStringLiteral("failed to load file")), 1);
    const QString text = rig.prompt().asks().last().text;
    QVERIFY2(text.startsWith(QStringLiteral("failed to load file %1: ").arg(path)), qPrintable(text));
    // The image is damaged but of the right kind, so the message about a wrong kind of file must
    // not be given. The next check requires text beyond the fixed prefix, which is the reason
    // itself.
    QVERIFY2(!text.contains(QStringLiteral("ATK cannot load EQ config file")), qPrintable(text));
    QVERIFY(text.size() > QStringLiteral("failed to load file %1: ").arg(path).size());
    // Nothing changed, nothing was sent: a resend poll queued after the load reaches the
    // device behind anything the load would have queued.
    QCOMPARE(imageOf(view), before);
    const int polls = requestCount(rig.device(), kQueryResendWord);
    QTRY_VERIFY_WITH_TIMEOUT(requestCount(rig.device(), kQueryResendWord) > polls, 5000);
    QCOMPARE(rig.device().channelState(kAtk).writeLog.size(), writes);
}

void TstAtkTransferWindow::unopenableFileGetsOneBox()
{
    Rig rig(QStringLiteral("atk"), kAtk);
    AudioToolkitMainView* view = openOnReverbFile(rig);
    QVERIFY(view);
    const QByteArray before = imageOf(view);
    // Nothing in this test writes that file, so the load fails at opening, before there is any
    // content to parse.
    rig.prompt().answerPath(rig.dirPath(QStringLiteral("no-such.bin")));
    menuAction(rig.window(), "actionLoad_Effect_File")->trigger();
    // The open failure says it all; no second box guesses at the kind of file.
    QCOMPARE(askCount(rig.prompt(), QStringLiteral("failed to open file")), 1);
    QCOMPARE(askCount(rig.prompt(), QStringLiteral("failed to load file")), 0);
    QCOMPARE(imageOf(view), before);
}

// Supplies main() with an application object. The .moc include below is needed because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TstAtkTransferWindow)
#include "tst_atk_transfer_window.moc"
