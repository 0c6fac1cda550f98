#pragma once

#include "support/CtrlTestModel.h"
#include "values/IntValue.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <memory>
#include <vector>

// The controller with the channel-configuration fields open to the tests.
class ChipCfgTestModel : public CtrlTestModel
{
public:
    using GlobalModel::m_closed;
    using GlobalModel::m_constraints;
    using GlobalModel::m_fileContent;
    using GlobalModel::m_flashBackupFile;
    using GlobalModel::m_initialSyncPending;
    using GlobalModel::m_reverseTranslations;
    using GlobalModel::m_sdkIsZq32n;
    using GlobalModel::m_sdkIsZq33nV0711;
    using GlobalModel::m_sdkNames;
    using GlobalModel::m_versions;

    // The command in flight is answered; the next pending one goes out.
    void releaseSlot()
    {
        m_inFlight = 0;
        pumpCommandQueue();
    }
};

// Builds, for every group id of a mode, a group of two 2-byte integers (0, 0), so a
// model made from a file or a chip configuration has groups to load. Group 0x1002
// also has an extra codec that keeps what it was given. Removed when destroyed.
class TwoWordPanels
{
public:
    static constexpr int kExtraGroup = 0x1002;

    TwoWordPanels()
    {
        setEffectPanelBuilder([this](int, ValueRegistry* registry, const std::vector<int>& ids) {
            for (int id : ids) {
                ValueGroup* group = createValueGroup(registry, id);
                group->addValue(createIntValue(registry, 0), 2)->addValue(createIntValue(registry, 0), 2);
                if (id == kExtraGroup) {
                    group->setExtraCodec([this](ValueGroup*, QByteArray& out) { out = extra; },
                                         [this](ValueGroup*, const QByteArray& in) {
                                             extra = in;
                                             return true;
                                         });
                }
            }
        });
    }
    ~TwoWordPanels() { setEffectPanelBuilder(nullptr); }
    TwoWordPanels(const TwoWordPanels&) = delete;
    TwoWordPanels& operator=(const TwoWordPanels&) = delete;

    QByteArray extra;
};

// The words of every group of every mode, in order: what a load changed.
inline std::vector<int> groupWords(const std::vector<std::shared_ptr<ModeContext>>& modes)
{
    std::vector<int> words;
    for (const auto& mode : modes) {
        for (const auto& group : mode->registry()->groups()) {
            for (Value* v : group->values())
                words.push_back(static_cast<IntValue*>(v)->value());
        }
    }
    return words;
}

inline QJsonObject jsonObject(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Hex with spaces, as the tests write the bytes out.
inline QByteArray hexBytes(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

inline bool writeTestFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
