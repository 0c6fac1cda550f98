#pragma once

#include "atk/params/AtkNodeParam.h"
#include "atk/params/AtkParamKinds.h"

#include <QPointer>

#include <vector>

class QGridLayout;

namespace atk {

// A parameter set read from its kind's field table: one value per field in block
// order, one editor row per field in table order, every change sent as the whole block.
class AtkTableParam : public AtkNodeParam
{
public:
    ~AtkTableParam() override;

    const std::vector<FieldSpec>& fields() const { return m_specs; }
    QWidget* editorWidget() override { return m_editor; }
    ValueGroup* valueGroup() override { return m_group; }
    bool isBypassed() const override;

    // The value of field i of the table (row order).
    Value* field(int i) const { return m_fields.at(size_t(i)); }
    int fieldCount() const { return int(m_fields.size()); }

protected:
    AtkTableParam(AtkNodeContext* context, AtkNode* node, const ParamKindSpec& kindRow);
    // fields in row order; blockOrder (field indices) when the group order differs;
    // pageTitle ("... %1") lays the rows of each field's page out on its own tab.
    AtkTableParam(AtkNodeContext* context, AtkNode* node, int kindId, std::vector<FieldSpec> fields,
                  std::vector<int> blockOrder = {}, const char* pageTitle = nullptr);

    template <class T>
    T* fieldAs(int i) const { return static_cast<T*>(field(i)); }

private:
    Value* declare(const FieldSpec& field, ViewBuilders& rowBuilder);
    void buildPages(const char* pageTitle);

    std::vector<FieldSpec> m_specs;
    ValueGroup* m_group = nullptr;
    QPointer<QWidget> m_editor;
    QGridLayout* m_grid = nullptr;
    std::vector<QGridLayout*> m_pageGrids;
    std::vector<Value*> m_fields;
    Value* m_bypass = nullptr;
};

} // namespace atk
