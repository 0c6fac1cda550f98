#pragma once

#include <memory>

class CommCmd;

// One command waiting on the controller's pending list, with the keys that
// decide whether a newer write replaces it. Each write kind coalesces only with
// entries of its own kind, so a keyed write never swallows a group write (whose
// value id is -1, as an EQ gain key can be).
struct CommandQueueEntry
{
    enum Kind : int {
        Plain = 0,      // any request; never replaced
        GroupWrite = 1, // whole group image (or raw group data)
        ValueWrite = 2, // one value of a group, keyed by its value id
        KeyedWrite = 3, // caller's bytes for a group, keyed by the caller's key
    };

    int kind = Plain;
    std::shared_ptr<CommCmd> cmd;
    // For writes: the mode word that goes on the wire (mode id, or the sequence
    // number on the audio-toolkit channel), so modes are never confused.
    int modeId = -1;
    int groupId = -1;
    int valueId = -1;
};
