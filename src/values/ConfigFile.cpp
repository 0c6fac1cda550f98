/*
 * Turns modes into a configuration image and an image back into modes. For writing, describe()
 * takes a snapshot of the modes and ConfigImageWriter lays it out in memory. For reading, check()
 * parses the image and keeps the result, and apply() uses it up: version, modes and graphs,
 * values, then cases. The later steps look up groups by mode and id, so they depend on the graphs
 * being there. Failures on both sides end up in the one error string.
 */
#include "values/ConfigFile.h"

#include "platform/Prompt.h"
#include "values/ConfigBlockReader.h"
#include "values/ConfigBlockWriter.h"
#include "values/ConfigFileLoaderActions.h"
#include "values/ConfigImage.h"
#include "values/ConfigImageWriter.h"
#include "values/EQVer.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

std::unique_ptr<QIODevice> bufferWith(const QByteArray& bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::ReadWrite);
    buffer->write(bytes);
    return buffer;
}

} // namespace

ConfigFile::ConfigFile(std::vector<ConfigFileMode> modes, const QByteArray& header, const QString& password,
                       bool caseNamesCompressed)
    : m_modes(std::move(modes))
    , m_header(header)
    , m_password(password)
    , m_caseNamesCompressed(caseNamesCompressed)
{
}

// The loader is borrowed, not owned: it must stay alive through check() and apply().
ConfigFile::ConfigFile(ConfigFileLoaderActions* actions)
    : m_actions(actions)
{
}

ConfigFile::~ConfigFile() = default;

// Replaces any earlier message, unlike ConfigBlockWriter::fail, which keeps the first.
bool ConfigFile::fail(const QString& error)
{
    m_error = error;
    return false;
}

// Calls toBytes() on each group, so the result holds the values as they are at this moment. Only
// write() asks for the duplicate warning; the two partial writers stay silent.
ConfigImage ConfigFile::describe(bool warnDuplicates) const
{
    ConfigImage image;
    image.header = m_header;
    image.password = m_password;
    image.caseNamesCompressed = m_caseNamesCompressed;
    for (const ConfigFileMode& source : m_modes) {
        ConfigImageMode mode;
        mode.writeGraphBlock = source.writeGraphBlock;
        if (source.mode) {
            mode.seq = source.mode->seq();
            mode.name = source.mode->name();
            // Starts afresh for each mode, so the same id in two different modes is no duplicate.
            QSet<int> seen;
            for (const std::shared_ptr<ValueGroup>& g : source.mode->registry()->groups()) {
                ConfigImageGroup group;
                group.id = g->id();
                if (seen.contains(group.id) && warnDuplicates)
                    Prompt::instance().warning(nullptr, QCoreApplication::translate("ConfigFile", "duplicated group id"),
                                               QCoreApplication::translate("ConfigFile", "duplicated group id %1").arg(group.id));
                seen.insert(group.id);
                group.image = g->toBytes();
                if (g->hasExtraCodec())
                    group.extra = g->toExtraBytes();
                for (const auto& c : g->cases())
                    group.cases.push_back({c.first, c.second});
                mode.groups.push_back(std::move(group));
            }
        } else {
            mode.seq = -1; // refused by the writer as a sequence number out of range
        }
        image.modes.push_back(std::move(mode));
    }
    return image;
}

std::unique_ptr<QIODevice> ConfigFile::write()
{
    m_error.clear();
    QByteArray bytes;
    if (!ConfigImageWriter::write(describe(true), &bytes, &m_error))
        return nullptr;
    return bufferWith(bytes);
}

std::unique_ptr<QIODevice> ConfigFile::writeCompressedSection()
{
    m_error.clear();
    QByteArray bytes;
    if (!ConfigImageWriter::writeSection(describe(false), &bytes, &m_error))
        return nullptr;
    return bufferWith(bytes);
}

bool ConfigFile::writeCaseNames(QIODevice* device)
{
    if (!device)
        return fail(QStringLiteral("no device for the case names"));
    QByteArray bytes;
    // Starting from the device's position makes the writer's positions those the blocks will have
    // in the device.
    ConfigBlockWriter w(&bytes, int(device->pos()));
    if (!ConfigImageWriter::writeCaseNames(describe(false), w))
        return fail(w.errorString());
    // A short write counts as a failure too, and then part of the blocks may already be in the
    // device.
    return device->write(bytes) == bytes.size() || fail(device->errorString());
}

void ConfigFile::setVersionStore(std::function<void(const EQVer&)> store)
{
    m_versionStore = std::move(store);
}

bool ConfigFile::read(const QByteArray& data, bool loadParams, bool loadGraph)
{
    return check(data, loadGraph) && apply(loadParams);
}

bool ConfigFile::check(const QByteArray& data, bool loadGraph)
{
    // Cleared before anything can fail, so a refused image also withdraws an earlier one that was
    // accepted but not yet applied.
    m_checked = false;
    m_error.clear();
    // Parsed into a local, so that a refusal leaves the header, password and content members as
    // they were.
    ConfigImageContent content;
    if (!ConfigImageParser::parse(data, &content, &m_error))
        return false;
    if (!m_actions)
        return fail(QStringLiteral("no loader for the image"));
    // Without graphs no modes are created and the values go to modes that already exist, so these
    // counts are not compared.
    if (loadGraph) {
        // With graphs the image brings its own modes: names and graphs must address them.
        if (content.namedModes > content.modeCount)
            return fail(QStringLiteral("mode names for %1 modes, the image has %2").arg(content.namedModes).arg(content.modeCount));
        // Every mode comes with its graph, which creates its groups; a mode without one
        // (an image cut short) would fail on its values after the modes were made.
        if (content.graphCount != content.modeCount)
            return fail(QStringLiteral("%1 graphs for %2 modes").arg(content.graphCount).arg(content.modeCount));
    }
    // Asked last, so that a corrupt image never asks.
    for (const QString& password : content.passwords)
        if (!m_actions->checkPassword(password))
            return fail(QStringLiteral("password refused"));

    m_header = content.header;
    // Each password block had to be accepted above; with several, the last one is kept.
    m_password = content.passwords.isEmpty() ? QString() : content.passwords.last();
    m_caseNamesCompressed = content.caseNamesCompressed;
    // The move comes after the lines that still read from content.
    m_content = std::move(content);
    m_loadGraph = loadGraph;
    m_checked = true;
    return true;
}

bool ConfigFile::apply(bool loadParams)
{
    if (!m_checked)
        return fail(QStringLiteral("no checked image to apply"));
    // One check() allows one apply(), even if that fails halfway; a second try needs a new
    // check().
    m_checked = false;
    m_error.clear();
    // Happens whichever of graphs and values are loaded, and is not undone if a later step fails.
    if (m_versionStore)
        m_versionStore(EQVer::fromBytes(m_content.header, 0));
    // Must precede the values: loading a graph creates the groups that applyParams() and
    // restoreCases() look up.
    if (m_loadGraph && !applyModes())
        return false;
    if (loadParams && !applyParams())
        return false;
    // Cases come back even when loadParams is false.
    restoreCases();
    return true;
}

// Runs the steps in the order the parser listed them. Names and graphs address modes by index, so
// they rely on the modes added before them. A refusal stops the run and leaves the modes made so
// far in place.
bool ConfigFile::applyModes()
{
    using Kind = ConfigImageContent::ModeStep::Kind;
    for (const ConfigImageContent::ModeStep& step : m_content.modeSteps) {
        switch (step.kind) {
        case Kind::AddMode:
            m_actions->addMode(step.seq);
            break;
        case Kind::SetName:
            if (!m_actions->setModeName(step.index, step.name))
                return fail(QStringLiteral("mode %1: name refused").arg(step.index));
            break;
        case Kind::LoadGraph: {
            // A negative source means the image itself, otherwise an index into the sections; pos
            // and end count within the array chosen here.
            const QByteArray& source = step.source < 0 ? m_content.data : m_content.sections[size_t(step.source)];
            // A copy, because the loader gets a pointer it may advance while the step stays
            // unchanged.
            int pos = step.pos;
            if (!m_actions->loadModeGraph(step.index, reinterpret_cast<const uchar*>(source.constData()), &pos, step.end))
                return fail(QStringLiteral("mode %1: graph refused").arg(step.index));
            break;
        }
        }
    }
    return true;
}

// Works in two passes over the same blocks: the first only looks up groups, the second loads.
// Blocks for a mode that does not exist are passed over in both.
bool ConfigFile::applyParams()
{
    // Every item of a known mode must find its group before any value changes.
    for (const ConfigImageContent::ParamBlock& block : m_content.params) {
        // Extra data is left out of this pass because a missing group is no error for it.
        if (block.isExtra)
            continue;
        const std::shared_ptr<ModeContext> mode = m_actions->findMode(block.seq);
        if (!mode)
            continue;
        for (const ConfigImageContent::Item& item : block.items)
            if (!mode->registry()->findGroup(item.groupId))
                return fail(QStringLiteral("mode %1: no group %2").arg(block.seq).arg(ConfigBlockReader::hexText(item.groupId)));
    }
    for (const ConfigImageContent::ParamBlock& block : m_content.params) {
        const std::shared_ptr<ModeContext> mode = m_actions->findMode(block.seq);
        if (!mode)
            continue;
        if (block.isExtra) {
            ValueGroup* group = mode->registry()->findGroup(block.groupId);
            // With no such group the extra data is dropped silently; only a group that refuses its
            // bytes fails the load.
            if (group && !group->fromExtraBytes(block.extra))
                return fail(QStringLiteral("mode %1, group %2: extra data refused").arg(block.seq).arg(ConfigBlockReader::hexText(block.groupId)));
            continue;
        }
        for (const ConfigImageContent::Item& item : block.items) {
            ValueGroup* group = mode->registry()->findGroup(item.groupId);
            // Looked up again rather than remembered, so a group that went away while earlier
            // values were loaded gives an error, not a null access.
            if (!group)
                return fail(QStringLiteral("mode %1: no group %2").arg(block.seq).arg(ConfigBlockReader::hexText(item.groupId)));
            // A refusal here leaves the groups loaded before it with their new values.
            if (!group->fromBytes(item.image))
                return fail(QStringLiteral("mode %1, group %2: image of %3 bytes refused")
                                .arg(block.seq)
                                .arg(ConfigBlockReader::hexText(item.groupId))
                                .arg(item.image.size()));
            group->updateViews();
        }
    }
    return true;
}

// Cannot fail: records whose mode or group does not exist are skipped, and doubtful names are
// replaced.
void ConfigFile::restoreCases()
{
    for (const ConfigImageContent::CaseRecord& record : m_content.cases) {
        const std::shared_ptr<ModeContext> mode = m_actions->findMode(record.seq);
        ValueGroup* group = mode ? mode->registry()->findGroup(record.groupId) : nullptr;
        if (!group)
            continue;
        // Names missing, empty (what an over-long name became in older files) or repeated
        // within the group get names of their own, so that no case replaces another.
        QSet<QString> used;
        QHash<QString, int> nextSuffix; // per base name: the suffixes below it are taken
        for (size_t i = 0; i < record.images.size(); ++i) {
            QString name = int(i) < record.names.size() ? record.names.at(int(i)) : QString();
            // Numbered by position in the record, so a nameless first case becomes snap_0.
            if (name.isEmpty())
                name = QStringLiteral("snap_%1").arg(i);
            const QString base = name;
            if (used.contains(name)) {
                int& n = nextSuffix[base];
                // Tries suffixes from 2 upwards until one is free. Names A, A_2, A: the third
                // finds A_2 taken and becomes A_3. Because n refers into the hash, it is left at
                // 4, and the next A starts there instead of trying 2 and 3 again.
                for (n = std::max(n, 2); used.contains(name); ++n)
                    name = QStringLiteral("%1_%2").arg(base).arg(n);
            }
            used.insert(name);
            group->addCase(name, record.images[i]);
        }
    }
}
