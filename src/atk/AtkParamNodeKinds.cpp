#include "atk/AtkParamNodeKinds.h"

#include <stdexcept>

namespace atk {

namespace {

void checkValueType(int valueType)
{
    if (valueType != 0 && valueType != 1)
        throw std::invalid_argument("unknown valuetype in DacPgaNode");
}

} // namespace

int AtkDacPgaNode::maxLevel(int valueType)
{
    checkValueType(valueType);
    return valueType == 0 ? 30 : 3;
}

int AtkDacPgaNode::defaultLevel(int valueType)
{
    checkValueType(valueType);
    return valueType == 0 ? 27 : 1;
}

} // namespace atk
