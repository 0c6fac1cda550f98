/*
 * Checks how the codec nodes' parameters turn into the byte blocks of their value groups and back.
 * A table of node makers feeds one shared round trip of default, changed, refused, short and
 * overlong blocks; the later tests look at single rules such as linked channels, decibel
 * conversion and crossover order. Each test builds a fresh graph, reaches the fields by their
 * index in the parameter table and, where the editor matters, builds the views before reading or
 * editing widgets.
 */
#include "atk/AtkNodeContext.h"
#include "atk/AtkParamNodeKinds.h"
#include "platform/ScriptedPrompt.h"
#include "support/AtkParamFixture.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"
#include "values/IntValueView.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>

using namespace atk;
using namespace atkfixture;

namespace {

// Fills the tail of blocks whose used bytes are shorter than the block, such as 3 used bytes and
// 13 zeros for a block of 16.
QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

// The cast is unchecked, so the index must name an integer field. Indexes follow the order of the
// parameter's fields, which can differ from the order of the bytes in the block.
IntValue* intOf(AtkTableParam* p, int i)
{
    return static_cast<IntValue*>(p->field(i));
}

// Unchecked like intOf(): the index must name a real-valued field.
DoubleValue* realOf(AtkTableParam* p, int i)
{
    return static_cast<DoubleValue*>(p->field(i));
}

// Little-endian bytes of 32-bit floats, 0x7fc00000 and 0x7f800000, to be placed where a block
// expects a finite factor.
const char kNaN[] = "0000c07f";
const char kInf[] = "0000807f";

} // namespace

// Lets the sample format be a column type in the test data and be fetched again by QFETCH.
Q_DECLARE_METATYPE(atk::AtkSampleFormat)

class TestAtkCodec : public QObject
{
    Q_OBJECT
private slots:
    // One row for each node variant. The other block differs from the defaults so that a load that
    // does nothing is noticed, and a needed length of -1 stands for the full length of the default
    // block.
    void blocks_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<int>("typeId");
        QTest::addColumn<int>("kindId");
        QTest::addColumn<QByteArray>("defaults");
        QTest::addColumn<QByteArray>("other");
        // A block of the right length that must be refused (empty: no such case).
        QTest::addColumn<QByteArray>("refused");
        // The bytes a block needs (the mixer reads only its own factors).
        QTest::addColumn<int>("needed");

        // A 32-bit bypass word comes first, then the factor as a little-endian float: 0000803f is
        // 1.0 and 000020c1 is -10.0.
        QTest::newRow("gain") << maker<AtkGainNode>(2) << 20 << 14 << hex("00000000 0000803f")
                              << hex("01000000 000020c1") << hex("00000000") + hex(kNaN) << -1;
        QTest::newRow("gain, infinite factor") << maker<AtkGainNode>(4) << 20 << 14 << hex("00000000 0000803f")
                                               << hex("00000000 cdcccc3d") << hex("00000000") + hex(kInf) << -1;
        QTest::newRow("adc pga") << maker<AtkAdcPgaNode>() << 32 << 26 << hex("030300") + zeros(13)
                                 << hex("0e0001") + zeros(13) << QByteArray() << -1;
        QTest::newRow("adc pga2") << maker<AtkAdcPga2Node>() << 32 << 26 << hex("030300") + zeros(13)
                                  << hex("070201") + zeros(13) << QByteArray() << -1;
        QTest::newRow("dac pga type 0") << maker<AtkDacPgaNode>(0) << 31 << 25 << hex("1b1b1b1b") + zeros(8)
                                        << hex("1e1e0000") + zeros(8) << QByteArray() << -1;
        QTest::newRow("dac pga type 1") << maker<AtkDacPgaNode>(1) << 31 << 25 << hex("01010101") + zeros(8)
                                        << hex("03030202") + zeros(8) << QByteArray() << -1;
        // The refused block is well formed for three bands, but its first word must match the band
        // count the node was made with.
        QTest::newRow("crossover 2 bands") << maker<AtkCrossOverNode>(2) << 5 << 1 << words({2, 2, 100, 0})
                                           << words({2, 4, 600, 0}) << words({3, 2, 100, 1000}) << -1;
        // Here the band count is right and the second word is at fault: 2 and 4 are taken, 3 is
        // refused.
        QTest::newRow("crossover 3 bands") << maker<AtkCrossOverNode>(3) << 5 << 1 << words({3, 2, 100, 1000})
                                           << words({3, 4, 20, 20000}) << words({3, 3, 100, 1000}) << -1;
        // After the first word come two signed 16-bit values, so ceff is -50 and 38ff is -200, and
        // then one more 32-bit word.
        QTest::newRow("howling pitch shift") << maker<AtkHowlingPitchShiftNode>() << 16 << 10
                                             << hex("00000000 ceff 0400 04000000")
                                             << hex("01000000 38ff f6ff 05000000") << QByteArray() << -1;
        // Two factors take 8 bytes, although the block has room for a third that stays zero. With
        // 8 as the needed length, the longest short block tried is 7 bytes.
        QTest::newRow("mixer 2 inputs") << maker<AtkMixerNode>(2, 2, 2) << 26 << 20
                                        << hex("0000803f 0000803f 00000000") << hex("00002041 000080bf 00000000")
                                        << hex("0000803f") + hex(kNaN) + hex("00000000") << 8;
        QTest::newRow("mixer 5 inputs") << maker<AtkMixerNode>(4, 4, 5) << 26 << 20
                                        << hex("0000803f 0000803f 0000803f 0000803f 0000803f")
                                        << hex("cdcccc3d 000020c1 0000803f 000080bf 00002041")
                                        << hex("0000803f 0000803f 0000803f 0000803f") + hex(kInf) << -1;
        QTest::newRow("split gain") << maker<AtkSplitGainNode>(2) << 29 << 23
                                    << hex("00000000 0000803f 0000803f") << hex("01000000 000080bf cdcccc3d")
                                    << hex("00000000 0000803f") + hex(kNaN) << -1;
        QTest::newRow("stereo mix") << maker<AtkSteroMixNode>(2) << 33 << 27
                                    << hex("00000000 0000803f 00000000 00000000 0000803f")
                                    << hex("01000000 00004040 000040c0 0000003f cdcccc3d")
                                    << hex("00000000 0000803f") + hex(kInf) + hex("00000000 0000803f") << -1;
        // Three sections of 16 bytes: two 16-bit integers and three floats each. In the first one
        // 6400 is 100 and 3333333f is 0.7. The refused block has its bad float in the middle
        // section, so a reader that stored sections one by one would already have changed the
        // first.
        QTest::newRow("tuning eq") << maker<AtkTunningEQNode>(2) << 27 << 21
                                   << hex("0200 6400 3333333f 000040c1 00004041"
                                          "0200 e803 3333333f 000040c1 00004041"
                                          "0200 e02e 3333333f 000040c1 00004041")
                                   << hex("0000 1400 9a99993e 00000000 00000000"
                                          "0400 204e 0000f041 000040c0 0000c040"
                                          "0700 e803 3333333f 000040c1 00004041")
                                   << hex("0200 6400 3333333f 000040c1 00004041"
                                          "0200 e803") + hex(kNaN) + hex("000040c1 00004041"
                                          "0200 e02e 3333333f 000040c1 00004041") << -1;
    }

    // Loads the blocks of a row in a fixed order, because each check relies on what the step
    // before left in the group. Blocks are compared as spaced hex so that a mismatch can be read
    // in the test output.
    void blocks()
    {
        QFETCH(Maker, make);
        QFETCH(int, typeId);
        QFETCH(int, kindId);
        QFETCH(QByteArray, defaults);
        QFETCH(QByteArray, other);
        QFETCH(QByteArray, refused);
        QFETCH(int, needed);
        if (needed < 0)
            needed = defaults.size();
        Graph g;
        const Made made = make(g.ctx.get());
        QCOMPARE(made.node->typeId(), typeId);
        QCOMPARE(made.param->kindId(), kindId);
        ValueGroup* group = made.param->valueGroup();
        QCOMPARE(group->toBytes().toHex(' '), defaults.toHex(' '));

        QVERIFY(group->fromBytes(other));
        QCOMPARE(group->toBytes().toHex(' '), other.toHex(' '));

        // Short blocks are refused, never read past, and change nothing.
        for (int n : {0, 1, needed - 1}) {
            // The short block is cut from the defaults while the group holds the other values, so
            // a partial store would show up in the next comparison. For a 20-byte block the
            // lengths tried are 0, 1 and 19.
            QVERIFY2(!group->fromBytes(defaults.left(n)), qPrintable(QString::number(n)));
            QCOMPARE(group->toBytes().toHex(' '), other.toHex(' '));
        }
        if (!refused.isEmpty()) {
            // Equal lengths make sure that the refusal comes from the content and not from the
            // length check.
            QCOMPARE(refused.size(), defaults.size());
            QVERIFY(!group->fromBytes(refused));
            QCOMPARE(group->toBytes().toHex(' '), other.toHex(' '));
        }
        // A longer block is read as far as the block goes.
        QVERIFY(group->fromBytes(defaults + hex("ffffffff")));
        // The four extra bytes must leave no trace: the group is back at its defaults and writes a
        // block of the usual length.
        QCOMPARE(group->toBytes().toHex(' '), defaults.toHex(' '));
    }

    // Reuses the rows of blocks(), of which only the maker is fetched.
    void noCodecKindIsEverBypassed_data() { blocks_data(); }
    // Sets each integer field to 1 and expects the bypassed state exactly when the first field's
    // row is a bypass check box. A kind without that row must not take another field, such as a
    // phase switch, for a bypass.
    void noCodecKindIsEverBypassed()
    {
        QFETCH(Maker, make);
        Graph g;
        const Made made = make(g.ctx.get());
        // Reads the first entry, so a parameter under test needs at least one field.
        const bool hasBypass = made.param->fields().front().row == RowKind::BypassCheck;
        for (int i = 0; i < made.param->fieldCount(); ++i)
            if (auto* v = dynamic_cast<IntValue*>(made.param->field(i)))
                v->setValue(1);
        QCOMPARE(made.param->isBypassed(), hasBypass);
    }

    // The rows run mic gain, boost, line-in gain, while the block holds mic gain, line-in gain,
    // boost. The values 7, 1 and 2 differ so that a swap would show, and give the bytes 07 02 01.
    void adcPgaBlockOrderDiffersFromTheRows()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkAdcPga2Node>();
        AtkTableParam* p = node->parameterSet();
        intOf(p, 0)->setValue(7); // mic gain
        intOf(p, 1)->setValue(1); // boost
        intOf(p, 2)->setValue(2); // line-in gain
        QCOMPARE(p->valueGroup()->toBytes(), hex("070201") + zeros(13));
        QVERIFY(p->valueGroup()->fromBytes(hex("000005") + zeros(13)));
        // The boost byte was 5; the field holds a switch, so it reads back as 1.
        QCOMPARE(intOf(p, 1)->value(), 1);
        p->buildViews();
        const QStringList column2 = gridTexts(p->editorWidget(), 2);
        // Three rows give only two range texts, because the boost row has none.
        QCOMPARE(column2, (QStringList{"range (0@-8dB~19@30dB, step:2dB)", "range (0@-8dB~19@30dB, step:2dB)"}));
    }

    // The block carries four gains but no link state, so loading it has to bring the link switches
    // in line with the gains. The front pair 0a and 0c is 10 and 12 and loses its link; the rear
    // pair 04 and 04 is equal and keeps it.
    void dacPgaBlockClearsTheLinkOfAnUnequalPair()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkDacPgaNode>(0);
        AtkTableParam* p = node->parameterSet();
        using F = AtkNodeDacPgaParam;
        // Both pairs start out linked, without which the cleared front link below would prove
        // nothing.
        QCOMPARE(intOf(p, F::FrontLink)->value(), 1);
        QCOMPARE(intOf(p, F::RearLink)->value(), 1);
        QVERIFY(p->valueGroup()->fromBytes(hex("0a0c0404") + zeros(8)));
        QCOMPARE(intOf(p, F::FrontLink)->value(), 0);
        QCOMPARE(intOf(p, F::RearLink)->value(), 1);
        QCOMPARE(intOf(p, F::FrontLeft)->value(), 10);
        QCOMPARE(intOf(p, F::FrontRight)->value(), 12);
        // The rear pair stays linked.
        intOf(p, F::RearLeft)->setValue(9);
        QCOMPARE(intOf(p, F::RearRight)->value(), 9);
        intOf(p, F::FrontLeft)->setValue(3);
        // With the link cleared, moving the left side to 3 leaves the right side at 12.
        QCOMPARE(intOf(p, F::FrontRight)->value(), 12);
    }

    // Setting a link copies the left gain to the right one. The edit listener of the right side
    // runs once, while the value is still the old 5, and only afterwards does the field hold 20. A
    // listener therefore can't take the value it sees for the final one.
    void dacPgaLinkingReportsTheEditFirst()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkDacPgaNode>(0);
        AtkTableParam* p = node->parameterSet();
        using F = AtkNodeDacPgaParam;
        // Unlinked first, since a linked pair could not be given the different gains 20 and 5.
        intOf(p, F::FrontLink)->setValue(0);
        intOf(p, F::FrontLeft)->setValue(20);
        intOf(p, F::FrontRight)->setValue(5);
        QList<int> seen;
        // Added after the gains are set up, so that the list holds only what the linking itself
        // reports.
        intOf(p, F::FrontRight)->addEditListener([&](Value* v) { seen << static_cast<IntValue*>(v)->value(); });
        intOf(p, F::FrontLink)->setValue(1);
        QCOMPARE(seen, QList<int>{5});
        QCOMPARE(intOf(p, F::FrontRight)->value(), 20);
        // Clearing a link changes nothing.
        intOf(p, F::FrontLink)->setValue(0);
        QCOMPARE(intOf(p, F::FrontRight)->value(), 20);
        QCOMPARE(seen.size(), 1);
    }

    // The constructor throws for a value type other than the two in use, here 2, and the exception
    // must reach the caller of createNode() with its text intact.
    void dacPgaRefusesAnUnknownValueType()
    {
        Graph g;
        try {
            g.ctx->createNode<AtkDacPgaNode>(2);
            QFAIL("a value type of 2 was accepted");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString(e.what()), QString("unknown valuetype in DacPgaNode"));
        }
        // A failed creation leaves nothing behind: the context lists no node and the registry
        // keeps no group that would belong to a destroyed parameter.
        QVERIFY(g.ctx->nodes().empty());
        QVERIFY(g.ctx->valueRegistry()->groups().empty());
    }

    // The block stores one signed factor, while the editor shows a phase switch and a gain in dB.
    // The size of the factor is 10^(dB/20) and its sign is the phase: -6 dB is 0.501187, and with
    // the phase reversed the float -0.501187 has the bytes ce 4d 00 bf.
    void gainFactorsAndDecibels()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkGainNode>(2);
        AtkTableParam* p = node->parameterSet();
        realOf(p, 2)->setValue(-6.0);
        intOf(p, 1)->setValue(1);
        QCOMPARE(p->valueGroup()->toBytes(), hex("00000000 ce4d00bf"));
        QVERIFY(p->valueGroup()->fromBytes(hex("00000000 0000803e"))); // 0.25
        QCOMPARE(intOf(p, 1)->value(), 0);
        // 20 * log10(0.25) is about -12.0412; the tolerance covers rounding.
        QVERIFY(std::fabs(realOf(p, 2)->value() - -12.0412) < 1e-3);
        // A factor of 0 is minus infinity dB, and written back as 0.
        QVERIFY(p->valueGroup()->fromBytes(hex("00000000 00000000")));
        // std::isinf() accepts both signs, so the sign is tested as well.
        QVERIFY(std::isinf(realOf(p, 2)->value()) && realOf(p, 2)->value() < 0);
        QCOMPARE(p->valueGroup()->toBytes(), hex("00000000 00000000"));
    }

    // Each input has a phase switch and a gain, so fields 2 and 3 belong to the second input and
    // change only bytes 4 to 7. The first factor stays at 1.0 and the unused third at 0.
    void mixerFactorsSetPhaseAndGain()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkMixerNode>(2, 2, 2);
        AtkTableParam* p = node->parameterSet();
        QVERIFY(!p->isBypassed());
        realOf(p, 3)->setValue(-6.0);
        intOf(p, 2)->setValue(1);
        QCOMPARE(p->valueGroup()->toBytes(), hex("0000803f ce4d00bf 00000000"));
        // A positive factor clears a set phase switch.
        QVERIFY(p->valueGroup()->fromBytes(hex("0000803f 0000003f 00000000")));
        QCOMPARE(intOf(p, 2)->value(), 0);
        // The loaded factor is 0.5, which is about -6.0206 dB.
        QVERIFY(std::fabs(realOf(p, 3)->value() - -6.0206) < 1e-3);
    }

    // The first word is 7, yet the field becomes 1, so the switch holds only off or on, whatever
    // non-zero word came in.
    void splitGainAnyNonZeroFirstWordIsBypass()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkSplitGainNode>(2);
        QVERIFY(node->parameterSet()->valueGroup()->fromBytes(hex("07000000 0000803f 0000803f")));
        QCOMPARE(intOf(node->parameterSet(), 0)->value(), 1);
        QVERIFY(node->parameterSet()->isBypassed());
        // No check follows: building the views from the loaded values only has to succeed.
        node->parameterSet()->buildViews();
    }

    // The split gain counts its channels from 0, the stereo mix its channels and mixes from 1.
    void labelsCarryTheirNumbers()
    {
        Graph g;
        auto split = g.ctx->createNode<AtkSplitGainNode>(2);
        auto mix = g.ctx->createNode<AtkSteroMixNode>(2);
        // The views are built first because the labels are read from column 0 of the editor's
        // grid.
        auto texts = [](AtkTableParam* p) {
            p->buildViews();
            return gridTexts(p->editorWidget(), 0);
        };
        QCOMPARE(texts(split->parameterSet()),
                 (QStringList{"bypass", "reverse phase 0", "gain 0", "reverse phase 1", "gain 1"}));
        QCOMPARE(texts(mix->parameterSet()),
                 (QStringList{"bypass", "CH1_MIX1", "CH1_MIX2", "CH2_MIX1", "CH2_MIX2"}));
    }

    // Each section has 5 fields and 16 bytes, so section 2 starts at field 10 and byte 32. Its
    // type is the first field and the 16-bit value at byte 34 the second.
    void tuningEqTakesCodesAsTheyAreAndHasOneTabPerSection()
    {
        Graph g;
        auto node = g.ctx->createNode<AtkTunningEQNode>(4);
        AtkTableParam* p = node->parameterSet();
        QCOMPARE(node->inputFormat(0), kFormatS32);
        QVERIFY(!p->isBypassed());
        QByteArray block = p->valueGroup()->toBytes();
        // Setting the low byte is enough: the type is a little-endian 16-bit number whose high
        // byte is already 0.
        block[32] = 7; // section 2 type
        QVERIFY(p->valueGroup()->fromBytes(block));
        QCOMPARE(intOf(p, 10)->value(), 7);
        // One change sends the whole block: the image is rebuilt in full.
        intOf(p, 11)->setValue(15000);
        QCOMPARE(p->valueGroup()->bytes().size(), 48);
        // 15000 is 0x3a98, stored low byte first as 98 3a.
        QCOMPARE(p->valueGroup()->bytes().mid(34, 2), hex("983a"));

        p->buildViews();
        auto* tabs = p->editorWidget()->findChild<QTabWidget*>();
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QString("section 0"));
        QCOMPARE(tabs->tabText(2), QString("section 2"));
        auto* page = qobject_cast<QGridLayout*>(tabs->widget(1)->layout());
        QVERIFY(page);
        // Combo: label and list; integer and reals: label, view and range.
        QCOMPARE(page->count(), 2 + 4 * 3);
    }

    // The middle-high point is set up front and the typed number goes into the field under edit.
    // Equal points are refused from both sides: 300 against 300, and 100 against the default
    // low-middle point of 100.
    void crossOverRefusesAPointOrderTheBandsCannotHave_data()
    {
        QTest::addColumn<bool>("editLow");
        QTest::addColumn<int>("midHigh");
        QTest::addColumn<int>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("low-middle at middle-high") << true << 300 << 300 << false;
        QTest::newRow("low-middle above middle-high") << true << 300 << 450 << false;
        QTest::newRow("low-middle below") << true << 300 << 200 << true;
        QTest::newRow("middle-high at low-middle") << false << 1000 << 100 << false;
        QTest::newRow("middle-high above") << false << 1000 << 5000 << true;
    }
    // Only an edit through the view meets the validator, so the test types into the spin box
    // instead of setting the value. With the points at 100 and 300, typing 450 for the lower one
    // brings up one warning and leaves both the value and the spin box at 100.
    void crossOverRefusesAPointOrderTheBandsCannotHave()
    {
        QFETCH(bool, editLow);
        QFETCH(int, midHigh);
        QFETCH(int, typed);
        QFETCH(bool, accepted);
        ScriptedPrompt prompt;
        Graph g;
        auto node = g.ctx->createNode<AtkCrossOverNode>(3);
        QCOMPARE(node->inputCount(), 1);
        QCOMPARE(node->outputCount(), 3);
        QCOMPARE(node->outputFormat(2), kFormatS32);
        AtkTableParam* p = node->parameterSet();
        intOf(p, 2)->setValue(midHigh);
        p->buildViews();
        // Field 1 is the low-middle point and field 2 the middle-high point.
        IntValue* edited = intOf(p, editLow ? 1 : 2);
        const int before = edited->value();
        auto* view = dynamic_cast<IntValueView*>(edited->view());
        QVERIFY(view);
        view->spinBox()->setValue(typed);
        QCOMPARE(edited->value(), accepted ? typed : before);
        // The spin box has to go back too, or it would show a number that the parameter does not
        // hold.
        QCOMPARE(view->spinBox()->value(), accepted ? typed : before);
        if (accepted) {
            QVERIFY(prompt.asks().isEmpty());
        } else {
            QCOMPARE(prompt.asks().size(), 1);
            QCOMPARE(prompt.asks().first().kind, Prompt::Kind::Warning);
            QCOMPARE(prompt.asks().first().title, QString("invalid value"));
            QCOMPARE(prompt.asks().first().text,
                     QString("low-middle crossover point should smaller than middle-high crossover point"));
        }
        // Values set by a block pass no validator.
        QVERIFY(p->valueGroup()->fromBytes(words({3, 2, 5000, 100})));
        // 5000 lies above the middle-high point of 100 in the same block, an order that typing
        // could not produce.
        QCOMPARE(intOf(p, 1)->value(), 5000);
    }

    // With two bands there is a single crossover point, hence two fields and no second point to
    // compare an edit with.
    void twoBandCrossOverHasNoValidator()
    {
        ScriptedPrompt prompt;
        Graph g;
        auto node = g.ctx->createNode<AtkCrossOverNode>(2);
        AtkTableParam* p = node->parameterSet();
        QCOMPARE(p->fieldCount(), 2);
        p->buildViews();
        auto* view = dynamic_cast<IntValueView*>(intOf(p, 1)->view());
        view->spinBox()->setValue(600);
        QCOMPARE(intOf(p, 1)->value(), 600);
        QVERIFY(prompt.asks().isEmpty());
        // The word at 12 is ignored with two bands.
        QVERIFY(p->valueGroup()->fromBytes(words({2, 2, 100, 777})));
        // The 777 is not kept: the unused word is written back as 0.
        QCOMPARE(p->valueGroup()->toBytes(), words({2, 2, 100, 0}));
    }

    // The mixer takes input width, output width and input count, so (4, 2, 3) has three 32-bit
    // inputs and a 16-bit output. A width of 3 depends on the kind: the gain stays at the default
    // format, the stereo mix uses 32 bits. The DAC row's argument is a value type, not a width.
    void widthKindsPorts_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<int>("inputs");
        QTest::addColumn<AtkSampleFormat>("in");
        QTest::addColumn<AtkSampleFormat>("out");
        QTest::newRow("gain w3 keeps the default") << maker<AtkGainNode>(3) << 1 << kFormatDefault << kFormatDefault;
        QTest::newRow("mixer (4,2,3)") << maker<AtkMixerNode>(4, 2, 3) << 3 << kFormatS32 << kFormatS16;
        QTest::newRow("mixer (2,4,2)") << maker<AtkMixerNode>(2, 4, 2) << 2 << kFormatS16 << kFormatS32;
        QTest::newRow("stereo mix w3 is 32-bit") << maker<AtkSteroMixNode>(3) << 1 << kFormatS32 << kFormatS32;
        QTest::newRow("split gain w2") << maker<AtkSplitGainNode>(2) << 1 << kFormatS16 << kFormatS16;
        QTest::newRow("dac pga") << maker<AtkDacPgaNode>(1) << 1 << kFormatS16 << kFormatS16;
    }
    void widthKindsPorts()
    {
        QFETCH(Maker, make);
        QFETCH(int, inputs);
        QFETCH(AtkSampleFormat, in);
        QFETCH(AtkSampleFormat, out);
        Graph g;
        const Made made = make(g.ctx.get());
        QCOMPARE(made.node->inputCount(), inputs);
        QCOMPARE(made.node->outputCount(), 1);
        for (int i = 0; i < inputs; ++i)
            QCOMPARE(made.node->inputFormat(i), in);
        QCOMPARE(made.node->outputFormat(0), out);
    }
};

// Several tests build widgets, which need a full GUI application object.
QTEST_MAIN(TestAtkCodec)
#include "tst_atk_codec.moc"
