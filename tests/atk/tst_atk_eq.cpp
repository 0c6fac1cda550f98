/*
 * Checks an EQ node's parameter set through the byte image of its value group, the extra data that
 * carries the gain's bit width, the commands queued for the device, and the chart and widgets. A
 * test builds a Rig, edits values or point models, and compares bytes, in several cases with a
 * second Rig that loaded the image or took the same edits. An image is a 12-byte header of gain,
 * point count and enable mask, followed by 16-byte point records. The views need buildViews()
 * first; image and sends work without it.
 */
#include "atk/AtkNodeContext.h"
#include "atk/AtkParamNodeKinds.h"
#include "comm/DeviceChannels.h"
#include "eq/CurveView.h"
#include "eq/EQPlotCore.h"
#include "eq/EQPointModel.h"
#include "eq/InfoView.h"
#include "model/CommandQueueEntry.h"
#include "support/AtkParamFixture.h"
#include "support/CtrlTestModel.h"
#include "values/ComboBoxView.h"
#include "values/DoubleValue.h"
#include "values/DoubleValueView.h"
#include "values/EQPointModelValue.h"
#include "values/IntValue.h"
#include "values/ValueGroup.h"
#include "values/ModeContext.h"
#include "values/ValueRegistry.h"

#include <QPointer>
#include <QtTest>

#include <cstring>
#include <limits>

using namespace atk;
using namespace atkfixture;

namespace {

// One EQ node in its own graph and model. The member order matters: graph is built from &model, so
// model must be constructed first and destroyed last.
struct Rig
{
    explicit Rig(int segments = 10, bool passes = false, int inWidth = 2) : graph(&model)
    {
        model.openAndHold(DeviceChannel::kAudioToolkit);
        node = graph.ctx->createNode<AtkEQNode>(inWidth, segments, passes);
        p = node->parameterSet();
        node->setGroupId(0x1234);
    }
    QByteArray image() const { return p->valueGroup()->toBytes(); }
    uint32_t mask() const
    {
        // Byte 8 follows the float gain and the 32-bit count. The image must hold at least 12
        // bytes, and memcpy reads the word without needing an aligned address.
        const QByteArray b = image();
        uint32_t m = 0;
        std::memcpy(&m, b.constData() + 8, 4);
        return m;
    }

    CtrlTestModel model;
    Graph graph;
    std::shared_ptr<AtkEQNode> node;
    // Borrowed from node, so it must not be used once the node is gone.
    AtkNodeEQParam* p = nullptr;
};

} // namespace

class TestAtkEq : public QObject
{
    Q_OBJECT
private slots:
    void blockAndMask()
    {
        Rig rig(10, false);
        QCOMPARE(rig.node->typeId(), 3);
        QCOMPARE(rig.p->kindId(), 2);
        QCOMPARE(rig.node->inputFormat(0), kFormatS16);
        QCOMPARE(rig.node->outputFormat(0), kFormatS32);
        const QByteArray block = rig.image();
        // Gain, count and mask take 4 bytes each, and ten records of 16 bytes make 160, so 172 in
        // all.
        QCOMPARE(block.size(), 4 + 4 + 4 + 160);
        QCOMPARE(block.left(8), f32(0.0f) + words({10}));
        // Ten enabled points set bits 0 to 9: (1 << 10) - 1 = 0x3FF.
        QCOMPARE(rig.mask(), 0x3FFu);
        // A record per point, as the point value writes it.
        QByteArray record;
        rig.p->points()[3]->serialize(record);
        QCOMPARE(block.mid(12 + 3 * 16, 16), record);

        rig.p->models()[2]->setEnable(false);
        // Point 2 owns bit 2, so 0x3FF loses 4 and becomes 0x3FB.
        QCOMPARE(rig.mask(), 0x3FBu);

        Rig wide(10, false, 4);
        QCOMPARE(wide.node->inputFormat(0), kFormatS32);
    }

    void passPointsStayOutOfTheMask()
    {
        // The count of 12 includes the pass points, which start at index 10; the mask still covers
        // only bits 0 to 9.
        Rig rig(12, true);
        QCOMPARE(rig.p->points().size(), size_t(12));
        QCOMPARE(rig.mask(), 0x3FFu);
        EQPointModel* highPass = rig.p->models()[10];
        QVERIFY(highPass->point().type == EQHighPassAdvance || highPass->point().type == EQLowPassAdvance);
        highPass->setEnable(true);
        QCOMPARE(rig.mask(), 0x3FFu);
        // Parsing leaves a pass point's flag as it is.
        QByteArray block = rig.image();
        // A zero mask in an otherwise unchanged image: point 0 must go off, while the pass point
        // stays on.
        put(block, 8, words({0}));
        QVERIFY(rig.p->valueGroup()->fromBytes(block));
        QVERIFY(highPass->point().enabled);
        QVERIFY(!rig.p->models()[0]->point().enabled);
    }

    void keyedSends()
    {
        Rig rig;
        const size_t before = rig.model.pendingCommands().size();
        rig.p->gain()->setValue(-3.5);
        auto pending = rig.model.pendingCommands();
        QCOMPARE(pending.size(), before + 1);
        // The value follows an 8-byte head: ff ff, then -3.5 as a little-endian float, 0xC0600000
        // stored as 00 00 60 c0.
        QCOMPARE(payloadOf(pending.back().cmd).mid(8).toHex(' '), QByteArray("ff ff 00 00 60 c0"));
        QCOMPARE(payloadOf(pending.back().cmd).left(4), words({0x1234}));
        QCOMPARE(pending.back().valueId, -1);

        EQPointModel* point4 = rig.p->models()[4];
        point4->setGain(3.0);
        point4->emitValueChanged();
        pending = rig.model.pendingCommands();
        QCOMPARE(pending.size(), before + 2);
        QCOMPARE(pending.back().valueId, 4);
        QByteArray record;
        rig.p->points()[4]->serialize(record);
        QCOMPARE(payloadOf(pending.back().cmd).mid(8), record);
        // A second drag while the first write is the last one queued replaces it.
        point4->setGain(5.0);
        point4->emitValueChanged();
        pending = rig.model.pendingCommands();
        // Both writes carry valueId 4, so the count stays at two while the payload becomes the
        // newer record.
        QCOMPARE(pending.size(), before + 2);
        record.clear();
        rig.p->points()[4]->serialize(record);
        QCOMPARE(payloadOf(pending.back().cmd).mid(8), record);

        // The whole group: gain first, then every point.
        rig.p->valueGroup()->callSendHandler();
        QVERIFY(rig.model.pendingCommands().size() >= before + 2 + 10);
    }

    // Width 0 (16-bit) is stored as no extra data at all, width 1 (24-bit) as a single word 1.
    // Loading accepts an explicit 0 too, after which the group again writes nothing.
    void extraDataHoldsTheBitWidth()
    {
        Rig rig;
        QVERIFY(rig.p->valueGroup()->toExtraBytes().isEmpty());
        rig.p->bitWidth()->setValue(1);
        QVERIFY(rig.p->is24Bit());
        QCOMPARE(rig.p->valueGroup()->toExtraBytes(), words({1}));
        QVERIFY(!rig.p->valueGroup()->fromExtraBytes(QByteArray(3, 0)));
        QVERIFY(rig.p->valueGroup()->fromExtraBytes(words({0})));
        QVERIFY(!rig.p->is24Bit());
        QVERIFY(rig.p->valueGroup()->toExtraBytes().isEmpty());
    }

    void extraDataRoundTripsInEitherWidth_data()
    {
        QTest::addColumn<int>("inWidth");
        QTest::addColumn<int>("bitWidth");
        QTest::newRow("kind 3, 16bit") << 2 << 0;
        QTest::newRow("kind 3, 24bit") << 2 << 1;
        QTest::newRow("kind 4, 16bit") << 4 << 0;
        QTest::newRow("kind 4, 24bit") << 4 << 1;
    }

    // What the node writes it reads back: the restore after a failed load puts the
    // width back from its own extra data.
    void extraDataRoundTripsInEitherWidth()
    {
        QFETCH(int, inWidth);
        QFETCH(int, bitWidth);
        Rig rig(10, false, inWidth);
        ValueGroup* group = rig.p->valueGroup();
        rig.p->bitWidth()->setValue(bitWidth);
        const QByteArray extra = group->toExtraBytes();
        // The opposite width is set first, so the load has to change something. For a 16-bit gain
        // on a width-2 node the extra data is empty, and loading an empty array must still bring
        // the width back from 1 to 0.
        rig.p->bitWidth()->setValue(1 - bitWidth);
        QVERIFY(group->fromExtraBytes(extra));
        QCOMPARE(rig.p->bitWidth()->value(), bitWidth);
        QCOMPARE(group->toExtraBytes(), extra);
        // A word cut short is refused unchanged.
        QVERIFY(!group->fromExtraBytes(QByteArray(2, 0)));
        QCOMPARE(rig.p->bitWidth()->value(), bitWidth);
    }

    // A 24-bit gain below the 16-bit floor loads even while the width is still 16-bit
    // (the extra data with the width comes after the image), and reads back whole.
    void gainOfEitherWidthLoadsBeforeItsWidth()
    {
        Rig rig;
        rig.p->buildViews();
        // The width goes first: -120 lies inside the 24-bit range, which ends at -138, but below
        // the 16-bit floor of -90.
        rig.p->bitWidth()->setValue(1);
        rig.p->gain()->setValue(-120.0);
        const QByteArray image = rig.image();
        const QByteArray extra = rig.p->valueGroup()->toExtraBytes();
        Rig other;
        other.p->buildViews();
        // other is still at width 0 here, so clamping on load would turn -120 into -90 before the
        // extra data arrives.
        QVERIFY(other.p->valueGroup()->fromBytes(image));
        QVERIFY(other.p->valueGroup()->fromExtraBytes(extra));
        QCOMPARE(other.p->gain()->value(), -120.0);
        QVERIFY(other.p->is24Bit());
        QCOMPARE(other.image(), image);
    }

    // The width drives the gain's limits in both directions: the spin box minimum follows it, and
    // narrowing also pulls the stored value up from -120 to -90.
    void bitWidthChangesTheGainRange()
    {
        Rig rig;
        rig.p->buildViews();
        QVERIFY(rig.p->infoView());
        QVERIFY(rig.p->bitWidthView());
        auto* view = dynamic_cast<DoubleValueView*>(rig.p->gain()->view());
        QVERIFY(view);
        QCOMPARE(view->spinBox()->minimum(), -90.0);
        rig.p->bitWidthView()->comboBox()->setCurrentIndex(1);
        QCOMPARE(rig.p->bitWidth()->value(), 1);
        QCOMPARE(view->spinBox()->minimum(), -138.0);
        rig.p->gain()->setValue(-120);
        rig.p->bitWidth()->setValue(0);
        QCOMPARE(rig.p->gain()->value(), -90.0);
        QCOMPARE(view->spinBox()->minimum(), -90.0);
    }

    // Damage in the header and a missing tail are treated differently: a short header or a NaN
    // gain refuses the image and changes nothing, while missing records at the end are accepted.
    void parseRoundTripAndRefusals()
    {
        Rig rig;
        rig.p->gain()->setValue(-2.5);
        rig.p->models()[1]->setGainNotify(4.0);
        const QByteArray image = rig.image();
        Rig other;
        QVERIFY(other.p->valueGroup()->fromBytes(image));
        QCOMPARE(other.image(), image);
        QCOMPARE(other.p->gain()->value(), -2.5);

        const QByteArray before = other.image();
        QVERIFY(!other.p->valueGroup()->fromBytes(image.left(11)));
        QByteArray nan = image;
        put(nan, 0, f32(std::numeric_limits<float>::quiet_NaN()));
        QVERIFY(!other.p->valueGroup()->fromBytes(nan));
        QCOMPARE(other.image(), before);
        // A record that does not fit leaves its point as it was.
        Rig third;
        // 36 bytes hold the header, record 0 and half of record 1, so the load succeeds with the
        // new gain, and point 1 keeps 0 instead of taking 4.
        QVERIFY(third.p->valueGroup()->fromBytes(image.left(12 + 16 + 8)));
        QCOMPARE(third.p->gain()->value(), -2.5);
        QCOMPARE(third.p->models()[1]->point().gain, 0.0f);
    }

    void segmentCountIsBounded()
    {
        Rig big(200);
        QCOMPARE(big.p->points().size(), size_t(AtkNodeEQParam::kMaxSegments));
    }

    void gainsThatAreNoNumbersAreRefused_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<QByteArray>("bytes");
        // The bytes are little-endian floats: 0x7FC00000 is a quiet NaN, and 0x7F800000 in the
        // next row is positive infinity.
        QTest::newRow("gain NaN") << 0 << QByteArray::fromHex("0000C07F");
        QTest::newRow("gain infinite") << 0 << QByteArray::fromHex("0000807F");
        // Byte 68: the header, three records, then 8 bytes into record 3, where its gain lies.
        QTest::newRow("point gain NaN") << 12 + 16 * 3 + 8 << QByteArray::fromHex("0000C07F");
    }
    void gainsThatAreNoNumbersAreRefused()
    {
        QFETCH(int, at);
        QFETCH(QByteArray, bytes);
        Rig rig;
        rig.p->gain()->setValue(-3.0);
        const QByteArray before = rig.image();
        QByteArray image = before;
        // Replacing the same number of bytes keeps the length, so only the value can cause the
        // refusal.
        image.replace(at, bytes.size(), bytes);
        QVERIFY(!rig.p->valueGroup()->fromBytes(image));
        QCOMPARE(rig.image(), before);
    }

    // The chart, its plot core and the point table are made when the editor first
    // opens; edits before that reach the image, the device and then the chart alike.
    void chartIsMadeWhenTheEditorFirstOpens()
    {
        Rig late(12, true);
        Rig early(12, true);
        early.p->buildViews();
        QVERIFY(!late.p->curve());
        QVERIFY(!late.p->infoView());
        QCOMPARE(late.image(), early.image());

        for (Rig* rig : {&late, &early}) {
            EQPointModel* point = rig->p->models()[3];
            point->setGainNotify(-4.5);
            point->setCenterFreqNotify(1200);
            point->emitValueChanged();
            rig->p->models()[5]->setEnable(false);
            rig->p->models()[5]->emitValueChanged();
        }
        QVERIFY(!late.p->curve());
        QCOMPARE(late.image(), early.image());
        const auto lastSend = [](Rig& rig) { return payloadOf(rig.model.pendingCommands().back().cmd); };
        QCOMPARE(lastSend(late), lastSend(early));

        late.p->buildViews();
        CurveView* curve = late.p->curve();
        QVERIFY(curve);
        QVERIFY(late.p->infoView());
        QCOMPARE(curve->models(), late.p->models());
        QCOMPARE(curve->pointCount(), 12);
        QCOMPARE(late.image(), early.image());
        // The late core holds the sections of the edited points, as the early one does.
        const auto sameSections = [&] {
            EQPlotCore* a = curve->core();
            EQPlotCore* b = early.p->curve()->core();
            if (!a || !b || a->blockCount() != b->blockCount())
                return false;
            // The comparison is bitwise: the floats of each block at each rate must be identical,
            // with no tolerance.
            for (int block = 0; block < a->blockCount(); ++block)
                for (int r = 0; r < kEQRateCount; ++r)
                    if (std::memcmp(a->section(block, r), b->section(block, r), kEQSectionFloats * sizeof(float)))
                        return false;
            return true;
        };
        QVERIFY(sameSections());
        // Two cores that both missed the edits would also match, so this looks for a coefficient
        // of point 3 that differs from 1.
        QVERIFY(curve->core()->section(3, kEQDisplayRateIndex)[2] != 1.0f);
        // Later edits drive the chart like the early one.
        for (Rig* rig : {&late, &early}) {
            rig->p->models()[3]->setGainNotify(6.0);
            rig->p->models()[3]->emitValueChanged();
        }
        QVERIFY(sameSections());
        QCOMPARE(late.image(), early.image());
    }

    void destroyingTheNodeFreesItsWidgets()
    {
        Rig rig;
        rig.p->buildViews();
        QPointer<CurveView> curve = rig.p->curve();
        QPointer<InfoView> info = rig.p->infoView();
        // The context drops its reference first and the Rig's shared_ptr then drops its own; while
        // either remained, the node would live on. rig.p must not be used from here.
        rig.graph.ctx->removeNode(rig.node);
        rig.node.reset();
        QVERIFY(curve.isNull());
        QVERIFY(info.isNull());
        QVERIFY(rig.graph.mode->registry()->groups().empty());
    }

};

QTEST_MAIN(TestAtkEq)
#include "tst_atk_eq.moc"
