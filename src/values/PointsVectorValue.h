#pragma once

#include "values/Value.h"

#include <QPointF>

#include <vector>

class CurvePointsHolder;
class ValueRegistry;

// The point list of a WDRC input/output curve: i32 count, then float32 x and y per
// point. The points live in the curve editor, not in the value.
class PointsVectorValue : public Value
{
public:
    // Takes a copy of the editor's points as its default.
    explicit PointsVectorValue(CurvePointsHolder* curveView);

    CurvePointsHolder* curveView() const { return m_curveView; }
    const std::vector<QPointF>& defaultPoints() const { return m_defaultPoints; }
    std::vector<QPointF> points() const;

    void accept(ValueVisitor* visitor, Value* other) override;
    void serialize(QByteArray& out) override;
    int parse(const char* data, int length, int offset) override;
    void reset() override;
    int parsedSize(const char* data, int length, int offset) const override;

private:
    CurvePointsHolder* m_curveView = nullptr;
    std::vector<QPointF> m_defaultPoints;
};

// The WDRC curve editor passes itself as its CurvePointsHolder.
PointsVectorValue* createPointsVectorValue(ValueRegistry* registry, CurvePointsHolder* curveView);
