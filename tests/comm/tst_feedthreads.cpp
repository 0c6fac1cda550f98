// The feed threads on their own: what each takes off its queue reaches the
// feed target's signals, in order, and each ends soon after it is asked to.
#include "comm/FeedLogThread.h"
#include "comm/FeedRawDataThread.h"
#include "comm/FeedRelay.h"
#include "comm/FeedRemoteCmdThread.h"
#include "comm/ThreadJoin.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

namespace {

// Handed to each feed thread as its wait on an empty queue. It limits how late an idle thread
// notices an interruption, so it is kept far below kJoinMs.
constexpr int kPopMs = 50;
// Generous bound for "ends soon" on a loaded machine.
constexpr int kJoinMs = 3000;

// Writes each word low byte first, whatever the host's byte order: 0x3100 becomes 00 31 00 00.
QByteArray words(std::initializer_list<quint32> list)
{
    QByteArray out;
    for (quint32 w : list) {
        for (int i = 0; i < 4; ++i)
            out.append(char((w >> (8 * i)) & 0xFF));
    }
    return out;
}

StreamPacket packet(int stream, const QByteArray& data)
{
    return StreamPacket{stream, std::make_shared<QByteArray>(data)};
}

// What the relay emitted, collected on the test thread.
class Collector : public QObject
{
public:
    // The feed threads emit from their own threads; queued connections bring the calls to the test
    // thread, so the lists need no lock and fill only while events are processed. The relay is not
    // kept alive from here.
    explicit Collector(FeedRelay* relay)
    {
        connect(relay, &FeedRelay::logData, this, [this](std::shared_ptr<QByteArray> t) { logs.append(t); },
                Qt::QueuedConnection);
        connect(relay, &FeedRelay::rawData, this,
                [this](int stream, std::shared_ptr<QByteArray> d) { raw.append({stream, d}); },
                Qt::QueuedConnection);
        connect(relay, &FeedRelay::remoteKeyPress, this,
                [this](int channel, int key) { keys.append({channel, key}); }, Qt::QueuedConnection);
    }
    QList<std::shared_ptr<QByteArray>> logs;
    QList<QPair<int, std::shared_ptr<QByteArray>>> raw;
    QList<QPair<int, int>> keys;
};

// requestInterruption() only sets a flag and does not wake a waiting thread, so the join has to
// allow for the pop wait running out first. The join is bounded so that a stuck thread fails the
// test instead of hanging it.
template <typename Thread>
void stopThread(Thread& thread)
{
    thread.requestInterruption();
    QVERIFY(joinThread(&thread, 20, kJoinMs));
}

} // namespace

// The tests push into a queue that they share with the thread and look only at what the relay
// emits. Each ends with stopThread(), so the thread is no longer running when it is destroyed.
class TestFeedThreads : public QObject
{
    Q_OBJECT
private slots:
    void logTextArrivesInOrder()
    {
        auto relay = std::make_shared<FeedRelay>();
        Collector seen(relay.get());
        auto queue = std::make_shared<BlockingQueue<std::shared_ptr<QByteArray>>>();
        FeedLogThread thread(queue, relay, kPopMs);
        thread.start();
        QList<std::shared_ptr<QByteArray>> sent;
        // The empty text is deliberate: it must arrive like the others and neither be skipped nor
        // end the loop.
        for (const char* text : {"boot", "dsp ready", "", "mode 1"}) {
            sent.append(std::make_shared<QByteArray>(text));
            queue->push(sent.last());
        }
        QTRY_COMPARE(seen.logs.size(), sent.size());
        // The same shared text, not a copy, in the order pushed.
        QCOMPARE(seen.logs, sent);
        stopThread(thread);
    }

    void rawDataKeepsStreamAndBytes_data()
    {
        QTest::addColumn<int>("stream");
        QTest::newRow("first-stream") << 0;
        QTest::newRow("stream-3") << 3;
        QTest::newRow("last-stream") << 7;
    }
    void rawDataKeepsStreamAndBytes()
    {
        QFETCH(int, stream);
        auto relay = std::make_shared<FeedRelay>();
        Collector seen(relay.get());
        auto queue = std::make_shared<BlockingQueue<StreamPacket>>();
        FeedRawDataThread thread(queue, relay, kPopMs);
        thread.start();
        // Contains zero bytes and values above 0x7f, which would be lost if the data were handled
        // as a C string.
        const QByteArray first = QByteArray::fromHex("01000000feff");
        // At 300 bytes the length does not fit in one byte, so a shortened length would show.
        const QByteArray second(300, char(0x7f));
        queue->push(packet(stream, first));
        queue->push(packet(stream, second));
        QTRY_COMPARE(seen.raw.size(), 2);
        QCOMPARE(seen.raw.at(0).first, stream);
        QCOMPARE(*seen.raw.at(0).second, first);
        QCOMPARE(seen.raw.at(1).first, stream);
        QCOMPARE(*seen.raw.at(1).second, second);
        stopThread(thread);
    }

    void onlyKeyEventsBecomeKeyPresses_data()
    {
        QTest::addColumn<int>("stream");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("key"); // -1000: no key press
        // Marks rows without a key press; it must differ from every real key in the table,
        // negative ones included.
        const int none = -1000;
        // The first word is the command, the third the key. The second is not looked at, hence the
        // arbitrary value.
        QTest::newRow("key-event") << 10 << words({0x3100, 0xdeadbeef, 7}) << 7;
        QTest::newRow("key-with-trailing-bytes") << 10 << words({0x3100, 0, 9, 1}) << 9;
        // The key is read as a signed 32-bit value, so 0xfffffffe becomes -2.
        QTest::newRow("negative-key") << 10 << words({0x3100, 0, 0xfffffffe}) << -2;
        QTest::newRow("other-command-0x3101") << 10 << words({0x3101, 0, 7}) << none;
        // One byte short of the three full words (12 bytes) that a key event needs, so the key
        // must not be read.
        QTest::newRow("eleven-bytes") << 10 << words({0x3100, 0, 7}).left(11) << none;
        QTest::newRow("command-word-only") << 10 << words({0x3100}) << none;
        QTest::newRow("three-bytes") << 10 << words({0x3100}).left(3) << none;
        QTest::newRow("empty") << 10 << QByteArray() << none;
        // The bytes are a complete key event; only the stream number keeps it from becoming a key
        // press.
        QTest::newRow("not-the-remote-stream") << 3 << words({0x3100, 0, 7}) << none;
    }
    void onlyKeyEventsBecomeKeyPresses()
    {
        QFETCH(int, stream);
        QFETCH(QByteArray, data);
        QFETCH(int, key);
        auto relay = std::make_shared<FeedRelay>();
        Collector seen(relay.get());
        auto queue = std::make_shared<BlockingQueue<StreamPacket>>();
        FeedRemoteCmdThread thread(queue, relay, kPopMs);
        thread.start();
        queue->push(packet(stream, data));
        // A good event behind it shows that the entry before has been handled.
        queue->push(packet(10, words({0x3100, 0, 12345})));
        // Checks for an empty list first, because last() must not be called on one.
        QTRY_VERIFY(!seen.keys.isEmpty() && seen.keys.last().second == 12345);
        QList<QPair<int, int>> expected;
        // The stream number, 10, is reported as the channel. For a rejected entry only the marker
        // event stays in the expected list, so any extra key press breaks the comparison.
        if (key != -1000)
            expected.append({10, key});
        expected.append({10, 12345});
        QCOMPARE(seen.keys, expected);
        stopThread(thread);
    }

    void idleThreadEndsSoonAfterInterruption()
    {
        auto relay = std::make_shared<FeedRelay>();
        auto logQueue = std::make_shared<BlockingQueue<std::shared_ptr<QByteArray>>>();
        auto rawQueue = std::make_shared<BlockingQueue<StreamPacket>>();
        auto remoteQueue = std::make_shared<BlockingQueue<StreamPacket>>();
        FeedLogThread log(logQueue, relay, kPopMs);
        FeedRawDataThread raw(rawQueue, relay, kPopMs);
        FeedRemoteCmdThread remote(remoteQueue, relay, kPopMs);
        log.start();
        raw.start();
        remote.start();
        // Three times the pop wait, 150 ms, so each thread has found its queue empty more than
        // once and must still be running.
        QTest::qWait(3 * kPopMs);
        QVERIFY(log.isRunning() && raw.isRunning() && remote.isRunning());
        stopThread(log);
        stopThread(raw);
        stopThread(remote);
    }

    void entriesLeftWithoutTargetAreDrained()
    {
        auto queue = std::make_shared<BlockingQueue<StreamPacket>>();
        // With no relay there is nowhere to deliver to, but the thread must still take entries
        // off, or the queue would grow without limit.
        FeedRawDataThread thread(queue, nullptr, kPopMs);
        thread.start();
        for (int i = 0; i < 5; ++i)
            queue->push(packet(1, "x"));
        // An empty queue shows only that the last entry was taken; the stop that follows shows
        // that the thread also got through handling it.
        QTRY_COMPARE(queue->size(), 0);
        stopThread(thread);
    }
};

QTEST_MAIN(TestFeedThreads)
#include "tst_feedthreads.moc"
