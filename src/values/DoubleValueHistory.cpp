/*
 * Captures a value's number at construction and restores it through setValue, so listeners hear of
 * a real change.
 */
#include "values/DoubleValueHistory.h"

#include "values/DoubleValue.h"

DoubleValueHistory::DoubleValueHistory(DoubleValue* value)
    : ValueHistory(value), m_doubleValue(value), m_saved(value ? value->value() : 0.0)
{
}

void DoubleValueHistory::restore()
{
    if (m_doubleValue)
        m_doubleValue->setValue(m_saved);
}
