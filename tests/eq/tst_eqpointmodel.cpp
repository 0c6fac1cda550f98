/*
 * Checks how EQPointModel rounds, clamps and stores one EQ point, and which signals and callbacks
 * each of its entry points sets off. Table-driven tests pin the frequency, gain and Q rules with
 * boundary numbers. The later tests build a model from peaking(), drive it through the column,
 * handle or record calls, and compare the stored point with the ordered text that SignalLog
 * gathers. That order is part of what is tested, so a change in when the model emits breaks these
 * tests even if the stored values stay right. No state is shared between tests, since each one
 * creates its own model.
 */
#include "eq/EQPointModel.h"
#include "values/EQPointModelValue.h"
#include "values/ModeContext.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Fields not set here keep the defaults of EQPointParams. The tests count on those being enabled 1
// and roll-off 0, as in unchangedColumnValuesEmitNothing().
EQPointParams peaking(float freq = 1000.0f, float q = 0.7f, float gain = 0.0f)
{
    EQPointParams p;
    p.type = EQPeaking;
    p.freq = freq;
    p.q = q;
    p.gain = gain;
    return p;
}

// Every signal of a model, in the order emitted, as "name(argument)".
struct SignalLog {
    // The lambdas hold the address of this log, so it must not be copied or moved and must outlive
    // the last emission. The model as context only ends the connections when the model goes.
    explicit SignalLog(EQPointModel* m)
    {
        QObject::connect(m, &EQPointModel::valueChanged, m, [this](int i) { add("value", i); });
        QObject::connect(m, &EQPointModel::centerFreqChangedForInfoView, m, [this](int v) { add("freq", v); });
        QObject::connect(m, &EQPointModel::gainChangedForInfoView, m, [this](double v) { add("gain", v); });
        QObject::connect(m, &EQPointModel::qValueChangedForInfoView, m, [this](double v) { add("q", v); });
        QObject::connect(m, &EQPointModel::typeChangedForInfoView, m, [this](int v) { add("type", v); });
        QObject::connect(m, &EQPointModel::enableChangedForInfoView, m, [this](int v) { add("enable", v); });
        QObject::connect(m, &EQPointModel::rollOffChangedForInfoView, m, [this](int v) { add("rollOff", v); });
    }
    // Integers and doubles both pass through double, so a gain of 18.0 is logged as "gain(18)",
    // without a decimal part.
    void add(const char* name, double arg) { entries << QStringLiteral("%1(%2)").arg(name).arg(arg); }
    QStringList entries;
};

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data only fills the
// table for the slot named before the suffix, which then runs once per row. The two names must
// match exactly.
class TestEqPointModel : public QObject
{
    Q_OBJECT

private slots:
    void gainStepByFormat_data();
    void gainStepByFormat();
    void frequencyRule_data();
    void frequencyRule();
    void gainRule_data();
    void gainRule();
    void qRule_data();
    void qRule();
    void notANumberKeepsTheStoredValue();
    void filtersReplaceTheBuiltInRules();
    void modelWritesThePointInTheSharedArray();
    void typeAndRollOffOutsideTheirRangesAreRefused();
    void typeNameFollowsTheStoredType();
    void notifyChangedEmitsEverySignalThenRefreshesRow();
    void frequencyFromColumnClampsAndTellsTheColumn();
    void unchangedColumnValuesEmitNothing();
    void gainAndQFromColumnEchoOnlyWhenAdjusted();
    void enableAndRollOffFromColumn();
    void notifySettersUsedByTheHandle();
    void setParaClampsQBeforeTheTypeChanges();
    void resetToDefaultRestoresTheCreationRecord();
    void editListenersRunInIdOrderWithBoundValue();
    void freqStepReachesTheBoundColumnOnly();
};

void TestEqPointModel::gainStepByFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");
    QTest::newRow("0 whole dB") << 0 << 1.0 << 0;
    QTest::newRow("8 whole dB") << 8 << 1.0 << 0;
    QTest::newRow("7 hundredths") << 7 << 0.01 << 2;
    QTest::newRow("11 last known") << 11 << 0.01 << 2;
    // The expected -1 values are the ones gainStepByFormat() loads before the call, so this row
    // passes only if an unknown format leaves both outputs alone.
    QTest::newRow("12 untouched") << 12 << -1.0 << -1;
}

void TestEqPointModel::gainStepByFormat()
{
    QFETCH(int, format);
    QFETCH(double, step);
    QFETCH(int, decimals);
    double s = -1.0;
    int d = -1;
    eqGainStepForFormat(format, &s, &d);
    QCOMPARE(s, step);
    QCOMPARE(d, decimals);
}

void TestEqPointModel::frequencyRule_data()
{
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("stored");
    QTest::newRow("below range") << 19.4 << 20.0;
    QTest::newRow("above range") << 22000.6 << 22000.0;
    // This row and the next pin rounding to whole Hz: 1000.5 goes up to 1001, while 1000.49 goes
    // down to 1000.
    QTest::newRow("half rounds up") << 1000.5 << 1001.0;
    QTest::newRow("just below half") << 1000.49 << 1000.0;
    QTest::newRow("default list top 22050") << 22050.0 << 22000.0;
    // Infinity is treated as a very large number and ends at the top of the range, unlike NaN,
    // which notANumberKeepsTheStoredValue() expects to be ignored.
    QTest::newRow("infinite clamps") << double(INFINITY) << 22000.0;
}

void TestEqPointModel::frequencyRule()
{
    QFETCH(double, in);
    QFETCH(double, stored);
    EQPointModel m(0, peaking(), nullptr, 7);
    // The setter returns the value it stored, not the one it was given, so both the result and the
    // record are compared with the same number.
    QCOMPARE(m.setCenterFreq(in), stored);
    QCOMPARE(double(m.point().freq), stored);
}

void TestEqPointModel::gainRule_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("stored");
    // Halves move away from zero on both sides: -3.455 becomes -3.46 and 3.455 becomes 3.46.
    // Rounding halves upwards would give -3.45 here.
    QTest::newRow("2 decimals, negative half away from zero") << 7 << -3.455 << -3.46;
    QTest::newRow("2 decimals, positive half up") << 7 << 3.455 << 3.46;
    QTest::newRow("2 decimals, above range") << 7 << 20.0 << 18.0;
    QTest::newRow("2 decimals, below range") << 7 << -18.004 << -18.0;
    QTest::newRow("0 decimals, -2.5") << 0 << -2.5 << -3.0;
    QTest::newRow("0 decimals, 2.4") << 0 << 2.4 << 2.0;
    QTest::newRow("1 decimal above format 11") << 12 << 1.25 << 1.3;
    // Rounding -1e-14 to two decimals can leave -0.0, which compares equal to 0.0. Only the sign
    // bit check in gainRule() tells the two apart.
    QTest::newRow("tiny negative rounds to +0") << 7 << -1e-14 << 0.0;
    QTest::newRow("negative zero stored as +0") << 7 << -0.0 << 0.0;
}

void TestEqPointModel::gainRule()
{
    QFETCH(int, format);
    QFETCH(double, in);
    QFETCH(double, stored);
    EQPointModel m(0, peaking(), nullptr, format);
    QCOMPARE(m.setGain(in), stored);
    QCOMPARE(m.point().gain, float(stored));
    // Zero is +0.0 however it was reached: its record bytes are 00 00 00 00.
    QCOMPARE(std::signbit(m.point().gain), stored < 0);
}

void TestEqPointModel::qRule_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("stored");
    QTest::newRow("below minimum") << 2 << 0.1234 << 0.3;
    // Adding 0.0005 to 1.2344 gives 1.2349, and cutting that to thousandths gives 1.234.
    QTest::newRow("thousandths truncated after +0.0005") << 2 << 1.2344 << 1.234;
    QTest::newRow("peaking keeps 12") << 2 << 12.0 << 12.0;
    QTest::newRow("peaking above 30") << 2 << 31.0 << 30.0;
    QTest::newRow("high pass keeps 30") << 0 << 30.0 << 30.0;
    // The same input of 12 is kept for peaking but cut to 5 here, because the upper limit depends
    // on the type.
    QTest::newRow("shelf slope at most 5") << 3 << 12.0 << 5.0;
    QTest::newRow("Q-type shelf at most 5") << 5 << 6.0 << 5.0;
}

void TestEqPointModel::qRule()
{
    QFETCH(int, type);
    QFETCH(double, in);
    QFETCH(double, stored);
    EQPointModel m(0, peaking(), nullptr, 7);
    // The type has to be stored before Q is set, since setQValue() takes its upper limit from the
    // stored type.
    m.setType(type);
    QCOMPARE(m.setQValue(in), stored);
    QCOMPARE(m.point().q, float(stored));
}

void TestEqPointModel::notANumberKeepsTheStoredValue()
{
    // Comparisons with NaN are false, so a plain range check can let it through. The starting
    // values 500, 2 and -4 are not range limits, so a setter that fell back to a limit would be
    // noticed.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EQPointModel m(0, peaking(500.0f, 2.0f, -4.0f), nullptr, 7);
    m.setCenterFreq(nan);
    m.setGain(nan);
    m.setQValue(nan);
    QCOMPARE(m.point().freq, 500.0f);
    QCOMPARE(m.point().gain, -4.0f);
    QCOMPARE(m.point().q, 2.0f);
}

void TestEqPointModel::filtersReplaceTheBuiltInRules()
{
    EQPointModel m(0, peaking(), nullptr, 7);
    // The effect panel's frequency filter: multiples of 5 within 20..20000 Hz.
    m.setFreqFilter([](float f) { return std::clamp(std::floor(f / 5.0f) * 5.0f, 20.0f, 20000.0f); });
    // 1003 / 5 is 200.6, floored to 200 and multiplied back to 1000. The built-in rule would have
    // kept 1003.
    QCOMPARE(m.setCenterFreq(1003), 1000.0);
    QCOMPARE(m.setCenterFreq(21000), 20000.0);
    m.setGainFilter([](float g) { return g * 2.0f; });
    QCOMPARE(m.setGain(15.0), 30.0);  // stored as the filter gives it, no ±18 clamp
    QCOMPARE(m.point().gain, 30.0f);
    // 0.05 lies under the built-in minimum of 0.3 and must still be stored. The expected value is
    // widened from float because 0.05f and the double 0.05 differ.
    m.setQFilter([](float) { return 0.05f; });
    QCOMPARE(m.setQValue(3.0), double(0.05f));
}

void TestEqPointModel::modelWritesThePointInTheSharedArray()
{
    EQPointParams points[3] = {peaking(100.0f), peaking(200.0f), peaking(300.0f)};
    // The index picks the element the model writes to. The neighbours hold different frequencies
    // so that a write to the wrong slot shows up.
    EQPointModel m(1, points[1], points, 7);
    m.setCenterFreq(250);
    m.setEnable(false);
    QCOMPARE(points[1].freq, 250.0f);
    QCOMPARE(points[1].enabled, uint8_t(0));
    QCOMPARE(points[0].freq, 100.0f);
    QCOMPARE(points[2].freq, 300.0f);
    // The model works on the caller's element itself, not on a copy, so the array has to outlive
    // the model.
    QCOMPARE(&m.point(), &points[1]);
}

void TestEqPointModel::typeAndRollOffOutsideTheirRangesAreRefused()
{
    EQPointModel m(0, peaking(), nullptr, 7);
    m.setType(EQLowPassAdvance);
    // A valid type is stored first, so a refused value must leave it in place. The field is
    // unsigned, and a -1 that got through would wrap to a huge number.
    m.setType(9);
    m.setType(-1);
    QCOMPARE(m.point().type, uint32_t(EQLowPassAdvance));
    m.setRollOff(5);
    m.setRollOff(6);
    m.setRollOff(-1);
    QCOMPARE(m.point().rollOff, 5);
}

void TestEqPointModel::typeNameFollowsTheStoredType()
{
    EQPointParams points[1] = {peaking()};
    EQPointModel m(0, points[0], points, 7);
    QCOMPARE(QString(m.typeName()), QStringLiteral("Peaking"));
    m.setType(EQHighShelfQ);
    QCOMPARE(QString(m.typeName()), QStringLiteral("High Shelf-Q Type"));
    points[0].type = 200;  // written around the model, as a bad record would
    // The name is looked up from the record at each call, so a write that bypasses setType() is
    // noticed, and a type outside the known ones gives an empty name.
    QCOMPARE(QString(m.typeName()), QString());
}

void TestEqPointModel::notifyChangedEmitsEverySignalThenRefreshesRow()
{
    // The constructor keeps 1234.9 as given, and the signal cuts it to 1234. Had setCenterFreq()
    // stored it, the rule would have given 1235.
    EQPointParams p = peaking(1234.9f, 1.5f, -2.25f);
    p.rollOff = 3;
    EQPointModel m(4, p, nullptr, 7);
    SignalLog log(&m);
    QStringList calls;
    m.setPointView(nullptr, [&calls] { calls << "handle"; });
    // The row callback writes into the signal log itself, which is what proves it runs after the
    // last signal. The handle callback has its own list, which shows only that it ran once.
    m.setTableRow(nullptr, [&log] { log.entries << "row"; });
    m.notifyChanged();
    QCOMPARE(calls, QStringList({"handle"}));
    QCOMPARE(log.entries, QStringList({"value(4)", "freq(1234)", "gain(-2.25)", "q(1.5)", "type(2)",
                                       "enable(1)", "rollOff(3)", "row"}));
}

void TestEqPointModel::frequencyFromColumnClampsAndTellsTheColumn()
{
    EQPointModel m(2, peaking(), nullptr, 7);
    SignalLog log(&m);
    int handleMoves = 0;
    m.setPointView(nullptr, [&handleMoves] { ++handleMoves; });
    // 25000 is stored as 22000, so the column still shows a wrong number and gets a freq signal to
    // correct it. The later 500 is stored as typed and needs only valueChanged.
    m.centerFreqChangedFromInfoView(25000);
    QCOMPARE(m.point().freq, 22000.0f);
    QCOMPARE(log.entries, QStringList({"value(2)", "freq(22000)"}));
    QCOMPARE(handleMoves, 1);
    log.entries.clear();
    m.centerFreqChangedFromInfoView(500);
    QCOMPARE(log.entries, QStringList({"value(2)"}));
}

void TestEqPointModel::unchangedColumnValuesEmitNothing()
{
    EQPointParams p = peaking(1000.0f, 0.7f, -3.46f);
    EQPointModel m(0, p, nullptr, 7);
    SignalLog log(&m);
    m.centerFreqChangedFromInfoView(1000);
    // The stored float is not exactly the double -3.46, and the same holds for 0.7 below. The
    // comparison with the old value must allow for that, or each would count as an edit.
    m.gainChangedFromInfoView(-3.46);
    m.qValueChangedFromInfoView(0.7);
    m.enableChangedFromInfoView(true);
    m.rollOffChangedFromInfoView(0);
    QVERIFY(log.entries.isEmpty());
}

void TestEqPointModel::gainAndQFromColumnEchoOnlyWhenAdjusted()
{
    EQPointModel m(0, peaking(), nullptr, 7);
    SignalLog log(&m);
    m.gainChangedFromInfoView(-3.5);
    QCOMPARE(log.entries, QStringList({"value(0)"}));
    log.entries.clear();
    m.gainChangedFromInfoView(25.0);
    // For gain and Q the correction comes before valueChanged, while for frequency it comes after.
    QCOMPARE(log.entries, QStringList({"gain(18)", "value(0)"}));
    log.entries.clear();
    m.qValueChangedFromInfoView(0.1);
    QCOMPARE(m.point().q, 0.3f);
    QCOMPARE(log.entries.size(), 2);
    // Only the start is compared, because 0.3f widened to double is slightly more than 0.3.
    QVERIFY(log.entries[0].startsWith("q(0.3"));
    QCOMPARE(log.entries[1], QStringLiteral("value(0)"));
}

void TestEqPointModel::enableAndRollOffFromColumn()
{
    EQPointModel m(1, peaking(), nullptr, 7);
    SignalLog log(&m);
    int handleSyncs = 0;
    m.setPointView(nullptr, [&handleSyncs] { ++handleSyncs; });
    m.enableChangedFromInfoView(false);
    QCOMPARE(m.point().enabled, uint8_t(0));
    QCOMPARE(handleSyncs, 1);
    m.rollOffChangedFromInfoView(2);
    QCOMPARE(m.point().rollOff, 2);
    // A type change from the column sends valueChanged only. No type signal goes back, as the
    // column already shows the choice.
    m.typeChanged(EQHighPassAdvance);
    QCOMPARE(m.point().type, uint32_t(EQHighPassAdvance));
    QCOMPARE(log.entries, QStringList({"value(1)", "value(1)", "value(1)"}));
}

void TestEqPointModel::notifySettersUsedByTheHandle()
{
    EQPointModel m(0, peaking(), nullptr, 7);
    SignalLog log(&m);
    m.setCenterFreqNotify(440.0);
    m.setGainNotify(-1.5);
    m.setQNotify(2.0);
    QVERIFY(log.entries.isEmpty());  // stored as given: nothing to tell
    // 440.7 is rounded to 441, while 30 and 40 are cut to 18 and 30. The single value(0) at the
    // end comes from setQNotify(); the frequency and gain versions leave it out, so their caller
    // announces the change with emitValueChanged().
    m.setCenterFreqNotify(440.7);
    m.setGainNotify(30.0);
    m.setQNotify(40.0);
    QCOMPARE(log.entries, QStringList({"freq(441)", "gain(18)", "q(30)", "value(0)"}));
    log.entries.clear();
    m.emitValueChanged();
    QCOMPARE(log.entries, QStringList({"value(0)"}));
}

void TestEqPointModel::setParaClampsQBeforeTheTypeChanges()
{
    EQPointParams points[1] = {peaking(1000.0f, 0.7f, 0.0f)};
    EQPointModel m(0, points[0], points, 7);
    SignalLog log(&m);
    // Q 10 fits the peaking limit of 30 but not the shelf limit of 5. Storing the type first in
    // setPara() would turn it into 5 and change how records load.
    EQPointParams record = peaking(5000.4f, 10.0f, 2.5f);
    record.type = EQHighShelf;
    record.enabled = 0;
    record.rollOff = 1;
    m.setPara(record);
    QCOMPARE(points[0].type, uint32_t(EQHighShelf));
    QCOMPARE(points[0].q, 10.0f);  // the peaking type was still stored when Q was set
    QCOMPARE(points[0].freq, 5000.0f);
    QCOMPARE(points[0].gain, 2.5f);
    QCOMPARE(points[0].enabled, uint8_t(0));
    QCOMPARE(points[0].rollOff, 1);
    QCOMPARE(log.entries.first(), QStringLiteral("value(0)"));
    // Seven entries means one round of the seven signals: the individual setters inside setPara()
    // add none of their own.
    QCOMPARE(log.entries.size(), 7);
}

void TestEqPointModel::resetToDefaultRestoresTheCreationRecord()
{
    EQPointParams points[1] = {peaking(800.0f, 1.0f, 4.0f)};
    EQPointModel m(0, points[0], points, 7);
    // These edits go straight into points[0], so the reset can only work from a copy taken at
    // construction.
    m.setCenterFreq(100);
    m.setGain(-9);
    m.setEnable(false);
    QSignalSpy changed(&m, &EQPointModel::valueChanged);
    m.resetToDefault();
    QCOMPARE(points[0].freq, 800.0f);
    QCOMPARE(points[0].gain, 4.0f);
    QCOMPARE(points[0].enabled, uint8_t(1));
    // Three fields change back, yet listeners hear of it once.
    QCOMPARE(changed.count(), 1);
}

void TestEqPointModel::editListenersRunInIdOrderWithBoundValue()
{
    EQPointParams points[1] = {peaking()};
    EQPointModel m(0, points[0], points, 7);
    QStringList order;
    // A non-null marker that is never dereferenced. It lets the later null check prove that the
    // listener ran and was passed null.
    Value* seen = reinterpret_cast<Value*>(1);
    QCOMPARE(m.addEditListener([&](Value* v) {
        seen = v;
        order << "first";
    }), 0);
    const int second = m.addEditListener([&order](Value*) { order << "second"; });
    QCOMPARE(second, 1);
    m.notifyEdited();
    QCOMPARE(order, QStringList({"first", "second"}));
    QCOMPARE(seen, nullptr);  // no value bound yet

    ModeContext mode(1, QStringLiteral("m"));
    // Creating the value binds it to the model, so from here on listeners receive it in place of
    // null.
    EQPointModelValue* v = createEQPointModelValue(mode.registry(), false, &m, nullptr);
    m.removeEditListener(second);
    order.clear();
    m.notifyEdited();
    QCOMPARE(seen, static_cast<Value*>(v));
    QCOMPARE(order, QStringList({"first"}));
}

void TestEqPointModel::freqStepReachesTheBoundColumnOnly()
{
    EQPointModel m(0, peaking(), nullptr, 7);
    m.setFreqStep(10);  // unbound: nothing happens
    int step = 0;
    m.setInfoView(nullptr, [&step](int s) { step = s; });
    // The same step of 10 is sent again and must arrive, so the model may not drop it as a repeat
    // of the unbound call.
    m.setFreqStep(10);
    QCOMPARE(step, 10);
}

// No application object is created, so the tests need no display or event loop. The signals arrive
// by direct calls within one thread, which is why the logs can be read right after each step.
QTEST_APPLESS_MAIN(TestEqPointModel)
#include "tst_eqpointmodel.moc"
