/*
 * Builds one checked model for each point over a single copied array and, once keepCore() has made
 * a core, updates it whenever a model reports a change.
 */
#include "eq/EQPointSet.h"

#include "eq/EQDefaults.h"
#include "eq/EQPlotCore.h"
#include "eq/EQPointModel.h"

#include <QObject>

EQPointSet::EQPointSet(const std::vector<EQPointParams>& points, int eqFormat) : m_points(points)
{
    m_models.reserve(points.size());
    m_modelPtrs.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        m_models.push_back(EQPointModel::makeChecked(int(i), points[i], m_points.data(), eqFormat));
        m_modelPtrs.push_back(m_models.back().get());
    }
}

// The models go before the core their connections reach.
EQPointSet::~EQPointSet()
{
    // Members are destroyed in reverse order of declaration, so without these calls m_core would
    // go first, while the models could still signal into it.
    m_modelPtrs.clear();
    m_models.clear();
}

EQPlotCore* EQPointSet::keepCore(int version)
{
    if (m_core || m_points.empty())
        return m_core.get();
    const std::vector<float> freqs = makeEQPlotFrequencies(kEQPlotCount);
    m_core = EQPlotCore::create(version, freqs.data(), int(freqs.size()), m_points.data(), count());
    if (!m_core)
        return nullptr;
    m_core->updateAll(nullptr, m_points.data(), count());
    // The model is also the connection's context object, so the connection ends when the model is
    // destroyed. The lambda holds this, which is valid because the set cannot be copied or moved.
    for (EQPointModel* model : m_modelPtrs)
        QObject::connect(model, &EQPointModel::valueChanged, model, [this](int index) {
            if (index < 0 || index >= count())
                return;
            m_core->updateSectionCounts(m_points.data());
            m_core->updatePoint(nullptr, &m_points[size_t(index)], index);
        });
    return m_core.get();
}
