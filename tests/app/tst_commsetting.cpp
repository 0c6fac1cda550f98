/*
 * Exercises the serial connection panel with port lists fed in by hand and with a simulated device
 * behind a real port. A click on the open button goes from the form to the shared GlobalModel, and
 * the model's signals come back to the form's status label, so most checks look at both ends.
 * initTestCase() sets up the controller and the model once for all tests, and cleanup() closes the
 * context and clears the transport flags, so each test starts with a closed model. Each test makes
 * its own form and reads its widgets through Panel.
 */
#include "app/AppStartup.h"
#include "app/CommSettingForm.h"
#include "devsim/SimulatedDevice.h"
#include "effects/AudioEffectView.h"
#include "model/GlobalModel.h"
#include "platform/ScriptedPrompt.h"

#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

constexpr int kEffectChannel = 6;
constexpr int kSyncTimeoutMs = 20000;

// Widgets of one form, looked up by object name. The form owns them, so a Panel must not be used
// after its form is gone; a renamed widget gives a null pointer here.
struct Panel
{
    explicit Panel(CommSettingForm& form)
        : ports(form.findChild<QComboBox*>(QStringLiteral("portBox"))),
          bauds(form.findChild<QComboBox*>(QStringLiteral("baudRateBox"))),
          sync(form.findChild<QRadioButton*>(QStringLiteral("radioSync"))),
          bluetooth(form.findChild<QRadioButton*>(QStringLiteral("radioBluetooth"))),
          async(form.findChild<QRadioButton*>(QStringLiteral("radioAsync"))),
          open(form.findChild<QPushButton*>(QStringLiteral("openButton"))),
          msg(form.findChild<QLabel*>(QStringLiteral("labelMsg")))
    {
    }
    QComboBox* ports;
    QComboBox* bauds;
    QRadioButton* sync;
    QRadioButton* bluetooth;
    QRadioButton* async;
    QPushButton* open;
    QLabel* msg;
};

// Object name of the first checked transport button, or an empty string if none is checked.
QString checkedName(const Panel& p)
{
    for (QRadioButton* b : {p.sync, p.bluetooth, p.async}) {
        if (b->isChecked())
            return b->objectName();
    }
    return QString();
}

// Builds display texts parallel to the port names: "/dev/ttyS0" becomes "USB Serial
// Port(/dev/ttyS0)". serialInfoUpdated() takes both lists, with text and name at the same index.
QStringList entries(const QStringList& names)
{
    QStringList texts;
    for (const QString& name : names)
        texts.append(QStringLiteral("USB Serial Port(%1)").arg(name));
    return texts;
}

} // namespace

class CommSettingTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase() { m_view.reset(); }
    void baudRatesOffered();
    void transportChoices_data();
    void transportChoices();
    void updateKeepsSelectedPortWhenItMoves();
    void updateWithoutRememberedPortSelectsFirst();
    void bluetoothEntryChecksBluetooth_data();
    void bluetoothEntryChecksBluetooth();
    void openWithoutPortPassesEmptyName();
    void openAgainstSimulatedDevice_data();
    void openAgainstSimulatedDevice();
    void portGoneClosesContext_data();
    void portGoneClosesContext();
    void disabledPanelIgnoresPortLists();
    void offlineModelSurvivesPortList();
    void statusLine();

private:
    GlobalModel* m_model = nullptr;
    // Shows the device's modes, as in the main window; it owns their panels.
    std::unique_ptr<AudioEffectView> m_view;
};

void CommSettingTest::initTestCase()
{
    registerStartupMetaTypes();
    initControllerWithTransports();
    // Fetched only after the controller is set up and then kept for all tests. The view comes
    // last, once the current channel is 6.
    m_model = GlobalModel::instance();
    QVERIFY(m_model);
    m_model->setCurrentChannel(kEffectChannel);
    m_view = std::make_unique<AudioEffectView>(kEffectChannel);
}

void CommSettingTest::cleanup()
{
    // Qt Test runs this after every test and every data row. The model outlives the forms, so a
    // context or flag left by one click would otherwise reach the next row.
    m_model->closeContext();
    m_model->setBluetoothSerial(false);
    m_model->setAsyncSerial(false);
}

void CommSettingTest::baudRatesOffered()
{
    CommSettingForm form;
    Panel p(form);
    // The order matters as well as the values: openAgainstSimulatedDevice() picks rates by their
    // index in this list.
    const QList<int> expected{9600,    19200,   38400,   57600,   100000,  115200,  200000,
                              460800,  1000000, 1382400, 1843200, 2000000, 2073600, 2764800};
    QCOMPARE(p.bauds->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(p.bauds->itemText(i), QString::number(expected.at(i)));
        QCOMPARE(p.bauds->itemData(i).toInt(), expected.at(i));
    }
    QCOMPARE(p.bauds->currentText(), QStringLiteral("115200"));
    QCOMPARE(checkedName(p), QStringLiteral("radioSync"));
    QVERIFY(p.msg->text().isEmpty());
}

void CommSettingTest::transportChoices_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("checked");
    // Object name of the button that must disappear; empty means that all three stay visible and
    // enabled.
    QTest::addColumn<QString>("hidden");
    QTest::newRow("checkAsync") << "checkAsync" << "radioAsync" << "";
    QTest::newRow("restrictToSync") << "restrictToSync" << "radioSync" << "radioAsync";
    QTest::newRow("restrictToAsync") << "restrictToAsync" << "radioAsync" << "radioBluetooth";
    QTest::newRow("hideSyncChoice") << "hideSyncChoice" << "radioBluetooth" << "radioSync";
}

void CommSettingTest::transportChoices()
{
    QFETCH(QString, choice);
    QFETCH(QString, checked);
    QFETCH(QString, hidden);
    CommSettingForm form;
    // isVisible() is true only when the parents are shown too, so without this every button would
    // count as hidden.
    form.show();
    Panel p(form);
    if (choice == "checkAsync")
        form.checkAsync();
    else if (choice == "restrictToSync")
        form.restrictToSync();
    else if (choice == "restrictToAsync")
        form.restrictToAsync();
    else
        form.hideSyncChoice();
    QCOMPARE(checkedName(p), checked);
    for (QRadioButton* b : {p.sync, p.bluetooth, p.async}) {
        const bool isHidden = b->objectName() == hidden;
        QCOMPARE(b->isVisible(), !isHidden);
        QCOMPARE(b->isEnabled(), !isHidden);
    }
}

void CommSettingTest::updateKeepsSelectedPortWhenItMoves()
{
    CommSettingForm form;
    Panel p(form);
    const QStringList first{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0"};
    form.serialInfoUpdated(entries(first), first);
    p.ports->setCurrentIndex(1);
    // The selected /dev/ttyUSB1 moves from index 1 to index 2 and /dev/ttyS0 takes its place, so a
    // panel that kept the index instead of the name would end on the wrong port.
    const QStringList moved{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB1"};
    form.serialInfoUpdated(entries(moved), moved);
    QCOMPARE(p.ports->count(), 3);
    QCOMPARE(p.ports->currentData().toString(), QStringLiteral("/dev/ttyUSB1"));
    QCOMPARE(p.ports->currentText(), QStringLiteral("USB Serial Port(/dev/ttyUSB1)"));
    QCOMPARE(p.ports->itemData(0).toString(), QStringLiteral("/dev/ttyACM0"));
}

void CommSettingTest::updateWithoutRememberedPortSelectsFirst()
{
    CommSettingForm form;
    Panel p(form);
    const QStringList first{"/dev/ttyUSB0", "/dev/ttyUSB1"};
    form.serialInfoUpdated(entries(first), first);
    p.ports->setCurrentIndex(1);
    const QStringList other{"/dev/ttyACM0", "/dev/ttyACM1"};
    form.serialInfoUpdated(entries(other), other);
    // Neither old port is in the new list, so the selection falls back to the first entry instead
    // of staying at index 1.
    QCOMPARE(p.ports->currentIndex(), 0);
}

void CommSettingTest::bluetoothEntryChecksBluetooth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("hideSync");
    // Transport button expected once a port that is not Bluetooth is selected again.
    QTest::addColumn<QString>("afterwards");
    QTest::newRow("description says Bluetooth")
        << "Standard Serial over Bluetooth link(COM5)" << "COM5" << false << "radioSync";
    QTest::newRow("any letter case") << "BLUETOOTH serial(/dev/ttyS9)" << "/dev/ttyS9" << false << "radioSync";
    QTest::newRow("Chinese description") << QStringLiteral("蓝牙链接上的标准串行(COM7)") << "COM7" << false
                                         << "radioSync";
    // The text does not mention Bluetooth, so only the rfcomm device name can lead to the choice.
    QTest::newRow("Linux rfcomm without description") << "n/a(/dev/rfcomm0)" << "/dev/rfcomm0" << false
                                                      << "radioSync";
    QTest::newRow("Default hidden: leaving checks Async")
        << "Standard Serial over Bluetooth link(COM5)" << "COM5" << true << "radioAsync";
}

void CommSettingTest::bluetoothEntryChecksBluetooth()
{
    QFETCH(QString, text);
    QFETCH(QString, port);
    QFETCH(bool, hideSync);
    QFETCH(QString, afterwards);
    CommSettingForm form;
    Panel p(form);
    if (hideSync) {
        // hideSyncChoice() leaves Bluetooth checked, as transportChoices shows; checking Async
        // afterwards gives a start from which the switch to Bluetooth can be seen.
        form.hideSyncChoice();
        form.checkAsync();
    }
    // The USB port comes first, so the first entry is not the Bluetooth one and moving to index 1
    // is a real change of selection.
    const QStringList ports{"/dev/ttyUSB3", port};
    form.serialInfoUpdated({"USB Serial Port(/dev/ttyUSB3)", text}, ports);
    QVERIFY(!p.bluetooth->isChecked());
    p.ports->setCurrentIndex(1);
    QCOMPARE(checkedName(p), QStringLiteral("radioBluetooth"));
    p.ports->setCurrentIndex(0);
    QCOMPARE(checkedName(p), afterwards);
}

void CommSettingTest::openWithoutPortPassesEmptyName()
{
    CommSettingForm form;
    Panel p(form);
    QSignalSpy closed(m_model, &GlobalModel::infoCurrentContextClosed);
    p.open->click();
    QVERIFY(!m_model->closed()); // opened, with no port name
    // No event loop runs between the click and this check, so the label shows what the click
    // itself set, before any answer could arrive.
    QCOMPARE(p.msg->text(), QStringLiteral("Initializing..."));
    QCOMPARE(p.msg->styleSheet(), QStringLiteral("background-color: yellow"));
}

void CommSettingTest::openAgainstSimulatedDevice_data()
{
    QTest::addColumn<int>("transport");
    QTest::addColumn<QString>("radio");
    // Index into CommSettingForm::baudRates(): 3 is 57600, 5 is 115200 (also the preselected rate)
    // and 7 is 460800, so each link is tried at a different speed.
    QTest::addColumn<int>("baudIndex");
    QTest::newRow("Default: synchronous link") << int(devsim::Transport::Sync) << "radioSync" << 3;
    QTest::newRow("Bluetooth link") << int(devsim::Transport::Bluetooth) << "radioBluetooth" << 5;
    QTest::newRow("Async link") << int(devsim::Transport::Async) << "radioAsync" << 7;
}

void CommSettingTest::openAgainstSimulatedDevice()
{
    QFETCH(int, transport);
    QFETCH(QString, radio);
    QFETCH(int, baudIndex);
    devsim::SimulatedDevice device(static_cast<devsim::Transport>(transport));
    QString error;
    QVERIFY2(device.start(&error), qPrintable(error));

    CommSettingForm form;
    Panel p(form);
    // The device is second in the list, so the test opens it only if the selection made below is
    // used.
    const QStringList ports{"/dev/ttyS0", device.portPath()};
    form.serialInfoUpdated({"ttyS0(/dev/ttyS0)", "devsim(" + device.portPath() + ")"}, ports);
    p.ports->setCurrentIndex(1);
    // Selecting a port can itself change the transport, as bluetoothEntryChecksBluetooth shows, so
    // the button is set after the port.
    form.findChild<QRadioButton*>(radio)->setChecked(true);
    p.bauds->setCurrentIndex(baudIndex);
    // Created before the click so that the signal cannot be missed.
    QSignalSpy synced(m_model, &GlobalModel::infoInitialSyncFinished);
    p.open->click();

    QCOMPARE(m_model->isBluetoothSerial(), radio == "radioBluetooth");
    QCOMPARE(m_model->isAsyncSerial(), radio == "radioAsync");
    // The waits follow the connection: a first request reaches the device, the line has the chosen
    // speed, then the initial sync ends. The one that times out shows how far it got.
    QTRY_VERIFY_WITH_TIMEOUT(!device.requests().isEmpty(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(device.baudRate(), CommSettingForm::baudRates().at(baudIndex), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(synced.count() > 0, kSyncTimeoutMs);
    QCOMPARE(synced.first().first().toInt(), kEffectChannel);
    QCOMPARE(p.msg->text(), QStringLiteral("Initialization Finished"));
    QVERIFY(p.msg->styleSheet().isEmpty());
    QVERIFY(!m_model->modes(kEffectChannel).empty()); // the device's modes arrived
}

void CommSettingTest::portGoneClosesContext_data()
{
    // "@" stands for the device's port path and "@bare" for the same path without "/dev/"; both
    // are filled in when the row runs, because the path exists only once the device has started.
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("closes");
    QTest::newRow("still listed") << QStringList{"@"} << false;
    QTest::newRow("listed by bare name") << QStringList{"@bare"} << false;
    QTest::newRow("other ports only") << QStringList{"/dev/ttyUSB0"} << true;
    QTest::newRow("no port at all") << QStringList() << true;
}

void CommSettingTest::portGoneClosesContext()
{
    QFETCH(QStringList, listed);
    QFETCH(bool, closes);
    devsim::SimulatedDevice device(devsim::Transport::Sync);
    QVERIFY(device.start());
    CommSettingForm form;
    Panel p(form);
    const QString path = device.portPath();
    form.serialInfoUpdated({"devsim"}, {path});
    p.open->click();
    // Waits for a request to arrive, which shows that the port is in use before the list changes.
    QTRY_VERIFY_WITH_TIMEOUT(!device.requests().isEmpty(), 5000);
    QVERIFY(!m_model->closed());

    // "pts/3" is how a user may name "/dev/pts/3": the same port.
    for (QString& name : listed) {
        if (name == "@")
            name = path;
        else if (name == "@bare")
            name = path.mid(int(qstrlen("/dev/")));
    }
    // Created after the opening, so it counts only what the new port list causes: one closing or
    // none.
    QSignalSpy contextClosed(m_model, &GlobalModel::infoCurrentContextClosed);
    form.serialInfoUpdated(entries(listed), listed);
    QCOMPARE(m_model->closed(), closes);
    QCOMPARE(contextClosed.count(), closes ? 1 : 0);
}

void CommSettingTest::disabledPanelIgnoresPortLists()
{
    // In proxy mode the panel sits in a disabled tab.
    QWidget tab;
    // The tab owns the form, so disabling the tab also disables the form and the form is deleted
    // with it.
    auto* form = new CommSettingForm(&tab);
    Panel p(*form);
    form->serialInfoUpdated({"a(/dev/ttyUSB0)"}, {"/dev/ttyUSB0"});
    m_model->openPort(kEffectChannel, QStringLiteral("sonark-proxy-name"), 0);
    tab.setEnabled(false);
    // The same empty list closes the context in portGoneClosesContext; here the panel is disabled,
    // so its one entry and the open context must both stay.
    form->serialInfoUpdated({}, {});
    QCOMPARE(p.ports->count(), 1);
    QVERIFY(!m_model->closed());
}

void CommSettingTest::offlineModelSurvivesPortList()
{
    devsim::SimulatedDevice device(devsim::Transport::Sync);
    QVERIFY(device.start());
    CommSettingForm form;
    Panel p(form);
    form.serialInfoUpdated({"devsim"}, {device.portPath()});
    p.open->click();
    QTRY_VERIFY_WITH_TIMEOUT(!device.requests().isEmpty(), 5000);

    // An offline configuration replaces the device context.
    QVERIFY(m_model->loadChipConfigResource(kEffectChannel, QStringLiteral(":/res/effconfigs/eff_0600.json")));
    QFile file(QStringLiteral(":/res/effconfigs/eff_0600.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject data = QJsonDocument::fromJson(file.readAll()).object().value("data").toObject();
    QString error;
    QVERIFY2(m_model->parseChipConfig(kEffectChannel, data, &error, true), qPrintable(error));
    // The model now counts as closed although it holds modes, so closed() alone does not mean that
    // there is nothing to lose.
    QVERIFY(m_model->closed());
    const size_t modes = m_model->modes(kEffectChannel).size();
    QVERIFY(modes > 0);

    // The device is unplugged afterwards: the offline edits stay.
    QSignalSpy contextClosed(m_model, &GlobalModel::infoCurrentContextClosed);
    // Two lists without the device's port, one naming another port and one empty. Neither may
    // report a closed context or change the number of modes.
    form.serialInfoUpdated({"other(/dev/ttyUSB0)"}, {"/dev/ttyUSB0"});
    form.serialInfoUpdated({}, {});
    QCOMPARE(contextClosed.count(), 0);
    QCOMPARE(m_model->modes(kEffectChannel).size(), modes);
}

void CommSettingTest::statusLine()
{
    ScriptedPrompt prompt; // the effect view warns about the password
    CommSettingForm form;
    Panel p(form);
    // Emitted on the model directly, so the label is tested without a device. The second signal
    // must also remove the red background left by the first.
    emit m_model->infoInvalidPassword(kEffectChannel);
    QCOMPARE(p.msg->text(), QStringLiteral("Invalid password"));
    QCOMPARE(p.msg->styleSheet(), QStringLiteral("background-color: red"));
    emit m_model->infoInitialSyncFinished(kEffectChannel);
    QCOMPARE(p.msg->text(), QStringLiteral("Initialization Finished"));
    QVERIFY(p.msg->styleSheet().isEmpty());
}

QTEST_MAIN(CommSettingTest)
#include "tst_commsetting.moc"
