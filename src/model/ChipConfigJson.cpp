/*
 * Converts chip configurations between JSON and ChipConfig, and reads two related inputs: a binary
 * constraint list and a JSON table of text pairs. parse goes through the sections in turn, reads
 * their numbers with readInt and stops at the first violation with a translated message. build
 * writes the same keys that parse reads, without checking limits. parse and parseConstraints fill
 * a local result and hand it over at the end, so a failure leaves the caller's object as it was.
 */
#include "model/ChipConfigJson.h"

#include "platform/ByteReader.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <set>

namespace {

QString trModel(const char* text)
{
    return QCoreApplication::translate("GlobalModel", text);
}

// A number of the file as an int: absent (or not a number) reads as fallback; a
// number that is no integer within [min, max] refuses the file rather than being
// cut to something else.
bool readInt(const QJsonValue& v, int min, int max, int* out, int fallback = 0)
{
    if (!v.isDouble()) {
        *out = fallback;
        return true;
    }
    const double d = v.toDouble();
    // The range test comes first because casting a double too large for qint64 is undefined; its
    // negated form also refuses NaN. 3.0 passes, 3.5 does not.
    if (!(d >= min && d <= max) || d != double(qint64(d)))
        return false;
    *out = int(d);
    return true;
}

bool readInt(const QJsonObject& object, const char* key, int min, int max, int* out, int fallback = 0)
{
    // A missing key yields an undefined value, which is no number and so reads as the fallback.
    return readInt(object.value(QLatin1String(key)), min, max, out, fallback);
}

bool readConstraint(const QJsonObject& object, GroupConstraint* constraint)
{
    if (!readInt(object, "type", 0, ChipConfig::kMaxId, &constraint->type))
        return false;
    // A missing or non-array "args" gives an empty list, which is a valid constraint without
    // arguments.
    const QJsonArray args = object.value(QStringLiteral("args")).toArray();
    for (const QJsonValue& arg : args) {
        const QJsonArray pair = arg.toArray();
        int a = 0;
        int b = 0;
        // at() past the end yields an undefined value, so a short pair is filled with 0: [5] reads
        // as (5, 0). Elements after the second are ignored.
        if (!readInt(pair.at(0), 0, ChipConfig::kMaxId, &a) || !readInt(pair.at(1), 0, ChipConfig::kMaxId, &b))
            return false;
        constraint->args.emplace_back(a, b);
    }
    return true;
}

// Writes to error without a null check, so the caller must pass a real string. On failure the mode
// may be partly filled and has to be dropped.
bool readMode(const QJsonObject& object, ChipConfig::Mode* mode, QString* error)
{
    mode->name = object.value(QStringLiteral("name")).toString();
    // Ids count from 0, so the highest one is one less than the number of modes, 254.
    if (!readInt(object, "id", 0, ChipConfig::kMaxModes - 1, &mode->id)
        || !readInt(object, "seq", 0, ChipConfig::kMaxId, &mode->seq)) {
        *error = trModel("Invalid Mode Config");
        return false;
    }
    const QJsonArray groups = object.value(QStringLiteral("groups")).toArray();
    if (groups.size() > ChipConfig::kMaxGroupsPerMode) {
        *error = trModel("Mode %1 lists %2 groups, at most %3").arg(mode->name).arg(groups.size())
                     .arg(ChipConfig::kMaxGroupsPerMode);
        return false;
    }
    std::set<int> listed;
    for (const QJsonValue& id : groups) {
        int group = 0;
        if (!readInt(id, 0, ChipConfig::kMaxId, &group)) {
            *error = trModel("Invalid Mode Config");
            return false;
        }
        // A mode holds each group once; a repeated id would build its panel again.
        if (!listed.insert(group).second) {
            *error = trModel("Mode %1 lists group 0x%2 twice").arg(mode->name).arg(group, 4, 16, QLatin1Char('0'));
            return false;
        }
        mode->groups.push_back(group);
    }
    return true;
}

QJsonArray intArray(const std::vector<int>& values)
{
    QJsonArray array;
    for (int v : values)
        array.append(v);
    return array;
}

} // namespace

// error may be null, config may not. "eq_groups" is the one section that must be present as an
// array; missing "constraints" or "modes" read as empty lists.
bool ChipConfigJson::parse(const QJsonObject& data, ChipConfig* config, QString* error)
{
    ChipConfig result;
    result.versionText = data.value(QStringLiteral("version")).toString();
    result.version = EQVer::fromString(result.versionText);
    result.sdk = data.value(QStringLiteral("sdk")).toString();

    const QJsonValue eqGroups = data.value(QStringLiteral("eq_groups"));
    if (!eqGroups.isArray()) {
        if (error)
            *error = trModel("'eq_groups' Invalid");
        return false;
    }
    QString message;
    // Returns false itself, so that a caller can report and leave in one statement.
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QJsonArray eqArray = eqGroups.toArray();
    if (eqArray.size() > ChipConfig::kMaxEqGroups)
        return fail(trModel("%1 EQ groups, at most %2").arg(eqArray.size()).arg(ChipConfig::kMaxEqGroups));
    for (const QJsonValue& entry : eqArray) {
        const QJsonObject group = entry.toObject();
        int id = 0;
        int count = 0;
        // An entry that is no object reads as an empty one and gives id 0 with count 0, not an
        // error.
        if (!readInt(group, "id", 0, ChipConfig::kMaxId, &id) || !readInt(group, "count", 0, kMaxSegmentCount, &count))
            return fail(trModel("Invalid EQ Group Config"));
        result.eqGroups.emplace_back(id, count);
    }
    for (const QJsonValue& entry : data.value(QStringLiteral("constraints")).toArray()) {
        GroupConstraint constraint;
        if (!readConstraint(entry.toObject(), &constraint))
            return fail(trModel("Invalid Constraint Config"));
        result.constraints.push_back(std::move(constraint));
    }
    const QJsonArray modes = data.value(QStringLiteral("modes")).toArray();
    if (modes.size() > ChipConfig::kMaxModes)
        return fail(trModel("%1 modes, at most %2").arg(modes.size()).arg(ChipConfig::kMaxModes));
    for (const QJsonValue& entry : modes) {
        ChipConfig::Mode mode;
        // readMode gets the local message rather than error, since error may be null; fail then
        // copies it if there is somewhere to put it.
        if (!readMode(entry.toObject(), &mode, &message))
            return fail(message);
        result.modes.push_back(std::move(mode));
    }

    *config = std::move(result);
    return true;
}

// Lists keep the order they have in config, so parsing the result gives groups, modes and
// constraints in the same sequence.
QJsonObject ChipConfigJson::build(const ChipConfig& config)
{
    QJsonArray eqGroups;
    for (const auto& group : config.eqGroups) {
        QJsonObject entry;
        entry.insert(QStringLiteral("id"), group.first);
        entry.insert(QStringLiteral("count"), group.second);
        eqGroups.append(entry);
    }
    QJsonArray modes;
    for (const ChipConfig::Mode& mode : config.modes) {
        QJsonObject entry;
        entry.insert(QStringLiteral("id"), mode.id);
        entry.insert(QStringLiteral("seq"), mode.seq);
        entry.insert(QStringLiteral("name"), mode.name);
        entry.insert(QStringLiteral("groups"), intArray(mode.groups));
        modes.append(entry);
    }
    QJsonArray constraints;
    for (const GroupConstraint& constraint : config.constraints) {
        QJsonArray args;
        for (const auto& pair : constraint.args)
            args.append(QJsonArray{pair.first, pair.second});
        QJsonObject entry;
        entry.insert(QStringLiteral("type"), constraint.type);
        entry.insert(QStringLiteral("args"), args);
        constraints.append(entry);
    }
    QJsonObject data;
    // The text as given takes precedence because it may hold more than the parsed version; the
    // four numbers serve when there is none.
    data.insert(QStringLiteral("version"), config.versionText.isEmpty() ? config.version.toString()
                                                                        : config.versionText);
    data.insert(QStringLiteral("sdk"), config.sdk);
    data.insert(QStringLiteral("eq_groups"), eqGroups);
    data.insert(QStringLiteral("modes"), modes);
    data.insert(QStringLiteral("constraints"), constraints);
    return data;
}

// Each record is a 16-bit type, a 16-bit pair count n, then n pairs of 16-bit values. With n = 2
// that makes 4 bytes of header and 8 of pairs.
bool ChipConfigJson::parseConstraints(const QByteArray& content, std::vector<GroupConstraint>* constraints)
{
    std::vector<GroupConstraint> list;
    ByteReader r(content);
    // Empty content gives an empty list and true. One to three bytes left at the end cannot hold a
    // header; they are ignored.
    while (r.has(4)) {
        GroupConstraint constraint;
        constraint.type = r.u16();
        const int n = r.u16();
        // The whole argument block is checked before any of it is read, so a count larger than the
        // remaining data refuses the content.
        if (!r.has(4 * n))
            return false;
        for (int i = 0; i < n; ++i) {
            const int a = r.u16();
            const int b = r.u16();
            constraint.args.emplace_back(a, b);
        }
        list.push_back(std::move(constraint));
    }
    *constraints = std::move(list);
    return true;
}

// Content that is not valid JSON, or whose top level is no array, gives an empty table.
std::map<QString, QString> ChipConfigJson::parseReverseTranslations(const QByteArray& json)
{
    std::map<QString, QString> table;
    for (const QJsonValue& entry : QJsonDocument::fromJson(json).array()) {
        const QJsonArray pair = entry.toArray();
        // The first entry that is not a pair ends the reading; pairs before it stay in the table.
        if (!entry.isArray() || pair.size() != 2)
            break;
        // The first text is the key, and a repeated key takes the value of its last pair.
        table[pair.at(0).toString()] = pair.at(1).toString();
    }
    return table;
}
