/*
 * Remembers one integer value's number, so that it can be put back later.
 */
#pragma once

#include "values/ValueHistory.h"

class IntValue;

class IntValueHistory : public ValueHistory
{
public:
    explicit IntValueHistory(IntValue* value);
    void restore() override;
    int saved() const { return m_saved; }

private:
    IntValue* m_intValue = nullptr;
    int m_saved = 0;
};
