#pragma once

#include <memory>

class DoubleValue;
class EQPointModelValue;
class IntValue;
class Value;

// A snapshot of one value's state, taken when the snapshot is made. Holds the
// value by raw pointer: the value must outlive it.
class ValueHistory
{
public:
    explicit ValueHistory(Value* value) : m_value(value) {}
    ValueHistory(const ValueHistory&) = delete;
    ValueHistory& operator=(const ValueHistory&) = delete;
    virtual ~ValueHistory() = default;

    // Writes the saved state back into the value; the value notifies as any change does.
    virtual void restore() = 0;
    // restore() with the value's user-edit notification muted, so nothing records it.
    void restoreQuietly();

    Value* value() const { return m_value; }

private:
    Value* m_value = nullptr;
};

// The state of the value by its kind; empty for a null value or an unknown kind.
std::shared_ptr<ValueHistory> makeValueHistory(Value* value);
std::shared_ptr<ValueHistory> makeIntValueHistory(IntValue* value);
std::shared_ptr<ValueHistory> makeDoubleValueHistory(DoubleValue* value);
std::shared_ptr<ValueHistory> makeEQPointModelValueHistory(EQPointModelValue* value);
