/*
 * Builds the values, the keyed device writes and the editable panels of the EQ curve groups. A
 * module's row in the table decides its channel, its codec and its point format; the group is made
 * first and then filled with the total gain followed by the curve's points. A changed value runs
 * through sendChange, which has eqValuePayload turn it into a key and bytes for the model, while
 * the serialize and parse functions handle the whole block at once. Widgets come later from the
 * returned function, which shares one EqCurve with the registry's view maker and, weakly, with the
 * Edit button.
 */
#include "effects/EqPanels.h"

#include "comm/DeviceChannels.h"
#include "effects/EffectModulePanel.h"
#include "eq/CurveView.h"
#include "eq/EQDefaults.h"
#include "eq/EQEditDialog.h"
#include "eq/EQPlotCore.h"
#include "eq/EQPointModel.h"
#include "eq/EQPointSet.h"
#include "eq/InfoView.h"
#include "eq/StatiViewEQPointForm.h"
#include "model/EffectModel.h"
#include "model/GlobalModel.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "values/DoubleValue.h"
#include "values/DoubleValueView.h"
#include "values/EQPointModelValue.h"
#include "values/SaturatingInt.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"
#include "values/ValueViewFactory.h"
#include "widgets/Spoiler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kAecEqGroup = 0x2003;
constexpr double kQ20 = 1048576.0;
// Three 4-byte fields, so 12 bytes. Both block forms start with a header of this size as long as
// the total gain is the only value beside the points.
constexpr int kHeaderBytes = 12;       // gain, count (or m), mask
// One section is 5 words, and 9 rates x 5 words x 4 bytes give the 180 bytes of a point.
constexpr int kPointCoefficientBytes = kEQBlockFloats * 4; // 180: nine rates
constexpr int32_t kQ20One = 0x100000;
constexpr int kEqFormat = 7;
constexpr int kSnapFreqStep = 5;
// The order the coefficient block lists the rates in.
constexpr float kBlockRates[kEQRateCount] = {44100, 22050, 11025, 48000, 24000, 12000, 32000, 16000, 8000};

// Titles are only marked here and translated when a panel's values are made, so the context
// "EqPanels" must stay the same in both places. The two HearAid rows fill %1 with 1 and 2; a
// titleArg of 0 leaves the title as it is.
const EqModuleDef kModules[] = {
    {0x1009, QT_TRANSLATE_NOOP("EqPanels", "Reverberation EQ"), 0, DeviceChannel::kEffects, false, false},
    {0x2001, QT_TRANSLATE_NOOP("EqPanels", "Song EQ"), 0, DeviceChannel::kEqConfig, false, false},
    {0x2002, QT_TRANSLATE_NOOP("EqPanels", "Call EQ"), 0, DeviceChannel::kEqConfig, false, false},
    {0x2003, QT_TRANSLATE_NOOP("EqPanels", "AEC EQ"), 0, DeviceChannel::kEqConfig, false, false},
    {0x2011, QT_TRANSLATE_NOOP("EqPanels", "Song EQ"), 0, DeviceChannel::kEqConfig, true, false},
    {0x2012, QT_TRANSLATE_NOOP("EqPanels", "Call EQ"), 0, DeviceChannel::kEqConfig, true, false},
    {0x2013, QT_TRANSLATE_NOOP("EqPanels", "AEC EQ"), 0, DeviceChannel::kEqConfig, true, false},
    {0x2014, QT_TRANSLATE_NOOP("EqPanels", "HearAid EQ %1"), 1, DeviceChannel::kEqConfig, true, false},
    {0x2015, QT_TRANSLATE_NOOP("EqPanels", "HearAid EQ %1"), 2, DeviceChannel::kEqConfig, true, false},
    {0x2021, QT_TRANSLATE_NOOP("EqPanels", "EQ"), 0, DeviceChannel::kEqConfig, true, true},
};

// The kind tag is what makes the static_cast valid; null and values of other kinds give null,
// which callers use to tell points from the total gain.
EQPointModelValue* asPoint(Value* v)
{
    return v && v->kind() == Value::EQPointModelKind ? static_cast<EQPointModelValue*>(v) : nullptr;
}

bool pointEnabled(EQPointModelValue* v)
{
    return v && v->model() && v->model()->point().enabled != 0;
}

// Truncates toward zero after scaling: 1.5 gives 1572864 and -20 gives -20971520. Results beyond
// int32, from a magnitude of about 2048 on, saturate instead of wrapping.
int32_t toQ20(double v)
{
    return saturatingInt32(std::trunc(v * kQ20));
}

double numeric(Value* v)
{
    return v && v->kind() == Value::DoubleKind ? static_cast<DoubleValue*>(v)->value() : 0.0;
}

void writeWords(QByteArray& out, const int32_t* words, int count)
{
    ByteWriter w(&out);
    for (int i = 0; i < count; ++i)
        w.i32(words[i]);
}

// Sends one value under its own key. An empty payload, as for a null value or a point without a
// model, means there is nothing to send.
void sendChange(int channel, ValueGroup* group, Value* value, bool coefficients)
{
    GlobalModel* model = effectModel();
    if (!model || !group)
        return;
    int key = 0;
    const QByteArray payload = eqValuePayload(group, value, coefficients, &key);
    if (!payload.isEmpty())
        model->sendValueKeyed(channel, group, key, payload);
}

// Makes the group and binds it to a channel. The coefficients flag is captured by both handlers
// and also picks the codec, so the keyed writes and the whole-block image stay in the same form.
ValueGroup* makeGroup(ValueRegistry* registry, int groupId, int channel, bool coefficients)
{
    ValueGroup* group = createValueGroup(registry, groupId);
    if (!group)
        return nullptr;
    group->addChangeHandler([channel, coefficients](ValueGroup* g, Value* v) { sendChange(channel, g, v, coefficients); });
    // A whole-group send is one keyed write per value: total gain, then every point.
    group->setSendHandler([channel, coefficients](ValueGroup* g) {
        for (Value* v : g->values())
            sendChange(channel, g, v, coefficients);
    });
    // Each codec is a pair: an image written by one form's serializer is to be read by the same
    // form's parser, since their headers differ in meaning.
    if (coefficients)
        group->setCodec(serializeEqCoefficientGroup, parseEqCoefficientGroup);
    else
        group->setCodec(serializeEqGroup, parseEqGroup);
    return group;
}

// What a panel's values half decided, shared by the panel and the chart made when the
// editor first opens. The registry keeps the points; the views are the registry's too.
struct EqCurve
{
    ValueRegistry* registry = nullptr;
    ValueGroup* group = nullptr;
    QString title;
    int channel = 0;
    bool snap = false; // the ZQ33N 0.7.1.1 SDK: points on its grid, no AEC total gain
    EQPointSet* points = nullptr;
    DoubleValue* totalGain = nullptr;
    // Guarded pointers, because the registry owns these widgets and may delete them while this
    // struct lives on.
    QPointer<CurveView> curve;
    QPointer<InfoView> info;
    QPointer<DoubleValueView> gainView;
    bool viewsMade = false;
};

// The chart, the point columns and the total-gain box, once.
void makeEqViews(EqCurve& c)
{
    if (c.viewsMade)
        return;
    // Set before anything is made. The Edit button and the registry's view maker both end up here,
    // and whichever comes second must not make a second chart.
    c.viewsMade = true;
    DoubleValueView* gainView = createDoubleValueView(c.registry, c.totalGain, -20.0, 20.0, 0.01, 2);
    // Only the box is hidden, and only for 0x2003, not for the float group 0x2013. The total gain
    // stays in the group and in its block, so the layout does not shift.
    if (c.snap && c.group->id() == kAecEqGroup)
        gainView->widget()->hide();
    auto* curve = new CurveView;
    // A coefficient group's core (kept since load) is the chart's too.
    curve->showPoints(c.points->points(), c.points->models(), c.points->core());
    curve->setEQVersion(eqVersionForFormat(kEqFormat));
    auto* info = new InfoView;
    info->setModels(c.points->models());
    // The step reaches only columns that exist.
    if (c.snap)
        for (EQPointModel* model : c.points->models())
            model->setFreqStep(kSnapFreqStep);
    c.curve = curve;
    c.info = info;
    c.gainView = gainView;
    // Hands the chart and the columns to the registry, which deletes them; the EqCurve keeps only
    // guarded pointers.
    c.registry->addEqViews(curve, info);
    // The gain box is shown only in the editor and is no panel's child: the registry
    // deletes it with the curve.
    c.registry->addEqViews(gainView->widget(), nullptr);
}

QWidget* buildEqWidgets(const std::shared_ptr<EqCurve>& c, QWidget* parent)
{
    auto* section = new Spoiler(c->title, QString(), 300, parent);
    auto* layout = new QVBoxLayout;
    auto* edit = new QPushButton(QCoreApplication::translate("EqPanels", "Edit"));
    // The click handler holds a weak reference, so the button does not prolong the life of the
    // EqCurve, and a click after it has gone does nothing.
    const std::weak_ptr<EqCurve> weak = c;
    QObject::connect(edit, &QPushButton::clicked, edit, [weak] {
        std::shared_ptr<EqCurve> curve = weak.lock();
        if (!curve)
            return;
        makeEqViews(*curve);
        // The locked pointer keeps the EqCurve alive through exec(), but not the chart, which
        // belongs to the registry. This separate guard shows whether the chart survived the
        // dialog's event loop.
        QPointer<CurveView> curveGuard = curve->curve;
        if (!curveGuard || !curve->info)
            return;
        {
            EQEditDialog dialog(curve->channel, curveGuard, curve->info, curve->gainView, nullptr, curve->group,
                                curve->title, nullptr);
            // Modal from its first showing: exec() cannot make an already visible window modal.
            dialog.setWindowModality(Qt::ApplicationModal);
            dialog.showDialog();
            dialog.exec();
        }
        // The mode may have gone while the editor ran (a channel reset).
        if (!curveGuard)
            return;
        // Edits made in the dialog changed the models, so the panel's rows are refreshed from
        // them. A model without a table row is skipped.
        for (EQPointModel* model : curveGuard->models())
            if (StatiViewEQPointForm* row = model->tableRow())
                row->refreshRow();
    });
    layout->addWidget(edit);
    layout->addWidget(new StatiViewEQPointForm);
    // The rows come from the point models, which exist from load, so the panel can be shown
    // without making the chart.
    for (EQPointModel* model : c->points->models()) {
        auto* row = new StatiViewEQPointForm(model);
        row->refreshRow();
        layout->addWidget(row);
    }
    section->setContentLayout(layout);
    return section;
}

// The values half of a panel: the total gain and one value per point of the group's
// curve, with everything the panel depends on decided now.
std::function<QWidget*(QWidget* parent)> createEqValues(ValueRegistry* registry, const EqModuleDef& def,
                                                        ValueGroup* group)
{
    if (!registry || !group)
        return nullptr;
    GlobalModel* controller = effectModel();
    auto c = std::make_shared<EqCurve>();
    c->registry = registry;
    c->group = group;
    c->channel = def.channel;
    c->title = QCoreApplication::translate("EqPanels", def.title);
    if (def.titleArg > 0)
        c->title = c->title.arg(def.titleArg);
    // Decided once, here. The defaults, the filters and later the views follow this flag, so a
    // change of SDK takes effect only for values created afterwards.
    c->snap = controller && controller->sdkIsZq33nV0711();

    // The total gain must join the group before the points: its position 0 fixes the key of its
    // keyed write, and it leads the block.
    c->totalGain = createDoubleValue(registry, 0.0);
    c->totalGain->appendTo(group, 4);
    c->totalGain->setRange(-20.0, 20.0);

    // Without a controller, or with a negative count, the curve has no points and the group holds
    // just the total gain.
    const int count = controller ? std::max(0, controller->eqGroupSegmentCount(def.channel, group->id())) : 0;
    std::vector<EQPointParams> defaults = makeDefaultEQPoints(count, false);
    // The filters are installed further down, after the models exist, so the starting frequencies
    // are put on the grid here.
    if (c->snap)
        for (EQPointParams& p : defaults)
            p.freq = snapEqFrequency(p.freq);
    auto points = std::make_shared<EQPointSet>(defaults, kEqFormat);
    // The registry shares ownership of the set, which is why the raw pointer kept in the EqCurve
    // and the models behind it stay usable after this function returns.
    registry->addEqPoints(points);
    c->points = points.get();
    // The coefficient block and its keyed writes carry the core's sections: kept current
    // from now on, ahead of the values' own notifications. The other groups need a core
    // only once a chart draws them.
    EQPlotCore* core = def.coefficients ? points->keepCore(eqVersionForFormat(kEqFormat)) : nullptr;
    for (EQPointModel* model : points->models()) {
        if (c->snap) {
            model->setFreqFilter(snapEqFrequency);
            model->setGainFilter(snapEqGain);
        }
        // Points are appended in the order of the set's models. The block is written in group
        // order but read by model index, so this order must match the indexes.
        EQPointModelValue* value = createEQPointModelValue(registry, def.floatFormat, model, core);
        value->appendTo(group, EQPointModelValue::kRecordSize);
        // With the model as context, the connection ends with the model. It turns a model edit
        // into a change of the value, and so into a keyed write by the group's handler.
        QObject::connect(model, &EQPointModel::valueChanged, model, [value](int) { value->notifyChanged(); });
    }
    // Lets the registry make the chart without a click on Edit; it shares the same EqCurve, so the
    // views are still made once.
    registry->addEqViewMaker([c] { makeEqViews(*c); });
    return [c](QWidget* parent) { return buildEqWidgets(c, parent); };
}

} // namespace

const EqModuleDef* eqModules(int* count)
{
    if (count)
        *count = int(sizeof(kModules) / sizeof(kModules[0]));
    return kModules;
}

const EqModuleDef* eqModule(int groupId)
{
    for (const EqModuleDef& m : kModules)
        if (m.groupId == groupId)
            return &m;
    return nullptr;
}

// The channel argument is ignored in favour of the table's. An unknown id or a null registry gives
// an empty function, so test the result before calling it.
std::function<QWidget*(QWidget* parent)> createEqModuleValues(int groupId, int, ValueRegistry* registry)
{
    const EqModuleDef* def = eqModule(groupId);
    if (!def || !registry)
        return nullptr;
    ValueGroup* group = def->coefficients ? makeEqCoefficientGroup(registry, groupId, def->channel)
                                          : makeEqGroup(registry, groupId, def->channel);
    return createEqValues(registry, *def, group);
}

namespace {

// The 0 stands in the ignored channel argument; the table supplies the real one.
QWidget* buildModule(int groupId, ValueRegistry* registry)
{
    return makePanelNow(createEqModuleValues(groupId, 0, registry));
}

} // namespace

QWidget* buildReverberationEqPanel(int, ValueRegistry* r) { return buildModule(0x1009, r); }
QWidget* buildSongEqPanel(int, ValueRegistry* r) { return buildModule(0x2001, r); }
QWidget* buildCallEqPanel(int, ValueRegistry* r) { return buildModule(0x2002, r); }
QWidget* buildAecEqPanel(int, ValueRegistry* r) { return buildModule(0x2003, r); }
QWidget* buildSongEqFloatPanel(int, ValueRegistry* r) { return buildModule(0x2011, r); }
QWidget* buildCallEqFloatPanel(int, ValueRegistry* r) { return buildModule(0x2012, r); }
QWidget* buildAecEqFloatPanel(int, ValueRegistry* r) { return buildModule(0x2013, r); }
QWidget* buildHearAidEqPanel1(int, ValueRegistry* r) { return buildModule(0x2014, r); }
QWidget* buildHearAidEqPanel2(int, ValueRegistry* r) { return buildModule(0x2015, r); }
QWidget* buildEqCoefficientPanel(int, ValueRegistry* r) { return buildModule(0x2021, r); }

ValueGroup* makeEqGroup(ValueRegistry* registry, int groupId, int channel)
{
    return makeGroup(registry, groupId, channel, false);
}

ValueGroup* makeEqCoefficientGroup(ValueRegistry* registry, int groupId, int channel)
{
    return makeGroup(registry, groupId, channel, true);
}

// Rounds down to the grid first and clamps after: 1003 gives 1000, while 12 becomes 10 and is then
// raised to 20.
float snapEqFrequency(float hz)
{
    const float x = std::trunc(hz / 5.0f) * 5.0f;
    return x < 20.0f ? 20.0f : x > 20000.0f ? 20000.0f : x;
}

// The clamp follows the rounding, so 12.04 gives 12.0 and 13.7 gives 12 as well.
float snapEqGain(float db)
{
    // Half away from zero: -3.26 gives -3.3 as 3.26 gives 3.3.
    const double tenths = db >= 0 ? std::trunc(double(db) * 10 + 0.5) : -std::trunc(-double(db) * 10 + 0.5);
    const float x = float(tenths / 10.0);
    return x < -12.0f ? -12.0f : x > 12.0f ? 12.0f : x;
}

// Values that are no points are written first, wherever they stand in the group; count, mask and
// records follow. The count covers all points, enabled or not, and the mask alone tells them
// apart.
void serializeEqGroup(ValueGroup* group, QByteArray& out)
{
    std::vector<EQPointModelValue*> points;
    for (Value* v : group->values()) {
        if (EQPointModelValue* p = asPoint(v))
            points.push_back(p);
        else
            v->serialize(out);
    }
    ByteWriter w(&out);
    w.i32(int32_t(points.size()));
    uint32_t mask = 0;
    QByteArray records;
    for (EQPointModelValue* p : points) {
        // With points 0 and 3 enabled the mask is 9. Index 33 shares bit 1 with index 1, so beyond
        // 32 points a bit stands for more than one.
        if (pointEnabled(p))
            mask |= 1u << (uint32_t(p->model()->index()) % 32);
        p->serialize(records);
    }
    w.u32(mask);
    out.append(records);
}

// Works in two passes: the first measures the leading values and locates the records, the second
// parses them. The mask, not the record, decides whether a point is enabled.
bool parseEqGroup(ValueGroup* group, const char* data, int length)
{
    if (!data || length < 0)
        return false;
    // Everything is checked before anything changes: a refused image leaves the group
    // as it was, whoever decodes it.
    int s = 0;
    std::vector<Value*> head;
    std::vector<EQPointModelValue*> points;
    for (Value* v : group->values()) {
        if (EQPointModelValue* p = asPoint(v)) {
            points.push_back(p);
            continue;
        }
        const int n = v->parsedSize(data, length, s);
        if (n <= 0)
            return false;
        head.push_back(v);
        s += n;
    }
    // The count and mask must be there before anything is read of them.
    if (int64_t(s) + 8 > int64_t(length))
        return false;
    ByteReader r(reinterpret_cast<const uint8_t*>(data), length);
    r.seek(s);
    const int64_t count = r.i32();
    const uint32_t mask = r.u32();
    // No more points than the group holds, and every record the count names is there.
    if (!r.ok() || count < 0 || count > int64_t(points.size()))
        return false;
    std::vector<std::pair<EQPointModelValue*, int>> records;
    for (int64_t k = 0; k < count; ++k) {
        EQPointModelValue* p = points[size_t(k)];
        EQPointModel* model = p->model();
        if (!model)
            continue;
        // After a 4-byte gain, point 2 is at 4 + 8 + 32 = 44 and needs 60 bytes in all. One record
        // that does not fit refuses the whole image.
        const int64_t at = int64_t(s) + 8 + 16 * int64_t(model->index());
        if (at + EQPointModelValue::kRecordSize > int64_t(length) || p->parsedSize(data, length, int(at)) <= 0)
            return false;
        records.emplace_back(p, int(at));
    }
    int offset = 0;
    for (Value* v : head)
        offset += v->parse(data, length, offset);
    for (const auto& [p, at] : records) {
        EQPointModel* model = p->model();
        p->parse(data, length, at);
        // The enable bit is set after the record is parsed and before the notification, so
        // listeners see the point in its final state. Points past the count keep what they had.
        model->setEnable(((mask >> (uint32_t(model->index()) % 32)) & 1u) != 0);
        model->notifyChanged();
    }
    return true;
}

// Writes gain, enabled count and mask, then the coefficients, then a full point-record block.
// Unlike the record block, this count covers only the enabled points.
void serializeEqCoefficientGroup(ValueGroup* group, QByteArray& out)
{
    ByteWriter w(&out);
    std::vector<EQPointModelValue*> enabled;
    uint32_t mask = 0;
    int k = 0;
    for (Value* v : group->values()) {
        EQPointModelValue* p = asPoint(v);
        if (!p) {
            w.i32(toQ20(numeric(v)));
            continue;
        }
        // Counted before the bit is set, so the first point has bit 1. With the first and third
        // points enabled this mask is 0x0A, while the record block's mask for the same points is
        // 0x05.
        ++k;
        if (pointEnabled(p)) {
            mask |= 1u << (uint32_t(k) % 32);
            enabled.push_back(p);
        }
    }
    w.i32(int32_t(enabled.size()));
    w.u32(mask);
    // Rate is the outer loop: with 2 enabled points, the first 40 bytes are both sections for
    // 44100 and the whole run is 360 bytes.
    for (float rate : kBlockRates) {
        for (EQPointModelValue* p : enabled) {
            int32_t words[kEQSectionFloats] = {};
            if (EQPlotCore* core = p->plotCore())
                core->exportRateQ20(words, p->model()->index(), rate);
            writeWords(out, words, kEQSectionFloats);
        }
    }
    // The coefficients cannot be read back into points here, so the plain records follow, disabled
    // points included.
    serializeEqGroup(group, out);
}

// Skips gain, mask and coefficients and restores everything from the record block behind them.
// With m = 2 that block starts at 12 + 360 = 372.
bool parseEqCoefficientGroup(ValueGroup* group, const char* data, int length)
{
    if (!data || length < kHeaderBytes)
        return false;
    ByteReader r(reinterpret_cast<const uint8_t*>(data), length);
    r.seek(4);
    const int64_t m = r.i32();
    // Dividing the remaining length, rather than multiplying m, bounds m before it is used for an
    // offset.
    if (!r.ok() || m < 0 || m > (int64_t(length) - kHeaderBytes) / kPointCoefficientBytes)
        return false;
    const int64_t pos = kHeaderBytes + kPointCoefficientBytes * m;
    return parseEqGroup(group, data + pos, int(length - pos));
}

// Point keys are the model's index; other values get a negative key, so the two ranges cannot
// meet. The key pointer must not be null, and it is left untouched when group or value is null.
QByteArray eqValuePayload(ValueGroup* group, Value* value, bool coefficients, int* key)
{
    QByteArray out;
    if (!group || !value)
        return out;
    ByteWriter w(&out);
    if (EQPointModelValue* p = asPoint(value)) {
        EQPointModel* model = p->model();
        if (!model)
            return QByteArray();
        *key = model->index();
        if (!coefficients) {
            p->serialize(out);
        } else if (pointEnabled(p) && p->plotCore()) {
            int32_t words[kEQBlockFloats] = {};
            p->plotCore()->exportPointQ20(words, model->index());
            writeWords(out, words, kEQBlockFloats);
        } else {
            // A disabled point passes the signal through: b0 = 1.0 in every section.
            int32_t words[kEQBlockFloats] = {};
            for (int i = 0; i < kEQBlockFloats; i += kEQSectionFloats)
                words[i] = kQ20One;
            writeWords(out, words, kEQBlockFloats);
        }
        return out;
    }
    const std::vector<Value*> values = group->values();
    int position = 0;
    while (position < int(values.size()) && values[size_t(position)] != value)
        ++position;
    *key = ~position;
    w.u16(uint16_t(*key & 0xFFFF));
    if (coefficients)
        w.i32(toQ20(numeric(value)));
    else
        value->serialize(out);
    return out;
}
