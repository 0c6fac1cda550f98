#pragma once

#include "model/GroupConstraint.h"
#include "values/EQVer.h"

#include <QString>

#include <utility>
#include <vector>

// A channel's configuration model as a chip configuration describes it: what the
// controller holds per channel, apart from the modes' values.
struct ChipConfig
{
    // What the device can hold, and so what a configuration may list: its mode,
    // EQ group and per-mode group counts are one byte each.
    static constexpr int kMaxModes = 255;
    static constexpr int kMaxEqGroups = 255;
    static constexpr int kMaxGroupsPerMode = 255;
    static constexpr int kMaxId = 0xFFFF; // group ids, sequence numbers, constraint fields

    struct Mode
    {
        int id = 0;
        int seq = 0;
        QString name;
        std::vector<int> groups;
    };

    // The "version" text as given; some variants carry more than the four numbers.
    QString versionText;
    EQVer version;
    QString sdk;
    // EQ group id and its segment count, in the configuration's order.
    std::vector<std::pair<int, int>> eqGroups;
    std::vector<GroupConstraint> constraints;
    std::vector<Mode> modes;
};
