// What a new user ran into on the effects window: the resync box that held the command
// pump, resync and save-to-device outcomes that left buttons or the view dead, and
// damaged files given on the command line.
#include "support/WindowDeviceRig.h"

#include <QFile>
#include <QIODevice>
#include <QPushButton>
#include <QtTest>

using namespace windowrig;

namespace {

constexpr quint32 kGroupWord = 0x1001; // a group of both modes of the standard effects channel
constexpr quint32 kPrepareWord = 34;

const QString kEffDesc = QStringLiteral(":/res/effconfigs/eff_0600.json");

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QPushButton* resyncButton(AudioEffectView* view)
{
    return view ? view->resyncButton() : nullptr;
}

// A window with no device, in a working directory of its own.
struct OfflineWindow
{
    explicit OfflineWindow(const QString& loadConfig = QString(), const QString& loadUi = QString())
    {
        controller()->closeContext();
        controller()->resetChannel(6);
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        window = std::make_unique<MainWindow>(QStringLiteral("eff"), QString(), QString(), QString(), QString(),
                                              QString(), loadConfig, loadUi, QString(), false);
    }
    ~OfflineWindow()
    {
        window.reset();
        QDir::setCurrent(previous);
    }
    AudioEffectView* view() const { return window->findChild<AudioEffectView*>(); }

    QTemporaryDir dir;
    QString previous;
    ScriptedPrompt prompt;
    std::unique_ptr<MainWindow> window;
};

} // namespace

class TstRobustWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(controller());
        controller()->setCurrentChannel(6);
    }

    void resyncBoxLetsTheWritesGoAndClosesItself();
    void offlineResyncSaysSoAndKeepsTheView();
    void saveConfigEndsOnEveryOutcome_data();
    void saveConfigEndsOnEveryOutcome();
    void slowWriteCanBeCutByUnplugging();
    void damagedStartupFilesGetTheMenuBox_data();
    void damagedStartupFilesGetTheMenuBox();
};

void TstRobustWindow::resyncBoxLetsTheWritesGoAndClosesItself()
{
    Rig rig;
    QVERIFY(rig.openWindow());
    // Slow group writes, so that the resync is seen running while its box is up.
    rig.device().injectFault(devsim::DeviceFault::late(150, 2).forWord(kGroupWord));
    rig.device().clearRequests();
    emit rig.model()->infoAskForResend(6);
    QTRY_VERIFY_WITH_TIMEOUT(rig.prompt().openNotices() == 1, 5000);
    QVERIFY(asked(rig.prompt(), QStringLiteral("resyncing"),
                  QStringLiteral("resyncing with device, editing is disabled, please wait until finished")));
    // Nobody closes the box: the writes reach the device while it is shown ...
    QTRY_VERIFY_WITH_TIMEOUT(requestCount(rig.device(), kGroupWord) >= 1, 5000);
    QCOMPARE(rig.prompt().openNotices(), 1);
    // ... and the end of the resync closes it.
    QTRY_VERIFY_WITH_TIMEOUT(asked(rig.prompt(), QStringLiteral("sync finished")), 8000);
    QTRY_COMPARE(rig.prompt().openNotices(), 0);
    QCOMPARE(requestCount(rig.device(), kGroupWord), 2);
    QVERIFY(rig.effectView()->isEnabled());
}

void TstRobustWindow::offlineResyncSaysSoAndKeepsTheView()
{
    OfflineWindow w;
    QVERIFY(w.window->loadOfflineUiSettings(kEffDesc, false));
    AudioEffectView* view = w.view();
    QVERIFY(view);
    QVERIFY(view->isEnabled());
    const int asks = w.prompt.asks().size();
    resyncButton(view)->click();
    QCOMPARE(w.prompt.asks().size(), asks + 1);
    QCOMPARE(w.prompt.asks().last().title, QStringLiteral("Resync All Mode With Device"));
    QCOMPARE(w.prompt.asks().last().text, QStringLiteral("no device connected, nothing to resync"));
    QVERIFY(view->isEnabled());
    QVERIFY(resyncButton(view)->isEnabled());
    QVERIFY(!controller()->modes(6).empty());
}

void TstRobustWindow::saveConfigEndsOnEveryOutcome_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("message"); // empty: the write finished
    const QString prepare =
        QStringLiteral("failed to write file id=2 (prepare 1). check if the config file exists in the device");
    QTest::newRow("device has no config file") << "absent" << prepare;
    QTest::newRow("device says unknown command") << "er" << prepare;
    QTest::newRow("device does not answer") << "silent" << prepare;
    QTest::newRow("file in flash: written") << "placed" << QString();
    QTest::newRow("the device's own file: written") << "as-shipped" << QString();
}

void TstRobustWindow::saveConfigEndsOnEveryOutcome()
{
    QFETCH(QString, outcome);
    QFETCH(QString, message);
    Rig rig;
    QVERIFY(rig.openWindow());
    // The device's own configuration file was read and taken at the connection.
    QVERIFY2(!asked(rig.prompt(), QStringLiteral("invalid config file")), askList(rig.prompt()));
    AudioEffectView* view = rig.effectView();
    QVERIFY(view->saveConfigButton()->isVisibleTo(view));
    if (outcome == QLatin1String("absent"))
        rig.device().editState([](devsim::DeviceState& s) {
            s.channel(6).files.remove(2);
            s.flash().placements.remove(2);
        });
    if (outcome == QLatin1String("er"))
        rig.device().injectFault(devsim::DeviceFault::make(devsim::DeviceFault::Kind::AnswerEr).forWord(kPrepareWord));
    if (outcome == QLatin1String("silent"))
        rig.device().injectFault(devsim::DeviceFault::make(devsim::DeviceFault::Kind::NoReply, 3).forWord(kPrepareWord));
    if (outcome == QLatin1String("placed")) {
        std::unique_ptr<QIODevice> image(view->buildConfigFile());
        QVERIFY(image);
        const int size = int(image->size());
        rig.device().editState([size](devsim::DeviceState& s) {
            s.channel(6).files[2] = QByteArray(size, '\0');
            s.placeFileInFlash(6, 2, 0x1100);
        });
    }
    view->saveConfigButton()->click();
    QVERIFY(!view->saveConfigButton()->isEnabled());
    if (message.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(asked(rig.prompt(), QStringLiteral("ok"), QStringLiteral("write to device finished")),
                                 10000);
    } else {
        QTRY_VERIFY2_WITH_TIMEOUT(asked(rig.prompt(), QStringLiteral("failed to write to device"), message),
                                  askList(rig.prompt()), 10000);
        QVERIFY(!asked(rig.prompt(), QStringLiteral("ok")));
    }
    QVERIFY(view->saveConfigButton()->isEnabled());
    QVERIFY(!asked(rig.prompt(), QStringLiteral("unknown command")));
    rig.device().clearFaults();
}

void TstRobustWindow::slowWriteCanBeCutByUnplugging()
{
    Rig rig;
    QVERIFY(rig.openWindow());
    AudioEffectView* view = rig.effectView();
    // Below the shortened reply wait of these tests (400 ms), as the profile is below the real one.
    rig.device().editState([](devsim::DeviceState& s) { s.setSlowWrites(300); });
    rig.device().clearRequests();
    view->saveConfigButton()->click();
    QVERIFY(!view->saveConfigButton()->isEnabled());
    // The write is under way (the sector was erased or is being written) when the cable goes.
    const auto writing = [&rig] {
        for (const devsim::RecordedRequest& r : rig.device().requests()) {
            if (r.payload.size() >= 4 && (quint8(r.payload.at(0)) == 36 || quint8(r.payload.at(0)) == 37))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(writing(), 10000);
    QVERIFY(rig.device().unplug());
    QTRY_VERIFY2_WITH_TIMEOUT(asked(rig.prompt(), QStringLiteral("failed to write to device")), askList(rig.prompt()),
                              15000);
    QVERIFY(!asked(rig.prompt(), QStringLiteral("ok"), QStringLiteral("write to device finished")));
}

void TstRobustWindow::damagedStartupFilesGetTheMenuBox_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // Passes the first look (a firmware image starts with 2) but not the walk.
    QTest::newRow("--load-config, damaged image")
        << "config" << QByteArray::fromHex("02ffffffffffffff0000") << "Invalid File" << "failed to parse config file";
    QTest::newRow("--load-config, not an image")
        << "config" << QByteArray("hello world") << "Wrong File" << "File Format Error";
    QTest::newRow("--load-ui, damaged JSON")
        << "ui" << QByteArray("{\"ver\":1,\"channel\":6,") << "Invalid File" << QString();
    QTest::newRow("--load-ui, wrong channel")
        << "ui" << QByteArray("{\"ver\":1,\"channel\":5,\"data\":{}}") << "Invalid File"
        << "Channel Mismatch, Config ch=5, Current ch=6";
}

void TstRobustWindow::damagedStartupFilesGetTheMenuBox()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, content);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("damaged"));
    QVERIFY(writeFile(path, content));
    const bool config = option == QLatin1String("config");
    OfflineWindow w(config ? path : QString(), config ? QString() : path);
    QCOMPARE(w.prompt.asks().size(), 1);
    QCOMPARE(w.prompt.asks().at(0).kind, Prompt::Kind::Warning);
    QCOMPARE(w.prompt.asks().at(0).title, title);
    // The firmware box names the reason on a line of its own after the fixed text.
    if (!text.isEmpty())
        QCOMPARE(w.prompt.asks().at(0).text.section(QLatin1Char('\n'), 0, 0), text);
    if (text == QLatin1String("failed to parse config file"))
        QVERIFY(!w.prompt.asks().at(0).text.section(QLatin1Char('\n'), 1).isEmpty());
    // Nothing was loaded: the window stays on the connection tab with no model.
    QVERIFY(controller()->modes(6).empty());
}

QTEST_MAIN(TstRobustWindow)
#include "tst_robust_window.moc"
