/*
 * Picks the history class that fits a value's kind and replays a saved state without reporting a
 * user edit. makeValueHistory() switches on kind() and passes the downcast pointer to a typed
 * maker, or for points vectors builds the history directly. restoreQuietly() then wraps the
 * virtual restore() supplied by the concrete class.
 */
#include "values/ValueHistory.h"

#include "values/DoubleValue.h"
#include "values/DoubleValueHistory.h"
#include "values/EQPointModelValue.h"
#include "values/EQPointModelValueHistory.h"
#include "values/IntValue.h"
#include "values/IntValueHistory.h"
#include "values/PointsVectorValue.h"
#include "values/PointsVectorValueHistory.h"

void ValueHistory::restoreQuietly()
{
    // With no value there is no mute flag to set, so restore() runs bare.
    if (!m_value) {
        restore();
        return;
    }
    // The previous flag is put back, not a plain false, so a caller that had already muted the
    // value still finds it muted afterwards.
    const bool wasMuted = m_value->editNotifyMuted();
    m_value->setEditNotifyMuted(true);
    restore();
    m_value->setEditNotifyMuted(wasMuted);
}

std::shared_ptr<ValueHistory> makeValueHistory(Value* value)
{
    if (!value)
        return {};
    // The casts below are unchecked, so kind() must agree with the object's real class.
    switch (value->kind()) {
    case Value::IntKind:
        return makeIntValueHistory(static_cast<IntValue*>(value));
    case Value::DoubleKind:
        return makeDoubleValueHistory(static_cast<DoubleValue*>(value));
    case Value::EQPointModelKind:
        return makeEQPointModelValueHistory(static_cast<EQPointModelValue*>(value));
    case Value::PointsVectorKind:
        return std::make_shared<PointsVectorValueHistory>(static_cast<PointsVectorValue*>(value));
    default:
        return {};
    }
}

std::shared_ptr<ValueHistory> makeIntValueHistory(IntValue* value)
{
    return value ? std::make_shared<IntValueHistory>(value) : nullptr;
}

std::shared_ptr<ValueHistory> makeDoubleValueHistory(DoubleValue* value)
{
    return value ? std::make_shared<DoubleValueHistory>(value) : nullptr;
}

std::shared_ptr<ValueHistory> makeEQPointModelValueHistory(EQPointModelValue* value)
{
    return value ? std::make_shared<EQPointModelValueHistory>(value) : nullptr;
}
