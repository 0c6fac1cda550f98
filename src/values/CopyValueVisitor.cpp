/*
 * The int and double visits cast both pointers to the expected type and assign only when both
 * casts succeed, so a null or a value of another type leaves the target untouched.
 */
#include "values/CopyValueVisitor.h"

#include "values/DoubleValue.h"
#include "values/IntValue.h"

void CopyValueVisitor::visitIntValue(Value* target, Value* source)
{
    auto* to = dynamic_cast<IntValue*>(target);
    auto* from = dynamic_cast<IntValue*>(source);
    if (to && from)
        to->setValue(from->value());
}

void CopyValueVisitor::visitDoubleValue(Value* target, Value* source)
{
    auto* to = dynamic_cast<DoubleValue*>(target);
    auto* from = dynamic_cast<DoubleValue*>(source);
    if (to && from)
        to->setValue(from->value());
}

void CopyValueVisitor::visitEQPointModelValue(Value*, Value*) {}

void CopyValueVisitor::visitPointsVectorValue(Value*, Value*) {}
