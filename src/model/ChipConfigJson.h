#pragma once

#include "model/ChipConfig.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <vector>

// Reader and writer of the chip-configuration "data" object, the device's binary
// description file of group constraints, and the reverse translation table. Pure:
// nothing here touches a controller, so a refused input changes nothing.
class ChipConfigJson
{
public:
    // Most EQ segments a group may have; the EQ point arrays are sized by it.
    static constexpr int kMaxSegmentCount = 255;

    // The whole object checked and read; false with the message for the user.
    static bool parse(const QJsonObject& data, ChipConfig* config, QString* error);
    // The "data" object of a model: no "readme", no "tips".
    static QJsonObject build(const ChipConfig& config);

    // Records of a 16-bit type, a 16-bit count n and n pairs of 16-bit values. False
    // (and *constraints untouched) when a record's pairs run past the end; 1 to 3
    // trailing bytes are ignored.
    static bool parseConstraints(const QByteArray& content, std::vector<GroupConstraint>* constraints);

    // [Chinese, English] pairs of a JSON array, a later pair replacing an earlier one;
    // the first element that is not a two-item array ends the walk.
    static std::map<QString, QString> parseReverseTranslations(const QByteArray& json);
};
