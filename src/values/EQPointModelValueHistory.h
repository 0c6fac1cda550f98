#pragma once

#include "eq/EQPointParams.h"
#include "values/ValueHistory.h"

class EQPointModelValue;

// All six fields of the point, restored together through the model's setPara.
class EQPointModelValueHistory : public ValueHistory
{
public:
    explicit EQPointModelValueHistory(EQPointModelValue* value);
    void restore() override;
    const EQPointParams& saved() const { return m_saved; }

private:
    EQPointModelValue* m_pointValue = nullptr;
    EQPointParams m_saved;
};
