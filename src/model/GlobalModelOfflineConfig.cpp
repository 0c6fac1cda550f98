// Offline firmware configuration files: choosing and reading a `.bin`, building a
// channel's model from it, and loading an image into the groups of a model.
#include "model/GlobalModel.h"

#include "comm/DeviceChannels.h"
#include "model/ChipConfig.h"
#include "model/OfflineConfigReader.h"
#include "platform/FileLimits.h"
#include "platform/Prompt.h"
#include "platform/RegularFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Larger than any configuration image the device can hold.
constexpr qint64 kMaxConfigFileBytes = FileLimits::kConfigImageBytes;

// The file dialogs of a channel's firmware configuration file.
struct ConfigDialogText
{
    const char* defaultName;
    const char* saveCaption;
    const char* openCaption; // null: the channel opens its files elsewhere
    const char* filter;
};

bool configDialogText(int channel, ConfigDialogText* text)
{
    switch (channel) {
    case DeviceChannel::kEqConfig:
        *text = {"eq_cfg_hw.bin", QT_TRANSLATE_NOOP("GlobalModel", "Save EQ Config File"),
                 QT_TRANSLATE_NOOP("GlobalModel", "Open EQ Config File"),
                 QT_TRANSLATE_NOOP("GlobalModel", "EQ Config File(*.bin)")};
        return true;
    case DeviceChannel::kEffects:
        *text = {"effects_cfg.bin", QT_TRANSLATE_NOOP("GlobalModel", "Save Audio Effect File"),
                 QT_TRANSLATE_NOOP("GlobalModel", "Open Audio Effect File"),
                 QT_TRANSLATE_NOOP("GlobalModel", "Audio Effect File(*.bin)")};
        return true;
    case DeviceChannel::kEchoCancellation:
        *text = {"aec_cfg.bin", QT_TRANSLATE_NOOP("GlobalModel", "Save AEC Config File"),
                 QT_TRANSLATE_NOOP("GlobalModel", "Open AEC Config File"),
                 QT_TRANSLATE_NOOP("GlobalModel", "AEC Config File (*.bin)")};
        return true;
    case DeviceChannel::kAudioToolkit:
        *text = {"eq_cfg_hw.bin", QT_TRANSLATE_NOOP("GlobalModel", "Save Audio Effect File"), nullptr,
                 QT_TRANSLATE_NOOP("GlobalModel", "Audio Effect File(*.bin)")};
        return true;
    default:
        return false;
    }
}

} // namespace

QString GlobalModel::getOpenConfigFileName(QWidget* parent, int channel)
{
    ConfigDialogText text;
    if (!configDialogText(channel, &text) || !text.openCaption)
        return QString();
    const QString name = Prompt::instance().openFileName(parent, tr(text.openCaption), m_lastDirectory, tr(text.filter));
    if (!name.isEmpty())
        m_lastDirectory = QFileInfo(name).absolutePath();
    return name;
}

QString GlobalModel::getSaveConfigFileName(QWidget* parent, int channel)
{
    ConfigDialogText text;
    if (!configDialogText(channel, &text))
        return QString();
    const QString proposed = QDir(m_lastDirectory).filePath(QString::fromLatin1(text.defaultName));
    const QString name = Prompt::instance().saveFileName(parent, tr(text.saveCaption), proposed, tr(text.filter));
    if (!name.isEmpty())
        m_lastDirectory = QFileInfo(name).absolutePath();
    return name;
}

QByteArray GlobalModel::openOfflineConfigFile(QWidget* parent, int channel)
{
    const QString name = getOpenConfigFileName(parent, channel);
    if (name.isEmpty())
        return QByteArray();
    return readOfflineConfigFile(parent, name, channel);
}

QByteArray GlobalModel::readOfflineConfigFile(QWidget* parent, const QString& name, int channel)
{
    QByteArray data;
    QString why;
    if (!RegularFile::read(name, kMaxConfigFileBytes, &data, &why)) {
        Prompt::instance().warning(parent, tr("Open File Failed"), tr("Error: %1:%2").arg(name, why));
        return QByteArray();
    }
    // The echo-cancellation channel's image has no blocks: an image of another channel
    // would fill its groups with that image's bytes.
    const bool accepted = channel == DeviceChannel::kEchoCancellation ? OfflineConfigReader::looksLikeAecImage(data)
                                                                      : OfflineConfigReader::looksLikeImage(data);
    if (!accepted) {
        Prompt::instance().warning(parent, tr("Wrong File"), tr("File Format Error"));
        return QByteArray();
    }
    return data;
}

bool GlobalModel::loadOfflineConfig(int channel, const QByteArray& data, QString* error)
{
    ChipConfig config;
    QString reason;
    // The whole image is walked before the current model is let go.
    if (!OfflineConfigReader::readModel(data, &config, &reason)) {
        qDebug() << "offline config refused:" << reason;
        if (error)
            *error = reason;
        return false;
    }
    config.sdk = tr("Offline");
    closeForOfflineModel(channel);
    installChannelConfig(channel, config);
    if (!applyConfigContent(channel, false, data))
        Prompt::instance().warning(nullptr, tr("invalid config file"), tr("failed to parse config file"));
    emit infoInitialQueryFinished(channel);
    emit infoInitialSyncFinished(channel);
    m_currentMode[channel] = 0;
    fireChangeMode(channel, 0);
    return true;
}

bool GlobalModel::applyConfigContent(int channel, bool fromDevice, const QByteArray& data)
{
    // Where the groups of a channel-8 image begin follows from the image itself.
    Q_UNUSED(fromDevice)
    // The size only: the image can carry the configuration password in clear.
    qDebug().noquote() << "config file content: " + QString::number(data.size()) + " bytes";
    if (m_modes[channel].empty())
        return false;
    bool ok = false;
    {
        // Loading the values must not send them one by one.
        SendSuppressor hold(this);
        QString error;
        ok = OfflineConfigReader::apply(m_modes[channel], channel, data, &error);
        if (!ok)
            qDebug() << "config content refused:" << error;
    }
    if (ok && (channel == DeviceChannel::kEqConfig || channel == DeviceChannel::kEffects))
        fireChangeMode(channel, m_currentMode[channel]);
    return ok;
}
