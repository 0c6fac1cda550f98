/*
 * Checks the EQ groups at byte level: the images they produce, the keyed writes their edits queue,
 * the malformed images they must refuse, and the editor dialog with its undo. Most tests build an
 * EqRig, which sets a point count in the model, makes one group and exposes its gain value, points
 * and chart. A rig can also hold the values alone, and several tests run such a rig beside a
 * complete one and demand identical traffic. Most groups send point records, in float or
 * fixed-point form, while 0x2021 sends filter coefficients computed by an EQPlotCore. Sends go to
 * the model installed last, so tests with two rigs must activate one before editing it.
 */
#include "effects/EffectPanelRegistry.h"
#include "effects/EqPanels.h"
#include "eq/CurveView.h"
#include "eq/EQDefaults.h"
#include "eq/EQEditDialog.h"
#include "eq/EQPlotCore.h"
#include "eq/EQPointInfoView.h"
#include "eq/EQPointModel.h"
#include "eq/EQPointSet.h"
#include "eq/StatiViewEQPointForm.h"
#include "support/EffectPanelFixture.h"
#include "support/ShellModal.h"
#include "values/DoubleValue.h"
#include "values/DoubleValueView.h"
#include "values/EQPointModelValue.h"
#include "values/SnapFile.h"
#include "values/ValueRegistry.h"
#include "widgets/Spoiler.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <cstring>

// The offscreen platform plugin of Qt 5.15 never frees its screen.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this function up by its C name at run time and skips leaks that match
    // the pattern. Without it, the platform plugin's leak would make a sanitized run fail at exit.
    return "leak:libqoffscreen\n";
}

using effecttest::hex;
using effecttest::PanelFixture;

namespace {

// A panel of one EQ group with n points, built whole with its chart made at once (as
// the editor makes it), or only its values (as a mode not shown yet holds them).
struct EqRig
{
    enum Build { WithChart, ValuesOnly };

    EqRig(int groupId, int points, Build build = WithChart) : fixture(6)
    {
        const EqModuleDef* def = eqModule(groupId);
        // The number of points must be in the model before the group is made, because the builder
        // sizes the group from it. A group id outside the module table falls back to channel 5.
        fixture.model.m_eqSegmentCounts[def ? def->channel : 5][groupId] = points;
        // This path leaves panel and curve null; makePanel() and makeChart() fill them when a test
        // asks.
        if (build == ValuesOnly) {
            createEffectPanels(def ? def->channel : 5, fixture.registry(), {groupId});
            group = fixture.registry()->findGroup(groupId);
            return;
        }
        panel = fixture.keep(EffectPanelRegistry::builder(groupId)(0, fixture.registry()));
        group = fixture.registry()->findGroup(groupId);
        makeChart();
    }
    // The chart as the editor first opening makes it.
    void makeChart()
    {
        // The views come in a fixed order, the curve first and the total gain second. A repeated
        // call adds no views.
        fixture.registry()->makeEqViews();
        curve = fixture.registry()->eqViews().empty()
            ? nullptr
            : qobject_cast<CurveView*>(fixture.registry()->eqViews().front().first.data());
    }
    // The panel of a values-only rig, as the mode's first showing makes it; a page
    // (kept by the fixture) takes the layout.
    QWidget* makePanel()
    {
        // Asking for the layout is what makes the panel. A layout that already has a parent was
        // taken by a page before and must not be set on a second one.
        QVBoxLayout* layout = fixture.registry()->panelLayout();
        if (layout && !layout->parent())
            fixture.keep(new QWidget)->setLayout(layout);
        // The first Spoiler found is the panel; items of other kinds fail the cast and are passed
        // over. With no layout the result stays null, which the callers check.
        for (int i = 0; layout && i < layout->count() && !panel; ++i)
            panel = qobject_cast<Spoiler*>(layout->itemAt(i)->widget());
        return panel;
    }
    // Sends go to this rig's controller (the rig made last took them).
    void activate() { setEffectModel(&fixture.model); }
    EQPointModel* model(int i) const
    {
        // Value 0 of an EQ group is the total gain, so point i is value i + 1.
        return static_cast<EQPointModelValue*>(group->values()[size_t(i) + 1])->model();
    }
    DoubleValue* gain() const { return static_cast<DoubleValue*>(group->values().front()); }
    QStringList pending() const { return fixture.pending(); }
    // The pending form of a keyed write: group id, mode id 2, payload.
    static QString keyed(int channel, int groupId, const QByteArray& payload)
    {
        return effecttest::groupWrite(channel, groupId, payload);
    }

    PanelFixture fixture;
    QWidget* panel = nullptr;
    ValueGroup* group = nullptr;
    // A plain pointer that is not cleared when the mode goes, so channelResetWhileEditorOpen
    // watches the curve through a QPointer.
    CurveView* curve = nullptr;
};

// Copies each word in the host's byte order, which agrees with the little-endian hex literals on a
// little-endian machine.
QByteArray words(std::initializer_list<int32_t> list)
{
    QByteArray out;
    for (int32_t w : list)
        out.append(reinterpret_cast<const char*>(&w), 4);
    return out;
}

// Puts a float32 into image at offset.
void putFloat(QByteArray& image, int offset, float x)
{
    // Replaces four bytes with four, so the image keeps its size and later offsets stay valid.
    image.replace(offset, 4, QByteArray(reinterpret_cast<const char*>(&x), 4));
}

// One filter section of a point at one sample rate: five Q20 words, 20 bytes.
QByteArray rateQ20(EQPlotCore* core, int index, float rate)
{
    int32_t w[5] = {};
    core->exportRateQ20(w, index, rate);
    return QByteArray(reinterpret_cast<const char*>(w), 20);
}

QPushButton* editButton(QWidget* panel)
{
    if (!panel)
        return nullptr;
    // Searches the panel at every depth by the button's text. The result is null if there is no
    // panel or no such button.
    for (QPushButton* b : panel->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Edit"))
            return b;
    return nullptr;
}

// The 45 Q20 words of point index as a core made from nothing but these points gives them.
QByteArray referenceWords(std::vector<EQPointParams> points, int index)
{
    const std::vector<float> freqs = makeEQPlotFrequencies();
    // A separate core that has seen no edits, only the final points. Comparing with it shows
    // whether a rig's core, updated edit by edit, ended up at the same coefficients.
    std::unique_ptr<EQPlotCore> core =
        EQPlotCore::create(eqVersionForFormat(7), freqs.data(), int(freqs.size()), points.data(), int(points.size()));
    if (!core)
        return QByteArray();
    // Section counts come from all points together and are set before the points are computed one
    // by one; the export reads the result.
    core->updateSectionCounts(points.data());
    for (size_t i = 0; i < points.size(); ++i)
        core->updatePoint(nullptr, &points[i], int(i));
    // Nine sample rates with five words each, which makes 180 bytes.
    int32_t w[45] = {};
    core->exportPointQ20(w, index);
    return QByteArray(reinterpret_cast<const char*>(w), sizeof w);
}

void everyEqGroup()
{
    QTest::addColumn<int>("groupId");
    int count = 0;
    // The rows come from the module table itself, so a group added there is tested without a
    // change here.
    const EqModuleDef* modules = eqModules(&count);
    for (int i = 0; i < count; ++i)
        QTest::addRow("0x%x", modules[i].groupId) << modules[i].groupId;
}

// The same edits on a rig with its chart or without: a point moved, another switched
// off, the total gain.
void editPointsAndGain(EqRig& rig)
{
    rig.activate();
    rig.model(1)->setCenterFreq(1234);
    rig.model(1)->setGain(2.5);
    // The two setters above queue nothing themselves. This call sends the point once, with both
    // changes in it.
    rig.model(1)->emitValueChanged();
    // Goes the way of the info view's checkbox and sends by itself, so the three edits leave three
    // pending writes in total.
    rig.model(2)->enableChangedFromInfoView(false);
    rig.gain()->setValue(1.5);
}

} // namespace

class TestEqPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerEffectPanels(); }
    void everyEqGroupHasABuilder_data();
    void everyEqGroupHasABuilder();
    void emptyCurveGivesTwelveBytes();
    void tenPointsGive172Bytes();
    void coefficientGroupImage();
    void gainChangeIsKeyedMinusOne_data();
    void gainChangeIsKeyedMinusOne();
    void pointChangeSendsItsRecord();
    void disabledCoefficientPointIsPassThrough();
    void wholeGroupSendIsOneKeyedWritePerValue();
    void countLimitsTheParsedPoints();
    void refusedBlocksChangeNothing_data();
    void refusedBlocksChangeNothing();
    void refusedImagesChangeNothingWhoeverDecodes_data();
    void refusedImagesChangeNothingWhoeverDecodes();
    void randomSnapOfTheRightSizeIsRefused();
    void nanGainSnapIsRefused();
    void snapFilters_data();
    void snapFilters();
    void zq33nSdkSnapsPoints();
    void closingEditorRefreshesRows();
    void channelResetWhileEditorOpen_data();
    void channelResetWhileEditorOpen();
    void valuesWithoutAChartSendAsWithOne_data() { everyEqGroup(); }
    void valuesWithoutAChartSendAsWithOne();
    void editorOfALatePanelUndoesAsAnEagerOne_data() { everyEqGroup(); }
    void editorOfALatePanelUndoesAsAnEagerOne();
};

void TestEqPanel::everyEqGroupHasABuilder_data()
{
    QTest::addColumn<int>("groupId");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("floatFormat");
    // The last column tells whether gain and Q are stored as float32 in the point records (true)
    // or as fixed-point words (false).
    const struct { int id; const char* title; int channel; bool f; } rows[] = {
        {0x1009, "Reverberation EQ", 6, false}, {0x2001, "Song EQ", 5, false}, {0x2002, "Call EQ", 5, false},
        {0x2003, "AEC EQ", 5, false},           {0x2011, "Song EQ", 5, true},  {0x2012, "Call EQ", 5, true},
        {0x2013, "AEC EQ", 5, true},            {0x2014, "HearAid EQ 1", 5, true}, {0x2015, "HearAid EQ 2", 5, true},
        {0x2021, "EQ", 5, true},
    };
    for (const auto& r : rows)
        QTest::newRow(qPrintable(QStringLiteral("0x%1").arg(r.id, 0, 16))) << r.id << r.title << r.channel << r.f;
}

void TestEqPanel::everyEqGroupHasABuilder()
{
    QFETCH(int, groupId);
    QFETCH(QString, title);
    QFETCH(int, channel);
    QFETCH(bool, floatFormat);
    QVERIFY(isEqGroup(groupId));
    QVERIFY(EffectPanelRegistry::eqGroupIds().count(groupId));
    QVERIFY(EffectPanelRegistry::builder(groupId));
    EqRig rig(groupId, 2);
    auto* spoiler = qobject_cast<Spoiler*>(rig.panel);
    QVERIFY(spoiler);
    QToolButton* header = spoiler->findChild<QToolButton*>();
    QVERIFY(header);
    QCOMPARE(header->text(), title);
    QCOMPARE(eqModule(groupId)->channel, channel);
    // The total gain and the two points.
    QCOMPARE(rig.group->values().size(), size_t(3));
    auto* point = static_cast<EQPointModelValue*>(rig.group->values()[1]);
    QCOMPARE(point->floatFormat(), floatFormat);
    QCOMPARE(rig.curve->models().size(), size_t(2));
    QVERIFY(editButton(rig.panel));
    QCOMPARE(rig.panel->findChildren<StatiViewEQPointForm*>().size(), 3); // header and two rows
    // Every EQ id of the registry's set is one of the ten.
    for (int id : EffectPanelRegistry::eqGroupIds())
        QVERIFY(eqModule(id) && EffectPanelRegistry::builder(id));
}

void TestEqPanel::emptyCurveGivesTwelveBytes()
{
    EqRig rig(0x2001, 0);
    // Gain, count and mask, four bytes each, are there even without points.
    QCOMPARE(rig.group->toBytes(), hex("00000000 00000000 00000000"));
    QVERIFY(editButton(rig.panel));
    QCOMPARE(rig.panel->findChildren<StatiViewEQPointForm*>().size(), 1);
}

void TestEqPanel::tenPointsGive172Bytes()
{
    EqRig rig(0x2011, 10);
    const QByteArray image = rig.group->toBytes();
    // 12 bytes of head and ten records of 16.
    QCOMPARE(image.size(), 172);
    // Count 10, and a mask of 0x3FF with one bit for each of the ten points switched on.
    QCOMPARE(image.left(12), hex("00000000 0A000000 FF030000"));
    // First record: index 0, peaking, 25 Hz, gain 0.0, Q 0.7 (float form).
    float q = 0.7f;
    QByteArray qBytes(reinterpret_cast<const char*>(&q), 4);
    QCOMPARE(image.mid(12, 16), hex("0000 0200 19000000 00000000") + qBytes);
    // The last record is point 9 at 22050 Hz clamped to 22000 (0x55F0).
    QCOMPARE(image.mid(12 + 16 * 9, 8), hex("0900 0200 F0550000"));
    // The fixed-point form of 0x2001: gain Q20, Q Q24 (0.7 * 2^24 = 11744051).
    EqRig fixed(0x2001, 1);
    // The value -1.5 is exact in Q20: -1.5 * 2^20 = -1572864, the first of the two words expected
    // below.
    fixed.model(0)->setGain(-1.5);
    fixed.model(0)->notifyChanged();
    // 0x2B1D is 11037 Hz, the default frequency of a single point.
    QCOMPARE(fixed.group->toBytes().mid(12), hex("0000 0200 1D2B0000") + words({-1572864, 11744051}));
}

void TestEqPanel::coefficientGroupImage()
{
    EqRig rig(0x2021, 3);
    rig.gain()->setValue(-1.5);
    rig.model(0)->setGain(6);
    rig.model(2)->setGain(-3);
    // The middle point is switched off, so that leaving it out and keeping the right indexes of
    // the others can both be seen.
    rig.model(1)->setEnable(false);
    for (int i = 0; i < 3; ++i)
        rig.model(i)->notifyChanged();
    const QByteArray image = rig.group->toBytes();
    // 12 bytes of head, 2 enabled points * 9 rates * 20 bytes = 360, and a point block of 12 + 3 *
    // 16 = 60.
    QCOMPARE(image.size(), 432);
    // -1.5 * 2^20 = -1572864 = 0xFFE80000; m = 2; mask bits 1 and 3.
    QCOMPARE(image.left(12), hex("0000E8FF 02000000 0A000000"));
    // Rate-major in 44100, 22050, 11025, 48000, 24000, 12000, 32000, 16000, 8000.
    const float rates[] = {44100, 22050, 11025, 48000, 24000, 12000, 32000, 16000, 8000};
    // The expected sections come from the core that the rig's chart uses, so this test checks
    // their order and place, not the filter mathematics.
    EQPlotCore* core = rig.curve->core();
    int at = 12;
    for (float rate : rates) {
        QCOMPARE(image.mid(at, 20), rateQ20(core, 0, rate));
        QCOMPARE(image.mid(at + 20, 20), rateQ20(core, 2, rate));
        // Two sections for each rate. After nine rates at is 12 + 360 = 372, where the embedded
        // point block starts.
        at += 40;
    }
    // If both points had the same coefficients, a swapped order would pass the loop above
    // unnoticed.
    QVERIFY(rateQ20(core, 0, 44100) != rateQ20(core, 2, 44100));
    // The embedded point block: f32 -1.5, count 3, mask 0x05.
    QCOMPARE(image.mid(372, 12), hex("0000C0BF 03000000 05000000"));
    QCOMPARE(image.size() - 372, 60);
}

void TestEqPanel::gainChangeIsKeyedMinusOne_data()
{
    QTest::addColumn<int>("groupId");
    QTest::addColumn<QByteArray>("payload");
    // FF FF is the 16-bit index -1, which stands for the total gain. 1.5 is 0x3FC00000 as a
    // float32 and 0x00180000 in Q20 (1.5 * 2^20), both written low byte first.
    QTest::newRow("point-record group 0x2001: FF FF + f32") << 0x2001 << hex("FFFF 0000C03F");
    QTest::newRow("coefficient group: FF FF + Q20") << 0x2021 << hex("FFFF 00001800");
    QTest::newRow("reverberation EQ on channel 6") << 0x1009 << hex("FFFF 0000C03F");
}

void TestEqPanel::gainChangeIsKeyedMinusOne()
{
    QFETCH(int, groupId);
    QFETCH(QByteArray, payload);
    EqRig rig(groupId, 2);
    // Making the group, its panel and its chart must not send anything.
    QVERIFY(rig.pending().isEmpty());
    rig.gain()->setValue(1.5);
    QCOMPARE(rig.pending(), QStringList{EqRig::keyed(eqModule(groupId)->channel, groupId, payload)});
    const std::vector<CommandQueueEntry> entries = rig.fixture.model.pendingCommands();
    // The queue entry carries the same -1 as the payload, so a gain write cannot be confused with
    // that of point 0.
    QCOMPARE(entries.back().valueId, -1);
}

void TestEqPanel::pointChangeSendsItsRecord()
{
    EqRig rig(0x2011, 3);
    rig.model(1)->setCenterFreq(1234);
    rig.model(1)->setGain(2.5);
    rig.model(1)->emitValueChanged();
    float gain = 2.5f, q = 0.7f;
    QByteArray tail(reinterpret_cast<const char*>(&gain), 4);
    tail.append(reinterpret_cast<const char*>(&q), 4);
    // Index 1, type 2 (peaking), 1234 Hz as 0x04D2, then gain and Q as floats: 16 bytes, sent once
    // for both changes.
    QCOMPARE(rig.pending(), QStringList{EqRig::keyed(5, 0x2011, hex("0100 0200 D2040000") + tail)});
    QCOMPARE(rig.fixture.model.pendingCommands().back().valueId, 1);
}

void TestEqPanel::disabledCoefficientPointIsPassThrough()
{
    EqRig rig(0x2021, 3);
    rig.model(1)->enableChangedFromInfoView(false);
    QByteArray pass;
    // The first word, 0x00100000, is 1.0 in Q20 and the other four are zero, so each section hands
    // its input through unchanged. A disabled point is thus sent as neutral coefficients for all
    // nine rates, not left out.
    for (int section = 0; section < 9; ++section)
        pass += hex("00001000 00000000 00000000 00000000 00000000");
    QCOMPARE(pass.size(), 180);
    QCOMPARE(rig.pending(), QStringList{EqRig::keyed(5, 0x2021, pass)});
    // Enabled again: the core's 45 Q20 words of the point.
    rig.model(1)->enableChangedFromInfoView(true);
    int32_t w[45] = {};
    rig.curve->core()->exportPointQ20(w, 1);
    QCOMPARE(rig.pending().last(), EqRig::keyed(5, 0x2021, QByteArray(reinterpret_cast<const char*>(w), 180)));
}

void TestEqPanel::wholeGroupSendIsOneKeyedWritePerValue()
{
    EqRig rig(0x2001, 3);
    rig.fixture.model.sendValue(5, rig.group);
    const std::vector<CommandQueueEntry> entries = rig.fixture.model.pendingCommands();
    // The gain with id -1 comes first, then the points 0, 1 and 2 in order.
    QCOMPARE(entries.size(), size_t(4));
    QCOMPARE(entries[0].valueId, -1);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(entries[size_t(i + 1)].valueId, i);
}

void TestEqPanel::countLimitsTheParsedPoints()
{
    EqRig rig(0x2011, 10);
    QByteArray image = rig.group->toBytes();
    // Count 3, every record with gain 4.0: only points 0..2 take it.
    image.replace(4, 4, hex("03000000"));
    const float g = 4.0f;
    // The gain sits 8 bytes into a record, behind the 16-bit index, the 16-bit type and the 32-bit
    // frequency.
    for (int i = 0; i < 10; ++i)
        image.replace(12 + 16 * i + 8, 4, QByteArray(reinterpret_cast<const char*>(&g), 4));
    QVERIFY(rig.group->fromBytes(image));
    for (int i = 0; i < 10; ++i)
        QCOMPARE(rig.model(i)->point().gain, i < 3 ? 4.0f : 0.0f);
    // The mask switches points off by index.
    image.replace(8, 4, hex("05000000"));
    QVERIFY(rig.group->fromBytes(image));
    QCOMPARE(rig.model(0)->point().enabled, uint8_t(1));
    // Mask 0x05 has bits 0 and 2 set, so of the three counted points only point 1 goes off.
    QCOMPARE(rig.model(1)->point().enabled, uint8_t(0));
    QCOMPARE(rig.model(3)->point().enabled, uint8_t(1)); // beyond the count: unchanged
}

void TestEqPanel::refusedBlocksChangeNothing_data()
{
    QTest::addColumn<int>("groupId");
    QTest::addColumn<QByteArray>("image");
    // A point block needs at least its 12-byte head; this row and the next stop after 4 and 8
    // bytes.
    QTest::newRow("point block: gain only") << 0x2001 << hex("0000803F");
    QTest::newRow("point block: no mask") << 0x2001 << hex("0000803F 02000000");
    // FFFFFFFF is -1 as a signed count. It must fail the range check and not be taken for a very
    // large or an empty list.
    QTest::newRow("point block: negative count") << 0x2001 << hex("0000803F FFFFFFFF 00000000");
    QTest::newRow("coefficient: 8 bytes") << 0x2021 << hex("00001000 00000000");
    QTest::newRow("coefficient: negative m") << 0x2021 << hex("00001000 FFFFFFFF 00000000");
    // m = 1 needs 12 + 180 = 192 bytes and the image has 191, one short.
    QTest::newRow("coefficient: m past the data") << 0x2021 << hex("00001000 01000000 02000000") + QByteArray(179, 0);
    // m is 0x7FFFFFFF here. 180 times that does not fit in 32 bits, so a length check in int
    // arithmetic could wrap around and let the image through.
    QTest::newRow("coefficient: huge m") << 0x2021 << hex("00001000 FFFFFF7F 02000000") + QByteArray(200, 0);
}

void TestEqPanel::refusedBlocksChangeNothing()
{
    QFETCH(int, groupId);
    QFETCH(QByteArray, image);
    EqRig rig(groupId, 2);
    // 0.5 differs from the 1.0 that these images carry as gain, so a parser that stored the gain
    // before refusing would be caught.
    rig.gain()->setValue(0.5);
    const QStringList sent = rig.pending();
    const QByteArray before = rig.group->toBytes();
    QVERIFY(!SnapFile::applyImage(rig.group, image, true));
    QCOMPARE(rig.group->toBytes(), before);
    QCOMPARE(rig.gain()->value(), 0.5);
    // A refused image must leave the queue alone as well, or the device would get values the group
    // does not hold.
    QCOMPARE(rig.pending(), sent);
}

void TestEqPanel::refusedImagesChangeNothingWhoeverDecodes_data()
{
    QTest::addColumn<int>("groupId");
    QTest::addColumn<QString>("fault");
    int count = 0;
    const EqModuleDef* modules = eqModules(&count);
    const char* faults[] = {"four bytes", "count above the points", "count past the records", "gain NaN",
                            "gain far out of range", "record of another point", "unknown filter type",
                            "float gain NaN"};
    for (int i = 0; i < count; ++i)
        for (const char* fault : faults)
            QTest::addRow("0x%x: %s", modules[i].groupId, fault) << modules[i].groupId << QString::fromLatin1(fault);
}

// The image is decoded straight into the group, not through the snapshot import that
// undoes a refusal afterwards: the group's own parser must change nothing.
void TestEqPanel::refusedImagesChangeNothingWhoeverDecodes()
{
    QFETCH(int, groupId);
    QFETCH(QString, fault);
    EqRig rig(groupId, 3);
    rig.gain()->setValue(0.5);
    // One point leaves its default, so falling back to defaults after a refusal would show too.
    rig.model(1)->setGain(2.0);
    rig.model(1)->notifyChanged();
    const QByteArray before = rig.group->toBytes();
    const QStringList sent = rig.pending();
    const bool floatFormat = static_cast<EQPointModelValue*>(rig.group->values()[1])->floatFormat();
    // Where the point block starts: behind the coefficient sections in the coefficient form.
    const int base = groupId == 0x2021 ? 12 + 180 * int(before.at(4)) : 0;
    // For 0x2021 with three enabled points, byte 4 holds m = 3 and the point block starts at 12 +
    // 180 * 3 = 552. For the other groups it starts at 0.
    QByteArray image = before;
    // Every record gains 1 dB, so that a partial decode would show.
    for (int i = 0; i < 3; ++i) {
        if (floatFormat)
            putFloat(image, base + 12 + 16 * i + 8, 1.0f);
        else
            image.replace(base + 12 + 16 * i + 8, 4, words({1 << 20}));
    }
    if (fault == QLatin1String("four bytes")) {
        image = hex("00010203");
    } else if (fault == QLatin1String("count above the points")) {
        // Claims four points where the group has three.
        image.replace(base + 4, 4, words({4}));
    } else if (fault == QLatin1String("count past the records")) {
        // The count still says 3 but the last record is cut off.
        image.chop(16);
    } else if (fault == QLatin1String("gain NaN")) {
        // All bits set is a NaN when read as a float32. In 0x2021 this hits the gain of the
        // embedded block, not the Q20 gain at the front.
        image.replace(base, 4, hex("FFFFFFFF"));
    } else if (fault == QLatin1String("gain far out of range")) {
        // A finite number, so a test for NaN alone would not stop it.
        putFloat(image, base, -7.5e37f);
    } else if (fault == QLatin1String("record of another point")) {
        // The third record now claims index 1 where 2 is expected. The two records before it are
        // still valid.
        image.replace(base + 12 + 16 * 2, 2, hex("0100"));
    } else if (fault == QLatin1String("unknown filter type")) {
        image.replace(base + 12 + 16 * 2 + 2, 2, hex("0900"));
    } else if (fault == QLatin1String("float gain NaN")) {
        if (!floatFormat)
            return; // fixed-point records hold no NaN
        // 0x7FC00000, a quiet NaN, in the gain of the last record, so the fault comes up after
        // everything else has been read.
        image.replace(base + 12 + 16 * 2 + 8, 4, hex("0000C07F"));
    }
    QVERIFY(!rig.group->fromBytes(image));
    QCOMPARE(rig.group->toBytes(), before);
    QCOMPARE(rig.gain()->value(), 0.5);
    // Record 0 was valid and carried 1 dB. Still reading 0 proves that the whole image is checked
    // before the first value is stored.
    QCOMPARE(rig.model(0)->point().gain, 0.0f);
    QCOMPARE(rig.model(1)->point().gain, 2.0f);
    QCOMPARE(rig.pending(), sent);
}

void TestEqPanel::randomSnapOfTheRightSizeIsRefused()
{
    // Ten points of 0x2011: the 172 bytes of a .snap of the group, filled with noise.
    EqRig rig(0x2011, 10);
    rig.gain()->setValue(1.5);
    const QByteArray before = rig.group->toBytes();
    QCOMPARE(before.size(), 172);
    const QStringList sent = rig.pending();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("noise.snap"));
    // Fixed seeds keep the noise the same in every run, so a failure can be repeated.
    for (uint32_t seed : {1u, 7u, 1234567u, 0xDEADBEEFu}) {
        QByteArray noise;
        uint32_t x = seed;
        while (noise.size() < 172) {
            // A linear congruential generator whose unsigned arithmetic wraps at 2^32. The top
            // byte is taken because the low bits of such a generator repeat after short periods.
            x = x * 1664525u + 1013904223u;
            noise.append(char(x >> 24));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(noise);
        // Closing flushes the data before the import opens the same path.
        file.close();
        QString error;
        // The status has to be Refused: the file could be read and had the right size, and its
        // content was turned down.
        QCOMPARE(SnapFile::importGroup(rig.group, path, 0, &error), SnapFile::Status::Refused);
        QCOMPARE(rig.group->toBytes(), before);
        QCOMPARE(rig.pending(), sent);
    }
    // The same size with the group's own image is taken.
    QByteArray own = before;
    putFloat(own, 0, -2.5f);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(own);
    file.close();
    QString error;
    QCOMPARE(SnapFile::importGroup(rig.group, path, 0, &error), SnapFile::Status::Ok);
    QCOMPARE(rig.gain()->value(), -2.5);
    // Only the gain differs from what the group already holds. -2.5 is 0xC0200000 as a float32,
    // low byte first.
    QCOMPARE(rig.pending().last(), EqRig::keyed(5, 0x2011, hex("FFFF 000020C0")));
}

void TestEqPanel::nanGainSnapIsRefused()
{
    // A curve of no points: gain NaN, count -1, mask 0.
    EqRig rig(0x2001, 0);
    const QByteArray before = rig.group->toBytes();
    QCOMPARE(before.size(), 12);
    // Both faults come together here, and the 12 bytes are the right length for an empty curve, so
    // a size check alone would accept them.
    QVERIFY(!SnapFile::applyImage(rig.group, hex("FFFFFFFF FFFFFFFF 00000000"), true));
    QCOMPARE(rig.group->toBytes(), before);
    // NaN alone, with a count the group holds.
    QVERIFY(!rig.group->fromBytes(hex("FFFFFFFF 00000000 00000000")));
    QCOMPARE(rig.group->toBytes(), before);
    QVERIFY(rig.pending().isEmpty());
}

void TestEqPanel::snapFilters_data()
{
    QTest::addColumn<bool>("frequency");
    QTest::addColumn<float>("in");
    QTest::addColumn<float>("out");
    // Frequencies go down to the 5 Hz grid or lower rather than to the nearest step: 1234.9 gives
    // 1230, not 1235. Values outside 20 to 20000 are clamped.
    QTest::newRow("1234.9 Hz -> 1230") << true << 1234.9f << 1230.0f;
    QTest::newRow("10 Hz -> 20") << true << 10.0f << 20.0f;
    QTest::newRow("25000 Hz -> 20000") << true << 25000.0f << 20000.0f;
    // Gains are limited to 12 dB in both directions and rounded to the nearest 0.1.
    QTest::newRow("12.4 dB -> 12") << false << 12.4f << 12.0f;
    QTest::newRow("3.26 dB -> 3.3") << false << 3.26f << 3.3f;
    QTest::newRow("-3.26 dB -> -3.3") << false << -3.26f << -3.3f;
    // Together with the row above this pins down rounding for negative gains: cutting off the
    // digits would give -3.2 for both, and always rounding down would give -3.3 for both.
    QTest::newRow("-3.24 dB -> -3.2") << false << -3.24f << -3.2f;
    QTest::newRow("-15 dB -> -12") << false << -15.0f << -12.0f;
}

void TestEqPanel::snapFilters()
{
    QFETCH(bool, frequency);
    QFETCH(float, in);
    QFETCH(float, out);
    // QCOMPARE compares floats with a small relative tolerance, so 3.3f need not match to the last
    // bit.
    QCOMPARE(frequency ? snapEqFrequency(in) : snapEqGain(in), out);
}

void TestEqPanel::zq33nSdkSnapsPoints()
{
    PanelFixture fixture(6);
    // Set before the panel is built, because the snap filters are given to the points while they
    // are made.
    fixture.model.m_sdkIsZq33nV0711 = true;
    fixture.model.m_eqSegmentCounts[5][0x2003] = 4;
    fixture.keep(buildAecEqPanel(0, fixture.registry()));
    ValueGroup* group = fixture.registry()->findGroup(0x2003);
    QVERIFY(group);
    QCOMPARE(group->values().size(), size_t(5));
    std::vector<EQPointModel*> models;
    for (size_t i = 1; i < group->values().size(); ++i)
        models.push_back(static_cast<EQPointModelValue*>(group->values()[i])->model());
    // Default points on the 5 Hz grid within 20..20000: 25, 274 -> 270, 3016 -> 3015, 22050 -> 20000.
    std::vector<float> freqs;
    for (EQPointModel* m : models)
        freqs.push_back(m->point().freq);
    // The check covers all default points, so each must already have been snapped at creation, not
    // at its first edit.
    for (float f : freqs)
        QVERIFY2(std::fmod(f, 5.0f) == 0.0f && f >= 20.0f && f <= 20000.0f, qPrintable(QString::number(f)));
    QCOMPARE(freqs.back(), 20000.0f);
    // The filters are installed before any chart exists: a drag to 1234.9 Hz stores
    // 1230, 10 Hz stores 20, gains to 0.1 dB.
    QVERIFY(fixture.registry()->eqViews().empty());
    EQPointModel* m = models[1];
    // The notifying setters stand for a drag in the chart, and the value must be snapped before it
    // is stored.
    m->setCenterFreqNotify(1234.9);
    QCOMPARE(m->point().freq, 1230.0f);
    m->setCenterFreqNotify(10);
    QCOMPARE(m->point().freq, 20.0f);
    m->setGainNotify(12.4);
    QCOMPARE(m->point().gain, 12.0f);
    m->setGainNotify(-3.26);
    QCOMPARE(m->point().gain, -3.3f);
    // The columns made with the editor step by 5 Hz.
    fixture.registry()->makeEqViews();
    auto* curve = qobject_cast<CurveView*>(fixture.registry()->eqViews().front().first.data());
    QVERIFY(curve);
    // The chart works on the very same point objects, not on copies, so the edits made before it
    // existed are in it.
    QCOMPARE(curve->models(), models);
    QVERIFY(m->infoView());
    QCOMPARE(m->infoView()->freqBox()->singleStep(), 5);
    QCOMPARE(m->infoView()->freqBox()->value(), 20);
    // The AEC EQ's total gain is not offered under this SDK.
    auto* gainView = fixture.registry()->eqViews().at(1).first.data();
    // isHidden() reports an explicit hide. isVisible() would be false here anyway, because no
    // window is shown.
    QVERIFY(gainView && gainView->isHidden());
}

void TestEqPanel::closingEditorRefreshesRows()
{
    EqRig rig(0x2011, 2);
    // A change that reaches no row on its own.
    rig.model(1)->setGain(-7.25);
    QList<StatiViewEQPointForm*> rows = rig.panel->findChildren<StatiViewEQPointForm*>();
    // Row 0 is the header, so row 2 belongs to point 1.
    auto gainText = [&rows](int row) { return rows[row]->findChild<QLabel*>(QStringLiteral("gainLabel"))->text(); };
    QCOMPARE(gainText(2), QStringLiteral("0.00"));
    // The handler must be set up before the click: the click opens a modal dialog and does not
    // return until that is closed.
    whenModalShown([](QWidget* modal) {
        auto* dialog = qobject_cast<EQEditDialog*>(modal);
        if (dialog)
            dialog->accept();
    });
    QTest::mouseClick(editButton(rig.panel), Qt::LeftButton);
    QCOMPARE(gainText(2), QStringLiteral("-7.25"));
    // The borrowed curve is back, with no parent.
    QVERIFY(!rig.curve->parent());
}

void TestEqPanel::channelResetWhileEditorOpen_data()
{
    QTest::addColumn<bool>("late");
    QTest::newRow("chart made with the panel") << false;
    QTest::newRow("chart made by the editor") << true;
}

void TestEqPanel::channelResetWhileEditorOpen()
{
    QFETCH(bool, late);
    EqRig rig(0x2001, 3, late ? EqRig::ValuesOnly : EqRig::WithChart);
    if (late)
        QVERIFY(rig.makePanel());
    // Null for the late rig, whose chart the editor makes. The handler takes the curve from the
    // dialog in both cases.
    QPointer<CurveView> curve(rig.curve);
    bool closed = false;
    // A QVERIFY that fails in here leaves only the handler. closed then stays false and the check
    // after the click fails.
    whenModalShown([&rig, &closed, &curve](QWidget* modal) {
        QVERIFY(qobject_cast<EQEditDialog*>(modal));
        // The channel is reset under the open editor: the mode and its curve go.
        curve = qobject_cast<EQEditDialog*>(modal)->curve();
        QVERIFY(curve);
        // Destroys the mode with its values and curve while the dialog is still running inside the
        // click.
        rig.fixture.m_mode.reset();
        // Read right after the reset: the dialog has to close during it, not in some later turn,
        // since its curve no longer exists.
        closed = !modal->isVisible();
    });
    QPushButton* edit = editButton(rig.panel);
    QVERIFY(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(!curve);
    QVERIFY(closed);
    // The rows outlive their models and refresh to nothing.
    for (StatiViewEQPointForm* row : rig.panel->findChildren<StatiViewEQPointForm*>())
        row->refreshRow();
}

void TestEqPanel::valuesWithoutAChartSendAsWithOne()
{
    QFETCH(int, groupId);
    const EqModuleDef* def = eqModule(groupId);
    QVERIFY(def && EffectPanelRegistry::valueBuilder(groupId));
    EqRig eager(groupId, 3);
    // This rig is made last and so its controller is the installed one; every edit below activates
    // its rig first.
    EqRig late(groupId, 3, EqRig::ValuesOnly);
    QVERIFY(eager.curve);
    QVERIFY(late.group);
    QVERIFY(late.fixture.registry()->eqViews().empty());
    // The set of points exists without the chart, and the chart is later built on it.
    QCOMPARE(late.fixture.registry()->eqPoints().size(), size_t(1));
    QCOMPARE(late.group->values().size(), size_t(4));
    QCOMPARE(late.group->toBytes(), eager.group->toBytes());

    editPointsAndGain(eager);
    editPointsAndGain(late);
    QVERIFY(late.fixture.registry()->eqViews().empty());
    // Point 1 with its new frequency and gain, point 2 switched off, and the total gain.
    QCOMPARE(late.pending().size(), 3);
    QCOMPARE(late.pending(), eager.pending());
    QCOMPARE(late.group->toBytes(), eager.group->toBytes());
    QCOMPARE(late.model(1)->point().freq, 1234.0f);
    if (def->coefficients) {
        // The core followed the edits with no chart: its words are what a core made from
        // the edited points computes, and they moved with the edit.
        std::vector<EQPointParams> points;
        for (int i = 0; i < 3; ++i)
            points.push_back(late.model(i)->point());
        // The reference for point 1 is computed from all three edited points, including the
        // disabled one.
        const QByteArray words = referenceWords(points, 1);
        QCOMPARE(words.size(), 180);
        // Makes sure the edit changed the coefficients at all; otherwise a core that ignored it
        // would match as well.
        QVERIFY(words != referenceWords(makeDefaultEQPoints(3, false), 1));
        QCOMPARE(late.pending().at(0), EqRig::keyed(def->channel, groupId, words));
        // The image: gain, m = 2, mask bits 1 and 2, then point 0's and point 1's sections at 44100.
        const QByteArray image = late.group->toBytes();
        QCOMPARE(image.left(12), hex("00001800 02000000 06000000"));
        // The 20-byte section of point 0 comes first, so that of point 1 starts at 32. It is the
        // first fifth-word group of the point's export, the one for 44100.
        QCOMPARE(image.mid(12 + 20, 20), words.left(20));
        QVERIFY(late.fixture.registry()->eqPoints().front()->core());
    } else {
        // Groups that send point records need no core as long as nothing is drawn.
        QVERIFY(!late.fixture.registry()->eqPoints().front()->core());
    }

    // A whole-group send (a resend) with no chart: the same keyed writes.
    const QStringList beforeResend = late.pending();
    for (EqRig* rig : {&eager, &late}) {
        rig->activate();
        rig->fixture.model.sendValue(def->channel, rig->group);
    }
    // Shows that the resend queued something; two unchanged lists would also be equal.
    QVERIFY(late.pending() != beforeResend);
    QCOMPARE(late.pending(), eager.pending());

    // A chart made now shows what was set before it existed.
    late.makeChart();
    QVERIFY(late.curve);
    QCOMPARE(late.fixture.registry()->eqViews().size(), size_t(2));
    QCOMPARE(late.curve->models().size(), size_t(3));
    // The chart must edit the points the group already sends, so the objects themselves are
    // compared and not their contents.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(late.curve->models()[size_t(i)], late.model(i));
    QCOMPARE(late.curve->points()[1].freq, 1234.0f);
    QCOMPARE(late.curve->points()[1].gain, 2.5f);
    // The chart has to take over the core already in use. A second one would follow the chart's
    // edits while the group went on exporting from the first.
    if (def->coefficients)
        QCOMPARE(late.curve->core(), late.fixture.registry()->eqPoints().front()->core());
    eager.curve->setActive(true);
    late.curve->setActive(true);
    // The 2.5 dB boost must be visible in the curve, which rules out that the comparison below
    // matches two flat lines.
    QVERIFY(late.curve->maxGain() > 2.0);
    QCOMPARE(late.curve->dB(), eager.curve->dB());
    QVERIFY(late.model(1)->infoView());
    QCOMPARE(late.model(1)->infoView()->freqBox()->value(), 1234);
    QCOMPARE(late.model(1)->infoView()->gainBox()->value(), 2.5);
    auto* gainView = dynamic_cast<DoubleValueView*>(late.gain()->view());
    QVERIFY(gainView);
    QCOMPARE(gainView->spinBox()->value(), 1.5);
    QCOMPARE(late.fixture.registry()->eqViews().at(1).first.data(), gainView->widget());
    // Asked again, nothing more is made.
    late.makeChart();
    QCOMPARE(late.fixture.registry()->eqViews().size(), size_t(2));

    // Edits after the chart came stay in step with the rig that had it all along.
    for (EqRig* rig : {&eager, &late}) {
        rig->activate();
        rig->model(0)->setGain(-4);
        rig->model(0)->emitValueChanged();
        rig->model(2)->enableChangedFromInfoView(true);
    }
    QCOMPARE(late.pending(), eager.pending());
    QCOMPARE(late.group->toBytes(), eager.group->toBytes());
    QCOMPARE(late.curve->dB(), eager.curve->dB());
}

void TestEqPanel::editorOfALatePanelUndoesAsAnEagerOne()
{
    QFETCH(int, groupId);
    struct Outcome
    {
        QByteArray before;
        // Taken while the dialog is open, between the edit and its undo.
        QByteArray changed;
        QByteArray after;
        QStringList sent;
        // The label texts of point 1's row, joined with bars, read after the dialog has closed.
        QString rowType;
    };
    // Returns void because the test macros leave a function with a plain return; the results go
    // out through the pointer.
    const auto run = [groupId](EqRig::Build build, Outcome* out) {
        EqRig rig(groupId, 3, build);
        if (build == EqRig::ValuesOnly) {
            QVERIFY(rig.makePanel());
            QVERIFY(rig.fixture.registry()->eqViews().empty());
        }
        QPushButton* edit = editButton(rig.panel);
        QVERIFY(edit);
        out->before = rig.group->toBytes();
        whenModalShown([&rig, out](QWidget* modal) {
            auto* dialog = qobject_cast<EQEditDialog*>(modal);
            if (!dialog)
                return;
            // The editor's own column: a user edit, recorded for undo.
            EQPointInfoView* column = rig.model(1)->infoView();
            // A rig that started with values only has this column just because the editor made the
            // chart when it opened.
            QVERIFY(column);
            column->typeBox()->setCurrentIndex(column->typeBox()->findText(QStringLiteral("High Shelf")));
            out->changed = rig.group->toBytes();
            QVERIFY(dialog->revertAction()->isEnabled());
            // One change of the type may be recorded as several steps, so the action is triggered
            // until it disables itself.
            while (dialog->revertAction()->isEnabled())
                dialog->revertAction()->trigger();
            dialog->accept();
        });
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(rig.fixture.registry()->eqViews().size(), size_t(2));
        out->after = rig.group->toBytes();
        out->sent = rig.pending();
        QList<StatiViewEQPointForm*> rows = rig.panel->findChildren<StatiViewEQPointForm*>();
        // The header and three points; rows[2] is point 1, the one edited.
        QCOMPARE(rows.size(), 4);
        const QList<QLabel*> labels = rows[2]->findChildren<QLabel*>();
        for (QLabel* label : labels)
            out->rowType += label->text() + QLatin1Char('|');
    };
    Outcome eager;
    run(EqRig::WithChart, &eager);
    // A failed check inside run() leaves only the lambda, so the test has to stop here itself
    // before it compares half-filled outcomes.
    if (QTest::currentTestFailed())
        return;
    Outcome late;
    run(EqRig::ValuesOnly, &late);
    if (QTest::currentTestFailed())
        return;
    // Without a real change in between, the undo check on the next line would pass for an editor
    // that did nothing.
    QVERIFY(late.changed != late.before);
    QCOMPARE(late.after, late.before);
    QCOMPARE(late.sent, eager.sent);
    // What the device holds last is point 1 as it was: its record, or its coefficients
    // (a core of the untouched points gives them).
    QVERIFY(!late.sent.isEmpty());
    const EqModuleDef* def = eqModule(groupId);
    // For a record group the restored bytes are cut from the image taken before the edit: past the
    // 12-byte head and the 16 bytes of point 0 lies the record of point 1.
    const QByteArray restored = def->coefficients ? referenceWords(makeDefaultEQPoints(3, false), 1)
                                                  : late.before.mid(12 + 16, 16);
    QCOMPARE(late.sent.last(), EqRig::keyed(def->channel, groupId, restored));
    QCOMPARE(late.changed, eager.changed);
    QCOMPARE(late.rowType, eager.rowType);
}

QTEST_MAIN(TestEqPanel)
#include "tst_eq_panel.moc"
