// Main window device handling: the system-information line, the poll switches, the
// resend cycle and its password prompt, transfer results, offline and online.
#include "support/WindowDeviceRig.h"

#include "app/Autosave.h"
#include "app/InputPasswordDialog.h"
#include "app/SysInfoText.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace windowrig;

namespace {

// Gives null when no action has that object name, and the callers use the result unchecked.
QAction* action(MainWindow* w, const char* name)
{
    return w->findChild<QAction*>(QLatin1String(name));
}

QString sysInfoLine(MainWindow* w)
{
    return w->findChild<QLabel*>(QStringLiteral("sysInfo"))->text();
}

// Types text into the dialog's password line and accepts it.
void enterPassword(QWidget* modal, const QString& text)
{
    // The cast gives null for another kind of dialog, and the failure then prints its class name.
    // A failed check returns from this helper only, leaving the dialog unanswered.
    auto* dialog = qobject_cast<InputPasswordDialog*>(modal);
    QVERIFY2(dialog, modal->metaObject()->className());
    QLineEdit* line = dialog->findChild<QLineEdit*>();
    QVERIFY(line);
    line->setText(text);
    dialog->accept();
}

} // namespace

// Runs the main window against a simulated device. Each test that needs a window builds its own
// Rig, sets the device state, opens the window, and then either changes the device and waits for
// the poll, or emits a model signal and looks at the result at once. Results are read from the
// recorded prompts, the requests the device counted and the state of the widgets.
class TstWindowDevice : public QObject
{
    Q_OBJECT

private slots:
    // If this check fails, QtTest runs none of the tests below.
    void initTestCase() { QVERIFY(controller()); }

    void sysInfoLineReadsOnlyWhatArrived_data();
    void sysInfoLineReadsOnlyWhatArrived();
    void deviceWithoutSysInfoStopsTheQueryUntilCheckedAgain();
    void offlineDetectOffSendsNoResendQuery();
    void repeatedResendRequestsRunOneCycle();
    void resendAsksForThePasswordAndSendsItAsTyped();
    void onlineAgainEnablesTheView();
    void echoCancellationViewComesBackAfterAResend();
    void echoCancellationOfflineKeepsTheViewEnabled();
    void audioToolkitResendAsksFirst_data();
    void audioToolkitResendAsksFirst();
    void writeResultsOfTheEffectView();
    void savingDisabledPointDataFollowsTheMenu();
};

void TstWindowDevice::sysInfoLineReadsOnlyWhatArrived_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("line");
    // The reply is a row of little-endian 32-bit words: CPU count, two RAM figures in bytes, then
    // one usage per CPU. Here 00001000 reads as 0x100000, which is 1048576 bytes or 1024K, and
    // 25000000 as 37 percent. A usage of 0 is raised to 1.
    QTest::newRow("two cpus, 0 shown as 1")
        << QByteArray::fromHex("02000000" "00001000" "00004000" "25000000" "00000000")
        << "[System Usage]  RAM: 1024K/4096K  CPU0 Usage: 37%  CPU1 Usage: 1%";
    // The usage is held to the range 1 to 100, so 0xfa, which is 250, shows as 100.
    QTest::newRow("one cpu has no number, 250 shown as 100")
        << QByteArray::fromHex("01000000" "00040000" "00080000" "fa000000")
        << "[System Usage]  RAM: 1K/2K  CPU Usage: 100%";
    QTest::newRow("no cpus") << QByteArray::fromHex("00000000" "00000000" "00040000")
                             << "[System Usage]  RAM: 0K/1K";
    // The count is signed: ffffffff is -1, so no CPU is listed and the usage word that follows is
    // ignored.
    QTest::newRow("negative count") << QByteArray::fromHex("ffffffff" "00040000" "00040000" "32000000")
                                    << "[System Usage]  RAM: 1K/1K";
    // 0x7ff is 2047 bytes and gives 1K. The second figure is -1023, which division by 1024
    // truncates to 0; an arithmetic shift would give -1.
    QTest::newRow("ram figure truncates") << QByteArray::fromHex("00000000" "ff070000" "01fcffff")
                                          << "[System Usage]  RAM: 1K/0K";
    // The count claims 2147483647 CPUs but two usage words follow. The loop has to be bounded by
    // the bytes received, not by the count.
    QTest::newRow("count beyond the reply") << QByteArray::fromHex("ffffff7f" "00040000" "00040000" "05000000" "06000000")
                                            << "[System Usage]  RAM: 1K/1K  CPU0 Usage: 5%  CPU1 Usage: 6%";
    QTest::newRow("one cpu promised, none sent") << QByteArray::fromHex("01000000" "00040000" "00040000")
                                                 << "[System Usage]  RAM: 1K/1K";
    // Two of the four bytes of the second usage are there, so that CPU is left out. CPU0 keeps its
    // number because numbering follows the count of 2, not the words that arrived.
    QTest::newRow("torn last word") << QByteArray::fromHex("02000000" "00040000" "00040000" "07000000" "0800")
                                    << "[System Usage]  RAM: 1K/1K  CPU0 Usage: 7%";
    QTest::newRow("two bytes") << QByteArray("OK") << "[System Usage]";
    // Ten bytes are less than the twelve of the three header words, so no RAM figure is shown, not
    // even the complete one.
    QTest::newRow("header cut") << QByteArray::fromHex("02000000" "00040000" "0004") << "[System Usage]";
}

void TstWindowDevice::sysInfoLineReadsOnlyWhatArrived()
{
    QFETCH(QByteArray, reply);
    QTEST(formatSysInfo(reply), "line");
}

void TstWindowDevice::deviceWithoutSysInfoStopsTheQueryUntilCheckedAgain()
{
    Rig rig;
    // Set before the window opens, so that the first query already meets a device without support.
    rig.device().editState([](devsim::DeviceState& s) { s.channel(6).sysInfoSupported = false; });
    QVERIFY(rig.openWindow());
    MainWindow* w = rig.window();
    QAction* detect = action(w, "actionEnable_SysInfo_Detect");
    // Nobody clicks here: the window unchecks the menu item itself when the device can't answer.
    QTRY_VERIFY_WITH_TIMEOUT(!detect->isChecked(), 3000);
    QVERIFY(sysInfoLine(w).isEmpty());
    rig.device().clearRequests();
    QTest::qWait(1300);
    QCOMPARE(requestCount(rig.device(), 15), 0);

    // Checked again: the line is cleared and the next tick asks again.
    rig.device().editState([](devsim::DeviceState& s) { s.channel(6).sysInfoSupported = true; });
    // Puts a text on the line by calling the slot directly. Without it the line would already be
    // empty, and the check that triggering the action clears it would prove nothing.
    w->on_sysInfoUpdate(QByteArray::fromHex("00000000" "00040000" "00040000"));
    QVERIFY(!sysInfoLine(w).isEmpty());
    detect->trigger();
    QVERIFY(detect->isChecked());
    QVERIFY(sysInfoLine(w).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(requestCount(rig.device(), 15) >= 1, 2500);
    QTRY_VERIFY_WITH_TIMEOUT(sysInfoLine(w).startsWith(QLatin1String("[System Usage]  RAM: ")), 2500);
}

void TstWindowDevice::offlineDetectOffSendsNoResendQuery()
{
    Rig rig;
    QVERIFY(rig.openWindow());
    action(rig.window(), "actionEnable_Offline_Detect")->setChecked(false);
    // Cleared after the switch is off, so that polls sent while the window opened don't count.
    rig.device().clearRequests();
    rig.device().injectFault(devsim::DeviceFault::make(devsim::DeviceFault::Kind::NoReply, -1));
    QTest::qWait(2600);
    QCOMPARE(requestCount(rig.device(), 4), 0);
    // The other poll goes on while the device is silent. This shows that the zero above comes from
    // the switch and not from a stopped timer.
    QVERIFY(requestCount(rig.device(), 15) >= 2);
    QVERIFY(!asked(rig.prompt(), QStringLiteral("device offline")));
    rig.device().clearFaults();
}

void TstWindowDevice::repeatedResendRequestsRunOneCycle()
{
    Rig rig;
    QVERIFY(rig.openWindow());
    rig.device().clearRequests();
    // The device keeps asking while the first cycle runs (the poll goes on meanwhile).
    for (int i = 0; i < 3; ++i)
        emit rig.model()->infoAskForResend(6);
    // Checked without waiting: the view has to be disabled by the time the emit returns, before
    // the cycle has finished.
    QVERIFY(!rig.effectView()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(asked(rig.prompt(), QStringLiteral("sync finished")), 5000);
    // Three requests arrived, but the two that came during the running cycle add neither a message
    // nor a second request 9.
    QCOMPARE(askCount(rig.prompt(), QStringLiteral("resyncing")), 1);
    QCOMPARE(requestCount(rig.device(), 9), 1);
    QVERIFY(rig.effectView()->isEnabled());

    // Once finished, the device may ask again.
    emit rig.model()->infoAskForResend(6);
    QTRY_VERIFY_WITH_TIMEOUT(askCount(rig.prompt(), QStringLiteral("sync finished")) == 2, 5000);
    QCOMPARE(requestCount(rig.device(), 9), 2);
}

void TstWindowDevice::resendAsksForThePasswordAndSendsItAsTyped()
{
    Rig rig;
    rig.device().editState([](devsim::DeviceState& s) {
        s.channel(6).passwordRequired = true;
        s.channel(6).password = "s3cret";
    });
    {
        // The answerer has to exist before the window opens, because the password dialog comes up
        // during openWindow and is expected to be answered when it returns.
        ModalAnswerer answer([](QWidget* modal) { enterPassword(modal, QStringLiteral("s3cret")); });
        QVERIFY(rig.openWindow());
        QCOMPARE(answer.answered(), 1);
    }
    rig.device().clearRequests();
    // The request is made at the device rather than emitted by the model, so the window has to
    // learn of it through its poll. Hence the longer timeout.
    rig.device().requestResend();
    {
        ModalAnswerer answer([](QWidget* modal) { enterPassword(modal, QStringLiteral("s3cret")); });
        QTRY_VERIFY_WITH_TIMEOUT(asked(rig.prompt(), QStringLiteral("sync finished")), 8000);
        QCOMPARE(answer.answered(), 1);
    }
    // Looks for the password as plain bytes in a payload whose first word is 10 in little-endian
    // order. This fails if the text is changed on its way from the dialog to the device.
    bool sentAsTyped = false;
    for (const QByteArray& payload : rig.device().payloads())
        sentAsTyped = sentAsTyped || (payload.startsWith(QByteArray::fromHex("0a000000")) && payload.contains("s3cret"));
    QVERIFY(sentAsTyped);

    // Cancelled: the device is told the password is wrong, and a later request is heard.
    rig.device().requestResend();
    {
        ModalAnswerer answer([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        QTRY_VERIFY_WITH_TIMEOUT(answer.answered() == 1, 5000);
    }
    QTest::qWait(50);
    // Still the one message from the accepted round: a cancelled password must not end in a
    // finished sync.
    QCOMPARE(askCount(rig.prompt(), QStringLiteral("sync finished")), 1);
}

void TstWindowDevice::onlineAgainEnablesTheView()
{
    Rig rig;
    QVERIFY(rig.openWindow());
    emit rig.model()->infoDeviceOffline(6);
    QVERIFY(!rig.effectView()->isEnabled());
    // Another channel coming online must not enable this view; only the window's own channel 6
    // does.
    emit rig.model()->infoDeviceOnline(9);
    QVERIFY(!rig.effectView()->isEnabled());
    emit rig.model()->infoDeviceOnline(6);
    QVERIFY(rig.effectView()->isEnabled());
}

void TstWindowDevice::echoCancellationViewComesBackAfterAResend()
{
    // The same cycle as for the effects window, but with another work type and its own channel 8.
    Rig rig(QStringLiteral("aec"), 8);
    QVERIFY(rig.openWindow());
    QVERIFY(rig.effectView());
    rig.device().clearRequests();
    emit rig.model()->infoAskForResend(8);
    QVERIFY(!rig.effectView()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(asked(rig.prompt(), QStringLiteral("sync finished")), 5000);
    QVERIFY(rig.effectView()->isEnabled());
    QCOMPARE(requestCount(rig.device(), 9), 1);
}

// Unlike the effects view, this one stays usable when its device goes offline. The work is still
// autosaved, but no offline image is written.
void TstWindowDevice::echoCancellationOfflineKeepsTheViewEnabled()
{
    Rig rig(QStringLiteral("aec"), 8);
    QVERIFY(rig.openWindow());
    emit rig.model()->infoDeviceOffline(8);
    QCOMPARE(askCount(rig.prompt(), QStringLiteral("device offline")), 1);
    QVERIFY(rig.effectView()->isEnabled());
    QVERIFY(QFile::exists(Autosave::fileName()));
    QVERIFY(!QFile::exists(Autosave::offlineImageName()));
}

void TstWindowDevice::audioToolkitResendAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("resynced");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
    // Closing the box without choosing a button counts as No.
    QTest::newRow("closed") << int(QMessageBox::NoButton) << false;
}

void TstWindowDevice::audioToolkitResendAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, resynced);
    Rig rig;
    QVERIFY(rig.openWindow());
    // The answer is queued first, because the question is asked and answered within the emit
    // below.
    rig.prompt().answerButton(QMessageBox::StandardButton(answer));
    emit rig.model()->infoAskForResend(17);
    QVERIFY(asked(rig.prompt(), rig.window()->windowTitle(),
                  QStringLiteral("Please confirm whether to synchronize the last data to the device?")));
    QCOMPARE(asked(rig.prompt(), QStringLiteral("resyncing")), resynced);
    // Gives a started cycle time to finish. For No and for a closed box, the same wait shows that
    // none was started.
    QTest::qWait(300);
    QCOMPARE(asked(rig.prompt(), QStringLiteral("sync finished")), resynced);
    // The effect view of the window is not part of the audio-toolkit cycle.
    QVERIFY(rig.effectView()->isEnabled());
    // The cycle is over either way: the next request asks again.
    rig.prompt().answerButton(QMessageBox::No);
    emit rig.model()->infoAskForResend(17);
    // The question carries the window title, so two asks with that title mean that the second
    // request was not swallowed by a cycle still marked as running.
    QCOMPARE(askCount(rig.prompt(), rig.window()->windowTitle()), 2);
}

void TstWindowDevice::writeResultsOfTheEffectView()
{
    Rig rig;
    QVERIFY(rig.openWindow());
    AudioEffectView* view = rig.effectView();
    view->setSaveConfigButtonEnabled(false);
    // No autosave may exist yet, otherwise finding one after the write would prove nothing.
    QVERIFY(!QFile::exists(Autosave::fileName()));

    emit rig.model()->infoWriteFileFinished(18, 2);
    QVERIFY(asked(rig.prompt(), QStringLiteral("ok"), QStringLiteral("write to device finished")));
    QVERIFY(view->saveConfigButton()->isEnabled());
    QVERIFY(QFile::exists(Autosave::fileName()));

    // Both states are spoiled first, so that the failure handler has to restore visibility as well
    // as the enabled state.
    view->setSaveConfigButtonEnabled(false);
    view->setSaveConfigButtonVisible(false);
    emit rig.model()->infoWriteFileFailed(18, 2, QStringLiteral("prepare failed"));
    QVERIFY(asked(rig.prompt(), QStringLiteral("failed to write to device"), QStringLiteral("prepare failed")));
    // The proxy link writes through the flash chain: the button shows, and may be pressed again.
    QVERIFY(view->saveConfigButton()->isVisibleTo(view));
    QVERIFY(view->saveConfigButton()->isEnabled());

    // Results for a channel that is not this view's must add no box, so the number of asks is
    // compared before and after.
    const int asks = rig.prompt().asks().size();
    emit rig.model()->infoWriteFileFinished(9, 0);
    emit rig.model()->infoWriteFileFailed(9, 0, QStringLiteral("x"));
    QCOMPARE(rig.prompt().asks().size(), asks);

    // The signal gives the offset before the size, while the message names the size first.
    // Different values, 96 and 512, would reveal a swap.
    emit rig.model()->infoFailedWriteFileContent(18, 2, 96, 512);
    QVERIFY(asked(rig.prompt(), QStringLiteral("failed to write file to device"),
                  QStringLiteral("failed to write file to device, file id=2, size=512, stop at offset=96")));

    view->setClearConfigButtonEnabled(false);
    // The clear result is reported on channel 6, while the write results above came on 18. The
    // view has to react to both.
    emit rig.model()->infoClearFileFinished(6, 2);
    QVERIFY(view->clearConfigButton()->isEnabled());
}

void TstWindowDevice::savingDisabledPointDataFollowsTheMenu()
{
    Rig rig;
    QVERIFY(rig.openWindow());
    QAction* save = action(rig.window(), "actionEnable_Saving_Disabled_EQ_Point_Data");
    QVERIFY(!save->isChecked());
    // Trigger flips the checked state, so the starting state checked above decides which call
    // switches saving on.
    save->trigger();
    QVERIFY(rig.model()->saveDisabledEQPoints());
    save->trigger();
    QVERIFY(!rig.model()->saveDisabledEQPoints());
}

QTEST_MAIN(TstWindowDevice)
#include "tst_window_device.moc"
