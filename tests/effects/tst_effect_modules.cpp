/*
 * Checks the fixed effect modules that send on channel 6, and the number codecs of the noise
 * module. Table-driven tests build each panel in a fresh fixture, find its value group by id, and
 * compare the group's bytes and the fixture's pending writes with images typed by hand. Edits go
 * through the real widgets, so the path from widget to value to group write is covered. The module
 * table is also checked for consistency without building a panel. The codec tests call the
 * conversion functions directly, then once more through a loaded group image.
 */
#include "effects/EffectModuleDef.h"
#include "effects/FixedEffectModules.h"
#include "support/EffectPanelFixture.h"
#include "values/ComboBoxView.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"
#include "values/IntValueView.h"
#include "values/NoiseCodecs.h"
#include "widgets/Spoiler.h"

#include <QGridLayout>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <set>

using effecttest::groupWrite;
using effecttest::hex;
using effecttest::PanelFixture;

using Builder = QWidget* (*)(int, ValueRegistry*);
// Data rows travel through QVariant, so the function pointer type has to be a known metatype
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Builder)

namespace {

// A panel may hold several grids; the wanted one is recognised by a push button in cell (0, 0).
// Gives null when no grid has one.
QGridLayout* gridOf(QWidget* panel)
{
    for (QGridLayout* grid : panel->findChildren<QGridLayout*>()) {
        if (grid->itemAtPosition(0, 0) && qobject_cast<QPushButton*>(grid->itemAtPosition(0, 0)->widget()))
            return grid;
    }
    return nullptr;
}

// One user edit of the first value through its widget: the next integer, or the
// second combo item.
void editFirstValue(Value* value)
{
    if (auto* combo = qobject_cast<ComboBoxView*>(value->view())) {
        combo->comboBox()->setCurrentIndex(1);
        return;
    }
    auto* spin = qobject_cast<IntValueView*>(value->view())->spinBox();
    // The step of exactly one lets the caller predict the new image by adding one to its first
    // byte. It needs a default below the spin box's maximum, or nothing would change.
    spin->setValue(spin->value() + 1);
}

} // namespace

// Qt Test runs each private slot as a test and fills its table from the slot of the same name
// ending in _data. Three tests share modules(), so a new row there is run by all three.
class EffectModulesTest : public QObject
{
    Q_OBJECT
private slots:
    void defaultImagesAndTitles_data() { modules(); }
    void defaultImagesAndTitles();
    void editsSendOnChannelSixWhateverTheBuilderWasGiven_data() { modules(); }
    void editsSendOnChannelSixWhateverTheBuilderWasGiven();
    void resetIsTheFirstCellAndRowsStartBelowIt_data() { modules(); }
    void resetIsTheFirstCellAndRowsStartBelowIt();
    void tableIsConsistent();
    void noiseThresholdCodec_data();
    void noiseThresholdCodec();
    void noiseGainCodec_data();
    void noiseGainCodec();
    void noiseImageReadsBackThroughItsCodecs();
    void noiseCodecsRefuseShortData();

private:
    // The modules with their default images typed from the module descriptions.
    static void modules();
};

void EffectModulesTest::modules()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<int>("groupId");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QByteArray>("image");
    // Images are little-endian 32-bit words, one per row: 64000000 is 100 and d0070000 is 0x7d0,
    // or 2000. The rows column must therefore equal the image size divided by four.
    QTest::newRow("Reverberation") << Builder(buildReverberationPanel) << 0x1001 << "Reverberation" << 16
                                   << hex("64000000 50000000 46000000 d0070000 3c000000 b4000000 64000000 64000000"
                                          "00000000 64000000 46000000 983a0000 f4010000 0a000000 50460000 50460000");
    QTest::newRow("Tone Settings") << Builder(buildToneSettingsPanel) << 0x1002 << "Tone Settings" << 1
                                   << hex("64000000");
    QTest::newRow("Tone & Voice Settings") << Builder(buildToneVoicePanel) << 0x1003 << "Tone & Voice Settings" << 3
                                           << hex("00000000 64000000 64000000");
    QTest::newRow("Echo") << Builder(buildEchoPanel) << 0x1004 << "Echo" << 4
                          << hex("2b000000 2c000000 01000000 01000000");
    // The last two words go through codecs: a098feff is -92000, shown as -92, and 00000040 is
    // 2^30, shown as 1.0.
    QTest::newRow("Noise") << Builder(buildNoisePanel) << 0x1005 << "Noise" << 4
                           << hex("0f000000 2e000000 a098feff 00000040");
    QTest::newRow("High") << Builder(buildHighPanel) << 0x1006 << "High" << 3 << hex("08070000 00000000 20d1ffff");
    QTest::newRow("Low") << Builder(buildLowPanel) << 0x1007 << "Low" << 3 << hex("58020000 00000000 20d1ffff");
    QTest::newRow("MC Filter") << Builder(buildMcFilterPanel) << 0x1008 << "MC Filter" << 3
                               << hex("20030000 a00f0000 64000000");
    QTest::newRow("Gain") << Builder(buildMicGainPanel) << 0x100B << "Gain" << 1 << hex("00000000");
}

void EffectModulesTest::defaultImagesAndTitles()
{
    QFETCH(Builder, builder);
    QFETCH(int, groupId);
    QFETCH(QString, title);
    QFETCH(int, rows);
    QFETCH(QByteArray, image);
    PanelFixture f;
    QWidget* panel = f.keep(builder(6, f.registry()));
    QVERIFY(qobject_cast<Spoiler*>(panel));
    QCOMPARE(panel->findChild<QToolButton*>()->text(), title);
    ValueGroup* group = f.registry()->findGroup(groupId);
    QVERIFY(group);
    // One value per row; a row without a value, or a value without a row, would shift every later
    // word of the image.
    QCOMPARE(int(group->values().size()), rows);
    QCOMPARE(group->toBytes().toHex(), image.toHex());
    QVERIFY(!group->hasExtraCodec());
    // Building sends nothing.
    QCOMPARE(f.pending(), QStringList());
}

void EffectModulesTest::editsSendOnChannelSixWhateverTheBuilderWasGiven()
{
    QFETCH(Builder, builder);
    QFETCH(int, groupId);
    QFETCH(QByteArray, image);
    PanelFixture f;
    // The builder gets 5 on purpose, while the write below is expected on 6: the channel comes
    // from the module, not from the argument.
    QWidget* panel = f.keep(builder(5, f.registry()));
    ValueGroup* group = f.registry()->findGroup(groupId);
    editFirstValue(group->values().front());
    QByteArray edited = image;
    // Byte 0 is the low byte of the first word, so Reverberation goes from 0x64 to 0x65. No
    // default here has 0xff in that byte, so there is no carry. For a combo it also requires the
    // second item's code to be the default plus one.
    edited[0] = char(edited[0] + 1);
    QCOMPARE(f.pending(), QStringList{groupWrite(6, groupId, edited)});

    // Reset goes out on channel 6 too (coalesced with the pending write of the group).
    QPushButton* reset = qobject_cast<QPushButton*>(gridOf(panel)->itemAtPosition(0, 0)->widget());
    reset->click();
    QCOMPARE(f.pending(), QStringList{groupWrite(6, groupId, image)});
}

void EffectModulesTest::resetIsTheFirstCellAndRowsStartBelowIt()
{
    QFETCH(Builder, builder);
    QFETCH(int, groupId);
    QFETCH(int, rows);
    PanelFixture f;
    QWidget* panel = f.keep(builder(6, f.registry()));
    QGridLayout* grid = gridOf(panel);
    QVERIFY(grid);
    QCOMPARE(qobject_cast<QPushButton*>(grid->itemAtPosition(0, 0)->widget())->text(), QStringLiteral("reset"));
    // The extra row is the one holding the reset button.
    QCOMPARE(grid->rowCount(), rows + 1);
    Value* first = f.registry()->findGroup(groupId)->values().front();
    QCOMPARE(grid->itemAtPosition(1, 1)->widget(), first->view()->widget());
}

void EffectModulesTest::tableIsConsistent()
{
    std::set<int> ids;
    for (const EffectModuleDef& module : fixedEffectModules()) {
        const QString where = QStringLiteral("group 0x%1").arg(module.groupId, 0, 16);
        // insert() reports false for an id already in the set, which is how a duplicate group is
        // caught.
        QVERIFY2(ids.insert(module.groupId).second, qPrintable(where + " listed twice"));
        QCOMPARE(module.channel, 6);
        QVERIFY(module.resetButton);
        // Compares addresses: the lookup has to return the table's own entry, not an equal copy.
        QCOMPARE(fixedEffectModule(module.groupId), &module);
        for (const EffectRowDef& row : module.rows) {
            const QString at = where + " " + row.caption;
            QCOMPARE(row.bytes, 4);
            if (row.kind == EffectRowDef::Combo) {
                bool known = false;
                for (const auto& item : row.items)
                    known = known || item.second == int(row.defaultValue);
                QVERIFY2(known, qPrintable(at + ": default is no item's code"));
            } else {
                QVERIFY2(row.minimum <= row.defaultValue && row.defaultValue <= row.maximum,
                         qPrintable(at + ": default outside the range"));
            }
        }
    }
    // Comparing whole sets catches a missing module as well as an added one, so a new module needs
    // its id here.
    QCOMPARE(ids, (std::set<int>{0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007, 0x1008, 0x100B}));
    QCOMPARE(fixedEffectModule(0x100A), nullptr);
}

void EffectModulesTest::noiseThresholdCodec_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("value");
    // -92500 / 1000 is -92.5, which becomes -92; rounding down would give -93.
    QTest::newRow("-92500 truncates toward zero") << hex("ac96feff") << -92;
    QTest::newRow("-92000") << hex("a098feff") << -92;
    QTest::newRow("-999 is 0") << hex("19fcffff") << 0;
    QTest::newRow("1999 is 1") << hex("cf070000") << 1;
}

void EffectModulesTest::noiseThresholdCodec()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, value);
    // A starting value that no row expects, so a codec that leaves the output unset fails.
    int out = 12345;
    // The codec returns the number of bytes it consumed, four for one word.
    QCOMPARE(noiseThresholdFromMdb(stored.constData(), stored.size(), 0, out), 4);
    QCOMPARE(out, value);
    QByteArray written;
    noiseThresholdToMdb(written, -92);
    QCOMPARE(written.toHex(), hex("a098feff").toHex());
}

void EffectModulesTest::noiseGainCodec_data()
{
    QTest::addColumn<double>("gain");
    QTest::addColumn<QByteArray>("stored");
    // Gains are stored as the value times 2^30, so 1.0 gives 0x40000000.
    QTest::newRow("1.0") << 1.0 << hex("00000040");
    QTest::newRow("0.5") << 0.5 << hex("00000020");
    // 0.33 x 2^30 = 354334801.92: nearest is 354334802 (0x151eb852), not the truncated one.
    QTest::newRow("0.33 rounds up") << 0.33 << hex("52b81e15");
    // Scaled, this is exactly 0.5 and must become 1; rounding halves to even would give 0.
    QTest::newRow("half away from zero") << (0.5 / 1073741824.0) << hex("01000000");
    QTest::newRow("negative half away from zero") << (-0.5 / 1073741824.0) << hex("ffffffff");
    QTest::newRow("NaN") << qQNaN() << hex("00000000");
    // 4.0 x 2^30 is 2^32, too large for a signed word, so the largest one is stored instead of a
    // wrapped value.
    QTest::newRow("saturates") << 4.0 << hex("ffffff7f");
}

void EffectModulesTest::noiseGainCodec()
{
    QFETCH(double, gain);
    QFETCH(QByteArray, stored);
    // The leading byte shows that the codec appends to the buffer and keeps what is already there.
    QByteArray written("x");
    noiseGainToQ30(written, gain);
    QCOMPARE(written.toHex(), (QByteArray("x") + stored).toHex());
}

void EffectModulesTest::noiseImageReadsBackThroughItsCodecs()
{
    PanelFixture f;
    f.keep(buildNoisePanel(6, f.registry()));
    ValueGroup* group = f.registry()->findGroup(0x1005);
    // The third word is -92500, not a whole number of thousands. It reads as -92 and is written
    // back below as -92000, so this module does not preserve such an image byte for byte.
    QVERIFY(group->fromBytes(hex("10000000 20000000 ac96feff 00000020")));
    const auto values = group->values();
    QCOMPARE(static_cast<IntValue*>(values[0])->value(), 16);
    QCOMPARE(static_cast<IntValue*>(values[1])->value(), 32);
    QCOMPARE(static_cast<IntValue*>(values[2])->value(), -92);
    QCOMPARE(static_cast<DoubleValue*>(values[3])->value(), 0.5);
    QCOMPARE(group->toBytes().toHex(), hex("10000000 20000000 a098feff 00000020").toHex());
}

void EffectModulesTest::noiseCodecsRefuseShortData()
{
    const QByteArray three = hex("000000");
    int i = 7;
    double d = 7.0;
    QCOMPARE(noiseThresholdFromMdb(three.constData(), three.size(), 0, i), 0);
    QCOMPARE(noiseGainFromQ30(three.constData(), three.size(), 0, d), 0);
    const QByteArray four = hex("00000020");
    // Offset 1 leaves three of the four bytes, one too few. A negative offset is refused in the
    // same way.
    QCOMPARE(noiseGainFromQ30(four.constData(), four.size(), 1, d), 0);
    QCOMPARE(noiseGainFromQ30(four.constData(), four.size(), -1, d), 0);
    // A refusal returns 0 and leaves the output as it was, so a caller keeps its previous value.
    QCOMPARE(i, 7);
    QCOMPARE(d, 7.0);
}

QTEST_MAIN(EffectModulesTest)
#include "tst_effect_modules.moc"
