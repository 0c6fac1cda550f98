/*
 * Builds parameter sets from field tables and gives each set's value group a writer and a parser
 * for its device block. The lambdas address fields by their index in the table passed to the base
 * class, so a table and its indices must change together. A writer sends the values through a
 * ByteWriter, and the block is then padded with zeros to its size. A parser decodes into locals
 * first and calls setValue only once its checks have passed, so a refused block leaves the values
 * as they were. Gains are held as a dB level and a phase switch but travel as one signed linear
 * factor.
 */
#include "atk/params/AtkCodecParams.h"

#include "atk/params/AtkBlockCodec.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/Prompt.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"
#include "values/IntValueView.h"
#include "values/ValueGroup.h"

#include <QObject>

#include <algorithm>
#include <cmath>

namespace atk {

namespace {

// Block sizes in bytes. Padding only lengthens a block and never cuts it, so what a writer puts
// out must not exceed its size here.
constexpr int kGainBlock = 8;
constexpr int kAdcBlock = 16;
constexpr int kDacBlock = 12;
constexpr int kCrossOverBlock = 16;
constexpr int kHowlingBlock = 12;
constexpr int kSplitGainBlock = 12;
constexpr int kSteroMixBlock = 20;
// Two u16 and three f32 make one section: 2 * 2 + 3 * 4 = 16 bytes, hence 48 for the block.
constexpr int kTuningSection = 16;
constexpr int kTuningSections = 3;
constexpr int kTuningBlock = kTuningSection * kTuningSections;
// The mixer block always has room for three factors.
constexpr int kMixerMinWords = 3;

// Masks for the flag word of the howling block. Bit 1 lies between them and is neither set nor
// examined here.
constexpr int kHowlingPitchBit = 1 << 0;
constexpr int kHowlingFrequencyBit = 1 << 2;

using block::intAt;
using block::readerOf;
using block::realAt;

template <class Fill>
void writeBlock(QByteArray& out, int size, Fill fill)
{
    block::write(out, size, fill);
}

const FieldSpec kGainDb = realField("gain", 0.0, -90.3, 90.3, 0.1, 1, "dB");

} // namespace

// Works on amplitude, 20 dB for a factor of ten: 20 dB gives 10, and -20 dB with inverted set
// gives -0.1. A level of -inf dB gives 0, the counterpart of what gainFromFactor returns for 0.
float gainFactor(double db, bool inverted)
{
    const double factor = std::pow(10.0, db / 20.0);
    return float(inverted ? -factor : factor);
}

// Splits a factor into its magnitude, as dB, and its sign, as the phase switch: -0.5 gives about
// -6.02 dB and inverted 1. Both outputs are written only on success, so a caller's variables keep
// their values on a refusal.
bool gainFromFactor(float factor, double* db, int* inverted)
{
    if (!std::isfinite(factor))
        return false;
    // fabs keeps a negative factor away from log10, which would return NaN for it. The logarithm
    // is rounded to float before it is scaled, so the level has float32 precision although it is
    // held as a double.
    const double decibels = 20.0 * double(float(std::log10(std::fabs(double(factor)))));
    // A factor at the float limit comes back through its rounded dB as infinity: the
    // image written from it would be refused.
    if (std::isfinite(decibels) && !std::isfinite(gainFactor(decibels, false)))
        return false;
    *inverted = factor < 0 ? 1 : 0;
    *db = decibels;
    return true;
}

// --- Gain ----------------------------------------------------------------------

AtkNodeGainParam::AtkNodeGainParam(AtkNodeContext* context, AtkNode* node)
    : AtkTableParam(context, node, 14, {bypassField(), checkField("reverse_phase", 0), kGainDb})
{
    // Three fields become two words: bypass as an i32, then one f32 that joins the phase switch
    // (field 1) and the level (field 2). Reversed phase at 0 dB is sent as -1, and reading -1 back
    // sets the switch and 0 dB.
    valueGroup()->setCodec(
        [this](ValueGroup*, QByteArray& out) {
            writeBlock(out, kGainBlock, [this](ByteWriter& w) {
                w.i32(intAt(this, 0)->value());
                w.f32(gainFactor(realAt(this, 2)->value(), intAt(this, 1)->value() != 0));
            });
        },
        [this](ValueGroup*, const char* data, int length) {
            ByteReader r = readerOf(data, length);
            const int32_t bypass = r.i32();
            const float factor = r.f32();
            double db = 0;
            int inverted = 0;
            if (!r.ok() || !gainFromFactor(factor, &db, &inverted))
                return false;
            intAt(this, 0)->setValue(bypass);
            intAt(this, 1)->setValue(inverted);
            realAt(this, 2)->setValue(db);
            return true;
        });
}

// --- ADC PGA -------------------------------------------------------------------

AtkAdcPgaBlockParam::AtkAdcPgaBlockParam(AtkNodeContext* context, AtkNode* node, std::vector<FieldSpec> fields,
                                         int mic, int line, int boost)
    : AtkTableParam(context, node, 26, std::move(fields))
{
    // mic, line and boost are field indices, not levels: the two derived sets order their tables
    // differently while the byte order in the block stays fixed. The lambdas copy the indices
    // because they run after the constructor's arguments are gone.
    valueGroup()->setCodec(
        [=](ValueGroup*, QByteArray& out) {
            writeBlock(out, kAdcBlock, [=](ByteWriter& w) {
                w.u8(uint8_t(intAt(this, mic)->value()));
                w.u8(uint8_t(intAt(this, line)->value()));
                w.u8(uint8_t(intAt(this, boost)->value()));
            });
        },
        [=](ValueGroup*, const char* data, int length) {
            ByteReader r = readerOf(data, length);
            // Asks for the full 16 bytes although only the first three are read, so a block
            // without its padding is refused.
            if (!r.has(kAdcBlock))
                return false;
            const int micGain = r.u8();
            const int lineGain = r.u8();
            // A nonzero byte of whatever value counts as boost on and is stored as 1.
            const int boosted = r.u8() != 0 ? 1 : 0;
            intAt(this, mic)->setValue(micGain);
            intAt(this, line)->setValue(lineGain);
            intAt(this, boost)->setValue(boosted);
            return true;
        });
}

namespace {
// By this text, level g stands for -8 + 2 * g dB: level 0 is -8 dB, the default 3 is -2 dB and 19
// is 30 dB.
const char kAdcPga2Range[] = "range (0@-8dB~19@30dB, step:2dB)";
}

AtkNodeAdcPgaParam::AtkNodeAdcPgaParam(AtkNodeContext* context, AtkNode* node)
    : AtkAdcPgaBlockParam(context, node,
                          {intField("ADC_Mic", 3, 0, 14, "", 1), intField("ADC_Line_in", 3, 0, 14, "", 1),
                           checkField("mic 6db boost", 0, 1)},
                          0, 1, 2)
{
}

// The boost sits between the two gains in this table, so line-in is field 2 and boost field 1.
// Passing 0, 2, 1 keeps the block in the order mic, line-in, boost; moving a row means changing
// these indices as well.
AtkNodeAdcPga2Param::AtkNodeAdcPga2Param(AtkNodeContext* context, AtkNode* node)
    : AtkAdcPgaBlockParam(context, node,
                          {intField("Mic Gain", 3, 0, 19, "", 1).withColumn2(kAdcPga2Range),
                           checkField("Mic Gain 6dB Boost", 0, 1),
                           intField("Linein Gain", 3, 0, 19, "", 1).withColumn2(kAdcPga2Range)},
                          0, 2, 1)
{
}

// --- DAC PGA -------------------------------------------------------------------

AtkNodeDacPgaParam::AtkNodeDacPgaParam(AtkNodeContext* context, AtkNode* node, int maxLevel, int defaultLevel)
    : AtkTableParam(context, node, 25,
                    {intField("DAC_Front_Left", defaultLevel, 0, maxLevel, "", 1),
                     intField("DAC_Front_Right", defaultLevel, 0, maxLevel, "", 1), checkField("Front Link", 1, 1),
                     intField("DAC_Rear_Left", defaultLevel, 0, maxLevel, "", 1),
                     intField("DAC_Rear_Right", defaultLevel, 0, maxLevel, "", 1), checkField("Rear Link", 1, 1)})
{
    // The Field enumerators are indices into the table above, so the enum and the table must keep
    // the same order.
    linkPair(FrontLeft, FrontRight, FrontLink);
    linkPair(RearLeft, RearRight, RearLink);
    valueGroup()->setCodec(
        [this](ValueGroup*, QByteArray& out) {
            writeBlock(out, kDacBlock, [this](ByteWriter& w) {
                // Four level bytes, then eight zeros up to 12. The link switches are left out of
                // the block, so the parser can only infer from unequal levels that a link must be
                // off.
                for (int f : {FrontLeft, FrontRight, RearLeft, RearRight})
                    w.u8(uint8_t(intAt(this, f)->value()));
            });
        },
        [this](ValueGroup*, const char* data, int length) {
            ByteReader r = readerOf(data, length);
            if (!r.has(kDacBlock))
                return false;
            int levels[4];
            for (int& level : levels)
                level = r.u8();
            // Unlink an unequal pair first, so that setting one level does not copy it.
            if (levels[0] != levels[1])
                intAt(this, FrontLink)->setValue(0);
            if (levels[2] != levels[3])
                intAt(this, RearLink)->setValue(0);
            // A link that is still on here has two equal levels, so the copy made by the listener
            // is the value the next line sets anyway. With levels 5 and 7 and the link left on,
            // setting the right one to 7 would have overwritten the left 5. Equal levels leave the
            // link as it was.
            intAt(this, FrontLeft)->setValue(levels[0]);
            intAt(this, FrontRight)->setValue(levels[1]);
            intAt(this, RearLeft)->setValue(levels[2]);
            intAt(this, RearRight)->setValue(levels[3]);
            return true;
        });
}

// Ties two levels together through listeners on all three fields. While the link is on, a change
// of either level is copied to the other; while it is off, the level listeners do nothing. The
// link is looked up at the time of the change, so switching it needs no listener to be added or
// removed.
void AtkNodeDacPgaParam::linkPair(int left, int right, int link)
{
    IntValue* l = intAt(this, left);
    IntValue* r = intAt(this, right);
    IntValue* on = intAt(this, link);
    // Setting the other level to an equal value notifies nothing, so this settles.
    l->addListener([r, on](Value* v) {
        if (on->value())
            r->setValue(static_cast<IntValue*>(v)->value());
    });
    r->addListener([l, on](Value* v) {
        if (on->value())
            l->setValue(static_cast<IntValue*>(v)->value());
    });
    on->addListener([l, r](Value* v) {
        if (!static_cast<IntValue*>(v)->value())
            return;
        // Switching the link on makes the left level win: 10 and 4 become 10 and 10. notifyEdited
        // comes first, while the right field still holds its old level.
        r->notifyEdited();
        r->setValue(l->value());
    });
}

// --- Crossover -----------------------------------------------------------------

namespace {

constexpr ComboItem kDividerOrders[] = {{"2", 2}, {"4", 4}};

// Field 2 exists only with three bands, so code that touches it must check the band count first.
std::vector<FieldSpec> crossOverFields(int bands)
{
    std::vector<FieldSpec> fields{comboField("Divider Order", 2, kDividerOrders),
                                  intField("low-middle crossover point", 100, 20, 600, "Hz")};
    if (bands == 3)
        fields.push_back(intField("middle-high crossover point", 1000, 0, 20000, "Hz"));
    return fields;
}

} // namespace

AtkNodeCrossOverParam::AtkNodeCrossOverParam(AtkNodeContext* context, AtkNode* node, int bands)
    : AtkTableParam(context, node, 1, crossOverFields(bands)), m_bands(bands)
{
    const bool three = bands == 3;
    valueGroup()->setCodec(
        [this, three](ValueGroup*, QByteArray& out) {
            writeBlock(out, kCrossOverBlock, [this, three](ByteWriter& w) {
                // Four i32 fill the 16 bytes. The last one is 0 without a second crossover point,
                // so the layout is the same for both kinds of set.
                w.i32(m_bands);
                w.i32(intAt(this, 0)->value());
                w.i32(intAt(this, 1)->value());
                w.i32(three ? intAt(this, 2)->value() : 0);
            });
        },
        [this, three](ValueGroup*, const char* data, int length) {
            ByteReader r = readerOf(data, length);
            const int bandCount = r.i32();
            const int order = r.i32();
            const int lowMid = r.i32();
            const int midHigh = r.i32();
            // The leading band count must match this set, so a three-band block cannot be loaded
            // into a two-band one. The order must be one of the two values the combo offers.
            if (!r.ok() || bandCount != m_bands || (order != 2 && order != 4))
                return false;
            intAt(this, 0)->setValue(order);
            intAt(this, 1)->setValue(lowMid);
            if (three)
                intAt(this, 2)->setValue(midHigh);
            return true;
        });
    // Only a three-band set has two points to compare. The work is queued as a builder instead of
    // being done here because it goes through the views of the fields.
    if (three)
        builders().push_back([this] { installValidators(); });
}

// Gives each of the two views a validator that compares the entered number with the other field's
// current value. The comparison is strict: with middle-high at 300, a low-middle of 299 passes and
// 300 is refused. A view that is absent or not an IntValueView gets no validator.
void AtkNodeCrossOverParam::installValidators()
{
    IntValue* lowMid = intAt(this, 1);
    IntValue* midHigh = intAt(this, 2);
    auto* lowView = dynamic_cast<IntValueView*>(lowMid->view());
    auto* highView = dynamic_cast<IntValueView*>(midHigh->view());
    auto refuse = [] {
        Prompt::instance().warning(nullptr, QObject::tr("invalid value"),
                                   QObject::tr("low-middle crossover point should smaller than middle-high "
                                               "crossover point"));
        return false;
    };
    // refuse() runs only when the comparison fails; it shows the warning and returns false, which
    // becomes the validator's result.
    if (lowView)
        lowView->setValidator([midHigh, refuse](int v) { return v < midHigh->value() || refuse(); });
    if (highView)
        highView->setValidator([lowMid, refuse](int v) { return lowMid->value() < v || refuse(); });
}

// --- Howling / pitch shift -----------------------------------------------------

AtkNodeHowlingPitchShiftParam::AtkNodeHowlingPitchShiftParam(AtkNodeContext* context, AtkNode* node)
    : AtkTableParam(context, node, 10,
                    {bypassField(), intField("pitch shift ratio", -50, -200, 200, "", 2),
                     intField("frequency shift scale", 4, -10, 10, "Hz", 2), checkField("use pitch shift", 0),
                     checkField("use frequency shift", 1)})
{
    valueGroup()->setCodec(
        [this](ValueGroup*, QByteArray& out) {
            writeBlock(out, kHowlingBlock, [this](ByteWriter& w) {
                w.i32(intAt(this, 0)->value());
                w.i16(int16_t(intAt(this, 1)->value()));
                w.i16(int16_t(intAt(this, 2)->value()));
                // Both switches share one word: pitch alone gives 1, frequency alone 4, both
                // together 5.
                w.u32((intAt(this, 3)->value() ? kHowlingPitchBit : 0) |
                      (intAt(this, 4)->value() ? kHowlingFrequencyBit : 0));
            });
        },
        [this](ValueGroup*, const char* data, int length) {
            ByteReader r = readerOf(data, length);
            const int bypass = r.i32();
            const int pitch = r.i16();
            const int frequency = r.i16();
            const uint32_t flags = r.u32();
            // The reads add up to the whole 12 bytes (4 + 2 + 2 + 4), so testing ok() after them
            // also covers the length.
            if (!r.ok())
                return false;
            intAt(this, 0)->setValue(bypass);
            intAt(this, 1)->setValue(pitch);
            intAt(this, 2)->setValue(frequency);
            intAt(this, 3)->setValue(flags & kHowlingPitchBit ? 1 : 0);
            intAt(this, 4)->setValue(flags & kHowlingFrequencyBit ? 1 : 0);
            return true;
        });
}

// --- Mixer and split gain: one factor per phase switch and gain pair ------------

namespace {

// Reads count factors; false (nothing decoded) on a short block or a non-finite one.
bool readFactors(ByteReader& r, int count, std::vector<double>* db, std::vector<int>* inverted)
{
    // Sized before the loop because gainFromFactor writes through pointers to the elements. After
    // a false return the vectors may hold the factors that came before the bad one, so the caller
    // must drop them.
    db->assign(size_t(count), 0.0);
    inverted->assign(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        const float f = r.f32();
        if (!r.ok() || !gainFromFactor(f, &(*db)[size_t(i)], &(*inverted)[size_t(i)]))
            return false;
    }
    return true;
}

// Switch and gain alternate with no bypass in front: input i has its switch at field 2 * i and its
// gain at 2 * i + 1.
std::vector<FieldSpec> mixerFields(int inputs)
{
    std::vector<FieldSpec> fields;
    for (int i = 0; i < inputs; ++i) {
        fields.push_back(checkField("reverse_phase", 0));
        fields.push_back(kGainDb);
    }
    return fields;
}

// The leading bypass shifts the pairs by one: channel i has its switch at field 1 + 2 * i and its
// gain at 2 + 2 * i, so channel 1 uses fields 3 and 4.
std::vector<FieldSpec> splitGainFields(int channels)
{
    std::vector<FieldSpec> fields{bypassField()};
    for (int i = 0; i < channels; ++i) {
        fields.push_back(checkField("reverse phase %1", 0).withArgs(i));
        fields.push_back(realField("gain %1", 0.0, -90.3, 90.3, 1.0, 1).withArgs(i));
    }
    return fields;
}

// The split-gain and stereo-mix blocks have room for two channels.
constexpr int kBlockChannels = 2;

} // namespace

// A negative input count is treated as 0. The table and m_inputs apply the same limit, which the
// codec relies on when it derives field indices from m_inputs.
AtkNodeMixerParam::AtkNodeMixerParam(AtkNodeContext* context, AtkNode* node, int inputs)
    : AtkTableParam(context, node, 20, mixerFields(std::max(0, inputs))), m_inputs(std::max(0, inputs))
{
    valueGroup()->setCodec(
        [this](ValueGroup*, QByteArray& out) {
            // Four bytes per factor, but never fewer than three words: two inputs give 12 bytes
            // with the last four zero, five inputs give 20.
            writeBlock(out, 4 * std::max(m_inputs, kMixerMinWords), [this](ByteWriter& w) {
                for (int i = 0; i < m_inputs; ++i)
                    w.f32(gainFactor(realAt(this, 2 * i + 1)->value(), intAt(this, 2 * i)->value() != 0));
            });
        },
        [this](ValueGroup*, const char* data, int length) {
            ByteReader r = readerOf(data, length);
            std::vector<double> db;
            std::vector<int> inverted;
            // Reads just m_inputs factors and does not ask for the padding, so a set with two
            // inputs accepts a block of 8 bytes.
            if (!readFactors(r, m_inputs, &db, &inverted))
                return false;
            for (int i = 0; i < m_inputs; ++i) {
                intAt(this, 2 * i)->setValue(inverted[size_t(i)]);
                realAt(this, 2 * i + 1)->setValue(db[size_t(i)]);
            }
            return true;
        });
}

AtkNodeSplitGainParam::AtkNodeSplitGainParam(AtkNodeContext* context, AtkNode* node, int channels)
    : AtkTableParam(context, node, 23, splitGainFields(std::clamp(channels, 0, kBlockChannels)))
{
    // Must be the same limit as in the table above, or the codec would index fields that do not
    // exist. Two channels are the most that fit: 4 bytes of bypass and 2 * 4 of factors make 12.
    const int n = std::clamp(channels, 0, kBlockChannels);
    valueGroup()->setCodec(
        [this, n](ValueGroup*, QByteArray& out) {
            writeBlock(out, kSplitGainBlock, [this, n](ByteWriter& w) {
                w.i32(intAt(this, 0)->value());
                for (int i = 0; i < n; ++i)
                    w.f32(gainFactor(realAt(this, 2 + 2 * i)->value(), intAt(this, 1 + 2 * i)->value() != 0));
            });
        },
        [this, n](ValueGroup*, const char* data, int length) {
            ByteReader r = readerOf(data, length);
            // The full 12 bytes are required even with one channel, where the last four are
            // padding.
            if (!r.has(kSplitGainBlock))
                return false;
            const int bypass = r.i32() != 0 ? 1 : 0;
            std::vector<double> db;
            std::vector<int> inverted;
            if (!readFactors(r, n, &db, &inverted))
                return false;
            intAt(this, 0)->setValue(bypass);
            for (int i = 0; i < n; ++i) {
                intAt(this, 1 + 2 * i)->setValue(inverted[size_t(i)]);
                realAt(this, 2 + 2 * i)->setValue(db[size_t(i)]);
            }
            return true;
        });
}

// --- Stereo mix ----------------------------------------------------------------

namespace {

// The defaults form a unit matrix: CH1_MIX1 and CH2_MIX2 start at 1, the two cross terms at 0. The
// inner loop runs over the mixes, so with two channels fields 1 to 4 are CH1_MIX1, CH1_MIX2,
// CH2_MIX1 and CH2_MIX2.
std::vector<FieldSpec> steroMixFields(int channels)
{
    std::vector<FieldSpec> fields{bypassField()};
    for (int ch = 0; ch < channels; ++ch)
        for (int k = 0; k < 2; ++k)
            fields.push_back(realField("CH%1_MIX%2", ch == k ? 1.0 : 0.0, -3.0, 3.0, 0.1, 3).withArgs(ch + 1, k + 1));
    return fields;
}

} // namespace

AtkNodeSteroMixParam::AtkNodeSteroMixParam(AtkNodeContext* context, AtkNode* node, int channels)
    : AtkTableParam(context, node, 27, steroMixFields(std::clamp(channels, 0, kBlockChannels)))
{
    // Two factors per channel: two channels give 4, and 4 bytes of bypass plus 4 * 4 bytes fill
    // the block of 20. The factors are linear already and carry their own sign, so they go out
    // without gainFactor.
    const int mixes = 2 * std::clamp(channels, 0, kBlockChannels);
    valueGroup()->setCodec(
        [this, mixes](ValueGroup*, QByteArray& out) {
            writeBlock(out, kSteroMixBlock, [this, mixes](ByteWriter& w) {
                w.i32(intAt(this, 0)->value());
                for (int i = 0; i < mixes; ++i)
                    w.f32(float(realAt(this, 1 + i)->value()));
            });
        },
        [this, mixes](ValueGroup*, const char* data, int length) {
            ByteReader r = readerOf(data, length);
            if (!r.has(kSteroMixBlock))
                return false;
            const int bypass = r.i32() != 0 ? 1 : 0;
            // Collected apart from the fields, so that a NaN in the last factor does not leave the
            // earlier ones already set.
            std::vector<float> mix(static_cast<size_t>(mixes));
            for (float& m : mix) {
                m = r.f32();
                if (!std::isfinite(m))
                    return false;
            }
            intAt(this, 0)->setValue(bypass);
            for (int i = 0; i < mixes; ++i)
                realAt(this, 1 + i)->setValue(double(mix[size_t(i)]));
            return true;
        });
}

// --- Tuning EQ -----------------------------------------------------------------

namespace {

constexpr ComboItem kTuningTypes[] = {
    {"highpass", 0}, {"lowpass", 1}, {"bandpass", 2}, {"highshelf", 3}, {"lowshelf", 4},
};
// Indexed by section number, so tuningFields must not be asked for more than kTuningSections
// sections; the constructor clamps the count before the call.
constexpr int kTuningFrequencies[kTuningSections] = {100, 1000, 12000};
// Must equal the number of fields tuningFields adds per section, as the codec finds section s at s
// * 5: the type of the third section is field 10 and its max gain field 14.
constexpr int kFieldsPerSection = 5;

std::vector<FieldSpec> tuningFields(int sections)
{
    std::vector<FieldSpec> fields;
    for (int s = 0; s < sections; ++s) {
        fields.push_back(comboField("type", 2, kTuningTypes, 2).onPage(s));
        fields.push_back(intField("fc", kTuningFrequencies[s], 20, 20000, "Hz", 2).onPage(s));
        fields.push_back(realField("Q", 0.7, 0.3, 30.0, 0.1, 1).onPage(s));
        fields.push_back(realField("min gain ", -12.0, -12.0, 0.0, 0.1, 1).onPage(s));
        fields.push_back(realField("max gain ", 12.0, 0.0, 12.0, 0.1, 1).onPage(s));
    }
    return fields;
}

// Holds one decoded section until all of them have been checked. The members other than type and
// frequency are float because the block carries them as f32.
struct TuningSection
{
    int type = 0;
    int frequency = 0;
    float q = 0, minGain = 0, maxGain = 0;
};

} // namespace

// Lays out up to three filter sections, five fields apiece, and installs a codec that walks them
// in the same order. The clamped count is used for the table and kept in m_sections, so the loops
// in the codec stay within the fields that exist.
AtkNodeTunningEQParam::AtkNodeTunningEQParam(AtkNodeContext* context, AtkNode* node, int sections)
    : AtkTableParam(context, node, 21, tuningFields(std::clamp(sections, 0, kTuningSections)), {}, "section %1"),
      m_sections(std::clamp(sections, 0, kTuningSections))
{
    valueGroup()->setCodec(
        [this](ValueGroup*, QByteArray& out) {
            writeBlock(out, kTuningBlock, [this](ByteWriter& w) {
                // Writes 16 bytes per section; with two sections the last 16 of the 48 stay zero.
                for (int s = 0; s < m_sections; ++s) {
                    const int f = s * kFieldsPerSection;
                    w.u16(uint16_t(intAt(this, f)->value()));
                    w.u16(uint16_t(intAt(this, f + 1)->value()));
                    w.f32(float(realAt(this, f + 2)->value()));
                    w.f32(float(realAt(this, f + 3)->value()));
                    w.f32(float(realAt(this, f + 4)->value()));
                }
            });
        },
        [this](ValueGroup*, const char* data, int length) {
            ByteReader r = readerOf(data, length);
            // All 48 bytes are required, whatever the number of sections in use.
            if (!r.has(kTuningBlock))
                return false;
            std::vector<TuningSection> read(static_cast<size_t>(m_sections));
            for (TuningSection& s : read) {
                s.type = r.u16();
                s.frequency = r.u16();
                s.q = r.f32();
                s.minGain = r.f32();
                s.maxGain = r.f32();
                // Returning here is harmless to the fields, since the sections read so far exist
                // only in the local vector.
                if (!std::isfinite(s.q) || !std::isfinite(s.minGain) || !std::isfinite(s.maxGain))
                    return false;
            }
            // A second pass, reached only when all sections were finite: a bad Q in the third
            // section must not leave the first two changed.
            for (int s = 0; s < m_sections; ++s) {
                const int f = s * kFieldsPerSection;
                intAt(this, f)->setValue(read[size_t(s)].type);
                intAt(this, f + 1)->setValue(read[size_t(s)].frequency);
                realAt(this, f + 2)->setValue(read[size_t(s)].q);
                realAt(this, f + 3)->setValue(read[size_t(s)].minGain);
                realAt(this, f + 4)->setValue(read[size_t(s)].maxGain);
            }
            return true;
        });
}

} // namespace atk
