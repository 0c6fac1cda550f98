#pragma once

// Shared by the snapshot and case tests: a group of two signed 16-bit values in a
// mode of a controller on a recording sink, with a snapshot selector that sends on
// the host's channel.
#include "support/EffectPanelFixture.h"
#include "values/IntValue.h"
#include "values/ValueGroup.h"
#include "values/ValueGroupSnapshot.h"

#include <memory>

namespace snaptest {

struct SnapRig
{
    // hostChannel: where the host editor sends (5 for the EQ configuration family, 17
    // for the audio toolkit); the fixture opens the window channel that covers it.
    explicit SnapRig(int hostChannel = 17)
        : channel(hostChannel)
        , fixture(hostChannel == 17 ? 17 : 6)
    {
        ValueRegistry* r = fixture.registry();
        group = createValueGroup(r, 0x1001);
        a = createIntValue(r, 0);
        b = createIntValue(r, 0);
        a->setSigned(true);
        b->setSigned(true);
        group->addValue(a, 2)->addValue(b, 2);
        group->addChangeHandler([this](ValueGroup*, Value*) { ++changeCalls; });
        a->addEditListener([this](Value*) { ++edits; });
        b->addEditListener([this](Value*) { ++edits; });
        snapshot = std::make_unique<ValueGroupSnapshot>(
            group, [this](ValueGroup* g) { fixture.model.sendValue(channel, g); });
    }

    void set(int x, int y)
    {
        a->setValue(x);
        b->setValue(y);
    }
    QString values() const { return QStringLiteral("%1,%2").arg(a->value()).arg(b->value()); }
    // The pending form of a write of this group's image on the host's channel.
    QString write(const char* image) const
    {
        return effecttest::groupWrite(channel, 0x1001, effecttest::hex(image), channel == 17 ? 0x31 : 2);
    }
    QStringList pending() const { return fixture.pending(); }

    int channel = 17;
    effecttest::PanelFixture fixture;
    ValueGroup* group = nullptr;
    IntValue* a = nullptr;
    IntValue* b = nullptr;
    int changeCalls = 0;
    int edits = 0;
    std::unique_ptr<ValueGroupSnapshot> snapshot;
};

} // namespace snaptest
