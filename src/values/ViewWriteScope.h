#pragma once

#include "values/Value.h"

// Marks a value as written by its own view for the length of a scope, so the
// value does not refresh the view that is writing it.
class ViewWriteScope
{
public:
    explicit ViewWriteScope(Value* value) : m_value(value) { m_value->setUpdatingFromView(true); }
    ~ViewWriteScope() { m_value->setUpdatingFromView(false); }
    ViewWriteScope(const ViewWriteScope&) = delete;
    ViewWriteScope& operator=(const ViewWriteScope&) = delete;

private:
    Value* m_value = nullptr;
};
