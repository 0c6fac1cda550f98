// The multi-channel form: its tabs and buttons, the controller's notices it follows,
// and the "eq,mic" work type against the simulated device: both channels started from
// their buttons, the EQ channel restarted while its pages are shown (run under the
// address sanitizer), each view deaf to the other channel, and edits of the EQ view sent.
#include "support/WindowDeviceRig.h"

#include "app/MultiChannelForm.h"
#include "record/MicSpkView.h"

#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

using namespace windowrig;

namespace {

constexpr int kMulti = 0x0FFFEEEE;

QPushButton* button(QWidget* form, const char* name)
{
    return form->findChild<QPushButton*>(QLatin1String(name));
}

bool waitForSync(int channel, const std::function<void()>& start, int timeoutMs = 15000)
{
    QSignalSpy spy(controller(), &GlobalModel::infoInitialSyncFinished);
    start();
    QElapsedTimer timer;
    timer.start();
    auto seen = [&] {
        for (const QList<QVariant>& args : spy) {
            if (args.value(0).toInt() == channel)
                return true;
        }
        return false;
    };
    while (!seen() && timer.elapsed() < timeoutMs)
        QTest::qWait(20);
    QTest::qWait(50);
    return seen();
}

} // namespace

class TstMultiChannel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(controller()); }

    void formHasItsTabsAndButtons();
    void initialSyncShowsTheChannelsTab_data();
    void initialSyncShowsTheChannelsTab();
    void fileNoticesReachTheEqView();
    void commaTypeBuildsTheForm_data();
    void commaTypeBuildsTheForm();
    void bothChannelsStartAgainstTheDevice();
};

void TstMultiChannel::formHasItsTabsAndButtons()
{
    MultiChannelForm form(nullptr, controller());
    QCOMPARE(form.objectName(), QStringLiteral("MultiChannelForm"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(form.size(), QSize(400, 300));
    QTabWidget* tabs = form.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Channels"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("EQ"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Mic Spk"));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->widget(1), static_cast<QWidget*>(form.eqView()));
    QCOMPARE(tabs->widget(2), static_cast<QWidget*>(form.micSpkView()));
    QCOMPARE(form.eqView()->channel(), 5);
    QCOMPARE(button(&form, "btnStartEQChannel")->text(), QStringLiteral("Start EQ"));
    QCOMPARE(button(&form, "btnStartMicSpkChannel")->text(), QStringLiteral("Start Mic Spk Channel"));
    QCOMPARE(form.tabForChannel(5), 1);
    QCOMPARE(form.tabForChannel(32), 2);
    QCOMPARE(form.tabForChannel(6), -1);
}

void TstMultiChannel::initialSyncShowsTheChannelsTab_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("tab");
    QTest::newRow("EQ channel") << 5 << 1;
    QTest::newRow("mic channel") << 32 << 2;
    QTest::newRow("effect channel: no tab") << 6 << 0;
    QTest::newRow("the marker itself: no tab") << kMulti << 0;
}

void TstMultiChannel::initialSyncShowsTheChannelsTab()
{
    QFETCH(int, channel);
    MultiChannelForm form(nullptr, controller());
    const bool eqEnabled = form.eqView()->isEnabled();
    emit controller()->infoInitialSyncFinished(channel);
    QTEST(form.tabWidget()->currentIndex(), "tab");
    // The EQ view follows its own channel only.
    if (channel != 5)
        QCOMPARE(form.eqView()->isEnabled(), eqEnabled);
}

void TstMultiChannel::fileNoticesReachTheEqView()
{
    ScriptedPrompt prompt;
    MultiChannelForm form(nullptr, controller());
    AudioEffectView* view = form.eqView();
    view->setSaveConfigButtonEnabled(false);
    view->setClearConfigButtonEnabled(false);

    emit controller()->infoWriteFileFinished(18, 3);
    QVERIFY2(asked(prompt, QStringLiteral("ok"), QStringLiteral("write to device finished")), askList(prompt));
    QVERIFY(view->saveConfigButton()->isEnabled());

    // A failed write shows the controller's message; the button shows on buffered links only.
    view->setSaveConfigButtonEnabled(false);
    controller()->setBluetoothSerial(false);
    emit controller()->infoWriteFileFailed(5, 3, QStringLiteral("flash busy"));
    QVERIFY2(asked(prompt, QStringLiteral("failed to write to device"), QStringLiteral("flash busy")),
             askList(prompt));
    QVERIFY(view->saveConfigButton()->isHidden());
    QVERIFY(!view->saveConfigButton()->isEnabled());
    controller()->setBluetoothSerial(true);
    emit controller()->infoWriteFileFailed(5, 3, QStringLiteral("flash busy"));
    QVERIFY(!view->saveConfigButton()->isHidden());
    controller()->setBluetoothSerial(false);

    emit controller()->infoClearFileFinished(5, 3);
    QVERIFY(view->clearConfigButton()->isEnabled());
}

void TstMultiChannel::commaTypeBuildsTheForm_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("eq,mic") << "eq,mic";
    QTest::newRow("leading comma") << ",x";
    QTest::newRow("comma only") << ",";
}

void TstMultiChannel::commaTypeBuildsTheForm()
{
    QFETCH(QString, type);
    MainWindow w(type, QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                 false, nullptr);
    QCOMPARE(w.startupOutcome(), MainWindow::StartupOutcome::Ready);
    QCOMPARE(w.channel(), kMulti);
    QCOMPARE(controller()->currentChannel(), kMulti);
    QTabWidget* tabs = w.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Multi Channels"));
    QVERIFY(w.findChild<QWidget*>(QStringLiteral("tabType"))->findChild<MultiChannelForm*>());
    QVERIFY(!w.findChild<QWidget*>(QStringLiteral("boxOfflineConfig"))->isVisibleTo(&w));
    QVERIFY(!w.findChild<QWidget*>(QStringLiteral("radioSync"))->isVisibleTo(&w));
}

void TstMultiChannel::bothChannelsStartAgainstTheDevice()
{
    Rig rig(QStringLiteral("eq,mic"), kMulti);
    QVERIFY(rig.openWindow());
    auto* form = rig.window()->findChild<MultiChannelForm*>();
    QVERIFY(form);
    AudioEffectView* eq = form->eqView();
    // Every channel the form's panels send on may send.
    QVERIFY(controller()->sendingAllowed(5));
    QVERIFY(controller()->sendingAllowed(6));

    // The mic channel first: its tab shows, the EQ view stays as it was.
    const bool eqEnabledBefore = eq->isEnabled();
    QVERIFY(waitForSync(32, [&] { QTest::mouseClick(button(form, "btnStartMicSpkChannel"), Qt::LeftButton); }));
    QCOMPARE(form->tabWidget()->currentIndex(), 2);
    QCOMPARE(eq->isEnabled(), eqEnabledBefore);

    QVERIFY(waitForSync(5, [&] { QTest::mouseClick(button(form, "btnStartEQChannel"), Qt::LeftButton); }));
    QCOMPARE(form->tabWidget()->currentIndex(), 1);
    QVERIFY(eq->isEnabled());
    QVERIFY(eq->pageCount() > 0);
    QVERIFY(!controller()->modes(5).empty());

    // A group of the EQ view sent as its panels send it reaches the device on channel 5.
    const int writesBefore = rig.device().channelState(5).writeLog.size();
    ValueGroup* group = controller()->modes(5).front()->registry()->groups().front().get();
    controller()->sendValue(5, group);
    QTRY_VERIFY_WITH_TIMEOUT(rig.device().channelState(5).writeLog.size() > writesBefore, 5000);
    QCOMPARE(rig.device().channelState(5).writeLog.last().groupId, quint32(group->id()));

    // Start EQ again while its pages are up: the controller drops the channel's modes,
    // the shown pages stay usable until the new ones replace them.
    // A group of the shown mode, as its panel holds it: reached after the reset, it must
    // still be alive (the address sanitizer reports it otherwise).
    ValueGroup* shownGroup = controller()->modes(5).front()->registry()->groups().front().get();
    QVERIFY(waitForSync(5, [&] {
        QTest::mouseClick(button(form, "btnStartEQChannel"), Qt::LeftButton);
        QVERIFY(controller()->modes(5).empty() || controller()->modes(5).front()->registry()->groups().front().get() != shownGroup);
        shownGroup->fromBytes(QByteArray(shownGroup->toBytes()));
        eq->page(0)->grab();
    }));
    QVERIFY(eq->isEnabled());
    QVERIFY(eq->pageCount() > 0);

    // The mic channel's second start leaves the EQ view as it is.
    QVERIFY(waitForSync(32, [&] { QTest::mouseClick(button(form, "btnStartMicSpkChannel"), Qt::LeftButton); }));
    QCOMPARE(form->tabWidget()->currentIndex(), 2);
    QVERIFY(eq->isEnabled());
}

QTEST_MAIN(TstMultiChannel)
#include "tst_multichannel.moc"
