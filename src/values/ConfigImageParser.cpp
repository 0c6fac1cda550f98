/*
 * Walks the tagged blocks of an image and gathers their contents, stopping at the first malformed
 * one. Parser::run takes the version bytes and hands the rest to blocks(), which picks a handler
 * by tag; a compressed section is unpacked and read by the same loop. The handlers share the
 * content object and a few counters. Case names and case images find their group by counting
 * blocks, so the case index has to come before them. parse() clears the result when anything
 * fails.
 */
#include "values/ConfigImageParser.h"

#include "values/ConfigBlockReader.h"

#include <set>

namespace {

constexpr int kFileStart = 5; // format byte and 4 version bytes
// Deflate cannot expand data more than 1032 times; a stated length beyond that is corrupt
// (and must not make the decompressor allocate it).
constexpr qint64 kMaxDeflateRatio = 1032;

using Content = ConfigImageContent;

// Good for one run only: the counters and the duplicate checks start empty and are not reset.
class Parser
{
public:
    Parser(Content* content, QString* error) : m_c(content), m_error(error) {}

    bool run()
    {
        const QByteArray& data = m_c->data;
        if (data.size() < kFileStart)
            return fail(QStringLiteral("image of %1 bytes, too short for format byte and version").arg(data.size()));
        m_c->header = data.mid(1, 4);
        // Kept apart because a section is read from inside this walk, yet its blocks must come
        // first in params.
        std::vector<Content::ParamBlock> mainParams;
        if (!blocks(data, kFileStart, -1, &mainParams))
            return false;
        for (Content::ParamBlock& block : mainParams)
            m_sectionParams.push_back(std::move(block));
        m_c->params = std::move(m_sectionParams);
        return true;
    }

private:
    bool fail(const QString& message)
    {
        *m_error = message;
        return false;
    }

    // Returns false in every case, so a handler can report and leave in one statement. The wording
    // depends on m_source, which must match the bytes the block came from.
    bool where(const ConfigBlock& block, const QString& message)
    {
        return fail(QStringLiteral("%1 block at offset %2%3: %4")
                        .arg(ConfigBlockReader::hexText(block.tag))
                        .arg(block.start)
                        .arg(m_source < 0 ? QString() : QStringLiteral(" of the section"))
                        .arg(message));
    }

    // source: -1 for the image, else the index of the section being read.
    bool blocks(const QByteArray& bytes, int start, int source, std::vector<Content::ParamBlock>* params)
    {
        m_source = source;
        ConfigBlockReader reader(bytes, start);
        ConfigBlock block;
        const bool inSection = source >= 0;
        while (reader.next(&block)) {
            ByteReader r = ConfigBlockReader::content(bytes, block);
            bool ok = true;
            switch (block.tag) {
            case ConfigTag::ModeTable:
                // Mode table, case index, case images and nested sections count only outside a
                // section; inside one they are passed over without an error.
                ok = inSection || modeTable(block, r);
                break;
            case ConfigTag::CaseIndex:
                ok = inSection || caseIndex(block, r);
                break;
            case ConfigTag::ModeNames:
                ok = modeNames(block, r);
                break;
            case ConfigTag::Graph:
                // Only the byte range is kept, the graph is not decoded here. Graphs are numbered
                // in order of appearance, so the third one gets index 2.
                m_c->modeSteps.push_back({Content::ModeStep::Kind::LoadGraph, 0, unsigned(m_c->graphCount), QString(),
                                          source, block.content, block.end()});
                ++m_c->graphCount;
                break;
            case ConfigTag::CaseNames:
                // Image and section have separate counters, so the first names block in either
                // place belongs to entry 0 of the case index.
                ok = caseNames(block, r, inSection ? m_sectionNames : m_mainNames);
                m_c->caseNamesCompressed = inSection;
                break;
            case ConfigTag::CaseImages:
                ok = inSection || caseImages(block, r);
                break;
            case ConfigTag::Section:
                ok = inSection || section(block, bytes);
                // Reading the section changed m_source; messages from here on are about the outer
                // bytes again.
                m_source = source;
                break;
            case ConfigTag::Password:
                if (inSection)
                    m_c->passwords.append(QString::fromUtf8(bytes.constData() + block.content, block.length));
                break;
            case ConfigTag::ExtraData:
                ok = extraData(block, r, params);
                break;
            default:
                // A tag that is neither listed above nor a mode's sequence number is skipped, not
                // refused.
                if (ConfigTag::isModeSeq(block.tag))
                    ok = modeBlock(block, r, params);
                break;
            }
            if (!ok)
                return false;
        }
        // The loop ends both at the end of the bytes and on a bad frame; failed() tells them
        // apart.
        if (reader.failed())
            return fail(inSection ? QStringLiteral("section: ") + reader.errorString() : reader.errorString());
        return true;
    }

    // The content is a count byte, 6 bytes per mode, then for each mode a group count byte and 4
    // bytes per group. Two modes with 1 and 3 groups take 1 + 12 + 5 + 13 = 31 bytes, and the
    // block must hold exactly that. The group lists are walked only to prove that they fit.
    bool modeTable(const ConfigBlock& block, ByteReader& r)
    {
        const int m = r.u8();
        if (!r.has(6 * m))
            return where(block, QStringLiteral("%1 mode entries run past the table").arg(m));
        for (int i = 0; i < m; ++i) {
            Content::ModeStep step;
            step.seq = r.u16();
            r.skip(4); // the offsets are for the device
            // The device and the values address a mode by its number: two modes alike
            // would share one mode's values.
            if (!m_tableSeqs.insert(step.seq).second)
                return where(block, QStringLiteral("mode %1 listed twice").arg(step.seq));
            m_c->modeSteps.push_back(step);
        }
        for (int i = 0; i < m && r.ok(); ++i) {
            const int g = r.u8();
            r.skip(4 * g);
        }
        if (!r.ok())
            return where(block, QStringLiteral("group lists run past the table"));
        if (!r.atEnd())
            return where(block, QStringLiteral("%1 bytes after the group lists").arg(r.remaining()));
        m_c->modeCount += m;
        return true;
    }

    // Adds one record per entry, in index order; case images and case names are matched to these
    // records by position. The lists behind the entries have a count byte and 2 bytes per case,
    // and are only measured.
    bool caseIndex(const ConfigBlock& block, ByteReader& r)
    {
        const int k = r.u16();
        if (!r.ok() || !r.has(6 * k))
            return where(block, QStringLiteral("%1 entries run past the index").arg(k));
        for (int i = 0; i < k; ++i) {
            Content::CaseRecord record;
            record.seq = r.u16();
            record.groupId = r.u16();
            r.skip(2); // case-list offset, for the device
            // One entry per group: a second one would pour its cases into the same group.
            if (!m_caseGroups.insert((uint32_t(record.seq) << 16) | record.groupId).second)
                return where(block, QStringLiteral("mode %1, group %2 listed twice")
                                        .arg(record.seq)
                                        .arg(ConfigBlockReader::hexText(record.groupId)));
            m_c->cases.push_back(record);
        }
        for (int i = 0; i < k && r.ok(); ++i) {
            const int c = r.u8();
            r.skip(2 * c);
        }
        if (!r.ok())
            return where(block, QStringLiteral("case lists run past the index"));
        if (!r.atEnd())
            return where(block, QStringLiteral("%1 bytes after the case lists").arg(r.remaining()));
        return true;
    }

    // The names carry no sequence number: name i gets index i, which fits the mode order the
    // writer uses.
    bool modeNames(const ConfigBlock& block, ByteReader& r)
    {
        QStringList names;
        QString error;
        if (!ConfigBlockReader::readNames(r, &names, &error))
            return where(block, error);
        for (int i = 0; i < names.size(); ++i)
            m_c->modeSteps.push_back({Content::ModeStep::Kind::SetName, 0, unsigned(i), names.at(i), -1, 0, 0});
        m_c->namedModes = std::max(m_c->namedModes, int(names.size()));
        return true;
    }

    // Pairs the n-th block of a kind with the n-th case-index entry and moves the counter on. On
    // null the message is already set, so callers just return false. The pointer holds only until
    // m_c->cases grows, which does not happen while one block is handled.
    Content::CaseRecord* nextRecord(const ConfigBlock& block, int& index)
    {
        if (index >= int(m_c->cases.size())) {
            where(block, QStringLiteral("no case-index entry for it"));
            return nullptr;
        }
        return &m_c->cases[size_t(index++)];
    }

    bool caseNames(const ConfigBlock& block, ByteReader& r, int& index)
    {
        Content::CaseRecord* record = nextRecord(block, index);
        if (!record)
            return false;
        const int c = r.u8();
        QString error;
        for (int i = 0; i < c; ++i) {
            QString name;
            if (!ConfigBlockReader::readName(r, &name, &error))
                return where(block, error);
            record->names.append(name);
        }
        if (!r.ok() || !r.atEnd())
            return where(block, QStringLiteral("names do not fill the block"));
        return true;
    }

    bool caseImages(const ConfigBlock& block, ByteReader& r)
    {
        Content::CaseRecord* record = nextRecord(block, m_images);
        if (!record)
            return false;
        const int c = r.u16();
        // The case index lists at most this many cases per group.
        if (c > ConfigLimit::MaxCount8)
            return where(block, QStringLiteral("%1 case images, at most %2").arg(c).arg(ConfigLimit::MaxCount8));
        for (int i = 0; i < c && r.ok(); ++i) {
            const int n = r.u16();
            QByteArray image = r.bytes(n);
            // A read past the end is not stored, so images.size() in the message below is the
            // failing image's number, counted from 0.
            if (r.ok())
                record->images.push_back(image);
        }
        if (!r.ok())
            return where(block, QStringLiteral("case image %1 runs past the block").arg(record->images.size()));
        if (!r.atEnd())
            return where(block, QStringLiteral("%1 bytes after the case images").arg(r.remaining()));
        return true;
    }

    bool section(const ConfigBlock& block, const QByteArray& bytes)
    {
        QByteArray plain;
        QString error;
        if (!ConfigImageParser::uncompress(bytes.mid(block.content, block.length), &plain, &error))
            return where(block, error);
        m_c->sections.push_back(plain);
        const int index = int(m_c->sections.size()) - 1;
        // The bytes are passed as a reference into m_c->sections. This works because a section
        // inside a section is skipped, so the vector cannot grow and move them during the call.
        return blocks(m_c->sections[size_t(index)], 0, index, &m_sectionParams);
    }

    bool extraData(const ConfigBlock& frame, ByteReader& r, std::vector<Content::ParamBlock>* params)
    {
        Content::ParamBlock block;
        block.isExtra = true;
        QString error;
        if (!ConfigBlockReader::readExtraHeader(r, &block.seq, &block.groupId, &error))
            return where(frame, error);
        block.extra = r.bytes(r.remaining());
        params->push_back(std::move(block));
        return true;
    }

    bool modeBlock(const ConfigBlock& block, ByteReader& r, std::vector<Content::ParamBlock>* params)
    {
        std::vector<ConfigItem> items;
        QString error;
        if (!ConfigBlockReader::readItems(r, &items, &error))
            return where(block, error);
        Content::ParamBlock mode;
        mode.seq = block.tag;
        const uint8_t* base = r.data();
        std::set<int> listed;
        for (const ConfigItem& item : items) {
            // A second item of a group would be decoded into the same group.
            if (!listed.insert(item.groupId).second)
                return where(block, QStringLiteral("group %1 listed twice in its mode").arg(ConfigBlockReader::hexText(item.groupId)));
            mode.items.push_back({item.groupId, QByteArray(reinterpret_cast<const char*>(base + item.image), item.length)});
        }
        params->push_back(std::move(mode));
        return true;
    }

    Content* m_c;
    QString* m_error;
    int m_source = -1;
    int m_mainNames = 0;
    int m_sectionNames = 0;
    int m_images = 0;
    // Mode 2 with group 0x0101 gives the key 0x00020101.
    std::set<uint32_t> m_caseGroups; // (seq << 16) | group id of the case index
    std::set<int> m_tableSeqs;       // sequence numbers of the mode table
    std::vector<Content::ParamBlock> m_sectionParams;
};

} // namespace

// The image is stored in content first because graph steps with source -1 refer to positions in
// content->data. On failure content is emptied again, so no half-read result is left behind.
bool ConfigImageParser::parse(const QByteArray& data, ConfigImageContent* content, QString* error)
{
    *content = ConfigImageContent();
    content->data = data;
    Parser parser(content, error);
    if (parser.run())
        return true;
    *content = ConfigImageContent();
    return false;
}

bool ConfigImageParser::uncompress(const QByteArray& compressed, QByteArray* out, QString* error)
{
    out->clear();
    if (compressed.size() < 4) {
        *error = QStringLiteral("compressed section of %1 bytes is corrupt").arg(compressed.size());
        return false;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(compressed.constData());
    // The first byte is widened before the shift, since from 0x80 up it would overflow an int. The
    // bytes 00 00 01 00 give 256.
    const qint64 stated = (qint64(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    if (compressed.size() == 4) {
        if (stated == 0)
            return true; // what compressing nothing gives
        *error = QStringLiteral("compressed section states %1 bytes and holds no data").arg(stated);
        return false;
    }
    // With 10 bytes after the length the limit is 10 * 1032 + 64 = 10384; a larger stated length
    // never reaches qUncompress.
    if (stated > qint64(compressed.size() - 4) * kMaxDeflateRatio + 64) {
        *error = QStringLiteral("compressed section states %1 bytes, more than %2 compressed bytes can hold")
                     .arg(stated)
                     .arg(compressed.size() - 4);
        return false;
    }
    const QByteArray plain = qUncompress(compressed);
    // A null result passes only for a stated length of 0. The size comparison catches a stream
    // that unpacks to something shorter or longer than stated.
    if ((plain.isNull() && stated != 0) || plain.size() != stated) {
        *error = QStringLiteral("compressed section is corrupt");
        return false;
    }
    *out = plain;
    return true;
}
