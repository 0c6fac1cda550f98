/*
 * Copies the number at construction; restore() puts it back through setValue(), which notifies
 * only on a difference.
 */
#include "values/IntValueHistory.h"

#include "values/IntValue.h"

IntValueHistory::IntValueHistory(IntValue* value)
    : ValueHistory(value), m_intValue(value), m_saved(value ? value->value() : 0)
{
}

void IntValueHistory::restore()
{
    if (m_intValue)
        m_intValue->setValue(m_saved);
}
