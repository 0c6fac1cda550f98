#include "atk/params/AtkTableParam.h"

#include "atk/AtkNode.h"
#include "effects/NoiseCodecs.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"
#include "values/SaturatingInt.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QGridLayout>
#include <QObject>
#include <QWidget>

#include <cmath>

namespace atk {

namespace {

// Rounded, not truncated: an unedited block is written back byte for byte.
void milliUnitWrite(QByteArray& out, double value)
{
    ByteWriter(&out).i32(saturatingInt32(std::round(value * 1000.0)));
}

int milliUnitRead(const char* data, int length, int offset, double& out)
{
    ByteReader r(reinterpret_cast<const uint8_t*>(data), length);
    if (!r.seek(offset) || !r.has(4))
        return 0;
    out = double(r.i32()) / 1000.0;
    return 4;
}

void setFieldCodec(DoubleValue* value, FieldCodec codec)
{
    switch (codec) {
    case FieldCodec::MilliUnit:
        value->setCodec(milliUnitWrite, milliUnitRead);
        break;
    case FieldCodec::Q30:
        value->setCodec(noiseGainToQ30, noiseGainFromQ30);
        break;
    case FieldCodec::Plain:
        break;
    }
}

std::vector<QString> comboTexts(const FieldSpec& f)
{
    std::vector<QString> texts;
    for (int i = 0; i < f.itemCount; ++i)
        texts.push_back(QString::fromLatin1(f.items[i].text));
    return texts;
}

std::vector<int> comboCodes(const FieldSpec& f)
{
    std::vector<int> codes;
    for (int i = 0; i < f.itemCount; ++i)
        codes.push_back(f.items[i].code);
    return codes;
}

} // namespace

AtkTableParam::AtkTableParam(AtkNodeContext* context, AtkNode* node, const ParamKindSpec& spec)
    : AtkNodeParam(spec.kindId, context, node), m_spec(&spec)
{
    ValueRegistry* reg = registry();
    m_group = createValueGroup(reg, 0);
    m_editor = new QWidget;
    m_grid = new QGridLayout;
    m_fields.resize(size_t(spec.fieldCount), nullptr);
    if (!m_group)
        return;

    // Values go into the group in block order; their rows are queued in table order.
    std::vector<ViewBuilders> rows(size_t(spec.fieldCount));
    for (int slot = 0; slot < spec.fieldCount; ++slot) {
        const int i = spec.blockOrder ? spec.blockOrder[slot] : slot;
        m_fields[size_t(i)] = declare(spec.fields[i], rows[size_t(i)]);
    }
    for (ViewBuilders& row : rows)
        for (auto& build : row)
            builders().push_back(std::move(build));

    for (Value* value : m_fields)
        value->addListener([node](Value*) { node->applyParams(); });
    GlobalModel* model = controller();
    m_group->addChangeHandler([model](ValueGroup* g, Value* v) { sendGroupToDevice(model, g, v); });
    m_editor->setLayout(m_grid);
}

AtkTableParam::~AtkTableParam()
{
    if (ValueRegistry* reg = registry())
        reg->removeGroup(m_group);
    delete m_editor.data();
}

Value* AtkTableParam::declare(const FieldSpec& f, ViewBuilders& rowBuilder)
{
    ValueRegistry* reg = registry();
    const QString label = QObject::tr(f.label);
    const QString unit = QObject::tr(f.unit);
    switch (f.row) {
    case RowKind::BypassCheck: {
        IntValue* v = addCheckBoxValue(reg, m_group, f.bytes, int(f.defaultValue), label, unit, m_grid, rowBuilder,
                                       node());
        m_bypass = v;
        return v;
    }
    case RowKind::Check:
        return addCheckBoxValue(reg, m_group, f.bytes, int(f.defaultValue), label, unit, m_grid, rowBuilder,
                                nullptr);
    case RowKind::Int:
        return addIntValue(reg, m_group, f.bytes, int(f.defaultValue), int(f.min), int(f.max), label, unit, m_grid,
                           rowBuilder, nullptr);
    case RowKind::Double: {
        DoubleValue* v = addDoubleValue(reg, m_group, f.bytes, f.defaultValue, f.min, f.max, f.step, f.decimals,
                                        label, unit, m_grid, rowBuilder, nullptr);
        setFieldCodec(v, f.codec);
        return v;
    }
    case RowKind::Combo:
        return addComboBoxValue(reg, m_group, f.bytes, int(f.defaultValue), comboTexts(f), comboCodes(f), label,
                                m_grid, rowBuilder);
    case RowKind::None:
        break;
    }
    IntValue* v = createIntValue(reg, int(f.defaultValue));
    m_group->addValue(v, f.bytes);
    return v;
}

bool AtkTableParam::isBypassed() const
{
    return m_bypass && static_cast<IntValue*>(m_bypass)->value() != 0;
}

} // namespace atk
