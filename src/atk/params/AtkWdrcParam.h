#pragma once

#include "atk/params/AtkTableParam.h"
#include "values/EQVer.h"

#include <QPointF>
#include <QPointer>
#include <QStringList>

#include <array>
#include <optional>

class PointsVectorValue;
class QSplitter;
class QStackedWidget;

namespace ui {
class WdrcConfigView;
}

namespace atk {

// What the DRC node's factory hands over; the parameter set does not read it.
struct DrcCurveRange
{
    int32_t xMin = 0;
    int32_t xMax = 140;
    int32_t yMin = -90;
    int32_t yMax = 20;
    double offset = 90.3;
};

// What the device version decides about the WDRC block and editor.
struct WdrcVersionRules
{
    int defaultType = 1;
    bool floatRmsTime = false; // at offset 48; otherwise a byte at 65
    bool typeFollows = false;  // the offered types and detect modes follow the chosen type
    QStringList disabledLow;   // types not offered while the type is WDRC or DRC (or always)
    QStringList disabledHigh;  // while the type is WDRC24 or DRC24 (typeFollows only)
};
// One row per known version (0.0.0.0, 1.0.0.1, 1.0.0.2, 1.0.0.3); any other version
// takes the row of 0.0.0.0 below 1.0.0.2 and of 1.0.0.2 from there on.
WdrcVersionRules wdrcVersionRules(const EQVer& version);

// The wide-dynamic-range compressor: nine values with rows, one curve per DRC type,
// a 72-byte block.
class AtkNodeWDRCParam final : public AtkTableParam
{
public:
    enum Field { Bypass, DrcType, AttackTime, ReleaseTime, RmsTime, InputGain, OutputGain, DetectMode, Precision };
    static constexpr int kTypes = 4;
    static constexpr int kBlockSize = 72;
    static constexpr int kMinPoints = 2;
    static constexpr int kViewPoints = 5;   // what a view holds
    static constexpr int kBlockPoints = 6;  // what the block has room for

    AtkNodeWDRCParam(AtkNodeContext* context, AtkNode* node, const DrcCurveRange& range = {});
    ~AtkNodeWDRCParam() override;

    QWidget* editorWidget() override;
    void buildViews() override;

    const EQVer& version() const { return m_version; }
    ui::WdrcConfigView* curveView(int type) const { return m_views[size_t(type)]; }
    PointsVectorValue* pointsValue(int type) const { return m_points[size_t(type)]; }
    QStackedWidget* stack() const { return m_stack; }
    // The offset added to stored points of a type (DRC 90.3, DRC24 138.47).
    static double typeOffset(int type);
    static bool sameFamily(int a, int b) { return (a >> 1) == (b >> 1); }

private:
    AtkNodeWDRCParam(AtkNodeContext* context, AtkNode* node, const EQVer& version, int);
    void serialize(QByteArray& out) const;
    bool parse(const char* data, int length);
    bool familyCheckApplies() const;
    void restrictTypes();
    void enableRmsRow();

    EQVer m_version;
    WdrcVersionRules m_rules;
    WdrcVersionRules m_viewRules;
    QPointer<QSplitter> m_splitter;
    QStackedWidget* m_stack = nullptr;
    std::array<ui::WdrcConfigView*, kTypes> m_views{};
    std::array<PointsVectorValue*, kTypes> m_points{};
    // A sixth stored point: kept as read and written back, never shown (only where
    // the block has room for it, below 1.0.0.2).
    std::optional<QPointF> m_sixthPoint;
    bool m_restrictionInstalled = false;
};

} // namespace atk
