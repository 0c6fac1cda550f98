/*
 * Checks the DRC building blocks without a panel or device: the two-point compression curve, the
 * Q15 threshold conversion, the two-point record reader and the byte layouts of the images. Inputs
 * are mostly table rows or raw bytes made with hex() and floats(). The readers are judged by what
 * they store and by what they report, a byte count for the threshold and a bool for the record.
 */
#include "effects/drc/DrcLayouts.h"
#include "effects/drc/DrcSubPanels.h"
#include "effects/drc/WdrcBlocks.h"
#include "platform/ByteWriter.h"
#include "values/AudioLevel.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

using Points = std::vector<QPointF>;
// addColumn() and QFETCH pass these types through the meta-type system, which needs them declared.
// The macro specialises a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(DrcForm)

namespace {

QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

QByteArray floats(std::initializer_list<float> values)
{
    QByteArray out;
    ByteWriter w(&out);
    for (float f : values)
        w.f32(f);
    return out;
}

} // namespace

class DrcBlocksTest : public QObject
{
    Q_OBJECT
private slots:
    void twoPointCurve_data();
    void twoPointCurve();
    void thresholdToQ15_data();
    void thresholdToQ15();
    void nonPositiveQ15ThresholdReadsAsTheMinimum_data();
    void nonPositiveQ15ThresholdReadsAsTheMinimum();
    void twoPointRecordIsCheckedAndClamped();
    void layoutTablesFitTheirImages_data();
    void layoutTablesFitTheirImages();
    void limiterFormHasNoWdrcLayout();
};

void DrcBlocksTest::twoPointCurve_data()
{
    QTest::addColumn<float>("gain");
    QTest::addColumn<float>("tkSmall");
    QTest::addColumn<float>("crSmall");
    QTest::addColumn<float>("tk");
    QTest::addColumn<float>("cr");
    QTest::addColumn<float>("mpo");
    QTest::addColumn<Points>("expected");
    // Gain 10 lifts the knee at input 10 to 20. Below it, ratio 0.5 means slope 2, which reaches 0
    // at input 0. Between the knees the slope is 1, so 40 gives 50; above, slope 1/2 meets the mpo
    // 90 at 40 + (90 - 50) * 2 = 120.
    QTest::newRow("defaults") << 10.f << 10.f << 0.5f << 40.f << 2.f << 90.f
                              << Points{{0, 0}, {10, 20}, {40, 50}, {120, 90}, {140, 90}};
    // One line through all three segments merges to the knee into the mpo.
    QTest::newRow("ratios 1") << 10.f << 10.f << 1.f << 40.f << 1.f << 90.f << Points{{0, 10}, {80, 90}, {140, 90}};
    // The curve would start at (1 - 2) * 10 + 95 = 85, already above the mpo 60, so it is flat
    // throughout.
    QTest::newRow("gain above mpo") << 95.f << 10.f << 0.5f << 40.f << 2.f << 60.f << Points{{0, 60}, {140, 60}};
    // y0 = (1 - 10) * 60 + 10 = -530: the curve starts on the input axis at 53.
    QTest::newRow("negative intercept") << 10.f << 60.f << 0.1f << 80.f << 2.f << 90.f
                                        << Points{{53, 0}, {60, 70}, {80, 90}, {140, 90}};
}

void DrcBlocksTest::twoPointCurve()
{
    QFETCH(float, gain);
    QFETCH(float, tkSmall);
    QFETCH(float, crSmall);
    QFETCH(float, tk);
    QFETCH(float, cr);
    QFETCH(float, mpo);
    QFETCH(Points, expected);
    // The curve function takes slopes, so the ratios are inverted first; 140 is the end of the
    // input axis.
    const Points got =
        twoPointWdrcCurve(gain, tkSmall, float(1.0 / double(crSmall)), tk, float(1.0 / double(cr)), 140.f, mpo);
    // QCOMPARE returns on a mismatch, which keeps the loop from indexing past expected.
    QCOMPARE(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        QVERIFY2(std::abs(got[i].x() - expected[i].x()) < 1e-4 && std::abs(got[i].y() - expected[i].y()) < 1e-4,
                 qPrintable(QStringLiteral("point %1: (%2, %3)").arg(i).arg(got[i].x()).arg(got[i].y())));
    }
}

void DrcBlocksTest::thresholdToQ15_data()
{
    QTest::addColumn<double>("dB");
    QTest::addColumn<QByteArray>("bytes");
    // Full scale is 32768, one more than a signed 16-bit number holds; the field is four bytes
    // wide.
    QTest::newRow("0 dB") << 0.0 << hex("00 80 00 00");
    QTest::newRow("-6 dB is 16423") << -6.0 << hex("27 40 00 00");
    // 32768 * 10^(-60/20) = 32.768, rounded to 33 = 0x21.
    QTest::newRow("-60 dB is 33") << -60.0 << hex("21 00 00 00");
}

void DrcBlocksTest::thresholdToQ15()
{
    QFETCH(double, dB);
    QFETCH(QByteArray, bytes);
    QByteArray out;
    dbToQ15(out, dB);
    QCOMPARE(out.toHex(' '), bytes.toHex(' '));
    double back = 1;
    QCOMPARE(drcThresholdFromQ15(bytes.constData(), bytes.size(), 0, back), 4);
    // Rounding costs most at low levels: 33 reads back as 20 log10(33/32768) = -59.94 dB, 0.06
    // off.
    QVERIFY(std::abs(back - dB) < 0.3);
}

void DrcBlocksTest::nonPositiveQ15ThresholdReadsAsTheMinimum_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("zero") << hex("00 00 00 00");
    QTest::newRow("negative") << hex("ff ff ff ff");
}

void DrcBlocksTest::nonPositiveQ15ThresholdReadsAsTheMinimum()
{
    QFETCH(QByteArray, bytes);
    // Starts at a value other than the expected -60, so the check shows that out was written. Zero
    // and negative numbers have no logarithm, hence the fixed minimum.
    double out = 1;
    QCOMPARE(drcThresholdFromQ15(bytes.constData(), bytes.size(), 0, out), 4);
    QCOMPARE(out, -60.0);
    QCOMPARE(drcThresholdFromQ15(bytes.constData(), 3, 0, out), 0); // too short
}

void DrcBlocksTest::twoPointRecordIsCheckedAndClamped()
{
    // Record order: linear gain, mpo, CR', TK', CR, TK.
    const QByteArray inRange = floats({10, 90, 0.5f, 10, 2, 40});
    double n[6] = {};
    QVERIFY(readTwoPointRecord(inRange.constData(), 0, n));
    QCOMPARE(std::vector<double>(n, n + 6), (std::vector<double>{10, 90, 0.5, 10, 2, 40}));
    const QByteArray outside = floats({200, 10, 0, 100, 9, 0});
    QVERIFY(readTwoPointRecord(outside.constData(), 0, n));
    // Out-of-range fields move to the nearest limit, such as gain 200 to 95 and mpo 10 to 60. The
    // vectors compare exactly, so the lower limit of CR' has to be the double 0.1, not a widened
    // 0.1f.
    QCOMPARE(std::vector<double>(n, n + 6), (std::vector<double>{95, 60, double(0.1), 60, 4, 40}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Non-finite numbers refuse the record and are not clamped; NaN compares false with any limit,
    // so a clamp by comparison could let it through.
    QVERIFY(!readTwoPointRecord(floats({10, 90, nan, 10, 2, 40}).constData(), 0, n));
    QVERIFY(!readTwoPointRecord(floats({10, 90, 0.5f, 10, inf, 40}).constData(), 0, n));
}

void DrcBlocksTest::layoutTablesFitTheirImages_data()
{
    QTest::addColumn<DrcForm>("form");
    QTest::newRow("limiter") << DrcForm::Limiter;
    QTest::newRow("channel") << DrcForm::Channel;
    QTest::newRow("full") << DrcForm::Full;
}

void DrcBlocksTest::layoutTablesFitTheirImages()
{
    QFETCH(DrcForm, form);
    const int size = drcImageSize(form);
    QCOMPARE(size, form == DrcForm::Full ? 152 : 112);
    std::vector<int> seen;
    for (const DrcTypeLayout& l : drcLayouts(form)) {
        QVERIFY(std::find(seen.begin(), seen.end(), l.type) == seen.end());
        seen.push_back(l.type);
        // Marks the bytes claimed by this type's fields, so an overlap fails at the first shared
        // byte. Bytes that no field covers are allowed.
        std::vector<bool> used(size_t(size), false);
        bool header0 = false;
        bool header1 = false;
        for (const DrcField& f : l.fields) {
            QVERIFY2(f.offset >= 0 && f.width > 0 && f.offset + f.width <= size,
                     qPrintable(QStringLiteral("type %1 field at %2").arg(l.type).arg(f.offset)));
            for (int b = f.offset; b < f.offset + f.width; ++b) {
                QVERIFY2(!used[size_t(b)], qPrintable(QStringLiteral("type %1 byte %2 twice").arg(l.type).arg(b)));
                used[size_t(b)] = true;
            }
            header0 = header0 || f.offset == 0;
            if (f.offset == 1 && f.source == DrcField::Byte) {
                header1 = true;
                QCOMPARE(f.arg, l.kind);
            }
        }
        QVERIFY(header0 && header1);
    }
    QCOMPARE(seen.front(), int(DrcNone));
}

void DrcBlocksTest::limiterFormHasNoWdrcLayout()
{
    // A type the form lacks gives a result that tests false, so callers have to check it before
    // use.
    QVERIFY(!drcLayout(DrcForm::Limiter, DrcWdrc));
    QVERIFY(!drcLayout(DrcForm::Channel, DrcMultiBandWdrc));
    QVERIFY(drcLayout(DrcForm::Full, DrcMultiBandWdrc));
}

QTEST_GUILESS_MAIN(DrcBlocksTest)
#include "tst_drc_blocks.moc"
