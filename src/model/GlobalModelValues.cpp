// The value-write road: group images, single values and keyed writes go to the
// pending list as send-buffer commands; resets change values with sending held
// back and then send the result once.
#include "model/GlobalModel.h"

#include "comm/CommCmdDescriptor.h"
#include "comm/CommCmdKinds.h"
#include "comm/DeviceChannels.h"
#include "platform/ByteWriter.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"
#include "values/ModeContext.h"
#include "values/Value.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <cstring>

namespace {

// Stores v low byte first whatever the host's byte order: 0x12345678 lands as 78 56 34 12. The
// caller must provide four writable bytes.
void putU32(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}

// Goes from a group to the mode that owns its registry. A null group or one without a registry
// gives null, so callers need to test only the mode.
ModeContext* modeOf(const ValueGroup* group)
{
    return group && group->registry() ? group->registry()->owner() : nullptr;
}

// The encoding of a single-value write: int as int32, double as float32; empty
// for the kinds that are not sent this way.
QByteArray singleValueData(Value* value)
{
    QByteArray out;
    ByteWriter w(&out);
    if (value->kind() == Value::IntKind)
        w.i32(static_cast<IntValue*>(value)->value());
    else if (value->kind() == Value::DoubleKind)
        w.f32(float(static_cast<DoubleValue*>(value)->value()));
    return out;
}

} // namespace

// Lays out two little-endian words and then the data, so four bytes of data make a 12-byte
// command. Group writes pass group id and mode word; single-value writes pass group id and value
// id.
std::shared_ptr<CommCmd> GlobalModel::makeSendBuffer(int channel, int word0, int word1,
                                                     const QByteArray& data) const
{
    const int size = 8 + data.size();
    // The memory comes from new[], so the shared pointer needs the array deleter; its default for
    // uint8_t would call plain delete.
    std::shared_ptr<uint8_t> buffer(new uint8_t[size_t(size)], std::default_delete<uint8_t[]>());
    putU32(buffer.get(), uint32_t(word0));
    putU32(buffer.get() + 4, uint32_t(word1));
    if (!data.isEmpty())
        std::memcpy(buffer.get() + 8, data.constData(), size_t(data.size()));
    const auto k = CommCmdKind::SendBuffer;
    return std::make_shared<SendBufferCommCmd>(channel, std::move(buffer), size, postDelayFor(k), m_commToken,
                                               timeoutFor(k));
}

// The model must be open with no suppression in force, and the channel must be known and enabled.
// A channel missing from m_channels counts as disabled.
bool GlobalModel::sendingAllowed(int channel) const
{
    if (m_closed || m_sendSuppressDepth > 0)
        return false;
    const auto it = m_channels.find(channel);
    return it != m_channels.end() && it->second.sendEnabled;
}

void GlobalModel::setSendEnabled(int channel, bool enabled)
{
    m_sendEnabled[channel] = enabled;
}

// A group with its own send handler is left to do the sending; any other goes out as one whole
// image.
void GlobalModel::sendValue(int channel, ValueGroup* group)
{
    if (!group)
        return;
    const QByteArray& bytes = group->toBytes();
    if (group->hasSendHandler()) {
        group->callSendHandler();
        return;
    }
    sendValueGroupChange(channel, group, bytes);
}

void GlobalModel::sendValueGroupChange(int channel, ValueGroup* group, const QByteArray& bytes)
{
    queueGroupImage(channel, group, bytes, false, -1);
}

void GlobalModel::sendValueKeyed(int channel, ValueGroup* group, int key, const QByteArray& bytes)
{
    queueGroupImage(channel, group, bytes, true, key);
}

// Shared end of the plain and keyed group writes: keyed only decides which queue call takes the
// command. A write that is not allowed now is dropped, not kept for later.
void GlobalModel::queueGroupImage(int channel, ValueGroup* group, const QByteArray& bytes, bool keyed, int key)
{
    if (!group || !sendingAllowed(channel))
        return;
    const ModeContext* mode = modeOf(group);
    if (!mode)
        return;
    // The audio-toolkit device tells its modes apart by sequence number; the
    // same word keys the coalescing, so two modes' writes never merge.
    const int modeWord = channel == DeviceChannel::kAudioToolkit ? mode->seq() : mode->id();
    auto cmd = makeSendBuffer(channel, group->id(), modeWord, bytes);
    if (keyed)
        queueValueWrite(std::move(cmd), group->id(), key, modeWord, CommandQueueEntry::KeyedWrite);
    else
        queueGroupWrite(std::move(cmd), group->id(), modeWord);
}

// Sends one value instead of its group's image. The second word of the buffer is the value id
// here, so modeWord goes only into the queue call.
void GlobalModel::sendSingleValue(int channel, Value* value)
{
    if (!value || !sendingAllowed(channel))
        return;
    ValueGroup* group = value->group();
    // A value without a group also ends here, because modeOf gives null for it; that is why group
    // is used unchecked further down.
    const ModeContext* mode = modeOf(group);
    if (!mode)
        return;
    const QByteArray data = singleValueData(value);
    if (data.isEmpty())
        return;
    const int modeWord = channel == DeviceChannel::kAudioToolkit ? mode->seq() : mode->id();
    queueValueWrite(makeSendBuffer(channel, group->id(), value->id(), data), group->id(), value->id(), modeWord,
                    CommandQueueEntry::ValueWrite);
}

// modeKey is taken as given, both for the second word and for the queue call; no mode is looked
// up.
void GlobalModel::sendRawGroupData(int channel, int groupId, int modeKey, const QByteArray& bytes)
{
    if (!sendingAllowed(channel))
        return;
    queueGroupWrite(makeSendBuffer(channel, groupId, modeKey, bytes), groupId, modeKey);
}

void GlobalModel::sendModeValues(int channel, ModeContext* mode)
{
    if (!mode)
        return;
    // Raw pointers first: a send handler must not see the list change under it.
    std::vector<ValueGroup*> groups;
    for (const auto& group : mode->registry()->groups())
        groups.push_back(group.get());
    for (ValueGroup* group : groups)
        sendValue(channel, group);
}

void GlobalModel::resendChannelValues(int channel)
{
    // The copied list holds a shared pointer to each mode, so the loop stays valid even if a send
    // handler changes m_modes.
    const std::vector<std::shared_ptr<ModeContext>> modes = m_modes[channel];
    for (const auto& mode : modes)
        sendModeValues(channel, mode.get());
}

// --- Resets ---------------------------------------------------------------------

void GlobalModel::resetValues(int channel, ValueGroup* group, const std::vector<Value*>& values)
{
    {
        // The inner scope must close before sendValue: while sending is suppressed, sendingAllowed
        // refuses and the final image would be lost.
        SendSuppressor hold(this);
        for (Value* value : values)
            resetValueUnlessDisabled(value);
    }
    sendValue(channel, group);
}

void GlobalModel::resetValueGroup(int channel, ValueGroup* group)
{
    if (!group)
        return;
    {
        SendSuppressor hold(this);
        group->resetToDefaults();
    }
    sendValue(channel, group);
}

void GlobalModel::resetMode(int channel, ModeContext* mode)
{
    if (!mode)
        return;
    {
        SendSuppressor hold(this);
        mode->registry()->resetAll();
    }
    sendModeValues(channel, mode);
}

void GlobalModel::resetCurrentMode(int channel)
{
    const std::shared_ptr<ModeContext> mode = currentModeContext(channel);
    if (mode)
        resetMode(channel, mode.get());
}

void GlobalModel::resetAllModes(int channel)
{
    const std::vector<std::shared_ptr<ModeContext>> modes = m_modes[channel];
    for (const auto& mode : modes)
        resetMode(channel, mode.get());
}

// --- Lookups ------------------------------------------------------------------------

std::shared_ptr<ModeContext> GlobalModel::currentModeContext(int channel)
{
    const std::vector<std::shared_ptr<ModeContext>>& modes = m_modes[channel];
    // With three modes, an index of -1 or 3 gives null. The sign is tested first because a
    // negative int cast to size_t becomes a huge number.
    const int index = m_currentMode[channel];
    if (index < 0 || size_t(index) >= modes.size())
        return nullptr;
    return modes[size_t(index)];
}

std::shared_ptr<ModeContext> GlobalModel::findModeBySeq(int channel, int seq)
{
    for (const auto& mode : m_modes[channel]) {
        if (mode && mode->seq() == seq)
            return mode;
    }
    return nullptr;
}

// Gives 0 both for an unknown channel and for a group without a recorded count, so callers cannot
// tell the two apart. Using find keeps the lookup from adding entries.
int GlobalModel::eqGroupSegmentCount(int channel, int groupId) const
{
    const auto ch = m_channels.find(channel);
    if (ch == m_channels.end())
        return 0;
    const std::map<int, int>& counts = ch->second.model.eqSegmentCounts;
    const auto id = counts.find(groupId);
    return id == counts.end() ? 0 : id->second;
}
