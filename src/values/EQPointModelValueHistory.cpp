#include "values/EQPointModelValueHistory.h"

#include "eq/EQPointModel.h"
#include "values/EQPointModelValue.h"

EQPointModelValueHistory::EQPointModelValueHistory(EQPointModelValue* value)
    : ValueHistory(value), m_pointValue(value)
{
    if (m_pointValue && m_pointValue->model())
        m_saved = m_pointValue->model()->point();
}

void EQPointModelValueHistory::restore()
{
    // The model emits its change signals; the curve's builder forwards them to the value.
    if (m_pointValue && m_pointValue->model())
        m_pointValue->model()->setPara(m_saved);
}
