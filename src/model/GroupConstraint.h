#pragma once

#include <utility>
#include <vector>

// A typed list of integer pairs of one channel, from the chip configuration or
// the device's description file. Type 1 links the values of two groups; types 2
// and 3 give DRC groups one or two WDRC channels; other types are only kept.
struct GroupConstraint
{
    int type = 0;
    std::vector<std::pair<int, int>> args;
};
