/*
 * Turns raw touch samples into figures per run, judges them against limits and derives sensitivity
 * tables and their C source text. On one path computePacketStats() condenses packets into
 * summaries, and twoRunTable() builds a table from two of them. On the other, packetsToSamples()
 * yields curves for analyseTouchCurves(), checkTouchAnalysis() judges the result, and
 * multipleFileTable() averages several results. No state is kept between calls. Mind the return
 * values: true means success from computePacketStats() and analyseTouchCurves(), but failure from
 * checkTouchAnalysis() and checkRatioVariance().
 */
#include "record/touch/TouchAnalysis.h"

#include "platform/ByteWriter.h"
#include "values/SaturatingInt.h"

#include <QDebug>
#include <QObject>

#include <algorithm>
#include <cmath>
#include <numeric>

bool operator==(const SensitivityTableRow& a, const SensitivityTableRow& b)
{
    return a.cfg0 == b.cfg0 && a.cfg1 == b.cfg1 && a.cfg2 == b.cfg2;
}

namespace touch {

namespace {

// Ratios of the ten two-run levels to the touch depth.
constexpr double kTwoRunRatios[kLevels] = {0.90, 0.83, 0.76, 0.69, 0.62, 0.55, 0.48, 0.41, 0.34, 0.27};
// The baseline follows untouched samples with this weight on its old value.
constexpr double kBaselineWeight = 0.95;

double rangeOf(const std::vector<double>& v)
{
    return maxOf(v) - minOf(v);
}

// Catches the infinities and NaNs that a division by a zero reference leaves in a result. A figure
// added to the result is checked only if it is listed here.
bool finite(const TouchAnalysisResult& r)
{
    const double values[] = {r.rate,    r.ref,          r.touchAvg,   r.variance,   r.upAvg,
                             r.minDown, r.maxDown,      r.noTouchRange, r.randomRange, r.touchRange,
                             r.depth,   r.noTouchRange2, r.randomRange2};
    return std::all_of(std::begin(values), std::end(values), [](double x) { return std::isfinite(x); });
}

} // namespace

double maxOf(const std::vector<double>& v)
{
    // Empty input gives 0, because dereferencing the end iterator would be undefined.
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

double minOf(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

double meanOf(const std::vector<double>& v)
{
    // The start value 0.0 makes the sum a double; an integer 0 would cut off the fraction at each
    // step.
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

// Divides by n - 1, so fewer than two values give 0. For {1, 3} around 2 the squares add up to 2,
// and the result is the root of 2 / 1, about 1.41.
double sampleStdDevAround(const std::vector<double>& v, double mean)
{
    if (v.size() < 2)
        return 0;
    double sum = 0;
    for (double x : v)
        sum += (x - mean) * (x - mean);
    return std::sqrt(sum / double(v.size() - 1));
}

double sampleStdDev(const std::vector<double>& v)
{
    return sampleStdDevAround(v, meanOf(v));
}

void removeOutliers(std::vector<double>& v, double centre, double width)
{
    const double lo = centre - width;
    const double hi = centre + width;
    // Values exactly on a bound stay, and the order of the rest is kept. remove_if() only moves
    // the kept values forward; erase() then cuts off the tail.
    v.erase(std::remove_if(v.begin(), v.end(), [lo, hi](double x) { return x < lo || x > hi; }), v.end());
}

int32_t roundHalfUp(double v)
{
    // Halves move up for both signs: before the conversion 2.5 becomes 3.0 and -2.5 becomes -2.0.
    return saturatingInt32(v + 0.5);
}

std::vector<double> packetsToSamples(const Packets& packets)
{
    // Adds up the sizes first so that the output is allocated once; null packets count as empty.
    size_t total = 0;
    for (const auto& p : packets)
        total += p ? size_t(p->size() / 2) : 0;
    std::vector<double> out;
    out.reserve(total);
    for (const auto& p : packets) {
        if (!p)
            continue;
        const auto* bytes = reinterpret_cast<const uint8_t*>(p->constData());
        // Samples do not span packets: an odd last byte is dropped, so 5 bytes give 2 samples.
        const int n = p->size() / 2;
        // Samples are unsigned 16-bit, low byte first: bytes 0x34 0x12 give 0x1234, which is 4660.
        // Reading through uint8_t keeps bytes above 0x7F from turning negative.
        for (int i = 0; i < n; ++i)
            out.push_back(double(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8))));
    }
    return out;
}

bool computePacketStats(const Packets& packets, TouchRunSummary& summary)
{
    int32_t max = 0;
    // One above the largest 16-bit sample, so the first sample replaces it.
    int32_t min = 65536;
    // 64 bits are needed: 32769 samples of 65535 already exceed a signed 32-bit sum.
    int64_t sum = 0;
    int64_t count = 0;
    for (const auto& p : packets) {
        if (!p)
            continue;
        const auto* bytes = reinterpret_cast<const uint8_t*>(p->constData());
        const int n = p->size() / 2;
        for (int i = 0; i < n; ++i) {
            const int32_t x = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            max = std::max(max, x);
            min = std::min(min, x);
            sum += x;
        }
        count += n;
    }
    // Without a single sample the summary stays untouched and the division below is avoided.
    if (count == 0)
        return false;
    summary.max = max;
    summary.min = min;
    // Integer division drops the fraction: samples 1 and 2 average to 1.
    summary.avg = int32_t(sum / count);
    summary.diff = max - min;
    return true;
}

// Changes the caller's noTouch vector by removing its outliers; touch and random are only read.
// The samples of random must be in time order, because the segmentation walks through them once.
// If a curve is empty, it returns false and leaves result and noTouch as they were.
bool analyseTouchCurves(TouchAnalysisResult& result, const TouchAnalysisParams& params, std::vector<double>& noTouch,
                        const std::vector<double>& touch, const std::vector<double>& random)
{
    if (noTouch.empty() || touch.empty() || random.empty())
        return false;

    // Range and reference are taken before the outliers go, so single spikes still count in both.
    const double noTouchRange = rangeOf(noTouch);
    const double ref = meanOf(noTouch);
    const double sd = sampleStdDevAround(noTouch, ref);
    removeOutliers(noTouch, ref, params.outlierFactor * sd);
    // Measured again around the mean of the remaining samples; this narrower spread sets the
    // window in which the baseline may move.
    const double sd2 = sampleStdDev(noTouch);
    const double var = params.windowFactor * sd2;

    const double touchRange = rangeOf(touch);
    const double touchAvg = meanOf(touch);
    // A touch lowers the reading. With ref 1000, touchAvg 800 and downFraction 0.5, depth is 200,
    // drop is 100 and the down line starts at 900.
    const double depth = ref - touchAvg;
    const double drop = params.downFraction * depth;
    double downLine = ref - drop;

    const double randomRange = rangeOf(random);

    // Baseline-tracking segmentation: "up" follows the untouched baseline, "down" a touch.
    std::vector<std::vector<double>> ups, downs;
    std::vector<double> segment;
    // A curve that begins at or below the line starts in a down segment instead of an up segment.
    bool down = random.front() <= downLine;
    double baseline = ref;
    for (double x : random) {
        if (!down) {
            // Only samples inside the window move the baseline, and slowly: from 1000, a sample of
            // 1010 moves it to 0.95 * 1000 + 0.05 * 1010 = 1000.5.
            if (baseline - var < x && x < baseline + var)
                baseline = kBaselineWeight * baseline + (1 - kBaselineWeight) * x;
            // The line follows the baseline at a fixed distance. During a touch neither is
            // updated, so a long touch cannot drag the line down.
            downLine = baseline - drop;
            if (x > downLine) {
                segment.push_back(x);
            } else {
                // The sample that crosses the line belongs to neither segment. A segment is stored
                // when its end is seen, so the one still open when the curve ends is left out.
                if (!segment.empty())
                    ups.push_back(std::move(segment));
                // A moved-from vector has an unspecified content; clear() gives it a known empty
                // state before reuse.
                segment.clear();
                down = true;
            }
        } else if (x > downLine) {
            if (!segment.empty())
                downs.push_back(std::move(segment));
            segment.clear();
            down = false;
        } else {
            segment.push_back(x);
        }
    }

    std::vector<double> downMeans;
    for (auto& s : downs) {
        std::sort(s.begin(), s.end());
        // Averages the lowest three fifths, which leaves out the higher edge samples of a touch: 7
        // samples keep 4. A single sample gives 3 / 5 = 0, so the minimum of 1 keeps it.
        const size_t keep = std::max<size_t>(3 * s.size() / 5, 1);
        downMeans.push_back(meanOf(std::vector<double>(s.begin(), s.begin() + long(keep))));
    }
    std::vector<double> upMeans, upKept;
    for (auto& s : ups) {
        std::sort(s.begin(), s.end());
        // The mirror case: the lowest two fifths are dropped, so 7 samples keep the upper 5. A
        // single sample drops none, so kept is not empty.
        const std::vector<double> kept(s.begin() + long(2 * s.size() / 5), s.end());
        upMeans.push_back(meanOf(kept));
        upKept.insert(upKept.end(), kept.begin(), kept.end());
    }
    std::vector<double> drops;
    double maxRatio = 0;
    // Pairs the segments by index; those without a partner in the other list are ignored.
    for (size_t i = 0; i < downMeans.size() && i < upMeans.size(); ++i) {
        drops.push_back(upMeans[i] - downMeans[i]);
        const double ratio = drops.back() / upMeans[i];
        // The first ratio is taken as it is, so a negative one is not hidden by the initial 0. The
        // value serves only the debug output.
        maxRatio = i == 0 ? ratio : std::max(maxRatio, ratio);
    }

    // A zero reference is not rejected here: it gives an infinity or NaN, which
    // checkTouchAnalysis() reports.
    result.rate = randomRange / ref;
    result.ref = ref;
    result.touchAvg = touchAvg;
    result.variance = std::max(var / ref, params.minVariance);
    result.upAvg = meanOf(upKept);
    result.minDown = minOf(drops);
    result.maxDown = maxOf(drops);
    result.noTouchRange = noTouchRange;
    result.randomRange = randomRange;
    result.touchRange = touchRange;
    result.depth = depth;
    // multipleFileTable() takes its noise from this field, not from noTouchRange.
    result.noTouchRange2 = noTouchRange;
    result.randomRange2 = randomRange;

    qDebug() << "ref " << ref;
    qDebug() << "stdev_notouch " << sd2;
    qDebug() << "var_th " << var;
    qDebug() << "var = " << result.variance;
    qDebug() << "up_avg: " << result.upAvg;
    qDebug() << "ratio = " << maxRatio << ", ref = " << ref << ", variance = " << result.variance << ", up_avg "
             << result.upAvg << ", min_down = " << result.minDown << ", max_down = " << result.maxDown;
    return true;
}

// Runs all checks instead of stopping at the first failure, and appends to errors without clearing
// it.
bool checkTouchAnalysis(const TouchAnalysisParams& params, const TouchAnalysisResult& r, std::vector<QString>& errors)
{
    bool failed = false;
    const QString less = QStringLiteral("<");
    if (params.minRef > r.ref)
        errors.push_back(QObject::tr("ref value: %1 %3 %2").arg(r.ref).arg(params.minRef).arg(less));
    if (r.noTouchRange > params.maxJitter) {
        // Each arg() fills the lowest-numbered marker left, so the curve's name, given last, goes
        // to %3 although that stands first in the text.
        errors.push_back(QObject::tr("jitter(%3) too large: %1 > %2")
                             .arg(r.noTouchRange)
                             .arg(params.maxJitter)
                             .arg(QObject::tr("no touch data")));
        failed = true;
    }
    if (r.touchRange > params.maxJitter) {
        errors.push_back(QObject::tr("jitter(%3) too large: %1 > %2")
                             .arg(r.touchRange)
                             .arg(params.maxJitter)
                             .arg(QObject::tr("touch data")));
        failed = true;
    }
    if (params.minChange > r.randomRange) {
        errors.push_back(QObject::tr("change(%3): %1 %4 %2")
                             .arg(r.randomRange)
                             .arg(params.minChange)
                             .arg(QObject::tr("random touch data"), less));
        failed = true;
    }
    if (params.minChange > r.depth) {
        errors.push_back(QObject::tr("change(%3): %1 %4 %2")
                             .arg(r.depth)
                             .arg(params.minChange)
                             .arg(QObject::tr("touch data"), less));
        failed = true;
    }
    if (params.minRate > r.rate) {
        errors.push_back(QObject::tr("ratio: %1 %3 %2").arg(r.rate).arg(params.minRate).arg(less));
        failed = true;
    }
    // A zero reference (an all-zero run) makes the ratios meaningless: never a pass.
    if (!(r.ref > 0) || !finite(r)) {
        errors.push_back(QObject::tr("invalid data: ref value %1, ratio %2").arg(r.ref).arg(r.rate));
        failed = true;
    }
    return failed;
}

bool checkRatioVariance(const TouchAnalysisParams& params, const std::vector<double>& ratios,
                        std::vector<QString>& errors)
{
    const double mx = maxOf(ratios);
    const double mn = minOf(ratios);
    // The spread is relative to the largest ratio: 0.20 and 0.25 give 0.05 / 0.25 = 0.2. An empty
    // list has a largest ratio of 0 and fails below.
    const double spread = (mx - mn) / mx;
    // 0/0 and a zero largest ratio are failures too, not a spread of NaN that passes.
    if (!(mx > 0) || !std::isfinite(spread) || params.maxRateSpread < spread) {
        errors.push_back(QObject::tr("ratio varience too large"));
        return true;
    }
    return false;
}

bool isTableAbnormal(const std::vector<SensitivityTableRow>& table)
{
    if (table.empty())
        return true;
    const SensitivityTableRow& row = table.front();
    // cfg1 is tested first, so the division is not reached with 0, and the doubling is done in 64
    // bits to avoid overflow. With cfg0 20 and cfg1 1000, a cfg2 of 39 is abnormal because 40 >
    // 39, while 40 passes.
    return row.cfg1 == 0 || 2 * int64_t(row.cfg0) > row.cfg2 || double(row.cfg2) / double(row.cfg1) < 0.01;
}

TwoRunTable twoRunTable(const TouchRunSummary& noTouch, const TouchRunSummary& touch)
{
    TwoRunTable out;
    const int32_t maxDiff = std::max(noTouch.diff, touch.diff);
    // The noisier run sets both thresholds. A diff of 20 gives 24 and 28.8 before conversion; a
    // diff of 5 gives 6 and 7.2, which the lower limits raise to 10 and 15.
    const double x = 1.2 * maxDiff;
    out.th1 = saturatingInt32(x >= 10 ? x : 10);
    const double x2 = 1.2 * x;
    out.th2 = saturatingInt32(x2 >= 15 ? x2 : 15);
    // Widened before subtracting, so the difference cannot overflow. A depth of 200 gives about
    // 180 for level 0 and 54 for level 9.
    const int64_t depth = int64_t(noTouch.avg) - touch.avg;
    for (double r : kTwoRunRatios)
        out.rows.push_back({out.th1, out.th2, saturatingInt32(r * double(depth))});
    const int32_t level0 = out.rows.front().cfg2;
    // Only marks the table; the rows stay filled. With th2 at 28, level 0 needs at least 56 to
    // pass, which is above the fixed minimum of 30.
    out.failed = noTouch.avg == 0 || touch.avg == 0 || level0 < 30 || int64_t(level0) < 2 * int64_t(out.th2);
    return out;
}

MultipleFileTable multipleFileTable(const TouchAnalysisParams& params, const std::vector<TouchAnalysisResult>& files)
{
    MultipleFileTable out;
    std::vector<double> refs, noises;
    for (const TouchAnalysisResult& r : files) {
        out.rates.push_back(r.rate);
        refs.push_back(r.ref);
        noises.push_back(r.noTouchRange2);
    }
    out.avgRef = meanOf(refs);
    out.avgNoise = meanOf(noises);
    out.avgRate = meanOf(out.rates);
    // Very quiet runs are raised to minTableJitter, so cfg0 does not shrink towards zero.
    out.diff = std::max(out.avgNoise, params.minTableJitter);
    const double change = double(roundHalfUp(out.avgRef)) * out.avgRate;
    for (int i = 0; i < kLevels; ++i) {
        // Each level takes ten percent less of the change: avgRef 1000 and avgRate 0.2 give a
        // change of 200, so level 0 gets 200, level 1 gets 180 and level 9 gets 20.
        const double percent = 100 - 10 * i;
        // cfg1 holds the reference here, while twoRunTable() puts its second threshold there.
        out.rows.push_back({roundHalfUp(out.diff), roundHalfUp(out.avgRef), roundHalfUp(percent * change / 100)});
    }
    return out;
}

QString tableRowLine(const SensitivityTableRow& row, int level)
{
    return QStringLiteral("    {%1, %2, %3}, // level %4\n")
        .arg(row.cfg0, 5)
        .arg(row.cfg1, 5)
        .arg(row.cfg2, 5)
        .arg(level);
}

QString tableReportLine(const SensitivityTableRow& row, int level)
{
    return QStringLiteral("%1 %2 %3 %4").arg(level, 2).arg(row.cfg0, 3).arg(row.cfg1, 3).arg(row.cfg2, 3);
}

QString defineLine(const QString& name, int value, const QString& comment)
{
    // Brings its own line end, so sensitivityTableSource() appends these lines as they are. The
    // comment text must stay on one line to remain inside the // comment.
    return QStringLiteral("#define %1\t%2 // %3\n").arg(name).arg(value).arg(comment);
}

QString sensitivityTableSource(const SensitivitySource& s)
{
    QString text = QStringLiteral("/*\n");
    for (const QString& line : s.headerLines)
        text += QLatin1Char(' ') + line + QLatin1Char('\n');
    text += QStringLiteral("*/\n");
    // Without a valid table the text ends after the header comment, with no array or defines.
    if (!s.tableValid)
        return text;
    text += QStringLiteral("const static struct ch_adjust_table ch%1_sensitivity_table[] = {\n").arg(s.channelIndex);
    text += QStringLiteral("    /* cfg0  , cfg1  , cfg2  */\n");
    for (size_t i = 0; i < s.table.size(); ++i)
        text += tableRowLine(s.table[i], int(i));
    text += QStringLiteral("};\n\n");
    text += s.sdkLevelsLine + QLatin1Char('\n');
    for (const QString& line : s.defineLines)
        text += line;
    text += QLatin1Char('\n');
    return text;
}

QString safeFileName(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Control characters and characters reserved in Windows file names or paths each become
        // one underscore.
        const bool bad = c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c);
        out += bad ? QChar(QLatin1Char('_')) : c;
    }
    int dots = 0;
    while (dots < out.size() && out[dots] == QLatin1Char('.'))
        ++dots;
    // Dropping the leading dots avoids hidden names and "..": the text "..a:b" becomes "a_b". Text
    // that is empty or all dots gives an empty name.
    return out.mid(dots);
}

QByteArray levelPayload(const SensitivityTableRow& row)
{
    QByteArray out;
    ByteWriter w(&out);
    // The casts keep only the low 16 bits, so values have to lie in 0 to 65535; 65537 would be
    // sent as 1.
    w.u16(uint16_t(row.cfg0));
    w.u16(uint16_t(row.cfg1));
    w.u16(uint16_t(row.cfg2));
    return out;
}

} // namespace touch
