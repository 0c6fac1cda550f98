/*
 * Translates one EQ point between its model and a fixed-size record. Writing first picks the live
 * or the initial point, then a field layout that depends on the type. Reading runs parsedSize as
 * the complete check before it touches the model, so a refused record changes nothing. The switch
 * for saving disabled points is a single source shared by all these values.
 */
#include "values/EQPointModelValue.h"

#include "eq/EQPointModel.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "values/SaturatingInt.h"
#include "values/ValueRegistry.h"
#include "values/ValueVisitor.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace {

constexpr double kGainScale = 1048576.0;  // Q20
constexpr double kQScale = 16777216.0;    // Q24
// Orders are stored as roll-off + 1 so that 0 can mean disabled, which puts the largest order one
// above the largest roll-off.
constexpr int kMaxPassOrder = kEQMaxRollOff + 1;

std::function<bool()>& saveDisabledSource()
{
    // Created on first use, so a source can be installed even during static initialization of
    // another file.
    static std::function<bool()> source;
    return source;
}

bool isPassType(uint32_t type)
{
    return type == EQHighPassAdvance || type == EQLowPassAdvance;
}


} // namespace

EQPointModelValue::EQPointModelValue(bool floatFormat, EQPointModel* model, EQPlotCore* plotCore)
    : Value(EQPointModelKind), m_model(model), m_plotCore(plotCore), m_floatFormat(floatFormat)
{
    if (m_model) {
        m_model->setBoundValue(this);
        // The listener captures this, so it must be removed before the value dies; the destructor
        // uses the saved id for that.
        m_editListenerId = m_model->addEditListener([this](Value*) { notifyEdited(); });
    }
}

EQPointModel* EQPointModelValue::model() const
{
    return m_model.data();
}

EQPointModelValue::~EQPointModelValue()
{
    if (!m_model)
        return;
    m_model->removeEditListener(m_editListenerId);
    // Another value may have bound itself to the same model since; its binding must survive this
    // destructor.
    if (m_model->boundValue() == this)
        m_model->setBoundValue(nullptr);
}

void EQPointModelValue::accept(ValueVisitor* visitor, Value* other)
{
    if (visitor)
        visitor->visitEQPointModelValue(this, other);
}

void EQPointModelValue::serialize(QByteArray& out)
{
    if (!m_model)
        return;
    const EQPointParams& live = m_model->point();
    // A disabled pass filter still uses the live point, since its record can express "disabled" as
    // order 0. Other types have no such field, so a disabled one falls back to the initial point.
    const bool useLive = live.enabled || isPassType(live.type) || saveDisabledPointData();
    const EQPointParams& src = useLive ? live : m_model->initialPoint();

    ByteWriter w(&out);
    w.u16(uint16_t(m_model->index()));
    w.u16(uint16_t(src.type));
    w.i32(saturatingInt32(src.freq));
    // The branch follows the type actually written, so type and fields always agree.
    if (isPassType(src.type)) {
        // An enabled roll-off of 3 is written as 4.0. A disabled point writes 0.0, so its roll-off
        // is not kept in the image.
        w.f32(live.enabled ? float(src.rollOff + 1) : 0.0f);
        w.i32(0);
    } else if (m_floatFormat) {
        w.f32(src.gain);
        w.f32(src.q);
    } else {
        // A gain of 1.5 becomes 1572864, and a Q of 0.5 becomes 8388608.
        w.i32(saturatingInt32(double(src.gain) * kGainScale));
        w.i32(saturatingInt32(double(src.q) * kQScale));
    }
}

int EQPointModelValue::parsedSize(const char* data, int length, int offset) const
{
    if (!m_model || !data || offset < 0 || offset > length - kRecordSize)
        return 0;
    ByteReader r(reinterpret_cast<const uint8_t*>(data), length);
    r.seek(offset);
    const int index = r.u16();
    const uint32_t type = r.u16();
    r.skip(4);
    // This word is the order for pass types and the gain otherwise. Both words are read as floats
    // here, but in the fixed-point form the results are ignored.
    const float order = r.f32();
    const float q = r.f32();
    if (!r.ok() || index != m_model->index() || !isValidEQPointType(type))
        return 0;
    // The negated comparison also refuses NaN, which fails both tests. A fractional order below
    // the limit passes and is truncated by parse.
    if (isPassType(type) && !(order >= 0.0f && order < float(kMaxPassOrder + 1)))
        return 0;
    // Gain and Q as float32 must be numbers (the model keeps its own on a NaN).
    if (!isPassType(type) && m_floatFormat && !(std::isfinite(order) && std::isfinite(q)))
        return 0;
    return kRecordSize;
}

int EQPointModelValue::parse(const char* data, int length, int offset)
{
    // Success here guarantees a live model and a whole record within the data, so the reads below
    // need no checks of their own.
    if (parsedSize(data, length, offset) == 0)
        return 0;
    ByteReader r(reinterpret_cast<const uint8_t*>(data), length);
    r.seek(offset + 2);
    const uint32_t type = r.u16();
    const int32_t freq = r.i32();
    ByteReader fields = r.sub(8);

    m_model->setType(int(type));
    m_model->setCenterFreq(freq);
    if (isPassType(type)) {
        // Order 4 enables the point with roll-off 3; order 0 disables it and sets roll-off 0.
        const int order = int(fields.f32());
        m_model->setEnable(order != 0);
        m_model->setRollOff(order != 0 ? order - 1 : 0);
    } else {
        double gain;
        double q;
        if (m_floatFormat) {
            gain = fields.f32();
            q = fields.f32();
        } else {
            // The inverse of the scaling in serialize: 1572864 gives a gain of 1.5 again.
            gain = fields.i32() / kGainScale;
            q = fields.i32() / kQScale;
        }
        // Q after the type: its limit depends on the type.
        m_model->setQValue(q);
        m_model->setGain(gain);
    }
    m_model->notifyChanged();
    return kRecordSize;
}

void EQPointModelValue::reset()
{
    if (m_model)
        m_model->resetToDefault();
}

void EQPointModelValue::setSaveDisabledPointDataSource(std::function<bool()> source)
{
    saveDisabledSource() = std::move(source);
}

bool EQPointModelValue::saveDisabledPointData()
{
    const std::function<bool()>& source = saveDisabledSource();
    // Calling an empty std::function throws, so an unset source has to be tested first.
    return source && source();
}

EQPointModelValue* createEQPointModelValue(ValueRegistry* registry, bool floatFormat,
                                           EQPointModel* model, EQPlotCore* plotCore)
{
    if (!registry)
        return nullptr;
    auto value = std::make_shared<EQPointModelValue>(floatFormat, model, plotCore);
    registry->addValue(value);
    return value.get();
}
