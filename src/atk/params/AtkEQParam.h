#pragma once

#include "atk/params/AtkNodeParam.h"
#include "eq/EQPointParams.h"

#include <QPointer>

#include <memory>
#include <vector>

class ComboBoxView;
class CurveView;
class DoubleValue;
class EQPointModel;
class EQPointModelValue;
class EQPointSet;
class InfoView;
class IntValue;
class QGridLayout;

namespace atk {

// The parametric EQ of an EQ node: the total gain and one value per point of its chart.
// Every change is sent keyed: a point by its index, the gain under key -1. The bit
// width lives in the group's extra data, not in the block.
class AtkNodeEQParam final : public AtkNodeParam
{
public:
    static constexpr int kMaxSegments = 34; // 32 points and the two passes
    static constexpr int kEqFormat = 7;

    AtkNodeEQParam(AtkNodeContext* context, AtkNode* node, int segmentCount, bool highLowPass);
    ~AtkNodeEQParam() override;

    QWidget* editorWidget() override;
    ValueGroup* valueGroup() override { return m_group; }

    // The point models, from the start; the chart and the table below them only once
    // buildViews ran (the editor opened), null before.
    const std::vector<EQPointModel*>& models() const;
    CurveView* curve() const;
    InfoView* infoView() const;
    DoubleValue* gain() const { return m_gain; }
    IntValue* bitWidth() const { return m_bitWidth.get(); }
    ComboBoxView* bitWidthView() const { return m_bitWidthView.get(); }
    const std::vector<EQPointModelValue*>& points() const { return m_points; }
    bool is24Bit() const { return m_is24; }
    double gainMinimum() const { return m_is24 ? -138.0 : -90.0; }

private:
    void serialize(QByteArray& out) const;
    bool parse(const char* data, int length);
    void sendKeyed(Value* value);
    void onBitWidth();
    void applyGainRange();

    ValueGroup* m_group = nullptr;
    std::unique_ptr<EQPointSet> m_pointSet;
    QPointer<CurveView> m_curve;
    QPointer<InfoView> m_info;
    QPointer<QWidget> m_panel; // holds the gain and bit-width rows until the editor takes them
    QGridLayout* m_grid = nullptr;
    DoubleValue* m_gain = nullptr;
    std::vector<EQPointModelValue*> m_points;
    std::unique_ptr<IntValue> m_bitWidth;
    std::unique_ptr<ComboBoxView> m_bitWidthView;
    bool m_is24 = false;
};

} // namespace atk
