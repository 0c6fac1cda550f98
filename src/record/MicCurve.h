#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Speaker-to-microphone magnitude curves: the least-squares FIR from the noise stimulus
// to a scan recording, evaluated on a logarithmic frequency grid. Pure maths, no Qt
// objects, safe to run on any thread.

constexpr int kMicCurveTaps = 512;
constexpr int kMicCurvePoints = 200;
constexpr int kMicCurveSeed = 457;
constexpr int kMicCurveNoiseAmplitude = 1 << 20; // leaves the generator's values unchanged
// A scan file shorter than the smallest scan cannot carry a 512-tap fit; the largest
// keeps the fit at a few seconds and its buffers at tens of MiB.
constexpr int kMicCurveMinSamples = 1000;
constexpr int kMicCurveMaxSamples = 1 << 22;
constexpr int kMicCurveMaxRate = 384000; // Hz
constexpr int kMicCurveHeaderBytes = 8;
// The floor of the chart for a zero response (20 * log10(0) is -inf).
constexpr float kMicCurveFloorDb = -200.0f;

// Called now and then with the share done (0..100); returning false stops the work.
using MicCurveProgress = std::function<bool(int percent)>;

// Steps 1-2 of the curve: points frequencies from 20 Hz to rate / 2, log spaced, in Hz.
std::vector<float> micCurveFrequencies(int rate, int points);

// The taps that minimise sum_b (y[b] - sum_k h[k] s[b - k])^2 with s before 0 taken as 0,
// from the normal equations. The correlations of the 16-bit inputs are summed exactly in
// double (n <= kMicCurveMaxSamples keeps every sum below 2^53), the normal matrix comes
// from its first row by the shift recurrence, and a Cholesky factor solves it (single
// precision, refined to double accuracy). False for taps < 1, n < taps, a singular
// system, or when progress asked to stop.
bool firLeastSquares(const int16_t* s, const int16_t* y, int taps, int n, std::vector<double>& h,
                     const MicCurveProgress& progress = {});

// The whole curve: freqs and levels (points each) receive Hz and dB. False (outputs
// untouched) on bad arguments, a failed fit or a stop.
bool computeMicCurve(const int16_t* stimulus, const int16_t* recording, float* freqs, float* levels, int n,
                     int taps, int points, int rate, const MicCurveProgress& progress = {});

// Keeps the factorised normal matrix of the last stimulus: every scan of a session plays
// the same stimulus, so the next curve of the same length costs one correlation and two
// triangular solves. One fitter per thread; fitting with another stimulus refactorises.
class MicCurveFitter
{
public:
    MicCurveFitter();
    ~MicCurveFitter();
    MicCurveFitter(const MicCurveFitter&) = delete;
    MicCurveFitter& operator=(const MicCurveFitter&) = delete;

    bool fit(const int16_t* s, const int16_t* y, int taps, int n, std::vector<double>& h,
             const MicCurveProgress& progress = {});
    bool curve(const int16_t* stimulus, const int16_t* recording, float* freqs, float* levels, int n, int taps,
               int points, int rate, const MicCurveProgress& progress = {});
    // Whether the last fit reused the factorisation (for tests and benchmarks).
    bool lastFitReused() const { return m_lastReused; }

private:
    struct Factor;
    std::unique_ptr<Factor> m_factor;
    bool m_lastReused = false;
};

// The scan and ".mcrv" file: u32 0, u32 sample rate, then 16-bit PCM to the end.
struct MicCurveFile
{
    enum class Status {
        Ok,
        Unreadable, // cannot be opened or read
        BadHeader,  // fewer than 8 bytes, or the first word is not 0
        OddSize,    // the size is odd
        BadRate,    // rate 0 or above kMicCurveMaxRate
        TooShort,   // fewer than kMicCurveMinSamples samples
        TooLong,    // more than kMicCurveMaxSamples samples
    };

    int rate = 0;
    std::vector<int16_t> samples;
    // What the header and the size said, kept also when they were refused (for messages).
    quint32 headerRate = 0;
    qint64 sampleCount = 0;

    // Checks the header and the size before it reads the samples; rate and samples are
    // only written for Ok, headerRate and sampleCount once the header was read.
    static Status read(const QString& path, MicCurveFile& out);
    // Parses file bytes already in memory.
    static Status parse(const QByteArray& bytes, MicCurveFile& out);
};
