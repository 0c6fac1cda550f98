#pragma once

#include <QPointF>

#include <vector>

// What a points-list value needs of the curve editor that holds its points (the WDRC
// curve editor implements it): a copy of the points, and replacing them without any
// signal or change callback.
class CurvePointsHolder
{
public:
    virtual ~CurvePointsHolder() = default;
    virtual std::vector<QPointF> points() const = 0;
    virtual void setPoints(const std::vector<QPointF>& points) = 0;
};
