// Channel configuration from chip configurations and the device's description
// file, and the reverse translation table of the configurations' texts.
#include "model/GlobalModel.h"

#include "model/ChipConfig.h"
#include "model/ChipConfigJson.h"
#include "model/GroupValueLinker.h"
#include "platform/FileLimits.h"
#include "platform/RegularFile.h"
#include "values/ModeContext.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kReverseTranslationsPath = QStringLiteral(":/res/revtrans.json");

} // namespace

// The chip descriptions live in the core library, which nothing else references.
static void initConfigResources()
{
    // The initialiser of a function-local static runs once, so both loaders below can call this
    // before each read at no cost. Q_INIT_RESOURCE must not be used inside a namespace, so the
    // function has to stay outside the anonymous one.
    static const bool done = [] {
        Q_INIT_RESOURCE(configs);
        return true;
    }();
    Q_UNUSED(done)
}

// The replacing flag is up only while the signal is emitted, so slots called directly can tell a
// swap of models from a real close. m_closed is set last, so it is true on return whatever
// beginNewConnection() does to it.
void GlobalModel::closeForOfflineModel(int channel)
{
    resetChannel(channel);
    // Another configuration is installed right after: nothing of this one is kept.
    m_replacingModel = true;
    emit infoCurrentContextClosed();
    m_replacingModel = false;
    beginNewConnection();
    m_closed = true;
}

// The reset has to come first: group ids and modes are appended below, and a second configuration
// would otherwise add to the first.
void GlobalModel::installChannelConfig(int channel, const ChipConfig& config)
{
    resetChannel(channel);
    m_versions[channel] = config.version;
    m_versionTexts[channel] = config.versionText;
    m_sdkNames[channel] = config.sdk;
    m_eqGroupCount[channel] = int(config.eqGroups.size());
    for (const auto& group : config.eqGroups) {
        // The vector keeps the order of the groups and the map their sizes: a pair {3, 10} appends
        // id 3 and stores 10 segments under it. buildOfflineUiSettings() joins the two again.
        m_eqGroupIds[channel].push_back(group.first);
        m_eqSegmentCounts[channel][group.first] = group.second;
    }
    m_constraints[channel] = config.constraints;
    // A mode index of the previous model must not outlive it.
    m_currentMode[channel] = 0;
    for (const ChipConfig::Mode& mode : config.modes)
        m_modes[channel].push_back(createModeContext(channel, mode.id, mode.seq, mode.name, mode.groups));
}

// Parsing goes into a local configuration, so on failure the channel keeps its old state, nothing
// is closed and no signal is sent.
bool GlobalModel::parseChipConfig(int channel, const QJsonObject& data, QString* error, bool closeFirst)
{
    ChipConfig config;
    QString message;
    if (!ChipConfigJson::parse(data, &config, &message)) {
        if (error)
            *error = message;
        return false;
    }
    if (closeFirst)
        closeForOfflineModel(channel);
    // The variant is recognised by its text, because its numeric version alone does not carry the
    // suffix.
    m_micEffectVersion = config.versionText == QLatin1String("0.7.1.1_mic_effect");
    m_sdkIsZq33nV0711 = config.sdk == QLatin1String("ZQ33N") && config.version == EQVer{0, 7, 1, 1};
    if (config.sdk == QLatin1String("ZQ32N"))
        m_sdkIsZq32n = true;
    // The flags are set first: the panels the modes build read them.
    installChannelConfig(channel, config);
    // Linking needs the mode contexts, so it follows the installation, and listeners are told only
    // once the links exist.
    linkChannelGroupValues(m_constraints[channel], m_modes[channel]);
    emit infoInitialQueryFinished(channel);
    emit infoInitialSyncFinished(channel);
    // A slot of the two signals may have changed the mode index; the channel starts at mode 0
    // regardless.
    m_currentMode[channel] = 0;
    return true;
}

// An unreadable file, bad JSON and a root that is not an object all give false. A missing "data"
// becomes an empty object, which the parser judges. The channel is replaced without the close
// signal, and the parser's message is dropped.
bool GlobalModel::loadChipConfigResource(int channel, const QString& path)
{
    initConfigResources();
    QByteArray bytes;
    if (!RegularFile::read(path, FileLimits::kSettingsJsonBytes, &bytes, nullptr))
        return false;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    QString error;
    return parseChipConfig(channel, doc.object().value(QStringLiteral("data")).toObject(), &error, false);
}

QJsonObject GlobalModel::buildOfflineUiSettings(int channel)
{
    ChipConfig config;
    config.version = m_versions[channel];
    // A variant text ("0.7.1.1_mic_effect") is kept while it still names this version.
    const QString& text = m_versionTexts[channel];
    config.versionText = EQVer::fromString(text) == config.version && !text.isEmpty() ? text
                                                                                     : config.version.toString();
    config.sdk = m_sdkNames[channel];
    for (int id : m_eqGroupIds[channel])
        config.eqGroups.emplace_back(id, m_eqSegmentCounts[channel][id]);
    config.constraints = m_constraints[channel];
    for (const auto& mode : m_modes[channel]) {
        // Empty slots are skipped, so a mode's place in the output can differ from its index here.
        if (mode)
            config.modes.push_back({mode->id(), mode->seq(), mode->name(), mode->groupIds()});
    }
    return ChipConfigJson::build(config);
}

// A failed parse leaves the previous constraints in place. The groups are not linked here; that is
// a separate call once the modes are known.
bool GlobalModel::parseConstraintsFile(int channel, const QByteArray& content)
{
    std::vector<GroupConstraint> constraints;
    if (!ChipConfigJson::parseConstraints(content, &constraints))
        return false;
    m_constraints[channel] = std::move(constraints);
    return true;
}

// If the resource cannot be opened, the table stays as it was.
void GlobalModel::loadReverseTranslations()
{
    initConfigResources();
    QFile file(kReverseTranslationsPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_reverseTranslations = ChipConfigJson::parseReverseTranslations(file.readAll());
}

// A text without an entry comes back unchanged, so callers need not check first whether it was
// translated.
QString GlobalModel::reverseTranslate(const QString& text) const
{
    const auto it = m_reverseTranslations.find(text);
    return it == m_reverseTranslations.end() ? text : it->second;
}
