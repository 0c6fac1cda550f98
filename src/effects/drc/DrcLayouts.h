#pragma once

#include "effects/drc/WdrcBlocks.h"

#include <QByteArray>

#include <memory>
#include <vector>

class IntValue;
class Value;
class ValueGroup;

// The DRC types, as stored in the type value.
enum DrcType {
    DrcNone = 0,
    DrcLimiter = 1,
    DrcMultiBandLimiter = 2,
    DrcCompressor = 3,
    DrcMultiBandCompressor = 4,
    DrcWdrc = 5,
    DrcMultiBandWdrc = 6,
};

enum class DrcForm { Limiter, Channel, Full };

// One field of a DRC image: width bytes at offset, filled from one source. Bytes that
// no field covers are zero.
struct DrcField
{
    enum Source {
        Byte,         // the fixed byte `arg`
        List,         // values [first, first + count) of the type's value list
        Curve,        // WDRC curve block of curves[arg]
        ChannelCount, // the number of WDRC channels of the form
        Channel,      // channel WDRC block of channel `arg` (only when the form has it)
    };
    int offset = 0;
    int width = 0;
    Source source = Byte;
    int arg = 0;
    int first = 0;
    int count = 0;
};

// How a type is recognised (byte 1 = kind, byte 0 one of bands; empty: any) and laid out.
struct DrcTypeLayout
{
    int type = DrcNone;
    int kind = 0;
    std::vector<int> bands;
    std::vector<DrcField> fields;
};

// The layouts a form knows, and its image size.
int drcImageSize(DrcForm form);
const std::vector<DrcTypeLayout>& drcLayouts(DrcForm form);
const DrcTypeLayout* drcLayout(DrcForm form, int type);

// What a form's codec reads and writes: the type value, each type's value list, the
// curve boxes (0 the "WDRC" tab, 1 and 2 the bands of "Multiband WDRC") and the
// channel boxes. shownType is the last type the form could show; a type it has no
// layout for (arriving through a link) is written as that one.
struct DrcFormState
{
    DrcForm form = DrcForm::Full;
    IntValue* type = nullptr;
    std::vector<Value*> lists[7];
    WdrcCurveSlots curves[3];
    std::vector<ChannelWdrcSlots> channels;
    bool wdrcOffered = false; // channel form: WDRC channels exist
    int shownType = DrcNone;

    bool offers(int type) const;
};

// The group codecs of the three forms, over shared form state.
class DrcFormCodec
{
public:
    explicit DrcFormCodec(std::shared_ptr<DrcFormState> state) : m_state(std::move(state)) {}
    void serialize(ValueGroup* group, QByteArray& out) const;
    bool parse(ValueGroup* group, const char* data, int length) const;
    void install(ValueGroup* group) const;

protected:
    std::shared_ptr<DrcFormState> m_state;
};

class DrcLimiterFormCodec : public DrcFormCodec
{
public:
    using DrcFormCodec::DrcFormCodec;
};
class DrcFullFormCodec : public DrcFormCodec
{
public:
    using DrcFormCodec::DrcFormCodec;
};
class DrcChannelFormCodec : public DrcFormCodec
{
public:
    using DrcFormCodec::DrcFormCodec;
};

// The channel form's extra image: the two-point numbers of every WDRC channel.
class DrcChannelExtraCodec
{
public:
    explicit DrcChannelExtraCodec(std::shared_ptr<DrcFormState> state) : m_state(std::move(state)) {}
    void serialize(ValueGroup* group, QByteArray& out) const;
    bool parse(ValueGroup* group, const QByteArray& extra) const;
    void install(ValueGroup* group) const;

private:
    std::shared_ptr<DrcFormState> m_state;
};
