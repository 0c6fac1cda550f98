/*
 * Plays the device side of a request and reply protocol in memory: a channel number and a payload
 * go in, the reply bytes come out. execute picks the channel's state, takes IO payloads first,
 * then looks for a command whose word and exact length match, and treats other payloads of 8 bytes
 * or more as keyed value writes. Handlers read the payload without length checks because that
 * match has settled its size. State is kept per channel, except for one flash memory shared by
 * all; erases and writes there are copied back into the channel files placed in it.
 */
#include "devsim/DeviceState.h"

#include "devsim/DeviceBytes.h"

namespace devsim {

namespace {

constexpr int kIoChannel = 11;
// The position of a rate is its bit number in MicInfo::rateMask, so the order must not change.
constexpr quint32 kRates[9] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

QByteArray u32(quint32 v)
{
    QByteArray out;
    putLe32(out, v);
    return out;
}

// index counts 32-bit words, so word 2 starts at byte 8. The caller must know that the payload is
// long enough.
quint32 word(const QByteArray& p, int index)
{
    return le32(p, 4 * index);
}

// Start-record and stop-record answers are four bytes long: the tool waits for four.
QByteArray ok4()
{
    return QByteArray("OK\0\0", 4);
}

} // namespace

// Two zero bytes come first, which puts the rate mask at offset 8, the sample rate at 12 and the
// four gain values at 16 to 23. The running, scanning and selection fields are not sent.
QByteArray MicInfo::record() const
{
    QByteArray r(2, '\0');
    putLe16(r, analogMask);
    putLe16(r, digitalMask);
    r.append(char(channelCount)).append(char(reserved));
    putLe32(r, rateMask);
    putLe32(r, sampleRate);
    putLe16(r, micGainMax);
    putLe16(r, micGain);
    putLe16(r, dacGainMax);
    putLe16(r, dacGain);
    return r;
}

// Returns the entry only if the word is known and the payload has exactly the length it calls for,
// otherwise null. Command 33 with a length word of 100 needs 16 + 100 = 116 bytes; command 10 with
// a 4-byte password needs 8 + 4 + 1 = 13.
const DeviceState::Command* DeviceState::findCommand(const QByteArray& payload)
{
    static const Command table[] = {
        {4, 8, -1, 0, &DeviceState::queryResend},
        {5, 4, -1, 0, &DeviceState::queryVersion},
        {9, 4, -1, 0, &DeviceState::passwordRequired},
        {10, 8, 1, 1, &DeviceState::passwordValid},
        {11, 8, -1, 0, &DeviceState::fileSize},
        {12, 16, -1, 0, &DeviceState::fileContent},
        {13, 8, -1, 0, &DeviceState::validPoints},
        {14, 8, -1, 0, &DeviceState::changeMode},
        {15, 8, -1, 0, &DeviceState::sysInfo},
        {32, 12, -1, 0, &DeviceState::writeFileSize},
        {33, 16, 3, 0, &DeviceState::writeFileContent},
        {34, 12, -1, 0, &DeviceState::prepareWrite},
        {36, 12, -1, 0, &DeviceState::eraseFlash},
        {37, 12, 2, 0, &DeviceState::writeFlash},
        {39, 12, -1, 0, &DeviceState::readFlash},
        {40, 4, -1, 0, &DeviceState::resyncFinished},
        {48, 4, -1, 0, &DeviceState::resyncStart},
        {0x100, 4, -1, 0, &DeviceState::modeCount},
        {0x101, 8, -1, 0, &DeviceState::modeName},
        {0x102, 8, -1, 0, &DeviceState::modeGroupCount},
        {0x103, 16, -1, 0, &DeviceState::modeGroupRange},
        {0x104, 4, -1, 0, &DeviceState::eqGroupCount},
        {0x105, 12, -1, 0, &DeviceState::eqGroupRange},
        {0x106, 8, -1, 0, &DeviceState::modeSeq},
        {0x200, 4, -1, 0, &DeviceState::recordCount},
        {0x201, 8, -1, 0, &DeviceState::startRecord},
        {0x202, 8, -1, 0, &DeviceState::stopRecord},
        {0x203, 8, -1, 0, &DeviceState::packageLength},
        {0x300, 4, -1, 0, &DeviceState::micInfo},
        {0x301, 6, -1, 0, &DeviceState::micSetGain},
        {0x302, 8, -1, 0, &DeviceState::micSetRate},
        {0x303, 4, -1, 0, &DeviceState::micSwitch},
        {0x304, 4, -1, 0, &DeviceState::micSwitch},
        {0x305, 8, -1, 0, &DeviceState::micSelect},
        {0x306, 8, -1, 0, &DeviceState::micSelect},
        {0x307, 6, -1, 0, &DeviceState::micSetGain},
        {0x308, 4, -1, 0, &DeviceState::micSwitch},
        {0x309, 4, -1, 0, &DeviceState::micSwitch},
        {0x3101, 8, -1, 0, &DeviceState::touchConfig},
    };
    if (payload.size() < 4)
        return nullptr;
    const quint32 w = word(payload, 0);
    for (const Command& c : table) {
        if (c.word != w)
            continue;
        // Checked before the length word is read, since that word lies inside the fixed part.
        if (payload.size() < c.baseLength)
            return nullptr;
        // 64 bits wide, so that a huge length word cannot wrap round to a size that matches.
        qint64 expected = c.baseLength;
        if (c.lengthWordIndex >= 0)
            expected += qint64(word(payload, c.lengthWordIndex)) + c.trailingPad;
        // A known word with the wrong length is no command either: execute then handles the
        // payload as a value write if it has at least 8 bytes, and answers "ER" if not.
        return payload.size() == expected ? &c : nullptr;
    }
    return nullptr;
}

QByteArray DeviceState::execute(quint32 channel, const QByteArray& payload)
{
    // Only the low 16 bits select the channel: 0x1000B and 0x0B both reach channel 11.
    const int key = int(channel & 0xFFFF);
    // Creates a default state for a channel not seen before, so hasChannel is true for it from its
    // first request on.
    ChannelState& s = m_channels[key];
    // The IO payload of port 1 reads like the mode-count query: the channel decides first.
    if (key == kIoChannel && payload.size() == 4 && payload.at(0) == 0)
        return ioLevel(s, payload);
    if (const Command* c = findCommand(payload))
        return (this->*(c->handler))(s, payload);
    // A value write needs its two leading words, group id and mode key; the data after them may be
    // empty.
    if (payload.size() >= 8)
        return valueWrite(s, payload);
    return er();
}

QByteArray DeviceState::ioLevel(ChannelState& s, const QByteArray& p)
{
    // Bytes 1, 2 and 3 are port, bit and level: 00 01 03 01 sets bit 3 of port 1 to 1. The latest
    // level wins here, while ioLog keeps each payload in order.
    s.ioLevels[qMakePair(int(quint8(p.at(1))), int(quint8(p.at(2))))] = quint8(p.at(3));
    s.ioLog.append(p);
    return ok();
}

// An EQ curve group takes single values as keyed writes: the total gain as FF FF and
// its four bytes, a point as its 16-byte record (index first), placed into the block
// of gain, count, mask and records. Anything else replaces the whole block. The
// coefficient group's 180-byte point writes carry no index and change no block.
static bool applyEqWrite(const ChannelState& s, quint32 groupId, const QByteArray& bytes, QByteArray& block)
{
    constexpr quint32 kCoefficientGroup = 0x2021;
    // Stays -1 for a group this channel does not list, whose writes then replace the block as they
    // are.
    int points = -1;
    for (const EqGroup& g : s.eqGroups)
        if (g.id == groupId)
            points = g.validPoints;
    const bool gain = bytes.size() == 6 && quint8(bytes.at(0)) == 0xFF && quint8(bytes.at(1)) == 0xFF;
    const bool record = bytes.size() == 16 && groupId != kCoefficientGroup;
    const bool coefficients = bytes.size() == 180 && groupId == kCoefficientGroup;
    if (points < 0 || !(gain || record || coefficients)) {
        block = bytes;
        return true;
    }
    // False tells valueWrite to leave the stored block alone; the write is still logged and
    // answered "OK".
    if (coefficients)
        return false;
    // A missing block, or one of another size, is rebuilt from zeros before a single value goes
    // in. With 10 points it has 12 + 160 = 172 bytes, count 10 at offset 4 and mask 0x3FF at
    // offset 8. A block that already has the right size keeps its other values.
    if (groupId != kCoefficientGroup && block.size() != 12 + 16 * points) {
        block = QByteArray(12 + 16 * points, '\0');
        // Shifting a 32-bit value by 32 or more is undefined, hence the separate case for a full
        // mask.
        const quint32 mask = points >= 32 ? 0xFFFFFFFFu : (1u << points) - 1u;
        for (int i = 0; i < 4; ++i) {
            block[4 + i] = char((quint32(points) >> (8 * i)) & 0xFF);
            block[8 + i] = char((mask >> (8 * i)) & 0xFF);
        }
    }
    // The rebuild above leaves out the coefficient group, so its block can still be too short to
    // hold a gain.
    if (gain && block.size() >= 4) {
        block.replace(0, 4, bytes.mid(2));
    } else if (record) {
        // Little-endian index: record 3 fills bytes 60 to 75. An index at or past the point count
        // changes no record.
        const int index = quint8(bytes.at(0)) | (quint8(bytes.at(1)) << 8);
        if (index < points)
            block.replace(12 + 16 * index, 16, bytes);
    }
    return true;
}

QByteArray DeviceState::valueWrite(ChannelState& s, const QByteArray& p)
{
    ValueWrite w;
    w.groupId = word(p, 0);
    w.modeKey = word(p, 1);
    w.bytes = p.mid(8);
    // The map key is mode first, then group, the reverse of their order in the payload.
    const auto key = qMakePair(w.modeKey, w.groupId);
    // value() does not insert, so a write that changes no block leaves no empty entry behind.
    QByteArray block = s.values.value(key);
    if (applyEqWrite(s, w.groupId, w.bytes, block))
        s.values[key] = block;
    s.writeLog.append(w);
    return ok();
}

QByteArray DeviceState::queryResend(ChannelState& s, const QByteArray& p)
{
    s.resendCounters.append(word(p, 1));
    if (s.needsResend) {
        // The request for all values is made once: the first query after a reboot gets "OK", later
        // ones "NO" until the next reboot.
        s.needsResend = false;
        return ok();
    }
    return no();
}

QByteArray DeviceState::queryVersion(ChannelState& s, const QByteArray&)
{
    // Cutting the name to 16 bytes keeps the padding length below from going negative. The answer
    // is always 20 bytes: padded name, then version.
    QByteArray r = s.sdkName.left(16);
    r.append(QByteArray(16 - r.size(), '\0'));
    for (quint8 v : s.version)
        r.append(char(v));
    return r;
}

QByteArray DeviceState::passwordRequired(ChannelState& s, const QByteArray&)
{
    return QByteArray(1, s.passwordRequired ? '\1' : '\0');
}

QByteArray DeviceState::passwordValid(ChannelState& s, const QByteArray& p)
{
    // findCommand has already required 8 + m + 1 bytes, so the terminator read next is the last
    // byte of the payload.
    const int m = int(word(p, 1));
    const bool terminated = p.at(8 + m) == '\0';
    const bool match = terminated && p.mid(8, m) == s.password;
    return QByteArray(1, match ? '\1' : '\0');
}

QByteArray DeviceState::fileSize(ChannelState& s, const QByteArray& p)
{
    // Ids are signed: 0xFFFFFFFF on the wire is file -1.
    const qint32 id = qint32(word(p, 1));
    if (!s.files.contains(id))
        return s.missingFileAnswersEr ? er() : u32(0);
    return u32(quint32(s.files.value(id).size()));
}

QByteArray DeviceState::fileContent(ChannelState& s, const QByteArray& p)
{
    const qint32 id = qint32(word(p, 1));
    // Widened to 64 bits so that offset + length cannot wrap past the size check.
    const qint64 offset = word(p, 2);
    const qint64 length = word(p, 3);
    if (!s.files.contains(id))
        return er();
    const QByteArray& f = s.files[id];
    // A range that runs past the end is refused whole, not shortened; one that ends exactly at the
    // end is fine.
    if (offset + length > f.size())
        return er();
    return f.mid(int(offset), int(length));
}

QByteArray DeviceState::validPoints(ChannelState& s, const QByteArray& p)
{
    const quint32 id = word(p, 1);
    for (const EqGroup& g : s.eqGroups) {
        if (g.id == id)
            return QByteArray(1, char(g.validPoints));
    }
    return er();
}

QByteArray DeviceState::changeMode(ChannelState& s, const QByteArray& p)
{
    const quint32 mode = word(p, 1);
    // Both a mode's index and its sequence number are accepted. With two modes numbered 0x1000 and
    // 0x1001, the values 0, 1, 0x1000 and 0x1001 all pass.
    bool known = mode < quint32(s.modes.size());
    // The audio-toolkit channel names modes by sequence number.
    for (const Mode& m : s.modes)
        known = known || m.seq == mode;
    if (!known)
        return no();
    // Kept as sent, so currentMode may hold either an index or a sequence number.
    s.currentMode = mode;
    s.modeChanges.append(mode);
    return ok();
}

QByteArray DeviceState::sysInfo(ChannelState& s, const QByteArray& p)
{
    // Recorded before the support check, so queries answered "ER" are counted too.
    s.sysInfoCounters.append(word(p, 1));
    return s.sysInfoSupported ? s.sysInfo : er();
}

QByteArray DeviceState::writeFileSize(ChannelState& s, const QByteArray& p)
{
    if (!s.fileWriteSupported)
        return er();
    const qint32 id = qint32(word(p, 1));
    const quint32 size = word(p, 2);
    if (size > 16u * 1024 * 1024)
        return no();
    // Size 0 deletes the file and its declared size, after which content writes to it fail.
    if (size == 0) {
        s.files.remove(id);
        s.declaredFileSizes.remove(id);
        return ok();
    }
    // The old content is dropped at once and replaced by zeros; content writes then fill it piece
    // by piece.
    s.files[id] = QByteArray(int(size), '\0');
    s.declaredFileSizes[id] = size;
    return ok();
}

QByteArray DeviceState::writeFileContent(ChannelState& s, const QByteArray& p)
{
    if (!s.fileWriteSupported)
        return er();
    const qint32 id = qint32(word(p, 1));
    const qint64 offset = word(p, 2);
    const qint64 length = word(p, 3);
    // Only a size write sets a declared size, so a file that was preloaded cannot take content
    // until its size has been written.
    if (!s.declaredFileSizes.contains(id) || offset + length > s.declaredFileSizes.value(id))
        return fail();
    // Stays in force until the field is changed, so a retry at the same offset fails again. The
    // file is left as it was.
    if (s.failContentWriteAtOffset >= 0 && offset == s.failContentWriteAtOffset)
        return fail();
    // The matched payload length means that exactly `length` bytes follow the header, so the
    // replacement does not resize the file.
    s.files[id].replace(int(offset), int(length), p.mid(16));
    return ok();
}

QByteArray DeviceState::prepareWrite(ChannelState&, const QByteArray& p)
{
    const qint32 id = qint32(word(p, 1));
    // The command is known; only the file is missing. "ER" would claim the command is not.
    if (!m_flash.placements.contains(id))
        return no();
    const FlashPlacement& pl = m_flash.placements[id];
    // Three words: where the file lies, how long it is and the unit that erases must be aligned
    // to.
    QByteArray r;
    putLe32(r, pl.address);
    putLe32(r, pl.size);
    putLe32(r, m_flash.eraseUnit);
    return r;
}

QByteArray DeviceState::eraseFlash(ChannelState&, const QByteArray& p)
{
    const quint64 address = word(p, 1);
    const quint64 length = word(p, 2);
    const quint32 unit = m_flash.eraseUnit;
    // The zero test comes first because the remainders would divide by it. With a unit of 0x1000,
    // erasing 0x2000 bytes at 0x4000 is accepted, 0x1800 bytes are not.
    if (unit == 0 || address % unit || length % unit || address + length > quint64(m_flash.memory.size()))
        return no();
    m_flash.memory.replace(int(address), int(length), QByteArray(int(length), char(0xFF)));
    ++m_flash.erases;
    // Until new data is written, the file reads as 0xFF wherever it was erased.
    mirrorFlashIntoFiles(quint32(address), quint32(length));
    return ok();
}

QByteArray DeviceState::writeFlash(ChannelState&, const QByteArray& p)
{
    const quint64 address = word(p, 1);
    const quint64 length = word(p, 2);
    if (address + length > quint64(m_flash.memory.size()))
        return no();
    // NOR flash programming only clears bits: writing over unerased bytes shows up as damage.
    const QByteArray data = p.mid(12);
    for (int i = 0; i < int(length); ++i) {
        const int at = int(address) + i;
        // 0x5A written over an erased 0xFF gives 0x5A; writing 0xA5 over that gives 0x00.
        m_flash.memory[at] = char(quint8(m_flash.memory.at(at)) & quint8(data.at(i)));
    }
    ++m_flash.writes;
    mirrorFlashIntoFiles(quint32(address), quint32(length));
    return ok();
}

QByteArray DeviceState::readFlash(ChannelState&, const QByteArray& p)
{
    const quint64 address = word(p, 1);
    const quint64 length = word(p, 2);
    if (address + length > quint64(m_flash.memory.size()))
        return er();
    return m_flash.memory.mid(int(address), int(length));
}

// Call after each change to flash memory, with the range that changed, so that file reads see the
// new bytes.
void DeviceState::mirrorFlashIntoFiles(quint32 address, quint32 length)
{
    for (const FlashPlacement& pl : qAsConst(m_flash.placements)) {
        // Both ranges exclude their end: a change that stops at 0x6000 does not touch a file
        // starting there.
        const bool overlaps = address < pl.address + pl.size && pl.address < address + length;
        // The whole region is copied even if only part of it changed, and the file takes the size
        // given in the placement.
        if (pl.aliasChannel >= 0 && overlaps)
            m_channels[pl.aliasChannel].files[pl.aliasFileId] = m_flash.memory.mid(int(pl.address), int(pl.size));
    }
}

void DeviceState::placeFileInFlash(int channel, qint32 fileId, quint32 address)
{
    // The file must be in the channel before this call; a missing one is placed with size 0.
    const QByteArray content = m_channels[channel].files.value(fileId);
    FlashPlacement pl;
    pl.address = address;
    pl.size = quint32(content.size());
    pl.aliasChannel = channel;
    pl.aliasFileId = fileId;
    // Keyed by file id alone, so placing the same id from another channel replaces the earlier
    // placement.
    m_flash.placements[fileId] = pl;
    if (qint64(address) + content.size() <= m_flash.memory.size())
        m_flash.memory.replace(int(address), content.size(), content);
}

// Only reports the delay and does not wait. It looks at the command word alone, so a request that
// will be refused is delayed as well.
int DeviceState::slowWriteDelayMs(const QByteArray& payload) const
{
    if (m_slowWriteMs <= 0 || payload.size() < 4)
        return 0;
    switch (le32(payload, 0)) {
    case 33: // file content write
    case 39: // flash read (the backup before an erase)
    case 36: // flash erase
    case 37: // flash write
        return m_slowWriteMs;
    default:
        return 0;
    }
}

void DeviceState::reboot()
{
    // Files, stored values, logs, counters and flash survive the restart. Only channels that exist
    // at this moment will ask for a resend.
    for (ChannelState& s : m_channels) {
        s.needsResend = true;
        s.currentMode = 0;
        s.recording.clear();
        s.mic.running = false;
        s.mic.scanning = false;
    }
}

QByteArray DeviceState::resyncFinished(ChannelState& s, const QByteArray&)
{
    s.inResync = false;
    // Finishing a resync also withdraws a pending request, so the next resend query gets "NO" even
    // if none was made before.
    s.needsResend = false;
    ++s.resyncFinishes;
    return ok();
}

QByteArray DeviceState::resyncStart(ChannelState& s, const QByteArray&)
{
    s.inResync = true;
    ++s.resyncStarts;
    return ok();
}

QByteArray DeviceState::modeCount(ChannelState& s, const QByteArray&)
{
    return u32(quint32(s.modes.size()));
}

QByteArray DeviceState::modeName(ChannelState& s, const QByteArray& p)
{
    const quint32 mode = word(p, 1);
    if (mode >= quint32(s.modes.size()))
        return er();
    // The terminator is added as an array of one byte, so it counts towards the answer's length.
    return s.modes[int(mode)].name + QByteArray(1, '\0');
}

QByteArray DeviceState::modeGroupCount(ChannelState& s, const QByteArray& p)
{
    const quint32 mode = word(p, 1);
    if (mode >= quint32(s.modes.size()))
        return er();
    return u32(quint32(s.modes[int(mode)].groupIds.size()));
}

namespace {
// Shared by both range queries; each id takes two bytes. Of 40 ids, first 32 with count 8 is
// answered, while count 9 gets "ER" and not a shorter list.
QByteArray idRange(const QVector<quint16>& ids, quint64 first, quint64 count)
{
    if (first + count > quint64(ids.size()))
        return DeviceState::er();
    QByteArray r;
    for (quint64 i = first; i < first + count; ++i)
        putLe16(r, ids[int(i)]);
    return r;
}
} // namespace

QByteArray DeviceState::modeGroupRange(ChannelState& s, const QByteArray& p)
{
    const quint32 mode = word(p, 1);
    if (mode >= quint32(s.modes.size()))
        return er();
    return idRange(s.modes[int(mode)].groupIds, word(p, 2), word(p, 3));
}

QByteArray DeviceState::eqGroupCount(ChannelState& s, const QByteArray&)
{
    return u32(quint32(s.eqGroups.size()));
}

QByteArray DeviceState::eqGroupRange(ChannelState& s, const QByteArray& p)
{
    // Collects the bare ids so that idRange can apply the same limits as for a mode's groups.
    QVector<quint16> ids;
    for (const EqGroup& g : s.eqGroups)
        ids.append(g.id);
    return idRange(ids, word(p, 1), word(p, 2));
}

QByteArray DeviceState::modeSeq(ChannelState& s, const QByteArray& p)
{
    const quint32 mode = word(p, 1);
    if (mode >= quint32(s.modes.size()))
        return er();
    return u32(s.modes[int(mode)].seq);
}

QByteArray DeviceState::recordCount(ChannelState& s, const QByteArray&)
{
    return u32(s.recordCount);
}

QByteArray DeviceState::startRecord(ChannelState& s, const QByteArray& p)
{
    // Read as signed: 0xFFFFFFFF becomes -1, and any negative index means all records.
    const qint32 index = qint32(word(p, 1));
    if (index < 0) {
        for (quint32 i = 0; i < s.recordCount; ++i) {
            s.recording.insert(int(i));
            // Counted even if the record is already running, because a repeated start begins the
            // stream anew.
            ++s.streamStarts[int(i)];
        }
    } else if (quint32(index) < s.recordCount) {
        s.recording.insert(index);
        ++s.streamStarts[index];
    }
    // An index out of range starts nothing but gets the same answer.
    return ok4();
}

QByteArray DeviceState::stopRecord(ChannelState& s, const QByteArray& p)
{
    const qint32 index = qint32(word(p, 1));
    // Stopping leaves streamStarts alone, and stopping a record that is not running has no effect.
    if (index < 0)
        s.recording.clear();
    else
        s.recording.remove(index);
    return ok4();
}

QByteArray DeviceState::packageLength(ChannelState& s, const QByteArray& p)
{
    const quint32 index = word(p, 1);
    // The limit is the list of lengths, not recordCount: a channel can have records and still
    // answer "ER" here.
    if (index >= quint32(s.packageLengths.size()))
        return er();
    return u32(s.packageLengths[int(index)]);
}

QByteArray DeviceState::micInfo(ChannelState& s, const QByteArray&)
{
    return s.mic.record();
}

QByteArray DeviceState::micSetGain(ChannelState& s, const QByteArray& p)
{
    const bool dac = word(p, 0) == 0x307;
    // The gain is a 16-bit value right after the command word, which is why these two commands are
    // 6 bytes long.
    const quint16 gain = le16(p, 4);
    // The maximum itself is allowed: with a limit of 30, gain 30 is set and 31 gets "NO".
    if (gain > (dac ? s.mic.dacGainMax : s.mic.micGainMax))
        return no();
    (dac ? s.mic.dacGain : s.mic.micGain) = gain;
    return ok();
}

QByteArray DeviceState::micSetRate(ChannelState& s, const QByteArray& p)
{
    const quint32 rate = word(p, 1);
    for (int i = 0; i < 9; ++i) {
        // The rate must be in the table and enabled in the mask: 16000 is entry 3 and needs bit
        // 0x8.
        if (kRates[i] == rate && (s.mic.rateMask & (1u << i))) {
            s.mic.sampleRate = rate;
            return ok();
        }
    }
    return no();
}

QByteArray DeviceState::micSwitch(ChannelState& s, const QByteArray& p)
{
    const quint32 command = word(p, 0);
    switch (command) {
    case 0x303: s.mic.running = true; break;
    case 0x304: s.mic.running = false; break;
    case 0x308: s.mic.scanning = true; break;
    // Reached only by 0x309, the last of the four words that the command table sends here.
    default: s.mic.scanning = false; break;
    }
    // A test or scan start streams every record index from its beginning.
    if (command == 0x303 || command == 0x308) {
        // The set of running records is not changed; only the start counts go up.
        for (quint32 i = 0; i < s.recordCount; ++i)
            ++s.streamStarts[int(i)];
    }
    return ok();
}

QByteArray DeviceState::micSelect(ChannelState& s, const QByteArray& p)
{
    const bool digital = word(p, 0) == 0x306;
    const quint32 index = word(p, 1);
    const quint32 mask = digital ? s.mic.digitalMask : s.mic.analogMask;
    // Testing the index first keeps the shift in range. An analog mask of 0x3 allows microphones 0
    // and 1.
    if (index >= 16 || !(mask & (1u << index)))
        return no();
    // There is one selection for both kinds, so choosing a digital microphone replaces an analog
    // one.
    s.mic.digitalSelected = digital;
    s.mic.selectedMic = index;
    return ok();
}

QByteArray DeviceState::touchConfig(ChannelState& s, const QByteArray&)
{
    return s.touchConfigSupported ? s.touchConfig : er();
}

} // namespace devsim
