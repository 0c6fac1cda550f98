/*
 * Turns a field table into live values, an editor and a device block. The constructor makes the
 * group and the editor, builds tabs if a page title is given, declares the fields in block order
 * and queues their rows in table order. A later edit has two effects: the value's listener calls
 * node->applyParams(), and the group's change handler sends the whole block. The destructor takes
 * the group out of the registry and deletes the editor.
 */
#include "atk/params/AtkTableParam.h"

#include "atk/AtkNode.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"
#include "values/NoiseCodecs.h"
#include "values/SaturatingInt.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace atk {

namespace {

// Rounded, not truncated: an unedited block is written back byte for byte.
void milliUnitWrite(QByteArray& out, double value)
{
    ByteWriter(&out).i32(saturatingInt32(std::round(value * 1000.0)));
}

// Returns the bytes consumed, or 0 with out untouched when fewer than four bytes remain: reading
// at offset 4 of a 6-byte block gives 0. A stored -90300 reads back as -90.3.
int milliUnitRead(const char* data, int length, int offset, double& out)
{
    ByteReader r(reinterpret_cast<const uint8_t*>(data), length);
    if (!r.seek(offset) || !r.has(4))
        return 0;
    out = double(r.i32()) / 1000.0;
    return 4;
}

// Plain leaves the value with the codec it was created with.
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

std::vector<FieldSpec> fieldList(const ParamKindSpec& kindRow)
{
    return std::vector<FieldSpec>(kindRow.fields, kindRow.fields + kindRow.fieldCount);
}

// An empty result stands for table order.
std::vector<int> blockOrderOf(const ParamKindSpec& kindRow)
{
    return kindRow.blockOrder ? std::vector<int>(kindRow.blockOrder, kindRow.blockOrder + kindRow.fieldCount) : std::vector<int>();
}

} // namespace

AtkTableParam::AtkTableParam(AtkNodeContext* context, AtkNode* node, const ParamKindSpec& kindRow)
    : AtkTableParam(context, node, kindRow.kindId, fieldList(kindRow), blockOrderOf(kindRow))
{
}

AtkTableParam::AtkTableParam(AtkNodeContext* context, AtkNode* node, int kindId, std::vector<FieldSpec> fields,
                             std::vector<int> blockOrder, const char* pageTitle)
    : AtkNodeParam(kindId, context, node), m_specs(std::move(fields))
{
    const int count = int(m_specs.size());
    m_group = createValueGroup(registry(), 0);
    m_editor = new QWidget;
    m_grid = new QGridLayout;
    m_editor->setLayout(m_grid);
    // Filled with nulls before the early return, so that without a group field(i) still answers,
    // with null.
    m_fields.resize(size_t(count), nullptr);
    if (!m_group)
        return;
    if (pageTitle)
        buildPages(pageTitle);

    // Values go into the group in block order; their rows are queued in table order.
    std::vector<ViewBuilders> rows(static_cast<size_t>(count));
    for (int slot = 0; slot < count; ++slot) {
        // For Point360Tf, slot 1 declares field 2 and slot 2 declares field 1, yet the results are
        // stored by field index, so field(i) keeps table order. An order list whose length differs
        // from count is ignored.
        const int i = int(blockOrder.size()) == count ? blockOrder[size_t(slot)] : slot;
        m_fields[size_t(i)] = declare(m_specs[size_t(i)], rows[size_t(i)]);
    }
    for (ViewBuilders& row : rows)
        for (auto& build : row)
            builders().push_back(std::move(build));

    // node is used unchecked in the callback, so it must be non-null and outlive the values'
    // notifications.
    for (Value* value : m_fields)
        value->addListener([node](Value*) { node->applyParams(); });
    // Copied to a local so that the handler holds the controller and not this object.
    GlobalModel* model = controller();
    m_group->addChangeHandler([model](ValueGroup* g, Value* v) { sendGroupToDevice(model, g, v); });
}

void AtkTableParam::buildPages(const char* pageTitle)
{
    // The highest page number decides: pages 0, 0 and 2 give three tabs, the middle one empty.
    // Page -1 adds no tab, and declare puts such fields on the main grid.
    int pages = 0;
    for (const FieldSpec& f : m_specs)
        pages = std::max(pages, f.page + 1);
    auto* tabs = new QTabWidget;
    m_grid->addWidget(tabs, m_grid->rowCount(), 0, 3, 3);
    for (int p = 0; p < pages; ++p) {
        auto* page = new QWidget;
        auto* grid = new QGridLayout;
        page->setLayout(grid);
        tabs->addTab(page, QObject::tr(pageTitle).arg(p));
        m_pageGrids.push_back(grid);
    }
}

AtkTableParam::~AtkTableParam()
{
    if (ValueRegistry* reg = registry())
        reg->removeGroup(m_group);
    // The QPointer is null if a parent widget has already deleted the editor, and deleting null
    // does nothing.
    delete m_editor.data();
}

Value* AtkTableParam::declare(const FieldSpec& f, ViewBuilders& rowBuilder)
{
    ValueRegistry* reg = registry();
    QString label = QObject::tr(f.label);
    // A negative argument means the label takes no number. QString::arg fills the lowest marker
    // left, so arg1 replaces %1 and arg2 then replaces %2.
    if (f.arg1 >= 0)
        label = label.arg(f.arg1);
    if (f.arg2 >= 0)
        label = label.arg(f.arg2);
    const QString unit = QObject::tr(f.unit);
    QGridLayout* grid = f.page >= 0 && f.page < int(m_pageGrids.size()) ? m_pageGrids[size_t(f.page)] : m_grid;
    QLabel* column2 = nullptr;
    if (f.column2) {
        // Kept by the editor until its row is built.
        column2 = new QLabel(QObject::tr(f.column2), m_editor);
        QFont font = column2->font();
        font.setPointSize(font.pointSize() + 1);
        column2->setFont(font);
    }
    switch (f.row) {
    case RowKind::BypassCheck: {
        IntValue* v = addCheckBoxValue(reg, m_group, f.bytes, int(f.defaultValue), label, unit, grid, rowBuilder,
                                       node());
        // Remembered so that isBypassed can read it without searching the table.
        m_bypass = v;
        return v;
    }
    case RowKind::Check:
        return addCheckBoxValue(reg, m_group, f.bytes, int(f.defaultValue), label, unit, grid, rowBuilder,
                                nullptr);
    case RowKind::Int:
        return addIntValue(reg, m_group, f.bytes, int(f.defaultValue), int(f.min), int(f.max), label, unit, grid,
                           rowBuilder, column2);
    case RowKind::Double: {
        DoubleValue* v = addDoubleValue(reg, m_group, f.bytes, f.defaultValue, f.min, f.max, f.step, f.decimals,
                                        label, unit, grid, rowBuilder, nullptr);
        setFieldCodec(v, f.codec);
        return v;
    }
    case RowKind::Combo:
        return addComboBoxValue(reg, m_group, f.bytes, int(f.defaultValue), comboTexts(f), comboCodes(f), label,
                                grid, rowBuilder);
    case RowKind::None:
        break;
    }
    // A field of kind None gets no editor row but still takes its bytes in the group, which keeps
    // later fields at their offsets.
    IntValue* v = createIntValue(reg, int(f.defaultValue));
    m_group->addValue(v, f.bytes);
    return v;
}

bool AtkTableParam::isBypassed() const
{
    // Any nonzero value counts as bypassed; a set without a bypass field or without a group
    // reports false.
    return m_bypass && static_cast<IntValue*>(m_bypass)->value() != 0;
}

} // namespace atk
