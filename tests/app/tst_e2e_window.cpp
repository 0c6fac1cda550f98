// The real main window, controller, command thread and proxy link against the simulated
// device: connect and initial query, the poll, a silent device going offline with the
// autosave written, the device coming back and every group rewritten, a restart that
// restores the autosave, and an offline firmware file edited with nothing sent.
#include "support/WindowDeviceRig.h"

#include "app/Autosave.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace windowrig;

class TstE2eWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(controller()); }

    void connectQueriesThenPollsOncePerSecond();
    void silentDeviceGoesOfflineWithAutosaveThenResyncsEveryGroup();
    void restartRestoresTheAutosaveOnTheDevice();
    void offlineFirmwareFileIsEditedWithNothingSent();
};

void TstE2eWindow::connectQueriesThenPollsOncePerSecond()
{
    Rig rig;
    QVERIFY(rig.openWindow());
    MainWindow* w = rig.window();

    // The initial query went out in order: version, EQ groups, modes, password, config file.
    for (quint32 word : {5u, 0x104u, 0x100u, 0x101u, 0x106u, 9u, 11u, 14u})
        QVERIFY2(requestCount(rig.device(), word) >= 1, qPrintable(QString::number(word, 16)));
    QCOMPARE(w->findChild<QTabWidget*>(QStringLiteral("tabWidget"))->currentIndex(), 1);
    QVERIFY(rig.effectView());
    QVERIFY(rig.effectView()->isEnabled());

    // Over about three seconds the poll asks two to four times for resend and system information.
    rig.device().clearRequests();
    QTest::qWait(3100);
    const int resends = requestCount(rig.device(), 4);
    const int sysInfos = requestCount(rig.device(), 15);
    QVERIFY2(resends >= 2 && resends <= 4, qPrintable(QString::number(resends)));
    QVERIFY2(sysInfos >= 2 && sysInfos <= 4, qPrintable(QString::number(sysInfos)));
    QVERIFY(w->findChild<QLabel*>(QStringLiteral("sysInfo"))->text().startsWith(QLatin1String("[System Usage]  RAM: ")));
    // A device in step: no offline report, no autosave offered or written.
    QVERIFY(!asked(rig.prompt(), QStringLiteral("device offline")));
    QVERIFY(!QFile::exists(Autosave::fileName()));
}

void TstE2eWindow::silentDeviceGoesOfflineWithAutosaveThenResyncsEveryGroup()
{
    Rig rig;
    QVERIFY(rig.openWindow());
    IntValue* value = firstIntValue(6, 0x1002);
    QVERIFY(value);
    const int edited = value->value() == 120 ? 121 : 120;

    // The device stops answering.
    rig.device().injectFault(devsim::DeviceFault::make(devsim::DeviceFault::Kind::NoReply, -1));
    QTRY_VERIFY_WITH_TIMEOUT(asked(rig.prompt(), QStringLiteral("device offline"),
                                   QStringLiteral("device offline, data may be out of sync")),
                             8000);
    QVERIFY(!rig.effectView()->isEnabled());
    QVERIFY(asked(rig.prompt(), QStringLiteral("device offline"),
                  QStringLiteral("current configuration save to file autosave.bin")));

    // The autosave holds version 0, channel 6 and the view's configuration image.
    QByteArray expectedImage;
    QString error;
    QVERIFY2(rig.effectView()->buildConfigImage(&expectedImage, &error), qPrintable(error));
    QFile autosave(Autosave::fileName());
    QVERIFY(autosave.open(QIODevice::ReadOnly));
    const QByteArray bytes = autosave.readAll();
    QCOMPARE(bytes.left(8), QByteArray::fromHex("0000000006000000"));
    QCOMPARE(bytes.mid(8), expectedImage);
    QFile bin(Autosave::offlineImageName());
    QVERIFY(bin.open(QIODevice::ReadOnly));
    QCOMPARE(bin.readAll(), expectedImage);

    // While it is away the firmware restarts and forgets every value; the user edits one.
    rig.device().editState([](devsim::DeviceState& s) { s.channel(6).values.clear(); });
    value->setValue(edited);
    const int offlineReports = askCount(rig.prompt(), QStringLiteral("device offline"));

    // Back: the window reopens, checks the password and rewrites every group.
    rig.device().clearFaults();
    QTRY_VERIFY_WITH_TIMEOUT(asked(rig.prompt(), QStringLiteral("sync finished"),
                                   QStringLiteral("already resync with device")),
                             10000);
    QVERIFY(asked(rig.prompt(), QStringLiteral("resyncing")));
    QCOMPARE(askCount(rig.prompt(), QStringLiteral("device offline")), offlineReports);
    QVERIFY(rig.effectView()->isEnabled());
    QCOMPARE(rig.window()->statusBar()->currentMessage(), QStringLiteral("synced"));

    const ImageMap tool = toolImages(6);
    QVERIFY(!tool.isEmpty());
    const ImageMap device = rig.device().channelState(6).values;
    for (auto it = tool.cbegin(); it != tool.cend(); ++it) {
        const QString where = QStringLiteral("mode %1 group 0x%2").arg(it.key().first).arg(it.key().second, 0, 16);
        QVERIFY2(device.contains(it.key()), qPrintable(where));
        QVERIFY2(device.value(it.key()) == it.value(), qPrintable(where));
    }
    QCOMPARE(value->value(), edited);
}

void TstE2eWindow::restartRestoresTheAutosaveOnTheDevice()
{
    QTemporaryDir shared;
    const QString saved = shared.filePath(QStringLiteral("saved.eas"));
    QByteArray editedImage;
    int edited = 0;
    {
        Rig first;
        QVERIFY(first.openWindow());
        IntValue* value = firstIntValue(6, 0x1002);
        QVERIFY(value);
        edited = value->value() == 130 ? 131 : 130;
        value->setValue(edited);
        editedImage = firstIntValue(6, 0x1002)->group()->toBytes();
        // The user closes the window: the autosave is written.
        first.window()->close();
        QVERIFY(QFile::exists(Autosave::fileName()));
        QVERIFY(QFile::copy(Autosave::fileName(), saved));
    }

    Rig second;
    QVERIFY(QFile::copy(saved, Autosave::fileName()));
    second.prompt().answerButton(QMessageBox::Yes);
    QVERIFY(second.openWindow());
    QTRY_VERIFY(asked(second.prompt(), second.window()->windowTitle(),
                      QStringLiteral("Please confirm whether to synchronize the last automatically saved data to the "
                                     "device?")));
    const QString ok = QStringLiteral("load auto save file sonark.autosave.eas ... ok");
    QTRY_VERIFY(second.window()->findChild<QPlainTextEdit*>(QStringLiteral("logEdit"))->toPlainText().contains(ok));
    QCOMPARE(firstIntValue(6, 0x1002)->value(), edited);
    // The device gets every value again, the restored one included, and the current mode.
    QTRY_VERIFY_WITH_TIMEOUT(second.device().channelState(6).values.value(qMakePair(0u, 0x1002u)) == editedImage,
                             5000);
    QTRY_VERIFY(!second.device().channelState(6).modeChanges.isEmpty());
    // Offered once per opening of the port.
    QTest::qWait(1200);
    QCOMPARE(askCount(second.prompt(), second.window()->windowTitle()), 1);
}

void TstE2eWindow::offlineFirmwareFileIsEditedWithNothingSent()
{
    Rig rig;
    QVERIFY(rig.openWindow());
    const QString file = rig.dirPath(QStringLiteral("effects_cfg.bin"));
    QString error;
    QVERIFY2(rig.effectView()->writeConfigFile(file, &error), qPrintable(error));

    rig.prompt().answerPath(file);
    // Tab 0 is disabled in proxy mode; the slot is what the button runs.
    rig.window()->on_btnOpenFirmwareAndOfflineEdit_clicked();
    QVERIFY2(rig.model()->closed(), askList(rig.prompt()).constData());
    QVERIFY(!rig.model()->modes(6).empty());

    rig.device().clearRequests();
    IntValue* value = firstIntValue(6, 0x1002);
    QVERIFY(value);
    const int edited = value->value() == 140 ? 141 : 140;
    value->setValue(edited);
    // A port list without the old port (the device unplugged) leaves the offline model.
    // The connection panel hears port lists only while its tab is usable.
    rig.window()->findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setTabEnabled(0, true);
    emit rig.model()->serialInfoUpdated(QStringList(), QStringList());
    QTest::qWait(1500);
    QCOMPARE(rig.device().requests().size(), 0);
    QCOMPARE(firstIntValue(6, 0x1002)->value(), edited);
    QVERIFY(!QFile::exists(Autosave::fileName()));
}

QTEST_MAIN(TstE2eWindow)
#include "tst_e2e_window.moc"
