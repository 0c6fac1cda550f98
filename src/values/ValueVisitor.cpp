/*
 * Hands the visitor to the target's accept(); source passes through unchecked and may be null.
 */
#include "values/ValueVisitor.h"

#include "values/Value.h"

void ValueVisitor::visit(Value* target, Value* source)
{
    if (target)
        target->accept(this, source);
}
