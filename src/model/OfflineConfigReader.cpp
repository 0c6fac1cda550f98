/*
 * Turns a configuration image into a list of modes and EQ groups, or loads its bytes into the
 * groups of modes that already exist. Loading runs in two passes: a planning step walks the image
 * and collects one pending load per group image, and only a complete plan is carried out. Each
 * group is saved before its first load, so a refusal halfway can be rolled back. The
 * echo-cancellation channel has a plain image without blocks and gets its own planner; both
 * planners fill the same list. On failure the error text is set and false is returned.
 */
#include "model/OfflineConfigReader.h"

#include "model/ChipConfigJson.h"
#include "platform/ByteReader.h"
#include "values/ConfigBlockReader.h"
#include "values/EqBlockLayout.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QCoreApplication>

#include <map>
#include <set>

namespace {

constexpr int kFormatByte = 2;
constexpr int kAecLengthBytes = 4;

// The EQ curve groups of the effect modules.

// The first mode of each sequence number, so that a block finds its mode by key.
class ModesBySeq
{
public:
    // emplace keeps the entry already there, so of two modes with the same sequence number the
    // earlier one is found. Null modes are left out.
    explicit ModesBySeq(const std::vector<std::shared_ptr<ModeContext>>& modes)
    {
        for (const auto& mode : modes) {
            if (mode)
                m_modes.emplace(mode->seq(), mode.get());
        }
    }
    ModeContext* find(int seq) const
    {
        const auto it = m_modes.find(seq);
        return it == m_modes.end() ? nullptr : it->second;
    }

private:
    // Plain pointers, valid only while the caller's list keeps the modes alive.
    std::map<int, ModeContext*> m_modes;
};

// One image to load into one group, gathered before anything is loaded.
struct PendingLoad
{
    ValueGroup* group = nullptr;
    QByteArray image;
    // Chooses the loader: true sends the image to fromExtraBytes, false to fromBytes.
    bool extra = false;
};

// Channel 8: every group's image back to back, modes in order, groups in registry
// order. The image the tool writes starts with its own total length; one without
// that word starts with the first group.
bool planAecImage(const std::vector<std::shared_ptr<ModeContext>>& modes, const QByteArray& data,
                  std::vector<PendingLoad>* loads, QString* error)
{
    // In a 100-byte image whose first word is 100, the groups start at offset 4; with any other
    // first word, or fewer than four bytes, they start at 0.
    ByteReader head(data);
    const quint32 total = head.u32();
    int offset = head.ok() && total == quint32(data.size()) ? kAecLengthBytes : 0;
    for (const auto& mode : modes) {
        for (const auto& group : mode->registry()->groups()) {
            // The image carries no sizes of its own, so each group's present encoding tells how
            // many bytes belong to it. Modes and groups must therefore come in the order in which
            // the image was written.
            const int size = group->toBytes().size();
            // Comparing with what is left avoids adding size to offset. With 20 bytes and offset
            // 4, a 12-byte group fits and moves offset to 16; an 8-byte group after it is refused,
            // as only 4 remain.
            if (size > data.size() - offset) {
                *error = QStringLiteral("group %1 at offset %2: %3 bytes, only %4 left")
                             .arg(ConfigBlockReader::hexText(group->id()))
                             .arg(offset)
                             .arg(size)
                             .arg(data.size() - offset);
                return false;
            }
            loads->push_back({group.get(), data.mid(offset, size), false});
            offset += size;
        }
    }
    return true;
}

// Collects the loads from a block image without changing any group. Blocks for a mode the model
// lacks are skipped, as is extra data for an unknown group, but an unknown group inside a known
// mode refuses the whole image.
bool planBlocks(const std::vector<std::shared_ptr<ModeContext>>& modes, const QByteArray& data,
                std::vector<PendingLoad>* loads, QString* error)
{
    const ModesBySeq bySeq(modes);
    ConfigBlockReader blocks(data, OfflineConfigReader::kHeaderBytes);
    ConfigBlock block;
    while (blocks.next(&block)) {
        ByteReader content = ConfigBlockReader::content(data, block);
        if (block.tag == ConfigTag::ExtraData) {
            uint16_t seq = 0;
            uint16_t groupId = 0;
            if (!ConfigBlockReader::readExtraHeader(content, &seq, &groupId, error))
                return false;
            ModeContext* mode = bySeq.find(seq);
            ValueGroup* group = mode ? mode->registry()->findGroup(groupId) : nullptr;
            // The header has been read, so what remains of the content is the extra image itself.
            if (group)
                loads->push_back({group, data.mid(content.pos(), content.remaining()), true});
            continue;
        }
        if (!ConfigTag::isModeSeq(block.tag))
            continue;
        ModeContext* mode = bySeq.find(block.tag);
        if (!mode)
            continue;
        std::vector<ConfigItem> items;
        if (!ConfigBlockReader::readItems(content, &items, error))
            return false;
        for (const ConfigItem& item : items) {
            ValueGroup* group = mode->registry()->findGroup(item.groupId);
            if (!group) {
                *error = QStringLiteral("group %1 at offset %2: mode (SEQ %3) has no such group")
                             .arg(ConfigBlockReader::hexText(item.groupId))
                             .arg(item.offset)
                             .arg(block.tag);
                return false;
            }
            loads->push_back({group, data.mid(item.image, item.length), false});
        }
    }
    // The loop ends in the same way at the end of the image and at a bad block; only this test
    // tells them apart.
    if (blocks.failed()) {
        *error = blocks.errorString();
        return false;
    }
    return true;
}

// What a group held before the load, to put back when a later group refuses.
struct SavedGroup
{
    ValueGroup* group = nullptr;
    QByteArray image;
    QByteArray extra;
};

// Puts the groups back, last saved first. An empty extra image means there was none to save, so
// that step is left out, and the views are refreshed because they may show the values being
// undone.
void restore(const std::vector<SavedGroup>& saved)
{
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        it->group->fromBytes(it->image);
        if (!it->extra.isEmpty())
            it->group->fromExtraBytes(it->extra);
        it->group->updateViews();
    }
}

} // namespace

// Five bytes are enough here, the length of the header; the blocks themselves are not looked at.
bool OfflineConfigReader::looksLikeImage(const QByteArray& data)
{
    return data.size() > 4 && quint8(data.at(0)) == kFormatByte;
}

// The size test rules out a bare length word: four bytes holding the number 4 match their own size
// but contain no group.
bool OfflineConfigReader::looksLikeAecImage(const QByteArray& data)
{
    ByteReader head(data);
    const quint32 total = head.u32();
    return head.ok() && data.size() > kAecLengthBytes && total == quint32(data.size());
}

bool OfflineConfigReader::readModel(const QByteArray& data, ChipConfig* model, QString* error)
{
    // The length is checked first, so that the format byte and the version bytes after it can be
    // read.
    if (data.size() < kHeaderBytes || quint8(data.at(0)) != kFormatByte) {
        *error = QStringLiteral("%1 bytes: not a configuration image").arg(data.size());
        return false;
    }
    // Everything is built in this local and moved to the caller at the very end, so a refused
    // image leaves *model untouched.
    ChipConfig result;
    result.version = EQVer::fromBytes(data, 1);
    QStringList names;
    // Spans all modes, unlike the per-mode set below: an EQ group used by several modes gets one
    // entry, with the count from its first appearance.
    std::set<int> eqSeen;

    ConfigBlockReader blocks(data, kHeaderBytes);
    ConfigBlock block;
    while (blocks.next(&block)) {
        const ByteReader content = ConfigBlockReader::content(data, block);
        if (block.tag == ConfigTag::ModeNames) {
            QStringList blockNames;
            if (!ConfigBlockReader::readNames(content, &blockNames, error))
                return false;
            names += blockNames;
            continue;
        }
        if (block.tag == ConfigTag::ExtraData) {
            // Says nothing about the model, but the apply that follows needs its header.
            ByteReader extra = content;
            uint16_t seq = 0;
            uint16_t groupId = 0;
            if (!ConfigBlockReader::readExtraHeader(extra, &seq, &groupId, error))
                return false;
            continue;
        }
        if (!ConfigTag::isModeSeq(block.tag))
            continue;
        // Tested before the mode is added, so exactly kMaxModes modes pass and the next one is
        // refused.
        if (int(result.modes.size()) == ChipConfig::kMaxModes) {
            *error = QStringLiteral("mode block at offset %1: more than %2 modes")
                         .arg(block.start)
                         .arg(ChipConfig::kMaxModes);
            return false;
        }
        std::vector<ConfigItem> items;
        if (!ConfigBlockReader::readItems(content, &items, error))
            return false;
        if (int(items.size()) > ChipConfig::kMaxGroupsPerMode) {
            *error = QStringLiteral("mode block at offset %1: %2 groups, at most %3")
                         .arg(block.start)
                         .arg(items.size())
                         .arg(ChipConfig::kMaxGroupsPerMode);
            return false;
        }
        ChipConfig::Mode mode;
        mode.id = int(result.modes.size());
        mode.seq = block.tag;
        std::set<int> listed;
        for (const ConfigItem& item : items) {
            // A mode holds each group once; a repeated id would build its panel again.
            if (!listed.insert(item.groupId).second) {
                *error = QStringLiteral("group %1 at offset %2: listed twice in its mode")
                             .arg(ConfigBlockReader::hexText(item.groupId))
                             .arg(item.offset);
                return false;
            }
            mode.groups.push_back(item.groupId);
            if (!EqBlockLayout::isEqGroup(item.groupId))
                continue;
            // The count lies inside the item: an image too short to hold it is refused
            // here, in every mode, not read on into what follows.
            if (item.length < EqBlockLayout::kHeaderBytes) {
                *error = QStringLiteral("group %1 at offset %2: EQ image of %3 bytes, its header needs %4")
                             .arg(ConfigBlockReader::hexText(item.groupId))
                             .arg(item.offset)
                             .arg(item.length)
                             .arg(EqBlockLayout::kHeaderBytes);
                return false;
            }
            if (!eqSeen.insert(item.groupId).second)
                continue;
            // Must follow the header length check above, since the count is read from the item's
            // own bytes. A negative count is refused along with one above the limit.
            const int count = EqBlockLayout::segmentCountAt(data, item.groupId, item.image, item.length);
            if (count < 0 || count > ChipConfigJson::kMaxSegmentCount) {
                *error = QStringLiteral("group %1 at offset %2: %3 EQ segments")
                             .arg(ConfigBlockReader::hexText(item.groupId))
                             .arg(item.offset)
                             .arg(count);
                return false;
            }
            result.eqGroups.emplace_back(item.groupId, count);
        }
        result.modes.push_back(std::move(mode));
    }
    if (blocks.failed()) {
        *error = blocks.errorString();
        return false;
    }
    // Names are given out only now because a name block may come after the mode blocks. With two
    // names and three modes, a third mode with sequence number 7 becomes "Mode (SEQ 7)"; surplus
    // names are ignored.
    for (size_t i = 0; i < result.modes.size(); ++i) {
        ChipConfig::Mode& mode = result.modes[i];
        mode.name = int(i) < names.size()
            ? names.at(int(i))
            : QCoreApplication::translate("GlobalModel", "Mode (SEQ %1)").arg(mode.seq);
    }
    *model = std::move(result);
    return true;
}

bool OfflineConfigReader::apply(const std::vector<std::shared_ptr<ModeContext>>& modes, int channel,
                                const QByteArray& data, QString* error)
{
    if (modes.empty()) {
        *error = QStringLiteral("the channel has no modes");
        return false;
    }
    // Nothing is loaded until the plan is complete, so an error in the layout needs no rollback.
    std::vector<PendingLoad> loads;
    const bool planned = channel == kAecChannel ? planAecImage(modes, data, &loads, error)
                                                : planBlocks(modes, data, &loads, error);
    if (!planned)
        return false;

    std::vector<SavedGroup> saved;
    std::set<ValueGroup*> known;
    for (const PendingLoad& load : loads) {
        // A group can occur in several loads, for example once for its image and once for its
        // extra data. Only the first saves it; a later save would capture bytes already loaded
        // from this image.
        if (known.insert(load.group).second) {
            SavedGroup s;
            s.group = load.group;
            s.image = load.group->toBytes();
            if (load.group->hasExtraCodec())
                s.extra = load.group->toExtraBytes();
            // Saved before the load is tried, so the group that refuses is restored too, in case
            // it took part of its bytes.
            saved.push_back(std::move(s));
        }
        const bool loaded = load.extra ? load.group->fromExtraBytes(load.image) : load.group->fromBytes(load.image);
        if (!loaded) {
            *error = QStringLiteral("group %1: %2 image of %3 bytes refused")
                         .arg(ConfigBlockReader::hexText(load.group->id()))
                         .arg(load.extra ? QStringLiteral("extra") : QStringLiteral("an"))
                         .arg(load.image.size());
            restore(saved);
            return false;
        }
    }
    // Views are refreshed once per group, after the last load has succeeded, so they never show a
    // half-loaded image.
    for (const SavedGroup& s : saved)
        s.group->updateViews();
    return true;
}

