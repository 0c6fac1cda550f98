#include "effects/EffectModuleDef.h"
#include "effects/EqChannelModules.h"
#include "support/EffectPanelFixture.h"
#include "values/CheckBoxValueView.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"
#include "values/IntValueView.h"
#include "values/ValueRegistry.h"
#include "widgets/Spoiler.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <set>

using effecttest::groupWrite;
using effecttest::words;
using effecttest::hex;
using effecttest::PanelFixture;

using Builder = QWidget* (*)(int, ValueRegistry*);
Q_DECLARE_METATYPE(Builder)

namespace {

QByteArray voiceChangerDefault(int tab = 0)
{
    QByteArray out = words({0, tab});
    for (int k = 0; k < 10; ++k)
        out += words({2, 56, 90});
    return out;
}

IntValue* intValue(ValueGroup* g, int i)
{
    return dynamic_cast<IntValue*>(g->values()[size_t(i)]);
}

QString titleOf(QWidget* panel)
{
    auto* header = panel->findChild<QToolButton*>(QStringLiteral("headerButton"));
    return header ? header->text() : QString();
}

} // namespace

class EffectPanelsTest : public QObject
{
    Q_OBJECT
private slots:
    void tableIsConsistent();
    void defaultImages_data();
    void defaultImages();
    void frequencyShiftReadsItsLayout();
    void frequencyShiftRefusesShortImages();
    void noiseGateCodecsRoundAndReadBack();
    void unEditedNoiseGateResavesByteForByte();
    void voiceChangerCarriesTheOpenTab();
    void voiceChangerRefusesOtherLengths_data();
    void voiceChangerRefusesOtherLengths();
    void voiceChangerIndexOpensItsTab();
    void voiceChangerBypassSendsTheWholeBlock();
    void gainPanelFollowsTheFlags_data();
    void gainPanelFollowsTheFlags();
    void bothVirtualBassBlocksSendTheirOwnGroup();
};

void EffectPanelsTest::tableIsConsistent()
{
    std::set<int> ids;
    for (const EffectModuleDef& m : eqChannelModules()) {
        QVERIFY2(ids.insert(m.groupId).second, qPrintable(QString::number(m.groupId, 16)));
        QCOMPARE(m.channel, 5);
        QVERIFY(!m.resetButton);
        for (const EffectRowDef& r : m.rows) {
            if (r.kind == EffectRowDef::Combo) {
                bool found = false;
                for (const auto& item : r.items)
                    found = found || item.second == int(r.defaultValue);
                QVERIFY(found);
            } else {
                QVERIFY2(r.defaultValue >= r.minimum && r.defaultValue <= r.maximum, r.caption);
            }
        }
    }
    QCOMPARE(ids, (std::set<int>{0x2201, 0x2202, 0x2203, 0x2204, 0x2205, 0x2206}));
}

void EffectPanelsTest::defaultImages_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<int>("groupId");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("image");
    QTest::newRow("VirtualBass 0x2201") << Builder(buildVirtualBassPanel) << 0x2201 << QString("VirtualBass")
                                        << words({0, 56, 1, 100});
    QTest::newRow("VirtualBass 0x2203") << Builder(buildVirtualBassGainPanel) << 0x2203 << QString("VirtualBass")
                                        << hex("00000000") + words({10, 1, 100});
    QTest::newRow("Gain") << Builder(buildGainPanel) << 0x2202 << QString("Gain") << words({1, 1, 1});
    // -90.3 dB in millidecibels.
    QTest::newRow("NoiseGate") << Builder(buildNoiseGatePanel) << 0x2204 << QString("NoiseGate")
                               << words({0, 300, 5, -90300, 0});
    QTest::newRow("FrequencyShift") << Builder(buildFrequencyShiftPanel) << 0x2205 << QString("FrequencyShift")
                                    << hex("00000000 ceff 0400 04000000");
    QTest::newRow("HowlingSuppress") << Builder(buildHowlingSuppressPanel) << 0x2206 << QString("HowlingSuppress")
                                     << hex("00000000 00000040 0000a0c1 0a000000 0000c841");
    QTest::newRow("VoiceChanger") << Builder(buildVoiceChangerPanel) << 0x2207 << QString("VoiceChanger")
                                  << voiceChangerDefault();
}

void EffectPanelsTest::defaultImages()
{
    QFETCH(Builder, builder);
    QFETCH(int, groupId);
    QFETCH(QString, title);
    QFETCH(QByteArray, image);
    PanelFixture f;
    QWidget* panel = f.keep(builder(6, f.registry()));
    QVERIFY(panel);
    QCOMPARE(titleOf(panel), title);
    ValueGroup* group = f.registry()->findGroup(groupId);
    QVERIFY(group);
    QCOMPARE(group->toBytes().toHex(' '), image.toHex(' '));
    // No reset button in this family.
    for (QPushButton* b : panel->findChildren<QPushButton*>())
        QVERIFY(b->text() != QStringLiteral("reset"));
    QVERIFY(f.pending().isEmpty());
}

void EffectPanelsTest::frequencyShiftReadsItsLayout()
{
    PanelFixture f;
    f.keep(buildFrequencyShiftPanel(5, f.registry()));
    ValueGroup* g = f.registry()->findGroup(0x2205);
    QVERIFY(g->fromBytes(hex("01000000 38ff faff 07000000")));
    QCOMPARE(intValue(g, 0)->value(), 1);
    QCOMPARE(intValue(g, 1)->value(), -200);
    QCOMPARE(intValue(g, 2)->value(), -6);
    QCOMPARE(intValue(g, 3)->value(), 1);
    QCOMPARE(intValue(g, 4)->value(), 1);
    // Bit 1 means nothing: written back as 5.
    QCOMPARE(g->toBytes(), hex("01000000 38ff faff 05000000"));
    QVERIFY(g->fromBytes(hex("01000000 38ff faff 02000000 ffff")));
    QCOMPARE(intValue(g, 3)->value(), 0);
    QCOMPARE(intValue(g, 4)->value(), 0);
}

void EffectPanelsTest::frequencyShiftRefusesShortImages()
{
    PanelFixture f;
    f.keep(buildFrequencyShiftPanel(5, f.registry()));
    ValueGroup* g = f.registry()->findGroup(0x2205);
    const QByteArray before = g->toBytes();
    QVERIFY(!g->fromBytes(hex("01000000 38ff faff 070000")));
    QCOMPARE(g->toBytes(), before);
}

void EffectPanelsTest::noiseGateCodecsRoundAndReadBack()
{
    PanelFixture f;
    f.keep(buildNoiseGatePanel(5, f.registry()));
    ValueGroup* g = f.registry()->findGroup(0x2204);
    auto* threshold = dynamic_cast<DoubleValue*>(g->values()[3]);
    auto* gain = dynamic_cast<DoubleValue*>(g->values()[4]);
    QVERIFY(threshold && gain);
    gain->setValue(0.5);
    QCOMPARE(g->toBytes().mid(16, 4), hex("00000020"));
    QVERIFY(g->fromBytes(words({0, 300, 5, -45678, 0x20000000})));
    QCOMPARE(threshold->value(), -45.678);
    QCOMPARE(gain->value(), 0.5);
    // Nearest, not truncated: -45.6789 dB is -45679 mdB.
    threshold->setValue(-45.6789);
    QCOMPARE(g->toBytes().mid(12, 4), words({-45679}));
    QVERIFY(!f.pending().isEmpty());
    QCOMPARE(f.pending().last(), groupWrite(5, 0x2204, g->toBytes()));
}

void EffectPanelsTest::unEditedNoiseGateResavesByteForByte()
{
    PanelFixture f;
    f.keep(buildNoiseGatePanel(5, f.registry()));
    ValueGroup* g = f.registry()->findGroup(0x2204);
    // Values whose quotients are not exact in binary.
    const QByteArray image = words({1, 20, 30, -12345, 123456789});
    QVERIFY(g->fromBytes(image));
    QCOMPARE(g->toBytes(), image);
    const QByteArray other = words({0, 1, 1, -90299, 1});
    QVERIFY(g->fromBytes(other));
    QCOMPARE(g->toBytes(), other);
}

void EffectPanelsTest::voiceChangerCarriesTheOpenTab()
{
    PanelFixture f;
    QWidget* panel = f.keep(buildVoiceChangerPanel(5, f.registry()));
    ValueGroup* g = f.registry()->findGroup(0x2207);
    auto* tabs = panel->findChild<QTabWidget*>();
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 10);
    QCOMPARE(tabs->tabText(3), QStringLiteral("Configuration 4"));
    tabs->setCurrentIndex(3);
    QVERIFY(f.pending().isEmpty()); // switching tabs sends nothing
    intValue(g, 2)->setValue(60);   // "shiftv" of configuration 1
    QByteArray expected = voiceChangerDefault(3);
    expected.replace(12, 4, words({60}));
    QCOMPARE(f.pending().last(), groupWrite(5, 0x2207, expected));
}

void EffectPanelsTest::voiceChangerRefusesOtherLengths_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("127") << 127;
    QTest::newRow("129") << 129;
}

void EffectPanelsTest::voiceChangerRefusesOtherLengths()
{
    QFETCH(int, length);
    PanelFixture f;
    QWidget* panel = f.keep(buildVoiceChangerPanel(5, f.registry()));
    ValueGroup* g = f.registry()->findGroup(0x2207);
    auto* tabs = panel->findChild<QTabWidget*>();
    QByteArray image = words({1, 5});
    for (int k = 0; k < 10; ++k)
        image += words({3, 100, 100});
    image = image.left(qMin(length, 128)) + QByteArray(qMax(0, length - 128), '\0');
    QVERIFY(!g->fromBytes(image));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(g->toBytes(), voiceChangerDefault());
}

void EffectPanelsTest::voiceChangerIndexOpensItsTab()
{
    PanelFixture f;
    QWidget* panel = f.keep(buildVoiceChangerPanel(5, f.registry()));
    ValueGroup* g = f.registry()->findGroup(0x2207);
    auto* tabs = panel->findChild<QTabWidget*>();
    QByteArray image = voiceChangerDefault(7);
    image.replace(8 + 12 * 9, 12, words({8, 250, 40}));
    QVERIFY(g->fromBytes(image));
    QCOMPARE(tabs->currentIndex(), 7);
    QCOMPARE(intValue(g, 28)->value(), 8);
    QCOMPARE(intValue(g, 30)->value(), 40);
    QCOMPARE(g->toBytes(), image);
    // An index outside the tabs leaves the open one.
    QVERIFY(g->fromBytes(voiceChangerDefault(12)));
    QCOMPARE(tabs->currentIndex(), 7);
}

void EffectPanelsTest::voiceChangerBypassSendsTheWholeBlock()
{
    PanelFixture f;
    QWidget* panel = f.keep(buildVoiceChangerPanel(6, f.registry()));
    ValueGroup* g = f.registry()->findGroup(0x2207);
    auto* box = qobject_cast<QCheckBox*>(g->values()[0]->view()->widget());
    QVERIFY(box);
    QVERIFY(panel->isAncestorOf(box));
    box->setChecked(true);
    QByteArray expected = voiceChangerDefault();
    expected.replace(0, 4, words({1}));
    QCOMPARE(expected.size(), 128);
    QCOMPARE(f.pending().last(), groupWrite(5, 0x2207, expected));
}

void EffectPanelsTest::gainPanelFollowsTheFlags_data()
{
    QTest::addColumn<bool>("zq32n");
    QTest::addColumn<bool>("micEffect");
    QTest::addColumn<int>("dacMaximum");
    QTest::addColumn<QString>("hint");
    QTest::newRow("plain") << false << false << 15 << QString();
    QTest::newRow("ZQ32N") << true << false << 3 << QString();
    QTest::newRow("mic effect") << false << true << 15 << QString("(6dB only valid for single ended mic)");
}

void EffectPanelsTest::gainPanelFollowsTheFlags()
{
    QFETCH(bool, zq32n);
    QFETCH(bool, micEffect);
    QFETCH(int, dacMaximum);
    QFETCH(QString, hint);
    PanelFixture f;
    f.model.m_sdkIsZq32n = zq32n;
    f.model.m_micEffectVersion = micEffect;
    QWidget* panel = f.keep(buildGainPanel(5, f.registry()));
    ValueGroup* g = f.registry()->findGroup(0x2202);
    auto* dac = dynamic_cast<IntValueView*>(g->values()[2]->view());
    QVERIFY(dac);
    QCOMPARE(dac->spinBox()->maximum(), dacMaximum);
    QStringList labels;
    for (QLabel* l : panel->findChildren<QLabel*>())
        labels << l->text();
    QVERIFY(labels.contains(QStringLiteral("range (0~%1)").arg(dacMaximum)));
    QCOMPARE(labels.contains(QStringLiteral("(6dB only valid for single ended mic)")), !hint.isEmpty());
}

void EffectPanelsTest::bothVirtualBassBlocksSendTheirOwnGroup()
{
    PanelFixture f;
    f.keep(buildVirtualBassPanel(5, f.registry()));
    f.keep(buildVirtualBassGainPanel(5, f.registry()));
    ValueGroup* first = f.registry()->findGroup(0x2201);
    ValueGroup* second = f.registry()->findGroup(0x2203);
    intValue(first, 1)->setValue(57);
    QCOMPARE(f.pending().last(), groupWrite(5, 0x2201, words({0, 57, 1, 100})));
    intValue(second, 1)->setValue(11);
    QCOMPARE(f.pending().last(), groupWrite(5, 0x2203, hex("00000000") + words({11, 1, 100})));
}

QTEST_MAIN(EffectPanelsTest)
#include "tst_effect_panels.moc"
