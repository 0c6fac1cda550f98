/*
 * Takes an AudioDeviceIO through open, start, transfer, restart, stop and close for playback and
 * capture, checking isOpen() and isRunning() after the steps. PortAudio is initialized once before
 * the tests and terminated after them, so each test's local end is closed or destroyed in between.
 * Transfer sizes are checked only as bounds, since an unpaced device may take or give less than
 * asked.
 */
#include "atk/AudioDeviceIO.h"

#include <QtTest>

#include <portaudio.h>

#include <vector>

using namespace atk;

// Runs against ALSA's null device (the test environment points ALSA at
// tests/alsa/asound.conf). The null device is not paced, so nothing here is timed.
class TestAtkAudioIO : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariable("ALSA_CONFIG_PATH").endsWith("tests/alsa/asound.conf"),
                 "the test environment must set ALSA_CONFIG_PATH");
        QCOMPARE(Pa_Initialize(), paNoError);
        QVERIFY(Pa_GetDefaultOutputDevice() != paNoDevice);
        QVERIFY(Pa_GetDefaultInputDevice() != paNoDevice);
    }
    void cleanupTestCase() { Pa_Terminate(); }

    void endOpensStartsStopsRestartsAndCloses_data()
    {
        QTest::addColumn<bool>("input");
        QTest::newRow("playback") << false;
        QTest::newRow("capture") << true;
    }
    void endOpensStartsStopsRestartsAndCloses()
    {
        QFETCH(bool, input);
        AudioDeviceIO end(input, 2);
        QVERIFY(end.open());
        QVERIFY(end.isOpen());
        QVERIFY(!end.isRunning());
        end.start();
        QVERIFY(end.isRunning());
        std::vector<int16_t> buf(1024, 0);
        if (input) {
            const int got = end.read(buf.data(), 2048);
            // Sizes are in bytes: 1024 samples of 16 bits make 2048, and two channels make a frame
            // of 4, so a count such as 1022 would split a frame.
            QVERIFY(got >= 0 && got <= 2048 && got % 4 == 0);
        } else {
            const int wrote = end.write(buf.data(), 2048);
            QVERIFY(wrote >= 0 && wrote <= 2048 && wrote % 4 == 0);
        }
        end.restart();
        QVERIFY(end.isRunning());
        end.stop();
        QVERIFY(!end.isRunning());
        // Not running: writes are dropped as written, reads give nothing.
        QCOMPARE(end.write(buf.data(), 100), 100);
        QCOMPARE(end.read(buf.data(), 100), 0);
        // Restarting a stopped end must not set it running; only start() does that.
        end.restart();
        QVERIFY(!end.isRunning());
        end.start();
        QVERIFY(end.isRunning());
        QVERIFY(end.close());
        QVERIFY(!end.isOpen());
        QVERIFY(!end.isRunning());
        // Closing an end that is already closed still reports success.
        QVERIFY(end.close());
    }

    void aSecondOpenReplacesTheFirstStream()
    {
        AudioDeviceIO end(false, 2);
        QVERIFY(end.open());
        end.start();
        QVERIFY(end.open());
        QVERIFY(end.isOpen());
        // The running state belongs to the replaced stream, so the caller has to call start()
        // again after a second open().
        QVERIFY(!end.isRunning());
        end.start();
        QVERIFY(end.isRunning());
        // The destructor closes the running stream.
    }

    void aMonoEndOpensToo()
    {
        AudioDeviceIO end(true, 1);
        QVERIFY(end.open());
        end.start();
        end.stop();
        QVERIFY(end.close());
    }

    void outOfRangeChannelsAreRefusedWithoutTouchingTheDevice()
    {
        AudioDeviceIO end(false, 255);
        QVERIFY(!end.open());
        QVERIFY(!end.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestAtkAudioIO)
#include "tst_atk_audioio.moc"
