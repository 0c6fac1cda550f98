#pragma once

#include <QString>

#include <vector>

namespace atkui {

// A graph read from a file and checked, before any of it is built.
struct GraphPlanNode
{
    int kind = 0;
    double sceneX = 0; // scene position
    double sceneY = 0;
    int unscaledX = 0;
    int unscaledY = 0;
    int segmentCount = -1; // -1: not stored, the factory asks
    bool hasTitle = false;
    QString title;
    bool hasGroupId = false;
    int groupId = 0;
};

struct GraphPlanConnection
{
    int from = 0;
    int fromPort = 0;
    int to = 0;
    int toPort = 0;
};

struct GraphPlan
{
    std::vector<GraphPlanNode> nodes;
    std::vector<GraphPlanConnection> connections;
};

// True when every connection names planned nodes, ports their items have, and no port
// twice.
bool connectionsFit(const GraphPlan& plan);

} // namespace atkui
