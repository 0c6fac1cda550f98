#pragma once

// Hand-made offline firmware images for the benchmarks: the header of format 2, then
// one block per mode of (crc, id, length) group items.
#include "model/ChipConfig.h"
#include "model/ChipConfigJson.h"
#include "model/GlobalModel.h"
#include "values/Crc16.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <utility>
#include <vector>

inline void put16(QByteArray* out, int value)
{
    char b[2];
    qToLittleEndian<quint16>(quint16(value), b);
    out->append(b, 2);
}

inline void block(QByteArray* out, int tag, const QByteArray& content)
{
    put16(out, tag);
    put16(out, content.size());
    out->append(content);
}

inline const QByteArray kImageHeader = QByteArray::fromHex("0200070200"); // format 2, version 0.7.2.0

// An offline firmware image of count mode blocks, each with the given (group id, image) items.
inline QByteArray offlineImage(int count, const std::vector<std::pair<int, QByteArray>>& groups)
{
    QByteArray out = kImageHeader;
    for (int m = 0; m < count; ++m) {
        QByteArray items;
        for (const auto& [id, image] : groups) {
            QByteArray covered;
            put16(&covered, id);
            put16(&covered, image.size());
            covered.append(image);
            put16(&items, crc16(reinterpret_cast<const uint8_t*>(covered.constData()), covered.size()));
            items.append(covered);
        }
        block(&out, m, items);
    }
    return out;
}

// The tool's own images of the groups at their defaults, from a mode made with the
// installed panel builder.
inline std::vector<std::pair<int, QByteArray>> defaultImages(int channel, const std::vector<int>& groupIds)
{
    std::vector<std::pair<int, QByteArray>> images;
    const std::shared_ptr<ModeContext> mode = createModeContext(channel, 0, 0, QString(), groupIds);
    for (int id : groupIds) {
        ValueGroup* group = mode->registry()->findGroup(id);
        images.emplace_back(id, group ? group->toBytes() : QByteArray());
    }
    return images;
}

// The same with empty group images.
inline QByteArray offlineImage(int count, const std::vector<int>& groups)
{
    std::vector<std::pair<int, QByteArray>> items;
    for (int id : groups)
        items.emplace_back(id, QByteArray());
    return offlineImage(count, items);
}

// The configuration channel's modules: two EQ curves, two DRC forms, the gain-side
// modules and the voice changer.
inline const std::vector<int> kConfigGroups = {0x2001, 0x2002, 0x2101, 0x2102, 0x2201,
                                               0x2202, 0x2204, 0x2205, 0x2206, 0x2207};

// The tool's own images of the configuration groups, from a model of the channel whose
// EQ curves have eqPoints points (the count an image's EQ item carries). The model is
// the one the panels ask (the installed effect model); it is closed again.
inline std::vector<std::pair<int, QByteArray>> configImages(GlobalModel* model, int channel, int eqPoints)
{
    ChipConfig config;
    config.versionText = QStringLiteral("0.7.2.0");
    config.eqGroups = {{0x2001, eqPoints}, {0x2002, eqPoints}};
    ChipConfig::Mode mode;
    mode.name = QStringLiteral("m");
    mode.groups = kConfigGroups;
    config.modes.push_back(mode);
    std::vector<std::pair<int, QByteArray>> images;
    QString error;
    if (!model->parseChipConfig(channel, ChipConfigJson::build(config), &error, true) || model->modes(channel).empty())
        return images;
    for (int id : kConfigGroups) {
        ValueGroup* group = model->modes(channel).front()->registry()->findGroup(id);
        images.emplace_back(id, group ? group->toBytes() : QByteArray());
    }
    model->closeContext();
    return images;
}
