/*
 * Copies the points at construction and hands them back to the holder on restore().
 */
#include "values/PointsVectorValueHistory.h"

#include "values/CurvePointsHolder.h"
#include "values/PointsVectorValue.h"

PointsVectorValueHistory::PointsVectorValueHistory(PointsVectorValue* value)
    : ValueHistory(value), m_pointsValue(value)
{
    if (m_pointsValue)
        m_saved = m_pointsValue->points();
}

void PointsVectorValueHistory::restore()
{
    if (!m_pointsValue)
        return;
    if (CurvePointsHolder* holder = m_pointsValue->curveView())
        holder->setPoints(m_saved);
    // The points went straight to the holder, past the value, so the value's own listeners are
    // told here, even if nothing differs.
    m_pointsValue->notifyChanged();
}
