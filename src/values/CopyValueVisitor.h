#pragma once

#include "values/ValueVisitor.h"

// Copies the source's setting into a target of the same kind, through the
// target's setValue, so the target notifies only when it changes. EQ points and
// point lists are not copied; a source of another kind is ignored.
class CopyValueVisitor : public ValueVisitor
{
public:
    void visitIntValue(Value* target, Value* source) override;
    void visitDoubleValue(Value* target, Value* source) override;
    void visitEQPointModelValue(Value* target, Value* source) override;
    void visitPointsVectorValue(Value* target, Value* source) override;
};
