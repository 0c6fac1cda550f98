/*
 * Pins down how values turn into bytes and back, and who hears of a change. Codec tests compare
 * encoded bytes with hand-written hex, then parse them and check both the bytes consumed and the
 * stored value; a refusal returns 0 and leaves the value as it was. Notification tests append
 * names to a log and compare its order across view, group and listeners. EQ point tests go through
 * EqCurve, where models edit a shared point array and values encode it, so array, model and value
 * must stay alive together.
 */
#include "eq/EQPointModel.h"
#include "support/ValueFixtures.h"
#include "values/DoubleValue.h"
#include "values/EQPointModelValue.h"
#include "values/IntValue.h"
#include "values/ModeContext.h"
#include "values/PointsVectorValue.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QWidget>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

// The offscreen platform plugin of Qt 5.15 never frees its screen.
extern "C" const char* __lsan_default_suppressions()
{
    // Matches only leaks with this library in their stack; LeakSanitizer looks the function up by
    // its unmangled name, hence extern "C".
    return "leak:libqoffscreen\n";
}

namespace {

// fromHex() skips characters that are not hex digits, and adjacent literals are joined by the
// compiler, so records can be written field by field.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Starts from an empty array, so the result holds just this value's bytes.
QByteArray encode(Value* v)
{
    QByteArray out;
    v->serialize(out);
    return out;
}

// One curve of EQ points with its models and values, connected the way the curve's
// builder connects them.
struct EqCurve {
    // Copies the points first, since each model receives a pointer into the vector. The vector
    // must not grow or be reassigned afterwards, or those pointers would dangle.
    explicit EqCurve(const std::vector<EQPointParams>& initial, bool floatFormat)
        : points(initial)
    {
        for (size_t i = 0; i < points.size(); ++i) {
            models.push_back(std::make_unique<EQPointModel>(int(i), points[i], points.data(), 7));
            EQPointModelValue* v =
                createEQPointModelValue(registry, floatFormat, models.back().get(), nullptr);
            // The model is both sender and context, so the connection ends with the model. It
            // turns a model's signal into the value's own change notification, which is how group
            // and listeners hear of an EQ edit.
            QObject::connect(models.back().get(), &EQPointModel::valueChanged, models.back().get(),
                             [v](int) { v->notifyChanged(); });
            values.push_back(v);
        }
    }
    // The data source is static and shared by every EQPointModelValue. Clearing it here keeps a
    // lambda that refers to one test's locals from being called in the next test.
    ~EqCurve() { EQPointModelValue::setSaveDisabledPointDataSource({}); }

    // Declaration order matters: registry is initialised from mode, so mode must come first. On
    // destruction the order reverses, and the models go before the mode whose registry created the
    // values.
    ModeContext mode{1, QStringLiteral("m")};
    ValueRegistry* registry = mode.registry();
    std::vector<EQPointParams> points;
    std::vector<std::unique_ptr<EQPointModel>> models;
    std::vector<EQPointModelValue*> values;
};

// Fills a parameter block in one expression; the enabled flag is stored as the number 1 or 0.
EQPointParams pointOf(uint32_t type, float freq, float q, float gain, bool enabled, int rollOff)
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

} // namespace

// Grouped as plain codecs, notification order, EQ point records, point lists and reset. Each slot
// creates its own registry or curve, so ids and listeners start afresh.
class TestValues : public QObject
{
    Q_OBJECT

private slots:
    void intValueWritesLowBytesLittleEndian_data();
    void intValueWritesLowBytesLittleEndian();
    void intValueDecodesBySizeAndSign_data();
    void intValueDecodesBySizeAndSign();
    void negativeDefaultReadsBackNegative();
    void doubleValueWritesFloat32OrFloat64_data();
    void doubleValueWritesFloat32OrFloat64();
    void doubleValueRefusesShortBuffer();
    void customCodecsReplaceBuiltInEncoding();
    void parserThatRefusesFailsEvenWithEnoughBytes();

    void changeReachesViewThenGroupThenListenersInIdOrder();
    void unchangedValueNotifiesNobody();
    void changeFromTheViewDoesNotRefreshIt();
    void mutedValueRefreshesViewOnly();
    void valueWithoutGroupNotifiesListenersOnly();
    void listenerIdsComeFromOneCounter();
    void editNotificationIsSeparateAndMutable();
    void listenerRemovingItselfWhileNotifiedIsSafe();

    void eqPointRecordGolden_data();
    void eqPointRecordGolden();
    void passPointRoundTripsEnabledAndRollOff();
    void disabledPointWritesItsDefaultUnlessSavingIsOn();
    void disabledPointWithPassDefaultWritesConsistentRecord();
    void eqPointRecordDecodesThroughTheModelRules();
    void eqPointRecordRefusals_data();
    void eqPointRecordRefusals();
    void eqPointValueForwardsModelEditsAndUnbinds();
    void curveImageWithOneBadRecordChangesNoPoint();

    void pointsListGoldenAndRoundTrip();
    void pointsListCountZeroOrNegativeEmptiesCurve_data();
    void pointsListCountZeroOrNegativeEmptiesCurve();
    void pointsListRefusesShortOrNonFinite_data();
    void pointsListRefusesShortOrNonFinite();
    void pointsListResetRestoresDefaultAndNotifies();

    void resetSkipsValueWithDisabledWidget();
};

// The size picks how many low bytes are kept. 258 is 0x0102, so two bytes give 02 01 and one byte
// gives 02; -200 in 16 bits is 65536 - 200 = 65336 = 0xFF38, written 38 FF.
void TestValues::intValueWritesLowBytesLittleEndian_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("2 bytes 258") << 2 << 258 << hex("0201");
    QTest::newRow("1 byte 258 keeps low byte") << 1 << 258 << hex("02");
    QTest::newRow("4 bytes -1 two's complement") << 4 << -1 << hex("FFFFFFFF");
    QTest::newRow("2 bytes -200") << 2 << -200 << hex("38FF");
    QTest::newRow("3 bytes 0x123456") << 3 << 0x123456 << hex("563412");
}

void TestValues::intValueWritesLowBytesLittleEndian()
{
    QFETCH(int, size);
    QFETCH(int, value);
    QFETCH(QByteArray, expected);
    ValueRegistry registry;
    IntValue* v = createIntValue(&registry, value);
    v->setByteSize(size);
    QCOMPARE(encode(v), expected);
}

// The value starts at 5, so rows that consume 0 bytes expect 5 back. The same bytes 38 FF give
// 65336 unsigned and -200 signed; F6 gives 246 or 246 - 256 = -10.
void TestValues::intValueDecodesBySizeAndSign_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("consumed");
    QTest::addColumn<int>("expected");
    QTest::newRow("2 bytes unsigned stays positive") << 2 << false << hex("38FF") << 0 << 2 << 65336;
    QTest::newRow("2 bytes signed extends") << 2 << true << hex("38FF") << 0 << 2 << -200;
    QTest::newRow("1 byte signed extends") << 1 << true << hex("F6") << 0 << 1 << -10;
    QTest::newRow("1 byte signed positive") << 1 << true << hex("7F") << 0 << 1 << 127;
    QTest::newRow("1 byte unsigned") << 1 << false << hex("F6") << 0 << 1 << 246;
    // Four bytes fill the whole int, so the result is negative even without the signed flag.
    QTest::newRow("4 bytes negative") << 4 << false << hex("FEFFFFFF") << 0 << 4 << -2;
    QTest::newRow("at offset") << 2 << false << hex("AA0201") << 1 << 2 << 258;
    // Two bytes are needed but only one is left after offset 1. In the next row the offset itself
    // lies beyond the buffer, which must not be read as a negative remainder.
    QTest::newRow("one byte short") << 2 << false << hex("AA02") << 1 << 0 << 5;
    QTest::newRow("offset past end") << 1 << false << hex("01") << 2 << 0 << 5;
}

void TestValues::intValueDecodesBySizeAndSign()
{
    QFETCH(int, size);
    QFETCH(bool, isSigned);
    QFETCH(QByteArray, buffer);
    QFETCH(int, offset);
    QFETCH(int, consumed);
    QFETCH(int, expected);
    ValueRegistry registry;
    IntValue* v = createIntValue(&registry, 5);
    v->setByteSize(size);
    v->setSigned(isSigned);
    // parsedSize() has to predict what parse() consumes, for refused buffers as well as accepted
    // ones.
    QCOMPARE(v->parsedSize(buffer.constData(), buffer.size(), offset), consumed);
    QCOMPARE(v->parse(buffer.constData(), buffer.size(), offset), consumed);
    QCOMPARE(v->value(), expected);
}

// No setSigned() call is made: the negative default alone turns sign extension on, while a default
// of 3 leaves it off. Without it, 38 FF would come back as 65336.
void TestValues::negativeDefaultReadsBackNegative()
{
    // A value that may be negative must come back from an image as it was written.
    ValueRegistry registry;
    IntValue* pitch = createIntValue(&registry, -200);
    pitch->setByteSize(2);
    QVERIFY(pitch->isSigned());
    const QByteArray image = encode(pitch);
    QCOMPARE(image, hex("38FF"));
    // Moves the value away from -200, so the later comparison proves that parse() stored it.
    pitch->setValue(0);
    QCOMPARE(pitch->parse(image.constData(), image.size(), 0), 2);
    QCOMPARE(pitch->value(), -200);
    QVERIFY(!createIntValue(&registry, 3)->isSigned());
}

// Four bytes cannot hold 0.1 exactly, so that row expects the nearest float widened to double,
// double(0.1f), which differs from 0.1. 1.5 is exact in both formats.
void TestValues::doubleValueWritesFloat32OrFloat64_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<double>("readBack");
    QTest::newRow("4 bytes float32 nearest 0.1") << 4 << 0.1 << hex("CDCCCC3D") << double(0.1f);
    QTest::newRow("8 bytes float64") << 8 << 0.1 << hex("9A9999999999B93F") << 0.1;
    QTest::newRow("4 bytes 1.5") << 4 << 1.5 << hex("0000C03F") << 1.5;
}

void TestValues::doubleValueWritesFloat32OrFloat64()
{
    QFETCH(int, size);
    QFETCH(double, value);
    QFETCH(QByteArray, expected);
    QFETCH(double, readBack);
    ValueRegistry registry;
    DoubleValue* v = createDoubleValue(&registry, value);
    v->setByteSize(size);
    QCOMPARE(encode(v), expected);
    // Any value other than the expected one will do; it makes sure the result comes from the
    // bytes.
    v->setValue(-7.0);
    QCOMPARE(v->parse(expected.constData(), expected.size(), 0), size);
    QCOMPARE(v->value(), readBack);
}

// One byte less than a float64 needs: nothing is consumed, stored or announced.
void TestValues::doubleValueRefusesShortBuffer()
{
    ValueRegistry registry;
    DoubleValue* v = createDoubleValue(&registry, 2.0);
    v->setByteSize(8);
    int changes = 0;
    v->addListener([&changes](Value*) { ++changes; });
    const QByteArray seven = hex("9A9999999999B9");
    QCOMPARE(v->parse(seven.constData(), seven.size(), 0), 0);
    QCOMPARE(v->value(), 2.0);
    QCOMPARE(changes, 0);
}

void TestValues::customCodecsReplaceBuiltInEncoding()
{
    ValueRegistry registry;
    IntValue* i = createIntValue(&registry, 3);
    i->setByteSize(4);
    // A codec that stores the value times ten in one byte.
    i->setCodec([](QByteArray& out, int v) { out.append(char(v * 10)); },
                [](const char* data, int, int offset, int& out) {
                    // The cast to an unsigned byte keeps stored numbers above 127 from turning
                    // negative where char is signed.
                    out = uint8_t(data[offset]) / 10;
                    return 1;
                });
    QCOMPARE(encode(i), hex("1E"));
    const QByteArray four = hex("46000000");
    // The parser's result only tells success: the value still consumes its byte size.
    QCOMPARE(i->parse(four.constData(), four.size(), 0), 4);
    QCOMPARE(i->value(), 7);

    DoubleValue* d = createDoubleValue(&registry, 0.0);
    d->setByteSize(4);
    // Returns 6 with a byte size of 4, so the test can tell the parser's count from the configured
    // size.
    d->setCodec({}, [](const char*, int, int, double& out) {
        out = 2.5;
        return 6;
    });
    const QByteArray eight(8, '\0');
    // A double's parser decides how many bytes were consumed.
    QCOMPARE(d->parse(eight.constData(), eight.size(), 0), 6);
    QCOMPARE(d->value(), 2.5);
    // An empty serializer keeps the built-in float32.
    QCOMPARE(encode(d), hex("00002040"));
}

// Both parsers write to out before returning 0. The result must decide: the 1 they wrote is
// dropped and the values stay at 9, though 16 bytes were on offer.
void TestValues::parserThatRefusesFailsEvenWithEnoughBytes()
{
    ValueRegistry registry;
    IntValue* i = createIntValue(&registry, 9);
    i->setByteSize(2);
    i->setCodec({}, [](const char*, int, int, int& out) {
        out = 1;
        return 0;
    });
    DoubleValue* d = createDoubleValue(&registry, 9.0);
    d->setByteSize(4);
    d->setCodec({}, [](const char*, int, int, double& out) {
        out = 1.0;
        return 0;
    });
    const QByteArray buffer(16, '\x01');
    QCOMPARE(i->parse(buffer.constData(), buffer.size(), 0), 0);
    QCOMPARE(d->parse(buffer.constData(), buffer.size(), 0), 0);
    QCOMPARE(i->value(), 9);
    QCOMPARE(d->value(), 9.0);
}

// Fixes the order of one change: view, group handler, then listeners by ascending id. The edit
// listener takes id 1 between the two change listeners and must stay silent, since setValue() is
// not a user edit.
void TestValues::changeReachesViewThenGroupThenListenersInIdOrder()
{
    ValueRegistry registry;
    QStringList log;
    IntValue* v = createIntValue(&registry, 0);
    QWidget widget;
    RecordingView view(v, &widget, &log);
    QCOMPARE(v->view(), &view);
    ValueGroup* g = createValueGroup(&registry, 0x1001);
    g->addValue(v, 2);
    QByteArray imageSeenByHandler;
    // The handler reads bytes() during the call, which captures the image as it stands at that
    // moment and not after the whole notification.
    g->addChangeHandler([&](ValueGroup* group, Value* changed) {
        QCOMPARE(changed, v);
        imageSeenByHandler = group->bytes();
        log << QStringLiteral("group");
    });
    v->addListener([&log](Value*) { log << QStringLiteral("listener0"); });
    v->addEditListener([&log](Value*) { log << QStringLiteral("edit"); });
    v->addListener([&log](Value*) { log << QStringLiteral("listener2"); });

    v->setValue(258);
    QCOMPARE(log, QStringList({"view", "group", "listener0", "listener2"}));
    // The group rebuilt its image before anyone heard of the change.
    QCOMPARE(imageSeenByHandler, hex("0201"));
}

// Setting an equal value is silent, and so is reset() when the value is already at its default of
// 4.
void TestValues::unchangedValueNotifiesNobody()
{
    ValueRegistry registry;
    QStringList log;
    IntValue* v = createIntValue(&registry, 4);
    QWidget widget;
    RecordingView view(v, &widget, &log);
    ValueGroup* g = createValueGroup(&registry, 1);
    g->addValue(v, 1)->addChangeHandler([&log](ValueGroup*, Value*) { log << QStringLiteral("group"); });
    v->addListener([&log](Value*) { log << QStringLiteral("listener"); });
    v->setValue(4);
    v->reset();
    QVERIFY(log.isEmpty());

    DoubleValue* d = createDoubleValue(&registry, 1.0);
    int changes = 0;
    d->addListener([&changes](Value*) { ++changes; });
    d->setValue(1.0);
    QCOMPARE(changes, 0);
    // NaN never compares equal: every NaN store notifies.
    d->setValue(std::numeric_limits<double>::quiet_NaN());
    d->setValue(std::numeric_limits<double>::quiet_NaN());
    // The first NaN replaces 1.0, the second replaces a NaN; both count as changes because NaN
    // differs from itself.
    QCOMPARE(changes, 2);
}

// While the flag is set, the view is taken as the source of the change and is not refreshed in
// return; listeners still hear of it. The flag has to be cleared afterwards, or later changes
// would not reach the view.
void TestValues::changeFromTheViewDoesNotRefreshIt()
{
    ValueRegistry registry;
    QStringList log;
    IntValue* v = createIntValue(&registry, 0);
    QWidget widget;
    RecordingView view(v, &widget, &log);
    v->addListener([&log](Value*) { log << QStringLiteral("listener"); });
    v->setUpdatingFromView(true);
    v->setValue(1);
    v->setUpdatingFromView(false);
    QCOMPARE(log, QStringList({"listener"}));
}

// Muting cuts off the group and the listeners but keeps the view in step with the value.
void TestValues::mutedValueRefreshesViewOnly()
{
    ValueRegistry registry;
    QStringList log;
    IntValue* v = createIntValue(&registry, 0);
    QWidget widget;
    RecordingView view(v, &widget, &log);
    ValueGroup* g = createValueGroup(&registry, 1);
    g->addValue(v, 1)->addChangeHandler([&log](ValueGroup*, Value*) { log << QStringLiteral("group"); });
    v->addListener([&log](Value*) { log << QStringLiteral("listener"); });
    // Builds the image for value 0 before muting, so the stale 00 seen below is a known state.
    g->toBytes();
    v->setNotifyMuted(true);
    v->setValue(9);
    QCOMPARE(log, QStringList({"view"}));
    // The image was not rebuilt: code that muted values rebuilds it itself.
    QCOMPARE(g->bytes(), hex("00"));
    QCOMPARE(g->toBytes(), hex("09"));
}

// A value that was not added to a group reports a null group and must still be able to notify.
void TestValues::valueWithoutGroupNotifiesListenersOnly()
{
    ValueRegistry registry;
    IntValue* v = createIntValue(&registry, 0);
    QCOMPARE(v->group(), nullptr);
    int heard = 0;
    v->addListener([&heard, v](Value* changed) {
        QCOMPARE(changed, v);
        ++heard;
    });
    v->setValue(3);
    QCOMPARE(heard, 1);
}

// Change and edit listeners draw ids from one sequence but live in separate maps, so an id
// identifies one registration, and only the matching remove call takes it out.
void TestValues::listenerIdsComeFromOneCounter()
{
    ValueRegistry registry;
    IntValue* v = createIntValue(&registry, 0);
    QCOMPARE(v->addListener([](Value*) {}), 0);
    QCOMPARE(v->addEditListener([](Value*) {}), 1);
    QCOMPARE(v->addListener([](Value*) {}), 2);
    int calls = 0;
    const int id = v->addListener([&calls](Value*) { ++calls; });
    QCOMPARE(id, 3);
    v->removeListener(42);  // unknown ids are ignored
    // The id belongs to a change listener, so the call on the next line is still counted.
    v->removeEditListener(id);  // an id of the other map removes nothing there
    v->setValue(1);
    QCOMPARE(calls, 1);
    v->removeListener(id);
    v->setValue(2);
    QCOMPARE(calls, 1);
}

// notifyEdited() reaches edit listeners only, in id order, and setEditNotifyMuted() silences just
// that path.
void TestValues::editNotificationIsSeparateAndMutable()
{
    ValueRegistry registry;
    IntValue* v = createIntValue(&registry, 0);
    QStringList log;
    v->addListener([&log](Value*) { log << QStringLiteral("change"); });
    v->addEditListener([&log](Value*) { log << QStringLiteral("edit-a"); });
    v->addEditListener([&log](Value*) { log << QStringLiteral("edit-b"); });
    v->setValue(5);  // a setter never announces a user edit
    QCOMPARE(log, QStringList({"change"}));
    v->notifyEdited();
    QCOMPARE(log, QStringList({"change", "edit-a", "edit-b"}));
    v->setEditNotifyMuted(true);
    v->notifyEdited();
    QCOMPARE(log.size(), 3);
}

// The first listener removes the second while a notification is under way. The removal takes
// effect at once: the second must not run in that same round.
void TestValues::listenerRemovingItselfWhileNotifiedIsSafe()
{
    ValueRegistry registry;
    IntValue* v = createIntValue(&registry, 0);
    int first = 0;
    int second = 0;
    int secondId = -1;
    // Captures secondId by reference, because the id is assigned only after this listener has been
    // registered.
    v->addListener([&](Value* self) {
        ++first;
        self->removeListener(secondId);
    });
    secondId = v->addListener([&second](Value*) { ++second; });
    v->setValue(1);
    QCOMPARE(first, 1);
    QCOMPARE(second, 0);
}

// A record is 16 bytes: index and type in two bytes each, frequency, gain and Q in four each. In
// fixed format the gain is scaled by 2^20 and Q by 2^24: -3.5 * 2^20 = 0xFFC80000, written 00 00
// C8 FF, and 0.5 * 2^24 = 0x00800000. Float format stores the same two fields as float32.
void TestValues::eqPointRecordGolden_data()
{
    QTest::addColumn<bool>("floatFormat");
    QTest::addColumn<int>("index");
    QTest::addColumn<float>("gain");
    QTest::addColumn<float>("q");
    QTest::addColumn<QByteArray>("expected");
    // index, type 2, 1000 Hz = E8 03 00 00
    QTest::newRow("fixed -3.5 dB Q 0.5") << false << 0 << -3.5f << 0.5f
                                         << hex("0000" "0200" "E8030000" "0000C8FF" "00008000");
    QTest::newRow("fixed second point") << false << 1 << 6.0f << 2.0f
                                        << hex("0100" "0200" "E8030000" "00006000" "00000002");
    QTest::newRow("float -3.5 dB Q 0.5") << true << 0 << -3.5f << 0.5f
                                         << hex("0000" "0200" "E8030000" "000060C0" "0000003F");
}

void TestValues::eqPointRecordGolden()
{
    QFETCH(bool, floatFormat);
    QFETCH(int, index);
    QFETCH(float, gain);
    QFETCH(float, q);
    QFETCH(QByteArray, expected);
    const EQPointParams p = pointOf(EQPeaking, 1000.0f, q, gain, true, 0);
    // Two equal points, so that index 1 exists and differs from index 0 only in the index field.
    EqCurve curve({p, p}, floatFormat);
    QCOMPARE(encode(curve.values[size_t(index)]), expected);
}

// A pass filter uses the gain field for its order, as a float even in fixed format: enabled with
// roll-off 2 gives 3.0, that is rollOff + 1, and 0.0 means disabled. The Q of 0.7 is not carried,
// its field is 0.
void TestValues::passPointRoundTripsEnabledAndRollOff()
{
    EqCurve curve({pointOf(EQHighPassAdvance, 100.0f, 0.7f, 0.0f, true, 2)}, false);
    EQPointModelValue* v = curve.values[0];
    const QByteArray enabled = encode(v);
    // 100 Hz = 64 00 00 00; order field float 3.0; Q field 0.
    QCOMPARE(enabled, hex("0000" "0700" "64000000" "00004040" "00000000"));

    curve.models[0]->setEnable(false);
    const QByteArray disabled = encode(v);
    QCOMPARE(disabled, hex("0000" "0700" "64000000" "00000000" "00000000"));

    QCOMPARE(v->parse(enabled.constData(), enabled.size(), 0), 16);
    QCOMPARE(curve.points[0].enabled, uint8_t(1));
    QCOMPARE(curve.points[0].rollOff, 2);
    // A disabled record has no room for the roll-off, so decoding it sets roll-off to 0 and not
    // back to 2.
    QCOMPARE(v->parse(disabled.constData(), disabled.size(), 0), 16);
    QCOMPARE(curve.points[0].enabled, uint8_t(0));
    QCOMPARE(curve.points[0].rollOff, 0);
}

// The peaking record has no field for the enabled state, so a disabled point is written as the
// parameters it was created with: 1000 Hz, gain 0, Q 0.5. When the data source returns true, the
// edited values are written in their place.
void TestValues::disabledPointWritesItsDefaultUnlessSavingIsOn()
{
    EqCurve curve({pointOf(EQPeaking, 1000.0f, 0.5f, 0.0f, true, 0)}, true);
    EQPointModel* model = curve.models[0].get();
    model->setCenterFreq(2000);
    model->setGain(3.0);
    model->setEnable(false);
    const QByteArray defaults = hex("0000" "0200" "E8030000" "00000000" "0000003F");
    QCOMPARE(encode(curve.values[0]), defaults);

    bool saveDisabled = true;
    EQPointModelValue::setSaveDisabledPointDataSource([&saveDisabled] { return saveDisabled; });
    // 2000 Hz = D0 07, gain 3.0 = 00 00 40 40
    QCOMPARE(encode(curve.values[0]), hex("0000" "0200" "D0070000" "00004040" "0000003F"));
    // The source is asked again at each encoding, so flipping the variable is enough to switch
    // back.
    saveDisabled = false;
    QCOMPARE(encode(curve.values[0]), defaults);
}

void TestValues::disabledPointWithPassDefaultWritesConsistentRecord()
{
    // Created as a low-pass Butterworth, then made a disabled peaking point: the
    // default record is written, and its fields follow its own type.
    EqCurve curve({pointOf(EQLowPassAdvance, 8000.0f, 0.7f, 0.0f, true, 3)}, false);
    curve.models[0]->setType(EQPeaking);
    curve.models[0]->setGain(-6.0);
    curve.models[0]->setEnable(false);
    // 8000 Hz = 40 1F 00 00, type 8, disabled order 0.0, Q field 0.
    QCOMPARE(encode(curve.values[0]), hex("0000" "0800" "401F0000" "00000000" "00000000"));
}

// Decoding applies the model's limits, so an accepted record can end up with other numbers than it
// carried: 30000 Hz becomes 22000, 24 dB becomes 18 and slope 12 becomes 5.
void TestValues::eqPointRecordDecodesThroughTheModelRules()
{
    EqCurve curve({pointOf(EQPeaking, 1000.0f, 0.7f, 0.0f, true, 0)}, false);
    QSignalSpy changed(curve.models[0].get(), &EQPointModel::valueChanged);
    int valueChanges = 0;
    curve.values[0]->addListener([&valueChanges](Value*) { ++valueChanges; });
    // High shelf, 30000 Hz, gain 24 dB (Q20 0x01800000), slope 12 (Q24 0x0C000000).
    const QByteArray record = hex("0000" "0300" "30750000" "00008001" "0000000C");
    QCOMPARE(curve.values[0]->parse(record.constData(), record.size(), 0), 16);
    QCOMPARE(curve.points[0].type, uint32_t(EQHighShelf));
    QCOMPARE(curve.points[0].freq, 22000.0f);
    QCOMPARE(curve.points[0].gain, 18.0f);
    QCOMPARE(curve.points[0].q, 5.0f);  // the shelf limit: the type was set first
    // Four fields changed but the model signals once, and through the connection made in EqCurve
    // the value notifies once too.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(valueChanges, 1);
}

// Each row breaks one rule: the index must be the point's own, the type must be known, a pass
// order must be a number within range, and the record must be complete at 16 bytes.
void TestValues::eqPointRecordRefusals_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("another point index") << hex("0100" "0200" "E8030000" "00000000" "00000000");
    QTest::newRow("type 9 outside the table") << hex("0000" "0900" "E8030000" "00000000" "00000000");
    QTest::newRow("pass order NaN") << hex("0000" "0700" "E8030000" "0000C07F" "00000000");
    QTest::newRow("pass order 7") << hex("0000" "0800" "E8030000" "0000E040" "00000000");
    QTest::newRow("pass order -1") << hex("0000" "0700" "E8030000" "000080BF" "00000000");
    QTest::newRow("15 bytes") << hex("0000" "0200" "E8030000" "00000000" "000000");
}

void TestValues::eqPointRecordRefusals()
{
    QFETCH(QByteArray, record);
    EqCurve curve({pointOf(EQPeaking, 500.0f, 0.7f, 1.0f, true, 0)}, false);
    // A copy, since the model edits curve.points in place and a reference would compare the point
    // with itself.
    const EQPointParams before = curve.points[0];
    QSignalSpy changed(curve.models[0].get(), &EQPointModel::valueChanged);
    // The refusal is already visible in parsedSize(), so a caller can check a record without
    // changing the point.
    QCOMPARE(curve.values[0]->parsedSize(record.constData(), record.size(), 0), 0);
    QCOMPARE(curve.values[0]->parse(record.constData(), record.size(), 0), 0);
    QCOMPARE(curve.points[0].type, before.type);
    QCOMPARE(curve.points[0].freq, before.freq);
    QCOMPARE(curve.points[0].gain, before.gain);
    QCOMPARE(curve.points[0].enabled, before.enabled);
    QCOMPARE(changed.count(), 0);
}

// The model outlives its value here: the inner scope destroys the mode and its registry, and the
// value with them. The binding must be cleared at that point, or the second notifyEdited() would
// follow a dangling pointer.
void TestValues::eqPointValueForwardsModelEditsAndUnbinds()
{
    EQPointParams points[1] = {pointOf(EQPeaking, 1000.0f, 0.7f, 0.0f, true, 0)};
    EQPointModel model(0, points[0], points, 7);
    int edits = 0;
    {
        ModeContext mode(1, QStringLiteral("m"));
        EQPointModelValue* v = createEQPointModelValue(mode.registry(), true, &model, nullptr);
        QCOMPARE(model.boundValue(), v);
        v->addEditListener([&edits, v](Value* edited) {
            QCOMPARE(edited, v);
            ++edits;
        });
        model.notifyEdited();
        QCOMPARE(edits, 1);
    }
    // The value is gone: the model no longer reaches it.
    QCOMPARE(model.boundValue(), nullptr);
    model.notifyEdited();
    QCOMPARE(edits, 1);
}

// A group image is applied as a whole or not at all. Both points share one 32-byte image, 16 bytes
// per record, and the first record is valid on its own, so a decoder that stored records one by
// one would already have moved point 0.
void TestValues::curveImageWithOneBadRecordChangesNoPoint()
{
    EqCurve curve({pointOf(EQPeaking, 100.0f, 1.0f, 0.0f, true, 0), pointOf(EQPeaking, 200.0f, 1.0f, 0.0f, true, 0)},
                  true);
    ValueGroup* g = createValueGroup(curve.registry, 0x2001);
    int sends = 0;
    g->addChangeHandler([&sends](ValueGroup*, Value*) { ++sends; });
    for (EQPointModelValue* v : curve.values)
        v->appendTo(g, 16);
    // Point 0 would move to 300 Hz, but the second record claims index 5.
    const QByteArray image = hex("0000" "0200" "2C010000" "00000000" "0000803F"
                                 "0500" "0200" "2C010000" "00000000" "0000803F");
    QVERIFY(!g->fromBytes(image));
    QCOMPARE(curve.points[0].freq, 100.0f);
    QCOMPARE(sends, 0);
}

// The image is a four-byte count followed by x and y as float32 for each point: 4 + 2 * 8 = 20
// bytes. -60 is 00 00 70 C2 and -30.5 is 00 00 F4 C1.
void TestValues::pointsListGoldenAndRoundTrip()
{
    FakeCurvePoints curve({{0.0, -60.0}, {-30.5, 1.0}});
    ValueRegistry registry;
    PointsVectorValue* v = createPointsVectorValue(&registry, &curve);
    const QByteArray image = encode(v);
    QCOMPARE(image, hex("02000000" "00000000" "000070C2" "0000F4C1" "0000803F"));
    // Empties the curve behind the value's back, so the points compared below must come from
    // parse().
    curve.held.clear();
    int changes = 0;
    v->addListener([&changes](Value*) { ++changes; });
    QCOMPARE(v->parse(image.constData(), image.size(), 0), 20);
    QCOMPARE(curve.held, std::vector<QPointF>({{0.0, -60.0}, {-30.5, 1.0}}));
    QCOMPARE(changes, 1);
    // Notifies also when nothing changed.
    QCOMPARE(v->parse(image.constData(), image.size(), 0), 20);
    QCOMPARE(changes, 2);
}

// Both counts mean an empty list. Only the four count bytes are consumed, and this is a successful
// parse, unlike the 0 returned for a refusal.
void TestValues::pointsListCountZeroOrNegativeEmptiesCurve_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::newRow("count 0") << hex("00000000");
    QTest::newRow("count -1") << hex("FFFFFFFF");
}

void TestValues::pointsListCountZeroOrNegativeEmptiesCurve()
{
    QFETCH(QByteArray, image);
    FakeCurvePoints curve({{1.0, 2.0}});
    ValueRegistry registry;
    PointsVectorValue* v = createPointsVectorValue(&registry, &curve);
    QCOMPARE(v->parse(image.constData(), image.size(), 0), 4);
    QVERIFY(curve.held.empty());
}

// A list is refused when its count is cut, when fewer bytes follow than the count calls for, or
// when a coordinate is NaN or infinite.
void TestValues::pointsListRefusesShortOrNonFinite_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::newRow("count cut") << hex("010000");
    QTest::newRow("one point missing its y") << hex("01000000" "00000000");
    // The count is 2147483647; times 8 bytes per point this does not fit in 32 bits, so a size
    // check done in int would overflow and could let the list through.
    QTest::newRow("huge count") << hex("FFFFFF7F" "00000000" "00000000");
    QTest::newRow("y not a number") << hex("01000000" "00000000" "0000C07F");
    QTest::newRow("x infinite") << hex("01000000" "0000807F" "00000000");
}

void TestValues::pointsListRefusesShortOrNonFinite()
{
    QFETCH(QByteArray, image);
    FakeCurvePoints curve({{1.0, 2.0}});
    ValueRegistry registry;
    PointsVectorValue* v = createPointsVectorValue(&registry, &curve);
    int changes = 0;
    v->addListener([&changes](Value*) { ++changes; });
    QCOMPARE(v->parse(image.constData(), image.size(), 0), 0);
    QCOMPARE(curve.held, std::vector<QPointF>({{1.0, 2.0}}));
    // Checked besides the points themselves, because writing an equal list back would leave held
    // looking untouched.
    QCOMPARE(curve.sets, 0);
    QCOMPARE(changes, 0);
}

// The default is the list the curve held when the value was created, not the one present at reset.
// Unlike an IntValue, this value notifies on a second reset as well, though the points are already
// the default.
void TestValues::pointsListResetRestoresDefaultAndNotifies()
{
    FakeCurvePoints curve({{1.0, 2.0}, {3.0, 4.0}});
    ValueRegistry registry;
    PointsVectorValue* v = createPointsVectorValue(&registry, &curve);
    curve.held = {{9.0, 9.0}};
    int changes = 0;
    v->addListener([&changes](Value*) { ++changes; });
    v->reset();
    QCOMPARE(curve.held, std::vector<QPointF>({{1.0, 2.0}, {3.0, 4.0}}));
    QCOMPARE(changes, 1);
    v->reset();  // unconditionally
    QCOMPARE(changes, 2);
}

// resetValueUnlessDisabled() leaves a value alone only if its view's widget is disabled: that one
// keeps 5 while the enabled one returns to 1. A value with no view has no widget to ask and is
// reset.
void TestValues::resetSkipsValueWithDisabledWidget()
{
    ValueRegistry registry;
    IntValue* shown = createIntValue(&registry, 1);
    IntValue* disabled = createIntValue(&registry, 1);
    IntValue* noView = createIntValue(&registry, 1);
    QWidget enabledWidget;
    QWidget disabledWidget;
    disabledWidget.setEnabled(false);
    // The views are declared after the registry and the widgets, so they are destroyed before the
    // objects they were given. They get a null log, as this test records no refreshes.
    RecordingView a(shown, &enabledWidget, nullptr);
    RecordingView b(disabled, &disabledWidget, nullptr);
    for (IntValue* v : {shown, disabled, noView}) {
        v->setValue(5);
        resetValueUnlessDisabled(v);
    }
    QCOMPARE(shown->value(), 1);
    QCOMPARE(disabled->value(), 5);
    QCOMPARE(noView->value(), 1);
}

// The generated main() sets up the application object before any slot runs; the QWidget tests
// depend on it, as Qt aborts when a widget is created without one.
QTEST_MAIN(TestValues)
#include "tst_values.moc"
