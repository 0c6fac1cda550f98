/*
 * Tests a value group, an ordered set of typed values that is written to and parsed from one byte
 * image. Most handler tests use a RecordingGroup, which logs change and loaded calls as strings,
 * so comparing the log checks both the order of calls and the image held at that moment. One
 * direction runs from a value being set through the change handlers to an image rebuilt on
 * reading; the other runs from an image through parsing to the loaded listeners. Each test
 * function builds its own registry and group, so none depends on another.
 */
#include "support/ValueFixtures.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"
#include "values/PointsVectorValue.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QWidget>
#include <QtTest>

// The offscreen platform plugin of Qt 5.15 never frees its screen.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its unmangled name, hence the C linkage, and drops leaks
    // whose stack matches the pattern.
    return "leak:libqoffscreen\n";
}

namespace {

// Spaces between adjacent literals let callers show field borders: "0700" "0000C03F" is one string
// of six bytes.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// A group with recording change, send and loaded handlers: each call is logged with
// the image the group held at that moment.
struct RecordingGroup {
    // The handlers capture this, so a RecordingGroup must stay where it was built; copying it
    // would leave them logging into the first object.
    RecordingGroup()
    {
        group = createValueGroup(&registry, 0x1001);
        group->addChangeHandler([this](ValueGroup* g, Value* v) {
            // A failed QCOMPARE returns from the lambda only. The call then goes unlogged, and the
            // test is marked as failed.
            QCOMPARE(g, group);
            calls << QStringLiteral("change1:%1:%2").arg(indexOf(v)).arg(QString(g->bytes().toHex()));
        });
        group->addChangeHandler([this](ValueGroup*, Value* v) {
            calls << QStringLiteral("change2:%1").arg(indexOf(v));
        });
        group->addLoadedListener([this](ValueGroup* g) {
            calls << QStringLiteral("loaded:%1").arg(QString(g->bytes().toHex()));
        });
        // The gate for loaded notices starts closed; without this line no "loaded" entry would
        // reach the log.
        group->setLoadedNotifyEnabled(true);
    }
    // Gives the position in add order, or the number of values when v is not in the group. The
    // list is held in a local so that both iterators belong to the same container.
    int indexOf(Value* v) const
    {
        const std::vector<Value*> values = group->values();
        return int(std::find(values.begin(), values.end(), v) - values.begin());
    }
    // The starting value is also the default that resetToDefaults goes back to. The size is the
    // number of bytes the value takes in the image. Adding a value logs nothing.
    IntValue* addInt(int value, int size)
    {
        IntValue* v = createIntValue(&registry, value);
        group->addValue(v, size);
        return v;
    }

    ValueRegistry registry;
    ValueGroup* group = nullptr;
    // Entries in call order, such as "change1:0:050200" for the first handler, value index 0 and
    // the image in hex.
    QStringList calls;
};

} // namespace

class TestGroups : public QObject
{
    Q_OBJECT

private slots:
    void imageIsConcatenationInAddOrder();
    void addValueSetsSizeAndGroupAndChains();
    void changeRunsHandlersInOrderWithCurrentImage();
    void sameValueRunsNoHandler();
    void parseByImageLength_data();
    void parseByImageLength();
    void refusedImageChangesNothing_data();
    void refusedImageChangesNothing();
    void emptyGroupParsesAnything();
    void loadedListenersWaitForTheGate();
    void serializerReplacesConcatenation();
    void aRunOfChangesBuildsTheImageOnceWhenItIsRead();
    void customParserDecidesAndRefusesWithoutLoadedNotice();
    void extraImageAndItsCodec();
    void sendHandlerIsOptional();
    void findValueByIdFirstAndAll();
    void resetToDefaultsSkipsDisabledWidgets();
    void casesKeepOrderAndUniqueNames();
    void renameCaseRefusals_data();
    void renameCaseRefusals();
};

void TestGroups::imageIsConcatenationInAddOrder()
{
    ValueRegistry registry;
    ValueGroup* g = createValueGroup(&registry, 0x2001);
    createIntValue(&registry, 7)->appendTo(g, 2);
    createDoubleValue(&registry, 1.5)->appendTo(g, 4);
    // Numbers are stored low byte first: 7 in two bytes is 07 00, and 1.5 as a 32-bit float is
    // 3FC00000, stored as 00 00 C0 3F.
    QCOMPARE(g->toBytes(), hex("0700" "0000C03F"));
    QCOMPARE(g->id(), 0x2001);
    QCOMPARE(g->registry(), &registry);
}

void TestGroups::addValueSetsSizeAndGroupAndChains()
{
    ValueRegistry registry;
    ValueGroup* g = createValueGroup(&registry, 1);
    IntValue* a = createIntValue(&registry, 0);
    IntValue* b = createIntValue(&registry, 0);
    // addValue returns the group, which allows the chain. An integer may take an odd width such as
    // 3 bytes.
    QCOMPARE(g->addValue(a, 3)->addValue(b, 1), g);
    QCOMPARE(a->byteSize(), 3);
    QCOMPARE(a->group(), g);
    QCOMPARE(g->values(), std::vector<Value*>({a, b}));
}

void TestGroups::changeRunsHandlersInOrderWithCurrentImage()
{
    RecordingGroup f;
    IntValue* a = f.addInt(1, 1);
    IntValue* b = f.addInt(2, 2);
    a->setValue(5);
    b->setValue(0x0102);
    // Both handlers finish for one change before the next begins. The first image already holds
    // the 5, and 0x0102 then shows as 02 01 behind it.
    QCOMPARE(f.calls, QStringList({"change1:0:050200", "change2:0", "change1:1:050201", "change2:1"}));
}

void TestGroups::sameValueRunsNoHandler()
{
    RecordingGroup f;
    IntValue* a = f.addInt(1, 1);
    a->setValue(1);
    QVERIFY(f.calls.isEmpty());
}

void TestGroups::parseByImageLength_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("5 bytes for 4 uses 4") << hex("0A000000FF") << true << 10;
    QTest::newRow("exactly 4") << hex("0B000000") << true << 11;
    // For refused rows the third column is the starting value 3, which must survive.
    QTest::newRow("3 bytes fail") << hex("0C0000") << false << 3;
    QTest::newRow("empty fails") << QByteArray() << false << 3;
}

void TestGroups::parseByImageLength()
{
    QFETCH(QByteArray, image);
    QFETCH(bool, ok);
    QFETCH(int, value);
    RecordingGroup f;
    IntValue* v = f.addInt(3, 4);
    QCOMPARE(f.group->fromBytes(image), ok);
    QCOMPARE(v->value(), value);
    if (ok) {
        QCOMPARE(f.group->parsedLength(), 4);
        // The loaded entry comes after the change entries. Its image is rebuilt from the values,
        // so the spare fifth byte does not show up in it.
        QCOMPARE(f.calls.last(), QStringLiteral("loaded:%1").arg(QString(image.left(4).toHex())));
    } else {
        QVERIFY(f.calls.isEmpty());
    }
}

void TestGroups::refusedImageChangesNothing_data()
{
    QTest::addColumn<QByteArray>("image");
    // The values take 1, 2 and 2 bytes before the points, so this image leaves a single byte for
    // the double.
    QTest::newRow("second value cut") << hex("09" "0100" "00");
    QTest::newRow("points list cut") << hex("09" "0100" "0000" "01000000" "0000");
    // The list opens with a 4-byte count and needs 8 bytes per point. A count of 5 with nothing
    // behind it must be refused.
    QTest::newRow("points count past end") << hex("09" "0100" "0000" "05000000");
}

void TestGroups::refusedImageChangesNothing()
{
    // A block that fails to decode must not leave a mix of old and new values
    // behind (nor send one): every value is checked before any is set.
    QFETCH(QByteArray, image);
    RecordingGroup f;
    IntValue* a = f.addInt(1, 1);
    IntValue* b = f.addInt(2, 2);
    DoubleValue* c = createDoubleValue(&f.registry, 0.0);
    f.group->addValue(c, 2);
    // The parser ignores its input and yields 4.0, reporting 2 bytes used. If a refused image were
    // applied even in part, c would no longer read 0.0.
    c->setCodec({}, [](const char*, int, int, double& out) {
        out = 4.0;
        return 2;
    });
    FakeCurvePoints curve({{1.0, 1.0}});
    PointsVectorValue* p = createPointsVectorValue(&f.registry, &curve);
    // The size is given as 0 because the list's length follows from the count inside the image.
    f.group->addValue(p, 0);
    f.group->toBytes();
    QCOMPARE(f.group->fromBytes(image), false);
    QCOMPARE(a->value(), 1);
    QCOMPARE(b->value(), 2);
    QCOMPARE(c->value(), 0.0);
    QCOMPARE(curve.sets, 0);
    QVERIFY(f.calls.isEmpty());
    QCOMPARE(f.group->parsedLength(), 0);

    // The same group takes a whole image: 1 + 2 + 2 + 4 + 8 bytes, then a spare byte.
    QVERIFY(f.group->fromBytes(hex("09" "0100" "0000" "01000000" "0000803F" "00000040" "EE")));
    QCOMPARE(a->value(), 9);
    QCOMPARE(b->value(), 1);
    // The image holds 0000 here; the 4.0 comes from the parser set above.
    QCOMPARE(c->value(), 4.0);
    QCOMPARE(curve.held, std::vector<QPointF>({{1.0, 2.0}}));
    QCOMPARE(f.group->parsedLength(), 17);
}

void TestGroups::emptyGroupParsesAnything()
{
    RecordingGroup f;
    QVERIFY(f.group->toBytes().isEmpty());
    // With no values no bytes are needed, so any input is accepted, nothing is consumed and the
    // loaded listeners still run.
    QVERIFY(f.group->fromBytes(hex("010203")));
    QCOMPARE(f.group->parsedLength(), 0);
    QCOMPARE(f.calls, QStringList({"loaded:"}));
}

void TestGroups::loadedListenersWaitForTheGate()
{
    ValueRegistry registry;
    ValueGroup* g = createValueGroup(&registry, 1);
    createIntValue(&registry, 0)->appendTo(g, 1);
    QVERIFY(!g->loadedNotifyEnabled());
    QStringList order;
    QCOMPARE(g->addLoadedListener([&order](ValueGroup*) { order << "a"; }), 0);
    const int b = g->addLoadedListener([&order](ValueGroup*) { order << "b"; });
    QCOMPARE(b, 1);
    QVERIFY(g->fromBytes(hex("05")));
    g->notifyLoaded();
    QVERIFY(order.isEmpty());
    // Opening the gate replays nothing: the load and the explicit notifyLoaded above are lost, and
    // the log holds only the calls for the next image.
    g->setLoadedNotifyEnabled(true);
    QVERIFY(g->fromBytes(hex("06")));
    QCOMPARE(order, QStringList({"a", "b"}));
    g->removeLoadedListener(b);
    // An id that was never handed out is ignored.
    g->removeLoadedListener(99);
    g->notifyLoaded();
    QCOMPARE(order, QStringList({"a", "b", "a"}));
}

void TestGroups::serializerReplacesConcatenation()
{
    RecordingGroup f;
    IntValue* a = f.addInt(1, 1);
    // Only the serializer is replaced. The image is then whatever it appends, so the change log
    // below shows abcd although the value became 2.
    f.group->setCodec([](ValueGroup*, QByteArray& out) { out.append("\xAB\xCD", 2); }, {});
    QCOMPARE(f.group->toBytes(), hex("ABCD"));
    a->setValue(2);  // the value still notifies its group
    QCOMPARE(f.calls, QStringList({"change1:0:abcd", "change2:0"}));
    // No parser: the values decode themselves.
    QVERIFY(f.group->fromBytes(hex("07")));
    QCOMPARE(a->value(), 7);
}

// A whole image parsed changes its values one by one; the group's image is not built
// again for each of them.
void TestGroups::aRunOfChangesBuildsTheImageOnceWhenItIsRead()
{
    ValueRegistry registry;
    ValueGroup* group = createValueGroup(&registry, 0x1001);
    std::vector<IntValue*> values;
    for (int i = 0; i < 8; ++i) {
        values.push_back(createIntValue(&registry, 0));
        group->addValue(values.back(), 1);
    }
    int builds = 0;
    group->setCodec(
        [&builds](ValueGroup* g, QByteArray& out) {
            ++builds;
            for (Value* v : g->values())
                v->serialize(out);
        },
        {});
    int changes = 0;
    // This handler does not read the image. One that called bytes() would force a build for every
    // change.
    group->addChangeHandler([&changes](ValueGroup*, Value*) { ++changes; });
    QVERIFY(group->fromBytes(hex("0102030405060708")));
    QCOMPARE(changes, 8);
    // Eight changes have only marked the image stale. The first bytes() call builds it and the
    // second reuses that result.
    QCOMPARE(builds, 0);
    QCOMPARE(group->bytes(), hex("0102030405060708"));
    QCOMPARE(group->bytes(), hex("0102030405060708"));
    QCOMPARE(builds, 1);
    // A change after a read makes the image stale again, so the next bytes() call costs one more
    // build.
    values[3]->setValue(9);
    QCOMPARE(group->bytes(), hex("0102030905060708"));
    QCOMPARE(builds, 2);
}

void TestGroups::customParserDecidesAndRefusesWithoutLoadedNotice()
{
    RecordingGroup f;
    IntValue* a = f.addInt(1, 1);
    bool accept = false;
    // The parser alone decides whether a load succeeds. It holds accept by reference, so the test
    // can switch it between the two calls.
    f.group->setCodec({}, [&accept, a](ValueGroup*, const char* data, int length) {
        if (!accept || length < 1)
            return false;
        // The cast keeps a byte of 0x80 or more from turning into a negative number.
        a->setValue(uint8_t(data[length - 1]));
        return true;
    });
    QVERIFY(!f.group->fromBytes(hex("0102")));
    QVERIFY(f.calls.isEmpty());
    accept = true;
    QVERIFY(f.group->fromBytes(hex("0102")));
    QCOMPARE(a->value(), 2);
    // Setting the value inside the parser logs change entries first; the loaded notice follows
    // once the parser has returned true.
    QCOMPARE(f.calls.last(), QStringLiteral("loaded:02"));
}

void TestGroups::extraImageAndItsCodec()
{
    RecordingGroup f;
    QVERIFY(!f.group->hasExtraCodec());
    QVERIFY(f.group->toExtraBytes().isEmpty());
    // Without an extra parser the load still counts as loaded.
    QVERIFY(f.group->fromExtraBytes(hex("01")));
    // The image in the entry is empty because the group has no values; the extra bytes are not
    // part of it.
    QCOMPARE(f.calls, QStringList({"loaded:"}));

    QByteArray stored = hex("EE");
    f.group->setExtraCodec([&stored](ValueGroup*, QByteArray& out) { out.append(stored); },
                           [&stored](ValueGroup*, const QByteArray& in) {
                               if (in.isEmpty())
                                   return false;
                               stored = in;
                               return true;
                           });
    QVERIFY(f.group->hasExtraCodec());
    QCOMPARE(f.group->toExtraBytes(), hex("EE"));
    QVERIFY(!f.group->fromExtraBytes(QByteArray()));
    // A refused extra image sends no loaded notice, so the log still has its one entry.
    QCOMPARE(f.calls.size(), 1);
    QVERIFY(f.group->fromExtraBytes(hex("1234")));
    QCOMPARE(f.group->toExtraBytes(), hex("1234"));
    QCOMPARE(f.group->extraBytes(), hex("1234"));
}

void TestGroups::sendHandlerIsOptional()
{
    ValueRegistry registry;
    ValueGroup* g = createValueGroup(&registry, 0x3000);
    QVERIFY(!g->hasSendHandler());
    // Calling with no handler set does nothing.
    g->callSendHandler();
    ValueGroup* sent = nullptr;
    QCOMPARE(g->setSendHandler([&sent](ValueGroup* group) { sent = group; }), g);
    QVERIFY(g->hasSendHandler());
    g->callSendHandler();
    QCOMPARE(sent, g);
}

void TestGroups::findValueByIdFirstAndAll()
{
    ValueRegistry registry;
    ValueGroup* g = createValueGroup(&registry, 1);
    IntValue* a = createIntValue(&registry, 0);
    IntValue* b = createIntValue(&registry, 0);
    IntValue* c = createIntValue(&registry, 0);
    a->setId(0x2001);
    b->setId(0x2002);
    c->setId(0x2001);
    g->addValue(a, 1)->addValue(b, 1)->addValue(c, 1);
    // Ids need not be unique within a group. findValue returns the first match in add order,
    // findValues returns all of them in that order.
    QCOMPARE(g->findValue(0x2001), a);
    QCOMPARE(g->findValues(0x2001), std::vector<Value*>({a, c}));
    QCOMPARE(g->findValue(7), nullptr);
    QVERIFY(g->findValues(7).empty());
}

void TestGroups::resetToDefaultsSkipsDisabledWidgets()
{
    RecordingGroup f;
    IntValue* a = f.addInt(1, 1);
    IntValue* b = f.addInt(2, 1);
    QWidget off;
    off.setEnabled(false);
    // The view ties b to the disabled widget. It is declared last, so it is destroyed before the
    // widget and the value it was given.
    RecordingView view(b, &off, nullptr);
    a->setValue(8);
    b->setValue(9);
    // Drops the entries made by the two setValue calls, so the log shows the reset alone.
    f.calls.clear();
    f.group->resetToDefaults();
    QCOMPARE(a->value(), 1);
    QCOMPARE(b->value(), 9);
    // Only a is reset, from 8 to 1. The image 0109 shows b still at 9, and b logs no call.
    QCOMPARE(f.calls, QStringList({"change1:0:0109", "change2:0"}));
}

void TestGroups::casesKeepOrderAndUniqueNames()
{
    ValueRegistry registry;
    ValueGroup* g = createValueGroup(&registry, 1);
    QVERIFY(g->addCase("a", hex("01")));
    QVERIFY(g->addCase("b", hex("02")));
    QVERIFY(g->addCase("c", hex("03")));
    // The result tells a new name (true) from a replaced one (false); false is no failure, as the
    // new image is stored.
    QVERIFY(!g->addCase("a", hex("AA")));  // replaced in place
    QStringList names;
    QList<QByteArray> images;
    for (const auto& c : g->cases()) {
        names << c.first;
        images << c.second;
    }
    QCOMPARE(names, QStringList({"a", "b", "c"}));
    QCOMPARE(images.first(), hex("AA"));
    g->removeCase("b");
    g->removeCase("missing");
    QCOMPARE(int(g->cases().size()), 2);
    QCOMPARE(g->cases().back().first, QStringLiteral("c"));
    // Names are case-sensitive, so "C" is free. Renaming keeps the case's place and its image.
    QVERIFY(g->renameCase("c", "C"));
    QCOMPARE(g->cases().back().first, QStringLiteral("C"));
    QCOMPARE(g->cases().back().second, hex("03"));
}

void TestGroups::renameCaseRefusals_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("to an existing name") << "x" << "y";
    QTest::newRow("from a missing name") << "z" << "w";
    QTest::newRow("names differ by case only") << "X" << "q";
    // The target name is taken, even though by the case itself, so this is refused too.
    QTest::newRow("onto itself") << "x" << "x";
}

void TestGroups::renameCaseRefusals()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    ValueRegistry registry;
    ValueGroup* g = createValueGroup(&registry, 1);
    g->addCase("x", hex("01"));
    g->addCase("y", hex("02"));
    QVERIFY(!g->renameCase(from, to));
    // A refusal must leave both names and their order as they were.
    QCOMPARE(g->cases().front().first, QStringLiteral("x"));
    QCOMPARE(g->cases().back().first, QStringLiteral("y"));
}

// QWidget needs a running QApplication, which QTEST_MAIN creates.
QTEST_MAIN(TestGroups)
#include "tst_groups.moc"
