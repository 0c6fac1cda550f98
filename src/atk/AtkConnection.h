#pragma once

namespace atk {

class AtkNode;

// The record kept on one port end. Only state says whether the port is connected:
// a disconnect clears it and leaves peer and peerPort readable.
struct AtkConnection
{
    enum State { Free = 0, OnOutput = 1, OnInput = 2 };

    int state = Free;
    AtkNode* peer = nullptr;
    int peerPort = 0;

    bool connected() const { return state != Free; }
};

} // namespace atk
