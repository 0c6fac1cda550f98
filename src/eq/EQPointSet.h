#pragma once

#include "eq/EQPointParams.h"

#include <memory>
#include <vector>

class EQPlotCore;
class EQPointModel;

// The points of one EQ curve and their editing models (models()[i] edits points()[i]),
// kept apart from any chart: a chart shows them with CurveView::showPoints. Each model's
// initial record passes its value rules. The array is sized once, so the models' and a
// chart's pointers into it stay valid for the set's lifetime.
class EQPointSet
{
public:
    EQPointSet(const std::vector<EQPointParams>& points, int eqFormat);
    ~EQPointSet();
    EQPointSet(const EQPointSet&) = delete;
    EQPointSet& operator=(const EQPointSet&) = delete;

    EQPointParams* points() { return m_points.empty() ? nullptr : m_points.data(); }
    int count() const { return int(m_points.size()); }
    const std::vector<EQPointModel*>& models() const { return m_modelPtrs; }

    // Makes the plot core of the EQ version and keeps its sections current on every
    // point change from now on, ahead of whatever connects to the models later (the
    // coefficient groups send those sections). Null for no points or a version without
    // a core. A second call returns the core already kept.
    EQPlotCore* keepCore(int version);
    EQPlotCore* core() const { return m_core.get(); }

private:
    std::vector<EQPointParams> m_points;
    std::vector<std::unique_ptr<EQPointModel>> m_models;
    std::vector<EQPointModel*> m_modelPtrs;
    std::unique_ptr<EQPlotCore> m_core;
};
