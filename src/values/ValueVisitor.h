#pragma once

class Value;

// Double dispatch over the value kinds: visit() lands in the operation of the
// target's kind, with the target and a second value.
class ValueVisitor
{
public:
    virtual ~ValueVisitor() = default;
    virtual void visitIntValue(Value* target, Value* source) = 0;
    virtual void visitDoubleValue(Value* target, Value* source) = 0;
    virtual void visitEQPointModelValue(Value* target, Value* source) = 0;
    virtual void visitPointsVectorValue(Value* target, Value* source) = 0;

    // Does nothing for a null target.
    void visit(Value* target, Value* source);
};
