/*
 * Exercises a first-in, first-out queue shared between threads, first from a single thread and
 * then with consumers and producers running side by side. Each test builds its own queue, so no
 * state passes between them. The threaded tests join their threads before reading plain variables
 * those threads wrote, since the join is what makes the values visible.
 */
#include "comm/BlockingQueue.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class TstBlockingQueue : public QObject
{
    Q_OBJECT

private slots:
    void popsInPushOrder();
    void popForOnEmptyQueueTimesOut();
    void popForTakesWhatIsThere();
    void clearEmptiesTheQueue();
    void blockedPopWakesOnPushFromAnotherThread();
    void manyProducersLoseNothing();
    void movesOnlyElements();
};

void TstBlockingQueue::popsInPushOrder()
{
    BlockingQueue<int> q;
    for (int i = 0; i < 5; ++i)
        q.push(i);
    QCOMPARE(q.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(q.pop(), i);
    QCOMPARE(q.size(), 0);
}

void TstBlockingQueue::popForOnEmptyQueueTimesOut()
{
    BlockingQueue<int> q;
    int out = 42;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!q.popFor(&out, 50));
    // Allows 5 ms of slack against the 50 ms asked for, to absorb timer rounding.
    QVERIFY(clock.elapsed() >= 45);
    // A timed-out pop leaves the output variable untouched.
    QCOMPARE(out, 42);
    QVERIFY(!q.popFor(&out, 0));
    QVERIFY(!q.popFor(&out, -5));
}

void TstBlockingQueue::popForTakesWhatIsThere()
{
    BlockingQueue<QString> q;
    q.push(QStringLiteral("a"));
    q.push(QStringLiteral("b"));
    QString out;
    QVERIFY(q.popFor(&out, 0));
    QCOMPARE(out, QStringLiteral("a"));
    QVERIFY(q.popFor(&out, 1000));
    QCOMPARE(out, QStringLiteral("b"));
}

void TstBlockingQueue::clearEmptiesTheQueue()
{
    BlockingQueue<int> q;
    q.push(1);
    q.push(2);
    q.clear();
    int out = 0;
    QVERIFY(!q.popFor(&out, 10));
    q.push(3);
    QCOMPARE(q.pop(), 3);
}

void TstBlockingQueue::blockedPopWakesOnPushFromAnotherThread()
{
    BlockingQueue<int> q;
    std::atomic<bool> started{false};
    int got = 0;
    std::thread consumer([&] {
        started = true;
        got = q.pop();
    });
    while (!started)
        std::this_thread::yield();
    // Gives the consumer time to block inside pop(). If it is slower, the pushed item simply
    // waits, so the result is the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    q.push(7);
    consumer.join();
    QCOMPARE(got, 7);

    // A timed wait is woken early too.
    bool timedOk = false;
    int timedGot = 0;
    QElapsedTimer clock;
    clock.start();
    std::thread timed([&] { timedOk = q.popFor(&timedGot, 10000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    q.push(8);
    timed.join();
    QVERIFY(timedOk);
    QCOMPARE(timedGot, 8);
    // Well under the 10000 ms limit, so the push ended the wait, not its expiry.
    QVERIFY(clock.elapsed() < 5000);
}

void TstBlockingQueue::manyProducersLoseNothing()
{
    BlockingQueue<int> q;
    constexpr int kProducers = 4;
    constexpr int kEach = 2000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&q, p] {
            for (int i = 0; i < kEach; ++i)
                q.push(p * kEach + i);
        });
    // Starts at -1 so that producer 0's first value, 0, counts as an increase.
    std::vector<int> lastOf(kProducers, -1);
    bool ordered = true;
    // Pops exactly 8000 items while the producers still run. A lost item would leave the last
    // pop() blocked instead of failing a check.
    for (int n = 0; n < kProducers * kEach; ++n) {
        const int v = q.pop();
        const int p = v / kEach;
        // Order is only required within one producer; items of different producers may interleave
        // freely.
        ordered = ordered && v > lastOf[size_t(p)];
        lastOf[size_t(p)] = v;
    }
    for (auto& t : producers)
        t.join();
    QVERIFY(ordered);
    QCOMPARE(q.size(), 0);
}

void TstBlockingQueue::movesOnlyElements()
{
    // unique_ptr can't be copied, so this compiles only if push and popFor move their elements.
    BlockingQueue<std::unique_ptr<int>> q;
    q.push(std::make_unique<int>(5));
    std::unique_ptr<int> out;
    QVERIFY(q.popFor(&out, 0));
    QVERIFY(out);
    QCOMPARE(*out, 5);
}

QTEST_APPLESS_MAIN(TstBlockingQueue)
#include "tst_blockingqueue.moc"
