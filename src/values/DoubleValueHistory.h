/*
 * Remembers the number a DoubleValue held when this object was built; the value is referenced, not
 * owned.
 */
#pragma once

#include "values/ValueHistory.h"

class DoubleValue;

class DoubleValueHistory : public ValueHistory
{
public:
    explicit DoubleValueHistory(DoubleValue* value);
    void restore() override;
    double saved() const { return m_saved; }

private:
    DoubleValue* m_doubleValue = nullptr;
    double m_saved = 0.0;
};
