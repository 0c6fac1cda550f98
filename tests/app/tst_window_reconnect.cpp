// The effects window on the serial links, driven through the connection panel: Open on
// a port that is already connected (the autosave question comes before any value is
// written), the device unplugged (the user is told where the values are, and they can
// still be exported), and Open on a port with nothing behind it after a connection.
#include "support/WindowDeviceRig.h"

#include "support/FileSizeLimit.h"

#include "app/Autosave.h"
#include "platform/DeviceChangeWatcher.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QtTest>

using namespace windowrig;

namespace {

const QString kRestoreQuestion =
    QStringLiteral("Please confirm whether to synchronize the last automatically saved data to the device?");

// Scripted answers, and a look at what the device or the disk holds when a box opens.
class WatchingPrompt : public ScriptedPrompt
{
public:
    std::function<void(const QString& title, const QString& text)> atAsk;

protected:
    QMessageBox::StandardButton showMessage(Kind kind, QWidget* parent, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) override
    {
        if (atAsk)
            atAsk(title, text);
        return ScriptedPrompt::showMessage(kind, parent, title, text, buttons, defaultButton);
    }
};

// The effects window with its connection panel and the port watcher, in a working
// directory of its own, against simulated devices on pseudo-terminals.
class PanelRig
{
public:
    explicit PanelRig(devsim::Transport transport = devsim::Transport::Sync) : m_device(transport)
    {
        controller()->closeContext();
        controller()->setCurrentChannel(6);
        // A window of an earlier test may have left the controller on the proxy link.
        controller()->setProxyMode(false);
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    ~PanelRig()
    {
        controller()->closeContext();
        m_window.reset();
        QTest::qWait(20);
        m_device.stop();
        if (m_silent)
            m_silent->stop();
        QDir::setCurrent(m_previousDir);
    }

    // Starts the device (and, when asked, a second link where nothing answers), lists
    // them as ports and builds the window.
    bool start(bool withSilentPort = false)
    {
        // A device without a configuration file: the first synchronisation writes the
        // tool's values to it, which is the flow these cases are about.
        m_device.editState([](devsim::DeviceState& s) { s.channel(6).files.remove(2); });
        if (!m_device.start())
            return false;
        QString ports = m_device.stablePortPath();
        if (withSilentPort) {
            m_silent = std::make_unique<devsim::SimulatedDevice>(devsim::Transport::Sync);
            if (!m_silent->start())
                return false;
            m_silent->injectFault(devsim::DeviceFault::make(devsim::DeviceFault::Kind::NoReply, -1));
            ports += QLatin1Char(':') + m_silent->stablePortPath();
        }
        m_extra = std::make_unique<ExtraPorts>(ports);
        m_window = std::make_unique<MainWindow>(QStringLiteral("eff"), QString(), QString(), QString(), QString(),
                                                QString(), QString(), QString(), QString(), false);
        m_window->show();
        // The watcher looks where the listed ports live: made once they are set.
        m_watcher = std::make_unique<DeviceChangeWatcher>();
        QObject::connect(m_watcher.get(), &DeviceChangeWatcher::serialDevicesChanged, controller(),
                         &GlobalModel::startUpdateSerialInfo);
        controller()->startUpdateSerialInfo();
        return true;
    }

    // Chooses the port in the panel (with the link of the device) and presses Open.
    bool pressOpen(const QString& port)
    {
        QComboBox* box = portBox();
        QElapsedTimer timer;
        timer.start();
        while (!portNames(box).contains(port) && timer.elapsed() < 5000)
            QTest::qWait(20);
        if (!portNames(box).contains(port))
            return false;
        box->setCurrentIndex(portNames(box).indexOf(port));
        const bool bluetooth =
            m_device.transport() == devsim::Transport::Bluetooth && port == m_device.stablePortPath();
        m_window->findChild<QRadioButton*>(bluetooth ? QStringLiteral("radioBluetooth") : QStringLiteral("radioSync"))
            ->setChecked(true);
        m_window->findChild<QPushButton*>(QStringLiteral("openButton"))->click();
        return true;
    }

    // Open on the device's port, and wait for the initial synchronisation.
    bool connect()
    {
        if (!pressOpen(m_device.stablePortPath()))
            return false;
        QLabel* message = panelMessage();
        QElapsedTimer timer;
        timer.start();
        while (message->text() != QLatin1String("Initialization Finished") && timer.elapsed() < 20000)
            QTest::qWait(20);
        // Let the window's own reactions to the synchronisation run.
        QTest::qWait(50);
        return message->text() == QLatin1String("Initialization Finished");
    }

    devsim::SimulatedDevice& device() { return m_device; }
    devsim::SimulatedDevice& silent() { return *m_silent; }
    WatchingPrompt& prompt() { return m_prompt; }
    MainWindow* window() { return m_window.get(); }
    AudioEffectView* view() { return m_window->findChild<AudioEffectView*>(); }
    QComboBox* portBox() { return m_window->findChild<QComboBox*>(QStringLiteral("portBox")); }
    QLabel* panelMessage() { return m_window->findChild<QLabel*>(QStringLiteral("labelMsg")); }
    QString log() { return m_window->findChild<QPlainTextEdit*>(QStringLiteral("logEdit"))->toPlainText(); }
    QString dirPath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
    devsim::SimulatedDevice m_device;
    std::unique_ptr<devsim::SimulatedDevice> m_silent;
    std::unique_ptr<ExtraPorts> m_extra;
    WatchingPrompt m_prompt;
    std::unique_ptr<DeviceChangeWatcher> m_watcher;
    std::unique_ptr<MainWindow> m_window;
};

// The user's edit of a group of the first mode: a value moved off whatever it holds.
struct Edit
{
    IntValue* value = nullptr;
    int edited = 0;
    QByteArray image;
};

Edit editFirstValue(int groupId)
{
    Edit e;
    e.value = firstIntValue(6, groupId);
    if (!e.value)
        return e;
    e.edited = e.value->value() == 150 ? 151 : 150;
    e.value->setValue(e.edited);
    e.image = e.value->group()->toBytes();
    return e;
}

QString where(const QPair<quint32, quint32>& key)
{
    return QStringLiteral("mode %1 group 0x%2").arg(key.first).arg(key.second, 0, 16);
}

// The groups written since the index'th entry of the device's write log, in order.
QStringList writeKeys(const devsim::ChannelState& state, int index)
{
    QStringList keys;
    for (int i = index; i < state.writeLog.size(); ++i)
        keys << where(qMakePair(state.writeLog[i].modeKey, state.writeLog[i].groupId));
    return keys;
}

constexpr int kGroup = 0x1002;

} // namespace

class TstWindowReconnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(controller()); }

    void openOnTheConnectedPortAsksBeforeWritingOnce_data();
    void openOnTheConnectedPortAsksBeforeWritingOnce();
    void unplugSaysWhereTheValuesAreAndExportStillWritesThem_data();
    void unplugSaysWhereTheValuesAreAndExportStillWritesThem();
    void exportWithNothingEverShownSaysWhy();
    void autosaveNotTakenStillGetsTheValuesOnce_data();
    void autosaveNotTakenStillGetsTheValuesOnce();
    void offlineSavesEverythingBeforeTheFirstBox();
    void openOnASilentPortAfterAConnectionStartsAfresh();
    void unwritableAutosaveIsShownAndKeepsTheOldFile();
    void closingWithAnUnwritableAutosaveSaysSo();
};

void TstWindowReconnect::openOnTheConnectedPortAsksBeforeWritingOnce_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes: the autosave's values") << int(QMessageBox::Yes);
    QTest::newRow("no: the synchronised values") << int(QMessageBox::No);
}

void TstWindowReconnect::openOnTheConnectedPortAsksBeforeWritingOnce()
{
    QFETCH(int, answer);
    PanelRig rig;
    QVERIFY(rig.start());
    QVERIFY(rig.connect());
    // No autosave yet: the first synchronisation gave the device the tool's values
    // without asking.
    QVERIFY2(!asked(rig.prompt(), rig.window()->windowTitle(), kRestoreQuestion), askList(rig.prompt()).constData());
    const ImageMap synced = toolImages(6);
    QVERIFY(!synced.isEmpty());
    QTRY_VERIFY(rig.device().channelState(6).values == synced);
    const QStringList initialWrites = writeKeys(rig.device().channelState(6), 0);
    QVERIFY(!initialWrites.isEmpty());

    // The user edits a value: it goes to the device at once.
    const Edit edit = editFirstValue(kGroup);
    QVERIFY(edit.value);
    const auto key = qMakePair(0u, quint32(kGroup));
    QVERIFY(edit.image != synced.value(key));
    QTRY_COMPARE(rig.device().channelState(6).values.value(key), edit.image);
    const ImageMap userValues = toolImages(6);

    // Open again on the same port; at the question the device still holds every value
    // of the user's, and nothing was written since the Open.
    const int writesBeforeOpen = rig.device().channelState(6).writeLog.size();
    bool questionSeen = false;
    ImageMap atQuestion;
    int writesAtQuestion = -1;
    rig.prompt().atAsk = [&](const QString&, const QString& text) {
        if (text != kRestoreQuestion)
            return;
        questionSeen = true;
        atQuestion = rig.device().channelState(6).values;
        writesAtQuestion = rig.device().channelState(6).writeLog.size();
    };
    rig.prompt().answerButton(QMessageBox::StandardButton(answer));
    QVERIFY(rig.pressOpen(rig.device().stablePortPath()));
    QTRY_VERIFY_WITH_TIMEOUT(questionSeen, 20000);
    QCOMPARE(writesAtQuestion, writesBeforeOpen);
    for (auto it = userValues.cbegin(); it != userValues.cend(); ++it)
        QVERIFY2(atQuestion.value(it.key()) == it.value(), qPrintable(where(it.key())));

    // After the answer every group is written once: the autosave's values on Yes, the
    // values the synchronisation built on No.
    const ImageMap expected = answer == QMessageBox::Yes ? userValues : synced;
    QTRY_VERIFY_WITH_TIMEOUT(rig.device().channelState(6).values == expected, 5000);
    QCOMPARE(toolImages(6), expected);
    // One full write, as the first synchronisation made it (an EQ group takes several frames).
    QTRY_VERIFY_WITH_TIMEOUT(rig.device().channelState(6).writeLog.size() >= writesBeforeOpen + initialWrites.size(),
                             5000);
    QTest::qWait(1000);
    QCOMPARE(writeKeys(rig.device().channelState(6), writesBeforeOpen), initialWrites);
    IntValue* now = firstIntValue(6, kGroup);
    QVERIFY(now);
    QCOMPARE(now->value(), answer == QMessageBox::Yes ? edit.edited : now->defaultValue());
    QCOMPARE(askCount(rig.prompt(), rig.window()->windowTitle()), 1);
}

void TstWindowReconnect::unplugSaysWhereTheValuesAreAndExportStillWritesThem_data()
{
    QTest::addColumn<int>("transport");
    QTest::newRow("synchronous") << int(devsim::Transport::Sync);
    QTest::newRow("bluetooth") << int(devsim::Transport::Bluetooth);
}

void TstWindowReconnect::unplugSaysWhereTheValuesAreAndExportStillWritesThem()
{
    QFETCH(int, transport);
    PanelRig rig{devsim::Transport(transport)};
    QVERIFY(rig.start());
    QVERIFY(rig.connect());
    const Edit edit = editFirstValue(kGroup);
    QVERIFY(edit.value);
    const auto key = qMakePair(0u, quint32(kGroup));
    QTRY_COMPARE(rig.device().channelState(6).values.value(key), edit.image);
    QByteArray image;
    QString error;
    QVERIFY2(rig.view()->buildConfigImage(&image, &error), qPrintable(error));

    // Unplugged: the autosave holds the edit, and the user is told where, before the
    // box, in the status bar and the log too.
    QVERIFY(rig.device().unplug());
    const QString path = QFileInfo(Autosave::fileName()).absoluteFilePath();
    const QString text = QStringLiteral("the port %1 was closed; the last values are kept in %2")
                             .arg(rig.device().stablePortPath(), path);
    QTRY_VERIFY2_WITH_TIMEOUT(asked(rig.prompt(), QStringLiteral("device offline"), text),
                              askList(rig.prompt()).constData(), 10000);
    QVERIFY(path.startsWith(QLatin1Char('/')));
    QByteArray bytes;
    QVERIFY(Autosave::read(path, &bytes));
    QCOMPARE(bytes, Autosave::encode(6, image));
    QVERIFY(rig.log().contains(text));
    QCOMPARE(rig.window()->statusBar()->currentMessage(), text);
    QVERIFY(rig.window()->statusBar()->styleSheet().contains(QLatin1String("red")));
    // Said once, whether the poll or the port list saw it first.
    QTest::qWait(200);
    int told = 0;
    for (const ScriptedPrompt::Ask& ask : rig.prompt().asks())
        told += ask.text.startsWith(QLatin1String("the port ")) ? 1 : 0;
    QCOMPARE(told, 1);

    // The view is empty, but Export and Save Effect File write the values last shown.
    QTRY_VERIFY(rig.view()->pageCount() == 0);
    const QString exported = rig.dirPath(QStringLiteral("exported.bin"));
    rig.prompt().answerPath(exported);
    rig.view()->exportButton()->click();
    QFile file(exported);
    QVERIFY2(file.open(QIODevice::ReadOnly), askList(rig.prompt()).constData());
    QCOMPARE(file.readAll(), image);
    file.close();

    const QString saved = rig.dirPath(QStringLiteral("saved.bin"));
    rig.prompt().answerPath(saved);
    rig.window()->findChild<QAction*>(QStringLiteral("actionSave_Effect_File"))->trigger();
    QFile savedFile(saved);
    QVERIFY(savedFile.open(QIODevice::ReadOnly));
    QCOMPARE(savedFile.readAll(), image);
}

void TstWindowReconnect::exportWithNothingEverShownSaysWhy()
{
    PanelRig rig;
    QVERIFY(rig.start());
    rig.prompt().answerPath(rig.dirPath(QStringLiteral("never.bin")));
    rig.view()->exportButton()->click();
    QVERIFY(asked(rig.prompt(), QStringLiteral("Save File Failed"),
                  QStringLiteral("nothing to save: no configuration was read from a device or loaded from a file")));
    QVERIFY(!QFile::exists(rig.dirPath(QStringLiteral("never.bin"))));
}

void TstWindowReconnect::autosaveNotTakenStillGetsTheValuesOnce_data()
{
    QTest::addColumn<QByteArray>("autosave");
    QTest::addColumn<QString>("logged");
    QTest::newRow("another channel's") << Autosave::encode(5, QByteArray::fromHex("0201000000"))
                                       << "invalid audio save file sonark.autosave.eas, file ver=0 channel=5, "
                                          "current channel 6";
    // A mode block that runs past the end of the image.
    QTest::newRow("damaged image") << Autosave::encode(6, QByteArray::fromHex("0200000000" "0030" "6400"))
                                   << "failed to load auto save file sonark.autosave.eas";
}

void TstWindowReconnect::autosaveNotTakenStillGetsTheValuesOnce()
{
    QFETCH(QByteArray, autosave);
    QFETCH(QString, logged);
    PanelRig rig;
    {
        QFile f(Autosave::fileName());
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(autosave), qint64(autosave.size()));
    }
    QVERIFY(rig.start());
    int writesAtQuestion = -1;
    rig.prompt().atAsk = [&](const QString&, const QString& text) {
        if (text == kRestoreQuestion)
            writesAtQuestion = rig.device().channelState(6).writeLog.size();
    };
    rig.prompt().answerButton(QMessageBox::Yes);
    QVERIFY(rig.connect());
    QTRY_VERIFY(writesAtQuestion >= 0);
    QCOMPARE(writesAtQuestion, 0);
    // The file's values are not taken; the device gets the tool's.
    QTRY_VERIFY(rig.log().contains(logged));
    const ImageMap tool = toolImages(6);
    QVERIFY(!tool.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(rig.device().channelState(6).values == tool, 5000);
}

void TstWindowReconnect::offlineSavesEverythingBeforeTheFirstBox()
{
    Rig rig;
    QVERIFY(rig.openWindow());
    const Edit edit = editFirstValue(kGroup);
    QVERIFY(edit.value);
    QByteArray image;
    QString error;
    QVERIFY2(rig.effectView()->buildConfigImage(&image, &error), qPrintable(error));
    WatchingPrompt prompt;
    bool boxSeen = false;
    QByteArray autosaveAtBox;
    QByteArray offlineImageAtBox;
    prompt.atAsk = [&](const QString& title, const QString&) {
        if (title != QLatin1String("device offline") || boxSeen)
            return;
        boxSeen = true;
        Autosave::read(Autosave::fileName(), &autosaveAtBox);
        QFile bin(Autosave::offlineImageName());
        if (bin.open(QIODevice::ReadOnly))
            offlineImageAtBox = bin.readAll();
    };
    emit rig.model()->infoDeviceOffline(6);
    QVERIFY(asked(prompt, QStringLiteral("device offline"), QStringLiteral("device offline, data may be out of sync")));
    QCOMPARE(autosaveAtBox, Autosave::encode(6, image));
    QCOMPARE(offlineImageAtBox, image);
}

void TstWindowReconnect::openOnASilentPortAfterAConnectionStartsAfresh()
{
    PanelRig rig;
    QVERIFY(rig.start(true));
    QVERIFY(rig.connect());
    // The poll runs for the connected device.
    QTRY_VERIFY_WITH_TIMEOUT(requestCount(rig.device(), 4) >= 1, 5000);

    // Open on a port where nothing answers: as a first Open would, the query ends with
    // the no-answer report; the earlier connection's poll does not take it offline.
    const QString silentPort = rig.silent().stablePortPath();
    QVERIFY(rig.pressOpen(silentPort));
    const QString notAnswering =
        QStringLiteral("the device does not answer on port %1 with the Default link").arg(silentPort);
    QTRY_COMPARE_WITH_TIMEOUT(rig.panelMessage()->text(), notAnswering, 30000);
    // A few poll ticks later: no offline report, no reopen, no poll on the silent port.
    QTest::qWait(2500);
    QVERIFY2(!asked(rig.prompt(), QStringLiteral("device offline")), askList(rig.prompt()).constData());
    QCOMPARE(requestCount(rig.silent(), 4), 0);
    const QString log = rig.log();
    QVERIFY2(!log.contains(QLatin1String("query resend failed")), qPrintable(log));
    QVERIFY2(!log.contains(QLatin1String("reopen")), qPrintable(log));
    QCOMPARE(rig.panelMessage()->text(), notAnswering);
}

void TstWindowReconnect::unwritableAutosaveIsShownAndKeepsTheOldFile()
{
    Rig rig;
    QVERIFY(rig.openWindow());
    // An autosave of an earlier run, then a working directory that takes no new file.
    const QByteArray old = Autosave::encode(6, QByteArray::fromHex("02aabbcc"));
    {
        QFile f(Autosave::fileName());
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(old), qint64(old.size()));
    }
    const QString dir = QDir::currentPath();
    const QFile::Permissions permissions = QFile::permissions(dir);
    QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
    bool saved = false;
    {
        // Where permissions do not bind (a privileged user) a file-size limit stops the write.
        FileSizeLimit limit(16);
        saved = rig.window()->writeAutosave();
    }
    QVERIFY(QFile::setPermissions(dir, permissions));
    QVERIFY(!saved);
    const QString prefix = QStringLiteral("failed to write autosave file sonark.autosave.eas: ");
    QVERIFY2(rig.window()->statusBar()->currentMessage().startsWith(prefix),
             qPrintable(rig.window()->statusBar()->currentMessage()));
    QVERIFY(rig.window()->statusBar()->styleSheet().contains(QLatin1String("red")));
    QFile f(Autosave::fileName());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old);
    QCOMPARE(QDir().entryList(QDir::Files), QStringList(Autosave::fileName()));
}

void TstWindowReconnect::closingWithAnUnwritableAutosaveSaysSo()
{
    Rig rig;
    QVERIFY(rig.openWindow());
    // The autosave's name is taken by a directory: the file cannot be replaced.
    QVERIFY(QDir().mkdir(Autosave::fileName()));
    const QString title = rig.window()->windowTitle();
    rig.window()->close();
    bool told = false;
    for (const ScriptedPrompt::Ask& ask : rig.prompt().asks())
        told = told
            || (ask.title == title
                && ask.text.startsWith(QLatin1String("failed to write autosave file sonark.autosave.eas: ")));
    QVERIFY2(told, askList(rig.prompt()).constData());
    QVERIFY(QFileInfo(Autosave::fileName()).isDir());
}

QTEST_MAIN(TstWindowReconnect)
#include "tst_window_reconnect.moc"
