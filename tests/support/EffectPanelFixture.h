#pragma once

// Shared by the effect-panel tests: a controller on a recording sink installed for
// the panels, and a mode whose registry holds the panels a test builds.
#include "comm/CommCmd.h"
#include "model/EffectModel.h"
#include "support/CtrlTestModel.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"

#include <QByteArray>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace effecttest {

inline QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// Little-endian float32 and int32 runs, as block images hold them.
inline QByteArray floats(std::initializer_list<float> values)
{
    QByteArray out;
    for (float f : values) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i)
            out.append(char((bits >> (8 * i)) & 0xFF));
    }
    return out;
}

inline QByteArray words(std::initializer_list<int32_t> values)
{
    QByteArray out;
    for (int32_t v : values) {
        for (int i = 0; i < 4; ++i)
            out.append(char((uint32_t(v) >> (8 * i)) & 0xFF));
    }
    return out;
}

// The controller the panels talk to while the fixture lives; channel 6 (and with it
// 5) open, the open command held in flight so that writes stay on the pending list.
struct PanelFixture
{
    explicit PanelFixture(int channel = 6)
    {
        previous = setEffectModel(&model);
        model.openAndHold(channel);
    }
    ~PanelFixture()
    {
        panels.clear();
        setEffectModel(previous);
    }
    PanelFixture(const PanelFixture&) = delete;
    PanelFixture& operator=(const PanelFixture&) = delete;

    // A mode (id 2, seq 0x31) to build panels into.
    ModeContext& mode()
    {
        if (!m_mode)
            m_mode = std::make_shared<ModeContext>(2, 0x31, QStringLiteral("M"), std::vector<int>{});
        return *m_mode;
    }
    ValueRegistry* registry() { return mode().registry(); }
    // Keeps a built panel until the fixture ends (before the mode).
    QWidget* keep(QWidget* panel)
    {
        panels.emplace_back(panel);
        return panel;
    }

    // Channel and payload (hex) of every pending command, first to go first.
    QStringList pending() const
    {
        QStringList out;
        for (const CommandQueueEntry& e : model.pendingCommands())
            out << QStringLiteral("%1:%2").arg(e.cmd->channel()).arg(QString::fromLatin1(payloadOf(e.cmd).toHex()));
        return out;
    }

    CtrlTestModel model;
    GlobalModel* previous = nullptr;
    std::shared_ptr<ModeContext> m_mode;
    std::vector<std::unique_ptr<QWidget>> panels;
};

// "6:" + hex of group id, mode id 2 and image: the pending form of a group write.
inline QString groupWrite(int channel, int groupId, const QByteArray& image, int modeId = 2)
{
    QByteArray payload;
    for (int word : {groupId, modeId})
        for (int i = 0; i < 4; ++i)
            payload.append(char((word >> (8 * i)) & 0xFF));
    payload.append(image);
    return QStringLiteral("%1:%2").arg(channel).arg(QString::fromLatin1(payload.toHex()));
}

} // namespace effecttest
