// The "aec" work type end to end: the real main window and controller against the
// simulated device on channel 8, the call and echo-cancellation panel on its page.
#include "support/WindowDeviceRig.h"

#include "values/ComboBoxView.h"

#include <QComboBox>
#include <QGroupBox>
#include <QtTest>

using namespace windowrig;

class TstCallSettingsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(controller()); }
    void aecWindowShowsThePanelAndSendsOneValue();
};

void TstCallSettingsWindow::aecWindowShowsThePanelAndSendsOneValue()
{
    Rig rig(QStringLiteral("aec"), 8);
    QVERIFY(rig.openWindow());
    QVERIFY(rig.effectView());

    // The initial synchronisation gave the device every value of the block, one by one.
    const auto log = rig.device().channelState(8).writeLog;
    int single = 0;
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
    QVERIFY(rig.effectView()->isAncestorOf(combo));
    QVERIFY(combo->isEnabled());
    const int before = rig.device().channelState(8).writeLog.size();

    // "reduce": one single write, value id 2, value 1.
    combo->setCurrentIndex(combo->findText(QStringLiteral("reduce")));
    QTRY_COMPARE_WITH_TIMEOUT(rig.device().channelState(8).writeLog.size(), before + 1, 5000);
    QTest::qWait(300);
    const auto after = rig.device().channelState(8).writeLog;
    QCOMPARE(after.size(), before + 1);
    QCOMPARE(after.last().groupId, 0x3000u);
    QCOMPARE(after.last().modeKey, 2u);
    QCOMPARE(after.last().bytes, QByteArray::fromHex("01000000"));
}

QTEST_MAIN(TstCallSettingsWindow)
#include "tst_call_settings_window.moc"
