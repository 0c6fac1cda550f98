/*
 * Designs Butterworth filters and checks the coefficients they come back as. A test designs into a
 * Records buffer prefilled with a sentinel, so both the coefficients and the floats that must stay
 * untouched can be examined. One test compares fixed numbers, one the shape and extent of the
 * records, and the last evaluates the cascade and compares its gain with the analytic curve.
 */
#include "eq/Butterworth.h"

#include <QtTest>

#include <cmath>
#include <complex>

namespace {

constexpr int kStride = 45; // one EQ point's block of nine records
constexpr float kUntouched = 12345.0f;
constexpr double kPi = 3.14159265358979323846;

struct Records
{
    Records() { std::fill(std::begin(f), std::end(f), kUntouched); }
    // Room for four records: order 6, the highest tested, needs three, which leaves a spare one to
    // show a write past the end.
    float f[4 * kStride];
    const float* at(int i) const { return f + i * kStride; }
};

int sectionCount(int order)
{
    // An odd order adds one first-order section to its pairs: order 5 gives 2 + 1 = 3.
    return order / 2 + order % 2;
}

// |H| of the cascade at frequency hz, each record read as
// H(z) = c2 (1 + c3 z^-1 + c4 z^-2) / (1 - c0 z^-1 - c1 z^-2).
double magnitude(const Records& r, int sections, double hz, double rate)
{
    const std::complex<double> zi = std::polar(1.0, -2.0 * kPi * hz / rate);
    std::complex<double> h = 1.0;
    for (int i = 0; i < sections; ++i) {
        const float* c = r.at(i);
        h *= double(c[2]) * (1.0 + double(c[3]) * zi + double(c[4]) * zi * zi)
            / (1.0 - double(c[0]) * zi - double(c[1]) * zi * zi);
    }
    return std::abs(h);
}

// The bilinear-transformed Butterworth of the prewarped corner, in closed form.
double reference(bool highPass, int order, double hz, double cutoff, double rate)
{
    // At hz == cutoff the ratio is 1 for both filter kinds, so the result is 1/sqrt(2) at any
    // order.
    const double ratio = std::tan(kPi * hz / rate) / std::tan(kPi * cutoff / rate);
    const double x = std::pow(highPass ? 1.0 / ratio : ratio, 2 * order);
    return 1.0 / std::sqrt(1.0 + x);
}

// Returns void because QVERIFY leaves a failing function with a plain return.
void design(bool highPass, int cutoff, int rate, int order, Records& r)
{
    QVERIFY(highPass ? butterworthHighPass(cutoff, rate, order, r.f, kStride)
                     : butterworthLowPass(cutoff, rate, order, r.f, kStride));
}

} // namespace

class ButterworthTest : public QObject
{
    Q_OBJECT
private slots:
    void thirdOrderHighPassRecords();
    void recordLayout_data();
    void recordLayout();
    void responseMatchesTheClosedForm_data();
    void responseMatchesTheClosedForm();
};

void ButterworthTest::thirdOrderHighPassRecords()
{
    Records r;
    design(true, 1000, 48000, 3, r);
    // With K = tan(pi * 1000 / 48000) = 0.065543 the sections alone would have gains 1/(1 + K +
    // K^2) = 0.93472 and 1/(1 + K) = 0.93849. Both records carry the square root of the product,
    // 0.93660.
    const float expected[2][5] = {
        {1.8614084f, -0.8774704f, 0.9366021f, -2.0f, 1.0f},
        {0.8769765f, 0.0f, 0.9366021f, -1.0f, 0.0f},
    };
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < 5; ++i)
            QVERIFY2(std::fabs(r.at(s)[i] - expected[s][i]) < 2e-6f,
                     qPrintable(QStringLiteral("record %1 index %2: %3").arg(s).arg(i).arg(double(r.at(s)[i]), 0, 'g', 9)));
    }
    // Both sections carry the same share of the gain.
    QCOMPARE(r.at(0)[2], r.at(1)[2]);
    QCOMPARE(r.at(2)[0], kUntouched);
}

void ButterworthTest::recordLayout_data()
{
    QTest::addColumn<bool>("highPass");
    QTest::addColumn<int>("order");
    QTest::addColumn<float>("pairB1");  // b1/b0 of the second-order sections
    QTest::addColumn<float>("firstB1"); // b1/b0 of the first-order section
    for (int order = 1; order <= 6; ++order) {
        // The high pass has its zeros at DC, (1 - z^-1)^2 = 1 - 2 z^-1 + z^-2; the low pass has
        // them at half the rate, hence the opposite signs.
        QTest::addRow("high pass, order %d", order) << true << order << -2.0f << -1.0f;
        QTest::addRow("low pass, order %d", order) << false << order << 2.0f << 1.0f;
    }
}

void ButterworthTest::recordLayout()
{
    QFETCH(bool, highPass);
    QFETCH(int, order);
    QFETCH(float, pairB1);
    QFETCH(float, firstB1);
    Records r;
    design(highPass, 700, 44100, order, r);
    const int pairs = order / 2;
    for (int s = 0; s < pairs; ++s) {
        QCOMPARE(r.at(s)[3], pairB1);
        QCOMPARE(r.at(s)[4], 1.0f);
        QVERIFY(r.at(s)[1] < 0.0f); // minus the squared pole radius
    }
    // The first-order section follows the pairs, so at order 1 it is record 0. Its z^-2 terms must
    // be zero.
    if (order % 2) {
        QCOMPARE(r.at(pairs)[1], 0.0f);
        QCOMPARE(r.at(pairs)[3], firstB1);
        QCOMPARE(r.at(pairs)[4], 0.0f);
    }
    // Records lie a stride apart; nothing between or after them is written.
    const int sections = sectionCount(order);
    // Used records are scanned from float 5 on, unused ones from 0; order 3 thus checks records 2
    // and 3 in full.
    for (int s = 0; s < 4; ++s) {
        for (int i = s < sections ? 5 : 0; i < kStride; ++i)
            QVERIFY2(r.at(s)[i] == kUntouched, qPrintable(QStringLiteral("record %1 float %2").arg(s).arg(i)));
    }
}

void ButterworthTest::responseMatchesTheClosedForm_data()
{
    QTest::addColumn<bool>("highPass");
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("cutoff");
    QTest::addColumn<int>("rate");
    for (int order = 1; order <= 6; ++order) {
        QTest::addRow("high pass %d at 1000 Hz / 48 kHz", order) << true << order << 1000 << 48000;
        QTest::addRow("low pass %d at 1000 Hz / 48 kHz", order) << false << order << 1000 << 48000;
        QTest::addRow("high pass %d at 60 Hz / 8 kHz", order) << true << order << 60 << 8000;
        QTest::addRow("low pass %d at 10 kHz / 44.1 kHz", order) << false << order << 10000 << 44100;
    }
}

void ButterworthTest::responseMatchesTheClosedForm()
{
    QFETCH(bool, highPass);
    QFETCH(int, order);
    QFETCH(int, cutoff);
    QFETCH(int, rate);
    Records r;
    design(highPass, cutoff, rate, order, r);
    const int sections = sectionCount(order);

    const double atCutoffDb = 20.0 * std::log10(magnitude(r, sections, cutoff, rate));
    QVERIFY2(std::fabs(atCutoffDb + 3.0103) < 1e-3, qPrintable(QString::number(atCutoffDb, 'g', 8)));
    // Unity in the pass band: the half rate for the high pass, DC for the low pass.
    const double passBand = magnitude(r, sections, highPass ? rate / 2.0 : 0.0, rate);
    QVERIFY2(std::fabs(passBand - 1.0) < 1e-5, qPrintable(QString::number(passBand, 'g', 10)));
    for (double ratio : {0.25, 0.5, 0.8, 1.25, 2.0, 4.0}) {
        const double hz = cutoff * ratio;
        // The digital response mirrors at half the rate, so higher points are left out: for 10 kHz
        // at 44.1 kHz, ratio 2 gives 20 kHz and is kept, ratio 4 gives 40 kHz and is skipped.
        if (hz >= rate / 2.0)
            continue;
        const double want = reference(highPass, order, hz, cutoff, rate);
        const double got = magnitude(r, sections, hz, rate);
        // The tolerance is relative but has a floor: a sixth-order high pass at a quarter of its
        // corner is near 4^-6 = 0.00024, where the limit is 1e-7 instead of 2.4e-8.
        QVERIFY2(std::fabs(got - want) < 1e-4 * std::max(want, 1e-3),
                 qPrintable(QStringLiteral("%1 Hz: %2, expected %3").arg(hz).arg(got, 0, 'g', 9).arg(want, 0, 'g', 9)));
    }
}

QTEST_APPLESS_MAIN(ButterworthTest)
#include "tst_butterworth.moc"
