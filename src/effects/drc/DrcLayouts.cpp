/*
 * Converts between the DRC form's state and its fixed-size byte image, driven by tables of fields.
 * Each form has a list of type layouts; byte 1 (the kind) and byte 0 (the band code) identify the
 * type when an image is read. DrcFormCodec writes the fields over a zeroed image and, when
 * reading, sets the type before the values. DrcChannelExtraCodec handles the additional WDRC
 * records and goes by the type already set, so the image has to be parsed before the extra bytes.
 */
#include "effects/drc/DrcLayouts.h"

#include "values/IntValue.h"
#include "values/Value.h"
#include "values/ValueGroup.h"

#include <algorithm>

namespace {

// The furthest field decides the size: the channel form's second channel ends at 64 + 48 = 112,
// the full form's last curve at 84 + 68 = 152.
constexpr int kSmallImage = 112; // bytes: limiter and channel forms
constexpr int kFullImage = 152;  // bytes: full form

using F = DrcField;

// A constant byte: written as given and not copied into any value when read.
DrcField byteAt(int offset, int value)
{
    return {offset, 1, F::Byte, value, 0, 0};
}

// Takes count values of the type's list from index first on and packs them into width bytes at
// offset.
DrcField listAt(int offset, int width, int first, int count)
{
    return {offset, width, F::List, 0, first, count};
}

// Each layout gives the type, the kind expected in byte 1, the band codes accepted in byte 0, and
// the fields. An empty band list accepts any code.
const DrcTypeLayout kNone{DrcNone, 0, {0}, {byteAt(0, 0), byteAt(1, 0)}};
const DrcTypeLayout kLimiter{DrcLimiter, 1, {1}, {byteAt(0, 1), byteAt(1, 1), listAt(16, 16, 0, 4)}};
// Twenty values in three runs: value 0 in byte 2, values 1 to 3 from byte 4, values 4 to 19 from
// byte 16 to 79.
const DrcTypeLayout kMultiBandLimiter{
    DrcMultiBandLimiter, 1, {3},
    {byteAt(0, 3), byteAt(1, 1), listAt(2, 1, 0, 1), listAt(4, 12, 1, 3), listAt(16, 64, 4, 16)}};
const DrcTypeLayout kCompressor{DrcCompressor, 2, {1}, {byteAt(0, 1), byteAt(1, 2), listAt(16, 32, 0, 8)}};
// Byte 0 is the compressor stage value itself (3 or 2 bands).
const DrcTypeLayout kMultiBandCompressor{
    DrcMultiBandCompressor, 2, {2, 3}, {listAt(0, 1, 0, 1), byteAt(1, 2), listAt(4, 108, 1, 27)}};
const DrcTypeLayout kFullWdrc{DrcWdrc, 3, {1}, {byteAt(0, 1), byteAt(1, 3), {16, 68, F::Curve, 0, 0, 0}}};
// The two bands use curves 1 and 2; curve 0 belongs to the single-band form, so switching between
// the types does not mix their numbers.
const DrcTypeLayout kMultiBandWdrc{DrcMultiBandWdrc, 3, {2},
                                   {byteAt(0, 2), byteAt(1, 3), listAt(4, 4, 0, 1), listAt(12, 4, 1, 1),
                                    {16, 68, F::Curve, 1, 0, 0}, {84, 68, F::Curve, 2, 0, 0}}};
// The channel form reads any band count as WDRC.
const DrcTypeLayout kChannelWdrc{DrcWdrc, 3, {},
                                 {byteAt(0, 1), byteAt(1, 3), {2, 1, F::ChannelCount, 0, 0, 0},
                                  {16, 48, F::Channel, 0, 0, 0}, {64, 48, F::Channel, 1, 0, 0}}};

// These lists copy the layouts above, so they must stay below them: objects of one source file are
// initialised in order of definition.
const std::vector<DrcTypeLayout> kLimiterForm{kNone, kLimiter};
const std::vector<DrcTypeLayout> kChannelForm{kNone, kLimiter, kMultiBandLimiter, kCompressor, kMultiBandCompressor,
                                              kChannelWdrc};
const std::vector<DrcTypeLayout> kFullForm{kNone,         kLimiter,  kMultiBandLimiter, kCompressor,
                                           kMultiBandCompressor, kFullWdrc, kMultiBandWdrc};

// Whether every value of the list takes its bytes from offset on, each where the
// previous one ended; changes nothing.
bool listFits(const std::vector<Value*>& list, int first, int count, const char* data, int length, int offset)
{
    // A list shorter than the layout asks for simply ends the loop. parseList has the same bounds,
    // so it visits the values that were checked here.
    for (int i = first; i < first + count && i < int(list.size()); ++i) {
        const int n = list[size_t(i)]->parsedSize(data, length, offset);
        if (n <= 0)
            return false;
        offset += n;
    }
    return true;
}

// Values of a list from offset on, each where the previous one ended.
void parseList(const std::vector<Value*>& list, int first, int count, const char* data, int length, int offset)
{
    for (int i = first; i < first + count && i < int(list.size()); ++i) {
        const int n = list[size_t(i)]->parse(data, length, offset);
        if (n <= 0)
            return;
        offset += n;
    }
}

// Gives a field's bytes at their natural length; the caller fits them to the width. A channel that
// does not exist gives none, which leaves its area zero.
QByteArray fieldBytes(const DrcFormState& s, const std::vector<Value*>& list, const DrcField& f)
{
    QByteArray bytes;
    switch (f.source) {
    case F::Byte:
        bytes.append(char(f.arg));
        break;
    case F::List:
        for (int i = f.first; i < f.first + f.count && i < int(list.size()); ++i)
            list[size_t(i)]->serialize(bytes);
        break;
    case F::Curve:
        writeWdrcBlock(s.curves[f.arg], bytes);
        break;
    case F::ChannelCount:
        bytes.append(char(s.channels.size()));
        break;
    case F::Channel:
        if (f.arg < int(s.channels.size()))
            writeChannelWdrcBlock(s.channels[size_t(f.arg)], bytes);
        break;
    }
    return bytes;
}

} // namespace

int drcImageSize(DrcForm form)
{
    return form == DrcForm::Full ? kFullImage : kSmallImage;
}

const std::vector<DrcTypeLayout>& drcLayouts(DrcForm form)
{
    switch (form) {
    case DrcForm::Limiter:
        return kLimiterForm;
    case DrcForm::Channel:
        return kChannelForm;
    // The full form leaves the switch for the return below, so the function has a result on every
    // path.
    case DrcForm::Full:
        break;
    }
    return kFullForm;
}

const DrcTypeLayout* drcLayout(DrcForm form, int type)
{
    for (const DrcTypeLayout& l : drcLayouts(form)) {
        if (l.type == type)
            return &l;
    }
    return nullptr;
}

// The form must have a layout for the type; in the channel form WDRC must also be switched on by
// wdrcOffered.
bool DrcFormState::offers(int t) const
{
    if (!drcLayout(form, t))
        return false;
    return !(form == DrcForm::Channel && t == DrcWdrc && !wdrcOffered);
}

void DrcFormCodec::serialize(ValueGroup*, QByteArray& out) const
{
    const DrcFormState& s = *m_state;
    // Falls back from the chosen type to the one shown, and then to DrcNone, which has a layout in
    // all three forms.
    int t = s.type ? s.type->value() : DrcNone;
    if (!s.offers(t))
        t = s.offers(s.shownType) ? s.shownType : DrcNone;
    QByteArray image(drcImageSize(s.form), '\0');
    if (const DrcTypeLayout* layout = drcLayout(s.form, t)) {
        for (const DrcField& f : layout->fields) {
            const QByteArray bytes = fieldBytes(s, s.lists[t], f);
            // Removes as many bytes as it inserts, so the image keeps its size. If a 16-byte field
            // yields only 12 bytes, the last 4 stay zero.
            image.replace(f.offset, std::min(f.width, int(bytes.size())), bytes.left(f.width));
        }
    }
    out.append(image);
}

bool DrcFormCodec::parse(ValueGroup*, const char* data, int length) const
{
    const DrcFormState& s = *m_state;
    if (!data || length < drcImageSize(s.form) || !s.type)
        return false;
    // Read as unsigned, so that a byte above 127 does not turn negative in the comparisons.
    const int b0 = uint8_t(data[0]);
    const int b1 = uint8_t(data[1]);
    const DrcTypeLayout* layout = nullptr;
    for (const DrcTypeLayout& l : drcLayouts(s.form)) {
        const bool bandOk = l.bands.empty() || std::find(l.bands.begin(), l.bands.end(), b0) != l.bands.end();
        // In the channel form, kind 2 with band code 3 selects the multi-band compressor, whose
        // first value is then read from byte 0 again. A type that is not offered is passed over
        // even if its bytes match.
        if (l.kind == b1 && bandOk && s.offers(l.type)) {
            layout = &l;
            break;
        }
    }
    if (!layout)
        return false;
    // Every field is checked before anything changes: a refused image leaves the form
    // as it was.
    for (const DrcField& f : layout->fields) {
        if (f.source == F::List && !listFits(s.lists[layout->type], f.first, f.count, data, length, f.offset))
            return false;
        if (f.source == F::Curve && !wdrcBlockFits(data, f.offset, m_state->curves[f.arg]))
            return false;
    }
    // The type first, so its tab is shown before its values change.
    s.type->setValue(layout->type);
    // Byte 2 is the channel count, limited to the slots there are. With 1 in the image and 2
    // slots, only slot 0 is read and slot 1 keeps its numbers.
    const int channelsInImage = std::min(int(uint8_t(data[2])), int(s.channels.size()));
    for (const DrcField& f : layout->fields) {
        switch (f.source) {
        case F::List:
            parseList(s.lists[layout->type], f.first, f.count, data, length, f.offset);
            break;
        case F::Curve:
            readWdrcBlock(data, f.offset, m_state->curves[f.arg]);
            break;
        case F::Channel:
            if (f.arg < channelsInImage)
                readChannelWdrcBlock(data, f.offset, m_state->channels[size_t(f.arg)]);
            break;
        // Nothing to store: bytes 0 and 1 have already chosen the layout, and the count was taken
        // above.
        case F::Byte:
        case F::ChannelCount:
            break;
        }
    }
    return true;
}

void DrcFormCodec::install(ValueGroup* group) const
{
    // The handlers keep a copy of the codec, which works on the same state, so this object need
    // not outlive the call.
    const DrcFormCodec codec = *this;
    group->setCodec([codec](ValueGroup* g, QByteArray& out) { codec.serialize(g, out); },
                    [codec](ValueGroup* g, const char* data, int length) { return codec.parse(g, data, length); });
}

// Writes nothing unless the type is WDRC; otherwise a zero byte, the channel count and one
// two-point record per channel.
void DrcChannelExtraCodec::serialize(ValueGroup*, QByteArray& out) const
{
    const DrcFormState& s = *m_state;
    if (!s.type || s.type->value() != DrcWdrc)
        return;
    out.append('\0');
    out.append(char(s.channels.size()));
    for (const ChannelWdrcSlots& c : s.channels)
        writeTwoPointRecord(c, out);
}

bool DrcChannelExtraCodec::parse(ValueGroup*, const QByteArray& extra) const
{
    DrcFormState& s = *m_state;
    // For other types the extra bytes are ignored and count as accepted.
    if (!s.type || s.type->value() != DrcWdrc)
        return true;
    if (extra.size() < 2 || extra[0] != '\0')
        return false;
    const int m = std::min(int(uint8_t(extra[1])), int(s.channels.size()));
    // Every record is checked before any number changes.
    std::vector<std::vector<double>> records;
    for (int i = 0; i < m; ++i) {
        // Records follow the 2-byte head. One that is cut off ends the loop without refusing the
        // rest, so the complete records before it still apply.
        const int offset = 2 + kTwoPointRecordSize * i;
        if (offset + kTwoPointRecordSize > extra.size())
            break;
        std::vector<double> numbers(6);
        if (!readTwoPointRecord(extra.constData(), offset, numbers.data()))
            return false;
        records.push_back(numbers);
    }
    // There are at most as many records as channels, because m was limited above; channels without
    // a record keep their numbers.
    for (size_t i = 0; i < records.size(); ++i)
        applyTwoPointRecord(records[i].data(), s.channels[i]);
    return true;
}

void DrcChannelExtraCodec::install(ValueGroup* group) const
{
    const DrcChannelExtraCodec codec = *this;
    group->setExtraCodec([codec](ValueGroup* g, QByteArray& out) { codec.serialize(g, out); },
                         [codec](ValueGroup* g, const QByteArray& extra) { return codec.parse(g, extra); });
}
