/*
 * Builds the DRC effect panels on a test fixture and checks that three things agree: the byte
 * image a value group reads and writes, what the widgets show, and the writes left pending for the
 * device. An image opens with a 16-byte head whose first two bytes decide the type; bands, channel
 * blocks or curve blocks follow and zeros fill the rest. Drc builds a panel at once for the direct
 * tests. DrcRun can also leave the panel unmade, so the later tests play one scenario both ways
 * and compare the recorded text. Model flags and constraints are set before the values or panel
 * they shape are made.
 */
#include "comm/DeviceChannels.h"
#include "effects/EffectConfigImage.h"
#include "effects/EffectPanelRegistry.h"
#include "effects/EffectRows.h"
#include "effects/drc/DrcPanels.h"
#include "eq/wdrc/WdrcConfigView.h"
#include "platform/ByteWriter.h"
#include "platform/ScriptedPrompt.h"
#include "support/EffectPanelFixture.h"
#include "values/CheckBoxValueView.h"
#include "values/ComboBoxView.h"
#include "values/DoubleValue.h"
#include "values/DoubleValueView.h"
#include "values/EQVer.h"
#include "values/IntValue.h"
#include "values/IntValueView.h"
#include "values/ModeContext.h"
#include "values/ValueRegistry.h"
#include "widgets/ShellGlobals.h"
#include "widgets/LazyTabWidget.h"
#include "widgets/Spoiler.h"

#include <QGroupBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <qcustomplot.h>

#include <limits>

using effecttest::floats;
using effecttest::groupWrite;
using effecttest::hex;
using effecttest::PanelFixture;
using effecttest::words;

using Builder = QWidget* (*)(int, ValueRegistry*);
// addColumn and QFETCH carry test data in a QVariant, which needs the builder's function pointer
// type known to Qt's meta-type system.
Q_DECLARE_METATYPE(Builder)
using Points = std::vector<QPointF>;
// Lets a data row carry a curve as a column. Rows whose loaded type has no curve editor to compare
// leave it empty.
Q_DECLARE_METATYPE(Points)

namespace {

// The full form's image size. Two curve blocks fill it exactly: 16 head bytes + 2 * 68 = 152.
// Three compressor bands take 16 + 3 * 32 = 112 bytes, so 40 zeros follow them.
constexpr int kFull = 152;
// The image size of the channel and limiter forms of 0x2101. Two WDRC channel blocks fill it
// exactly: 16 + 2 * 48 = 112.
constexpr int kSmall = 112;

// Zeros go on at the end, so the offsets within head stay as written. The size must not be below
// head.size().
QByteArray padded(const QByteArray& head, int size)
{
    return head + QByteArray(size - head.size(), '\0');
}

// The default channel block: attack 2, release 200, the corners (0,0) (10,20) (40,50)
// (120,90) (140,90), their count 5, rms time 25, PEAK, PERPOINT.
const char* const kDefaultChannelBlock =
    "0200 c800 00000000 00000000 00002041 0000a041 00002042 00004842 0000f042 0000b442 00000c43 0000b442"
    " 05 19 00 00";
// The record of the default two-point numbers: 10, 90, 0.5, 10, 2, 40.
const char* const kDefaultRecord = "00002041 0000b442 0000003f 00002041 00000040 00002042";
// A fresh curve box: attack 100, release 200, (0,0) (70,70) (140,140), 3 points,
// rms time 25, PEAK, "Precision".
const char* const kFreshCurveBlock =
    "6400 c800 00000000 00000000 00008c42 00008c42 00000c43 00000c43"
    " 000000000000000000000000000000000000000000000000"
    " 00000000 00000000 03 19 00 01 00000000";

// A mode's panel and its group, with the controls the tests reach.
struct Drc
{
    // The builder must run before the group is looked up, because building is what puts the group
    // into the registry. The group belongs to the registry and not to the widgets, so it can still
    // be used after the panel is deleted, while combo and tabs cannot.
    Drc(PanelFixture& f, Builder builder, int groupId)
    {
        panel = f.keep(builder(5, f.registry()));
        group = f.registry()->findGroup(groupId);
        if (group) {
            // Value id 1 holds the type as a number, from 0 for None to 6 for MultiBand WDRC.
            type = static_cast<IntValue*>(group->findValue(1));
            // The type's view exists here because this builder makes the panel straight away. On a
            // late DrcRun it is null until the panel is asked for.
            combo = static_cast<ComboBoxView*>(type->view())->comboBox();
        }
        tabs = panel ? panel->findChild<LazyTabWidget*>(QStringLiteral("drcTypeTabs")) : nullptr;
    }
    // A constructor cannot end the test with QVERIFY, so each lookup that fails leaves a null
    // pointer and the test asks here before it uses any of them.
    bool valid() const { return panel && group && type && combo && tabs; }

    // With enabledOnly, entries count only if the model can tell that they are enabled. A combo on
    // another kind of model therefore gives an empty list, which fails a comparison instead of
    // passing unnoticed.
    QStringList items(bool enabledOnly = false) const
    {
        QStringList out;
        auto* model = qobject_cast<QStandardItemModel*>(combo->model());
        for (int i = 0; i < combo->count(); ++i) {
            if (!enabledOnly || (model && model->item(i)->isEnabled()))
                out << combo->itemText(i);
        }
        return out;
    }
    // The text must match exactly, case included: the type is "MultiBand Compressor", although its
    // tab is titled "Multiband Compressor". An unknown text gives index -1, which clears the
    // selection.
    void choose(const QString& text) { combo->setCurrentIndex(combo->findText(text)); }
    // None has no tab, so a type's tab sits at index type - 1: type 3, Compressor, enables tab 2.
    QList<int> enabledTabs() const
    {
        QList<int> out;
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->isTabEnabled(i))
                out << i;
        }
        return out;
    }
    QGroupBox* box(const QString& title) const
    {
        for (QGroupBox* b : panel->findChildren<QGroupBox*>()) {
            if (b->title() == title)
                return b;
        }
        return nullptr;
    }

    QWidget* panel = nullptr;
    ValueGroup* group = nullptr;
    IntValue* type = nullptr;
    QComboBox* combo = nullptr;
    LazyTabWidget* tabs = nullptr;
};

// Constraints of channel 5 giving the fixture's mode (id 2) WDRC channels on 0x2101.
void giveWdrcChannels(PanelFixture& f, int count)
{
    QByteArray file;
    // Writes four 16-bit words: the constraint type, a 1, the mode id and the group id. Call it
    // before the panel is built, as the channel count shapes the rows and the type list.
    ByteWriter w(&file);
    // Constraint type 2 stands for one WDRC channel and 3 for two, so a count other than 1 gives
    // two channels.
    w.u16(uint16_t(count == 1 ? 2 : 3));
    w.u16(1);
    w.u16(2);
    w.u16(0x2101);
    // In a helper QVERIFY returns from the helper alone. If the parse fails, the test is marked as
    // failed but the caller still runs on.
    QVERIFY(f.model.parseConstraintsFile(5, file));
}


// What a value's widget shows, and whether it is enabled within the panel.
QString viewText(ValueView* view, QWidget* panel)
{
    // A view of none of these four kinds leaves the text empty, so just its disabled state would
    // show up in a comparison.
    QString text;
    if (auto* combo = dynamic_cast<ComboBoxView*>(view))
        text = combo->comboBox()->currentText();
    else if (auto* spin = dynamic_cast<IntValueView*>(view))
        text = QString::number(spin->spinBox()->value());
    else if (auto* real = dynamic_cast<DoubleValueView*>(view))
        text = QString::number(real->spinBox()->value());
    else if (auto* check = dynamic_cast<CheckBoxValueView*>(view))
        text = check->checkBox()->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    // Enabled state is judged up to the panel, leaving the panel itself out. A row on a disabled
    // tab or in a disabled box thus counts as disabled, whether or not the panel is on screen.
    if (!view->widget()->isEnabledTo(panel))
        text += QStringLiteral(" (disabled)");
    return text;
}

// The curve editors' points and the two-point plots' corners under a widget.
QStringList curvesShown(QWidget* under)
{
    QStringList out;
    // The points are asked of the editor and not of the group, so a curve that was loaded but did
    // not reach its editor shows up as a difference.
    for (ui::WdrcConfigView* editor : under->findChildren<ui::WdrcConfigView*>()) {
        QStringList points;
        for (const QPointF& p : editor->points())
            points << QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
        out << QStringLiteral("curve ") + points.join(' ');
    }
    for (QCustomPlot* plot : under->findChildren<QCustomPlot*>(QStringLiteral("twoPointPlot"))) {
        QStringList corners;
        // The graph keeps its data sorted by key, so the corners come out from the lowest input
        // level to the highest, whatever order they were added in.
        for (auto it = plot->graph(0)->data()->constBegin(); it != plot->graph(0)->data()->constEnd(); ++it)
            corners << QStringLiteral("(%1,%2)").arg(it->key).arg(it->value);
        out << QStringLiteral("plot ") + corners.join(' ');
    }
    return out;
}

// What a DRC panel shows, as text: per value of the group what its widget shows and
// whether it is enabled, then the type tabs, the curve editors' points and the
// two-point plots' corners.
QStringList shownState(ValueGroup* group, QWidget* panel)
{
    // Calling this changes the panel, since it makes all the lazy pages. Checks of how many pages
    // exist have to come before it.
    QStringList out;
    // Every page is looked into, also of the tabs not opened yet.
    if (auto* lazy = panel->findChild<LazyTabWidget*>(QStringLiteral("drcTypeTabs")))
        lazy->ensureAllPages();
    // A value without a view still gets a line, so the entries of two runs stay aligned value by
    // value.
    for (Value* v : group->values())
        out << (v->view() ? viewText(v->view(), panel) : QStringLiteral("-"));
    auto* tabs = panel->findChild<QTabWidget*>(QStringLiteral("drcTypeTabs"));
    QStringList enabled;
    for (int i = 0; tabs && i < tabs->count(); ++i)
        enabled << (tabs->isTabEnabled(i) ? QStringLiteral("1") : QStringLiteral("0"));
    // A current index of -2 means that there is no tab widget at all; Qt itself reports -1 for one
    // without tabs.
    out << QStringLiteral("tabs %1 current %2").arg(enabled.join(' ')).arg(tabs ? tabs->currentIndex() : -2);
    out << curvesShown(panel);
    return out;
}

// What one page shows: the widgets of the group's values on it, its curves and plots.
QStringList pageShown(ValueGroup* group, QWidget* panel, QWidget* page)
{
    // Looks at what already exists and makes no page, unlike shownState, so it can compare a page
    // made before a load with one made after it.
    QStringList out;
    for (Value* v : group->values()) {
        // The view test must come first: values on pages not made yet have no widget to ask about.
        // The enabled state is still taken against the whole panel, so a page whose tab is
        // disabled reads as disabled.
        if (v->view() && page->isAncestorOf(v->view()->widget()))
            out << viewText(v->view(), panel);
    }
    out << curvesShown(page);
    return out;
}

// Gives the builder that makes values and panel in one go, the counterpart of createEffectPanels
// for the same group id. Ids other than the three named ones fall to the 0x2104 builder.
Builder wholeBuilder(int groupId)
{
    switch (groupId) {
    case 0x2101:
        return buildDrcSettingsPanel;
    case 0x2102:
        return buildDrc2102Panel;
    case 0x2103:
        return buildDrc2103Panel;
    default:
        return buildDrc2104Panel;
    }
}

// One DRC group in the fixture's mode, its panel built whole at once, or its values
// made as a mode makes them and its panel only when page() is asked for.
struct DrcRun
{
    // Both ways end with the group in the registry, so the tests can load images without asking
    // which way was taken. On a late run panel stays null and the type has no view yet.
    DrcRun(PanelFixture& fixture, int groupId, bool late) : f(fixture), m_late(late)
    {
        if (late)
            createEffectPanels(DeviceChannel::kEqConfig, f.registry(), {groupId});
        else
            panel = f.keep(wholeBuilder(groupId)(DeviceChannel::kEqConfig, f.registry()));
        group = f.registry()->findGroup(groupId);
        type = group ? static_cast<IntValue*>(group->findValue(1)) : nullptr;
    }
    // The panel, made now for a late run, on a page as the effect view holds it.
    QWidget* page()
    {
        // Made once, on the first call; later calls return the same panel. A run built whole
        // already has its panel and skips this.
        if (m_late && !panel) {
            // Asking the registry for its panel layout is the step that turns the values made
            // earlier into widgets.
            QVBoxLayout* layout = f.registry()->panelLayout();
            auto* holder = f.keep(new QWidget);
            holder->setLayout(layout);
            // Setting the layout on the holder made Qt hand it over to that widget, so the
            // registry must drop its pointer to a layout it no longer owns.
            f.registry()->setPanelLayout(nullptr);
            // The panel itself is the spoiler inside the holder. Taking it and not the holder
            // gives both kinds of run the same root for enabled checks and child searches.
            panel = holder->findChild<Spoiler*>();
        }
        return panel;
    }
    // On a late run this builds the panel as a side effect, because the type has no combo box
    // before that. Checks on the unbuilt state have to come first.
    QComboBox* combo() { return page() ? static_cast<ComboBoxView*>(type->view())->comboBox() : nullptr; }
    void choose(const QString& text) { combo()->setCurrentIndex(combo()->findText(text)); }

    PanelFixture& f;
    // Tells page() that a null panel is still to be made.
    bool m_late;
    QWidget* panel = nullptr;
    ValueGroup* group = nullptr;
    IntValue* type = nullptr;
};

// The controller's flags and constraints a row asks for.
void prepare(PanelFixture& f, int wdrcChannels, bool micEffect, bool zq33n)
{
    // Both flags are written on each call, so a row states its whole setting. It must run before
    // the group is created, since the form of 0x2101 is chosen from these.
    f.model.m_micEffectVersion = micEffect;
    f.model.m_sdkIsZq33nV0711 = zq33n;
    if (wdrcChannels > 0)
        giveWdrcChannels(f, wdrcChannels);
}

// A full-form multiband compressor of two stages: crossovers 300 and 5000 Hz, divider
// order 2, three bands of start, release, thresholds (Q15), fixed words and ratios.
QByteArray twoStageCompressorImage(int divider)
{
    // The head is 4 bytes plus three 4-byte words, 16 in all, and each band is eight words. In Q15
    // a threshold of 32768 is 1.0 or 0 dB, and 16384 is 0.5 or about -6 dB. The third band is
    // filled although two stages leave it out, so tests can see whether it is kept.
    return padded(hex("02 02 0000") + words({300, 5000, divider}) +
                      words({20, 300, 16384, 32768, 32768, 100, 200, 300}) +
                      words({30, 400, 16384, 32768, 32768, 100, 150, 250}) +
                      words({40, 500, 16384, 32768, 32768, 100, 400, 500}),
                  kFull);
}

// A channel-form WDRC image with one channel block: attack 7, release 300, rms time
// 10, then detect and curve mode as given.
QByteArray oneChannelWdrcImage(const char* detectAndCurve)
{
    // The block is 4 bytes of times, 40 of points, the count 5, the rms time and the two given
    // bytes, 48 in all. With "01 01" the detector is RMS and the curve mode TWOPOINT. The third
    // head byte is the channel count.
    return padded(hex("01 03 01 00000000000000000000000000") + hex("0700 2c01") + QByteArray(40, '\0') + hex("05 0a") +
                      hex(detectAndCurve),
                  kSmall);
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot once per row of the _data
// slot that shares its name. Each test makes its own fixture, so no panel or pending write carries
// over from one to the next.
class DrcPanelsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void freshImagesAndTypes_data();
    void freshImagesAndTypes();
    void choosingLimiterInTheFullFormSendsItsImage();
    void typeFromADeviceImageEnablesExactlyItsTab();
    void compressorStageTwoDisablesTheHighBand();
    void refusedImagesChangeNothing_data();
    void refusedImagesChangeNothing();
    void channelFormReadsAnyWdrcHeader();
    void twoChannelWdrcImageAndExtraData();
    void oneChannelFormRestoresOnlyChannelZero();
    void channelLinksFollowChannelZero();
    void extraDataIsCheckedWhenParsed();
    void extraDataWhileNotWdrcIsIgnored();
    void micEffectVersionLeavesNoneLimiterAndWdrc();
    void limiterFormOnZq33n();
    void linkedTypeTheFollowerCannotShowIsNotCopied();
    void nonPositiveThresholdReadsAsTheMinimum();
    void thresholdOrderValidator();
    void crossoverValidatorRefusesEqualPoints();
    void freshCurveBlockAndItsPoints();
    void curveBlockRestoresAtMostSixPoints();
    void curveEditReachesTheGroup();
    void rmsTimeOnlyForTheRmsDetector();
    void threeCornerPointsLeaveTheRestZero();
    void curveOutlivesItsPage();
    void latePanelMatchesOneBuiltWhole_data();
    void latePanelMatchesOneBuiltWhole();
    void typeLoadedLaterOpensItsPageOverTheLoadedValues_data();
    void typeLoadedLaterOpensItsPageOverTheLoadedValues();
    void resetBeforeThePanelKeepsWhatTheWholePanelKeeps_data();
    void resetBeforeThePanelKeepsWhatTheWholePanelKeeps();
    void lateFollowerFollowsAsOneBuiltWhole_data();
    void lateFollowerFollowsAsOneBuiltWhole();
    void curveOfFewerThanTwoPointsReadsAsTheInitialCurve_data();
    void curveOfFewerThanTwoPointsReadsAsTheInitialCurve();
};

// Runs once before the other slots. QTEST_MAIN has created the application by then, which Qt
// requires before widgets or pixmaps are made.
void DrcPanelsTest::initTestCase()
{
    registerEffectPanels();
    initShellResources();
    createEqPointPixmap();
}

void DrcPanelsTest::freshImagesAndTypes_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<int>("groupId");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("tabTitles");
    const QStringList all{"None", "Limiter", "MultiBand Limiter", "Compressor", "MultiBand Compressor", "WDRC",
                          "MultiBand WDRC"};
    // The tabs leave out None, and their titles differ in case from the type names, so the two
    // lists cannot be derived from one another.
    const QStringList allTabs{"Limiter",   "MultiBand Limiter", "Compressor", "Multiband Compressor",
                              "WDRC",      "Multiband WDRC"};
    // The Builder(...) cast makes the streamed value a function pointer of exactly the column's
    // type; a bare function name would not match it.
    QTest::newRow("0x2102") << Builder(buildDrc2102Panel) << 0x2102 << kFull << QString("DRC Settings") << all << allTabs;
    QTest::newRow("0x2103") << Builder(buildDrc2103Panel) << 0x2103 << kFull << QString("DRC Settings") << all << allTabs;
    QTest::newRow("0x2104") << Builder(buildDrc2104Panel) << 0x2104 << kFull << QString("DRC Settings") << all << allTabs;
    // Without constraints the channel form has no WDRC channel, so it offers the first five types
    // and four tabs. The QStringList casts keep the streamed type equal to the column's.
    QTest::newRow("0x2101 channel form") << Builder(buildDrcSettingsPanel) << 0x2101 << kSmall << QString("DRC")
                                         << QStringList(all.mid(0, 5)) << QStringList(allTabs.mid(0, 4));
}

void DrcPanelsTest::freshImagesAndTypes()
{
    QFETCH(Builder, builder);
    QFETCH(int, groupId);
    QFETCH(int, size);
    QFETCH(QString, title);
    QFETCH(QStringList, types);
    QFETCH(QStringList, tabTitles);
    PanelFixture f;
    Drc d(f, builder, groupId);
    QVERIFY(d.valid());
    // Type None writes an image of zeros. Defaults such as a release time appear in the image once
    // a type that uses them is chosen.
    QCOMPARE(d.group->toBytes(), QByteArray(size, '\0'));
    QCOMPARE(d.items(), types);
    QStringList titles;
    for (int i = 0; i < d.tabs->count(); ++i)
        titles << d.tabs->tabText(i);
    QCOMPARE(titles, tabTitles);
    // With None there is no tab to work in, even though one is still the current tab.
    QVERIFY(d.enabledTabs().isEmpty());
    QCOMPARE(d.panel->findChild<QToolButton*>(QStringLiteral("headerButton"))->text(), title);
    // Building a panel must not queue a write, or opening the page would overwrite the device's
    // settings.
    QVERIFY(f.pending().isEmpty());
}

void DrcPanelsTest::choosingLimiterInTheFullFormSendsItsImage()
{
    PanelFixture f;
    Drc d(f, buildDrc2102Panel, 0x2102);
    QVERIFY(d.valid());
    d.choose("Limiter");
    // After the 16 head bytes come four little-endian words: start time 10, release time 100, the
    // threshold 0x8000 (0 dB in Q15) and a further 0x8000 word.
    const QByteArray expected =
        padded(hex("01 01 0000000000000000000000000000 0a000000 64000000 00800000 00800000"), kFull);
    QCOMPARE(d.group->toBytes().toHex(' '), expected.toHex(' '));
    QCOMPARE(d.enabledTabs(), QList<int>{0});
    QCOMPARE(d.tabs->currentIndex(), 0);
    QVERIFY(!f.pending().isEmpty());
    // The last pending entry must carry the whole group image, not just the changed type.
    QCOMPARE(f.pending().last(), groupWrite(5, 0x2102, expected));
}

void DrcPanelsTest::typeFromADeviceImageEnablesExactlyItsTab()
{
    PanelFixture f;
    Drc d(f, buildDrc2103Panel, 0x2103);
    QVERIFY(d.valid());
    // The second byte 02 is the compressor and the first byte 01 makes it single band, so the type
    // is 3 and its tab index 2.
    QVERIFY(d.group->fromBytes(padded(hex("01 02"), kFull)));
    QCOMPARE(d.type->value(), 3);
    QCOMPARE(d.enabledTabs(), QList<int>{2});
    QCOMPARE(d.tabs->currentIndex(), 2);
    // Going back to None must close the tab that the first image opened.
    QVERIFY(d.group->fromBytes(padded(hex("00 00"), kFull)));
    QVERIFY(d.enabledTabs().isEmpty());
}

void DrcPanelsTest::compressorStageTwoDisablesTheHighBand()
{
    PanelFixture f;
    Drc d(f, buildDrc2102Panel, 0x2102);
    QVERIFY(d.valid());
    QGroupBox* high = nullptr;
    // The Multiband Compressor tab's "High Frequence" box (the limiter tab has one too).
    QWidget* page = d.tabs->ensurePage(3);
    for (QGroupBox* b : page->findChildren<QGroupBox*>()) {
        if (b->title() == "High Frequence")
            high = b;
    }
    QVERIFY(high);
    // Asked up to the page and not up to the panel: the tab is disabled while the type is None,
    // which would hide the state of the box itself.
    QVERIFY(high->isEnabledTo(page));
    QVERIFY(d.group->fromBytes(padded(hex("02 02"), kFull)));
    QCOMPARE(d.type->value(), 4);
    // Value id 4 takes the stage count from the first byte. With two stages there is a low and a
    // middle band but no high one.
    QCOMPARE(static_cast<IntValue*>(d.group->findValue(4))->value(), 2);
    QVERIFY(!high->isEnabledTo(page));
    QCOMPARE(d.group->toBytes().left(2), hex("02 02"));
    // A third stage brings the high band back, so the disabling follows the loaded count in both
    // directions.
    QVERIFY(d.group->fromBytes(padded(hex("03 02"), kFull)));
    QVERIFY(high->isEnabledTo(page));
}

void DrcPanelsTest::refusedImagesChangeNothing_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<int>("groupId");
    QTest::addColumn<QByteArray>("image");
    // One byte short of the full form. A size mismatch is refused even though the head would be
    // valid.
    QTest::newRow("full form, 151 bytes") << Builder(buildDrc2102Panel) << 0x2102 << padded(hex("01 01"), 151);
    QTest::newRow("full form, 01 04") << Builder(buildDrc2102Panel) << 0x2102 << padded(hex("01 04"), kFull);
    QTest::newRow("channel form, 01 04") << Builder(buildDrcSettingsPanel) << 0x2101 << padded(hex("01 04"), kSmall);
    // The same head followed by 01 is taken by the channel form with a WDRC channel, so this
    // refusal belongs to the full form.
    QTest::newRow("full form, 05 03") << Builder(buildDrc2102Panel) << 0x2102 << padded(hex("05 03"), kFull);
    QTest::newRow("full form, 02 01") << Builder(buildDrc2102Panel) << 0x2102 << padded(hex("02 01"), kFull);
    QTest::newRow("full form, 04 02") << Builder(buildDrc2102Panel) << 0x2102 << padded(hex("04 02"), kFull);
    QTest::newRow("full form, 01 00") << Builder(buildDrc2102Panel) << 0x2102 << padded(hex("01 00"), kFull);
    QTest::newRow("channel form, 111 bytes") << Builder(buildDrcSettingsPanel) << 0x2101 << padded(hex("01 01"), 111);
    // A channel form without WDRC channels cannot keep WDRC settings.
    QTest::newRow("channel form without WDRC, 01 03")
        << Builder(buildDrcSettingsPanel) << 0x2101 << padded(hex("01 03 01"), kSmall);
    // A WDRC curve block whose numbers its values cannot hold (input gain -50..50 dB).
    const QByteArray wdrc = hex("01 03 0000000000000000000000000000");
    // Writes over bytes of a fresh curve block in place. Offsets count from the block's start:
    // points from 4, input gain at 52, output gain at 56, and 12 is the x of the second point (4 +
    // one 8-byte point).
    const auto curveWith = [](int at, const QByteArray& bytes) {
        QByteArray block = hex(kFreshCurveBlock);
        block.replace(at, bytes.size(), bytes);
        return block;
    };
    QTest::newRow("WDRC input gain 1.2e34")
        << Builder(buildDrc2102Panel) << 0x2102 << padded(wdrc + curveWith(52, floats({1.2e34f})), kFull);
    // The bytes are little endian: 0x7FC00000 is a quiet NaN, which passes a plain "below minimum
    // or above maximum" test because each comparison with it is false.
    QTest::newRow("WDRC output gain NaN")
        << Builder(buildDrc2102Panel) << 0x2102 << padded(wdrc + curveWith(56, hex("0000C07F")), kFull);
    // Just past the limit of 50, to show that an out-of-range gain is refused and not clamped.
    QTest::newRow("WDRC input gain 50.5")
        << Builder(buildDrc2102Panel) << 0x2102 << padded(wdrc + curveWith(52, floats({50.5f})), kFull);
    QTest::newRow("WDRC curve point infinite")
        << Builder(buildDrc2102Panel) << 0x2102 << padded(wdrc + curveWith(12, hex("0000807F")), kFull);
}

void DrcPanelsTest::refusedImagesChangeNothing()
{
    QFETCH(Builder, builder);
    QFETCH(int, groupId);
    QFETCH(QByteArray, image);
    PanelFixture f;
    Drc d(f, builder, groupId);
    QVERIFY(d.valid());
    // A type is chosen first so that the group holds non-zero values and has writes pending. A
    // load that changed a few values before failing would then show.
    d.choose("Compressor");
    const QByteArray before = d.group->toBytes();
    const int pending = f.pending().size();
    QVERIFY(!d.group->fromBytes(image));
    QCOMPARE(d.type->value(), 3);
    QCOMPARE(d.group->toBytes(), before);
    // A refused image must not queue a write either.
    QCOMPARE(f.pending().size(), pending);
}

void DrcPanelsTest::channelFormReadsAnyWdrcHeader()
{
    PanelFixture f;
    giveWdrcChannels(f, 1);
    Drc d(f, buildDrcSettingsPanel, 0x2101);
    QVERIFY(d.valid());
    QCOMPARE(d.items().last(), QStringLiteral("WDRC"));
    // The first byte 05 is no valid count in the full form, but here the second and third bytes
    // are enough to read WDRC with one channel.
    QVERIFY(d.group->fromBytes(padded(hex("05 03 01"), kSmall)));
    QCOMPARE(d.type->value(), 5);
    QCOMPARE(d.enabledTabs(), QList<int>{4});
}

void DrcPanelsTest::twoChannelWdrcImageAndExtraData()
{
    PanelFixture f;
    giveWdrcChannels(f, 2);
    Drc d(f, buildDrcSettingsPanel, 0x2101);
    QVERIFY(d.valid());
    d.choose("WDRC");
    const QByteArray block = hex(kDefaultChannelBlock);
    QCOMPARE(block.size(), 48);
    // The third head byte is the channel count. Two 48-byte blocks end exactly at 112, so no
    // padding is needed.
    const QByteArray expected = hex("01 03 02 00000000000000000000000000") + block + block;
    QCOMPARE(expected.size(), kSmall);
    QCOMPARE(d.group->toBytes().toHex(' '), expected.toHex(' '));
    // The extra data is a zero byte, the channel count and six floats per channel, here 2 + 2 * 24
    // = 50 bytes. It holds the two-point numbers, for which the image has just the resulting
    // corners.
    const QByteArray extra = hex("00 02") + hex(kDefaultRecord) + hex(kDefaultRecord);
    QCOMPARE(d.group->toExtraBytes().toHex(' '), extra.toHex(' '));
    QCOMPARE(f.pending().last(), groupWrite(5, 0x2101, expected));
    // A nested tab per channel.
    auto* nested = qobject_cast<QTabWidget*>(d.tabs->ensurePage(4));
    QVERIFY(nested);
    QCOMPARE(nested->tabText(0), QStringLiteral("Channel 0"));
    QCOMPARE(nested->tabText(1), QStringLiteral("Channel 1"));
}

void DrcPanelsTest::oneChannelFormRestoresOnlyChannelZero()
{
    PanelFixture f;
    giveWdrcChannels(f, 1);
    Drc d(f, buildDrcSettingsPanel, 0x2101);
    QVERIFY(d.valid());
    // The head claims two channels while the constraints give this panel one.
    QByteArray image = padded(hex("01 03 02"), kSmall);
    // Channel 0: attack 7, release 300, rms 10, RMS, TWOPOINT; channel 1: attack 9.
    image.replace(16, 4, hex("0700 2c01"));
    // Within a channel block the corner count is at 44, followed by the rms time at 45, the
    // detector at 46 and the curve mode at 47.
    image.replace(16 + 45, 3, hex("0a 01 01"));
    // Channel 1 starts at 16 + 48 = 64. Its attack time is set to show that it is dropped.
    image.replace(64, 2, hex("0900"));
    QVERIFY(d.group->fromBytes(image));
    QByteArray out = d.group->toBytes();
    // The count written back is the panel's own 1, not the 2 that was read, and channel 1's bytes
    // come out as zeros.
    QCOMPARE(out.left(3), hex("01 03 01"));
    QCOMPARE(out.mid(16, 4), hex("0700 2c01"));
    QCOMPARE(out.mid(16 + 45, 3), hex("0a 01 01"));
    QCOMPARE(out.mid(64), QByteArray(kSmall - 64, '\0'));
}

void DrcPanelsTest::channelLinksFollowChannelZero()
{
    PanelFixture f;
    giveWdrcChannels(f, 2);
    Drc d(f, buildDrcSettingsPanel, 0x2101);
    QVERIFY(d.valid());
    d.choose("WDRC");
    // Both channels use the same value ids, so findValues returns one entry per channel in channel
    // order: id 6 is the detector and id 5 the curve mode.
    const std::vector<Value*> detect = d.group->findValues(6);
    const std::vector<Value*> curve = d.group->findValues(5);
    QCOMPARE(detect.size(), size_t(2));
    QCOMPARE(curve.size(), size_t(2));
    static_cast<IntValue*>(detect[0])->setValue(1);
    static_cast<IntValue*>(curve[0])->setValue(1);
    QCOMPARE(static_cast<IntValue*>(detect[1])->value(), 1);
    QCOMPARE(static_cast<IntValue*>(curve[1])->value(), 1);
    // The follower's row is closed to the user, as an edit there would break the link. Channel 0's
    // row stays open.
    QVERIFY(!detect[1]->view()->widget()->isEnabled());
    QVERIFY(detect[0]->view()->widget()->isEnabled());
}

void DrcPanelsTest::extraDataIsCheckedWhenParsed()
{
    PanelFixture f;
    giveWdrcChannels(f, 1);
    Drc d(f, buildDrcSettingsPanel, 0x2101);
    QVERIFY(d.valid());
    d.choose("WDRC");
    const QByteArray before = d.group->toExtraBytes();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN cannot be clamped into a range, so the whole record is refused and the earlier numbers
    // stay.
    QVERIFY(!d.group->fromExtraBytes(hex("00 01") + floats({10, 90, nan, 10, 2, 40})));
    QCOMPARE(d.group->toExtraBytes(), before);
    // The extra data must open with a zero byte; otherwise valid numbers behind another first byte
    // are refused.
    QVERIFY(!d.group->fromExtraBytes(hex("01 01") + hex(kDefaultRecord)));
    // Out-of-range numbers are clamped to their rows: CR' 0 -> 0.1, TK 200 -> 80.
    QVERIFY(d.group->fromExtraBytes(hex("00 01") + floats({20, 100, 0, 30, 3, 200})));
    QCOMPARE(d.group->toExtraBytes().toHex(' '),
             (hex("00 01") + floats({20, 100, float(0.1), 30, 3, 80})).toHex(' '));
    // The image carries the corners of the new numbers.
    QCOMPARE(int(uint8_t(d.group->toBytes().at(16 + 44))) > 0, true);
}

void DrcPanelsTest::extraDataWhileNotWdrcIsIgnored()
{
    PanelFixture f;
    giveWdrcChannels(f, 1);
    Drc d(f, buildDrcSettingsPanel, 0x2101);
    QVERIFY(d.valid());
    // The bytes are not valid extra data, yet the call reports success: with type None there is
    // nothing for them to fill, and they must not make a load fail.
    QVERIFY(d.group->fromExtraBytes(hex("07 07 07")));
    QVERIFY(d.group->toExtraBytes().isEmpty());
}

void DrcPanelsTest::micEffectVersionLeavesNoneLimiterAndWdrc()
{
    PanelFixture f;
    f.model.m_micEffectVersion = true;
    giveWdrcChannels(f, 1);
    Drc d(f, buildDrcSettingsPanel, 0x2101);
    QVERIFY(d.valid());
    // The other types stay in the list but are disabled, so the index of an entry remains its type
    // number.
    QCOMPARE(d.items(true), (QStringList{"None", "Limiter", "WDRC"}));
    // Keeping those tabs also keeps the rule that a tab's index is its type minus one, so WDRC is
    // still at 4.
    QCOMPARE(d.tabs->count(), 5); // the disabled types keep their tabs
}

void DrcPanelsTest::limiterFormOnZq33n()
{
    PanelFixture f;
    f.model.m_sdkIsZq33nV0711 = true;
    giveWdrcChannels(f, 1); // the limiter form has no WDRC layout and does not offer it
    Drc d(f, buildDrcSettingsPanel, 0x2101);
    QVERIFY(d.valid());
    QCOMPARE(d.items(), (QStringList{"None", "Limiter"}));
    QCOMPARE(d.tabs->count(), 1);
    QCOMPARE(d.panel->findChild<QToolButton*>(QStringLiteral("headerButton"))->text(), QStringLiteral("DRC Settings"));
    // The limiter form drops the other types but keeps the 112-byte size of the channel form.
    QCOMPARE(d.group->toBytes(), QByteArray(kSmall, '\0'));
    d.choose("Limiter");
    QCOMPARE(d.group->toBytes(),
             padded(hex("01 01 0000000000000000000000000000 0a000000 64000000 00800000 00800000"), kSmall));
    // Images of types this form does not offer are refused, among them the three-band limiter 03
    // 01.
    QVERIFY(!d.group->fromBytes(padded(hex("01 03"), kSmall)));
    QVERIFY(!d.group->fromBytes(padded(hex("03 01"), kSmall)));
    // Start time up to 9 ms, release row hidden, whole-dB threshold.
    auto* start = static_cast<IntValueView*>(d.group->values()[2]->view());
    QCOMPARE(start->spinBox()->maximum(), 9);
    QVERIFY(d.group->values()[3]->view()->widget()->isHidden());
    QCOMPARE(static_cast<DoubleValueView*>(d.group->values()[1]->view())->spinBox()->singleStep(), 1.0);
}

void DrcPanelsTest::linkedTypeTheFollowerCannotShowIsNotCopied()
{
    PanelFixture f;
    Drc leader(f, buildDrc2102Panel, 0x2102);
    // Set after the leader is built and before the follower, which then takes the limiter form.
    f.model.m_sdkIsZq33nV0711 = true;
    Drc follower(f, buildDrcSettingsPanel, 0x2101);
    QVERIFY(leader.valid() && follower.valid());
    // Id 1 links the type alone; the limiter and band rows of the two groups stay independent.
    linkValues(leader.group, follower.group, 1);
    leader.choose("Limiter");
    QCOMPARE(follower.type->value(), 1);
    const QByteArray limiterImage = follower.group->toBytes();
    // Type 6 does not exist in the follower's list. Copying it would leave the follower with a
    // type it has no tab or image layout for, so it stays on Limiter.
    leader.choose("MultiBand WDRC");
    QCOMPARE(follower.type->value(), 1);
    QCOMPARE(follower.group->toBytes(), limiterImage);
    QCOMPARE(follower.group->toBytes().size(), kSmall);
    QCOMPARE(follower.enabledTabs(), QList<int>{0});
}

void DrcPanelsTest::nonPositiveThresholdReadsAsTheMinimum()
{
    PanelFixture f;
    Drc d(f, buildDrc2102Panel, 0x2102);
    QVERIFY(d.valid());
    QByteArray image = padded(hex("01 01"), kFull);
    // The third word, at offset 24, is the threshold and is set to 0, which has no logarithm and
    // so no dB value.
    image.replace(16, 16, hex("0a000000 64000000 00000000 00800000"));
    QVERIFY(d.group->fromBytes(image));
    auto* threshold = dynamic_cast<DoubleValue*>(d.group->values()[1]);
    QVERIFY(threshold);
    QCOMPARE(threshold->value(), -60.0);
    // The value goes back as -60 dB and not as the 0 that was read: 32768 * 10^(-60/20) = 32.77,
    // rounded to 33 or 0x21.
    QCOMPARE(d.group->toBytes().mid(24, 4), hex("21 00 00 00"));
}

void DrcPanelsTest::thresholdOrderValidator()
{
    PanelFixture f;
    Drc d(f, buildDrc2102Panel, 0x2102);
    QVERIFY(d.valid());
    d.choose("Compressor");
    // The Compressor tab's thresholds, in row order: threshold 1, threshold 2.
    QWidget* page = d.tabs->ensurePage(2);
    // Compressor thresholds also exist on other tabs, so the values are picked by the page that
    // holds their widget. That also keeps them in row order.
    QList<DoubleValue*> values;
    for (Value* v : d.group->values()) {
        auto* view = dynamic_cast<DoubleValueView*>(v->view());
        if (view && page->isAncestorOf(view->widget()))
            values << static_cast<DoubleValue*>(v);
    }
    QCOMPARE(values.size(), 2);
    auto spin = [](DoubleValue* v) { return static_cast<DoubleValueView*>(v->view())->spinBox(); };
    // Must exist before the edits. It records the messages the validator raises, which the test
    // then counts and reads.
    ScriptedPrompt prompt;
    // Threshold 1 is lowered first, so it already lies below the new threshold 2 when that one is
    // checked against it.
    spin(values[0])->setValue(-30.0);
    spin(values[1])->setValue(-20.0);
    QVERIFY(prompt.asks().isEmpty());
    QCOMPARE(values[0]->value(), -30.0);
    QCOMPARE(values[1]->value(), -20.0);
    // -10 lies above threshold 2 at -20. The edit is refused, and both the value and the spin box
    // return to -30, so screen and group do not part.
    spin(values[0])->setValue(-10.0);
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks().first().title, QStringLiteral("invalid value"));
    QCOMPARE(prompt.asks().first().text, QStringLiteral("threshold 2 cannot samller than threshold 1"));
    QCOMPARE(values[0]->value(), -30.0);
    QCOMPARE(spin(values[0])->value(), -30.0);
    // The rule holds from the other side too: -40 would put threshold 2 below threshold 1 at -30.
    spin(values[1])->setValue(-40.0);
    QCOMPARE(prompt.asks().size(), 2);
    QCOMPARE(values[1]->value(), -20.0);
    spin(values[0])->setValue(-20.0);
    QCOMPARE(prompt.asks().size(), 2); // equal is accepted
    QCOMPARE(values[0]->value(), -20.0);
}

void DrcPanelsTest::crossoverValidatorRefusesEqualPoints()
{
    PanelFixture f;
    Drc d(f, buildDrc2102Panel, 0x2102);
    QVERIFY(d.valid());
    // The crossover rows are on the MultiBand Limiter page, which is made here without choosing
    // that type.
    QWidget* page = d.tabs->ensurePage(1);
    QList<IntValueView*> crossovers;
    for (Value* v : d.group->values()) {
        auto* view = dynamic_cast<IntValueView*>(v->view());
        // The two crossover rows are known by their upper limits, 600 for low-middle and 20000 for
        // middle-high, and come out in that order.
        if (view && page->isAncestorOf(view->widget()) &&
            (view->spinBox()->maximum() == 600 || view->spinBox()->maximum() == 20000))
            crossovers << view;
    }
    QCOMPARE(crossovers.size(), 2);
    ScriptedPrompt prompt;
    crossovers[1]->spinBox()->setValue(500);
    QVERIFY(prompt.asks().isEmpty());
    // Unlike the compressor thresholds, the crossovers may not be equal: 500 against 500 is
    // refused and the box returns to its default of 20, while 499 passes.
    crossovers[0]->spinBox()->setValue(500);
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks().first().text,
             QStringLiteral("low-middle crossover point should smaller than middle-high crossover point"));
    QCOMPARE(crossovers[0]->spinBox()->value(), 20);
    crossovers[0]->spinBox()->setValue(499);
    QCOMPARE(prompt.asks().size(), 1);
}

void DrcPanelsTest::freshCurveBlockAndItsPoints()
{
    PanelFixture f;
    Drc d(f, buildDrc2104Panel, 0x2104);
    QVERIFY(d.valid());
    d.choose("WDRC");
    const QByteArray block = hex(kFreshCurveBlock);
    QCOMPARE(block.size(), 68);
    const QByteArray expected = padded(hex("01 03 0000000000000000000000000000") + block, kFull);
    QCOMPARE(d.group->toBytes().toHex(' '), expected.toHex(' '));
    d.choose("MultiBand WDRC");
    // The head words are the crossover 20, an unused 0 and divider order 2. WDRC has two bands at
    // most, so one crossover is enough, and both bands start from the same fresh block.
    const QByteArray mb =
        hex("02 03 0000 14000000 00000000 02000000") + block + block;
    QCOMPARE(d.group->toBytes().toHex(' '), mb.toHex(' '));
}

void DrcPanelsTest::curveBlockRestoresAtMostSixPoints()
{
    PanelFixture f;
    Drc d(f, buildDrc2102Panel, 0x2102);
    QVERIFY(d.valid());
    QByteArray block = hex(kFreshCurveBlock);
    // The block has room for six points, 48 bytes from offset 4; the gains begin at 52.
    block.replace(4, 48, floats({0, 0, 20, 30, 40, 45, 60, 55, 100, 70, 140, 80}));
    // The count claims nine points. Trusting it would read the gains and the bytes behind them as
    // coordinates, so the reader must stop at six.
    block[60] = 9;
    QVERIFY(d.group->fromBytes(padded(hex("01 03 0000000000000000000000000000") + block, kFull)));
    auto* editor = d.tabs->ensurePage(4)->findChild<ui::WdrcConfigView*>();
    QVERIFY(editor);
    QCOMPARE(editor->points().size(), size_t(6));
    QCOMPARE(editor->points()[5], QPointF(140, 80));
    // Written back with the six points it holds.
    QCOMPARE(int(d.group->toBytes().at(16 + 60)), 6);
}

void DrcPanelsTest::curveEditReachesTheGroup()
{
    PanelFixture f;
    Drc d(f, buildDrc2102Panel, 0x2102);
    QVERIFY(d.valid());
    d.choose("WDRC");
    auto* editor = d.tabs->ensurePage(4)->findChild<ui::WdrcConfigView*>();
    QVERIFY(editor && editor->curveView());
    const QByteArray before = d.group->toBytes();
    // Calls the slot that removes a point, as an edit in the view would. Point 1 is the middle
    // one, (70,70), which leaves (0,0) and (140,140).
    editor->on_pointItemRemove(1);
    const QByteArray image = d.group->toBytes();
    // The remaining points move up to the front of the block and the count at offset 60 falls from
    // 3 to 2.
    QCOMPARE(int(image.at(16 + 60)), 2);
    QCOMPARE(image.mid(16 + 4, 16), floats({0, 0, 140, 140}));
    QVERIFY(image != before);
    QCOMPARE(f.pending().last(), groupWrite(5, 0x2102, image));
}

void DrcPanelsTest::rmsTimeOnlyForTheRmsDetector()
{
    PanelFixture f;
    giveWdrcChannels(f, 1);
    Drc full(f, buildDrc2102Panel, 0x2102);
    Drc channel(f, buildDrcSettingsPanel, 0x2101);
    QVERIFY(full.valid() && channel.valid());
    // The rms time is the first one-byte row with the range 5 to 25 in each WDRC page.
    for (QWidget* page : {full.tabs->ensurePage(4), channel.tabs->ensurePage(4)}) {
        IntValue* rms = nullptr;
        IntValue* detect = nullptr;
        for (ValueGroup* g : {full.group, channel.group}) {
            for (Value* v : g->values()) {
                auto* view = dynamic_cast<IntValueView*>(v->view());
                // The !rms test keeps the first match, as a later row with the same range would
                // otherwise replace it.
                if (!rms && view && page->isAncestorOf(view->widget()) && view->spinBox()->minimum() == 5 &&
                    view->spinBox()->maximum() == 25)
                    rms = static_cast<IntValue*>(v);
                auto* combo = dynamic_cast<ComboBoxView*>(v->view());
                if (!detect && combo && page->isAncestorOf(combo->widget()) && combo->comboBox()->itemText(0) == "PEAK")
                    detect = static_cast<IntValue*>(v);
            }
        }
        QVERIFY(rms && detect);
        // Asked up to the page, because no type is chosen and the tab itself is disabled.
        QVERIFY(!rms->view()->widget()->isEnabledTo(page)); // PEAK at the start
        detect->setValue(1);
        QVERIFY(rms->view()->widget()->isEnabledTo(page));
        detect->setValue(0);
        QVERIFY(!rms->view()->widget()->isEnabledTo(page));
    }
}

void DrcPanelsTest::threeCornerPointsLeaveTheRestZero()
{
    PanelFixture f;
    giveWdrcChannels(f, 1);
    Drc d(f, buildDrcSettingsPanel, 0x2101);
    QVERIFY(d.valid());
    d.choose("WDRC");
    // Ratios 1: one line to the knee into the mpo, (0,10) (80,90) (140,90).
    QVERIFY(d.group->fromExtraBytes(hex("00 01") + floats({10, 90, 1, 10, 1, 40})));
    const QByteArray block = d.group->toBytes().mid(16, 48);
    QCOMPARE(block.mid(4, 24), floats({0, 10, 80, 90, 140, 90}));
    // Room for the two unused corners, 2 * 8 bytes. It must be cleared, or the corners of the
    // default curve would remain in the image.
    QCOMPARE(block.mid(28, 16), QByteArray(16, '\0'));
    QCOMPARE(int(block.at(44)), 3);
}

void DrcPanelsTest::curveOutlivesItsPage()
{
    PanelFixture f;
    Drc d(f, buildDrc2102Panel, 0x2102);
    QVERIFY(d.valid());
    d.choose("WDRC");
    d.tabs->ensurePage(4)->findChild<ui::WdrcConfigView*>()->on_pointItemRemove(1);
    const QByteArray image = d.group->toBytes();
    // The page goes first (as when the view closes its pages); the group still writes
    // and reads its curve.
    f.panels.clear();
    QCOMPARE(d.group->toBytes(), image);
    // A changed curve shows that reading works without the editor too, and that the group does not
    // just repeat the last image.
    QByteArray other = image;
    other.replace(16 + 4, 24, floats({0, 0, 50, 60, 140, 100}));
    other[16 + 60] = 3;
    QVERIFY(d.group->fromBytes(other));
    QCOMPARE(d.group->toBytes(), other);
}


namespace {

// Indexed by type number, so kTypeNames[3] is the combo text for type 3.
const QStringList kTypeNames{"None", "Limiter", "MultiBand Limiter", "Compressor", "MultiBand Compressor", "WDRC",
                             "MultiBand WDRC"};

// Rows: every DRC group id and form, with an image (and extra data) to load before the
// late panel exists, and a type to choose on the panel afterwards.
void addLateRows()
{
    QTest::addColumn<int>("groupId");
    QTest::addColumn<int>("wdrcChannels");
    QTest::addColumn<bool>("micEffect");
    QTest::addColumn<bool>("zq33n");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<int>("loadedType");
    QTest::addColumn<Points>("curve"); // the loaded tab's curve editor's points
    QTest::addColumn<QString>("choose");
    // Each number differs from the default record, so a channel left at its defaults cannot pass
    // for a loaded one.
    const QByteArray record = floats({20, 100, 0.5f, 30, 3, 60});
    const QByteArray channelWdrc = oneChannelWdrcImage("01 01");
    QTest::newRow("0x2102 compressor")
        << 0x2102 << 0 << false << false
        << padded(hex("01 02 0000000000000000000000000000") + words({20, 300, 16384, 32768, 32768, 100, 200, 300}),
                  kFull)
        << QByteArray() << 3 << Points() << QString("MultiBand WDRC");
    // Attack 50, release 400, four of six points, two gains, then count 4 and rms time 10 with the
    // RMS detector. The gains keep a fraction so that rounding on the way to a widget would show.
    QByteArray curveBlock = hex("3200 9001") + floats({0, 0, 40, 50, 90, 80, 140, 100, 0, 0, 0, 0}) +
                            floats({1.5f, -2.5f}) + hex("04 0a 01 00 00000000");
    QTest::newRow("0x2103 WDRC curve")
        << 0x2103 << 0 << false << false << padded(hex("01 03 0000000000000000000000000000") + curveBlock, kFull)
        << QByteArray() << 5 << Points{{0, 0}, {40, 50}, {90, 80}, {140, 100}} << QString("Compressor");
    QTest::newRow("0x2104 multiband compressor, two stages")
        << 0x2104 << 0 << false << false << twoStageCompressorImage(2) << QByteArray() << 4 << Points()
        << QString("Limiter");
    QTest::newRow("0x2101 channel form, no WDRC channel")
        << 0x2101 << 0 << false << false
        << padded(hex("01 01 0000000000000000000000000000") + words({20, 200, 16384, 32768}), kSmall)
        << QByteArray() << 1 << Points() << QString("Compressor");
    QTest::newRow("0x2101 channel form, one WDRC channel")
        << 0x2101 << 1 << false << false << channelWdrc << hex("00 01") + record << 5 << Points()
        << QString("Limiter");
    // Channel 1 gets other times than channel 0 (9 and 600 against 7 and 300), and PEAK and
    // PERPOINT where channel 0 has RMS and TWOPOINT, the two settings that link the channels.
    QByteArray twoChannels = channelWdrc;
    twoChannels[2] = 2;
    twoChannels.replace(64, 48, hex("0900 5802") + QByteArray(40, '\0') + hex("05 05 00 00"));
    QTest::newRow("0x2101 channel form, two WDRC channels")
        << 0x2101 << 2 << false << false << twoChannels
        << hex("00 02") + record + floats({15, 95, 0.8f, 20, 2.5f, 50}) << 5 << Points() << QString("None");
    QTest::newRow("0x2101 channel form, types restricted")
        << 0x2101 << 1 << true << false << channelWdrc << hex("00 01") + record << 5 << Points()
        << QString("Limiter");
    QTest::newRow("0x2101 limiter form")
        << 0x2101 << 1 << false << true
        << padded(hex("01 01 0000000000000000000000000000") + words({5, 100, 32768, 32768}), kSmall)
        << QByteArray() << 1 << Points() << QString("None");
}

} // namespace

void DrcPanelsTest::latePanelMatchesOneBuiltWhole_data()
{
    addLateRows();
}

void DrcPanelsTest::latePanelMatchesOneBuiltWhole()
{
    QFETCH(int, groupId);
    QFETCH(int, wdrcChannels);
    QFETCH(bool, micEffect);
    QFETCH(bool, zq33n);
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, extra);
    QFETCH(int, loadedType);
    QFETCH(Points, curve);
    QFETCH(QString, choose);
    QStringList outcome[2];
    // The whole-built run comes first and fills outcome[0]; the late run fills outcome[1] through
    // the same steps. Whatever the steps record has to match at the end.
    for (bool late : {false, true}) {
        PanelFixture f;
        prepare(f, wdrcChannels, micEffect, zq33n);
        DrcRun run(f, groupId, late);
        QVERIFY(run.group && run.type);
        QStringList& o = outcome[late];
        // Records the fresh state before any load, so defaults that come from the values can be
        // told from defaults set by the widgets.
        o << run.group->toBytes().toHex() << run.group->toExtraBytes().toHex();
        QVERIFY(run.group->fromBytes(image));
        QVERIFY(extra.isEmpty() || run.group->fromExtraBytes(extra));
        QCOMPARE(run.type->value(), loadedType);
        o << run.group->toBytes().toHex() << run.group->toExtraBytes().toHex() << f.pending();
        // The configuration image the mode exports and saves to the device.
        QByteArray file;
        QString error;
        // Done before page() is called: on the late run the export has to work from values alone.
        QVERIFY2(buildEffectConfigImage(DeviceChannel::kEqConfig, EQVer{}, {f.m_mode}, &file, &error),
                 qPrintable(error));
        QVERIFY(file.contains(run.group->toBytes()));
        o << file.toHex();
        if (late) {
            QVERIFY(!f.registry()->panelsComplete());
            // Shows that loading and exporting did not quietly build the panel; otherwise the late
            // run would test the same thing as the whole one.
            QVERIFY(!run.type->view());
        }
        QWidget* panel = run.page();
        QVERIFY(panel);
        // The loaded type's tab is the one open.
        auto* tabs = panel->findChild<QTabWidget*>(QStringLiteral("drcTypeTabs"));
        QVERIFY(tabs);
        // The type was set before the tabs existed, so on the late run the panel must pick its
        // open tab from the value as it is being made.
        QCOMPARE(tabs->currentIndex(), loadedType - 1);
        QCOMPARE(tabs->isTabEnabled(loadedType - 1), true);
        QCOMPARE(run.combo()->currentText(), kTypeNames[loadedType]);
        if (!curve.empty())
            QCOMPARE(tabs->widget(loadedType - 1)->findChild<ui::WdrcConfigView*>()->points(), curve);
        if (late) {
            // The page of the open type is the only one made.
            auto* lazy = qobject_cast<LazyTabWidget*>(tabs);
            QVERIFY(lazy);
            // Has to stand before shownState, which makes the other pages and would spoil the
            // count.
            QCOMPARE(lazy->madePageCount(), 1);
            QVERIFY(lazy->isPageMade(loadedType - 1));
        }
        o << shownState(run.group, panel);
        QStringList enabledTypes;
        auto* model = qobject_cast<QStandardItemModel*>(run.combo()->model());
        for (int i = 0; i < run.combo()->count(); ++i)
            enabledTypes << run.combo()->itemText(i) + (model->item(i)->isEnabled() ? "" : " (disabled)");
        o << enabledTypes.join(", ");
        // An edit on the panel sends the whole group.
        run.choose(choose);
        // The write is compared with the group's own image, so it must hold the loaded values
        // along with the newly chosen type.
        QCOMPARE(f.pending().last(), groupWrite(5, groupId, run.group->toBytes()));
        o << f.pending() << shownState(run.group, panel);
    }
    QCOMPARE(outcome[1], outcome[0]);
}

void DrcPanelsTest::typeLoadedLaterOpensItsPageOverTheLoadedValues_data()
{
    addLateRows();
}

// A panel open at no type gets a type later: the type's page is made then, over the
// values as loaded, and shows what a page made before the load shows.
void DrcPanelsTest::typeLoadedLaterOpensItsPageOverTheLoadedValues()
{
    QFETCH(int, groupId);
    QFETCH(int, wdrcChannels);
    QFETCH(bool, micEffect);
    QFETCH(bool, zq33n);
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, extra);
    QFETCH(int, loadedType);
    QFETCH(Points, curve);
    QStringList shown[2];
    // Both runs are late. What differs is whether all the pages are made before the image arrives
    // or the loaded type's page is made in response to it.
    for (bool before : {true, false}) {
        PanelFixture f;
        prepare(f, wdrcChannels, micEffect, zq33n);
        DrcRun run(f, groupId, true);
        QVERIFY(run.group && run.type);
        QWidget* panel = run.page();
        QVERIFY(panel);
        auto* tabs = panel->findChild<LazyTabWidget*>(QStringLiteral("drcTypeTabs"));
        QVERIFY(tabs);
        // No type: only the tab on show has its page, disabled.
        QCOMPARE(tabs->madePageCount(), 1);
        QCOMPARE(tabs->currentIndex(), 0);
        if (before)
            tabs->ensureAllPages();
        QVERIFY(run.group->fromBytes(image));
        // The image goes first, because extra data is ignored unless the type is already WDRC.
        QVERIFY(extra.isEmpty() || run.group->fromExtraBytes(extra));
        QCOMPARE(tabs->currentIndex(), loadedType - 1);
        QVERIFY(tabs->isTabEnabled(loadedType - 1));
        QVERIFY(tabs->isPageMade(loadedType - 1));
        // Tab 0 was made at the start and serves the Limiter, type 1. Another type adds its own
        // page, for two in all.
        if (!before)
            QCOMPARE(tabs->madePageCount(), loadedType == 1 ? 1 : 2);
        QWidget* page = tabs->widget(loadedType - 1);
        if (!curve.empty())
            QCOMPARE(page->findChild<ui::WdrcConfigView*>()->points(), curve);
        shown[before] = pageShown(run.group, panel, page);
        // Two empty lists would be equal too, so the page has to show at least two entries for the
        // comparison to mean something.
        QVERIFY(shown[before].size() > 1);
    }
    QCOMPARE(shown[0], shown[1]);
}

void DrcPanelsTest::resetBeforeThePanelKeepsWhatTheWholePanelKeeps_data()
{
    addLateRows();
}

// A reset passes by the rows a panel shows disabled; a panel not made yet has the same
// rows closed.
void DrcPanelsTest::resetBeforeThePanelKeepsWhatTheWholePanelKeeps()
{
    QFETCH(int, groupId);
    QFETCH(int, wdrcChannels);
    QFETCH(bool, micEffect);
    QFETCH(bool, zq33n);
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, extra);
    QFETCH(int, loadedType);
    QStringList outcome[2];
    QByteArray loaded;
    for (bool late : {false, true}) {
        PanelFixture f;
        prepare(f, wdrcChannels, micEffect, zq33n);
        DrcRun run(f, groupId, late);
        QVERIFY(run.group && run.type);
        QVERIFY(run.group->fromBytes(image));
        QVERIFY(extra.isEmpty() || run.group->fromExtraBytes(extra));
        loaded = run.group->toBytes();
        f.model.resetValueGroup(DeviceChannel::kEqConfig, run.group);
        QStringList& o = outcome[late];
        o << run.group->toBytes().toHex() << f.pending();
        // The type goes first and closes every tab, so only the values without a row
        // (fixed words, curve points) go back to their defaults.
        QCOMPARE(run.type->value(), 0);
        // Setting the type back opens its tab again and makes the rows the reset passed by visible
        // in the image.
        run.type->setValue(loadedType);
        o << run.group->toBytes().toHex() << run.group->toExtraBytes().toHex();
        QVERIFY(run.page());
        o << shownState(run.group, run.page());
    }
    QCOMPARE(outcome[1], outcome[0]);
    // Held rows read back as loaded (a curve's points excepted).
    if (loadedType != 5 || groupId == 0x2101)
        QCOMPARE(outcome[1][2], QString::fromLatin1(loaded.toHex()));
}

void DrcPanelsTest::lateFollowerFollowsAsOneBuiltWhole_data()
{
    QTest::addColumn<int>("groupId");
    QTest::addColumn<int>("wdrcChannels");
    QTest::addColumn<bool>("zq33n");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QByteArray>("leaderImage");
    QTest::addColumn<QByteArray>("afterReset");
    // A compressor band at its defaults: start 10, release 100, both thresholds at 0 dB, the fixed
    // words 32768 and 100, and both ratios 100.
    const QByteArray defaultBand = words({10, 100, 32768, 32768, 32768, 100, 100, 100});
    // The leader's two stages and divider order 4 reach the follower; a reset keeps
    // them and the high band (left out by two stages), and resets the rest of the tab.
    QTest::newRow("0x2102 multiband compressor")
        << 0x2102 << 0 << false << twoStageCompressorImage(2)
        << padded(hex("02 02 0000") + words({100, 2000, 4}) + defaultBand + defaultBand + defaultBand, kFull)
        << padded(hex("02 02 0000") + words({20, 1000, 4}) + defaultBand + defaultBand +
                      words({40, 500, 16384, 32768, 32768, 100, 400, 500}),
                  kFull);
    // The rms time is kept while the detector is PEAK.
    QTest::newRow("0x2101 channel form, WDRC")
        << 0x2101 << 1 << false << oneChannelWdrcImage("00 01")
        << padded(hex("01 03 0000000000000000000000000000") + hex(kFreshCurveBlock), kFull)
        << padded(hex("01 03 01 00000000000000000000000000") +
                      hex("0200 c800 00000000 00000000 00002041 0000a041 00002042 00004842 0000f042 0000b442"
                          " 00000c43 0000b442 05 0a 00 00"),
                  kSmall);
    // A type the limiter form cannot show stays out; its limiter rows reset.
    QTest::newRow("0x2101 limiter form")
        << 0x2101 << 0 << true
        << padded(hex("01 01 0000000000000000000000000000") + words({5, 100, 16384, 32768}), kSmall)
        << twoStageCompressorImage(4)
        << padded(hex("01 01 0000000000000000000000000000") + words({10, 100, 32768, 32768}), kSmall);
}

void DrcPanelsTest::lateFollowerFollowsAsOneBuiltWhole()
{
    QFETCH(int, groupId);
    QFETCH(int, wdrcChannels);
    QFETCH(bool, zq33n);
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, leaderImage);
    QFETCH(QByteArray, afterReset);
    QStringList outcome[2];
    for (bool late : {false, true}) {
        PanelFixture f;
        // The leader lives in a mode of its own, because one row's follower is also group 0x2102
        // and a single registry would then hold the same id twice.
        ModeContext leaderMode(9, 0x99, QStringLiteral("L"), std::vector<int>{});
        std::unique_ptr<QWidget> leaderPanel(buildDrc2102Panel(DeviceChannel::kEqConfig, leaderMode.registry()));
        ValueGroup* leader = leaderMode.registry()->findGroup(0x2102);
        prepare(f, wdrcChannels, false, zq33n);
        DrcRun run(f, groupId, late);
        QVERIFY(leader && run.group);
        QVERIFY(run.group->fromBytes(image));
        // As type-1 constraints link two groups.
        for (int id = 1; id <= 4; ++id)
            linkValues(leader, run.group, id);
        QVERIFY(leader->fromBytes(leaderImage));
        QStringList& o = outcome[late];
        o << run.group->toBytes().toHex() << f.pending();
        f.model.resetValueGroup(DeviceChannel::kEqConfig, run.group);
        // Checked against fixed bytes besides the comparison of the two runs, which would not
        // notice if both went wrong in the same way.
        QCOMPARE(run.group->toBytes().toHex(' '), afterReset.toHex(' '));
        o << f.pending();
        QVERIFY(run.page());
        // A linked type is the leader's to choose, so its combo box is closed. A panel made after
        // the linking has to find this out from the value.
        QVERIFY(!run.combo()->isEnabled());
        o << shownState(run.group, run.page());
        // Still following once the panel is there.
        QVERIFY(leader->fromBytes(padded(hex("01 01 0000000000000000000000000000") + words({20, 200, 16384, 32768}),
                                         kFull)));
        QCOMPARE(run.type->value(), 1);
        o << run.group->toBytes().toHex() << f.pending() << shownState(run.group, run.page());
    }
    QCOMPARE(outcome[1], outcome[0]);
}

void DrcPanelsTest::curveOfFewerThanTwoPointsReadsAsTheInitialCurve_data()
{
    QTest::addColumn<bool>("late");
    QTest::addColumn<bool>("pageGone");
    QTest::newRow("panel built whole") << false << false;
    QTest::newRow("panel not made yet") << true << false;
    // Together with the other rows this covers the places a curve can be read: with an open
    // editor, before there is one, and after it is deleted.
    QTest::newRow("page gone") << false << true;
}

// As the curve editor takes it: one point forms no curve, the initial one takes its place.
void DrcPanelsTest::curveOfFewerThanTwoPointsReadsAsTheInitialCurve()
{
    QFETCH(bool, late);
    QFETCH(bool, pageGone);
    PanelFixture f;
    DrcRun run(f, 0x2102, late);
    QVERIFY(run.group);
    const QByteArray head = hex("01 03 0000000000000000000000000000");
    QByteArray block = hex(kFreshCurveBlock);
    // A valid four-point curve goes in first. The initial curve seen at the end must then come
    // from the one-point load and cannot be a leftover from the start.
    block.replace(4, 32, floats({0, 0, 40, 50, 90, 80, 140, 100}));
    block[60] = 4;
    QVERIFY(run.group->fromBytes(padded(head + block, kFull)));
    QCOMPARE(run.group->toBytes().mid(16 + 4, 32), floats({0, 0, 40, 50, 90, 80, 140, 100}));
    if (pageGone)
        f.panels.clear();
    block.replace(4, 32, floats({10, 20, 0, 0, 0, 0, 0, 0}));
    // A count of 1 makes just (10,20) valid. The load still succeeds, and the point is given up
    // for (0,0) (70,70) (140,140).
    block[60] = 1;
    QVERIFY(run.group->fromBytes(padded(head + block, kFull)));
    QCOMPARE(run.group->toBytes().toHex(' '), padded(head + hex(kFreshCurveBlock), kFull).toHex(' '));
    // Once the panels are cleared, run.panel points to a deleted widget and page() would return
    // it, so the editor is checked in the other two rows alone.
    if (!pageGone) {
        QVERIFY(run.page());
        const Points initial{{0, 0}, {70, 70}, {140, 140}};
        QCOMPARE(run.page()->findChild<QTabWidget*>(QStringLiteral("drcTypeTabs"))->widget(4)
                     ->findChild<ui::WdrcConfigView*>()->points(),
                 initial);
    }
}

// Supplies main() with the application object and runs the slots. The moc output is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(DrcPanelsTest)
#include "tst_drc_panels.moc"
