/*
 * Remembers a curve's whole point list, so that it can be put back in one step. A null value gives
 * an empty list.
 */
#pragma once

#include "values/ValueHistory.h"

#include <QPointF>

#include <vector>

class PointsVectorValue;

class PointsVectorValueHistory : public ValueHistory
{
public:
    explicit PointsVectorValueHistory(PointsVectorValue* value);
    void restore() override;
    const std::vector<QPointF>& saved() const { return m_saved; }

private:
    PointsVectorValue* m_pointsValue = nullptr;
    std::vector<QPointF> m_saved;
};
