#pragma once

#include "model/GroupConstraint.h"
#include "values/EQVer.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class ModeContext;

// What the controller knows of one channel, in one record. A channel reset replaces
// `model` as a whole, so nothing of an earlier connection or file can be left behind;
// what identifies the device and the user's switches stay.
struct ChannelModel
{
    // The model, from the device or a file.
    int eqGroupCount = 0;
    std::vector<int> eqGroupIds;
    std::map<int, int> eqSegmentCounts; // by EQ group id
    std::vector<std::shared_ptr<ModeContext>> modes;
    std::vector<GroupConstraint> constraints;

    // Progress of the initial query.
    int eqGroupIdsRead = 0;
    unsigned validPointsIndex = 0;
    int modeCount = 0;
    int queryModeIndex = 0;
    std::vector<int> queryModeGroupIds;
    int queryModeGroupCount = 0;
    int queryModeGroupIdsRead = 0;
    QString queryModeName;
    int queryModeSeq = 0;

    // The device file being read.
    int fileIdReading = 0;
    int fileSize = 0;
    int fileBytesRead = 0;
    QByteArray fileContent;

    // Backup file of the flash write running on the channel (the last chunk removes it).
    QString flashBackupFile;
};

struct ChannelState
{
    // Kept by a reset: the device's answer to the version query, the text of the chip
    // configuration's version, the current mode, and whether edits are sent.
    EQVer version;
    QString sdkName;
    QString versionText;
    int currentMode = 0;
    bool sendEnabled = false;

    ChannelModel model;
};

// One field of every channel's record, indexed by channel like a map: looking up a
// channel without a record makes an empty one.
template <class T>
class ChannelField
{
public:
    ChannelField(std::map<int, ChannelState>& channels, T ChannelModel::*field)
        : m_channels(&channels), m_modelField(field)
    {
    }
    ChannelField(std::map<int, ChannelState>& channels, T ChannelState::*field)
        : m_channels(&channels), m_stateField(field)
    {
    }
    ChannelField(const ChannelField&) = delete;
    ChannelField& operator=(const ChannelField&) = delete;

    T& operator[](int channel) { return get((*m_channels)[channel]); }
    // The field of every record back to its empty value.
    void clear()
    {
        for (auto& entry : *m_channels)
            get(entry.second) = T();
    }

private:
    T& get(ChannelState& state) const { return m_modelField ? state.model.*m_modelField : state.*m_stateField; }

    std::map<int, ChannelState>* m_channels;
    T ChannelModel::*m_modelField = nullptr;
    T ChannelState::*m_stateField = nullptr;
};
