#include "atk/AudioDeviceIO.h"

#include <QtTest>

#include <portaudio.h>

using namespace atk;

// A computer without any sound device: ALSA is given a configuration whose
// only PCM names a card that does not exist.
class TestAtkAudioIONoDevice : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Beside the null configuration of the test environment.
        QString path = qEnvironmentVariable("ALSA_CONFIG_PATH");
        QVERIFY2(path.endsWith("asound.conf"), "the test environment must set ALSA_CONFIG_PATH");
        path.replace("asound.conf", "no-device.conf");
        QVERIFY(QFile::exists(path));
        qputenv("ALSA_CONFIG_PATH", path.toLocal8Bit());
        QCOMPARE(Pa_Initialize(), paNoError);
        // A machine with a real sound card still lists it through the kernel.
        if (Pa_GetDeviceCount() > 0)
            QSKIP("this machine has a sound device");
        QCOMPARE(Pa_GetDefaultOutputDevice(), paNoDevice);
        QCOMPARE(Pa_GetDefaultInputDevice(), paNoDevice);
    }
    void cleanupTestCase() { Pa_Terminate(); }

    void openFailsAndTheEndKeepsItsIdleBehaviour_data()
    {
        QTest::addColumn<bool>("input");
        QTest::newRow("playback") << false;
        QTest::newRow("capture") << true;
    }
    void openFailsAndTheEndKeepsItsIdleBehaviour()
    {
        QFETCH(bool, input);
        AudioDeviceIO end(input, 2);
        QVERIFY(!end.open());
        QVERIFY(!end.isOpen());
        end.start();
        QVERIFY(!end.isRunning());
        char buf[32] = {};
        QCOMPARE(end.write(buf, 32), 32);
        QCOMPARE(end.read(buf, 32), 0);
        end.restart();
        end.stop();
        QVERIFY(!end.isRunning());
        QVERIFY(end.close());
    }
};

QTEST_GUILESS_MAIN(TestAtkAudioIONoDevice)
#include "tst_atk_audioio_nodevice.moc"
