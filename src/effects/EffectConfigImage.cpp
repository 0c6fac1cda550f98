/*
 * Serializes the groups of a list of modes into one byte image, with the layout picked by channel.
 * The echo-cancellation path joins the group bytes behind a length word, while the other path
 * drives one ConfigBlockWriter through the mode blocks, the names and the extra data. The helpers
 * on that second path report trouble to the writer instead of returning it, so the caller tests
 * ok() once at the end and copies the local image out after that.
 */
#include "effects/EffectConfigImage.h"

#include "comm/DeviceChannels.h"
#include "platform/ByteWriter.h"
#include "values/ConfigBlockReader.h"
#include "values/ConfigBlockWriter.h"
#include "values/EQVer.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"

#include <QByteArray>

namespace {

constexpr uint8_t kFormat = 2;

// Images of this version end after the mode blocks.
bool withoutNamesAndExtras(const EQVer& version)
{
    return version == EQVer{0, 7, 1, 0};
}

void buildAecImage(const std::vector<std::shared_ptr<ModeContext>>& modes, QByteArray* out)
{
    QByteArray image;
    ByteWriter w(&image);
    // Holds the place of the length until the size is known. The total patched in below counts
    // these four bytes too: groups of 20 and 12 bytes give 36.
    w.u32(0);
    for (const auto& mode : modes) {
        for (const auto& group : mode->registry()->groups())
            w.bytes(group->toBytes());
    }
    w.patchU32(0, uint32_t(image.size()));
    *out = image;
}

void modeBlock(ConfigBlockWriter& w, ModeContext& mode)
{
    const int seq = mode.seq();
    // A sequence number among the marker tags would read back as a marker.
    if (!ConfigTag::isModeSeq(seq)) {
        w.fail(QStringLiteral("mode %1: sequence number %2 is not a mode tag").arg(mode.name()).arg(seq));
        // The caller goes on with the next mode after this return; the failure noted in the writer
        // is what stops the image from being handed out.
        return;
    }
    const int length = w.beginBlock(uint16_t(seq));
    for (const auto& group : mode.registry()->groups())
        w.item(group->id(), group->toBytes());
    w.endBlock(length, [&] { return QStringLiteral("mode %1 (seq %2)").arg(mode.name()).arg(seq); });
}

void extraBlocks(ConfigBlockWriter& w, const std::vector<std::shared_ptr<ModeContext>>& modes)
{
    for (const auto& mode : modes) {
        for (const auto& group : mode->registry()->groups()) {
            if (!group->hasExtraCodec())
                continue;
            const QByteArray& extra = group->toExtraBytes();
            if (extra.isEmpty())
                continue;
            const int length = w.beginBlock(ConfigTag::ExtraData);
            // Every mode has its own registry, so a group id alone would not say whose data
            // follows; the sequence number does. modeBlock has run for all modes by now, so a
            // number that is no mode tag has already failed the writer.
            w.u16(uint16_t(mode->seq()));
            w.field16(group->id(), [&] { return QStringLiteral("extra data: group id"); });
            w.bytes(extra);
            w.endBlock(length, [&] {
                return QStringLiteral("extra data of group %1").arg(ConfigBlockReader::hexText(group->id()));
            });
        }
    }
}

} // namespace

bool buildEffectConfigImage(int channel, const EQVer& version, const std::vector<std::shared_ptr<ModeContext>>& modes,
                            QByteArray* out, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (modes.empty()) {
        // Tested before the channel, so echo cancellation without modes gives zero bytes and not a
        // lone length word of 4.
        out->clear();
        return true;
    }
    if (channel == DeviceChannel::kEchoCancellation) {
        buildAecImage(modes, out);
        return true;
    }

    QByteArray image;
    ConfigBlockWriter w(&image);
    w.u8(kFormat);
    w.bytes(EQVer::toBytes(version));
    for (const auto& mode : modes)
        modeBlock(w, *mode);
    if (!withoutNamesAndExtras(version)) {
        const int length = w.beginBlock(ConfigTag::ModeNames);
        for (const auto& mode : modes)
            w.name(mode->name());
        w.endBlock(length, [] { return QStringLiteral("mode names"); });
        extraBlocks(w, modes);
    }
    if (!w.ok()) {
        *error = w.errorString();
        return false;
    }
    *out = image;
    return true;
}
