/*
 * Checks the panels of the EQ channel's modules, whose group writes go out on channel 5, and the
 * making of panels later than their values. Each test builds into a fresh fixture, reaches values
 * through the registry's group, and compares group images and pending writes. Panels are either
 * built whole by a builder or created as values first and given widgets when their page is shown;
 * one test runs the same steps both ways and requires equal results. The voice changer gets most
 * attention, because its image also carries the open tab and its tab pages are made on demand.
 */
#include "effects/EffectModuleDef.h"
#include "effects/EffectPanelRegistry.h"
#include "effects/EqChannelModules.h"
#include "support/EffectPanelFixture.h"
#include "values/CheckBoxValueView.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"
#include "values/IntValueView.h"
#include "values/ValueRegistry.h"
#include "widgets/LazyTabWidget.h"
#include "widgets/Spoiler.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <set>

using effecttest::groupWrite;
using effecttest::words;
using effecttest::hex;
using effecttest::PanelFixture;

using Builder = QWidget* (*)(int, ValueRegistry*);
// Needed for the builder column of the default image table, as its cells are stored in QVariant.
Q_DECLARE_METATYPE(Builder)

namespace {

// 32 words, 128 bytes: the bypass, the tab index, then ten configurations of three words. The tab
// is not range-checked, so tests can also make images with an index such as 12 or -1.
QByteArray voiceChangerDefault(int tab = 0)
{
    QByteArray out = words({0, tab});
    for (int k = 0; k < 10; ++k)
        out += words({2, 56, 90});
    return out;
}

// The index is the position in the group, not a word of the image. Gives null when the value there
// is no IntValue; an index outside the group is not caught.
IntValue* intValue(ValueGroup* g, int i)
{
    return dynamic_cast<IntValue*>(g->values()[size_t(i)]);
}

QString titleOf(QWidget* panel)
{
    // A panel without the header gives an empty title, so the comparison in the test fails instead
    // of dereferencing null.
    auto* header = panel->findChild<QToolButton*>(QStringLiteral("headerButton"));
    return header ? header->text() : QString();
}

// What a value's widget shows: the spin box's text, the combo's item, the check; "-"
// without a widget.
QString shownBy(Value* value)
{
    // A value has no view until its panel, or its tab page, is made.
    QWidget* w = value->view() ? value->view()->widget() : nullptr;
    if (!w)
        return QStringLiteral("-");
    // The view's widget may be the editor itself or a container around it, so each kind is tried
    // both ways. The abstract base covers integer and real spin boxes alike.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w) ? qobject_cast<QAbstractSpinBox*>(w)
                                                         : w->findChild<QAbstractSpinBox*>())
        return spin->text();
    if (auto* combo = qobject_cast<QComboBox*>(w) ? qobject_cast<QComboBox*>(w) : w->findChild<QComboBox*>())
        return combo->currentText();
    if (auto* check = qobject_cast<QCheckBox*>(w) ? qobject_cast<QCheckBox*>(w) : w->findChild<QCheckBox*>())
        return check->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    // A widget of no known kind gets its own mark, to tell it from a value that has no widget at
    // all.
    return QStringLiteral("?");
}

QStringList shownByAll(ValueGroup* group)
{
    QStringList out;
    for (Value* v : group->values())
        out << shownBy(v);
    return out;
}

// The user's edit through the value's widget.
void editThroughWidget(Value* value, double to)
{
    // Needs a value that already has a view; runSteps checks that before calling.
    QWidget* w = value->view()->widget();
    // What the number means depends on the editor: the value for a spin box, cut to an integer for
    // QSpinBox; the item index for a combo box; any nonzero number checks a check box.
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(w) ? qobject_cast<QDoubleSpinBox*>(w) : w->findChild<QDoubleSpinBox*>())
        spin->setValue(to);
    else if (auto* ispin = qobject_cast<QSpinBox*>(w) ? qobject_cast<QSpinBox*>(w) : w->findChild<QSpinBox*>())
        ispin->setValue(int(to));
    else if (auto* combo = qobject_cast<QComboBox*>(w) ? qobject_cast<QComboBox*>(w) : w->findChild<QComboBox*>())
        combo->setCurrentIndex(int(to));
    else if (auto* check = qobject_cast<QCheckBox*>(w) ? qobject_cast<QCheckBox*>(w) : w->findChild<QCheckBox*>())
        check->setChecked(to != 0);
}

// Sets the value itself, so it works without a widget. Other kinds of value are left unchanged
// without notice, which is why the caller checks that the image really changed.
void setNumber(Value* value, double to)
{
    if (auto* i = dynamic_cast<IntValue*>(value))
        i->setValue(int(to));
    else if (auto* d = dynamic_cast<DoubleValue*>(value))
        d->setValue(to);
}

// The texts a panel shows (labels, box titles, tabs, spin box ranges), top to bottom.
QStringList textsOf(QWidget* panel)
{
    QStringList out;
    // The order is that of the object tree, so two equal lists also mean that the panels were put
    // together in the same order.
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(w))
            out << label->text();
        else if (auto* box = qobject_cast<QGroupBox*>(w))
            out << QStringLiteral("box ") + box->title();
        else if (auto* tabs = qobject_cast<QTabWidget*>(w))
            out << QStringLiteral("tabs %1 at %2").arg(tabs->count()).arg(tabs->currentIndex());
        else if (auto* spin = qobject_cast<QSpinBox*>(w))
            out << QStringLiteral("spin %1..%2").arg(spin->minimum()).arg(spin->maximum());
        else if (auto* real = qobject_cast<QDoubleSpinBox*>(w))
            out << QStringLiteral("real %1..%2").arg(real->minimum()).arg(real->maximum());
    }
    return out;
}

// A mode's panels put on a page, as when the mode is first shown: made now if they
// waited for it. The fixture keeps the page.
QWidget* showPage(PanelFixture& f)
{
    auto* page = new QWidget;
    // Asking for the layout is what brings the waiting panels into being, and setting it on the
    // page makes their widgets children of the page.
    page->setLayout(f.registry()->panelLayout());
    return f.keep(page);
}

} // namespace

// Tests share no fixture, but registerEffectPanels() runs again in several of them and for each
// data row, so it has to bear repeated calls in one process.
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
    void lateModuleMatchesOneBuiltWhole_data();
    void lateModuleMatchesOneBuiltWhole();
    void voiceChangerTabOutlivesItsWidget();
    void voiceChangerMakesAConfigurationWhenFirstShown();
};

void EffectPanelsTest::tableIsConsistent()
{
    std::set<int> ids;
    for (const EffectModuleDef& m : eqChannelModules()) {
        QVERIFY2(ids.insert(m.groupId).second, qPrintable(QString::number(m.groupId, 16)));
        // Unlike the fixed effect modules, this family uses channel 5 and has no reset button.
        QCOMPARE(m.channel, 5);
        QVERIFY(!m.resetButton);
        for (const EffectRowDef& r : m.rows) {
            if (r.kind == EffectRowDef::Combo) {
                bool found = false;
                for (const auto& item : r.items)
                    found = found || item.second == int(r.defaultValue);
                // The default of a combo row must be one of the item codes, not an item index.
                QVERIFY(found);
            } else {
                QVERIFY2(r.defaultValue >= r.minimum && r.defaultValue <= r.maximum, r.caption);
            }
        }
    }
    // 0x2207 is not in the table, although its panel is tested below: the voice changer has a
    // builder but no table entry.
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
    // Twelve bytes rather than equal words: one 32-bit word, two signed 16-bit numbers (ceff is
    // -50, 0400 is 4) and a 32-bit word of flags.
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
    // Compared as spaced hex, so that a failure shows which byte differs.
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
    // 38ff is 0xff38, or -200, and faff is -6, so the 16-bit fields must be sign-extended. The
    // last word, 7, sets bits 0, 1 and 2; two of them feed the last two values.
    QVERIFY(g->fromBytes(hex("01000000 38ff faff 07000000")));
    QCOMPARE(intValue(g, 0)->value(), 1);
    QCOMPARE(intValue(g, 1)->value(), -200);
    QCOMPARE(intValue(g, 2)->value(), -6);
    QCOMPARE(intValue(g, 3)->value(), 1);
    QCOMPARE(intValue(g, 4)->value(), 1);
    // Bit 1 means nothing: written back as 5.
    QCOMPARE(g->toBytes(), hex("01000000 38ff faff 05000000"));
    // Two bytes more than the layout needs are accepted. With only bit 1 set, both flag values
    // read as 0.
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
    // Eleven bytes, one short. The leading fields differ from the defaults, so the unchanged image
    // below shows that nothing was taken before the refusal.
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
    // Word 4 starts at byte 16; 0.5 x 2^30 is 0x20000000.
    QCOMPARE(g->toBytes().mid(16, 4), hex("00000020"));
    QVERIFY(g->fromBytes(words({0, 300, 5, -45678, 0x20000000})));
    QCOMPARE(threshold->value(), -45.678);
    QCOMPARE(gain->value(), 0.5);
    // Nearest, not truncated: -45.6789 dB is -45679 mdB.
    threshold->setValue(-45.6789);
    // Scaling gives -45678.9; cutting it off would store -45678.
    QCOMPARE(g->toBytes().mid(12, 4), words({-45679}));
    QVERIFY(!f.pending().isEmpty());
    // Several edits came before, so only the last write is compared; it has to carry the group's
    // current image.
    QCOMPARE(f.pending().last(), groupWrite(5, 0x2204, g->toBytes()));
}

void EffectPanelsTest::unEditedNoiseGateResavesByteForByte()
{
    PanelFixture f;
    f.keep(buildNoiseGatePanel(5, f.registry()));
    ValueGroup* g = f.registry()->findGroup(0x2204);
    // Values whose quotients are not exact in binary.
    const QByteArray image = words({1, 20, 30, -12345, 123456789});
    // -12345 is held as -12.345, which a double only approximates. Multiplying back may land just
    // beside the integer, so the write has to round to nearest to restore the word.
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
    // The tab index is a word of the image but no value of the group, so from index 1 on value i
    // sits in word i + 1: value 2 is word 3, at byte 12. The write also carries the tab chosen
    // before.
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
    // Apart from its length the image is good and differs from the defaults in each word, so a
    // partly applied load would show in the tab or in the bytes.
    QByteArray image = words({1, 5});
    for (int k = 0; k < 10; ++k)
        image += words({3, 100, 100});
    // Cuts to 127 bytes in one case and adds a single zero byte to the full 128 in the other.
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
    // Configuration 10 follows the two leading words and nine blocks of twelve bytes, so it starts
    // at 8 + 108 = 116. Its values are 28 to 30, since 1 + 3 x 9 is 28.
    image.replace(8 + 12 * 9, 12, words({8, 250, 40}));
    QVERIFY(g->fromBytes(image));
    QCOMPARE(tabs->currentIndex(), 7);
    QCOMPARE(intValue(g, 28)->value(), 8);
    QCOMPARE(intValue(g, 30)->value(), 40);
    // Equality here also covers word 1, which must read 7 again after the load moved the tabs.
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
    // For this value the view's widget is the check box itself, not a container around it.
    QVERIFY(box);
    QVERIFY(panel->isAncestorOf(box));
    box->setChecked(true);
    QByteArray expected = voiceChangerDefault();
    expected.replace(0, 4, words({1}));
    QCOMPARE(expected.size(), 128);
    // One changed flag sends all 128 bytes, and on channel 5 although the builder was given 6.
    QCOMPARE(f.pending().last(), groupWrite(5, 0x2207, expected));
}

void EffectPanelsTest::gainPanelFollowsTheFlags_data()
{
    QTest::addColumn<bool>("zq32n");
    QTest::addColumn<bool>("micEffect");
    QTest::addColumn<bool>("late"); // made with its page, the flags turned over in between
    QTest::addColumn<int>("dacMaximum");
    QTest::addColumn<QString>("hint");
    // Runs each of the three flag settings with the panel built at once and with the panel made
    // later, six rows in all.
    for (bool late : {false, true}) {
        const char* suffix = late ? ", panel made late" : "";
        QTest::addRow("plain%s", suffix) << false << false << late << 15 << QString();
        QTest::addRow("ZQ32N%s", suffix) << true << false << late << 3 << QString();
        QTest::addRow("mic effect%s", suffix) << false << true << late << 15
                                              << QString("(6dB only valid for single ended mic)");
    }
}

// The flags of the configuration loaded decide, not those current when the panel is made.
void EffectPanelsTest::gainPanelFollowsTheFlags()
{
    QFETCH(bool, zq32n);
    QFETCH(bool, micEffect);
    QFETCH(bool, late);
    QFETCH(int, dacMaximum);
    QFETCH(QString, hint);
    registerEffectPanels();
    PanelFixture f;
    // The flags have to be set before the module is created, because that is the moment they are
    // read for it.
    f.model.m_sdkIsZq32n = zq32n;
    f.model.m_micEffectVersion = micEffect;
    QWidget* panel = nullptr;
    if (late) {
        // Makes the values now and leaves the panel for showPage(). Both flags are inverted in
        // between, so a panel that read them when made would show the wrong maximum and hint.
        createEffectPanels(6, f.registry(), {0x2202});
        f.model.m_sdkIsZq32n = !zq32n;
        f.model.m_micEffectVersion = !micEffect;
        panel = showPage(f);
    } else {
        panel = f.keep(buildGainPanel(5, f.registry()));
    }
    ValueGroup* g = f.registry()->findGroup(0x2202);
    auto* dac = dynamic_cast<IntValueView*>(g->values()[2]->view());
    QVERIFY(dac);
    QCOMPARE(dac->spinBox()->maximum(), dacMaximum);
    QStringList labels;
    for (QLabel* l : panel->findChildren<QLabel*>())
        labels << l->text();
    QVERIFY(labels.contains(QStringLiteral("range (0~%1)").arg(dacMaximum)));
    QCOMPARE(labels.contains(QStringLiteral("(6dB only valid for single ended mic)")), !hint.isEmpty());
    // The hint is shown and hidden with the boost choice.
    QStringList companions;
    // The label being somewhere in the panel is not enough: it must be listed with the first
    // value's view to follow that value's visibility.
    for (QWidget* w : g->values()[0]->view()->companions()) {
        if (auto* l = qobject_cast<QLabel*>(w))
            companions << l->text();
    }
    QCOMPARE(companions.contains(QStringLiteral("(6dB only valid for single ended mic)")), !hint.isEmpty());
}

// The two panels bear the same title and live in one registry; only the group id keeps their
// writes apart.
void EffectPanelsTest::bothVirtualBassBlocksSendTheirOwnGroup()
{
    PanelFixture f;
    f.keep(buildVirtualBassPanel(5, f.registry()));
    f.keep(buildVirtualBassGainPanel(5, f.registry()));
    ValueGroup* first = f.registry()->findGroup(0x2201);
    ValueGroup* second = f.registry()->findGroup(0x2203);
    intValue(first, 1)->setValue(57);
    QCOMPARE(f.pending().last(), groupWrite(5, 0x2201, words({0, 57, 1, 100})));
    // This block has one more leading word than the other, so value 1 is the 10 that becomes 11
    // here, not the 56.
    intValue(second, 1)->setValue(11);
    QCOMPARE(f.pending().last(), groupWrite(5, 0x2203, hex("00000000") + words({11, 1, 100})));
}

void EffectPanelsTest::lateModuleMatchesOneBuiltWhole_data()
{
    QTest::addColumn<int>("groupId");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("loaded"); // the value set in a loaded image
    QTest::addColumn<double>("loadedTo");
    QTest::addColumn<int>("edited"); // the value the user then edits
    QTest::addColumn<double>("editedTo");
    QTest::newRow("VirtualBass 0x2201") << 0x2201 << 6 << 1 << 70.0 << 3 << 200.0;
    QTest::newRow("Gain 0x2202") << 0x2202 << 6 << 1 << 12.0 << 2 << 9.0;
    QTest::newRow("VirtualBass 0x2203") << 0x2203 << 6 << 0 << -12.5 << 1 << 33.0;
    QTest::newRow("NoiseGate 0x2204") << 0x2204 << 6 << 3 << -40.5 << 4 << 0.5;
    QTest::newRow("FrequencyShift 0x2205") << 0x2205 << 6 << 1 << -120.0 << 3 << 1.0;
    QTest::newRow("HowlingSuppress 0x2206") << 0x2206 << 6 << 1 << 4.5 << 0 << 1.0;
    // Configuration 2's shift, then the bypass.
    QTest::newRow("VoiceChanger 0x2207") << 0x2207 << 6 << 5 << 120.0 << 0 << 1.0;
    // "dac_gain", then "aec mode": one single-value write.
    QTest::newRow("CallSettings 0x3000") << 0x3000 << 8 << 1 << 30.0 << 2 << 1.0;
}

namespace {

// Both runs get the same Steps, so any difference between their outcomes comes from when the panel
// was made.
struct Steps
{
    int groupId;
    int channel;
    QByteArray image; // loaded before the panel exists
    int edited;       // the value the user then edits through its widget
    double editedTo;
};

// What one run of the steps saw.
struct Outcome
{
    // The starting values matter: viewBeforePage is gathered with "or" and viewsOnThePage with
    // "and". An outcome returned early keeps loadTaken false, which fails the test.
    bool viewBeforePage = false;
    bool loadTaken = false;
    bool viewsOnThePage = true;
    QByteArray defaults, loaded, edited;
    QStringList texts, shown;
    QStringList sentAfterLoad, sentAfterEdit, sentAfterResend;
};

// The steps on a module built whole, or on one whose panel comes with its page.
Outcome runSteps(const Steps& s, bool late)
{
    Outcome o;
    PanelFixture f(s.channel);
    QWidget* panel = nullptr;
    // The late run gets its values through the registry's creation path; the other calls the
    // registered builder, which makes values and widgets together.
    if (late)
        createEffectPanels(s.channel, f.registry(), {s.groupId});
    else
        panel = f.keep(EffectPanelRegistry::builder(s.groupId)(s.channel, f.registry()));
    ValueGroup* g = f.registry()->findGroup(s.groupId);
    if (!g)
        return o;
    // Has to come before showPage(), as afterwards both runs have views.
    for (Value* v : g->values())
        o.viewBeforePage = o.viewBeforePage || v->view();
    o.defaults = g->toBytes();
    o.loadTaken = g->fromBytes(s.image);
    o.loaded = g->toBytes();
    o.sentAfterLoad = f.pending();
    if (late)
        panel = showPage(f);
    // Every value is looked at, also those on tabs not opened yet.
    for (LazyTabWidget* tabs : panel->findChildren<LazyTabWidget*>())
        tabs->ensureAllPages();
    for (Value* v : g->values())
        o.viewsOnThePage = o.viewsOnThePage && v->view() && panel->isAncestorOf(v->view()->widget());
    o.texts = textsOf(panel);
    o.shown = shownByAll(g);
    // editThroughWidget() dereferences the view, so the edit is skipped when one is missing; the
    // caller then fails on viewsOnThePage.
    if (o.viewsOnThePage)
        editThroughWidget(g->values()[size_t(s.edited)], s.editedTo);
    // The pending list grows through the run. Each step copies it, so that the caller can compare
    // them step by step.
    o.sentAfterEdit = f.pending();
    o.edited = g->toBytes();
    // Sends the mode's values again without an edit, which shows that a module completed late is
    // still part of its mode.
    f.model.sendModeValues(s.channel, &f.mode());
    o.sentAfterResend = f.pending();
    return o;
}

} // namespace

// An image loaded before the late panel exists, the panel, an edit through it, a
// resend: the same values, panel, images and sends as a module built whole.
void EffectPanelsTest::lateModuleMatchesOneBuiltWhole()
{
    QFETCH(int, groupId);
    QFETCH(int, channel);
    QFETCH(int, loaded);
    QFETCH(double, loadedTo);
    QFETCH(int, edited);
    QFETCH(double, editedTo);
    registerEffectPanels();
    // The late way rests on a builder that makes the values alone, so a module without one cannot
    // be tested here.
    QVERIFY(EffectPanelRegistry::valueBuilder(groupId));
    Steps steps{groupId, channel, QByteArray(), edited, editedTo};
    {
        // A throwaway fixture makes the image to load. Its own sends stay out of both runs, and it
        // is gone before they start.
        PanelFixture scratch(channel);
        scratch.keep(EffectPanelRegistry::builder(groupId)(channel, scratch.registry()));
        ValueGroup* g = scratch.registry()->findGroup(groupId);
        QVERIFY(g);
        const QByteArray defaults = g->toBytes();
        setNumber(g->values()[size_t(loaded)], loadedTo);
        steps.image = g->toBytes();
        // An image equal to the defaults would make the load checks below pass without proving
        // anything.
        QVERIFY(steps.image != defaults);
    }
    const Outcome whole = runSteps(steps, false);
    const Outcome late = runSteps(steps, true);

    QVERIFY(whole.viewBeforePage);
    // Shows that the late run really held values without widgets; otherwise both runs would be the
    // same case.
    QVERIFY(!late.viewBeforePage);
    QVERIFY(late.loadTaken && whole.loadTaken);
    QCOMPARE(late.defaults.toHex(' '), whole.defaults.toHex(' '));
    QCOMPARE(late.loaded.toHex(' '), steps.image.toHex(' '));
    QCOMPARE(whole.loaded.toHex(' '), steps.image.toHex(' '));
    // A load that changes a value queues a write of its own, even with no panel there yet.
    QVERIFY(!late.sentAfterLoad.isEmpty());
    QCOMPARE(late.sentAfterLoad, whole.sentAfterLoad);

    QVERIFY(late.viewsOnThePage && whole.viewsOnThePage);
    QCOMPARE(late.texts, whole.texts);
    QCOMPARE(late.shown, whole.shown);

    // Guards against an edit that changed nothing, for instance one equal to the loaded value or
    // stopped by a limit of the widget.
    QVERIFY(late.edited != steps.image);
    QCOMPARE(late.edited.toHex(' '), whole.edited.toHex(' '));
    QVERIFY(late.sentAfterEdit != late.sentAfterLoad);
    QCOMPARE(late.sentAfterEdit, whole.sentAfterEdit);
    if (channel == 8) {
        // One value: group, value id, the value as a word.
        const QByteArray payload = QByteArray::fromHex(late.sentAfterEdit.last().section(':', 1).toLatin1());
        // The part after the first colon is the payload in hex. It opens with the group id, low
        // byte first, so 0x3000 reads 00 30.
        QCOMPARE(payload.left(2), hex("0030"));
        QCOMPARE(int(uint8_t(payload[4])), 2); // "aec mode"
        // The value's word starts at byte 8, and comparing up to the end also requires that
        // nothing follows it.
        QCOMPARE(payload.mid(8), words({int(editedTo)}));
    } else {
        // These rows are created for channel 6, yet the whole group is written on 5.
        QCOMPARE(late.sentAfterEdit.last(), groupWrite(5, groupId, late.edited));
    }

    QVERIFY(late.sentAfterResend.size() > late.sentAfterEdit.size());
    QCOMPARE(late.sentAfterResend, whole.sentAfterResend);
}

// The open tab is part of the image: loaded before the panel, it opens the panel at
// that tab; the user's tab goes into the next image without a send, and stays there
// when the panel goes.
void EffectPanelsTest::voiceChangerTabOutlivesItsWidget()
{
    registerEffectPanels();
    PanelFixture f;
    // No page exists until showPage() below, so up to there the tab index is kept with the group
    // and not by a tab widget.
    createEffectPanels(6, f.registry(), {0x2207});
    ValueGroup* g = f.registry()->findGroup(0x2207);
    QCOMPARE(g->toBytes(), voiceChangerDefault(0));
    QVERIFY(g->fromBytes(voiceChangerDefault(7)));
    QCOMPARE(g->toBytes(), voiceChangerDefault(7));
    // An index naming no tab leaves the one kept, panel or not.
    QVERIFY(g->fromBytes(voiceChangerDefault(12)));
    QCOMPARE(g->toBytes(), voiceChangerDefault(7));
    // The negative side of the range; a check of the upper bound alone would let it through.
    QVERIFY(g->fromBytes(voiceChangerDefault(-1)));
    QCOMPARE(g->toBytes(), voiceChangerDefault(7));

    QWidget* page = showPage(f);
    auto* tabs = page->findChild<QTabWidget*>();
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 10);
    // The panel opens at the last index that named a tab, 7, not at the 12 or -1 loaded after it.
    QCOMPARE(tabs->currentIndex(), 7);
    QCOMPARE(g->toBytes(), voiceChangerDefault(7));
    tabs->setCurrentIndex(4);
    // The images loaded so far differ from the defaults only in their tab, so neither these loads
    // nor the user's switch has queued a write.
    QVERIFY(f.pending().isEmpty());
    QCOMPARE(g->toBytes(), voiceChangerDefault(4));
    // With the panel there, a load moves the visible tabs as well as the kept index.
    QVERIFY(g->fromBytes(voiceChangerDefault(2)));
    QCOMPARE(tabs->currentIndex(), 2);

    tabs->setCurrentIndex(9);
    f.panels.clear(); // the page and its tabs go; the registry stands
    // The user's last tab has to be with the group already, as the widget can no longer be asked.
    QCOMPARE(g->toBytes(), voiceChangerDefault(9));
    // A load after the panel is gone must store the index without reaching for the destroyed tab
    // widget.
    QVERIFY(g->fromBytes(voiceChangerDefault(3)));
    QCOMPARE(g->toBytes(), voiceChangerDefault(3));
}

// Only the kept tab's configuration is made with the panel; another is made when its
// tab is first shown, over the values loaded before, and edits through it go out.
void EffectPanelsTest::voiceChangerMakesAConfigurationWhenFirstShown()
{
    registerEffectPanels();
    PanelFixture f;
    createEffectPanels(6, f.registry(), {0x2207});
    ValueGroup* g = f.registry()->findGroup(0x2207);
    QByteArray image = voiceChangerDefault(7);
    image.replace(8 + 12 * 9, 12, words({8, 250, 40}));
    QVERIFY(g->fromBytes(image));
    // This load changes values of configuration 10, so it may leave a write pending. The copy is
    // the baseline for showing that making a page adds none.
    const QStringList sentOnLoad = f.pending();

    QWidget* page = showPage(f);
    auto* tabs = page->findChild<LazyTabWidget*>();
    QVERIFY(tabs);
    QCOMPARE(tabs->currentIndex(), 7);
    QCOMPARE(tabs->madePageCount(), 1);
    QVERIFY(tabs->isPageMade(7));
    // 1 + 3 x 7 is 22, the first value of configuration 8, and its shift is the next one, 23.
    QVERIFY(intValue(g, 2 + 3 * 7)->view()); // configuration 8's shift
    // The values of configuration 10 exist and hold the loaded numbers, but have no view while
    // their tab is unopened.
    for (int i = 28; i <= 30; ++i)
        QVERIFY(!intValue(g, i)->view());

    tabs->setCurrentIndex(9);
    QCOMPARE(tabs->madePageCount(), 2);
    QVERIFY(tabs->isPageMade(9));
    // Having a view is not enough; it must lie on the page of tab 9 and not on the one made
    // before.
    for (int i = 28; i <= 30; ++i)
        QVERIFY(intValue(g, i)->view() && tabs->widget(9)->isAncestorOf(intValue(g, i)->view()->widget()));
    auto* shift = dynamic_cast<IntValueView*>(intValue(g, 29)->view());
    auto* formant = dynamic_cast<IntValueView*>(intValue(g, 30)->view());
    QVERIFY(shift && formant);
    // The new spin boxes start from the loaded 250 and 40; starting from the defaults 56 and 90
    // would overwrite the image.
    QCOMPARE(shift->spinBox()->value(), 250);
    QCOMPARE(formant->spinBox()->value(), 40);
    QCOMPARE(f.pending(), sentOnLoad); // making a page sends nothing
    // Word 1 is the tab index, so opening tab 9 alone changes the image there, with no write.
    image.replace(4, 4, words({9}));
    QCOMPARE(g->toBytes(), image);

    shift->spinBox()->setValue(100);
    // Only the shift changes, in the middle of the twelve bytes at 116; the words around it keep
    // their loaded 8 and 40.
    image.replace(8 + 12 * 9, 12, words({8, 100, 40}));
    QCOMPARE(g->toBytes(), image);
    QCOMPARE(f.pending().last(), groupWrite(5, 0x2207, image)); // the EQ channel's modules go on 5
}

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(EffectPanelsTest)
#include "tst_effect_panels.moc"
