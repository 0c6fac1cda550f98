#pragma once

#include "comm/DeviceChannels.h"
#include "model/ChipConfig.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class ModeContext;

// Reads the effect configuration image of channels 5, 6 and 8: the model a `.bin`
// file describes, and the values it holds for the groups of an existing model.
// Both check the whole image before they report or change anything.
class OfflineConfigReader
{
public:
    static constexpr int kHeaderBytes = 5; // format byte and four version bytes
    static constexpr int kAecChannel = DeviceChannel::kEchoCancellation;

    // Format byte 2, then more than the header.
    static bool looksLikeImage(const QByteArray& data);
    // The channel-8 image: a 32-bit total length equal to the data's size, then the groups.
    static bool looksLikeAecImage(const QByteArray& data);

    // The modes (sequence numbers, names, group ids, in file order; ids are the
    // mode indices) and the EQ groups with their segment counts. The mode-name
    // block names the first modes; the rest are called "Mode (SEQ n)". Extra-data
    // and other marker blocks are passed over. More modes, or more groups in a mode,
    // than the device holds (ChipConfig's limits), or a group listed twice in a mode
    // refuse the image.
    static bool readModel(const QByteArray& data, ChipConfig* model, QString* error);

    // Loads the image into the groups of modes: all blocks, items, checksums and
    // group ids are checked first; a group that still refuses its bytes has every
    // group loaded before it restored, so a failure leaves the values as they were.
    static bool apply(const std::vector<std::shared_ptr<ModeContext>>& modes, int channel,
                      const QByteArray& data, QString* error);
};
