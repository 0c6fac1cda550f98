#include "model/ChipConfigJson.h"

#include "platform/ByteReader.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

QString trModel(const char* text)
{
    return QCoreApplication::translate("GlobalModel", text);
}

GroupConstraint readConstraint(const QJsonObject& object)
{
    GroupConstraint constraint;
    constraint.type = object.value(QStringLiteral("type")).toInt(0);
    const QJsonArray args = object.value(QStringLiteral("args")).toArray();
    for (const QJsonValue& arg : args) {
        const QJsonArray pair = arg.toArray();
        constraint.args.emplace_back(pair.at(0).toInt(0), pair.at(1).toInt(0));
    }
    return constraint;
}

ChipConfig::Mode readMode(const QJsonObject& object)
{
    ChipConfig::Mode mode;
    mode.id = object.value(QStringLiteral("id")).toInt();
    mode.seq = object.value(QStringLiteral("seq")).toInt();
    mode.name = object.value(QStringLiteral("name")).toString();
    const QJsonArray groups = object.value(QStringLiteral("groups")).toArray();
    for (const QJsonValue& id : groups)
        mode.groups.push_back(id.toInt());
    return mode;
}

QJsonArray intArray(const std::vector<int>& values)
{
    QJsonArray array;
    for (int v : values)
        array.append(v);
    return array;
}

} // namespace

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
    for (const QJsonValue& entry : eqGroups.toArray()) {
        const QJsonObject group = entry.toObject();
        const int id = group.value(QStringLiteral("id")).toInt(0);
        const int count = group.value(QStringLiteral("count")).toInt(0);
        if (id < 0 || count < 0 || count > kMaxSegmentCount) {
            if (error)
                *error = trModel("Invalid EQ Group Config");
            return false;
        }
        result.eqGroups.emplace_back(id, count);
    }
    for (const QJsonValue& entry : data.value(QStringLiteral("constraints")).toArray())
        result.constraints.push_back(readConstraint(entry.toObject()));
    for (const QJsonValue& entry : data.value(QStringLiteral("modes")).toArray())
        result.modes.push_back(readMode(entry.toObject()));

    *config = std::move(result);
    return true;
}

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
    data.insert(QStringLiteral("version"), config.versionText.isEmpty() ? config.version.toString()
                                                                        : config.versionText);
    data.insert(QStringLiteral("sdk"), config.sdk);
    data.insert(QStringLiteral("eq_groups"), eqGroups);
    data.insert(QStringLiteral("modes"), modes);
    data.insert(QStringLiteral("constraints"), constraints);
    return data;
}

bool ChipConfigJson::parseConstraints(const QByteArray& content, std::vector<GroupConstraint>* constraints)
{
    std::vector<GroupConstraint> list;
    ByteReader r(content);
    while (r.has(4)) {
        GroupConstraint constraint;
        constraint.type = r.u16();
        const int n = r.u16();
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

std::map<QString, QString> ChipConfigJson::parseReverseTranslations(const QByteArray& json)
{
    std::map<QString, QString> table;
    for (const QJsonValue& entry : QJsonDocument::fromJson(json).array()) {
        const QJsonArray pair = entry.toArray();
        if (!entry.isArray() || pair.size() != 2)
            break;
        table[pair.at(0).toString()] = pair.at(1).toString();
    }
    return table;
}
