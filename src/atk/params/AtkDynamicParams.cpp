/*
 * Converts the settings of two dynamic equaliser nodes between editor rows and fixed-size binary
 * blocks, and keeps settings that depend on one another consistent. Rows form one flat list, and
 * sectionField turns a section and a field into an index in it, so the row builders and the
 * SectionField enums have to stay in the same order. Writing runs from the values to bytes through
 * the codec set on the value group; reading checks the block before it sets values. DynamicEQ
 * picks its rows and block format from the device version at construction, and work that needs
 * widgets waits for buildViews. The Pro node ties gain and thresholds together through listeners
 * on the values.
 */
#include "atk/params/AtkDynamicParams.h"

#include "atk/AtkNode.h"
#include "atk/AtkNodeContext.h"
#include "atk/params/AtkBlockCodec.h"
#include "platform/Prompt.h"
#include "values/ComboBoxView.h"
#include "values/DoubleValueView.h"
#include "values/ValueGroup.h"
#include "widgets/ComboItems.h"

#include <QComboBox>
#include <QGridLayout>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace atk {

using block::intAt;
using block::readerOf;
using block::realAt;

namespace {

struct LayoutRow
{
    EQVer version;
    DynamicEqLayout layout;
};

const std::array<LayoutRow, 4> kLayouts{{
    {{1, 0, 0, 0}, {true, false, false}},
    {{1, 0, 0, 1}, {true, false, true}},
    {{1, 0, 0, 2}, {false, true, false}},
    {{1, 0, 0, 3}, {false, true, true}},
}};

// Shows or hides the whole grid row (label, widget, range label) that holds widget.
void setRowVisible(QWidget* widget, bool visible)
{
    // Without a parent there is no row to look up, and showing a parentless widget would open it
    // as a window of its own.
    if (!widget || !widget->parentWidget())
        return;
    // The cast yields null for a missing layout or one that is not a grid. In that case, or when
    // the widget is not an item of the grid, the widget alone is switched.
    auto* grid = qobject_cast<QGridLayout*>(widget->parentWidget()->layout());
    const int index = grid ? grid->indexOf(widget) : -1;
    if (index < 0) {
        widget->setVisible(visible);
        return;
    }
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    // Walks the columns of the widget's first row. Empty cells and items without a widget, such as
    // spacers, are skipped.
    for (int c = 0; c < grid->columnCount(); ++c)
        if (QLayoutItem* item = grid->itemAtPosition(row, c))
            if (QWidget* w = item->widget())
                w->setVisible(visible);
}

// Returns null as long as the value has no view, so callers can use it before the editor is built.
QWidget* viewWidget(Value* value)
{
    return value && value->view() ? value->view()->widget() : nullptr;
}

constexpr ComboItem kQuality[] = {{"Precision+", 0}, {"Precision", 1}};
constexpr ComboItem kBitWidth[] = {{"16bit", 0}, {"24bit", 1}};
// The field default for this table is 2, the stored value of its single entry and not a position
// in the list.
constexpr ComboItem kBandType[] = {{"bandpass", 2}};
constexpr ComboItem kDetectMode[] = {{"PEAK", 0}, {"RMS", 1}};
// The number, not the position, is the mode: serialize, parse and showEffectRows treat 1 as
// enhance and 0 as decay.
constexpr ComboItem kEffectMode[] = {{"ENHANCE", 1}, {"DECAY", 0}};
constexpr ComboItem kProTypes[] = {{"Peaking", 2}, {"HighShelf", 3}, {"LowShelf", 4}};

// Bit 5 of the flags word. The main bypass uses bit 0 and the section bypasses start at bit 1, so
// even four sections, up to bit 4, would not reach it.
constexpr uint32_t kFloatRmsFlag = 0x20;
// Eleven 4-byte fields make 44 bytes, then one detect byte and three of padding give 48.
constexpr int kDynSectionBytes = 48;
// The 4-byte flags word plus four section slots of 48 bytes: 4 + 4 * 48 = 196. The count sits here
// however many sections are in use.
constexpr int kDynCountOffset = 196;

// Builds the rows in the order the index helpers expect: bypass rows, quality, bit width, then
// fifteen rows per section. A row added, removed or moved here needs the same change in
// SectionField, kSectionFields or m_head, or values are read from the wrong row.
std::vector<FieldSpec> dynamicEqFields(int sections, const DynamicEqLayout& layout)
{
    std::vector<FieldSpec> f;
    if (layout.singleBypass) {
        f.push_back(bypassField());
    } else {
        // The main bypass has to be row 0, because serialize and parse address it by that index in
        // both layouts.
        f.push_back({"main bypass", RowKind::BypassCheck, 4, 0, 0, 1});
        for (int s = 0; s < sections; ++s)
            f.push_back(checkField("section %1 bypass", 0).withArgs(s));
    }
    f.push_back(comboField("Process Quality", 1, kQuality, 2));
    f.push_back(comboField("Bit Wide", 0, kBitWidth, 2));
    for (int s = 0; s < sections; ++s) {
        f.push_back(intField("fc", 1000, 20, 20000, "Hz").onPage(s));
        f.push_back(realField("Q", 0.7, 0.3, 12, 0.1, 1).onPage(s));
        // The enhance range is never negative and the decay range never positive. The block has
        // one gain slot for both, and parse uses the sign to help tell the modes apart.
        f.push_back(realField("max_enhance_gain ", 0, 0, 30, 0.1, 1).onPage(s));
        f.push_back(realField("max_decay_gain", 0, -30, 0, 0.1, 1).onPage(s));
        f.push_back(realField("gain ", 0, -18, 18, 0.1, 1).onPage(s));
        f.push_back(comboField("type", 2, kBandType).onPage(s));
        f.push_back(intField("attackTime", 5, 1, 1500, "ms").onPage(s));
        f.push_back(intField("releaseTime", 300, 1, 1500, "ms").onPage(s));
        // Float layouts allow steps of 0.02 ms; integer layouts use whole milliseconds from 1,
        // since the block could not hold a fraction.
        f.push_back(layout.floatRmsTime ? realField("rmsTime", 25, 0.02, 25, 0.02, 2, "ms").onPage(s)
                                        : realField("rmsTime", 25, 1, 25, 1, 0, "ms").onPage(s));
        f.push_back(comboField("detect mode", 0, kDetectMode).onPage(s));
        // Two rows share the label "ratio". This one, from 1 up to 30, is DecayRatio; the next,
        // from 0.1 to 1, is EnhanceRatio. showEffectRows keeps one of them visible at a time.
        f.push_back(realField("ratio", 1, 1, 30, 0.1, 1).onPage(s));
        f.push_back(realField("ratio", 1, 0.1, 1, 0.1, 1).onPage(s));
        f.push_back(realField("threshold", 0, -90.3, 0, 0.1, 1).onPage(s));
        f.push_back(realField("noisegate_threshold", -90.3, -90.3, 0, 0.1, 1).onPage(s));
        f.push_back(comboField("effect_mode", 0, kEffectMode).onPage(s));
    }
    return f;
}

// One bypass row followed by nine rows per section, in the order of the Pro SectionField enum.
// Gain of section 1 is therefore row 1 + 1 * 9 + 3 = 13.
std::vector<FieldSpec> dynamicEqProFields(int sections)
{
    std::vector<FieldSpec> f{bypassField()};
    for (int s = 0; s < sections; ++s) {
        f.push_back(checkField("enable", 1, 1).onPage(s));
        f.push_back(intField("fc", 1000, 20, 20000, "Hz").onPage(s));
        f.push_back(realField("Q", 0.7, 0.3, 10, 0.1, 1).onPage(s));
        f.push_back(realField("gain", 0, 0, 20, 0.1, 1).onPage(s));
        f.push_back(intField("attackTime", 5, 1, 1500, "ms").onPage(s));
        f.push_back(intField("releaseTime", 300, 1, 1500, "ms").onPage(s));
        // The two threshold ranges are offset by 0.1. That leaves interlock room to keep them
        // apart at both ends: low at -0.1 puts high at 0, and high at -90.2 puts low at -90.3.
        f.push_back(realField("low_threshold", -10, -90.3, -0.1, 0.1, 1).onPage(s));
        f.push_back(realField("high_threshold", 0, -90.2, 0, 0.1, 1).onPage(s));
        f.push_back(comboField("type", 2, kProTypes, 1).onPage(s));
    }
    return f;
}

// Rejects NaN as well as both infinities, so a damaged float in a block does not reach a value.
bool finite(std::initializer_list<float> values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

} // namespace

DynamicEqLayout dynamicEqLayout(const EQVer& version)
{
    for (const LayoutRow& row : kLayouts)
        if (row.version == version)
            return row.layout;
    DynamicEqLayout other;
    other.floatRmsTime = !(version < EQVer{1, 0, 0, 2});
    return other;
}

// --- DynamicEQ -----------------------------------------------------------------

namespace {
// The limit is the number of sections the editor has rows for, not the four slots of the block: 0
// becomes 1 and 5 becomes 2.
int clampDynSections(int n)
{
    return std::clamp(n, 1, AtkNodeDynamicEQParam::kMaxSections);
}
} // namespace

// Delegates so that the clamped count and the version are worked out once; the row list and the
// members must agree on both.
AtkNodeDynamicEQParam::AtkNodeDynamicEQParam(AtkNodeContext* context, AtkNode* node, int segmentCount)
    : AtkNodeDynamicEQParam(context, node, clampDynSections(segmentCount),
                            channelVersionOf(context ? context->controller() : nullptr))
{
}

// The base class needs the row list before m_layout exists, hence the second dynamicEqLayout call.
// m_head reads m_layout, so m_layout must stay declared before it. With two sections and separate
// bypasses the head is 3 + 2 = 5 rows, and Fc of section 1 is row 5 + 15 = 20.
AtkNodeDynamicEQParam::AtkNodeDynamicEQParam(AtkNodeContext* context, AtkNode* node, int sections,
                                             const EQVer& version)
    : AtkTableParam(context, node, 9, dynamicEqFields(sections, dynamicEqLayout(version)), {}, "section %1"),
      m_sections(sections), m_version(version), m_layout(dynamicEqLayout(version)),
      m_head(m_layout.singleBypass ? 3 : 3 + sections)
{
    if (!valueGroup())
        return;
    if (!m_layout.singleBypass && node)
        addBypassColourListener(intAt(this, 0), node);
    valueGroup()->setCodec([this](ValueGroup*, QByteArray& out) { serialize(out); },
                           [this](ValueGroup*, const char* data, int length) { return parse(data, length); });
    // These steps act on views, so they are queued and run from buildViews. Each rule is applied
    // once for the current value and then again from a listener whenever its mode changes.
    for (int s = 0; s < m_sections; ++s) {
        builders().push_back([this, s] {
            showEffectRows(s);
            intAt(this, sectionField(s, EffectMode))->addListener([this, s](Value*) { showEffectRows(s); });
            enableRmsTime(s);
            intAt(this, sectionField(s, DetectMode))->addListener([this, s](Value*) { enableRmsTime(s); });
            installThresholdValidators(s);
        });
    }
}

// Writes the flags, four section slots, the section count, quality and bit width, 204 bytes in
// all. The order of the writes is the format, and parse has to follow every change made here.
void AtkNodeDynamicEQParam::serialize(QByteArray& out) const
{
    block::write(out, kBlockSize, [this](ByteWriter& w) {
        // Collects the bypasses as bits. With the main bypass on, section 1 bypassed and float RMS
        // times, the word is 1 | 4 | 0x20 = 0x25.
        uint32_t flags = uint32_t(intAt(this, 0)->value());
        for (int s = 0; s < m_sections; ++s)
            if (sectionBypassField(s) >= 0 && intAt(this, sectionBypassField(s))->value() != 0)
                flags |= 1u << (s + 1);
        if (m_layout.floatRmsTime)
            flags |= kFloatRmsFlag;
        w.u32(flags);
        for (int s = 0; s < m_sections; ++s) {
            // A slot has room for one gain and one ratio, so the pair of the active mode is
            // written. The hidden pair is left out, and its values do not survive a save and load
            // into a new node.
            const bool enhance = intAt(this, sectionField(s, EffectMode))->value() == 1;
            w.i32(intAt(this, sectionField(s, Fc))->value());
            w.f32(float(realAt(this, sectionField(s, Q))->value()));
            w.f32(float(realAt(this, sectionField(s, enhance ? EnhanceGain : DecayGain))->value()));
            w.i32(intAt(this, sectionField(s, Type))->value());
            w.i32(intAt(this, sectionField(s, Attack))->value());
            w.i32(intAt(this, sectionField(s, Release))->value());
            const double rms = realAt(this, sectionField(s, RmsTime))->value();
            // The same four bytes hold either a float or an integer, and kFloatRmsFlag tells the
            // reader which. The integer form drops the fraction.
            if (m_layout.floatRmsTime)
                w.f32(float(rms));
            else
                w.i32(int32_t(std::trunc(rms)));
            w.f32(float(realAt(this, sectionField(s, Threshold))->value()));
            w.f32(float(realAt(this, sectionField(s, enhance ? EnhanceRatio : DecayRatio))->value()));
            w.f32(float(realAt(this, sectionField(s, NoiseGateThreshold))->value()));
            w.f32(float(realAt(this, sectionField(s, Gain))->value()));
            w.u8(uint8_t(intAt(this, sectionField(s, DetectMode))->value()));
            w.fill(0, 3);
        }
        // Zeroes the unused slots so that the count lands on its fixed offset. With one section
        // this is 3 * 48 = 144 bytes, and 4 + 48 + 144 = 196.
        w.fill(0, (kBlockSections - m_sections) * kDynSectionBytes);
        w.u32(uint32_t(m_sections));
        w.u16(uint16_t(intAt(this, qualityField())->value()));
        w.u16(uint16_t(intAt(this, bitWidthField())->value()));
    });
}

// Reads into temporary sections first and touches the values after the last check, so a refused
// block leaves the node as it was.
bool AtkNodeDynamicEQParam::parse(const char* data, int length)
{
    struct Section
    {
        int fc = 0, type = 0, attack = 0, release = 0, detect = 0, effect = 0;
        float q = 0, g = 0, r = 0, threshold = 0, noiseGate = 0, gain = 0;
        double rms = 0;
    };
    ByteReader r = readerOf(data, length);
    if (!r.has(kBlockSize))
        return false;
    const uint32_t flags = r.u32();
    // The count lies behind the sections, so it is read first and the loop then seeks back. A
    // block for a different number of sections is refused, not partly loaded.
    r.seek(kDynCountOffset);
    if (r.u32() != uint32_t(m_sections))
        return false;
    const int quality = r.u16();
    const int bitWidth = r.u16();
    // The whole block is checked before any value changes.
    std::vector<Section> read(static_cast<size_t>(m_sections));
    for (int s = 0; s < m_sections; ++s) {
        Section& x = read[size_t(s)];
        r.seek(4 + s * kDynSectionBytes);
        x.fc = r.i32();
        x.q = r.f32();
        x.g = r.f32();
        x.type = r.i32();
        x.attack = r.i32();
        x.release = r.i32();
        // The block's own flag decides how the four bytes are read. A float-time node still
        // accepts an integer block, while an integer-time node refuses a float one.
        if (flags & kFloatRmsFlag) {
            if (!m_layout.floatRmsTime)
                return false;
            const float rms = r.f32();
            if (!std::isfinite(rms))
                return false;
            x.rms = rms;
        } else {
            x.rms = r.i32();
        }
        x.threshold = r.f32();
        x.r = r.f32();
        x.noiseGate = r.f32();
        x.gain = r.f32();
        x.detect = r.u8();
        // The mode is not stored but derived from gain and ratio. Gain 6 with ratio 0.5 is
        // enhance, gain -6 with ratio 2 is decay, and the neutral pair 0 and 1 counts as enhance.
        // The final else is reached when a NaN defeats the comparisons.
        if (x.g >= 0 && x.r <= 1)
            x.effect = 1;
        else if (x.g < 0 || x.r >= 1)
            x.effect = 0;
        else
            return false;
        if (!finite({x.q, x.g, x.r, x.threshold, x.noiseGate, x.gain}))
            return false;
    }
    if (!r.ok())
        return false;

    // Masks off the section bypass bits and the float flag, which share this word.
    intAt(this, 0)->setValue(int(flags & 1));
    intAt(this, qualityField())->setValue(quality);
    intAt(this, bitWidthField())->setValue(bitWidth);
    for (int s = 0; s < m_sections; ++s) {
        const Section& x = read[size_t(s)];
        intAt(this, sectionField(s, Fc))->setValue(x.fc);
        realAt(this, sectionField(s, Q))->setValue(x.q);
        intAt(this, sectionField(s, EffectMode))->setValue(x.effect);
        // Fills the pair that belongs to the derived mode; the other gain and ratio keep their
        // present values.
        realAt(this, sectionField(s, x.effect == 1 ? EnhanceGain : DecayGain))->setValue(x.g);
        realAt(this, sectionField(s, x.effect == 1 ? EnhanceRatio : DecayRatio))->setValue(x.r);
        intAt(this, sectionField(s, Type))->setValue(x.type);
        intAt(this, sectionField(s, Attack))->setValue(x.attack);
        intAt(this, sectionField(s, Release))->setValue(x.release);
        realAt(this, sectionField(s, RmsTime))->setValue(x.rms);
        realAt(this, sectionField(s, Threshold))->setValue(x.threshold);
        realAt(this, sectionField(s, NoiseGateThreshold))->setValue(x.noiseGate);
        realAt(this, sectionField(s, Gain))->setValue(x.gain);
        intAt(this, sectionField(s, DetectMode))->setValue(x.detect);
        // With a single bypass row the index is -1 and the section bits of the flags are ignored.
        if (sectionBypassField(s) >= 0)
            intAt(this, sectionBypassField(s))->setValue(int((flags >> (s + 1)) & 1));
    }
    return true;
}

// Hides whole rows, labels included, because a leftover "ratio" label would not show which mode it
// belongs to.
void AtkNodeDynamicEQParam::showEffectRows(int s)
{
    const bool enhance = intAt(this, sectionField(s, EffectMode))->value() == 1;
    for (SectionField f : {EnhanceGain, EnhanceRatio})
        setRowVisible(viewWidget(field(sectionField(s, f))), enhance);
    for (SectionField f : {DecayGain, DecayRatio})
        setRowVisible(viewWidget(field(sectionField(s, f))), !enhance);
}

// The RMS time can be edited in detect mode 1, RMS. It is greyed out in PEAK mode but is still
// written to the block.
void AtkNodeDynamicEQParam::enableRmsTime(int s)
{
    if (QWidget* w = viewWidget(field(sectionField(s, RmsTime))))
        w->setEnabled(intAt(this, sectionField(s, DetectMode))->value() == 1);
}

// Keeps the noise gate strictly below the threshold for entries made in the views. With the
// threshold at -40, a noise gate of -40 is refused and -40.1 is accepted. parse sets the values
// directly, so this check is no guarantee for loaded data.
void AtkNodeDynamicEQParam::installThresholdValidators(int s)
{
    DoubleValue* threshold = realAt(this, sectionField(s, Threshold));
    DoubleValue* noiseGate = realAt(this, sectionField(s, NoiseGateThreshold));
    auto refuse = [] {
        Prompt::instance().warning(nullptr, QObject::tr("invalid value"),
                                   QObject::tr("noisegate_threshold should smaller than threshold"));
        return false;
    };
    // The warning sits behind the ||, so it appears when the comparison fails, and its false
    // result then becomes the validator's answer.
    if (auto* view = dynamic_cast<DoubleValueView*>(noiseGate->view()))
        view->setValidator([threshold, refuse](double v) { return v < threshold->value() || refuse(); });
    if (auto* view = dynamic_cast<DoubleValueView*>(threshold->view()))
        view->setValidator([noiseGate, refuse](double v) { return noiseGate->value() < v || refuse(); });
}

// The builders must run first, since the rows to hide and the combo box to restrict do not exist
// before. The bit width row is hidden, yet its value still goes into the block. The version is
// asked again for the RMS choice alone; rows and block format stay with m_layout.
void AtkNodeDynamicEQParam::buildViews()
{
    runViewBuilders();
    setRowVisible(viewWidget(field(bitWidthField())), false);
    // The version may have changed since the set was built.
    const bool blocked = dynamicEqLayout(channelVersion()).rmsDetectBlocked;
    for (int s = 0; s < m_sections; ++s) {
        auto* view = dynamic_cast<ComboBoxView*>(field(sectionField(s, DetectMode))->view());
        QComboBox* box = view ? view->comboBox() : nullptr;
        if (blocked) {
            if (box)
                disableComboItems(box, {QStringLiteral("RMS")});
            // Set even if there is no combo box, so that a blocked RMS mode is not left in the
            // value and written out.
            intAt(this, sectionField(s, DetectMode))->setValue(0);
        } else if (box) {
            enableAllComboItems(box);
        }
    }
}

// --- DynamicEQPro --------------------------------------------------------------

AtkNodeDynamicEQProParam::AtkNodeDynamicEQProParam(AtkNodeContext* context, AtkNode* node, int segmentCount)
    : AtkTableParam(context, node, 9, dynamicEqProFields(std::clamp(segmentCount, 1, kMaxSections)), {},
                    "section %1"),
      m_sections(std::clamp(segmentCount, 1, kMaxSections))
{
    if (!valueGroup())
        return;
    valueGroup()->setCodec(
        [this](ValueGroup*, QByteArray& out) {
            // Two 4-byte words and four slots of 28 bytes fill the block: 8 + 4 * 28 = 120.
            block::write(out, kBlockSize, [this](ByteWriter& w) {
                w.i32(intAt(this, 0)->value());
                w.i32(m_sections);
                for (int s = 0; s < m_sections; ++s) {
                    w.i32(intAt(this, sectionField(s, Fc))->value());
                    w.f32(float(realAt(this, sectionField(s, Q))->value()));
                    w.f32(float(realAt(this, sectionField(s, Gain))->value()));
                    w.u16(uint16_t(intAt(this, sectionField(s, Attack))->value()));
                    w.u16(uint16_t(intAt(this, sectionField(s, Release))->value()));
                    w.f32(float(realAt(this, sectionField(s, LowThreshold))->value()));
                    w.f32(float(realAt(this, sectionField(s, HighThreshold))->value()));
                    w.u8(uint8_t(intAt(this, sectionField(s, Type))->value()));
                    w.u8(uint8_t(intAt(this, sectionField(s, Enable))->value()));
                    // Pads the section to 28 bytes; parse skips the same two.
                    w.fill(0, 2);
                }
            });
        },
        [this](ValueGroup*, const char* data, int length) {
            struct Section
            {
                int fc = 0, attack = 0, release = 0, type = 0, enable = 0;
                float q = 0, gain = 0, low = 0, high = 0;
            };
            ByteReader r = readerOf(data, length);
            if (!r.has(kBlockSize))
                return false;
            const int bypass = r.i32();
            // The count must equal this node's own, as the rows were fixed at construction.
            if (r.i32() != m_sections)
                return false;
            std::vector<Section> read(static_cast<size_t>(m_sections));
            for (Section& x : read) {
                x.fc = r.i32();
                x.q = r.f32();
                x.gain = r.f32();
                // The 16 bits are taken as signed, so a stored 0xFFFF reads as -1. The editor's
                // limit of 1500 lies well inside the positive half.
                x.attack = int16_t(r.u16());
                x.release = int16_t(r.u16());
                x.low = r.f32();
                x.high = r.f32();
                x.type = r.u8();
                x.enable = r.u8();
                r.skip(2);
                if (!finite({x.q, x.gain, x.low, x.high}))
                    return false;
            }
            if (!r.ok())
                return false;
            // Stored values stand as they are: the interlock is the editor's rule.
            m_parsing = true;
            // With the interlock active, a stored gain of 12 with thresholds -10 and 0 could be
            // trimmed to 10 as the thresholds are set one after another.
            intAt(this, 0)->setValue(bypass);
            for (int s = 0; s < m_sections; ++s) {
                const Section& x = read[size_t(s)];
                intAt(this, sectionField(s, Enable))->setValue(x.enable);
                intAt(this, sectionField(s, Fc))->setValue(x.fc);
                realAt(this, sectionField(s, Q))->setValue(x.q);
                realAt(this, sectionField(s, Gain))->setValue(x.gain);
                intAt(this, sectionField(s, Attack))->setValue(x.attack);
                intAt(this, sectionField(s, Release))->setValue(x.release);
                realAt(this, sectionField(s, LowThreshold))->setValue(x.low);
                realAt(this, sectionField(s, HighThreshold))->setValue(x.high);
                intAt(this, sectionField(s, Type))->setValue(x.type);
            }
            // The refusing returns come before the flag is raised, so a failed parse cannot leave
            // the interlock switched off.
            m_parsing = false;
            return true;
        });
    // The listeners sit on the values and not on the views, so a change made from code is adjusted
    // as well, whether or not the editor is open.
    for (int s = 0; s < m_sections; ++s)
        for (SectionField f : {Gain, LowThreshold, HighThreshold})
            field(sectionField(s, f))->addListener([this, s, f](Value*) { interlock(s, f); });
}

// Keeps low below high and the gain within high - low after one of the three changed. The changed
// value wins where possible and the others give way.
void AtkNodeDynamicEQProParam::interlock(int s, SectionField changed)
{
    // The setValue calls below notify the same listeners. Without m_adjusting each correction
    // would start another one and could undo the user's entry.
    if (m_adjusting || m_parsing)
        return;
    m_adjusting = true;
    ++m_interlockRuns;
    DoubleValue* gain = realAt(this, sectionField(s, Gain));
    DoubleValue* low = realAt(this, sectionField(s, LowThreshold));
    DoubleValue* high = realAt(this, sectionField(s, HighThreshold));
    switch (changed) {
    case Gain:
        // High moves up while it is below 0, otherwise low moves down. Low -30, high -20 and gain
        // 15 give high -15; low -10, high 0 and gain 15 give low -15.
        if (gain->value() > high->value() - low->value()) {
            if (high->value() < 0)
                high->setValue(low->value() + gain->value());
            else
                low->setValue(high->value() - gain->value());
        }
        break;
    case LowThreshold:
        // Low pushes high ahead of it by 0.1, then the gain shrinks to the new distance. Low -5
        // against high -10 gives high -4.9, and a gain of 3 drops to 0.1.
        if (low->value() >= high->value())
            high->setValue(low->value() + 0.1);
        if (gain->value() > high->value() - low->value())
            gain->setValue(high->value() - low->value());
        break;
    case HighThreshold:
        // The mirror case: high -20 against low -10 moves low to -20.1. The gain is checked after
        // the move, because it depends on the corrected distance.
        if (low->value() >= high->value())
            low->setValue(high->value() - 0.1);
        if (gain->value() > high->value() - low->value())
            gain->setValue(high->value() - low->value());
        break;
    default:
        break;
    }
    m_adjusting = false;
}

} // namespace atk
