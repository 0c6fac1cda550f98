#pragma once

#include "atk/params/AtkNodeParam.h"
#include "atk/params/AtkParamKinds.h"

#include <QPointer>

class QGridLayout;

namespace atk {

// A parameter set read from its kind's field table: one value per field in block
// order, one editor row per field in table order, every change sent as the whole block.
class AtkTableParam : public AtkNodeParam
{
public:
    ~AtkTableParam() override;

    const ParamKindSpec& spec() const { return *m_spec; }
    QWidget* editorWidget() override { return m_editor; }
    ValueGroup* valueGroup() override { return m_group; }
    bool isBypassed() const override;

    // The value of field i of the table (row order).
    Value* field(int i) const { return m_fields.at(size_t(i)); }
    int fieldCount() const { return int(m_fields.size()); }

protected:
    AtkTableParam(AtkNodeContext* context, AtkNode* node, const ParamKindSpec& spec);

    QGridLayout* grid() const { return m_grid; }

private:
    Value* declare(const FieldSpec& field, ViewBuilders& rowBuilder);

    const ParamKindSpec* m_spec;
    ValueGroup* m_group = nullptr;
    QPointer<QWidget> m_editor;
    QGridLayout* m_grid = nullptr;
    std::vector<Value*> m_fields;
    Value* m_bypass = nullptr;
};

} // namespace atk
