/*
 * Checks the path from a noise stimulus and its recording to a level curve: the least-squares
 * filter taps, their levels on a frequency grid, and the parser for stored recordings. Synthetic
 * recordings with known echoes take the place of a microphone, so expected taps and decibels can
 * be worked out by hand. Other references are fixed samples and a numpy solution computed in a
 * child process. Functions ending in _data fill the rows that Qt Test hands one at a time to the
 * slot of the same name.
 */
#include "record/MicCurve.h"
#include "values/AudioLevel.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Reseeds on each call because the generator keeps its state outside this function. Two calls with
// the same n therefore give the same samples, whichever test ran before.
std::vector<int16_t> stimulus(int n)
{
    std::vector<int16_t> s(static_cast<size_t>(n));
    seedNoise(kMicCurveSeed);
    fillNoise(kMicCurveNoiseAmplitude, s.data(), n);
    return s;
}

// floor(gain * s[b - delay]) in 16 bits, 0 before the start.
std::vector<int16_t> delayed(const std::vector<int16_t>& s, int delay, double gain)
{
    std::vector<int16_t> y(s.size(), 0);
    // Floor differs from a plain cast below zero: gain 0.5 on the sample -3 gives -1.5, stored as
    // -2 and not -1.
    for (size_t b = size_t(delay); b < s.size(); ++b)
        y[b] = int16_t(std::floor(gain * s[b - size_t(delay)]));
    return y;
}

// A room-like response: a few decaying echoes plus a little noise of another generator,
// so the fit has something of every tap to find.
std::vector<int16_t> roomResponse(const std::vector<int16_t>& s)
{
    // Each pair is a delay in samples and a gain. A delay must stay below the number of fitted
    // taps, or no tap can hold that echo. The gains' magnitudes sum to 0.87, so the echoes reach
    // about 28508 at most and leave room for the noise.
    const std::vector<std::pair<int, double>> echoes = {{0, 0.4}, {3, -0.25}, {17, 0.15}, {120, 0.05}, {511, 0.02}};
    std::vector<int16_t> y(s.size());
    // The fixed start value repeats the same noise on every call, and the unsigned type lets the
    // multiplication below wrap at 32 bits.
    uint32_t state = 99;
    for (size_t b = 0; b < s.size(); ++b) {
        double v = 0;
        for (const auto& [k, g] : echoes)
            if (b >= size_t(k))
                v += g * s[b - size_t(k)];
        state = state * 1664525u + 1013904223u;
        // The upper half of the state read as a signed 16-bit number, divided by 64, adds at most
        // 512 either way.
        v += double(int16_t(state >> 16)) / 64.0;
        // Clamping comes before the narrowing: a value such as 33000 would otherwise be stored as
        // -32536.
        y[b] = int16_t(std::lround(std::clamp(v, -32768.0, 32767.0)));
    }
    return y;
}

// Low byte first whatever the host's byte order: 48000 is 0xBB80 and becomes 80 bb 00 00.
QByteArray le32(uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// Two header words, then samples that are each 0x0101, or 257. The words are written as given so
// that rows can build invalid headers, and a count of 0 leaves just the 8 header bytes.
QByteArray curveFileBytes(uint32_t first, uint32_t rate, int samples)
{
    QByteArray bytes = le32(first) + le32(rate);
    bytes.append(QByteArray(samples * 2, '\x01'));
    return bytes;
}

} // namespace

using Status = MicCurveFile::Status;
// Lets addColumn and QFETCH carry the status inside a QVariant. It has to stand outside the
// unnamed namespace and ahead of the class that uses it.
Q_DECLARE_METATYPE(MicCurveFile::Status)

class TestMicCurve : public QObject
{
    Q_OBJECT
private slots:
    // The ratios follow from equal steps on a logarithmic scale: 20 Hz to 24000 Hz is a factor of
    // 1200, and 1200 to the power 1/199 is about 1.03627.
    void frequencyGridRunsFrom20HzToHalfTheRate_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<float>("ratio");
        QTest::addColumn<double>("last");
        QTest::newRow("48000") << 48000 << 1.0362709f << 24000.13;
        QTest::newRow("16000") << 16000 << 1.0305657f << 8000.08;
        QTest::newRow("44100") << 44100 << 1.0358297f << 22050.0;
    }
    void frequencyGridRunsFrom20HzToHalfTheRate()
    {
        QFETCH(int, rate);
        QFETCH(float, ratio);
        QFETCH(double, last);
        const std::vector<float> f = micCurveFrequencies(rate, kMicCurvePoints);
        QCOMPARE(int(f.size()), kMicCurvePoints);
        QCOMPARE(f[0], 20.0f);
        QCOMPARE(f[1] / f[0], ratio);
        // The last point need not land exactly on half the rate: the 48000 row expects 24000.13.
        // The fixed index 199 assumes a grid of 200 points.
        QVERIFY2(std::abs(f[199] - last) < 0.2, qPrintable(QString::number(f[199], 'f', 3)));
        for (int i = 1; i < kMicCurvePoints; ++i)
            QVERIFY(f[size_t(i)] > f[size_t(i - 1)]);
    }

    // Pins the seed, the amplitude and the generator together; a change to one of them shows up
    // here as different samples.
    void stimulusWithSeed457BeginsWithTheKnownSamples()
    {
        const std::vector<int16_t> s = stimulus(8);
        const std::vector<int16_t> expected = {27394, 18465, 1914, -16387, -20332, -2440, 20702, -8143};
        QCOMPARE(s, expected);
    }

    // A pure delay with a gain has the same level at every frequency, so one number covers the
    // whole grid: gain 0.5 gives 20 * log10(0.5) = -6.0206 dB. That row has twice the tolerance,
    // as halving an odd sample loses half a unit to the floor.
    void knownResponsesGiveTheirLevels_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("delay");
        QTest::addColumn<double>("gain");
        QTest::addColumn<double>("levelDb");
        QTest::addColumn<double>("toleranceDb");
        QTest::newRow("identity") << 32768 << 0 << 1.0 << 0.0 << 0.01;
        QTest::newRow("identity-shortest-file") << kMicCurveMinSamples << 0 << 1.0 << 0.0 << 0.01;
        QTest::newRow("delay-10-half") << 32768 << 10 << 0.5 << -6.0206 << 0.02;
    }
    void knownResponsesGiveTheirLevels()
    {
        QFETCH(int, n);
        QFETCH(int, delay);
        QFETCH(double, gain);
        QFETCH(double, levelDb);
        QFETCH(double, toleranceDb);
        const std::vector<int16_t> s = stimulus(n);
        const std::vector<int16_t> y = delayed(s, delay, gain);

        std::vector<double> h;
        QVERIFY(firLeastSquares(s.data(), y.data(), kMicCurveTaps, n, h));
        QCOMPARE(int(h.size()), kMicCurveTaps);
        // A single tap carries the whole response: with delay 10 and gain 0.5, h[10] must be near
        // 0.5 and the others near 0.
        for (int k = 0; k < kMicCurveTaps; ++k)
            QVERIFY2(std::abs(h[size_t(k)] - (k == delay ? gain : 0.0)) < 1e-3, qPrintable(QString::number(k)));

        std::vector<float> freqs(kMicCurvePoints), levels(kMicCurvePoints);
        QVERIFY(computeMicCurve(s.data(), y.data(), freqs.data(), levels.data(), n, kMicCurveTaps, kMicCurvePoints,
                                48000));
        QCOMPARE(freqs[0], 20.0f);
        for (int i = 0; i < kMicCurvePoints; ++i)
            QVERIFY2(std::abs(levels[size_t(i)] - levelDb) < toleranceDb,
                     qPrintable(QString("%1 Hz: %2 dB").arg(freqs[size_t(i)]).arg(levels[size_t(i)])));
    }

    // A recording of zeros fits zero taps, and the logarithm of zero is minus infinity. The call
    // still succeeds, with the floor value at each frequency.
    void silentRecordingSitsOnTheFloorNotMinusInfinity()
    {
        const std::vector<int16_t> s = stimulus(4096);
        const std::vector<int16_t> y(s.size(), 0);
        std::vector<float> freqs(kMicCurvePoints), levels(kMicCurvePoints);
        QVERIFY(computeMicCurve(s.data(), y.data(), freqs.data(), levels.data(), 4096, kMicCurveTaps,
                                kMicCurvePoints, 48000));
        for (float l : levels)
            QCOMPARE(l, kMicCurveFloorDb);
    }

    // Each row spoils one input and keeps the others usable, so a refusal can be traced to a
    // single cause.
    void unusableArgumentsLeaveTheOutputsAlone_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("taps");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("silentStimulus");
        QTest::newRow("fewer-samples-than-taps") << 511 << 512 << 48000 << false;
        QTest::newRow("no-taps") << 4096 << 0 << 48000 << false;
        QTest::newRow("rate-0") << 4096 << 512 << 0 << false;
        QTest::newRow("silent-stimulus-is-singular") << 4096 << 512 << 48000 << true;
    }
    void unusableArgumentsLeaveTheOutputsAlone()
    {
        QFETCH(int, n);
        QFETCH(int, taps);
        QFETCH(int, rate);
        QFETCH(bool, silentStimulus);
        // The buffers hold 4096 samples whatever n says, so the row with n = 511 stays inside
        // them.
        std::vector<int16_t> s = stimulus(4096);
        if (silentStimulus)
            std::fill(s.begin(), s.end(), 0);
        const std::vector<int16_t> y = stimulus(4096);
        // The value 7 is a marker: finding it in every element afterwards shows that the refusal
        // came before the first write.
        std::vector<float> freqs(kMicCurvePoints, 7.0f), levels(kMicCurvePoints, 7.0f);
        QVERIFY(!computeMicCurve(s.data(), y.data(), freqs.data(), levels.data(), n, taps, kMicCurvePoints, rate));
        QVERIFY(std::all_of(freqs.begin(), freqs.end(), [](float v) { return v == 7.0f; }));
        QVERIFY(std::all_of(levels.begin(), levels.end(), [](float v) { return v == 7.0f; }));
    }

    // The matrix depends on the stimulus alone and the recording enters only the right-hand side,
    // so a second recording of the same stimulus can use the first one's factor.
    void fitterReusesTheFactorisationForTheSameStimulus()
    {
        const int n = 8192;
        const std::vector<int16_t> s = stimulus(n);
        const std::vector<int16_t> y1 = roomResponse(s);
        const std::vector<int16_t> y2 = delayed(s, 3, 0.25);
        MicCurveFitter fitter;
        std::vector<double> h1, h2, fresh;
        QVERIFY(fitter.fit(s.data(), y1.data(), kMicCurveTaps, n, h1));
        QVERIFY(!fitter.lastFitReused());
        QVERIFY(fitter.fit(s.data(), y2.data(), kMicCurveTaps, n, h2));
        QVERIFY(fitter.lastFitReused());
        // The one-off solver has no earlier factor to lean on. QCOMPARE allows doubles a relative
        // difference of about 1e-12, so reuse may not cost accuracy.
        QVERIFY(firLeastSquares(s.data(), y2.data(), kMicCurveTaps, n, fresh));
        for (int k = 0; k < kMicCurveTaps; ++k)
            QCOMPARE(h2[size_t(k)], fresh[size_t(k)]);

        // Another stimulus (here: one sample changed) must not reuse the old matrix.
        std::vector<int16_t> other = s;
        // Flipping bit 6 moves the last sample by 64. Changing the very last one catches a
        // comparison that stops short of the end.
        other[n - 1] = int16_t(other[n - 1] ^ 0x40);
        QVERIFY(fitter.fit(other.data(), y2.data(), kMicCurveTaps, n, h2));
        QVERIFY(!fitter.lastFitReused());
    }

    // The callback receives a percentage and returns whether to go on. Repeated values pass the
    // sorted check, a falling one fails it.
    void progressRisesToCompletionAndCanStopTheFit()
    {
        const int n = 4096;
        const std::vector<int16_t> s = stimulus(n);
        const std::vector<int16_t> y = roomResponse(s);
        std::vector<float> freqs(kMicCurvePoints), levels(kMicCurvePoints);
        QList<int> seen;
        QVERIFY(computeMicCurve(s.data(), y.data(), freqs.data(), levels.data(), n, kMicCurveTaps, kMicCurvePoints,
                                48000, [&](int p) {
                                    seen.append(p);
                                    return true;
                                }));
        QVERIFY(seen.size() > 10);
        QCOMPARE(seen.last(), 100);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));

        int calls = 0;
        std::fill(levels.begin(), levels.end(), 7.0f);
        // Calls one and two return true, and the third returns 3 < 3, which is false. A count
        // still at 3 shows that the callback was not asked again after it refused.
        QVERIFY(!computeMicCurve(s.data(), y.data(), freqs.data(), levels.data(), n, kMicCurveTaps, kMicCurvePoints,
                                 48000, [&](int) { return ++calls < 3; }));
        QCOMPARE(calls, 3);
        QCOMPARE(levels[0], 7.0f);
    }

    // The taps against numpy's least squares on the literal convolution matrix.
    void tapsAgreeWithNumpyLeastSquares_data()
    {
        QTest::addColumn<int>("n");
        // This number also picks the stimulus: 1 keeps the white noise, a larger value averages
        // over that many samples, and 0 puts two tones in its place.
        QTest::addColumn<int>("smoothing");
        QTest::newRow("shortest-file") << kMicCurveMinSamples << 1;
        QTest::newRow("4096") << 4096 << 1;
        // Coloured stimuli make the normal matrix harder for the single-precision factor.
        QTest::newRow("4096-smoothed-3") << 4096 << 3;
        QTest::newRow("4096-smoothed-8") << 4096 << 8;
        QTest::newRow("4096-smoothed-64") << 4096 << 64;
        // Two loud tones over a 1-LSB dither: far beyond what a float factor can resolve.
        QTest::newRow("4096-two-tones") << 4096 << 0;
    }
    void tapsAgreeWithNumpyLeastSquares()
    {
        QFETCH(int, n);
        QFETCH(int, smoothing);
        const QString python = QStringLiteral("/usr/bin/python3");
        if (!QFileInfo::exists(python))
            QSKIP("no /usr/bin/python3: the numpy cross-check is skipped");
        const QString script = QFINDTESTDATA("mic_curve_lstsq.py");
        QVERIFY(!script.isEmpty());

        std::vector<int16_t> s = stimulus(n);
        if (smoothing == 0) {
            // The peaks add up to 28000, which fits 16 bits. The remainder takes the sign of the
            // sample, so the dither is -1, 0 or 1.
            for (size_t b = 0; b < s.size(); ++b)
                s[b] = int16_t(std::lround(16000 * std::sin(0.37 * double(b)) + 12000 * std::sin(1.91 * double(b)))
                               + s[b] % 2);
        } else if (smoothing > 1) {
            // A moving sum of white noise: strongly low-pass.
            const std::vector<int16_t> white = s;
            // Reads the copy because s is overwritten as the loop runs. The divisor stays the same
            // for the first samples too: with smoothing 3, white samples 27394, 18465 and 1914
            // give 9131, 15286 and 15924.
            for (size_t b = 0; b < s.size(); ++b) {
                int sum = 0;
                for (int j = 0; j < smoothing && size_t(j) <= b; ++j)
                    sum += white[b - size_t(j)];
                s[b] = int16_t(sum / smoothing);
            }
        }
        const std::vector<int16_t> y = roomResponse(s);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile input(dir.filePath("input.raw"));
        QVERIFY(input.open(QIODevice::WriteOnly));
        // The script's input is headerless: all of the stimulus, then all of the recording, as
        // 16-bit little-endian samples.
        for (const std::vector<int16_t>* v : {static_cast<const std::vector<int16_t>*>(&s), &y})
            for (int16_t x : *v)
                input.write(le32(uint16_t(x)).left(2));
        // Closing flushes the buffered bytes, which the child process needs to find in the file.
        input.close();

        QProcess proc;
        proc.start(python, {script, input.fileName(), QString::number(kMicCurveTaps), dir.filePath("taps.txt")});
        QVERIFY(proc.waitForFinished(60000));
        // Exit code 77 asks for a skip. It is tested ahead of the general check, which would count
        // it as a failure.
        if (proc.exitCode() == 77)
            QSKIP(qPrintable("numpy cross-check skipped: " + QString::fromUtf8(proc.readAllStandardError()).trimmed()));
        QVERIFY2(proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0, proc.readAllStandardError());

        QFile out(dir.filePath("taps.txt"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        std::vector<double> reference;
        while (!out.atEnd())
            reference.push_back(out.readLine().trimmed().toDouble());
        QCOMPARE(int(reference.size()), kMicCurveTaps);

        std::vector<double> h;
        QVERIFY(firLeastSquares(s.data(), y.data(), kMicCurveTaps, n, h));
        double worst = 0, scale = 0;
        for (int k = 0; k < kMicCurveTaps; ++k) {
            worst = std::max(worst, std::abs(h[size_t(k)] - reference[size_t(k)]));
            scale = std::max(scale, std::abs(reference[size_t(k)]));
        }
        // The limit scales with the largest reference tap: a tap of 0.4 allows a difference of
        // 4e-7.
        QVERIFY2(worst <= 1e-6 * scale, qPrintable(QString("largest difference %1 of %2").arg(worst).arg(scale)));
        // The fit found the echoes, not just something small (a coloured stimulus leaves
        // the added noise too strong at high frequencies for this).
        if (smoothing == 1)
            QVERIFY(std::abs(reference[0] - 0.4) < 0.01 && std::abs(reference[17] - 0.15) < 0.01);
    }

    void fileBytesParse()
    {
        // u32 0, u32 48000 (0xBB80), then the samples 1, -2, 0x1234 ... as typed from the layout.
        QByteArray bytes = QByteArray::fromHex("00000000" "80bb0000" "0100" "feff" "3412");
        // Pads the three typed samples with zeros up to the minimum, since a shorter body would
        // give TooShort.
        bytes.append(QByteArray((kMicCurveMinSamples - 3) * 2, '\0'));
        MicCurveFile file;
        QCOMPARE(MicCurveFile::parse(bytes, file), Status::Ok);
        QCOMPARE(file.rate, 48000);
        QCOMPARE(int(file.samples.size()), kMicCurveMinSamples);
        QCOMPARE(file.samples[0], int16_t(1));
        QCOMPARE(file.samples[1], int16_t(-2));
        QCOMPARE(file.samples[2], int16_t(0x1234));
    }

    // Lengths and rates sit right at the limits: 999 samples fail where 1000 pass, and 384001
    // fails where 384000 passes. The rate 0xffffffff would be -1 as a signed number and slip under
    // an upper limit.
    void badFilesAreRefusedBeforeAnythingIsRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Status>("status");
        QTest::newRow("empty") << QByteArray() << Status::BadHeader;
        QTest::newRow("header-cut") << QByteArray::fromHex("00000000803e") << Status::BadHeader;
        QTest::newRow("first-word-1") << curveFileBytes(1, 48000, 4096) << Status::BadHeader;
        QTest::newRow("odd-size") << curveFileBytes(0, 48000, 4096) + QByteArray(1, '\0') << Status::OddSize;
        QTest::newRow("rate-0") << curveFileBytes(0, 0, 4096) << Status::BadRate;
        QTest::newRow("rate-above-384000") << curveFileBytes(0, 384001, 4096) << Status::BadRate;
        QTest::newRow("rate-0xffffffff") << curveFileBytes(0, 0xFFFFFFFFu, 4096) << Status::BadRate;
        QTest::newRow("999-samples") << curveFileBytes(0, 48000, kMicCurveMinSamples - 1) << Status::TooShort;
        QTest::newRow("header-only") << curveFileBytes(0, 48000, 0) << Status::TooShort;
        QTest::newRow("1000-samples") << curveFileBytes(0, 48000, kMicCurveMinSamples) << Status::Ok;
        QTest::newRow("rate-384000") << curveFileBytes(0, 384000, 4096) << Status::Ok;
    }
    void badFilesAreRefusedBeforeAnythingIsRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Status, status);
        MicCurveFile file;
        // A marker that no accepted header yields, to show that a refused file leaves the output
        // as it was.
        file.rate = -1;
        QCOMPARE(MicCurveFile::parse(bytes, file), status);
        if (status != Status::Ok) {
            QCOMPARE(file.rate, -1);
            QVERIFY(file.samples.empty());
        }
    }

    void hugeFileIsRefusedFromItsSizeAlone()
    {
        // A sparse file one sample over the cap: refused without reading its body.
        QTemporaryDir dir;
        QFile f(dir.filePath("huge.mcrv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(le32(0) + le32(48000));
        // The 64-bit arithmetic keeps the size from overflowing an int, and resize extends the
        // file without its samples being written.
        QVERIFY(f.resize(kMicCurveHeaderBytes + 2 * (qint64(kMicCurveMaxSamples) + 1)));
        f.close();
        MicCurveFile file;
        QCOMPARE(MicCurveFile::read(f.fileName(), file), Status::TooLong);
        // The count derived from the size is reported even though no sample was loaded.
        QCOMPARE(file.sampleCount, qint64(kMicCurveMaxSamples) + 1);
        QVERIFY(file.samples.empty());
        QCOMPARE(MicCurveFile::read(dir.filePath("missing.mcrv"), file), Status::Unreadable);
    }
};

// Nothing here needs a window, so a core application is enough and the tests run without a
// display.
QTEST_GUILESS_MAIN(TestMicCurve)
#include "tst_mic_curve.moc"
