// The port list follows the system: a simulated device reached through a link named in
// SONARK_EXTRA_PORTS is opened from the connection panel, unplugged (the port leaves the
// list, the context closes, the panel stops saying "Initialization Finished") and plugged
// in again (the port comes back).
#include "support/WindowDeviceRig.h"

#include "platform/DeviceChangeWatcher.h"
#include "platform/PortNames.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace windowrig;

class TstRobustPorts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(controller());
        controller()->setCurrentChannel(6);
    }

    void extraPortsAreWatchedWhereTheyLive();
    void unpluggedPortLeavesTheListAndComesBack();
};

void TstRobustPorts::extraPortsAreWatchedWhereTheyLive()
{
    ExtraPorts extra(QStringLiteral("/tmp/sonark-dev:ttyS9:/run/user/sonark/dev2"));
    QCOMPARE(PortNames::extraPortPaths(),
             QStringList({"/tmp/sonark-dev", "/dev/ttyS9", "/run/user/sonark/dev2"}));
    const QStringList dirs = PortNames::watchedDirectories();
    for (const char* dir : {"/dev", "/dev/pts", "/tmp", "/run/user/sonark"})
        QVERIFY2(dirs.contains(QLatin1String(dir)), dir);
    QCOMPARE(dirs.count(QStringLiteral("/dev")), 1);
}

void TstRobustPorts::unpluggedPortLeavesTheListAndComesBack()
{
    devsim::SimulatedDevice device(devsim::Transport::Sync);
    QVERIFY(device.start());
    const QString link = device.stablePortPath();
    ExtraPorts extra(link);

    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    ScriptedPrompt prompt;
    GlobalModel* model = controller();
    model->closeContext();
    auto window = std::make_unique<MainWindow>(QStringLiteral("eff"), QString(), QString(), QString(), QString(),
                                               QString(), QString(), QString(), QString(), false);
    window->show();
    // As at start-up: the watcher asks the port lister for a new list on every change.
    DeviceChangeWatcher watcher;
    connect(&watcher, &DeviceChangeWatcher::serialDevicesChanged, model, &GlobalModel::startUpdateSerialInfo);
    model->startUpdateSerialInfo();

    auto* ports = window->findChild<QComboBox*>(QStringLiteral("portBox"));
    auto* message = window->findChild<QLabel*>(QStringLiteral("labelMsg"));
    QTRY_VERIFY_WITH_TIMEOUT(portNames(ports).contains(link), 5000);
    ports->setCurrentIndex(portNames(ports).indexOf(link));
    window->findChild<QPushButton*>(QStringLiteral("openButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(message->text(), QStringLiteral("Initialization Finished"), 20000);
    QVERIFY(!model->closed());

    // Unplugged: the link goes, and so do the list entry and the context.
    QVERIFY(device.unplug());
    QTRY_VERIFY_WITH_TIMEOUT(!portNames(ports).contains(link), 8000);
    QTRY_VERIFY(model->closed());
    QCOMPARE(message->text(), QStringLiteral("serial port closed"));

    // Plugged in again: the same name comes back to the list.
    QVERIFY(device.replug());
    QTRY_VERIFY_WITH_TIMEOUT(portNames(ports).contains(link), 8000);

    window.reset();
    QDir::setCurrent(previous);
}

QTEST_MAIN(TstRobustPorts)
#include "tst_robust_ports.moc"
