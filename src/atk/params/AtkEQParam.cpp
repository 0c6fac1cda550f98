/*
 * Holds the gain and the points of an equaliser node, converts them to and from a block, and sends
 * changes to the device one value at a time. The point models exist from construction, while
 * chart, table and bit-width box are made by queued builders when the editor opens. A change in a
 * model or value reaches the node through applyParams, and the group's change handler leads to
 * sendKeyed. The bit width is kept outside the group's values, so it has its own listener and
 * travels in the extra data.
 */
#include "atk/params/AtkEQParam.h"

#include "atk/AtkNode.h"
#include "atk/AtkNodeContext.h"
#include "comm/DeviceChannels.h"
#include "eq/CurveView.h"
#include "eq/EQDefaults.h"
#include "eq/EQPointModel.h"
#include "eq/EQPointSet.h"
#include "eq/InfoView.h"
#include "model/GlobalModel.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "values/ComboBoxView.h"
#include "values/DoubleValue.h"
#include "values/DoubleValueView.h"
#include "values/EQPointModelValue.h"
#include "values/IntValue.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QGridLayout>
#include <QLabel>
#include <QObject>

#include <algorithm>
#include <cmath>

namespace atk {

namespace {

constexpr int kHeaderBytes = 12; // gain, count, mask
constexpr int kGainKeyIndex = 0;

// Pass points are left out of the enable mask in both directions, so serialize and parse must use
// this same test.
bool isPassType(uint32_t type)
{
    return type == EQHighPassAdvance || type == EQLowPassAdvance;
}

} // namespace

// Sets up models, values, listeners and codecs without creating the chart. The builders capture
// this, so they must not run after the object is gone.
AtkNodeEQParam::AtkNodeEQParam(AtkNodeContext* context, AtkNode* node, int segmentCount, bool highLowPass)
    : AtkNodeParam(2, context, node)
{
    ValueRegistry* reg = registry();
    m_group = createValueGroup(reg, 0);
    // The points and their models live here; the chart, its plot core and the point
    // table are made when the editor first opens (a graph may hold thousands of EQs).
    m_pointSet = std::make_unique<EQPointSet>(
        makeDefaultEQPoints(std::clamp(segmentCount, 1, kMaxSegments), highLowPass), kEqFormat);
    m_panel = new QWidget;
    m_grid = new QGridLayout(m_panel);
    m_bitWidth = std::make_unique<IntValue>(0);
    builders().push_back([this] {
        m_curve = new CurveView;
        m_curve->showPoints(m_pointSet->points(), m_pointSet->models());
        m_curve->setEQVersion(eqVersionForFormat(kEqFormat));
        m_info = new InfoView;
        m_info->setModels(m_pointSet->models());
    });
    // Without a group there are no values or codecs to set up, but the models above still exist
    // for callers of models().
    if (!m_group)
        return;

    m_gain = addDoubleValue(reg, m_group, 4, 0.0, -90.0, 20.0, 0.01, 2, QObject::tr("gain"), QObject::tr("dB"), m_grid,
                            builders(), nullptr);
    // Queued after the gain row so that its view exists. The bit width may have been loaded before
    // the editor opened, and the view then needs the wider range.
    builders().push_back([this] { applyGainRange(); });
    for (EQPointModel* model : m_pointSet->models()) {
        // The atk block carries no coefficients: the value needs no plot core.
        EQPointModelValue* value = createEQPointModelValue(reg, true, model, nullptr);
        if (!value)
            continue;
        m_group->addValue(value, EQPointModelValue::kRecordSize);
        m_points.push_back(value);
        // The model is the context object, so Qt drops the connection when the model is destroyed.
        // Edits made on the chart go to the model and reach the value and the node through here.
        QObject::connect(model, &EQPointModel::valueChanged, model, [value, node](int) {
            value->notifyChanged();
            if (node)
                node->applyParams();
        });
    }
    for (Value* value : m_group->values())
        value->addListener([node](Value*) {
            if (node)
                node->applyParams();
        });

    // The bit width is not among the group's values, so the listener loop above does not cover it.
    m_bitWidth->addListener([this](Value*) { onBitWidth(); });
    builders().push_back([this] {
        m_bitWidthView = std::make_unique<ComboBoxView>(m_bitWidth.get(), std::vector<QString>{"16bit", "24bit"},
                                                        std::vector<int>{0, 1});
        const int row = m_grid->rowCount();
        m_grid->addWidget(new QLabel(QObject::tr("Bit Wide")), row, 0);
        m_grid->addWidget(m_bitWidthView->widget(), row, 1);
    });

    m_group->setCodec([this](ValueGroup*, QByteArray& out) { serialize(out); },
                      [this](ValueGroup*, const char* data, int length) { return parse(data, length); });
    m_group->setExtraCodec(
        [this](ValueGroup*, QByteArray& out) {
            // Four bytes in 24-bit mode and nothing in 16-bit mode; the reader below relies on
            // that difference.
            if (m_is24)
                ByteWriter(&out).i32(m_bitWidth->value());
        },
        [this](ValueGroup*, const QByteArray& extra) {
            // 16-bit writes no extra data: empty reads back as 16-bit.
            if (extra.isEmpty()) {
                m_bitWidth->setValue(0);
                return true;
            }
            // One to three bytes cannot hold the integer, so they are refused and the bit width
            // stays unchanged.
            if (extra.size() < 4)
                return false;
            ByteReader r(extra);
            m_bitWidth->setValue(r.i32());
            return true;
        });
    m_group->addChangeHandler([this](ValueGroup*, Value* changed) { sendKeyed(changed); });
    // Sending the whole group is split into one keyed message per value, the same messages that
    // single changes produce.
    m_group->setSendHandler([this](ValueGroup* g) {
        for (Value* v : g->values())
            sendKeyed(v);
    });
}

// The order matters: the values go first because they refer to the models, then the widgets, and
// m_pointSet is released with the members after this body.
AtkNodeEQParam::~AtkNodeEQParam()
{
    if (ValueRegistry* reg = registry())
        reg->removeGroup(m_group);
    // The bit-width view before the panel that holds its widget, the value last.
    m_bitWidthView.reset();
    // QPointer turns null once its widget is destroyed elsewhere, for example by a parent, so
    // these deletes neither free twice nor mind an editor that was never opened.
    delete m_info.data();
    delete m_panel.data();
    delete m_curve.data();
    // The values unbind from the models as the registry drops them; the models go last.
    m_bitWidth.reset();
}

const std::vector<EQPointModel*>& AtkNodeEQParam::models() const
{
    return m_pointSet->models();
}

CurveView* AtkNodeEQParam::curve() const
{
    return m_curve;
}

InfoView* AtkNodeEQParam::infoView() const
{
    return m_info;
}

QWidget* AtkNodeEQParam::editorWidget()
{
    return m_curve;
}

// Writes gain, count and mask in 12 bytes, then one record per point in the order of m_points.
void AtkNodeEQParam::serialize(QByteArray& out) const
{
    ByteWriter w(&out);
    w.f32(float(m_gain ? m_gain->value() : 0.0));
    w.i32(int32_t(m_points.size()));
    // The mask precedes the records but is known after the loop, so a zero holds its place and its
    // position is remembered.
    const int maskAt = w.pos();
    w.u32(0);
    uint32_t mask = 0;
    for (size_t k = 0; k < m_points.size(); ++k) {
        EQPointModel* model = m_points[k]->model();
        if (model && model->point().enabled && !isPassType(model->point().type))
            mask |= 1u << (k % 32);
        m_points[k]->serialize(out);
    }
    // Patched once every point has been looked at.
    ByteWriter(&out).patchU32(maskAt, mask);
}

// Loads the gain and as many points as both sides have. Bad data is refused before the first
// change, so a false result leaves everything as it was.
bool AtkNodeEQParam::parse(const char* data, int length)
{
    ByteReader r(reinterpret_cast<const uint8_t*>(data), length);
    if (!r.has(kHeaderBytes))
        return false;
    const float gain = r.f32();
    const int32_t count = r.i32();
    const uint32_t mask = r.u32();
    if (!std::isfinite(gain))
        return false;
    // Limits the count to the points present: 40 stored for 10 points gives 10, and a negative
    // count gives 0.
    const int handled = int(std::min<int64_t>(std::max<int32_t>(count, 0), int64_t(m_points.size())));
    // Every record that will be read is checked before anything changes.
    for (int k = 0; k < handled; ++k) {
        const int offset = kHeaderBytes + k * EQPointModelValue::kRecordSize;
        // A record that runs past the end is passed over here and in the second loop, not refused.
        // A bare 12-byte header is therefore accepted and applies gain and mask alone.
        if (offset + EQPointModelValue::kRecordSize <= length &&
            m_points[size_t(k)]->parsedSize(data, length, offset) != EQPointModelValue::kRecordSize)
            return false;
    }
    if (m_gain)
        m_gain->setValue(double(gain));
    for (int k = 0; k < handled; ++k) {
        EQPointModelValue* value = m_points[size_t(k)];
        if (EQPointModel* model = value->model()) {
            // The mask says nothing about a pass point, so its zero bit must not be taken as
            // "disabled".
            if (!isPassType(model->point().type))
                model->setEnable((mask >> (k % 32)) & 1u);
            model->notifyChanged();
        }
        const int offset = kHeaderBytes + k * EQPointModelValue::kRecordSize;
        if (offset + EQPointModelValue::kRecordSize <= length)
            value->parse(data, length, offset);
    }
    return true;
}

// Sends one value under its key, or nothing when there is no controller or the value is neither
// the gain nor a point.
void AtkNodeEQParam::sendKeyed(Value* value)
{
    GlobalModel* model = controller();
    if (!model || !value)
        return;
    if (value == m_gain) {
        // The complement of 0 is -1, which cannot collide with a point index. The message starts
        // with its low 16 bits, 0xFFFF, followed by the gain as a float.
        const int key = ~kGainKeyIndex;
        QByteArray bytes;
        ByteWriter w(&bytes);
        w.u16(uint16_t(key & 0xFFFF));
        w.f32(float(m_gain->value()));
        model->sendValueKeyed(DeviceChannel::kAudioToolkit, m_group, key, bytes);
        return;
    }
    const auto it = std::find(m_points.begin(), m_points.end(), value);
    if (it == m_points.end())
        return;
    QByteArray record;
    (*it)->serialize(record);
    // The key is the position in m_points, so that order must not change after construction.
    model->sendValueKeyed(DeviceChannel::kAudioToolkit, m_group, int(it - m_points.begin()), record);
}

void AtkNodeEQParam::onBitWidth()
{
    if (AtkNode* n = node())
        n->applyParams();
    m_is24 = m_bitWidth->value() == 1;
    // Going back to 16 bits raises a gain of, say, -120 to -90 before the view's range is narrowed
    // to the same limit.
    if (!m_is24 && m_gain && m_gain->value() < -90.0)
        m_gain->setValue(-90.0);
    applyGainRange();
}

// Does nothing until the gain has a view; the builder queued in the constructor calls it again at
// that point.
void AtkNodeEQParam::applyGainRange()
{
    if (auto* view = m_gain ? dynamic_cast<DoubleValueView*>(m_gain->view()) : nullptr)
        view->setRange(gainMinimum(), 20.0);
}

} // namespace atk
