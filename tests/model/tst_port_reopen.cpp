// Opening and closing the live port again and again against the simulated device:
// the heap the program holds must not grow with the number of opens (the resident
// set may: the allocator keeps what the threads of each open freed).
#include "comm/CommMetaTypes.h"
#include "comm/CommTiming.h"
#include "comm/ThreadedTransports.h"
#include "devsim/SimulatedDevice.h"
#include "model/GlobalModel.h"
#include "support/LifecycleSignalLog.h"
#include "support/TransportRig.h"
#include "values/IntValue.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QtTest>

#include <malloc.h>

// Bytes in use: from the sanitizer's allocator when it runs, else from malloc.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

long heapInUse()
{
    if (__sanitizer_get_current_allocated_bytes)
        return long(__sanitizer_get_current_allocated_bytes());
    const struct mallinfo2 m = mallinfo2();
    return long(m.uordblks + m.hblkhd);
}

} // namespace

class TestPortReopen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerCommMetaTypes();
        m_savedTiming = CommTiming::current();
        CommTiming::setCurrent(transportrig::shortTiming());
        registerThreadedTransports(nullptr);
        setEffectPanelBuilder([](int, ValueRegistry* registry, const std::vector<int>& groupIds) {
            for (int id : groupIds)
                createIntValue(registry, 0)->appendTo(createValueGroup(registry, id), 1)->setId(1);
        });
    }
    void cleanupTestCase()
    {
        setEffectPanelBuilder(nullptr);
        CommTiming::setCurrent(m_savedTiming);
    }

    void reopeningKeepsTheHeap()
    {
        devsim::SimulatedDevice dev(devsim::Transport::Sync);
        QVERIFY(dev.start());
        GlobalModel model;
        LifecycleSignalLog log(&model);
        auto cycle = [&] {
            const int before = log.count("infoInitialSyncFinished(6)");
            model.openPort(6, dev.portPath(), 115200);
            QTRY_COMPARE_WITH_TIMEOUT(log.count("infoInitialSyncFinished(6)"), before + 1, 20000);
            model.closeContext();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            // What the test side records (signal log, the device's request and
            // write logs) is dropped, so only the program's own heap remains.
            log.clear();
            dev.clearRequests();
            dev.editState([](devsim::DeviceState& s) { s.channel(6).writeLog.clear(); });
        };
        // The first opens fill the caches that last (metatypes, the port lister).
        for (int i = 0; i < 5 && !QTest::currentTestFailed(); ++i)
            cycle();
        const long start = heapInUse();
        constexpr int kOpens = 20;
        constexpr long kBytesPerOpen = 1024;
        for (int i = 0; i < kOpens && !QTest::currentTestFailed(); ++i)
            cycle();
        if (QTest::currentTestFailed())
            return;
        const long grown = heapInUse() - start;
        QVERIFY2(grown < kOpens * kBytesPerOpen,
                 qPrintable(QStringLiteral("%1 bytes more after %2 opens").arg(grown).arg(kOpens)));
    }

private:
    CommTiming m_savedTiming;
};

QTEST_MAIN(TestPortReopen)
#include "tst_port_reopen.moc"
