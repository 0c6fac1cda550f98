#include "record/MicCurve.h"

#include "platform/ByteReader.h"
#include "platform/RegularFile.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <optional>
#include <system_error>
#include <thread>

namespace {

constexpr float kTwoPi = 6.2831855f; // 2 pi rounded to float, as the grid is defined
constexpr int kProgressSteps = 64;
// Threads pay off only for long correlations; a few suffice (the machine is the user's).
constexpr qint64 kMinWorkPerThread = qint64(1) << 22; // multiply-adds
constexpr int kMaxCorrelationThreads = 4;
// Refinement stops when |r - R x| <= tolerance |r|, near what a 512-term double product
// can resolve; each step gains about seven digits.
constexpr double kRefineTolerance = 1e-13;
constexpr int kMaxRefineSteps = 8;

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic>;
using Vector = Eigen::Matrix<double, Eigen::Dynamic, 1>;

bool report(const MicCurveProgress& progress, int percent)
{
    return !progress || progress(percent);
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define SONARK_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SONARK_VECTOR_CLONES
#endif

// The sums below add integers below 2^53 (16-bit products, at most kMicCurveMaxSamples
// of them), so every order of addition gives the same, exact result: the kernels are
// free to take several samples per pass over the lags.

// acc[l] += x * s[b - l] over l < m, where lags[l] is s[b - l].
void correlateOne(double* autoAcc, double* crossAcc, const double* lags, double sb, double yb, int m)
{
    for (int l = 0; l < m; ++l) {
        autoAcc[l] += sb * lags[l];
        if (crossAcc)
            crossAcc[l] += yb * lags[l];
    }
}

// Four samples b..b+3 at once (sb, yb: their stimulus and recording values), all taps
// lags valid; lags[l - j] is s[b + j - l]. Each accumulator is loaded and stored once per
// four samples, and the loop over the lags vectorises.
SONARK_VECTOR_CLONES
void correlateFour(double* autoAcc, double* crossAcc, const double* lags, const double* sb, const double* yb,
                   int taps)
{
    const double s0 = sb[0], s1 = sb[1], s2 = sb[2], s3 = sb[3];
    const double y0 = yb[0], y1 = yb[1], y2 = yb[2], y3 = yb[3];
    for (int l = 0; l < taps; ++l) {
        const double v0 = lags[l], v1 = lags[l - 1], v2 = lags[l - 2], v3 = lags[l - 3];
        autoAcc[l] += (s0 * v0 + s1 * v1) + (s2 * v2 + s3 * v3);
        crossAcc[l] += (y0 * v0 + y1 * v1) + (y2 * v2 + y3 * v3);
    }
}

SONARK_VECTOR_CLONES
void crossFour(double* crossAcc, const double* lags, const double* yb, int taps)
{
    const double y0 = yb[0], y1 = yb[1], y2 = yb[2], y3 = yb[3];
    for (int l = 0; l < taps; ++l)
        crossAcc[l] += (y0 * lags[l] + y1 * lags[l - 1]) + (y2 * lags[l - 2] + y3 * lags[l - 3]);
}

// The sums of samples [begin, end) into autoAcc (may be null) and crossAcc. Only the
// first range reports progress; every range polls the shared stop.
bool correlateRange(const int16_t* s, const int16_t* y, const double* sRev, int taps, int n, int begin, int end,
                    double* autoAcc, double* crossAcc, std::atomic_bool& stop, const MicCurveProgress* progress,
                    int percentSpan)
{
    const int chunk = std::max(4, ((end - begin) / kProgressSteps) & ~3);
    int b = begin;
    while (b < end) {
        const double* lags = sRev + (n - 1 - b);
        if (b >= taps - 1 && b + 3 < end) {
            const double sb[4] = {double(s[b]), double(s[b + 1]), double(s[b + 2]), double(s[b + 3])};
            const double yb[4] = {double(y[b]), double(y[b + 1]), double(y[b + 2]), double(y[b + 3])};
            if (autoAcc)
                correlateFour(autoAcc, crossAcc, lags, sb, yb, taps);
            else
                crossFour(crossAcc, lags, yb, taps);
            b += 4;
        } else {
            const int m = std::min(b + 1, taps);
            if (autoAcc)
                correlateOne(autoAcc, crossAcc, lags, s[b], y[b], m);
            else // the cross sum alone, in the first accumulator
                correlateOne(crossAcc, nullptr, lags, y[b], 0.0, m);
            ++b;
        }
        if ((b - begin) % chunk < 4) {
            if (stop.load(std::memory_order_relaxed))
                return false;
            if (progress && !report(*progress, int(qint64(b - begin) * percentSpan / (end - begin)))) {
                stop.store(true);
                return false;
            }
        }
    }
    return true;
}

// r[l] = sum_{b>=l} y[b] s[b-l] and, when a is given, a[l] = sum_{b>=l} s[b] s[b-l], for
// l < taps. Long inputs are split over a few threads, each with its own accumulators;
// the sums being exact, the split does not change the result.
bool correlations(const int16_t* s, const int16_t* y, int taps, int n, std::vector<double>* a,
                  std::vector<double>& r, const MicCurveProgress& progress, int percentSpan)
{
    // sRev[n - 1 - b + l] = s[b - l]: the lags of sample b lie side by side.
    std::vector<double> sRev(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        sRev[size_t(i)] = s[n - 1 - i];

    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const qint64 work = qint64(n) * taps;
    const int parts = int(std::clamp<qint64>(work / kMinWorkPerThread, 1, std::min(cores, kMaxCorrelationThreads)));
    const int stride = 2 * taps;
    std::vector<std::vector<double>> acc(size_t(parts), std::vector<double>(size_t(stride), 0.0));
    std::atomic_bool stop{false};
    std::vector<char> done(size_t(parts), 0);
    const auto run = [&](int part) {
        const int begin = int(qint64(n) * part / parts);
        const int end = int(qint64(n) * (part + 1) / parts);
        double* base = acc[size_t(part)].data();
        done[size_t(part)] = correlateRange(s, y, sRev.data(), taps, n, begin, end, a ? base : nullptr, base + taps,
                                            stop, part == 0 ? &progress : nullptr, percentSpan);
    };
    std::vector<std::thread> helpers;
    for (int part = 1; part < parts; ++part) {
        try {
            helpers.emplace_back(run, part);
        } catch (const std::system_error&) {
            run(part); // no thread to be had: this one does that part too
        }
    }
    run(0);
    for (std::thread& helper : helpers)
        helper.join();
    if (std::find(done.begin(), done.end(), 0) != done.end())
        return false;

    r.assign(size_t(taps), 0.0);
    if (a)
        a->assign(size_t(taps), 0.0);
    for (const std::vector<double>& part : acc)
        for (int l = 0; l < taps; ++l) {
            if (a)
                (*a)[size_t(l)] += part[size_t(l)];
            r[size_t(l)] += part[size_t(taps + l)];
        }
    return true;
}

// R[k][l] = sum_{b>=max(k,l)} s[b-k] s[b-l] from its first row: stepping down the
// diagonal drops the one product that runs off the end of the recording,
// R[k][l] = R[k-1][l-1] - s[n-k] s[n-l]. Only the lower triangle is filled.
Matrix normalMatrix(const std::vector<double>& a, const int16_t* s, int taps, int n)
{
    Matrix R(taps, taps); // the upper triangle is never read
    for (int l = 0; l < taps; ++l)
        R(l, 0) = a[size_t(l)];
    for (int k = 1; k < taps; ++k) {
        const double sk = s[n - k];
        const double* prev = &R(k - 1, k - 1);
        double* col = &R(k, k);
        for (int l = k; l < taps; ++l)
            col[l - k] = prev[l - k] - sk * double(s[n - l]);
    }
    return R;
}

bool validFitArgs(const int16_t* s, const int16_t* y, int taps, int n)
{
    return s && y && taps >= 1 && n >= taps && n <= kMicCurveMaxSamples;
}

bool finite(const Vector& v)
{
    for (Eigen::Index i = 0; i < v.size(); ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

} // namespace

// The normal matrix and its Cholesky factor. The factor is taken in single precision
// (half the work of double) and the solution refined against the double matrix until
// the residual is at rounding level, so the taps are those of a double solve; a matrix
// whose float factor fails or does not converge is factorised in double instead.
struct MicCurveFitter::Factor
{
    std::vector<int16_t> stimulus;
    int taps = 0;
    Matrix normal; // lower triangle
    Eigen::MatrixXf lower; // the float factor, in place: single refers to it, so no copies
    std::optional<Eigen::LLT<Eigen::Ref<Eigen::MatrixXf>>> single;
    Eigen::LLT<Matrix> full;
    bool useFull = false;

    Factor() = default;
    Factor(const Factor&) = delete;
    Factor& operator=(const Factor&) = delete;

    bool factorise()
    {
        // Factorised in place: no copies of the matrix (fresh megabytes cost page faults).
        lower.resize(normal.rows(), normal.cols());
        for (Eigen::Index j = 0; j < normal.cols(); ++j)
            for (Eigen::Index i = j; i < normal.rows(); ++i)
                lower(i, j) = float(normal(i, j));
        single.emplace(lower);
        if (single->info() == Eigen::Success)
            return true;
        useFull = true;
        full.compute(normal);
        return full.info() == Eigen::Success;
    }

    bool solve(const Vector& r, Vector& x)
    {
        if (!useFull) {
            const double target = kRefineTolerance * r.norm();
            x = single->solve(r.cast<float>()).cast<double>();
            for (int step = 0; step < kMaxRefineSteps; ++step) {
                const Vector residual = r - normal.selfadjointView<Eigen::Lower>() * x;
                if (!(residual.norm() > target))
                    return finite(x);
                x += single->solve(residual.cast<float>()).cast<double>();
            }
            // Too ill-conditioned for the float factor: from now on in double.
            useFull = true;
            full.compute(normal);
            if (full.info() != Eigen::Success)
                return false;
        }
        x = full.solve(r);
        return finite(x);
    }
};

std::vector<float> micCurveFrequencies(int rate, int points)
{
    std::vector<float> freqs;
    if (rate <= 0 || points < 1)
        return freqs;
    freqs.resize(size_t(points));
    const float ratio = points > 1 ? float(std::exp(std::log((rate * 0.5) / 20.0) / (points - 1))) : 1.0f;
    for (int i = 0; i < points; ++i)
        freqs[size_t(i)] = 20.0f * std::pow(ratio, float(i));
    return freqs;
}

MicCurveFitter::MicCurveFitter() = default;
MicCurveFitter::~MicCurveFitter() = default;

bool MicCurveFitter::fit(const int16_t* s, const int16_t* y, int taps, int n, std::vector<double>& h,
                         const MicCurveProgress& progress)
{
    m_lastReused = false;
    if (!validFitArgs(s, y, taps, n))
        return false;
    const bool reuse = m_factor && m_factor->taps == taps && m_factor->stimulus.size() == size_t(n)
                       && std::equal(s, s + n, m_factor->stimulus.begin());
    std::vector<double> r;
    if (reuse) {
        if (!correlations(s, y, taps, n, nullptr, r, progress, 95))
            return false;
    } else {
        m_factor.reset();
        std::vector<double> a;
        if (!correlations(s, y, taps, n, &a, r, progress, 80))
            return false;
        auto factor = std::make_unique<Factor>();
        factor->normal = normalMatrix(a, s, taps, n);
        if (!factor->factorise() || !report(progress, 95))
            return false;
        factor->stimulus.assign(s, s + n);
        factor->taps = taps;
        m_factor = std::move(factor);
    }
    Vector x;
    if (!m_factor->solve(Eigen::Map<const Vector>(r.data(), taps), x))
        return false;
    h.assign(x.data(), x.data() + taps);
    m_lastReused = reuse;
    return report(progress, 96);
}

bool MicCurveFitter::curve(const int16_t* stimulus, const int16_t* recording, float* freqs, float* levels, int n,
                           int taps, int points, int rate, const MicCurveProgress& progress)
{
    if (!freqs || !levels || points < 1 || rate <= 0)
        return false;
    std::vector<double> h;
    if (!fit(stimulus, recording, taps, n, h, progress))
        return false;
    const std::vector<float> grid = micCurveFrequencies(rate, points);
    std::vector<float> out(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i) {
        // The phase step in float as the grid defines it; the sum in double.
        const float omega = grid[size_t(i)] * kTwoPi / float(rate);
        // e^{j omega k} by rotation: 512 steps in double drift by about 1e-13.
        const std::complex<double> step = std::polar(1.0, double(omega));
        std::complex<double> turn = 1.0;
        std::complex<double> sum = 0.0;
        for (int k = 0; k < taps; ++k) {
            sum += h[size_t(k)] * turn;
            turn *= step;
        }
        const double magnitude = std::abs(sum);
        out[size_t(i)] = magnitude > 0.0 ? std::max(float(20.0 * std::log10(magnitude)), kMicCurveFloorDb)
                                         : kMicCurveFloorDb;
    }
    std::copy(grid.begin(), grid.end(), freqs);
    std::copy(out.begin(), out.end(), levels);
    return report(progress, 100);
}

bool firLeastSquares(const int16_t* s, const int16_t* y, int taps, int n, std::vector<double>& h,
                     const MicCurveProgress& progress)
{
    MicCurveFitter fitter;
    return fitter.fit(s, y, taps, n, h, progress);
}

bool computeMicCurve(const int16_t* stimulus, const int16_t* recording, float* freqs, float* levels, int n, int taps,
                     int points, int rate, const MicCurveProgress& progress)
{
    MicCurveFitter fitter;
    return fitter.curve(stimulus, recording, freqs, levels, n, taps, points, rate, progress);
}

namespace {

// The header and size checks, in the order the file is read.
MicCurveFile::Status checkLayout(const QByteArray& header, qint64 size, int& rate, MicCurveFile& out)
{
    ByteReader reader(header);
    const uint32_t first = reader.u32();
    const uint32_t rateWord = reader.u32();
    if (!reader.ok() || first != 0)
        return MicCurveFile::Status::BadHeader;
    out.headerRate = rateWord;
    out.sampleCount = (size - kMicCurveHeaderBytes) / 2;
    if (size % 2 != 0)
        return MicCurveFile::Status::OddSize;
    if (rateWord == 0 || rateWord > uint32_t(kMicCurveMaxRate))
        return MicCurveFile::Status::BadRate;
    const qint64 samples = (size - kMicCurveHeaderBytes) / 2;
    if (samples < kMicCurveMinSamples)
        return MicCurveFile::Status::TooShort;
    if (samples > kMicCurveMaxSamples)
        return MicCurveFile::Status::TooLong;
    rate = int(rateWord);
    return MicCurveFile::Status::Ok;
}

void takeSamples(const QByteArray& pcm, MicCurveFile& out, int rate)
{
    ByteReader reader(pcm);
    std::vector<int16_t> samples(static_cast<size_t>(pcm.size() / 2));
    for (int16_t& v : samples)
        v = reader.i16();
    out.rate = rate;
    out.samples = std::move(samples);
}

} // namespace

MicCurveFile::Status MicCurveFile::parse(const QByteArray& bytes, MicCurveFile& out)
{
    int rate = 0;
    const Status status = checkLayout(bytes.left(kMicCurveHeaderBytes), bytes.size(), rate, out);
    if (status == Status::Ok)
        takeSamples(bytes.mid(kMicCurveHeaderBytes), out, rate);
    return status;
}

MicCurveFile::Status MicCurveFile::read(const QString& path, MicCurveFile& out)
{
    QFile file;
    if (!RegularFile::open(file, path, nullptr))
        return Status::Unreadable;
    const QByteArray header = file.read(kMicCurveHeaderBytes);
    int rate = 0;
    const Status status = checkLayout(header, file.size(), rate, out);
    if (status != Status::Ok)
        return status;
    const qint64 pcmBytes = file.size() - kMicCurveHeaderBytes;
    const QByteArray pcm = file.read(pcmBytes);
    if (pcm.size() != pcmBytes)
        return Status::Unreadable;
    takeSamples(pcm, out, rate);
    return Status::Ok;
}
