/*
 * Checks a ring buffer of 16-bit samples and the audio device end, which buffers data between
 * client calls and the audio callback. SampleRing counts in samples and accepts a frame size;
 * AudioDeviceIO counts bytes in read() and write() but frames in onDeviceBuffer(). The rule behind
 * most of the tests is that a transfer ends on a whole frame, so channels keep their places. No
 * stream is opened: DrivenEnd makes setRunning() callable, and the test invokes the callback
 * itself.
 */
#include "atk/AudioDeviceIO.h"
#include "atk/SampleRing.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace atk;

namespace {

// A device end driven without a stream: the test plays the audio callback.
class DrivenEnd : public AudioDeviceIO
{
public:
    using AudioDeviceIO::AudioDeviceIO;
    using AudioDeviceIO::setRunning;
};

// Consecutive values make a lost, repeated or reordered sample visible; ramp(7, 100) yields 100 to
// 106.
std::vector<int16_t> ramp(int n, int from = 1)
{
    std::vector<int16_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = int16_t(from + i);
    return v;
}

} // namespace

class TestAtkRing : public QObject
{
    Q_OBJECT
private slots:
    // The capacity is the smallest power of two not below the request: 88200 exceeds 65536 and
    // gets 131072, while 1024 stays as it is. A request of 0 gives a ring without room.
    void capacityIsTheNextPowerOfTwo_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("capacity");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("exact") << 1024 << 1024;
        QTest::newRow("just above") << 1025 << 2048;
        QTest::newRow("stereo two seconds") << 176400 << 262144;
        QTest::newRow("mono two seconds") << 88200 << 131072;
        QTest::newRow("none") << 0 << 0;
    }
    void capacityIsTheNextPowerOfTwo()
    {
        QFETCH(int, asked);
        QFETCH(int, capacity);
        SampleRing ring(asked);
        QCOMPARE(ring.capacity(), capacity);
        QCOMPARE(ring.writeAvailable(), capacity);
        QCOMPARE(ring.readAvailable(), 0);
    }

    void dataSurvivesTheWrapAround()
    {
        SampleRing ring(8);
        std::vector<int16_t> out(8);
        QCOMPARE(ring.write(ramp(6).data(), 6), 6);
        QCOMPARE(ring.read(out.data(), 5), 5);
        // Now 1 readable at index 5; this write wraps.
        QCOMPARE(ring.write(ramp(7, 100).data(), 7), 7);
        // One old sample and seven new ones fill all eight slots, so the ring has to tell full
        // from empty without giving up a slot.
        QCOMPARE(ring.writeAvailable(), 0);
        QCOMPARE(ring.write(ramp(1).data(), 1), 0);
        QCOMPARE(ring.read(out.data(), 8), 8);
        QCOMPARE(out, (std::vector<int16_t>{6, 100, 101, 102, 103, 104, 105, 106}));
        QCOMPARE(ring.read(out.data(), 8), 0);
    }

    void transfersMoveWholeFramesOnly()
    {
        SampleRing ring(8);
        // 3-sample frames do not divide the ring: a partial write keeps the frame boundary.
        QCOMPARE(ring.write(ramp(8).data(), 8, 3), 6);
        QCOMPARE(ring.write(ramp(3).data(), 3, 3), 0); // 2 free, frame of 3
        std::vector<int16_t> out(8, -1);
        // Asking for 5 returns 3, the one whole frame within 5. The write of 6 then finds 5 free
        // slots and stores 3, and the last read returns the 6 samples held although 8 were asked
        // for.
        QCOMPARE(ring.read(out.data(), 5, 3), 3);
        QCOMPARE(ring.readAvailable(), 3);
        QCOMPARE(ring.write(ramp(6, 50).data(), 6, 3), 3);
        QCOMPARE(ring.read(out.data(), 8, 3), 6);
        QCOMPARE(std::vector<int16_t>(out.begin(), out.begin() + 6), (std::vector<int16_t>{4, 5, 6, 50, 51, 52}));
    }

    void flushEmptiesTheRing()
    {
        SampleRing ring(16);
        ring.write(ramp(10).data(), 10);
        ring.flush();
        QCOMPARE(ring.readAvailable(), 0);
        QCOMPARE(ring.writeAvailable(), 16);
    }

    // The request of 1000 is rounded up to 1024, which 3 does not divide, so frames keep
    // straddling the end of the storage. Fixed seeds repeat the same chunk sizes on each run,
    // though thread timing still varies.
    void twoThreadsSeeEveryFrameInOrder()
    {
        constexpr int kFrame = 3;
        constexpr int kFrames = 400000;
        SampleRing ring(1000);
        // Written by both threads, hence atomic. Errors are collected here and asserted after
        // join(), because a QVERIFY returning earlier would destroy a joinable std::thread and end
        // the program.
        std::atomic<bool> bad{false};
        std::thread producer([&] {
            std::vector<int16_t> chunk;
            int next = 0;
            unsigned seed = 7;
            while (next < kFrames) {
                seed = seed * 1103515245u + 12345u;
                const int frames = std::min(int(1 + (seed >> 16) % 97), kFrames - next);
                chunk.resize(size_t(frames * kFrame));
                for (int f = 0; f < frames; ++f)
                    for (int c = 0; c < kFrame; ++c)
                        chunk[size_t(f * kFrame + c)] = int16_t((next + f) * kFrame + c);
                const int wrote = ring.write(chunk.data(), int(chunk.size()), kFrame);
                if (wrote % kFrame)
                    bad = true;
                // Advances by what was stored, not by what was offered. The next chunk is built
                // from this position, so frames that did not fit are offered again in order.
                next += wrote / kFrame;
                if (wrote == 0)
                    std::this_thread::yield();
            }
        });
        std::vector<int16_t> buf(256);
        int expected = 0;
        unsigned seed = 3;
        while (expected < kFrames * kFrame) {
            seed = seed * 1103515245u + 12345u;
            // A request for one or two samples is smaller than a frame and returns 0; the loop
            // then yields and tries another size.
            const int got = ring.read(buf.data(), int(1 + (seed >> 16) % 256), kFrame);
            if (got % kFrame)
                bad = true;
            // The 1200000 samples run far past the 16-bit range. Producer and reader narrow their
            // counters the same way, so the wrapped values still match.
            for (int i = 0; i < got; ++i, ++expected)
                if (buf[size_t(i)] != int16_t(expected))
                    bad = true;
            if (got == 0)
                std::this_thread::yield();
        }
        producer.join();
        QVERIFY(!bad);
        QCOMPARE(ring.readAvailable(), 0);
    }

    // The sizes follow from two seconds at 44100 samples per second, rounded up to a power of two,
    // at two bytes a sample: stereo needs 176400, gets 262144 samples and so 524288 bytes. A
    // refused channel count has no ring.
    void deviceEndRingSizes_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bytes");
        QTest::newRow("stereo") << 2 << 524288;
        QTest::newRow("mono") << 1 << 262144;
        QTest::newRow("zero channels refused") << 0 << 0;
        QTest::newRow("255 channels refused") << 255 << 0;
        QTest::newRow("negative refused") << -2 << 0;
    }
    void deviceEndRingSizes()
    {
        QFETCH(int, channels);
        QFETCH(int, bytes);
        AudioDeviceIO end(false, channels);
        QCOMPARE(end.ringBytes(), bytes);
        QCOMPARE(end.sampleRate(), 44100);
        QCOMPARE(end.bytesPerSample(), 2);
        if (bytes == 0)
            QVERIFY(!end.open());
    }

    // An end that is not running reports the write as fully taken, 64 of 64 bytes, whereas a
    // running end with a full ring reports 0, as the next test shows. close() succeeds although
    // nothing was opened.
    void idleEndDropsWritesAndReadsNothing()
    {
        AudioDeviceIO end(false, 2);
        char buf[64] = {};
        QCOMPARE(end.write(buf, 64), 64);
        QCOMPARE(end.read(buf, 64), 0);
        end.restart(); // not running: nothing happens
        QVERIFY(!end.isRunning());
        end.start(); // no stream: nothing happens
        QVERIFY(!end.isRunning());
        QVERIFY(end.close());
    }

    void aSixByteWriteIntoANearlyFullRing_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("freeSamples");
        QTest::addColumn<int>("stored");
        QTest::newRow("mono, one free sample") << 1 << 1 << 2;
        QTest::newRow("stereo, one free frame") << 2 << 2 << 4;
        QTest::newRow("stereo, full") << 2 << 0 << 0;
    }
    void aSixByteWriteIntoANearlyFullRing()
    {
        QFETCH(int, channels);
        QFETCH(int, freeSamples);
        QFETCH(int, stored);
        DrivenEnd end(false, channels);
        end.setRunning(true);
        // ringSize() counts samples and write() counts bytes, hence the factor 2 below. The six
        // bytes are three samples: mono with one free slot stores 2 bytes, stereo with one free
        // frame stores 4.
        const int samples = end.ringSize() - freeSamples;
        const std::vector<int16_t> fill(size_t(samples), 1);
        QCOMPARE(end.write(fill.data(), samples * 2), samples * 2);
        const int16_t six[3] = {7, 8, 9};
        QCOMPARE(end.write(six, 6), stored);
    }

    void readsReturnWholeSamplesAndFrames_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("got");
        QTest::newRow("mono odd") << 1 << 5 << 4;
        QTest::newRow("mono one byte") << 1 << 1 << 0;
        QTest::newRow("stereo odd") << 2 << 7 << 4;
        QTest::newRow("stereo six") << 2 << 6 << 4;
        QTest::newRow("stereo more than held") << 2 << 100 << 16;
    }
    void readsReturnWholeSamplesAndFrames()
    {
        QFETCH(int, channels);
        QFETCH(int, asked);
        QFETCH(int, got);
        // The first constructor argument picks the direction: true for capture, false for output.
        // The 8 samples are 16 bytes in mono and stereo alike; a stereo request for 7 bytes covers
        // one whole 4-byte frame, so 4 come back.
        DrivenEnd end(true, channels);
        end.setRunning(true);
        const auto held = ramp(8);
        // The capture side is filled by the callback.
        end.onDeviceBuffer(held.data(), nullptr, (unsigned long)(8 / channels));
        std::vector<char> dst(size_t(asked) + 8, 0);
        QCOMPARE(end.read(dst.data(), asked), got);
        QCOMPARE(got % 2, 0);
    }

    void outputUnderflowPlaysSilence()
    {
        DrivenEnd end(false, 2);
        end.setRunning(true);
        const auto three = ramp(6); // three frames
        QCOMPARE(end.write(three.data(), 12), 12);
        // The non-zero content proves that the callback writes the silence itself; in a zeroed
        // buffer an untouched tail would look the same.
        std::vector<int16_t> device(16, int16_t(0x7777)); // 8 frames of stale content
        end.onDeviceBuffer(nullptr, device.data(), 8);
        QCOMPARE(device, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        // Ring drained: a whole buffer of silence.
        std::fill(device.begin(), device.end(), int16_t(0x5555));
        end.onDeviceBuffer(nullptr, device.data(), 8);
        QCOMPARE(device, std::vector<int16_t>(16, 0));
    }

    // Three does not divide a power of two, so a full ring has a sample or two left over. If the
    // overflow were cut inside a frame, the next callback's data would start on the wrong channel.
    // Each sample holds its channel number, which makes such a shift visible.
    void channelOrderSurvivesAFullCaptureRing()
    {
        DrivenEnd end(true, 3);
        end.setRunning(true);
        const int frames = end.ringSize() / 3 + 5; // more than fits
        std::vector<int16_t> in(size_t(frames * 3));
        for (int f = 0; f < frames; ++f)
            for (int c = 0; c < 3; ++c)
                in[size_t(f * 3 + c)] = int16_t(c);
        end.onDeviceBuffer(in.data(), nullptr, (unsigned long)frames);
        std::vector<int16_t> out(size_t(end.ringSize()));
        const int bytes = end.read(out.data(), end.ringSize() * 2);
        QCOMPARE(bytes % 6, 0);
        // Dividing before multiplying drops the leftover samples that make no whole frame. The 6
        // above is three channels of two bytes.
        QCOMPARE(bytes / 2, (end.ringSize() / 3) * 3);
        // A second callback after draining starts on channel 0 again.
        end.onDeviceBuffer(in.data(), nullptr, 2);
        int16_t two[6] = {};
        QCOMPARE(end.read(two, 12), 12);
        QCOMPARE(std::vector<int16_t>(two, two + 6), (std::vector<int16_t>{0, 1, 2, 0, 1, 2}));
    }
};

// These tests use no widgets, so an application object without GUI support is enough.
QTEST_GUILESS_MAIN(TestAtkRing)
#include "tst_atk_ring.moc"
