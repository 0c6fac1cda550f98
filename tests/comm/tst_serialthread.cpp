/*
 * Exercises the background lister of serial ports through an injected port source, so the results
 * do not depend on the machine's hardware. A refresh makes the lister call the source on its own
 * thread and emit the list, which a collector receives on the test thread once events are
 * processed. Semaphores hold a scan at a known point, so that a second refresh or the destructor
 * can meet it midway. The name rules and the system port list are tested through static calls,
 * without a running thread.
 */
#include "comm/SerialThread.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <memory>
#include <thread>

using PortList = QList<SerialThread::PortEntry>;
// Needed for a PortList to be a column of the data tables. The macro specialises a Qt template and
// must stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(PortList)

namespace {

// One emission of the signal. The two lists run in parallel: entry i of texts is the label for the
// port at entry i of names.
struct Report
{
    QStringList texts;
    QStringList names;
};

// Collects the lists on the test's thread (the signal comes from the lister's).
class ReportCollector : public QObject
{
public:
    explicit ReportCollector(SerialThread* thread)
    {
        // The queued connection makes the lambda run on the collector's thread, so reports needs
        // no lock. Nothing arrives until that thread processes events, which QTRY_COMPARE and
        // qWait do while waiting.
        connect(thread, &SerialThread::initSerialsInfo, this,
                [this](const QStringList& texts, const QStringList& names) { reports.append({texts, names}); },
                Qt::QueuedConnection);
    }
    QList<Report> reports;
};

} // namespace

class TestSerialThread : public QObject
{
    Q_OBJECT
private slots:
    void listsEachPortAsDescriptionAndName_data()
    {
        QTest::addColumn<PortList>("ports");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("usb-port") << PortList{{"USB Serial Port", "ttyUSB0"}}
                                  << QStringList{"USB Serial Port(/dev/ttyUSB0)"} << QStringList{"/dev/ttyUSB0"};
        QTest::newRow("empty-description") << PortList{{"", "/dev/ttyS7"}} << QStringList{"(/dev/ttyS7)"}
                                           << QStringList{"/dev/ttyS7"};
        QTest::newRow("no-ports") << PortList{} << QStringList{} << QStringList{};
        QTest::newRow("order-kept") << PortList{{"B", "ttyUSB1"}, {"A", "ttyACM0"}}
                                    << QStringList{"B(/dev/ttyUSB1)", "A(/dev/ttyACM0)"}
                                    << QStringList{"/dev/ttyUSB1", "/dev/ttyACM0"};
        // Both names normalise to /dev/ttyUSB0, so they count as one port, and the first entry
        // with its description wins.
        QTest::newRow("bare-and-full-name-one-port") << PortList{{"first", "ttyUSB0"}, {"second", "/dev/ttyUSB0"}}
                                                     << QStringList{"first(/dev/ttyUSB0)"}
                                                     << QStringList{"/dev/ttyUSB0"};
        // Guards against building the label with chained arg calls. Putting the description into
        // "%1(%2)" first would give "50%1 link(%2)", and the next arg would then replace the %1
        // inside the description.
        QTest::newRow("percent-in-description") << PortList{{"50%1 link", "pts/3"}}
                                                << QStringList{"50%1 link(/dev/pts/3)"}
                                                << QStringList{"/dev/pts/3"};
    }
    void listsEachPortAsDescriptionAndName()
    {
        QFETCH(PortList, ports);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, names);
        SerialThread thread;
        thread.setPortSource([ports] { return ports; });
        ReportCollector collector(&thread);
        thread.refresh();
        QTRY_COMPARE(collector.reports.size(), 1);
        QCOMPARE(collector.reports.at(0).texts, texts);
        QCOMPARE(collector.reports.at(0).names, names);
    }

    // A refresh during a scan makes that scan's result outdated: "stale" must not be reported, and
    // the source is called again for "fresh". Hence two calls but one report.
    void refreshDuringScanGivesOneFreshList()
    {
        // The semaphores are captured by reference, so they are declared before the thread and
        // outlive it.
        QSemaphore entered;
        QSemaphore go;
        auto calls = std::make_shared<std::atomic<int>>(0);
        SerialThread thread;
        thread.setPortSource([&entered, &go, calls]() -> PortList {
            if ((*calls)++ == 0) {
                entered.release();
                go.acquire();
                return {{"stale", "ttyUSB0"}};
            }
            return {{"fresh", "ttyUSB1"}};
        });
        ReportCollector collector(&thread);
        thread.refresh();
        // Waits until the source has really been entered. Without this the second refresh could
        // come before the first scan and the two would simply merge.
        entered.acquire();
        thread.refresh(); // arrives while the first scan is still reading ports
        go.release();
        QTRY_COMPARE(collector.reports.size(), 1);
        // Gives a surplus second report time to arrive before the count is checked again.
        QTest::qWait(100);
        QCOMPARE(collector.reports.size(), 1);
        QCOMPARE(collector.reports.at(0).texts, QStringList{"fresh(/dev/ttyUSB1)"});
        QCOMPARE(calls->load(), 2);
    }

    void refreshWhileAsleepWakesForNewScan()
    {
        auto current = std::make_shared<QString>("ttyUSB0");
        // The source reads the name on the lister's thread while the test changes it, so both
        // sides take this mutex.
        auto guard = std::make_shared<QMutex>();
        SerialThread thread;
        thread.setPortSource([current, guard]() -> PortList {
            QMutexLocker locker(guard.get());
            return {{"dev", *current}};
        });
        ReportCollector collector(&thread);
        thread.refresh();
        // The first report has to be in before the name changes; otherwise the first scan could
        // already pick up ttyUSB9.
        QTRY_COMPARE(collector.reports.size(), 1);
        {
            QMutexLocker locker(guard.get());
            *current = "ttyUSB9";
        }
        thread.refresh();
        QTRY_COMPARE(collector.reports.size(), 2);
        QCOMPARE(collector.reports.at(1).names, QStringList{"/dev/ttyUSB9"});
    }

    void destructorReturnsPromptly_data()
    {
        QTest::addColumn<PortList>("ports");
        QTest::addColumn<bool>("started");
        QTest::newRow("asleep-without-ports") << PortList{} << true;
        QTest::newRow("asleep-with-ports") << PortList{{"a", "ttyS0"}} << true;
        QTest::newRow("never-started") << PortList{} << false;
    }
    void destructorReturnsPromptly()
    {
        QFETCH(PortList, ports);
        QFETCH(bool, started);
        QElapsedTimer clock;
        {
            SerialThread thread;
            thread.setPortSource([ports] { return ports; });
            ReportCollector collector(&thread);
            if (started) {
                thread.refresh();
                QTRY_COMPARE(collector.reports.size(), 1);
            }
            // Started as the last statement of the block, so the measured time covers just the
            // destruction of the collector and the thread, not the scan before it.
            clock.start();
        }
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    }

    void destructorDuringScanAbandonsIt()
    {
        QSemaphore entered;
        QSemaphore go;
        auto thread = std::make_unique<SerialThread>();
        thread->setPortSource([&entered, &go]() -> PortList {
            entered.release();
            go.acquire();
            return {{"a", "ttyS0"}, {"b", "ttyS1"}};
        });
        ReportCollector collector(thread.get());
        thread->refresh();
        entered.acquire();
        // The source returns only once the destructor has asked the thread to end.
        std::thread releaser([&go] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            go.release();
        });
        QElapsedTimer clock;
        clock.start();
        thread.reset();
        // Joined before the checks, because a failing QVERIFY returns at once and destroying a
        // std::thread that is still joinable terminates the program.
        releaser.join();
        QVERIFY(clock.elapsed() < 2000);
        // The collector is still alive, so a report queued before the thread ended would be
        // delivered here and make the count nonzero.
        QCoreApplication::processEvents();
        QCOMPARE(collector.reports.size(), 0);
    }

    void normalisedPortName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare") << "ttyUSB0" << "/dev/ttyUSB0";
        QTest::newRow("full") << "/dev/ttyUSB0" << "/dev/ttyUSB0";
        QTest::newRow("pts-relative") << "pts/3" << "/dev/pts/3";
        // A name starting with a dot is a path of its own and gets no /dev/ prefix, unlike pts/3,
        // which also contains a slash. An empty name stays empty.
        QTest::newRow("dot-relative") << "./link" << "./link";
        QTest::newRow("empty") << "" << "";
    }
    void normalisedPortName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(SerialThread::normalisedPortName(name), expected);
        QVERIFY(SerialThread::samePort(name, expected));
    }

    // The second pair shares its last path component, so comparing file names alone would wrongly
    // match it.
    void differentPortsStayDifferent()
    {
        QVERIFY(!SerialThread::samePort("ttyUSB0", "/dev/ttyUSB1"));
        QVERIFY(!SerialThread::samePort("ttyUSB0", "/tmp/ttyUSB0"));
    }

    void extraPortsListedOnlyWhileTheyExist()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString present = dir.filePath("pty-present");
        QFile file(present);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString absent = dir.filePath("pty-absent");
        // The variable holds paths separated by colons. A plain file is enough for the first; the
        // second is not created and must be left out.
        qputenv("SONARK_EXTRA_PORTS", QString("%1:%2").arg(present, absent).toLocal8Bit());
        const PortList ports = SerialThread::systemPorts();
        // Unset before the checks, since a failing one returns early and would leave the variable
        // set for later tests in this process.
        qunsetenv("SONARK_EXTRA_PORTS");
        // The machine's real ports may be in the list too, so the test counts its own path instead
        // of comparing the whole list.
        int presentCount = 0;
        for (const SerialThread::PortEntry& port : ports) {
            QVERIFY(port.portName != absent);
            if (port.portName == present) {
                ++presentCount;
                QVERIFY(port.description.isEmpty());
            }
        }
        QCOMPARE(presentCount, 1);
    }
};

QTEST_GUILESS_MAIN(TestSerialThread)
#include "tst_serialthread.moc"
