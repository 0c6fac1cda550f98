#pragma once

#include <QString>

#include <memory>
#include <vector>

class ModeContext;
class QByteArray;
struct EQVer;

// The configuration image of the effect, EQ-configuration and echo-cancellation
// channels. Echo cancellation: a 32-bit total length, then every group image of every mode.
// Other channels: the effects profile of the block layout: format byte 2, the version
// bytes, one block per mode (tag = sequence number) of CRC-checked group items, then,
// unless the version is exactly 0.7.1.0, the mode names and the extra group data.
// Modes in the given order, groups in their registry's order.
//
// Refuses (false, *out untouched, *error names the field) whatever a field cannot hold:
// a sequence number outside the mode tags, a group id, image or block beyond 16 bits.
// No modes give an empty image.
bool buildEffectConfigImage(int channel, const EQVer& version, const std::vector<std::shared_ptr<ModeContext>>& modes,
                            QByteArray* out, QString* error);
