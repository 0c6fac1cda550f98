/*
 * Checks the touch-curve analysis with small hand-made sample runs whose expected figures can be
 * worked out on paper. The tests follow the path of the data: raw packets become samples, samples
 * become statistics and segments, these become a result that is judged against limits, and judged
 * results become a sensitivity table and its level payload. Most tests read their inputs and
 * expected values from a table of named rows, so a new case is usually one more row. The tests
 * share no state; each builds its own runs and results.
 */
#include "record/touch/TouchAnalysis.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace touch;

namespace {

using Samples = std::vector<double>;

// A result that passes the checks, with a rate that fits its other fields: 300 / 1500 = 0.2. The
// rows of checks() overwrite one field at a time, so a message can only come from that field.
// Derived fields are not recomputed: setting ref to 0 leaves rate at 0.2.
TouchAnalysisResult goodResult()
{
    TouchAnalysisResult r;
    r.ref = 1500;
    r.noTouchRange = r.noTouchRange2 = 10;
    r.touchRange = 10;
    r.randomRange = r.randomRange2 = 300;
    r.depth = 200;
    r.rate = 0.2;
    return r;
}

// Builds one packet of unsigned 16-bit samples, low byte first: 1004 is 0x03EC and is stored as EC
// 03.
std::shared_ptr<QByteArray> packet(std::initializer_list<quint16> samples)
{
    auto out = std::make_shared<QByteArray>();
    for (quint16 s : samples) {
        out->append(char(s & 0xFF));
        out->append(char(s >> 8));
    }
    return out;
}

} // namespace

// Lets QVariant carry a Samples value, which addColumn and QFETCH need. The macro must stand at
// global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Samples)

class TouchAnalysisTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as a test, and calls the slot with the same name plus _data
    // first to fill its table. Renaming one of a pair without the other cuts the test off from its
    // rows.
    void statistics_data();
    void statistics();
    void removeOutliersKeepsBoundsAndOrder();
    void packetStats();
    void segmentation_data();
    void segmentation();
    void curveResultFields();
    void emptyRunIsNoAnalysis();
    void checks_data();
    void checks();
    void ratioVariance_data();
    void ratioVariance();
    void tableAbnormal_data();
    void tableAbnormal();
    void twoRunTable_data();
    void twoRunTable();
    void multipleFileTable();
    void roundingSaturates();
    void levelPayloadKeepsLow16Bits();
    void safeFileName_data();
    void safeFileName();
};

void TouchAnalysisTest::statistics_data()
{
    QTest::addColumn<Samples>("v");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("sd");
    // An empty run gives 0 for each figure.
    QTest::newRow("empty") << Samples{} << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("one") << Samples{7} << 7.0 << 7.0 << 7.0 << 0.0;
    // Deviations from the mean 2.5 are 1.5, -1.5, 0.5 and -0.5. Their squares add up to 5, divided
    // by n - 1 = 3 and not by 4.
    QTest::newRow("four") << Samples{4, 1, 3, 2} << 4.0 << 1.0 << 2.5 << std::sqrt(5.0 / 3.0);
    QTest::newRow("equal") << Samples{5, 5, 5} << 5.0 << 5.0 << 5.0 << 0.0;
}

void TouchAnalysisTest::statistics()
{
    QFETCH(Samples, v);
    QFETCH(double, max);
    QFETCH(double, min);
    QFETCH(double, mean);
    QFETCH(double, sd);
    QCOMPARE(maxOf(v), max);
    QCOMPARE(minOf(v), min);
    QCOMPARE(meanOf(v), mean);
    QCOMPARE(sampleStdDev(v), sd);
    // Below two samples the divisor n - 1 would be 0 or negative, so the result must be 0.
    QCOMPARE(sampleStdDevAround(v, 0), v.size() < 2 ? 0.0 : sampleStdDevAround(v, 0));
}

void TouchAnalysisTest::removeOutliersKeepsBoundsAndOrder()
{
    Samples v{9, 1, 5, 10, 0.5, 11};
    // The bounds are 5 - 4 = 1 and 5 + 4 = 9, both inclusive: 1 and 9 stay, while 0.5, 10 and 11
    // go. The vector is changed in place.
    removeOutliers(v, 5, 4);
    QCOMPARE(v, (Samples{9, 1, 5}));
    // Around a given mean: {0, 4} about 1 is sqrt((1 + 9) / 1).
    QCOMPARE(sampleStdDevAround(Samples{0, 4}, 1), std::sqrt(10.0));
}

void TouchAnalysisTest::packetStats()
{
    TouchRunSummary s;
    // Samples are pooled over the packets, so the average is that of three samples and not of two
    // packet averages.
    QVERIFY(computePacketStats({packet({1000, 1004}), packet({998})}, s));
    QCOMPARE(s.max, 1004);
    QCOMPARE(s.min, 998);
    QCOMPARE(s.avg, 1000); // 3002 / 3, integer division
    QCOMPARE(s.diff, 6);
    // Packets without a sample: no division, and the summary stays as it was.
    TouchRunSummary untouched;
    untouched.avg = 77;
    // An empty packet, a null pointer and an empty list all count as no samples.
    QVERIFY(!computePacketStats({std::make_shared<QByteArray>(), nullptr}, untouched));
    QVERIFY(!computePacketStats({}, untouched));
    QCOMPARE(untouched.avg, 77);
    // 65535 shows that bytes above 0x7F are not sign-extended. The second packet has three bytes:
    // 02 00 gives 2 and the odd last byte is dropped. Its length is passed explicitly because the
    // literal contains a zero byte.
    QCOMPARE(packetsToSamples({packet({1, 65535}), std::make_shared<QByteArray>("\x02\x00\x07", 3)}),
             (Samples{1, 65535, 2}));
}

void TouchAnalysisTest::segmentation_data()
{
    QTest::addColumn<Samples>("noTouch");
    QTest::addColumn<Samples>("random");
    QTest::addColumn<double>("minDown");
    QTest::addColumn<double>("maxDown");
    QTest::addColumn<double>("upAvg");
    // With a flat no-touch run the window is 0: the baseline stays at ref 1000, and
    // a touch run at 800 puts the down line at 1000 - 0.35 * 200 = 930.
    const Samples flat{1000, 1000, 1000};
    // A rest counts only once a touch ends it, so a run that stays up yields no rest average
    // either.
    QTest::newRow("never below the line: no segment at all") << flat << Samples{1000, 990, 1000} << 0.0 << 0.0
                                                             << 0.0;
    // 800 opens the touch and the last 1000 closes it; neither is kept. That leaves the rest
    // {1000, 1002} with average 1001 and the touch {810}, a drop of 1001 - 810 = 191.
    QTest::newRow("one touch; the crossing samples are not kept")
        << flat << Samples{1000, 1002, 800, 810, 1000} << 191.0 << 191.0 << 1001.0;
    // The first touch keeps 790 and the rest after it keeps one 1000, so the drop is 210. The last
    // 800 closes that rest but begins a touch that never ends.
    QTest::newRow("starts down; the open segment is dropped")
        << flat << Samples{800, 790, 1000, 1000, 800} << 210.0 << 210.0 << 1000.0;
    // 745 is the crossing sample. Of 740, 700, 720, 710, 730 the lowest three average 710; of the
    // five rest samples the top three average 1003. The drop is 1003 - 710 = 293.
    QTest::newRow("lowest 60 % of a touch, top 60 % of a rest")
        << flat << Samples{1000, 1001, 1002, 1003, 1004, 745, 740, 700, 720, 710, 730, 1000} << 293.0 << 293.0
        << 1003.0;
    QTest::newRow("two touches, the drops in order")
        << flat << Samples{1000, 900, 900, 1000, 1000, 850, 850, 1000, 1000, 1000} << 100.0 << 150.0 << 1000.0;
    // 930 equals the line and still closes the rest, which is why upAvg is 1000. As the crossing
    // sample it is not kept, so the touch is empty and gives no drop.
    QTest::newRow("at the line is down") << flat << Samples{1000, 930, 1000} << 0.0 << 0.0 << 1000.0;
    // No-touch 995/1005: sd 7.07, window 42.4. 1040 lies inside it and lifts the
    // baseline to 1002 and the line to 932, so 931 is a touch; 1100 lies outside.
    QTest::newRow("baseline follows a sample inside the window")
        << Samples{995, 1005} << Samples{1040, 931, 1000} << 0.0 << 0.0 << 1040.0;
    // The baseline stays at 1000 and the line at 930, so 931 is not a touch. The rest never closes
    // and upAvg stays 0.
    QTest::newRow("a sample outside the window leaves it")
        << Samples{995, 1005} << Samples{1100, 931, 1000} << 0.0 << 0.0 << 0.0;
}

void TouchAnalysisTest::segmentation()
{
    QFETCH(Samples, noTouch);
    QFETCH(Samples, random);
    TouchAnalysisResult r;
    // The touch run is a single 800, which gives the depth of 200 that the line positions in the
    // rows rely on.
    QVERIFY(analyseTouchCurves(r, TouchAnalysisParams(), noTouch, Samples{800}, random));
    QTEST(r.minDown, "minDown");
    QTEST(r.maxDown, "maxDown");
    QTEST(r.upAvg, "upAvg");
}

void TouchAnalysisTest::curveResultFields()
{
    Samples noTouch{1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 5000};
    TouchAnalysisResult r;
    QVERIFY(analyseTouchCurves(r, TouchAnalysisParams(), noTouch, Samples{800, 804}, Samples{1002, 800, 1000}));
    // The outlier (beyond ten deviations... not here: sd is large) stays.
    QCOMPARE(r.noTouchRange, 4000.0);
    QCOMPARE(r.noTouchRange2, 4000.0);
    // Eleven samples of 1000 and one of 5000 add up to 16000. The depth and rate below build on
    // this unrounded mean, so the spike shifts them too.
    QCOMPARE(r.ref, 16000.0 / 12);
    QCOMPARE(r.touchAvg, 802.0);
    QCOMPARE(r.touchRange, 4.0);
    QCOMPARE(r.depth, 16000.0 / 12 - 802);
    QCOMPARE(r.randomRange, 202.0);
    QCOMPARE(r.randomRange2, 202.0);
    QCOMPARE(r.rate, 202.0 / (16000.0 / 12));

    // A lone far sample among many equal ones is removed before the window is taken.
    Samples many(200, 1000.0);
    // The mean is about 1000.5 and the deviation about 7.05, so 1100 lies some 14 deviations away,
    // beyond the limit of ten. The run must be this long: in the run of twelve above, a lone
    // sample can be at most about 3.2 deviations off.
    many.push_back(1100);
    TouchAnalysisResult r2;
    QVERIFY(analyseTouchCurves(r2, TouchAnalysisParams(), many, Samples{800}, Samples{1000}));
    // The outlier is removed from the caller's own vector, not from a copy.
    QCOMPARE(int(many.size()), 200);
    QCOMPARE(r2.variance, 0.0025); // window 0, raised to the smallest jitter
}

void TouchAnalysisTest::emptyRunIsNoAnalysis()
{
    Samples noTouch{1000};
    TouchAnalysisResult r;
    // Each of the three runs is left empty in turn; one empty run is enough to refuse the
    // analysis.
    QVERIFY(!analyseTouchCurves(r, TouchAnalysisParams(), noTouch, Samples{800}, Samples{}));
    QVERIFY(!analyseTouchCurves(r, TouchAnalysisParams(), noTouch, Samples{}, Samples{1}));
    Samples none;
    QVERIFY(!analyseTouchCurves(r, TouchAnalysisParams(), none, Samples{800}, Samples{1}));
}

void TouchAnalysisTest::checks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("failed");
    QTest::newRow("all good") << "" << 0.0 << QStringList() << false;
    // A low ref adds a message without failing the result, so messages and the failed flag are
    // separate outcomes.
    QTest::newRow("ref 900 is only reported") << "ref" << 900.0 << QStringList{"ref value: 900 < 1000"} << false;
    QTest::newRow("ref 1000 is fine") << "ref" << 1000.0 << QStringList() << false;
    QTest::newRow("no-touch jitter") << "noTouchRange" << 33.0
                                     << QStringList{"jitter(no touch data) too large: 33 > 32"} << true;
    // The limit itself passes; only values beyond it are reported.
    QTest::newRow("jitter 32 is fine") << "noTouchRange" << 32.0 << QStringList() << false;
    QTest::newRow("touch jitter") << "touchRange" << 40.5 << QStringList{"jitter(touch data) too large: 40.5 > 32"}
                                  << true;
    QTest::newRow("random change") << "randomRange" << 99.0
                                   << QStringList{"change(random touch data): 99 < 100"} << true;
    QTest::newRow("touch depth") << "depth" << 50.0 << QStringList{"change(touch data): 50 < 100"} << true;
    QTest::newRow("rate") << "rate" << 0.005 << QStringList{"ratio: 0.005 < 0.01"} << true;
    QTest::newRow("six digits") << "rate" << 0.00123456789 << QStringList{"ratio: 0.00123457 < 0.01"} << true;
    // Two messages: the low ref is reported as usual, and a ref of 0 also makes the data invalid,
    // which does fail.
    QTest::newRow("zero ref never passes")
        << "ref" << 0.0 << QStringList{"ref value: 0 < 1000", "invalid data: ref value 0, ratio 0.2"} << true;
    QTest::newRow("infinite rate never passes")
        << "rate" << std::numeric_limits<double>::infinity()
        << QStringList{"invalid data: ref value 1500, ratio inf"} << true;
    // NaN compares false with any limit, so "ratio < limit" alone would let it through. The
    // invalid-data check catches it, as it does infinity.
    QTest::newRow("NaN rate never passes") << "rate" << std::nan("") << QStringList{"invalid data: ref value 1500, ratio nan"}
                                           << true;
}

void TouchAnalysisTest::checks()
{
    QFETCH(QString, field);
    QFETCH(double, value);
    TouchAnalysisResult r = goodResult();
    double* fields[] = {&r.ref, &r.noTouchRange, &r.touchRange, &r.randomRange, &r.depth, &r.rate};
    // Must list the names in the same order as the pointers in fields. A row's field has to be one
    // of these names or empty, since indexOf gives -1 for others.
    const QStringList names{"ref", "noTouchRange", "touchRange", "randomRange", "depth", "rate"};
    if (!field.isEmpty())
        *fields[names.indexOf(field)] = value;
    std::vector<QString> errors;
    const bool failed = checkTouchAnalysis(TouchAnalysisParams(), r, errors);
    QTEST(QStringList(errors.begin(), errors.end()), "messages");
    QTEST(failed, "failed");
}

void TouchAnalysisTest::ratioVariance_data()
{
    QTest::addColumn<Samples>("ratios");
    QTest::addColumn<bool>("failed");
    QTest::newRow("close") << Samples{0.2, 0.22, 0.21} << false;
    // The spread is taken relative to the largest ratio: (0.25 - 0.2) / 0.25 = 0.2, which still
    // passes. For 0.2 and 0.3 it is 0.1 / 0.3 = 0.33, which fails.
    QTest::newRow("spread 0.2 exactly") << Samples{0.25, 0.2} << false;
    QTest::newRow("too wide") << Samples{0.2, 0.3} << true;
    QTest::newRow("all zero: 0/0") << Samples{0, 0} << true;
    QTest::newRow("none") << Samples{} << true;
    // Dividing by -0.1 gives a spread of -1, which is below the limit, so a largest ratio that is
    // not positive has to fail by itself.
    QTest::newRow("negative largest") << Samples{-0.1, -0.2} << true;
}

void TouchAnalysisTest::ratioVariance()
{
    QFETCH(Samples, ratios);
    QFETCH(bool, failed);
    std::vector<QString> errors;
    QCOMPARE(checkRatioVariance(TouchAnalysisParams(), ratios, errors), failed);
    QCOMPARE(errors, failed ? std::vector<QString>{"ratio varience too large"} : std::vector<QString>{});
}

void TouchAnalysisTest::tableAbnormal_data()
{
    QTest::addColumn<int>("cfg0");
    QTest::addColumn<int>("cfg1");
    QTest::addColumn<int>("cfg2");
    QTest::addColumn<bool>("abnormal");
    QTest::newRow("normal") << 10 << 1000 << 100 << false;
    QTest::newRow("zero base") << 10 << 0 << 100 << true;
    // Twice 51 is 102, more than the change of 100. With 50 in the next row both sides are 100,
    // which passes.
    QTest::newRow("change below twice the jitter") << 51 << 1000 << 100 << true;
    QTest::newRow("change twice the jitter") << 50 << 1000 << 100 << false;
    // 9 / 1000 = 0.009. The jitter of 1 keeps the other rule satisfied, so only the ratio can fail
    // this row.
    QTest::newRow("ratio below 0.01") << 1 << 1000 << 9 << true;
}

void TouchAnalysisTest::tableAbnormal()
{
    QFETCH(int, cfg0);
    QFETCH(int, cfg1);
    QFETCH(int, cfg2);
    // The second row is all zeros, yet a good first row is enough for a normal table: only the
    // first row decides.
    QTEST(isTableAbnormal({{cfg0, cfg1, cfg2}, {0, 0, 0}}), "abnormal");
    QVERIFY(isTableAbnormal({}));
}

void TouchAnalysisTest::twoRunTable_data()
{
    QTest::addColumn<int>("diff");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("th1");
    QTest::addColumn<int>("th2");
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<bool>("failed");
    const QList<int> depth40{36, 33, 30, 27, 24, 22, 19, 16, 13, 10};
    QTest::newRow("equal samples, depth 40") << 0 << 40 << 10 << 15 << depth40 << false;
    QTest::newRow("th2 17") << 12 << 40 << 14 << 17 << depth40 << false;
    // Level 0 is 36, exactly twice th2. In the next row twice 20 is 40 and 36 falls short; in the
    // last one 29 falls short of twice 15.
    QTest::newRow("th2 18 still passes") << 13 << 40 << 15 << 18 << depth40 << false;
    QTest::newRow("th2 20 fails") << 14 << 40 << 16 << 20 << depth40 << true;
    QTest::newRow("level 0 below 30") << 0 << 33 << 10 << 15 << QList<int>{29, 27, 25, 22, 20, 18, 15, 13, 11, 8}
                                      << true;
}

void TouchAnalysisTest::twoRunTable()
{
    QFETCH(int, diff);
    QFETCH(int, depth);
    TouchRunSummary noTouch, touchRun;
    noTouch.avg = 1000;
    noTouch.diff = diff;
    touchRun.avg = 1000 - depth;
    touchRun.diff = diff / 2;
    // The qualifier is needed: inside this class the plain name finds the test slot and hides the
    // function in the namespace. The same holds for multipleFileTable and safeFileName.
    const TwoRunTable t = touch::twoRunTable(noTouch, touchRun);
    QTEST(t.th1, "th1");
    QTEST(t.th2, "th2");
    QList<int> levels;
    for (const SensitivityTableRow& row : t.rows) {
        levels << row.cfg2;
        QCOMPARE(row.cfg0, t.th1);
        QCOMPARE(row.cfg1, t.th2);
    }
    QTEST(levels, "levels");
    QTEST(t.failed, "failed");

    TouchRunSummary zero;
    // A no-touch summary left at its defaults has to fail instead of giving a usable table.
    QVERIFY(touch::twoRunTable(zero, touchRun).failed);
}

void TouchAnalysisTest::multipleFileTable()
{
    std::vector<TouchAnalysisResult> files(10);
    for (size_t i = 0; i < files.size(); ++i) {
        files[i].ref = i < 5 ? 1234 : 1235; // mean 1234.5 rounds to 1235
        files[i].rate = 0.125; // exact in binary: the sums stay exact
        files[i].noTouchRange2 = 4;
    }
    const MultipleFileTable t = touch::multipleFileTable(TouchAnalysisParams(), files);
    QCOMPARE(t.avgRef, 1234.5);
    QCOMPARE(t.avgNoise, 4.0);
    QCOMPARE(t.diff, 10.0); // raised to the smallest table jitter
    QCOMPARE(int(t.rows.size()), 10);
    // change = 1235 * 0.125 = 154.375; level i = (100 - 10 i) % of it, rounded half up.
    const int want[10] = {154, 139, 124, 108, 93, 77, 62, 46, 31, 15};
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(t.rows[size_t(i)].cfg0, 10);
        QCOMPARE(t.rows[size_t(i)].cfg1, 1235);
        QCOMPARE(t.rows[size_t(i)].cfg2, want[i]);
    }
    // (9 * 4 + 100) / 10 = 13.6, now above the minimum of 10, so the rounded mean noise itself
    // becomes cfg0.
    files[0].noTouchRange2 = 100; // mean noise 13.6
    QCOMPARE(touch::multipleFileTable(TouchAnalysisParams(), files).rows[0].cfg0, 14);
}

void TouchAnalysisTest::roundingSaturates()
{
    QCOMPARE(roundHalfUp(2.5), 3);
    QCOMPARE(roundHalfUp(2.49), 2);
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so these inputs
    // need fixed results: 0 for NaN, the nearest int32 limit for the rest.
    QCOMPARE(roundHalfUp(std::nan("")), 0);
    QCOMPARE(roundHalfUp(1e300), std::numeric_limits<int32_t>::max());
    QCOMPARE(roundHalfUp(-std::numeric_limits<double>::infinity()), std::numeric_limits<int32_t>::min());
}

void TouchAnalysisTest::levelPayloadKeepsLow16Bits()
{
    // Each value is sent low byte first and cut to 16 bits: 0x12345 becomes 45 23, 40000 (0x9C40)
    // becomes 40 9c and -1 becomes ff ff.
    QCOMPARE(levelPayload({0x12345, 40000, -1}).toHex(), QByteArray("452340 9cffff").replace(' ', ""));
    QCOMPARE(levelPayload({10, 1000, 100}).toHex(), QByteArray("0a00e8036400"));
}

void TouchAnalysisTest::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "key 1" << "key 1";
    // The slash becomes an underscore and the leading dots are dropped, so the name can neither
    // leave its folder nor be hidden.
    QTest::newRow("parent folder") << "../x" << "_x";
    QTest::newRow("absolute") << "/etc/passwd" << "_etc_passwd";
    QTest::newRow("reserved characters") << "a\\b:c*d?e\"f<g>h|i" << "a_b_c_d_e_f_g_h_i";
    QTest::newRow("hidden") << "..hidden" << "hidden";
    QTest::newRow("control character") << QString("a\nb\x01") << "a_b_";
    QTest::newRow("Chinese stays") << "左耳" << "左耳";
}

void TouchAnalysisTest::safeFileName()
{
    QFETCH(QString, name);
    QTEST(touch::safeFileName(name), "safe");
}

// Creates a QCoreApplication only, so the test runs without a display. The .moc include below is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TouchAnalysisTest)
#include "tst_touch_analysis.moc"
