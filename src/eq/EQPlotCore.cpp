/*
 * Turns a list of equaliser points into second-order filter sections for each device sample rate,
 * sums their response into a dB curve over a fixed set of plot frequencies, and exports the
 * sections as fixed-point words. The constructor prepares the per-frequency terms, lays out the
 * blocks and designs the points; later updatePoint redesigns one point, refreshes the cached
 * response of its blocks and sums the curve when given a buffer. The variant selects cascade or
 * parallel combination, the guards that flatten a band, and the word format. Block layout depends
 * on the roll-off of pass points, so updateSectionCounts must run before a point with another
 * roll-off is written.
 */
#include "eq/EQPlotCore.h"

#include "eq/Butterworth.h"
#include "eq/EQKernels.h"
#include "eq/EQFixedPoint.h"
#include "eq/EQPlotCore_HardWareVerison.h"
#include "eq/EQPlotCore_xv2.h"
#include "eq/EQPlotCore_zq20x.h"
#include "eq/EQPlotCore_zq61n.h"
#include "platform/ByteWriter.h"
#include "values/Crc16.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

// Angles are built from this in float and only then widened for sin and cos, so changing its type
// shifts the coefficients slightly.
const float kPi = float(4.0 * std::atan(1.0));
// Plot frequencies become angles at this rate, while pointResponse reads the section at
// kEQDisplayRateIndex. The two must mean the same rate, or the curve moves along the frequency
// axis.
constexpr float kDisplayRate = 48000.0f;
// Two orders share a section and an odd order takes one more: order 5 needs (5 + 1) / 2 = 3.
// computeButterworth sizes its local array with this, so kEQMaxRollOff + 1 must not exceed
// kButterworthMaxOrder.
constexpr int kMaxButterworthSections = (kButterworthMaxOrder + 1) / 2;

bool allFinite(const float* s)
{
    for (int i = 0; i < kEQSectionFloats; ++i)
        if (!std::isfinite(s[i]))
            return false;
    return true;
}

bool isPassType(uint32_t type) { return type == EQHighPassAdvance || type == EQLowPassAdvance; }

// Roll-off indexes come from files and devices; keep them inside the
// Butterworth orders that exist.
int clampedRollOff(int32_t rollOff) { return std::clamp<int32_t>(rollOff, 0, kEQMaxRollOff); }

// Normalises b0..a2 by a0 into the stored layout; false when the result is
// not a usable section.
bool storeSection(float b0, float b1, float b2, float a0, float a1, float a2, float* s)
{
    // A zero a0 is not tested here; it yields infinities or NaNs that allFinite rejects at the
    // end.
    b0 /= a0;
    b1 /= a0;
    b2 /= a0;
    a1 /= a0;
    a2 /= a0;
    // Stored form: H = s2 (1 + s3 z^-1 + s4 z^-2) / (1 - s0 z^-1 - s1 z^-2). The feedback terms
    // therefore carry the opposite sign to a1 and a2.
    s[0] = -a1;
    s[1] = -a2;
    s[2] = b0;
    // The numerator is kept as gain b0 times ratios. A b0 of zero has no such form, and the
    // division then gives a non-finite ratio, so the section is refused.
    s[3] = b1 / b0;
    s[4] = b2 / b0;
    return allFinite(s);
}

// The cookbook sections of the cascade variants, in single precision.
int cascadeSection(const EQPointParams& p, float fs, EQGuards guards, float* s)
{
    const float f = p.freq;
    const float q = p.q;
    const float gain = p.gain;
    // Pass types are excluded because computeButterworth designs them in the cascade. Testing f
    // and q for > 0 here keeps the divisions by q below defined.
    const bool usable = isValidEQPointType(p.type) && !isPassType(p.type) && p.enabled
        && std::isfinite(f) && std::isfinite(q) && std::isfinite(gain) && f > 0.0f && q > 0.0f;
    bool flat = !usable;
    if (!flat && guards == EQGuards::Base) {
        const float half = fs / 2.0f;
        // Besides the centre, the upper band edge must fit below half the rate. At fs = 48000 and
        // f = 20000, q = 1 gives 20000 + 10000 = 30000 > 24000 and goes flat, while q = 4 gives
        // 22500 and stays.
        flat = f > half || (p.type != EQPeaking && f >= half) || f / q == 0.0f
            || f + f / (2.0f * q) > half;
    } else if (!flat) {
        // The other guards ignore q and accept only corners strictly between 10 Hz and 0.45 fs,
        // about 21600 at 48000.
        flat = f <= 10.0f || f >= fs * 0.5f * 0.9f;
    }
    // The output is filled even on failure, so callers may store the section without looking at
    // the return value.
    if (flat) {
        setNeutralSection(s);
        return -1;
    }

    const float w0 = 2.0f * kPi * f / fs;
    const float sn = float(std::sin(double(w0)));
    const float cs = float(std::cos(double(w0)));
    // Square root of the linear gain. For +12 dB, a is about 1.995, and a peak reaches a * a =
    // 3.98 at its centre because the numerator has alpha * a where the denominator has alpha / a.
    const float a = float(std::pow(10.0, double(gain / 40.0f)));
    const float alphaQ = sn / (2.0f * q);

    bool ok = false;
    switch (p.type) {
    case EQHighPass:
        ok = storeSection((1.0f + cs) / 2.0f, -(1.0f + cs), (1.0f + cs) / 2.0f,
                          1.0f + alphaQ, -2.0f * cs, 1.0f - alphaQ, s);
        break;
    case EQLowPass:
        ok = storeSection((1.0f - cs) / 2.0f, 1.0f - cs, (1.0f - cs) / 2.0f,
                          1.0f + alphaQ, -2.0f * cs, 1.0f - alphaQ, s);
        break;
    case EQPeaking:
        ok = storeSection(1.0f + alphaQ * a, -2.0f * cs, 1.0f - alphaQ * a,
                          1.0f + alphaQ / a, -2.0f * cs, 1.0f - alphaQ / a, s);
        break;
    // The remaining usable types are shelves. EQHighShelf and EQLowShelf read q as a slope and
    // derive alpha from it; the others use alphaQ directly.
    default: {
        float alpha = alphaQ;
        if (p.type == EQHighShelf || p.type == EQLowShelf) {
            // A steep slope with a large gain makes the radicand negative:
            // no such shelf exists.
            const float radicand = (a + 1.0f / a) * (1.0f / q - 1.0f) + 2.0f;
            // Written as a negation so a NaN radicand also leaves ok false. With +24 dB, a + 1/a
            // is about 4.23, so q = 4 gives 4.23 * -0.75 + 2 = -1.17 and the band goes flat; q = 1
            // gives 2 at finite gains.
            if (!(radicand >= 0.0f))
                break;
            alpha = (sn / 2.0f) * float(std::sqrt(double(radicand)));
        }
        const float twoSqrtAAlpha = 2.0f * float(std::sqrt(double(a))) * alpha;
        if (p.type == EQHighShelf || p.type == EQHighShelfQ) {
            ok = storeSection(a * ((a + 1.0f) + (a - 1.0f) * cs + twoSqrtAAlpha),
                              -2.0f * a * ((a - 1.0f) + (a + 1.0f) * cs),
                              a * ((a + 1.0f) + (a - 1.0f) * cs - twoSqrtAAlpha),
                              (a + 1.0f) - (a - 1.0f) * cs + twoSqrtAAlpha,
                              2.0f * ((a - 1.0f) - (a + 1.0f) * cs),
                              (a + 1.0f) - (a - 1.0f) * cs - twoSqrtAAlpha, s);
        } else {
            // Mirror image of the high shelf: the sign of cs flips, and so does the sign of the
            // two middle coefficients.
            ok = storeSection(a * ((a + 1.0f) - (a - 1.0f) * cs + twoSqrtAAlpha),
                              2.0f * a * ((a - 1.0f) - (a + 1.0f) * cs),
                              a * ((a + 1.0f) - (a - 1.0f) * cs - twoSqrtAAlpha),
                              (a + 1.0f) + (a - 1.0f) * cs + twoSqrtAAlpha,
                              -2.0f * ((a - 1.0f) + (a + 1.0f) * cs),
                              (a + 1.0f) + (a - 1.0f) * cs - twoSqrtAAlpha, s);
        }
        break;
    }
    }
    // This variant also checks the poles after rounding to Q20, since a section that is stable in
    // float can lose that in the device's words.
    if (ok && guards == EQGuards::Zq61n && quantisedSectionUnstable(s, 20) != 0)
        ok = false;
    if (!ok) {
        setNeutralSection(s);
        return -1;
    }
    return 0;
}

// The band sections of the parallel variants (types 0..2 only).
int parallelSection(const EQPointParams& p, float fs, float* s)
{
    const float f = p.freq;
    const float q = p.q;
    // Gain must be finite for the pass types too, although only the peaking design uses it;
    // sumCurve needs it for the weight.
    const bool usable = p.type <= EQPeaking && p.enabled && std::isfinite(f) && std::isfinite(q)
        && std::isfinite(p.gain) && f > 0.0f && q > 0.0f;
    const float half = fs / 2.0f;
    bool flat = !usable;
    if (!flat && p.type == EQPeaking) {
        const double a = std::pow(10.0, double(p.gain) / 40.0);
        // The width of a peak shrinks with boost and grows with cut. At f = 10000 and q = 1, +12
        // dB puts the edge near 12506 and -12 dB near 19976. A gain so low that a becomes 0 makes
        // the edge infinite, hence flat.
        const double edge = double(f) + 0.5 * double(f) / (a * double(q));
        flat = f > half || edge == 0.0 || edge > double(half);
    } else if (!flat) {
        const float edge = f + 0.5f * f / q;
        flat = edge > half || f >= half;
    }
    if (!flat) {
        const float sqrt2 = float(std::sqrt(2.0));
        const float width = p.type == EQPeaking
            ? f / (float(std::pow(10.0, double(p.gain / 40.0f))) * q)
            : f / q;
        // The edge test alone does not bound this angle. With fs = 48000, f = 8000 and q = 0.25
        // the edge is exactly 24000 and passes, but the width of 32000 gives tan(2.09) = -1.73,
        // which the next test refuses. A zero k, from a width that vanishes, is refused as well
        // since 1/k is needed.
        const float k = float(std::tan(double(kPi * width / fs)));
        // Past a quarter turn the tangent goes negative: the band would not
        // be a stable section.
        if (std::isfinite(k) && k > 0.0f) {
            // This section has gain 1 at DC and a double zero at half the rate. Its corner comes
            // from f / q, not from f alone.
            if (p.type == EQHighPass) {
                const float ki = 1.0f / k;
                const float d = ki * ki + sqrt2 * ki + 1.0f;
                s[0] = -2.0f * (1.0f - ki * ki) / d;
                s[1] = -(ki * ki - sqrt2 * ki + 1.0f) / d;
                s[2] = 1.0f / d;
                s[3] = 2.0f;
                s[4] = 1.0f;
            } else if (p.type == EQLowPass) {
                // The counterpart: a double zero at DC and gain 1 at half the rate, again with the
                // corner at f / q.
                const float d = k * k + sqrt2 * k + 1.0f;
                s[0] = -2.0f * (k * k - 1.0f) / d;
                s[1] = -(k * k - sqrt2 * k + 1.0f) / d;
                s[2] = 1.0f / d;
                s[3] = -2.0f;
                s[4] = 1.0f;
            } else {
                const float cs = float(std::cos(double(2.0f * kPi * f / fs)));
                const float ki = 1.0f / k;
                const float d = ki + 1.0f;
                // Band-pass with zeros at DC and half the rate and gain 1 at f. That unit peak
                // lets sumCurve reach the wanted gain by adding the band with weight gain - 1.
                s[0] = 2.0f * ki * cs / d;
                s[1] = (1.0f - ki) / d;
                s[2] = 1.0f / d;
                s[3] = 0.0f;
                s[4] = -1.0f;
            }
            if (allFinite(s))
                return 0;
        }
    }
    setEmptySection(s);
    return -1;
}

// order[w] is the index of the stored float that goes out as word w, not the other way round.
struct ExportLayout {
    int order[kEQSectionFloats];
    float scale;
    bool intRatios;  // words 3 and 4 as plain integers
};

// forceQ20 changes only the scale of the reordered format and keeps its word order; the other
// formats are Q20 already. A value of 1.5 becomes 6291456 at Q22 and 1572864 at Q20.
ExportLayout exportLayout(EQExportFormat format, bool forceQ20)
{
    switch (format) {
    case EQExportFormat::Q20IntRatios:
        return {{0, 1, 2, 3, 4}, kQ20Scale, true};
    case EQExportFormat::Q22Reordered:
        return {{2, 1, 4, 0, 3}, forceQ20 ? kQ20Scale : kQ22Scale, false};
    case EQExportFormat::Q20:
        break;
    }
    return {{0, 1, 2, 3, 4}, kQ20Scale, false};
}

void exportWithLayout(const float* s, int32_t* out, const ExportLayout& layout)
{
    for (int w = 0; w < kEQSectionFloats; ++w) {
        const float v = s[layout.order[w]];
        // With intRatios the last two words skip both the scale and the rounding, so a ratio of
        // 2.0 goes out as 2.
        out[w] = layout.intRatios && w >= 3 ? saturatingInt32(v) : toFixedPoint(v, layout.scale);
    }
}

} // namespace

EQPlotCore::EQPlotCore(const float* plotFreqs, int plotCount, const EQPointParams* points,
                       int pointCount)
    : EQPlotCore(*eqPlotCoreVariant(0), plotFreqs, plotCount, points, pointCount)
{
}

// Null arrays and negative counts are treated as empty. Only a pointer to the variant is kept, so
// it must outlive this object. The counts are fixed for the object's lifetime here, and the index
// checks in the other methods rely on them.
EQPlotCore::EQPlotCore(const EQPlotCoreVariant& variant, const float* plotFreqs, int plotCount,
                       const EQPointParams* points, int pointCount)
    : m_variant(&variant)
    , m_plotCount(plotFreqs ? std::max(plotCount, 0) : 0)
    , m_pointCount(points ? std::max(pointCount, 0) : 0)
{
    const size_t n = size_t(m_plotCount);
    m_zRe.resize(n);
    m_zIm.resize(n);
    m_z2Re.resize(n);
    m_z2Im.resize(n);
    m_phi.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // At 12000 Hz w is pi/2, so z^-1 is close to (0, -1), z^-2 to (-1, 0) and phi to 0.5.
        const float w = 2.0f * kPi * plotFreqs[i] / kDisplayRate;
        m_zRe[i] = std::cos(double(w));
        m_zIm[i] = -std::sin(double(w));
        // z^-2 is the square of z^-1, which saves a second pair of sin and cos calls.
        m_z2Re[i] = m_zRe[i] * m_zRe[i] - m_zIm[i] * m_zIm[i];
        m_z2Im[i] = 2.0 * m_zRe[i] * m_zIm[i];
        // sin^2(w/2) from the same cos and sin; (1 - cos w)/2 would cancel
        // at low frequencies, the other form near half the rate.
        m_phi[i] = m_zRe[i] >= 0.0 ? m_zIm[i] * m_zIm[i] / (2.0 * (1.0 + m_zRe[i]))
                                   : (1.0 - m_zRe[i]) / 2.0;
    }
    // sumCurve takes the gains of the parallel bands from this copy, so it must follow each change
    // of a point.
    m_points.assign(points, points + m_pointCount);
    // Sized from the list itself, so a pass point that already has a steep
    // roll-off finds its blocks in place.
    layoutBlocks(points);
    for (int k = 0; k < m_pointCount; ++k)
        computePoint(points[k], k);
}

EQPlotCore::~EQPlotCore() = default;

// Returns null for an unknown version, so the caller has to test the result.
std::unique_ptr<EQPlotCore> EQPlotCore::create(int version, const float* plotFreqs, int plotCount,
                                               const EQPointParams* points, int pointCount)
{
    switch (version) {
    case 0:
        return std::make_unique<EQPlotCore>(plotFreqs, plotCount, points, pointCount);
    case 1:
        return std::make_unique<EQPlotCore_HardWareVerison>(plotFreqs, plotCount, points, pointCount);
    case 2:
        return std::make_unique<EQPlotCore_zq61n>(plotFreqs, plotCount, points, pointCount);
    case 3:
        return std::make_unique<EQPlotCore_xv2>(plotFreqs, plotCount, points, pointCount);
    case 4:
        return std::make_unique<EQPlotCore_zq20x>(plotFreqs, plotCount, points, pointCount);
    default:
        return nullptr;
    }
}

// Roll-off r means order r + 1, which takes r / 2 + 1 sections; one block is always there, leaving
// r / 2 extra. Roll-offs 4 and 5 (orders 5 and 6) both need 2 extra blocks.
int EQPlotCore::extraBlocksFor(const EQPointParams& point) const
{
    if (m_variant->combine != EQCombine::Cascade || !isPassType(point.type))
        return 0;
    return clampedRollOff(point.rollOff) / 2;
}

// Discards all coefficients and cached responses, so every point must be computed again
// afterwards. It reads m_pointCount entries from points.
void EQPlotCore::layoutBlocks(const EQPointParams* points)
{
    m_blockStart.assign(size_t(m_pointCount) + 1, 0);
    m_extraHP = 0;
    m_extraLP = 0;
    for (int k = 0; k < m_pointCount; ++k) {
        const int extra = extraBlocksFor(points[k]);
        (points[k].type == EQHighPassAdvance ? m_extraHP : m_extraLP) += extra;
        // Running start offsets with one closing entry, so a point's block count is the difference
        // of neighbours. Extras of 0, 2, 0 give starts 0, 1, 4, 5.
        m_blockStart[size_t(k) + 1] = m_blockStart[size_t(k)] + 1 + extra;
    }
    const size_t blocks = size_t(blockCount());
    m_coeffs.assign(blocks * kEQBlockFloats, 0.0f);
    for (size_t b = 0; b < blocks * kEQRateCount; ++b)
        setNeutralSection(m_coeffs.data() + b * kEQSectionFloats);
    const size_t cached = blocks * size_t(m_plotCount);
    // Only the cache that this combination reads is allocated; the other stays empty, so response
    // and sumCurve must branch on the same test.
    if (m_variant->combine == EQCombine::Parallel) {
        m_respRe.assign(cached, 1.0);
        m_respIm.assign(cached, 0.0);
    } else {
        // A power of 1 is 0 dB, so a block not yet computed adds nothing to the curve and counts
        // as plain.
        m_blockPower.assign(cached, 1.0f);
        m_blockPlain.assign(blocks, 1);
    }
}

// points must hold at least m_pointCount entries, because the layout check reads that many
// whatever pointCount says. Indexes past m_pointCount are refused by updatePoint. With a buffer,
// the curve is summed again after each accepted point, and the last sum is the one that remains.
void EQPlotCore::updateAll(float* values, const EQPointParams* points, int pointCount)
{
    // The block layout must match the points before any section is written.
    updateSectionCounts(points);
    for (int i = 0; i < pointCount; ++i)
        updatePoint(values, &points[i], i);
}

void EQPlotCore::updateSectionCounts(const EQPointParams* points)
{
    if (!points)
        return;
    bool changed = false;
    // Compares block counts, not roll-offs: going from roll-off 4 to 5 keeps the layout and its
    // caches.
    for (int k = 0; k < m_pointCount && !changed; ++k)
        changed = extraBlocksFor(points[k]) != blocksOfPoint(k) - 1;
    if (!changed)
        return;
    layoutBlocks(points);
    qDebug("m_coeff    : %p", static_cast<const void*>(m_coeffs.data()));
    qDebug("m_coeff end: %p", static_cast<const void*>(m_coeffs.data() + m_coeffs.size()));
    // The new layout is neutral throughout, so all points are redesigned, not just the changed
    // one. The null buffer skips the curve sum, which is left to the caller.
    for (int k = 0; k < m_pointCount; ++k)
        updatePoint(nullptr, &points[k], k);
}

int EQPlotCore::firstBlock(int index) const
{
    return index >= 0 && index < m_pointCount ? m_blockStart[size_t(index)] : -1;
}

int EQPlotCore::blocksOfPoint(int index) const
{
    return index >= 0 && index < m_pointCount
        ? m_blockStart[size_t(index) + 1] - m_blockStart[size_t(index)]
        : 0;
}

// The pointer leads into m_coeffs and may dangle after the next layout change, so it should not be
// kept across updates.
const float* EQPlotCore::section(int block, int rateIndex) const
{
    if (block < 0 || block >= blockCount() || rateIndex < 0 || rateIndex >= kEQRateCount)
        return nullptr;
    return m_coeffs.data() + size_t(block) * kEQBlockFloats + size_t(rateIndex) * kEQSectionFloats;
}

// An index out of range gives zero, not the unit response of a flat block.
std::complex<double> EQPlotCore::response(int block, int i) const
{
    if (block < 0 || block >= blockCount() || i < 0 || i >= m_plotCount)
        return {};
    if (m_variant->combine == EQCombine::Parallel) {
        const size_t at = size_t(block) * size_t(m_plotCount) + size_t(i);
        return {m_respRe[at], m_respIm[at]};
    }
    // The cascade keeps only dB terms; evaluate this one frequency afresh.
    double re = 0.0, im = 0.0;
    float power = 0.0f;
    const size_t at = size_t(i);
    sectionResponse(section(block, kEQDisplayRateIndex), &m_zRe[at], &m_zIm[at], &m_z2Re[at],
                    &m_z2Im[at], 1, &re, &im, &power);
    return {re, im};
}

// Returns 0 for a designed section and -1 for a flat one, but fills out in both cases unless out
// is null. The negated rate test also catches NaN.
int EQPlotCore::computeCoeffs(const EQPointParams* point, BiquadCoeffs* out, float rate) const
{
    if (!out)
        return -1;
    if (!point || !(rate > 0.0f)) {
        // A band that drops out must vanish from a sum but pass the signal in a product, so the
        // two combinations need different fillers.
        if (m_variant->combine == EQCombine::Parallel)
            setEmptySection(out->c);
        else
            setNeutralSection(out->c);
        return -1;
    }
    if (m_variant->combine == EQCombine::Parallel)
        return parallelSection(*point, rate, out->c);
    return cascadeSection(*point, rate, m_variant->guards, out->c);
}

// Spreads one pass point over its blocks, separately for each rate. Sections beyond the allocated
// blocks are not stored, which is why the layout must already match the roll-off.
void EQPlotCore::computeButterworth(const EQPointParams& point, int index)
{
    const int first = firstBlock(index);
    const int allocated = blocksOfPoint(index);
    const int order = clampedRollOff(point.rollOff) + 1;
    const bool high = point.type == EQHighPassAdvance;
    const float f = point.freq;
    for (int r = 0; r < kEQRateCount; ++r) {
        const float fs = kEQSampleRates[r];
        float sections[kMaxButterworthSections][kEQSectionFloats];
        // For a rate of 48000 the limit is about 21600 with the Zq61n guards and 24000 otherwise.
        const float limit = m_variant->guards == EQGuards::Zq61n ? fs * 0.5f * 0.9f : fs / 2.0f;
        // A corner at or past the limit of a lower rate has no stable design
        // there; that rate stays flat.
        bool ok = point.enabled && std::isfinite(f) && f >= 1.0f && f < limit;
        if (ok) {
            // The designers take whole numbers, so 1000.7 Hz is designed as 1000. The f >= 1 test
            // above keeps the truncated corner from becoming 0.
            ok = high ? butterworthHighPass(int(f), int(fs), order, &sections[0][0], kEQSectionFloats)
                      : butterworthLowPass(int(f), int(fs), order, &sections[0][0], kEQSectionFloats);
        }
        const int written = (order + 1) / 2;
        // One section that fails after Q20 rounding flattens the whole filter at this rate, since
        // the remaining sections alone would have a different shape.
        for (int k = 0; ok && k < written; ++k)
            ok = quantisedSectionUnstable(sections[k], 20) == 0;
        // Runs over the allocated blocks, not the written ones, so a gentler roll-off overwrites
        // the old sections with neutral ones.
        for (int k = 0; k < allocated; ++k) {
            float* dst = blockData(first + k) + r * kEQSectionFloats;
            if (ok && k < written)
                std::copy(sections[k], sections[k] + kEQSectionFloats, dst);
            else
                setNeutralSection(dst);
        }
    }
}

void EQPlotCore::computePoint(const EQPointParams& point, int index)
{
    const int first = firstBlock(index);
    const int allocated = blocksOfPoint(index);
    if (isPassType(point.type) && m_variant->combine == EQCombine::Cascade) {
        computeButterworth(point, index);
    } else {
        for (int r = 0; r < kEQRateCount; ++r) {
            BiquadCoeffs c;
            // The result can be ignored because c is filled either way.
            computeCoeffs(&point, &c, kEQSampleRates[r]);
            std::copy(c.c, c.c + kEQSectionFloats, blockData(first) + r * kEQSectionFloats);
        }
        // Blocks left over from an earlier, steeper pass point stay flat.
        for (int k = 1; k < allocated; ++k)
            for (int r = 0; r < kEQRateCount; ++r)
                setNeutralSection(blockData(first + k) + r * kEQSectionFloats);
    }
    // Must come after the coefficients are stored. Leftover flat blocks are included, or their old
    // response would stay in the curve.
    for (int k = 0; k < allocated; ++k)
        pointResponse(first + k);
}

// Does not change the block layout. On a null point or a bad index it returns false and leaves
// values untouched; a null values updates the point without summing.
bool EQPlotCore::updatePoint(float* values, const EQPointParams* point, int index)
{
    if (!point || index < 0 || index >= m_pointCount)
        return false;
    // Stored before the sum, because the parallel curve reads the gain from m_points.
    m_points[size_t(index)] = *point;
    computePoint(*point, index);
    if (values)
        sumCurve(values);
    return true;
}

void EQPlotCore::pointResponse(int block)
{
    if (block < 0 || block >= blockCount())
        return;
    // Only the display rate is plotted; the sections of the other rates serve the exports.
    const float* s = m_coeffs.data() + size_t(block) * kEQBlockFloats
        + size_t(kEQDisplayRateIndex) * kEQSectionFloats;
    const size_t base = size_t(block) * size_t(m_plotCount);
    if (m_variant->combine == EQCombine::Parallel) {
        // The parallel sum needs the complex response.
        m_power.resize(size_t(m_plotCount));
        // m_power is just scratch space that sectionResponse requires; the sum works from the
        // complex values.
        sectionResponse(s, m_zRe.data(), m_zIm.data(), m_z2Re.data(), m_z2Im.data(), m_plotCount,
                        m_respRe.data() + base, m_respIm.data() + base, m_power.data());
        return;
    }
    // The cascade sum needs only each block's dB term.
    m_blockPlain[size_t(block)] = sectionPower(s, m_phi.data(), m_plotCount, m_blockPower.data() + base);
}

void EQPlotCore::sumCurve(float* values) const
{
    if (!values)
        return;
    const size_t n = size_t(m_plotCount);
    if (m_variant->combine == EQCombine::Cascade) {
        // The grouped sum multiplies powers before taking a logarithm and needs each one positive
        // and finite. A single block with, say, a zero on a plot frequency sends the whole curve
        // to the slower per-block routine.
        const bool plain = std::all_of(m_blockPlain.begin(), m_blockPlain.end(), [](uint8_t p) { return p != 0; });
        if (plain)
            cascadeDecibels(m_blockPower.data(), blockCount(), m_plotCount, values);
        else
            cascadeDecibelsPerBlock(m_blockPower.data(), blockCount(), m_plotCount, values);
        return;
    }
    // Starts from 1, the direct signal, to which each band is added.
    std::vector<double> sRe(n, 1.0), sIm(n, 0.0);
    for (int k = 0; k < m_pointCount; ++k) {
        const float gain = m_points[size_t(k)].gain;
        if (!std::isfinite(gain))
            continue;
        // The direct path already contributes 1, so +20 dB needs a weight of 10 - 1 = 9, and 0 dB
        // gives 0 and drops the band.
        const double weight = std::pow(10.0, double(gain) / 20.0) - 1.0;
        const size_t base = size_t(firstBlock(k)) * n;
        for (size_t i = 0; i < n; ++i) {
            sRe[i] += weight * m_respRe[base + i];
            sIm[i] += weight * m_respIm[base + i];
        }
    }
    std::vector<float> power(n);
    // Bands add as complex numbers, so phase counts and the logarithm comes last. A complete
    // cancellation gives power 0 and a curve value of minus infinity.
    for (size_t i = 0; i < n; ++i)
        power[i] = float(sRe[i] * sRe[i] + sIm[i] * sIm[i]);
    powerToDecibels(power.data(), values, m_plotCount);
}

void EQPlotCore::exportSection(const float* s, int32_t out[kEQSectionFloats]) const
{
    exportWithLayout(s, out, exportLayout(m_variant->exportFormat, false));
}

// Goes through exportSection so that the neutral words follow the variant's order and scale.
void EQPlotCore::exportNeutralSection(int32_t out[kEQSectionFloats]) const
{
    float s[kEQSectionFloats];
    setNeutralSection(s);
    exportSection(s, out);
}

// Writes one section per rate from the point's first block only; the extra blocks of a steep pass
// point are not included.
bool EQPlotCore::exportPoint(int32_t out[kEQBlockFloats], int index) const
{
    if (!out || index < 0 || index >= m_pointCount)
        return false;
    for (int r = 0; r < kEQRateCount; ++r)
        exportSection(section(firstBlock(index), r), out + r * kEQSectionFloats);
    return true;
}

bool EQPlotCore::exportRate(int32_t out[kEQSectionFloats], int index, float rate) const
{
    // A rate without an index gives a negative value, and the call then fails without writing to
    // out.
    const int r = eqRateIndex(rate);
    if (!out || r < 0 || index < 0 || index >= m_pointCount)
        return false;
    exportSection(section(firstBlock(index), r), out);
    return true;
}

bool EQPlotCore::exportPointQ20(int32_t out[kEQBlockFloats], int index) const
{
    if (!out || index < 0 || index >= m_pointCount)
        return false;
    // Same words as exportPoint, except that the scale is Q20 whatever the variant's own format.
    const ExportLayout layout = exportLayout(m_variant->exportFormat, true);
    for (int r = 0; r < kEQRateCount; ++r)
        exportWithLayout(section(firstBlock(index), r), out + r * kEQSectionFloats, layout);
    return true;
}

bool EQPlotCore::exportRateQ20(int32_t out[kEQSectionFloats], int index, float rate) const
{
    const int r = eqRateIndex(rate);
    if (!out || r < 0 || index < 0 || index >= m_pointCount)
        return false;
    exportWithLayout(section(firstBlock(index), r), out, exportLayout(m_variant->exportFormat, true));
    return true;
}

// Returns an empty array for parallel variants. This writes the header and settings; finishPackAll
// adds the table and checksum.
QByteArray EQPlotCore::packAll(const EQPackSettings& settings) const
{
    if (m_variant->combine != EQCombine::Cascade)
        return {};
    QByteArray packet;
    ByteWriter w(&packet);
    w.u32(6);
    // Capped to match the number of points that finishPackAll puts in the table.
    w.u32(uint32_t(std::min(m_pointCount, kPackAllPoints)));
    w.fill(0, 280);  // up to offset 288
    w.i32(saturatingInt32(settings.value12 * 1000.0f));
    w.u32(settings.word8);
    w.u32(settings.word4);
    // Linear gain in Q20: 0 dB is sent as 1048576 and -20 dB as 104858.
    w.i32(toQ20(float(std::pow(10.0, double(settings.gainDb / 20.0f)))));
    w.u32(settings.byte16);
    finishPackAll(&packet);
    return packet;
}

void EQPlotCore::finishPackAll(QByteArray* packet) const
{
    constexpr int kTable = 316;
    constexpr int kCrc = kPackAllSize - 4;
    // Pads with zeros first, because the replacements and the checksum below write at fixed
    // offsets that must already exist. Slots of absent points stay zero.
    if (packet->size() < kPackAllSize)
        packet->append(QByteArray(kPackAllSize - packet->size(), '\0'));
    const int points = std::min(m_pointCount, kPackAllPoints);
    for (int r = 0; r < kEQRateCount; ++r) {
        for (int p = 0; p < points; ++p) {
            int32_t words[kEQSectionFloats];
            exportSection(section(firstBlock(p), r), words);
            QByteArray bytes;
            ByteWriter w(&bytes);
            for (int32_t word : words)
                w.i32(word);
            // Each rate has 200 bytes, room for ten sections of 20, so kPackAllPoints must not
            // exceed ten. Rate 1, point 2 lands at 316 + 200 + 40 = 556. Replacing equal lengths
            // keeps the packet size.
            packet->replace(kTable + 200 * r + 20 * p, bytes.size(), bytes);
        }
    }
    ByteWriter w(packet);
    // Has to be the last write: the checksum covers all bytes before its own four.
    w.patchU32(kCrc, uint32_t(crc16(packet->constData(), kCrc)));
}
