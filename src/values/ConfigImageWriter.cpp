/*
 * Serialises a ConfigImage into one buffer and refuses it when something does not fit. write()
 * checks the shape and then appends part after part; the mode table and the case lists hold
 * offsets of later data, so they are reserved as zeros and overwritten once the offsets are known.
 * caseGroups() gives the one order that case index, case images and case names must share.
 * writeSection() builds the part that is compressed into the last block. Failures gather in the
 * block writers and come out through finish().
 */
#include "values/ConfigImageWriter.h"

#include "values/ConfigBlockReader.h"
#include "values/ConfigBlockWriter.h"
#include "values/ConfigImage.h"

#include <QBuffer>
#include <algorithm>
#include <set>

namespace {

constexpr uint8_t kFormatByte = 2;

// Borrowed pointers into the ConfigImage, which must stay alive and unchanged while a list of
// these is in use.
struct CaseGroup
{
    const ConfigImageMode* mode = nullptr;
    const ConfigImageGroup* group = nullptr;
};

QString modeText(const ConfigImageMode& mode)
{
    return QStringLiteral("mode %1").arg(mode.seq);
}

QString groupText(const ConfigImageMode& mode, const ConfigImageGroup& group)
{
    return QStringLiteral("group %1 of mode %2").arg(ConfigBlockReader::hexText(group.id)).arg(mode.seq);
}

// Groups with saved cases, in mode order and within a mode in group order.
std::vector<CaseGroup> caseGroups(const ConfigImage& image)
{
    // The case-image and case-name blocks carry no mode or group number; their place in this order
    // alone ties them to an index entry.
    std::vector<CaseGroup> result;
    for (const ConfigImageMode& mode : image.modes)
        for (const ConfigImageGroup& group : mode.groups)
            if (!group.cases.empty())
                result.push_back({&mode, &group});
    return result;
}

// What the fields cannot hold at all; sizes and offsets are checked as they are written.
bool checkShape(const ConfigImage& image, QString* error)
{
    // The version is written without a length, so another size would shift everything behind it.
    if (image.header.size() != 4) {
        *error = QStringLiteral("version: %1 bytes, expected 4").arg(image.header.size());
        return false;
    }
    if (int(image.modes.size()) > ConfigLimit::MaxCount8) {
        *error = QStringLiteral("%1 modes, the mode table holds at most %2").arg(image.modes.size()).arg(ConfigLimit::MaxCount8);
        return false;
    }
    // What the reader cannot tell apart is refused here, before a byte is written: the
    // file would not open again with its values.
    std::set<int> seqs;
    for (const ConfigImageMode& mode : image.modes) {
        // The sequence number becomes the tag of the mode's block, so it must stay out of the
        // range of the marker tags.
        if (!ConfigTag::isModeSeq(mode.seq)) {
            *error = QStringLiteral("%1: a sequence number must lie in 0..%2").arg(modeText(mode)).arg(ConfigTag::FirstMarker - 1);
            return false;
        }
        if (!seqs.insert(mode.seq).second) {
            *error = QStringLiteral("%1: two modes have this sequence number").arg(modeText(mode));
            return false;
        }
        // New for each mode: two modes may use the same group id, one mode may not use it twice.
        std::set<int> ids;
        for (const ConfigImageGroup& group : mode.groups) {
            if (!ids.insert(group.id).second) {
                *error = QStringLiteral("%1: two parameter sets have this group id; give each node its own group id")
                             .arg(groupText(mode, group));
                return false;
            }
        }
        if (int(mode.groups.size()) > ConfigLimit::MaxCount8) {
            *error = QStringLiteral("%1: %2 groups, a mode holds at most %3").arg(modeText(mode)).arg(mode.groups.size()).arg(ConfigLimit::MaxCount8);
            return false;
        }
        if (!mode.writeGraphBlock) {
            *error = QStringLiteral("%1: no graph writer").arg(modeText(mode));
            return false;
        }
        for (const ConfigImageGroup& group : mode.groups) {
            // This bound also lets write() cast the number of cases to 16 bits without another
            // check.
            if (int(group.cases.size()) > ConfigLimit::MaxCount8) {
                *error = QStringLiteral("%1: %2 cases, a group holds at most %3")
                             .arg(groupText(mode, group))
                             .arg(group.cases.size())
                             .arg(ConfigLimit::MaxCount8);
                return false;
            }
        }
    }
    return true;
}

// The graph writer belongs to another part of the program; its block is taken only when
// its frame is exact, so a graph too big for its length field is refused, not wrapped.
bool appendGraph(const ConfigImageMode& mode, ConfigBlockWriter& w)
{
    // The graph goes to a buffer of its own, so nothing reaches w until the frame has been
    // checked.
    QByteArray graph;
    QBuffer buffer(&graph);
    buffer.open(QIODevice::ReadWrite);
    mode.writeGraphBlock(&buffer);
    buffer.close();
    const int content = graph.size() - ConfigLimit::HeaderBytes;
    if (content < 0)
        return w.fail(QStringLiteral("%1: graph writer gave %2 bytes, no block").arg(modeText(mode)).arg(graph.size()));
    ByteReader r(graph);
    const int tag = r.u16();
    const int length = r.u16();
    if (tag != ConfigTag::Graph)
        return w.fail(QStringLiteral("%1: graph block has tag %2").arg(modeText(mode)).arg(ConfigBlockReader::hexText(tag)));
    // Tested before the length comparison so that an oversized graph gets the fitting message:
    // 65540 bytes of content would leave just 4 in a 16-bit length field.
    if (content > ConfigLimit::MaxField16)
        return w.fail(QStringLiteral("%1: graph of %2 bytes, a block holds at most %3").arg(modeText(mode)).arg(content).arg(ConfigLimit::MaxField16));
    if (length != content)
        return w.fail(QStringLiteral("%1: graph block says %2 bytes, holds %3").arg(modeText(mode)).arg(length).arg(content));
    w.bytes(graph);
    return true;
}

// Room for the main part, so the image is not copied as it grows.
int mainPartEstimate(const ConfigImage& image)
{
    qint64 size = 1024;
    for (const ConfigImageMode& mode : image.modes) {
        // The 7 is the mode's share of the table: a 6-byte entry and the count byte of its group
        // list.
        size += ConfigLimit::HeaderBytes + 1 + 7;
        for (const ConfigImageGroup& group : mode.groups) {
            size += 4 + ConfigLimit::ItemHeaderBytes + group.image.size();
            for (const ConfigImageCase& c : group.cases)
                size += 4 + c.image.size();
        }
    }
    // This is only a hint for reserve(); past 1 << 20 = 1048576 bytes the buffer grows as needed.
    // Capping the 64-bit sum first keeps the cast to int in range.
    return int(std::min<qint64>(size, 1 << 20));
}

bool finish(const ConfigBlockWriter& w, QString* error)
{
    if (w.ok())
        return true;
    *error = w.errorString();
    return false;
}

} // namespace

bool ConfigImageWriter::write(const ConfigImage& image, QByteArray* out, QString* error)
{
    out->clear();
    // Success with an empty output, so callers have to go by the return value and not by the size.
    if (image.modes.empty())
        return true;
    if (!checkShape(image, error))
        return false;

    QByteArray bytes;
    bytes.reserve(mainPartEstimate(image));
    ConfigBlockWriter w(&bytes);
    w.u8(kFormatByte);
    w.bytes(image.header);

    // The mode table goes first but holds offsets of what follows: reserve it now, fill
    // it in when the mode blocks are written.
    const int m = int(image.modes.size());
    int groupCount = 0;
    for (const ConfigImageMode& mode : image.modes)
        groupCount += int(mode.groups.size());
    const int tableAt = w.pos();
    // Each mode takes a 6-byte entry and a count byte, each group 4 bytes. Two modes with 1 and 3
    // groups need 1 + 14 + 16 = 31 bytes after the block header. This must equal what the table
    // writer produces below, byte for byte.
    const int tableSize = ConfigLimit::HeaderBytes + 1 + 7 * m + 4 * groupCount;
    w.zeros(tableSize);

    // Case index: its lists point into the case images, which come after the mode
    // blocks; the lists are reserved and filled in later as well.
    const std::vector<CaseGroup> cases = caseGroups(image);
    const int k = int(cases.size());
    int listsAt = -1;
    int listsSize = 0;
    if (k > 0) {
        const int lengthField = w.beginBlock(ConfigTag::CaseIndex);
        w.field16(k, QStringLiteral("case groups"));
        // The first list starts right behind the k entries. If the first group has 3 cases and the
        // second has 1, their lists take 7 and 3 bytes: the second offset lies 7 higher and
        // listsSize ends at 10.
        int listOffset = w.pos() + 6 * k;
        for (const CaseGroup& c : cases) {
            w.u16(uint16_t(c.mode->seq));
            w.field16(c.group->id, [&] { return groupText(*c.mode, *c.group); });
            w.offset16(listOffset, [&] { return QStringLiteral("case list of %1").arg(groupText(*c.mode, *c.group)); });
            const int size = 1 + 2 * int(c.group->cases.size());
            listOffset += size;
            listsSize += size;
        }
        listsAt = w.pos();
        w.zeros(listsSize);
        w.endBlock(lengthField, QStringLiteral("case index"));
    }

    // Where each mode block and each item starts, noted during writing because the mode table
    // needs it.
    std::vector<int> blockAt(image.modes.size());
    std::vector<std::vector<int>> itemAt(image.modes.size());
    for (int i = 0; i < m; ++i) {
        const ConfigImageMode& mode = image.modes[size_t(i)];
        blockAt[size_t(i)] = w.pos();
        const int lengthField = w.beginBlock(uint16_t(mode.seq));
        for (const ConfigImageGroup& group : mode.groups)
            itemAt[size_t(i)].push_back(w.item(group.id, group.image));
        w.endBlock(lengthField, [&] { return QStringLiteral("block of %1").arg(modeText(mode)); });
    }
    if (!finish(w, error))
        return false;

    // The table is built apart, with tableAt as its start, so that its list offsets count from the
    // start of the image like those in blockAt and itemAt.
    QByteArray table;
    ConfigBlockWriter t(&table, tableAt);
    const int tableLength = t.beginBlock(ConfigTag::ModeTable);
    t.count8(m, QStringLiteral("modes"));
    int listOffset = t.pos() + 6 * m;
    for (int i = 0; i < m; ++i) {
        const ConfigImageMode& mode = image.modes[size_t(i)];
        t.u16(uint16_t(mode.seq));
        t.offset16(listOffset, [&] { return QStringLiteral("group list of %1").arg(modeText(mode)); });
        t.offset16(blockAt[size_t(i)], [&] { return QStringLiteral("block of %1").arg(modeText(mode)); });
        listOffset += 1 + 4 * int(mode.groups.size());
    }
    for (int i = 0; i < m; ++i) {
        const ConfigImageMode& mode = image.modes[size_t(i)];
        t.count8(int(mode.groups.size()), [&] { return QStringLiteral("groups of %1").arg(modeText(mode)); });
        for (size_t j = 0; j < mode.groups.size(); ++j) {
            t.field16(mode.groups[j].id, [&] { return groupText(mode, mode.groups[j]); });
            t.offset16(itemAt[size_t(i)][j], [&] { return QStringLiteral("item of %1").arg(groupText(mode, mode.groups[j])); });
        }
    }
    t.endBlock(tableLength, QStringLiteral("mode table"));
    if (!finish(t, error))
        return false;
    // The table replaces exactly as many bytes as were reserved, so nothing behind it moves and
    // the offsets in it stay right.
    bytes.replace(tableAt, table.size(), table);

    if (k > 0) {
        QByteArray lists;
        ConfigBlockWriter l(&lists, listsAt);
        // Two writers advance together: w appends the images at the end while l notes where each
        // one starts.
        for (const CaseGroup& c : cases) {
            const QString what = QStringLiteral("cases of %1").arg(groupText(*c.mode, *c.group));
            const int lengthField = w.beginBlock(ConfigTag::CaseImages);
            w.u16(uint16_t(c.group->cases.size()));
            l.count8(int(c.group->cases.size()), what);
            for (const ConfigImageCase& cs : c.group->cases) {
                // Taken before the length is written, so the offset points at the length field and
                // not at the image bytes.
                l.offset16(w.pos(), what);
                w.field16(cs.image.size(), what);
                w.bytes(cs.image);
            }
            w.endBlock(lengthField, what);
        }
        if (!finish(l, error))
            return false;
        bytes.replace(listsAt, lists.size(), lists);
        // The result can be dropped: w keeps the failure and is checked right after.
        if (!image.caseNamesCompressed)
            writeCaseNames(image, w);
    }

    QByteArray section;
    if (!finish(w, error) || !writeSection(image, &section, error))
        return false;
    // qCompress puts the 32-bit length in front of the data, the form
    // ConfigImageParser::uncompress reads.
    w.block(ConfigTag::Section, qCompress(section), QStringLiteral("compressed section"));
    if (!finish(w, error))
        return false;
    *out = bytes;
    return true;
}

// Writes straight into out and clears it again on failure. Names and graphs follow the mode order
// because the parser numbers both by position; leaving one mode out would shift all modes after
// it.
bool ConfigImageWriter::writeSection(const ConfigImage& image, QByteArray* out, QString* error)
{
    out->clear();
    ConfigBlockWriter w(out);
    if (!image.password.isEmpty())
        w.block(ConfigTag::Password, image.password.toUtf8(), QStringLiteral("password"));

    const int namesLength = w.beginBlock(ConfigTag::ModeNames);
    for (const ConfigImageMode& mode : image.modes)
        w.name(mode.name);
    w.endBlock(namesLength, QStringLiteral("mode names"));

    for (const ConfigImageMode& mode : image.modes) {
        for (const ConfigImageGroup& group : mode.groups) {
            if (group.extra.isEmpty())
                continue;
            const auto what = [&] { return QStringLiteral("extra data of %1").arg(groupText(mode, group)); };
            const int lengthField = w.beginBlock(ConfigTag::ExtraData);
            w.field16(mode.seq, what);
            w.field16(group.id, what);
            w.bytes(group.extra);
            w.endBlock(lengthField, what);
        }
    }

    for (const ConfigImageMode& mode : image.modes) {
        // write() has already made sure of this, but this method is public and can be called
        // without that check.
        if (!mode.writeGraphBlock)
            w.fail(QStringLiteral("%1: no graph writer").arg(modeText(mode)));
        else
            appendGraph(mode, w);
    }

    if (image.caseNamesCompressed)
        writeCaseNames(image, w);
    if (finish(w, error))
        return true;
    out->clear();
    return false;
}

// Asks caseGroups() for the order again, which matches the case index as long as the image has not
// changed in between. Groups without cases get no block, just as they have no index entry.
bool ConfigImageWriter::writeCaseNames(const ConfigImage& image, ConfigBlockWriter& w)
{
    for (const CaseGroup& c : caseGroups(image)) {
        const QString what = QStringLiteral("case names of %1").arg(groupText(*c.mode, *c.group));
        const int lengthField = w.beginBlock(ConfigTag::CaseNames);
        w.count8(int(c.group->cases.size()), what);
        for (const ConfigImageCase& cs : c.group->cases)
            w.name(cs.name);
        w.endBlock(lengthField, what);
    }
    return w.ok();
}
