/*
 * Checks the EQ arithmetic along its whole path: a point becomes biquad sections, the sections
 * become a curve in dB, and they are also exported as fixed-point words inside device packets.
 * Results are held against double-precision references, against stored words and bytes, and
 * against a second core that reaches the same state another way. Further tests feed bad points,
 * indices and orders, which must leave a flat section or an untouched buffer. Most tests build
 * their core through EQPlotCore::create() or a concrete class over the shared grid m_grid;
 * versions 1 and 4 add their sections in parallel, while 0, 2 and 3 cascade them.
 */
#include "eq/BiquadCoeffs.h"
#include "eq/Butterworth.h"
#include "eq/EQKernels.h"
#include "eq/EQDefaults.h"
#include "eq/EQFixedPoint.h"
#include "eq/EQPlotCore.h"
#include "eq/EQPlotCore_HardWareVerison.h"
#include "eq/EQPlotCore_xv2.h"
#include "eq/EQPlotCore_zq20x.h"
#include "eq/EQPlotCore_zq61n.h"
#include "values/Crc16.h"

#include <QSet>
#include <QtTest>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

// QTest::addColumn and QFETCH move values through QVariant, which needs these types declared as
// metatypes. The macro has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(EQPointParams)
Q_DECLARE_METATYPE(BiquadCoeffs)
Q_DECLARE_METATYPE(std::vector<int32_t>)

namespace {

using cd = std::complex<double>;

// The references are computed at this rate alone, so they can be compared with sumCurve(), which
// draws the 48 kHz sections, but not with exports for other rates.
constexpr double kFs = 48000.0;

// Q comes before gain here, while the helper of the same name used in tst_eq_infoview.cpp takes
// gain first. Swapping them compiles without a warning, as both are floats.
EQPointParams point(uint32_t type, float freq, float q, float gain, int rollOff = 0, bool enabled = true)
{
    EQPointParams p;
    p.type = type;
    p.freq = freq;
    p.q = q;
    p.gain = gain;
    p.enabled = enabled ? 1 : 0;
    p.rollOff = rollOff;
    return p;
}

// Independent double-precision references (Audio-EQ Cookbook and the
// bilinear Butterworth magnitude), evaluated at 48 kHz.
cd biquadAt(const double b[3], const double a[3], double f)
{
    // z1 is one sample of delay at f on the unit circle. The arrays need no scaling to a[0] = 1,
    // because a common factor cancels in the quotient.
    const cd z1 = std::polar(1.0, -2.0 * M_PI * f / kFs);
    return (b[0] + b[1] * z1 + b[2] * z1 * z1) / (a[0] + a[1] * z1 + a[2] * z1 * z1);
}

void cookbook(const EQPointParams& p, double b[3], double a[3])
{
    const double w0 = 2.0 * M_PI * p.freq / kFs;
    const double cs = std::cos(w0), sn = std::sin(w0);
    // A is the square root of the amplitude gain, hence 40 and not 20. A bell uses A in the
    // numerator and 1/A in the denominator, so its centre reaches A * A: for +6 dB, A = 1.4125 and
    // A * A = 1.995.
    const double A = std::pow(10.0, p.gain / 40.0);
    double alpha = sn / (2.0 * p.q);
    // For these two types the q field is a shelf slope, not a Q. Slope 1 cancels the first term
    // and leaves alpha = sn / sqrt(2) at any gain. A steep slope with a large gain makes the root
    // negative and alpha NaN, so reference rows must stay clear of that.
    if (p.type == EQHighShelf || p.type == EQLowShelf)
        alpha = sn / 2.0 * std::sqrt((A + 1.0 / A) * (1.0 / p.q - 1.0) + 2.0);
    const double sa = 2.0 * std::sqrt(A) * alpha;
    switch (p.type) {
    case EQHighPass:
        b[0] = (1 + cs) / 2; b[1] = -(1 + cs); b[2] = (1 + cs) / 2;
        a[0] = 1 + alpha; a[1] = -2 * cs; a[2] = 1 - alpha;
        break;
    case EQLowPass:
        b[0] = (1 - cs) / 2; b[1] = 1 - cs; b[2] = (1 - cs) / 2;
        a[0] = 1 + alpha; a[1] = -2 * cs; a[2] = 1 - alpha;
        break;
    case EQPeaking:
        b[0] = 1 + alpha * A; b[1] = -2 * cs; b[2] = 1 - alpha * A;
        a[0] = 1 + alpha / A; a[1] = -2 * cs; a[2] = 1 - alpha / A;
        break;
    case EQHighShelf:
    case EQHighShelfQ:
        b[0] = A * ((A + 1) + (A - 1) * cs + sa);
        b[1] = -2 * A * ((A - 1) + (A + 1) * cs);
        b[2] = A * ((A + 1) + (A - 1) * cs - sa);
        a[0] = (A + 1) - (A - 1) * cs + sa;
        a[1] = 2 * ((A - 1) - (A + 1) * cs);
        a[2] = (A + 1) - (A - 1) * cs - sa;
        break;
    // Takes both low shelf types. The two Advance pass types must not get here; referenceDb()
    // handles them before it calls this function.
    default:
        b[0] = A * ((A + 1) - (A - 1) * cs + sa);
        b[1] = 2 * A * ((A - 1) - (A + 1) * cs);
        b[2] = A * ((A + 1) - (A - 1) * cs - sa);
        a[0] = (A + 1) + (A - 1) * cs + sa;
        a[1] = -2 * ((A - 1) + (A + 1) * cs);
        a[2] = (A + 1) + (A - 1) * cs - sa;
        break;
    }
}

double referenceDb(const EQPointParams& p, double f)
{
    if (p.type == EQHighPassAdvance || p.type == EQLowPassAdvance) {
        // Roll-off 0 means order 1, so index 5 is order 6, or 36 dB per octave. The tangents undo
        // the frequency warping of the bilinear transform, and the corner is cut to whole Hz as
        // int does. At the corner r is 1, which gives -3.01 dB for any order.
        const int order = p.rollOff + 1;
        double r = std::tan(M_PI * f / kFs) / std::tan(M_PI * double(int(p.freq)) / kFs);
        if (p.type == EQHighPassAdvance)
            r = 1.0 / r;
        return -10.0 * std::log10(1.0 + std::pow(r, 2.0 * order));
    }
    double b[3], a[3];
    cookbook(p, b, a);
    return 20.0 * std::log10(std::abs(biquadAt(b, a, f)));
}

// The parallel designs: 1 + (G - 1) H with a band pass of bandwidth
// f / (A q) for peaking, and second-order Butterworth bands at f / q.
double parallelReferenceDb(const EQPointParams& p, double f)
{
    double b[3], a[3];
    if (p.type == EQPeaking) {
        const double A = std::pow(10.0, p.gain / 40.0);
        // k sets the bandwidth. At the centre frequency the band pass is exactly 1, so the sum
        // below becomes 1 + (G - 1) = G, the full gain.
        const double k = std::tan(M_PI * (p.freq / (A * p.q)) / kFs);
        const double cs = std::cos(2.0 * M_PI * p.freq / kFs);
        b[0] = k; b[1] = 0; b[2] = -k;
        a[0] = 1 + k; a[1] = -2 * cs; a[2] = 1 - k;
    } else {
        // The corner is freq / q, so q moves the band here instead of shaping a resonance. For 300
        // Hz and q 0.707 the band ends near 424 Hz.
        const double k = std::tan(M_PI * (p.freq / p.q) / kFs);
        const double d0 = k * k + std::sqrt(2.0) * k + 1, d2 = k * k - std::sqrt(2.0) * k + 1;
        a[0] = d0; a[1] = 2 * (k * k - 1); a[2] = d2;
        if (p.type == EQHighPass) {  // realised as 1 - LP under a cut
            b[0] = k * k; b[1] = 2 * k * k; b[2] = k * k;
        } else {
            b[0] = 1; b[1] = -2; b[2] = 1;
        }
    }
    // Where the band is 0 the sum is 1, or 0 dB; where it is 1 the sum is G. A "pass" at -18 dB
    // therefore levels off at -18 dB and does not fall further.
    const cd s = 1.0 + (std::pow(10.0, p.gain / 20.0) - 1.0) * biquadAt(b, a, f);
    return 20.0 * std::log10(std::abs(s));
}

// Builds a fresh core for one curve, so nothing of an earlier edit can be in it; tests use it as
// the expected result after an update. The version must be a known one, as create() returns null
// for others and the pointer is used at once.
std::vector<float> curveOf(int version, const std::vector<EQPointParams>& points,
                           const std::vector<float>& grid)
{
    auto core = EQPlotCore::create(version, grid.data(), int(grid.size()), points.data(),
                                   int(points.size()));
    std::vector<float> values(grid.size(), std::numeric_limits<float>::quiet_NaN());
    core->sumCurve(values.data());
    return values;
}

// Within 0.01 dB of the reference over the grid. Far down a steep pass the
// float sections cannot follow it; the chart never shows below -100 dB.
void compareCurve(const std::vector<float>& curve, const std::vector<float>& grid,
                  double (*reference)(const EQPointParams&, double), const EQPointParams& p)
{
    for (size_t i = 0; i < grid.size(); ++i) {
        const double ref = reference(p, grid[i]);
        if (ref < -100.0)
            continue;
        // QFAIL returns from this helper alone, not from the test that called it. Callers that go
        // on afterwards would run with the failure already recorded.
        if (std::fabs(curve[i] - ref) > 0.01)
            QFAIL(qPrintable(QString("at %1 Hz: %2 dB, reference %3 dB").arg(grid[i]).arg(curve[i]).arg(ref)));
    }
}

// A braced list cannot be the right operand of <<, and its commas would split a macro argument.
// This call gets it past both.
std::vector<int32_t> words(std::initializer_list<int32_t> w) { return w; }

std::vector<int32_t> exportedRate(const EQPlotCore& core, int index, float rate)
{
    // The marker stays in place if exportRate() writes nothing, so a refused export shows up as a
    // word mismatch although its return value is not looked at.
    std::vector<int32_t> out(5, 0x7eadbeef);
    core.exportRate(out.data(), index, rate);
    return out;
}

void compareWords(const std::vector<int32_t>& actual, const std::vector<int32_t>& expected)
{
    // A size mismatch has to stop here, because the loop below indexes both lists by the size of
    // the first.
    QCOMPARE(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        // The difference is taken in 64 bits: two int32 values of opposite sign can lie further
        // apart than an int32 holds. One step is allowed because the last bit depends on float
        // rounding.
        if (std::abs(int64_t(actual[i]) - int64_t(expected[i])) > 1)
            QFAIL(qPrintable(QString("word %1: %2, expected %3 (within one LSB)")
                                 .arg(i).arg(actual[i]).arg(expected[i])));
    }
}

QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Compares exactly, without a tolerance: a neutral section is written as constants, not computed.
// This is the neutral form of the cascade cores; the parallel ones use five zeros.
bool allNeutral(const EQPlotCore& core, int block, int rateIndex)
{
    const float* s = core.section(block, rateIndex);
    return s && s[0] == 0.0f && s[1] == 0.0f && s[2] == 1.0f && s[3] == 0.0f && s[4] == 0.0f;
}

} // namespace

class EqMathTest : public QObject
{
    Q_OBJECT

private:
    // Qt Test runs all slots on one object, so the grid is built once. It is const because a test
    // that changed it would shift the results of those after it.
    const std::vector<float> m_grid = makeEQPlotFrequencies();

private slots:
    void cascadeSectionsFollowTheCookbook_data();
    void cascadeSectionsFollowTheCookbook();
    void parallelSectionsFollowTheirBandDesign_data();
    void parallelSectionsFollowTheirBandDesign();
    void q20WordsMatchReferenceVectors_data();
    void q20WordsMatchReferenceVectors();
    void xv2ExportsQ22ReorderedForEveryRate();
    void q20ExportKeepsTheCoreOrder();
    void butterworthSectionsMatchReference();
    void butterworthRefusesOrdersItCannotHold();
    void fixedPointRoundsHalfAwayAndSaturates();
    void neutralSectionsExportPerFormat();
    void guardsLeavePointsFlat_data();
    void guardsLeavePointsFlat();
    void nonFiniteInputsNeverReachCurveOrExport_data();
    void nonFiniteInputsNeverReachCurveOrExport();
    void isUnstableCatchesQuantisedPoles_data();
    void isUnstableCatchesQuantisedPoles();
    void passCornerAboveHalfRateIsFlatNotUnstable();
    void parallelBandPastQuarterTurnIsEmpty();
    void hugeOrNegativeRollOffStaysInsideBlocks_data();
    void hugeOrNegativeRollOffStaysInsideBlocks();
    void constructorSizesSteepPassPoints();
    void rollOffChangeAddsASection();
    void disabledPassPointAddsNothing();
    void editedPointReSumsToFreshCore();
    void magnitudePathAgreesWithComplexResponse();
    void curveFollowsSinglePrecisionPipeline();
    void updatePointRefusesBadIndex();
    void ratesPacketGolden();
    void ratesPacketCountsOnlyWrittenPoints();
    void commandPacketGolden();
    void pointPacketGolden_data();
    void pointPacketGolden();
    void pointPacketRefusesIndexOutsideList();
    void packAllPlacesSettingsAndTable();
    void packAllCoversAtMostTenPoints();
    void parallelPackAllNeedsTenPoints();
    void defaultPoints_data();
    void defaultPoints();
    void versionForFormat_data();
    void versionForFormat();
    void plotGridIsLogSpaced();
    void variantTableNamesEveryCore();
    void decibelsMatchDoubleLog();
    void cascadeSumMatchesDoubleLog_data();
    void cascadeSumMatchesDoubleLog();
    void cascadeSumOfOddPowersKeepsTheirDecibels();
};

void EqMathTest::cascadeSectionsFollowTheCookbook_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<EQPointParams>("p");
    // Version 0 limits the frequency at half the rate and version 3 at 0.45 of it. The highest
    // row, 12 kHz at 48 kHz, is below both limits, so both must follow the same reference.
    for (int version : {0, 3}) {
        const QByteArray v = version == 0 ? "base " : "xv2 ";
        QTest::newRow(v + "peaking 1k q0.707 +6") << version << point(EQPeaking, 1000, 0.707f, 6);
        QTest::newRow(v + "peaking 100 q1 -12") << version << point(EQPeaking, 100, 1, -12);
        QTest::newRow(v + "peaking 60 q0.5 +9") << version << point(EQPeaking, 60, 0.5f, 9);
        QTest::newRow(v + "peaking 12k q8 +18") << version << point(EQPeaking, 12000, 8, 18);
        QTest::newRow(v + "high pass 100 q0.707") << version << point(EQHighPass, 100, 0.707f, 0);
        QTest::newRow(v + "low pass 10k q0.707") << version << point(EQLowPass, 10000, 0.707f, 0);
        QTest::newRow(v + "low pass 500 q5") << version << point(EQLowPass, 500, 5, 0);
        QTest::newRow(v + "high shelf slope 1 8k +6") << version << point(EQHighShelf, 8000, 1, 6);
        QTest::newRow(v + "low shelf slope 1 100 -6") << version << point(EQLowShelf, 100, 1, -6);
        QTest::newRow(v + "low shelf slope 0.5 300 +12") << version << point(EQLowShelf, 300, 0.5f, 12);
        QTest::newRow(v + "high shelf q 4k q0.707 +6") << version << point(EQHighShelfQ, 4000, 0.707f, 6);
        QTest::newRow(v + "low shelf q 200 q0.707 +6") << version << point(EQLowShelfQ, 200, 0.707f, 6);
        // Covers orders 1 up to kEQMaxRollOff + 1. Odd orders end in a first-order section and
        // even ones do not, so both layouts are compared. Q and gain are 0 because the Butterworth
        // reference uses neither.
        for (int roll = 0; roll <= kEQMaxRollOff; ++roll) {
            QTest::newRow(v + "high pass advance 200, roll-off " + QByteArray::number(roll))
                << version << point(EQHighPassAdvance, 200, 0, 0, roll);
            QTest::newRow(v + "low pass advance 5000, roll-off " + QByteArray::number(roll))
                << version << point(EQLowPassAdvance, 5000, 0, 0, roll);
        }
    }
}

void EqMathTest::cascadeSectionsFollowTheCookbook()
{
    QFETCH(int, version);
    QFETCH(EQPointParams, p);
    compareCurve(curveOf(version, {p}, m_grid), m_grid, referenceDb, p);
}

void EqMathTest::parallelSectionsFollowTheirBandDesign_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<EQPointParams>("p");
    // The two pass rows carry a negative gain on purpose: in this design the gain is the depth of
    // the cut, and 0 dB would give a flat line whatever the band does.
    for (int version : {1, 4}) {
        const QByteArray v = version == 1 ? "hardware " : "zq20x ";
        QTest::newRow(v + "band peaking 1k q0.707 +6") << version << point(EQPeaking, 1000, 0.707f, 6);
        QTest::newRow(v + "band peaking 3k q2 -9") << version << point(EQPeaking, 3000, 2, -9);
        QTest::newRow(v + "high pass as cut of low band") << version << point(EQHighPass, 300, 0.707f, -18);
        QTest::newRow(v + "low pass as cut of high band") << version << point(EQLowPass, 2000, 0.707f, -12);
    }
}

void EqMathTest::parallelSectionsFollowTheirBandDesign()
{
    QFETCH(int, version);
    QFETCH(EQPointParams, p);
    compareCurve(curveOf(version, {p}, m_grid), m_grid, parallelReferenceDb, p);
}

void EqMathTest::q20WordsMatchReferenceVectors_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<EQPointParams>("p");
    QTest::addColumn<std::vector<int32_t>>("expected");
    // The words are -a1, -a2, b0, b1/b0 and b2/b0, with a0 scaled to 1. Here they read 1.86126,
    // -0.87732, 1.06105, -1.75416 and 0.76930 after division by 2^20. The feedback pair is stored
    // with its sign turned, and b0 is taken out of the numerator as a gain.
    QTest::newRow("peaking 1k q0.707 +6") << 2 << point(EQPeaking, 1000, 0.707f, 6)
        << words({1951668, -919933, 1112593, -1839373, 806668});
    QTest::newRow("base core, same peaking") << 0 << point(EQPeaking, 1000, 0.707f, 6)
        << words({1951668, -919933, 1112593, -1839373, 806668});
    QTest::newRow("peaking 100 q2 -12") << 2 << point(EQPeaking, 100, 2, -12)
        << words({2083369, -1034972, 1043483, -2093539, 1045142});
    // A high pass has the numerator 1, -2, 1 times its gain, so its last two words are exactly -2
    // and 1 in Q20: -2097152 and 1048576.
    QTest::newRow("high pass 100 q0.707") << 2 << point(EQHighPass, 100, 0.707f, 0)
        << words({2077738, -1029340, 1038914, -2097152, 1048576});
    QTest::newRow("low pass 10k q0.707") << 2 << point(EQLowPass, 10000, 0.707f, 0)
        << words({322487, -197418, 230877, 2097152, 1048576});
    QTest::newRow("high shelf slope 1 8k +6") << 2 << point(EQHighShelf, 8000, 1, 6)
        << words({454568, -214950, 1648016, -833219, 299355});
    QTest::newRow("low shelf slope 1 100 -6") << 2 << point(EQLowShelf, 100, 1, -6)
        << words({2074083, -1025758, 1045213, -2080820, 1032370});
    QTest::newRow("high shelf q 4k q0.707 +6") << 2 << point(EQHighShelfQ, 4000, 0.707f, 6)
        << words({1214335, -439863, 1846627, -1453267, 560336});
    QTest::newRow("low shelf q 200 q0.707 +6") << 2 << point(EQLowShelfQ, 200, 0.707f, 6)
        << words({2064484, -1016409, 1055336, -2051013, 1003430});
    // In the parallel core the last two words are plain integers, not Q20. The band pass numerator
    // is k, 0, -k, so the ratios to b0 are 0 and -1 and are sent as such; in Q20 the last one
    // would be -1048576.
    QTest::newRow("parallel band peaking, integer ratios") << 1 << point(EQPeaking, 1000, 0.707f, 6)
        << words({1951154, -919414, 64581, 0, -1});
}

void EqMathTest::q20WordsMatchReferenceVectors()
{
    QFETCH(int, version);
    QFETCH(EQPointParams, p);
    QFETCH(std::vector<int32_t>, expected);
    auto core = EQPlotCore::create(version, m_grid.data(), int(m_grid.size()), &p, 1);
    compareWords(exportedRate(*core, 0, 48000.0f), expected);
}

void EqMathTest::xv2ExportsQ22ReorderedForEveryRate()
{
    const EQPointParams p = point(EQPeaking, 1000, 0.707f, 6);
    EQPlotCore_xv2 core(m_grid.data(), int(m_grid.size()), &p, 1);
    // The order for xv2 is b0, -a2, b2/b0, -a1, b1/b0, scaled by 2^22. In the 48000 row 4450371 /
    // 4194304 is 1.06105, the same b0 that the Q20 words give as 1112593 / 1048576. The rows
    // follow the fixed order of the rate table, which the packet tests rely on as well.
    const std::vector<int32_t> expected = {
        4471376, -3637523, 3152219, 7752471, -7272083,  // 44100
        4709341, -3159327, 2355099, 7057098, -6285300,  // 22050
        5082135, -2410191, 1256410, 5560675, -4589245,  // 11025
        4450371, -3679733, 3226674, 7806673, -7357490,  // 48000
        4673184, -3231986, 2470985, 7173245, -6438175,  // 24000
        5030084, -2514787, 1400030, 5810243, -4844835,  // 12000
        4565762, -3447852, 2826107, 7495313, -6885515,  // 32000
        4865514, -2845495, 1874337, 6503926, -5606693,  // 16000
        5285760, -2001003, 721735, 4380743, -3476164,   // 8000
    };
    // Nine rates of five words each.
    std::vector<int32_t> out(45, 0);
    QVERIFY(core.exportPoint(out.data(), 0));
    compareWords(out, expected);
    compareWords(exportedRate(core, 0, 8000.0f), words({5285760, -2001003, 721735, 4380743, -3476164}));
    // Only the nine listed rates exist; anything else writes nothing.
    std::vector<int32_t> untouched(5, 42);
    QVERIFY(!core.exportRate(untouched.data(), 0, 48000.5f));
    QCOMPARE(untouched, std::vector<int32_t>(5, 42));
}

void EqMathTest::q20ExportKeepsTheCoreOrder()
{
    // The coefficient group reads Q20 words; for xv2 they come in its own
    // order, so a pass-through puts 1.0 at word 0 of each rate.
    const EQPointParams p = point(EQPeaking, 1000, 0.707f, 6);
    EQPlotCore_xv2 core(m_grid.data(), int(m_grid.size()), &p, 1);
    std::vector<int32_t> out(5, 0);
    QVERIFY(core.exportRateQ20(out.data(), 0, 48000.0f));
    compareWords(out, words({1112593, -919933, 806668, 1951668, -1839373}));
    EQPlotCore base(m_grid.data(), int(m_grid.size()), &p, 1);
    std::vector<int32_t> all(45, 0);
    QVERIFY(base.exportPointQ20(all.data(), 0));
    // Words 15 to 19 are rate index 3, which is 48 kHz. The base core keeps the feedback words
    // first here, where xv2 above starts with b0.
    compareWords(std::vector<int32_t>(all.begin() + 15, all.begin() + 20),
                 words({1951668, -919933, 1112593, -1839373, 806668}));
}

void EqMathTest::butterworthSectionsMatchReference()
{
    float s[10] = {};
    // Order 3 gives a second-order record followed by a first-order one. The total gain is spread
    // evenly: on their own the sections would need 0.93472 and 0.93849, and both get the root of
    // the product, 0.93660. One section alone therefore does not reach unity at the top of the
    // band; the two together do.
    QVERIFY(butterworthHighPass(1000, 48000, 3, s, 5));
    const float expected[10] = {1.86140847f, -0.87747043f, 0.93660206f, -2, 1,
                                0.87697643f, 0, 0.93660206f, -1, 0};
    for (int i = 0; i < 10; ++i)
        QVERIFY2(std::fabs(s[i] - expected[i]) < 3e-7f, qPrintable(QString::number(i)));
    // Order 1: one first-order record.
    float lp[10];
    std::fill(lp, lp + 10, 9.0f);
    QVERIFY(butterworthLowPass(1000, 48000, 1, lp, 5));
    // A first-order section uses the same five-word record with the z^-2 terms at zero: no second
    // feedback word, and a numerator of 1, 1, 0.
    QCOMPARE(lp[1], 0.0f);
    QCOMPARE(lp[3], 1.0f);
    QCOMPARE(lp[4], 0.0f);
    QCOMPARE(lp[5], 9.0f);  // nothing past the one section
}

void EqMathTest::butterworthRefusesOrdersItCannotHold()
{
    // The fill value proves that a refusal comes before the first write, so a caller's buffer is
    // unchanged when the function returns false.
    float s[40];
    std::fill(s, s + 40, 7.0f);
    QVERIFY(!butterworthHighPass(100, 48000, 0, s, 5));
    QVERIFY(!butterworthHighPass(100, 48000, 7, s, 5));
    QVERIFY(!butterworthLowPass(100, 48000, 1000, s, 5));
    QVERIFY(!butterworthLowPass(100, 48000, -3, s, 5));
    // The corner must lie strictly between 0 and half the rate. At 24000 Hz of 48000 the tangent
    // in the design has no finite value.
    QVERIFY(!butterworthLowPass(24000, 48000, 2, s, 5));
    QVERIFY(!butterworthLowPass(0, 48000, 2, s, 5));
    QVERIFY(!butterworthLowPass(100, 0, 2, s, 5));
    for (float v : s)
        QCOMPARE(v, 7.0f);
}

void EqMathTest::fixedPointRoundsHalfAwayAndSaturates()
{
    // Half a step is the tie: it goes to 1 and -1, away from zero, so a value and its negative
    // export as mirror images.
    QCOMPARE(toQ20(0.5f / 1048576.0f), 1);
    QCOMPARE(toQ20(-0.5f / 1048576.0f), -1);
    QCOMPARE(toQ20(1.0f), 0x00100000);
    QCOMPARE(toFixedPoint(1.0f, kQ22Scale), 0x00400000);
    QCOMPARE(toQ20(std::numeric_limits<float>::quiet_NaN()), 0);
    // Q20 in 32 bits reaches just below 2048, so 5000 is held at the end of the range. An
    // unguarded conversion of a float that does not fit is undefined in C++.
    QCOMPARE(toQ20(5000.0f), INT32_MAX);
    QCOMPARE(toQ20(-std::numeric_limits<float>::infinity()), INT32_MIN);
    // This conversion cuts toward zero instead of rounding; toQ20() would not treat a fraction
    // that way. The parallel packAll test expects the same cut for whole-dB gains.
    QCOMPARE(saturatingInt32(-2.9f), -2);
}

void EqMathTest::neutralSectionsExportPerFormat()
{
    const EQPointParams off = point(EQPeaking, 1000, 0.707f, 6, 0, false);
    // A switched-off point must change nothing, and what that means depends on the core. A cascade
    // multiplies, so its section is 1.0: 2^20 at word 2, or 2^22 at word 0 for xv2. A parallel
    // core adds sections to the direct signal, so its section has to be zero.
    const struct {
        int version;
        std::vector<int32_t> neutral;
    } rows[] = {
        {0, words({0, 0, 0x00100000, 0, 0})},
        {2, words({0, 0, 0x00100000, 0, 0})},
        {3, words({0x00400000, 0, 0, 0, 0})},
        {1, words({0, 0, 0, 0, 0})},  // the parallel cores' empty section
    };
    for (const auto& row : rows) {
        auto core = EQPlotCore::create(row.version, m_grid.data(), int(m_grid.size()), &off, 1);
        QCOMPARE(exportedRate(*core, 0, 44100.0f), row.neutral);
    }
}

void EqMathTest::guardsLeavePointsFlat_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<EQPointParams>("p");
    QTest::addColumn<float>("rate");
    QTest::addColumn<int>("result");
    QTest::newRow("base peaking 24k at 48k: band crosses half rate") << 0 << point(EQPeaking, 24000, 0.707f, 6) << 48000.0f << -1;
    QTest::newRow("base high pass at half rate") << 0 << point(EQHighPass, 24000, 0.707f, 0) << 48000.0f << -1;
    QTest::newRow("base 3999 at 8k computed") << 0 << point(EQPeaking, 3000, 30, 6) << 8000.0f << 0;
    QTest::newRow("base 4000 at 8k flat") << 0 << point(EQLowShelfQ, 4000, 0.707f, 6) << 8000.0f << -1;
    // The limit is 0.45 of the rate, 3600 Hz at 8 kHz, and the limit itself is already refused.
    // The same rule gives 21600 Hz at 48 kHz in the xv2 rows.
    QTest::newRow("zq61n 3599 at 8k computed") << 2 << point(EQPeaking, 3599, 30, 6) << 8000.0f << 0;
    QTest::newRow("zq61n 3600 at 8k flat") << 2 << point(EQPeaking, 3600, 30, 6) << 8000.0f << -1;
    QTest::newRow("xv2 at 0.45 fs flat") << 3 << point(EQPeaking, 21600, 2, 6) << 48000.0f << -1;
    QTest::newRow("xv2 just below 0.45 fs computed") << 3 << point(EQPeaking, 21599, 2, 6) << 48000.0f << 0;
    // The lower bound is exclusive too: exactly 10 Hz is flat, and 10.5 Hz is computed.
    QTest::newRow("zq61n 10 Hz flat") << 2 << point(EQPeaking, 10, 0.707f, 6) << 48000.0f << -1;
    QTest::newRow("zq61n 10.5 Hz computed") << 2 << point(EQPeaking, 10.5f, 0.707f, 6) << 48000.0f << 0;
    QTest::newRow("disabled point") << 3 << point(EQPeaking, 1000, 0.707f, 6, 0, false) << 48000.0f << -1;
    QTest::newRow("type beyond the table") << 3 << point(99, 1000, 0.707f, 6) << 48000.0f << -1;
    QTest::newRow("zero q") << 0 << point(EQPeaking, 1000, 0, 6) << 48000.0f << -1;
    QTest::newRow("negative q") << 3 << point(EQPeaking, 1000, -1, 6) << 48000.0f << -1;
    // With +18 dB, A is 2.818 and A + 1/A is 3.173. Slope 5 turns the term under the root into
    // 3.173 * (0.2 - 1) + 2 = -0.54, so there is no real alpha and the point has to be left flat.
    QTest::newRow("slope shelf with no real alpha (S 5, +18 dB)") << 3 << point(EQHighShelf, 8000, 5, 18) << 48000.0f << -1;
    QTest::newRow("same shelf in the base core") << 0 << point(EQHighShelf, 8000, 5, 18) << 48000.0f << -1;
    QTest::newRow("pass types are not single sections") << 3 << point(EQLowPassAdvance, 1000, 0, 0) << 48000.0f << -1;
}

void EqMathTest::guardsLeavePointsFlat()
{
    QFETCH(int, version);
    QFETCH(EQPointParams, p);
    QFETCH(float, rate);
    QFETCH(int, result);
    auto core = EQPlotCore::create(version, m_grid.data(), int(m_grid.size()), &p, 1);
    BiquadCoeffs c;
    // The old content must be replaced even when the result is -1. A caller may use the section
    // without asking for the result, so a refusal writes the pass-through and does not leave these
    // 3.0 values behind.
    std::fill(c.c, c.c + 5, 3.0f);
    QCOMPARE(core->computeCoeffs(&p, &c, rate), result);
    if (result != 0) {
        const float neutral[5] = {0, 0, 1, 0, 0};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(c.c[i], neutral[i]);
    }
    std::vector<float> curve(m_grid.size());
    core->sumCurve(curve.data());
    for (float v : curve)
        QVERIFY(std::isfinite(v));
}

void EqMathTest::nonFiniteInputsNeverReachCurveOrExport_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<EQPointParams>("p");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int version = 0; version < kEQVersionCount; ++version) {
        const QByteArray v = QByteArray("v") + QByteArray::number(version) + " ";
        QTest::newRow(v + "NaN gain") << version << point(EQPeaking, 1000, 0.707f, nan);
        QTest::newRow(v + "NaN q") << version << point(EQPeaking, 1000, nan, 6);
        QTest::newRow(v + "NaN freq") << version << point(EQLowPass, nan, 0.707f, 0);
        QTest::newRow(v + "inf gain") << version << point(EQHighShelfQ, 1000, 0.707f, inf);
        QTest::newRow(v + "NaN pass corner") << version << point(EQLowPassAdvance, nan, 0, 0, 2);
        // 3e38 is a finite float, so a check for NaN and infinity alone would let it pass. It has
        // to be caught by the frequency limit.
        QTest::newRow(v + "huge pass corner") << version << point(EQHighPassAdvance, 3e38f, 0, 0, 2);
    }
}

void EqMathTest::nonFiniteInputsNeverReachCurveOrExport()
{
    QFETCH(int, version);
    QFETCH(EQPointParams, p);
    // A good point stands next to the bad one, so the test can tell "the bad point adds nothing"
    // from "the whole curve was dropped".
    const EQPointParams list[2] = {point(EQPeaking, 500, 1, 3), p};
    auto core = EQPlotCore::create(version, m_grid.data(), int(m_grid.size()), list, 2);
    std::vector<float> curve(m_grid.size());
    QVERIFY(core->updatePoint(curve.data(), &list[1], 1));
    const std::vector<float> alone = curveOf(version, {list[0]}, m_grid);
    for (size_t i = 0; i < curve.size(); ++i) {
        QVERIFY(std::isfinite(curve[i]));
        QCOMPARE(curve[i], alone[i]);  // the bad point adds nothing
    }
    std::vector<int32_t> out(45, 0);
    QVERIFY(core->exportPoint(out.data(), 1));
    std::vector<int32_t> neutral(45, 0);
    core->exportPoint(neutral.data(), 0);
    // The expected words come from a core of the same version whose one point is disabled. That
    // keeps the neutral form of each version out of this test.
    EQPointParams off = list[0];
    off.enabled = 0;
    auto flat = EQPlotCore::create(version, m_grid.data(), int(m_grid.size()), &off, 1);
    flat->exportPoint(neutral.data(), 0);
    QCOMPARE(out, neutral);
}

void EqMathTest::isUnstableCatchesQuantisedPoles_data()
{
    QTest::addColumn<BiquadCoeffs>("s");
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("result");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With the stored signs the poles solve z^2 - s0 z - s1 = 0. For a complex pair the squared
    // radius is -s1, here 1.0001, just outside the unit circle.
    QTest::newRow("complex pair just outside") << BiquadCoeffs{{0, -1.0001f, 1, 0, 0}} << 20 << -1;
    QTest::newRow("complex pair inside") << BiquadCoeffs{{1.86125588f, -0.877316594f, 1, 0, 0}} << 20 << 0;
    // The roots of z^2 - 2.5 z + 1.2 are about 1.85 and 0.65, so one real pole lies outside.
    QTest::newRow("real pole beyond +1") << BiquadCoeffs{{2.5f, -1.2f, 1, 0, 0}} << 20 << -1;
    QTest::newRow("real poles inside") << BiquadCoeffs{{0.5f, 0.1f, 1, 0, 0}} << 20 << 0;
    QTest::newRow("first-order pole at -1.3") << BiquadCoeffs{{-1.3f, 0, 1, 0, 0}} << 20 << -1;
    QTest::newRow("NaN feedback") << BiquadCoeffs{{nan, 0, 1, 0, 0}} << 20 << -1;
    // The gain word has no part in the poles, yet a NaN there must still be reported as unusable.
    QTest::newRow("NaN gain word") << BiquadCoeffs{{0, 0, nan, 0, 0}} << 20 << -1;
    QTest::newRow("Q22 reading halves the words") << BiquadCoeffs{{0, -1.0001f, 1, 0, 0}} << 22 << 0;
}

void EqMathTest::isUnstableCatchesQuantisedPoles()
{
    QFETCH(BiquadCoeffs, s);
    QFETCH(int, shift);
    QFETCH(int, result);
    QCOMPARE(EQPlotCore_zq61n::isUnstable(&s, shift), result);
}

void EqMathTest::passCornerAboveHalfRateIsFlatNotUnstable()
{
    const EQPointParams lp = point(EQLowPassAdvance, 18000, 0, 0, 1);
    for (int version : {0, 3}) {
        auto core = EQPlotCore::create(version, m_grid.data(), int(m_grid.size()), &lp, 1);
        for (int r = 0; r < kEQRateCount; ++r) {
            const float fs = kEQSampleRates[r];
            // 18 kHz fits below the limit only at 44.1 and 48 kHz in both versions: 0.45 * 44100
            // is 19845, while half of 32000 is 16000. At the lower rates the section has to be the
            // pass-through, since a tangent past a quarter turn changes sign and would move the
            // poles out.
            const float limit = version == 0 ? fs / 2 : fs * 0.45f;
            BiquadCoeffs s;
            std::copy(core->section(0, r), core->section(0, r) + 5, s.c);
            QCOMPARE(EQPlotCore_zq61n::isUnstable(&s, 20), 0);
            QCOMPARE(allNeutral(*core, 0, r), 18000.0f >= limit);
        }
        // The 48 kHz section is the plain design.
        float direct[5];
        // Compared without a tolerance: the core must store what butterworthLowPass() returns for
        // 48 kHz unchanged, in both versions.
        QVERIFY(butterworthLowPass(18000, 48000, 2, direct, 5));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(core->section(0, kEQDisplayRateIndex)[i], direct[i]);
    }
}

void EqMathTest::parallelBandPastQuarterTurnIsEmpty()
{
    // Bandwidth f / (A q) = 39.5 kHz would give a pole radius of 3.2.
    const EQPointParams p = point(EQPeaking, 4200, 0.3f, -18);
    // A is 0.355 at -18 dB, so 4200 / (0.355 * 0.3) is about 39.5 kHz. Past 24 kHz, half the rate,
    // the tangent turns negative and the section would be unstable. The refusal writes zeros, the
    // neutral section of a parallel core.
    EQPlotCore_HardWareVerison core(m_grid.data(), int(m_grid.size()), &p, 1);
    BiquadCoeffs c;
    QCOMPARE(core.computeCoeffs(&p, &c, 48000.0f), -1);
    for (float v : c.c)
        QCOMPARE(v, 0.0f);
    // A low pass whose band corner f / q lies past a quarter turn.
    const EQPointParams lp = point(EQLowPass, 8000, 0.3f, -6);
    // 8000 / 0.3 is 26.7 kHz, again above 24 kHz, although the point's own frequency is well
    // inside the range.
    QCOMPARE(core.computeCoeffs(&lp, &c, 48000.0f), -1);
}

void EqMathTest::hugeOrNegativeRollOffStaysInsideBlocks_data()
{
    QTest::addColumn<int>("rollOff");
    QTest::addColumn<int>("blocks");
    // The roll-off is held to 0..5, the order is one more, and a block holds up to two orders: -7
    // becomes order 1 in one block, 5 becomes order 6 in three. For INT32_MAX the limit has to be
    // applied before 1 is added, or the sum overflows.
    QTest::newRow("negative") << -7 << 1;
    QTest::newRow("largest index") << 5 << 3;
    QTest::newRow("huge") << 1000000 << 3;
    QTest::newRow("int max") << INT32_MAX << 3;
}

void EqMathTest::hugeOrNegativeRollOffStaysInsideBlocks()
{
    QFETCH(int, rollOff);
    QFETCH(int, blocks);
    std::vector<EQPointParams> list = {point(EQPeaking, 1000, 1, 3),
                                       point(EQHighPassAdvance, 100, 0, 0, rollOff),
                                       point(EQLowPassAdvance, 8000, 0, 0, rollOff)};
    EQPlotCore_xv2 core(m_grid.data(), int(m_grid.size()), list.data(), int(list.size()));
    QCOMPARE(core.blocksOfPoint(1), blocks);
    QCOMPARE(core.blocksOfPoint(2), blocks);
    // One block for the peaking point plus those of both passes, so 7 when the roll-off is at its
    // limit.
    QCOMPARE(core.blockCount(), 1 + 2 * blocks);
    std::vector<float> curve(m_grid.size());
    // Also a pass point edited to a huge roll-off before the counts follow.
    list[1].rollOff = INT32_MAX;
    // In the "negative" row the point owns a single block, while the new roll-off asks for three.
    // The update must stay within the blocks it has until updateSectionCounts() lays them out
    // again, or it would write over the low pass behind it.
    QVERIFY(core.updatePoint(curve.data(), &list[1], 1));
    core.updateSectionCounts(list.data());
    for (float v : curve)
        QVERIFY(std::isfinite(v));
}

void EqMathTest::constructorSizesSteepPassPoints()
{
    // A core made for a list whose low pass is already order 4 holds both
    // of its sections at once.
    const EQPointParams lp = point(EQLowPassAdvance, 2000, 0, 0, 3);
    EQPlotCore_xv2 core(m_grid.data(), int(m_grid.size()), &lp, 1);
    // extraLP() counts the low pass sections beyond the first, so order 4 gives 1 and the point
    // takes two blocks.
    QCOMPARE(core.extraLP(), 1);
    QCOMPARE(core.blockCount(), 2);
    std::vector<float> curve(m_grid.size());
    core.sumCurve(curve.data());
    for (size_t i = 0; i < m_grid.size(); i += 97) {
        const double ref = referenceDb(lp, m_grid[i]);
        QVERIFY2(std::fabs(curve[i] - ref) < 0.01, qPrintable(QString::number(m_grid[i])));
    }
}

void EqMathTest::rollOffChangeAddsASection()
{
    std::vector<EQPointParams> list = makeDefaultEQPoints(10, true);
    // The default list ends with a disabled high pass and low pass. Index 9 has to be switched on,
    // or its sections would be neutral and the check of the added one below could not succeed.
    list[9].enabled = 1;
    list[9].rollOff = 1;
    EQPlotCore_xv2 core(m_grid.data(), int(m_grid.size()), list.data(), int(list.size()));
    QCOMPARE(core.extraLP(), 0);
    QCOMPARE(core.blockCount(), 10);
    // Roll-off 1 is order 2 and fits one block; roll-off 2 is order 3 and needs a second. Changing
    // the list alone does nothing to the core: updateSectionCounts() has to follow before a curve
    // is summed.
    list[9].rollOff = 2;
    core.updateSectionCounts(list.data());
    QCOMPARE(core.extraLP(), 1);
    QCOMPARE(core.blockCount(), 11);
    QCOMPARE(core.firstBlock(9), 9);
    // Point 9 starts at block 9, so its second section is block 10.
    QVERIFY(!allNeutral(core, 10, kEQDisplayRateIndex));  // the added first-order part
    std::vector<float> curve(m_grid.size());
    core.sumCurve(curve.data());
    QCOMPARE(curve, curveOf(3, list, m_grid));
}

void EqMathTest::disabledPassPointAddsNothing()
{
    std::vector<EQPointParams> list = {point(EQHighPassAdvance, 100, 0, 0, 3)};
    EQPlotCore_xv2 core(m_grid.data(), int(m_grid.size()), list.data(), 1);
    QCOMPARE(core.blocksOfPoint(0), 2);
    list[0].enabled = 0;
    std::vector<float> curve(m_grid.size(), 1.0f);
    // Order 4 owns two blocks, and switching the point off has to clear both. Clearing just the
    // first would leave half of the filter in the curve. The curve starts at 1.0 to show that 0 dB
    // is really written.
    QVERIFY(core.updatePoint(curve.data(), &list[0], 0));
    for (int r = 0; r < kEQRateCount; ++r) {
        QVERIFY(allNeutral(core, 0, r));
        QVERIFY(allNeutral(core, 1, r));
    }
    for (float v : curve)
        QCOMPARE(v, 0.0f);
}

void EqMathTest::editedPointReSumsToFreshCore()
{
    for (int version = 0; version < kEQVersionCount; ++version) {
        std::vector<EQPointParams> list = makeDefaultEQPoints(6, false);
        // Gains run from -2.5 to 2.5 dB, so the untouched points contribute to the curve and a
        // lost one would show.
        for (size_t k = 0; k < list.size(); ++k)
            list[k].gain = float(k) - 2.5f;
        auto core = EQPlotCore::create(version, m_grid.data(), int(m_grid.size()), list.data(),
                                       int(list.size()));
        list[2] = point(EQPeaking, 700, 3, -8);
        std::vector<float> curve(m_grid.size());
        QVERIFY(core->updatePoint(curve.data(), &list[2], 2));
        // Equality is exact. The buffer passed in was all zeros, so updatePoint() must sum again
        // from the sections it holds. Adding a difference to an earlier curve could not pass here
        // and would gather rounding errors over many edits.
        QCOMPARE(curve, curveOf(version, list, m_grid));
    }
}

void EqMathTest::magnitudePathAgreesWithComplexResponse()
{
    // The cascade sums magnitudes only; they must be those of the complex
    // section response, also for a narrow bell near the bottom of the grid.
    for (const EQPointParams& p : {point(EQPeaking, 20, 30, 18), point(EQHighPass, 40, 0.707f, 0),
                                   point(EQHighShelf, 15000, 1, -12)}) {
        EQPlotCore_xv2 core(m_grid.data(), int(m_grid.size()), &p, 1);
        std::vector<float> curve(m_grid.size());
        core.sumCurve(curve.data());
        for (int i = 0; i < int(m_grid.size()); ++i) {
            // std::norm is already the squared magnitude, hence 10 * log10 and not 20. It is cut
            // to float before the logarithm so that both sides round at the same place.
            const float fromComplex = float(10.0 * std::log10(double(float(std::norm(core.response(0, i))))));
            QVERIFY2(std::fabs(curve[size_t(i)] - fromComplex) <= 2e-6f * std::max(1.0f, std::fabs(fromComplex)),
                     qPrintable(QString("%1 Hz: %2 vs %3").arg(m_grid[size_t(i)]).arg(curve[size_t(i)]).arg(fromComplex)));
        }
    }
}

void EqMathTest::curveFollowsSinglePrecisionPipeline()
{
    // Peaking 1 kHz, Q 0.707, +6 dB as the device's float sections give it;
    // at 20 Hz the double cookbook would read 0.005177 dB.
    const EQPointParams p = point(EQPeaking, 1000, 0.707f, 6);
    const float freqs[5] = {20, 100, 1000, 10000, 20000};
    const double expected[5] = {0.005209, 0.128835, 6.000000, 0.094371, 0.004003};
    EQPlotCore_xv2 core(freqs, 5, &p, 1);
    float curve[5];
    core.sumCurve(curve);
    // The tolerance of 2e-6 dB is narrower than the 3.2e-5 dB between the float and the double
    // result at 20 Hz. Moving the section design to double would therefore fail this test.
    for (int i = 0; i < 5; ++i)
        QVERIFY2(std::fabs(curve[i] - expected[i]) < 2e-6, qPrintable(QString::number(curve[i], 'f', 7)));
    // On the chart grid the highest point is index 2234 (999.189 Hz).
    std::vector<float> onGrid = curveOf(3, {p}, m_grid);
    const auto top = std::max_element(onGrid.begin(), onGrid.end());
    QCOMPARE(int(top - onGrid.begin()), 2234);
    QCOMPARE(QString::asprintf("%.2f", double(*top)), QString("6.00"));
}

void EqMathTest::updatePointRefusesBadIndex()
{
    const EQPointParams p = point(EQPeaking, 1000, 1, 3);
    EQPlotCore core(m_grid.data(), int(m_grid.size()), &p, 1);
    std::vector<float> curve(m_grid.size(), 5.0f);
    // The list has one point, so 1 is the first index outside it. A refusal must leave the curve
    // and the export buffer as they were.
    QVERIFY(!core.updatePoint(curve.data(), &p, 1));
    QVERIFY(!core.updatePoint(curve.data(), &p, -1));
    QVERIFY(!core.updatePoint(curve.data(), nullptr, 0));
    QCOMPARE(curve, std::vector<float>(m_grid.size(), 5.0f));
    std::vector<int32_t> out(45, 3);
    QVERIFY(!core.exportPoint(out.data(), 1));
    QCOMPARE(out, std::vector<int32_t>(45, 3));
}

void EqMathTest::ratesPacketGolden()
{
    const EQPointParams p = point(EQPeaking, 1000, 0.707f, 6);
    EQPlotCore_zq61n core(m_grid.data(), int(m_grid.size()), &p, 1);
    QCOMPARE(EQPlotCore_zq61n::packetSize(0), 16);
    // A 16-byte header and 180 bytes for each point: nine rates of five 32-bit words. Three points
    // give 16 + 540 = 556.
    QCOMPARE(EQPlotCore_zq61n::packetSize(3), 556);
    // After four fixed bytes come a checksum, the number of tables, the float 1.0 and the point
    // mask, in little-endian order. A mask of 0 gives the header alone.
    QCOMPARE(core.buildRatesPacket(1.0f, 0), hex("a0a50000 37bd 0000 0000803f 00000000"));
}

void EqMathTest::ratesPacketCountsOnlyWrittenPoints()
{
    const std::vector<EQPointParams> list = {point(EQPeaking, 1000, 0.707f, 6), point(EQPeaking, 200, 1, -3)};
    EQPlotCore_xv2 core(m_grid.data(), int(m_grid.size()), list.data(), 2);
    // Bits 3 and 31 name points that do not exist.
    const QByteArray packet = core.buildRatesPacket(2.0f, 0x80000009u);
    // Of the mask bits 0, 3 and 31, only bit 0 names a point in the list, so one table follows.
    // The count field says 1, while the mask is sent as it was given. A receiver has to go by the
    // count for the length.
    QCOMPARE(packet.size(), 16 + 180);
    QCOMPARE(packet.mid(6, 2), hex("0100"));
    QCOMPARE(packet.mid(8, 8), hex("00000040 09000080"));
    // The checksum covers what follows it, from byte 6 to the end, and is stored low byte first.
    // The fields after it therefore have to be filled in before it is computed.
    const int crc = crc16(packet.constData() + 6, packet.size() - 6);
    QCOMPARE(packet.mid(4, 2), QByteArray(1, char(crc & 0xff)) + char(crc >> 8));
    // Rate 3 (48 kHz) of point 0, in the xv2 words.
    QCOMPARE(packet.mid(16 + 3 * 20, 20), hex("43e84300 0bdac7ff 323c3100 d11e7700 cebb8fff"));
}

void EqMathTest::commandPacketGolden()
{
    const EQPointParams p = point(EQPeaking, 1000, 0.707f, 6);
    EQPlotCore_zq61n core(m_grid.data(), int(m_grid.size()), &p, 1);
    // Twelve bytes of content are padded with 176 zeros to 188, the same length as a point packet.
    QCOMPARE(core.buildCommandPacket(7), hex("4551 d01e 02 00 0100 07000000") + QByteArray(176, '\0'));
}

void EqMathTest::pointPacketGolden_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("rate48k");
    const QByteArray zqNeutral = hex("00000000 00000000 00001000 00000000 00000000");
    const QByteArray xvNeutral = hex("00004000 00000000 00000000 00000000 00000000");
    QTest::newRow("zq61n disabled") << 2 << false << hex("4551 cc47 01 00 0000") << zqNeutral;
    QTest::newRow("xv2 disabled") << 3 << false << hex("4551 54e6 01 00 0000") << xvNeutral;
    // The bytes are the Q20 words from the tests above in little-endian order: b4c71d00 is
    // 0x001dc7b4, or 1951668.
    QTest::newRow("zq61n peaking") << 2 << true << hex("4551 4d31 01 00 0100")
                                   << hex("b4c71d00 83f6f1ff 11fa1000 f3eee3ff 0c4f0c00");
    QTest::newRow("xv2 peaking") << 3 << true << hex("4551 f2eb 01 00 0100")
                                 << hex("43e84300 0bdac7ff 323c3100 d11e7700 cebb8fff");
}

void EqMathTest::pointPacketGolden()
{
    QFETCH(int, version);
    QFETCH(bool, enabled);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, rate48k);
    const EQPointParams p = point(EQPeaking, 1000, 0.707f, 6);
    auto core = EQPlotCore::create(version, m_grid.data(), int(m_grid.size()), &p, 1);
    // The cast holds because versions 2 and 3 are both built on EQPlotCore_zq61n, which
    // variantTableNamesEveryCore checks. The second argument decides between filter and
    // pass-through: the point in the list is enabled in all four rows.
    const QByteArray packet = static_cast<EQPlotCore_zq61n*>(core.get())->buildPointPacket(0, enabled ? 1 : 0);
    QCOMPARE(packet.size(), 188);
    QCOMPARE(packet.left(8), head);
    // Behind the 8-byte head each rate takes 20 bytes, so index 3, 48 kHz, starts at byte 68.
    QCOMPARE(packet.mid(8 + 3 * 20, 20), rate48k);
    if (!enabled)
        QCOMPARE(packet.mid(8), rate48k.repeated(9));
}

void EqMathTest::pointPacketRefusesIndexOutsideList()
{
    const EQPointParams p = point(EQPeaking, 1000, 0.707f, 6);
    EQPlotCore_zq61n core(m_grid.data(), int(m_grid.size()), &p, 1);
    QVERIFY(core.buildPointPacket(1, 1).isEmpty());
    // The index travels in a single byte, so 256 would arrive as point 0. It is refused even for a
    // disabled point, which otherwise needs no entry in the list.
    QVERIFY(core.buildPointPacket(256, 0).isEmpty());
    QVERIFY(core.buildPointPacket(-1, 0).isEmpty());
    // A disabled index past the list is still a valid pass-through.
    QCOMPARE(core.buildPointPacket(5, 0).mid(4, 4), hex("01 05 0000"));
}

void EqMathTest::packAllPlacesSettingsAndTable()
{
    std::vector<EQPointParams> list = makeDefaultEQPoints(3, false);
    list[0] = point(EQPeaking, 1000, 0.707f, 6);
    EQPlotCore core(m_grid.data(), int(m_grid.size()), list.data(), 3);
    EQPackSettings settings;
    settings.gainDb = 0.0f;
    settings.word4 = 0x11223344;
    settings.word8 = 0x55667788;
    settings.value12 = 1.5f;
    settings.byte16 = 0x7f;
    const QByteArray packet = core.packAll(settings);
    // The layout is fixed: 8 bytes of head, 280 bytes left zero by this core, 28 bytes of settings
    // from 288, nine rate blocks of 200 bytes from 316, and 4 bytes for the checksum at 2116.
    QCOMPARE(packet.size(), 2120);
    QCOMPARE(packet.left(8), hex("06000000 03000000"));
    QCOMPARE(packet.mid(8, 280), QByteArray(280, '\0'));
    // value12 is sent in thousandths, so 1.5 becomes 1500, or 0x5dc. word8 goes out before word4,
    // the reverse of their names. The 0 dB gain is sent as the linear factor 1.0 in Q20, and
    // byte16 fills the low byte of its word.
    QCOMPARE(packet.mid(288, 28), hex("dc050000 88776655 44332211 00001000 7f000000 00000000 00000000"));
    // 48 kHz block, point 0.
    QCOMPARE(packet.mid(316 + 600, 20), hex("b4c71d00 83f6f1ff 11fa1000 f3eee3ff 0c4f0c00"));
    // Point slots 3..9 of every rate stay zero.
    for (int r = 0; r < 9; ++r)
        QCOMPARE(packet.mid(316 + 200 * r + 60, 140), QByteArray(140, '\0'));
    // Unlike the rates packet, the checksum is at the end and covers the 2116 bytes before it. Two
    // zero bytes fill up its word.
    const int crc = crc16(packet.constData(), 2116);
    QCOMPARE(packet.mid(2116), QByteArray(1, char(crc & 0xff)) + char(crc >> 8) + QByteArray(2, '\0'));
}

void EqMathTest::packAllCoversAtMostTenPoints()
{
    const std::vector<EQPointParams> list = makeDefaultEQPoints(12, false);
    EQPlotCore core(m_grid.data(), int(m_grid.size()), list.data(), 12);
    const QByteArray packet = core.packAll(EQPackSettings());
    QCOMPARE(packet.size(), 2120);
    // Twelve points are cut to the ten slots, and the count field says 10 as well; writing 12
    // would announce points that the table does not hold.
    QCOMPARE(packet.mid(4, 4), hex("0a000000"));
    EQPlotCore_HardWareVerison parallel(m_grid.data(), int(m_grid.size()), list.data(), 12);
    // The call goes through the base class, since a packAll() with other parameters in a derived
    // class would hide this one. A parallel core answers it with an empty packet.
    QVERIFY(static_cast<const EQPlotCore&>(parallel).packAll(EQPackSettings()).isEmpty());
}

void EqMathTest::parallelPackAllNeedsTenPoints()
{
    std::vector<EQPointParams> list = makeDefaultEQPoints(10, false);
    for (int k = 0; k < 10; ++k)
        list[size_t(k)].gain = -4.7f + k;
    EQPlotCore_zq20x core(m_grid.data(), int(m_grid.size()), list.data(), 10);
    // The table has ten slots and this core fills none by itself, so fewer than ten points or a
    // null list give an empty packet.
    QVERIFY(core.packAll(list.data(), 9, 0.0f).isEmpty());
    QVERIFY(core.packAll(nullptr, 10, 0.0f).isEmpty());
    const QByteArray packet = core.packAll(list.data(), 10, -3.9f);
    QCOMPARE(packet.size(), 2120);
    QCOMPARE(packet.left(8), hex("06000000 0a000000"));
    // -4.7 .. 4.3 truncated toward zero: -4 -3 -2 -1 0 0 1 2 3 4
    QCOMPARE(packet.mid(248, 40), hex("fcffffff fdffffff feffffff ffffffff 00000000"
                                      "00000000 01000000 02000000 03000000 04000000"));
    QCOMPARE(packet.mid(288, 24), QByteArray(24, '\0'));
    // The overall gain is cut toward zero like the point gains: -3.9 becomes -3, or 0xfffffffd.
    QCOMPARE(packet.mid(312, 4), hex("fdffffff"));
}

void EqMathTest::defaultPoints_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("withPasses");
    QTest::addColumn<QList<float>>("freqs");
    // The frequencies are evenly spaced on a log scale from 25 to 22050 Hz and rounded to whole
    // Hz. Ten points make nine steps of 2.125: 25, 53.1, 112.9 and so on. With passes, eight
    // peaking points share the same span and two fixed corners follow.
    QTest::newRow("ten peaking") << 10 << false
        << QList<float>{25, 53, 113, 240, 509, 1082, 2299, 4885, 10378, 22050};
    QTest::newRow("ten with passes") << 10 << true
        << QList<float>{25, 66, 174, 457, 1205, 3176, 8368, 22050, 40, 18000};
    QTest::newRow("one") << 1 << false << QList<float>{11037};
    QTest::newRow("none") << 0 << false << QList<float>{};
    QTest::newRow("negative") << -3 << false << QList<float>{};
}

void EqMathTest::defaultPoints()
{
    QFETCH(int, count);
    QFETCH(bool, withPasses);
    QFETCH(QList<float>, freqs);
    const std::vector<EQPointParams> points = makeDefaultEQPoints(count, withPasses);
    QCOMPARE(int(points.size()), freqs.size());
    for (int i = 0; i < freqs.size(); ++i) {
        const EQPointParams& p = points[size_t(i)];
        QCOMPARE(p.freq, freqs[i]);
        // The passes take the last two places, high pass before low pass, and start disabled with
        // Q 0. In the row of ten these are indices 8 and 9.
        const bool pass = withPasses && i >= freqs.size() - 2;
        QCOMPARE(p.type, pass ? uint32_t(i == freqs.size() - 2 ? EQHighPassAdvance : EQLowPassAdvance)
                              : uint32_t(EQPeaking));
        QCOMPARE(p.q, pass ? 0.0f : 0.7f);
        QCOMPARE(p.gain, 0.0f);
        QCOMPARE(int(p.enabled), pass ? 0 : 1);
        QCOMPARE(p.rollOff, 0);
    }
}

void EqMathTest::versionForFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("version");
    // Formats 0 to 11 have a core. Others come back unchanged, so 12 and -1 turn into version
    // numbers outside the core table, where the lookup finds nothing.
    const int table[][2] = {{0, 1}, {1, 0}, {2, 0}, {3, 2}, {4, 2}, {5, 3}, {6, 2}, {7, 3},
                            {8, 4}, {9, 3}, {10, 3}, {11, 2}, {12, 12}, {40, 40}, {-1, -1}};
    for (const auto& row : table)
        QTest::newRow(qPrintable(QString("format %1").arg(row[0]))) << row[0] << row[1];
}

void EqMathTest::versionForFormat()
{
    QFETCH(int, format);
    QFETCH(int, version);
    QCOMPARE(eqVersionForFormat(format), version);
}

void EqMathTest::plotGridIsLogSpaced()
{
    QCOMPARE(int(m_grid.size()), 4000);
    QCOMPARE(m_grid[0], 20.0f);
    QCOMPARE(m_grid[1], 20.035046f);
    QCOMPARE(m_grid[1000], 115.18029f);
    // The grid follows 20 * 1100^(i / 4000). Halfway that is 20 * sqrt(1100) = 663.32 Hz. The end
    // point 22000 would be index 4000 and is not part of it.
    QCOMPARE(m_grid[2000], 663.32495f);
    QVERIFY(m_grid[3999] < 22000.0f && m_grid[3999] > 21960.0f);  // one step below 22 kHz
}

void EqMathTest::variantTableNamesEveryCore()
{
    const EQPointParams p = point(EQPeaking, 1000, 1, 3);
    QSet<QString> names;
    for (int version = 0; version < kEQVersionCount; ++version) {
        const EQPlotCoreVariant* v = eqPlotCoreVariant(version);
        QVERIFY(v);
        QCOMPARE(v->version, version);
        names.insert(v->className);
        auto core = EQPlotCore::create(version, m_grid.data(), int(m_grid.size()), &p, 1);
        // Compares addresses: variant() must refer to the table entry itself, not to a copy.
        QCOMPARE(&core->variant(), v);
        const bool zq = dynamic_cast<EQPlotCore_zq61n*>(core.get()) != nullptr;
        const bool parallel = dynamic_cast<EQPlotCore_HardWareVerison*>(core.get()) != nullptr;
        // Version 3 counts as a zq61n core too, because xv2 derives from it. Code that casts to
        // EQPlotCore_zq61n for packets depends on this.
        QCOMPARE(zq, version == 2 || version == 3);
        QCOMPARE(parallel, v->combine == EQCombine::Parallel);
        QCOMPARE(dynamic_cast<EQPlotCore_xv2*>(core.get()) != nullptr, version == 3);
        QCOMPARE(dynamic_cast<EQPlotCore_zq20x*>(core.get()) != nullptr, version == 4);
    }
    QCOMPARE(names.size(), kEQVersionCount);
    QVERIFY(!eqPlotCoreVariant(5));
    QVERIFY(!eqPlotCoreVariant(-1));
    QVERIFY(!EQPlotCore::create(5, m_grid.data(), int(m_grid.size()), &p, 1));
}

void EqMathTest::decibelsMatchDoubleLog()
{
    // Powers as the responses produce them: every float over a wide span,
    // plus the edges a curve can hit.
    std::vector<float> power;
    // The factor gives roughly 1.1 million values across 60 decades, spaced more closely than one
    // part in eight thousand.
    for (float x = 1e-30f; x < 1e30f; x *= 1.0001237f)
        power.push_back(x);
    for (float x : {0.0f, 1.0f, 0.99999994f, 1.0000001f, 1e-40f, std::numeric_limits<float>::infinity()})
        power.push_back(x);
    std::vector<float> db(power.size());
    powerToDecibels(power.data(), db.data(), int(power.size()));
    int mismatches = 0;
    for (size_t i = 0; i < power.size(); ++i) {
        const float ref = float(10.0 * std::log10(double(power[i])));
        if (db[i] != ref) {
            ++mismatches;
            // A differing value is accepted only if the reference is finite and the gap is about
            // one float step. Zero and infinity must therefore match exactly, as -inf and inf.
            QVERIFY2(std::isfinite(ref) && std::fabs(db[i] - ref) <= std::fabs(ref) * 1.2e-7f,
                     qPrintable(QString("%1: %2 vs %3").arg(double(power[i])).arg(db[i]).arg(ref)));
        }
    }
    // Rounding may differ by one ulp only where the exact value sits on a tie.
    QVERIFY2(mismatches * 10000 < int(power.size()), qPrintable(QString::number(mismatches)));
}

void EqMathTest::cascadeSumMatchesDoubleLog_data()
{
    QTest::addColumn<int>("blocks");
    QTest::addColumn<float>("low");
    QTest::addColumn<float>("high");
    // Block counts on both sides of the six multiplied before each logarithm;
    // powers up to the ends of the float range, subnormals included.
    QTest::newRow("one block") << 1 << 0.01f << 100.0f;
    QTest::newRow("six blocks") << 6 << 0.01f << 100.0f;
    // Seven blocks leave one over after a full group of six, so the remainder loop is used.
    QTest::newRow("seven blocks") << 7 << 0.01f << 100.0f;
    QTest::newRow("34 blocks near 1") << 34 << 0.5f << 2.0f;
    // Six of the largest floats multiply to about 1.5e231, which a double still holds. All
    // thirteen together would pass 1e308 and overflow, so the group size cannot be raised freely.
    // The row below does the same at the small end.
    QTest::newRow("13 blocks, largest floats") << 13 << 1e37f << std::numeric_limits<float>::max();
    QTest::newRow("13 blocks, smallest floats") << 13 << std::numeric_limits<float>::denorm_min() << 1e-37f;
}

void EqMathTest::cascadeSumMatchesDoubleLog()
{
    QFETCH(int, blocks);
    QFETCH(float, low);
    QFETCH(float, high);
    constexpr int kPoints = 257;
    // The powers lie block after block, so block b at point i is element b * kPoints + i.
    std::vector<float> power(size_t(blocks) * kPoints);
    // A fixed spread over [low, high] on a log scale.
    const double span = std::log(double(high)) - std::log(double(low));
    for (size_t k = 0; k < power.size(); ++k) {
        // A fixed multiplicative hash scatters the values but gives the same ones in each run, so
        // a failure can be repeated.
        const double t = double((k * 2654435761u) % 1000003u) / 1000003.0;
        // The limits are needed at the ends: exp(log(x)) can round a little past the largest
        // float, and the conversion would then give infinity.
        power[k] = std::min(high, std::max(low, float(std::exp(std::log(double(low)) + t * span))));
    }
    std::vector<float> fast(kPoints), perBlock(kPoints);
    cascadeDecibels(power.data(), blocks, kPoints, fast.data());
    cascadeDecibelsPerBlock(power.data(), blocks, kPoints, perBlock.data());
    for (int i = 0; i < kPoints; ++i) {
        double ref = 0.0;
        for (int b = 0; b < blocks; ++b)
            ref += 10.0 * std::log10(double(power[size_t(b) * kPoints + size_t(i)]));
        // One rounding of the whole sum against one per block and per addition.
        QVERIFY2(std::fabs(double(fast[size_t(i)]) - ref) <= 1.2e-7 * std::max(1.0, std::fabs(ref)),
                 qPrintable(QString("%1: %2 vs %3").arg(i).arg(fast[size_t(i)]).arg(ref)));
        // The bound grows with the number of blocks, since this variant rounds each logarithm and
        // each addition to float.
        QVERIFY2(std::fabs(double(perBlock[size_t(i)]) - ref) <= 1e-6 * blocks * std::max(1.0, std::fabs(ref)),
                 qPrintable(QString("%1: %2 vs %3").arg(i).arg(perBlock[size_t(i)]).arg(ref)));
    }
}

void EqMathTest::cascadeSumOfOddPowersKeepsTheirDecibels()
{
    // A section can give a zero, negative or non-finite power (a vanishing
    // denominator): its lanes read as the library logarithm gives them.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> power{2.0f, 0.0f, -1.0f, inf, nan,  // block 0
                                   0.5f, 4.0f, 1.0f, 1.0f, 1.0f};  // block 1
    std::vector<float> out(5);
    cascadeDecibelsPerBlock(power.data(), 2, 5, out.data());
    // The expected value rounds each logarithm to float before adding, as the function does.
    // Adding in double first could give a different last bit.
    QCOMPARE(out[0], float(10.0 * std::log10(2.0)) + float(10.0 * std::log10(0.5)));
    // Zero gives -inf, and the finite 6.02 dB of the second block does not change that. A negative
    // power gives NaN, which stays NaN through the addition.
    QCOMPARE(out[1], -inf);
    QVERIFY(std::isnan(out[2]));
    QCOMPARE(out[3], inf);
    QVERIFY(std::isnan(out[4]));
    // sectionPower tells such a block apart.
    const float flat[5] = {0, 0, 1, 0, 0};
    const double phi[3] = {0.001, 0.25, 0.9};
    float p[3];
    QVERIFY(sectionPower(flat, phi, 3, p));
    QCOMPARE(p[1], 1.0f);
    // Denominator 1 - 2z^-1 + z^-2 vanishes at DC (phi = 0).
    const float pole[5] = {2, -1, 1, 0, 0};
    // The first entry is ordinary and the second one vanishes. One such entry is enough for
    // sectionPower() to return false for the whole block.
    const double dc[2] = {0.25, 0.0};
    QVERIFY(!sectionPower(pole, dc, 2, p));
}

// These tests are pure arithmetic, so no application object or event loop is created.
QTEST_APPLESS_MAIN(EqMathTest)

#include "tst_eqmath.moc"
