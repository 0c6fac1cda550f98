/*
 * Checks which write commands the controller queues, byte for byte, and when a newer write takes
 * the place of a waiting one. Most tests open a channel with openAndHold, which leaves the open in
 * flight, so later writes pile up on the pending list where pendingPayloads can read them. The
 * burst test starts from an idle channel instead and completes commands by hand. The rest covers
 * the conditions for sending at all, and the resend and reset calls, which must send each group
 * they cover once and in order.
 */
#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"
#include "comm/CommMetaTypes.h"
#include "model/GlobalModel.h"
#include "support/CtrlTestModel.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"

#include <QtTest>

namespace {

constexpr int kMultiChannel = 0x0FFFEEEE;

// Spaces in the expected texts only set the words apart: "01100000 02" becomes the five bytes 01
// 10 00 00 02.
QByteArray hex(const QString& text)
{
    return QByteArray::fromHex(text.toLatin1().replace(' ', ""));
}

// Front of the list first, so a comparison checks the order as well as the bytes. A command
// already in flight is not on this list.
QStringList pendingPayloads(const GlobalModel& model)
{
    QStringList out;
    for (const CommandQueueEntry& e : model.pendingCommands())
        out << QString::fromLatin1(payloadOf(e.cmd).toHex());
    return out;
}

// Goes through bytes and back so that both sides of a comparison have the same form, lower case
// and without spaces.
QStringList hexList(const QStringList& spaced)
{
    QStringList out;
    for (const QString& s : spaced)
        out << QString::fromLatin1(hex(s).toHex());
    return out;
}

// Modes of one channel with groups of one 1-byte IntValue (value id 1), as the
// panels build them. Modes 0 and 2 share id 0 and differ in sequence number,
// as audio-toolkit modes do.
struct Modes
{
    Modes()
    {
        modes.push_back(std::make_shared<ModeContext>(0, 0x10, QStringLiteral("M0"), std::vector<int>{}));
        modes.push_back(std::make_shared<ModeContext>(1, 0x11, QStringLiteral("M1"), std::vector<int>{}));
        modes.push_back(std::make_shared<ModeContext>(0, 0x12, QStringLiteral("M2"), std::vector<int>{}));
        for (auto& mode : modes) {
            // Group ids go out as little-endian 32-bit words, so 0x1001 shows up in the expected
            // payloads as 01100000 and 0x1002 as 02100000.
            for (int id : {0x1001, 0x1002}) {
                ValueGroup* group = createValueGroup(mode->registry(), id);
                // The 1 given to appendTo is the width in bytes, which keeps a group image to one
                // byte. The id 1 is what a single-value write sends as its second word.
                createIntValue(mode->registry(), 0)->appendTo(group, 1)->setId(1);
            }
        }
    }
    // Valid for modes 0 to 2 and the two group ids made above. value() dereferences the group it
    // finds, and its cast holds because each group starts with an IntValue.
    ValueGroup* group(int mode, int id) const { return modes[size_t(mode)]->registry()->findGroup(id); }
    IntValue* value(int mode, int id) const { return static_cast<IntValue*>(group(mode, id)->values().front()); }

    // Shared pointers, so a test can put the same modes into the model's m_modes and still read
    // their values afterwards.
    std::vector<std::shared_ptr<ModeContext>> modes;
};

// Runs a script of writes on channel: "gM.GGGG=v" group write of group GGGG
// (hex) of mode M holding v; "sM.GGGG=v" single-value write of its value;
// "kM.GGGG#key=v" keyed write of the one byte v; "rGGGG@K=v" raw group data.
void runScript(CtrlTestModel& model, const Modes& modes, int channel, const QString& script)
{
    // Fields sit at fixed places: in "g0.1001=2" the mode is the digit at index 1, the group the
    // four hex digits from index 3, and the value the decimal number after the equals sign.
    for (const QString& op : script.split(' ', Qt::SkipEmptyParts)) {
        const QChar what = op.at(0);
        const int eq = op.indexOf('=');
        const int v = op.mid(eq + 1).toInt();
        if (what == 'r') {
            const int at = op.indexOf('@');
            // In "r1001@5=2" the @ is at 5 and the = at 7, so the group is the four hex digits
            // before the @ and the mode key is the decimal 5 between the two signs.
            const int groupId = op.mid(1, at - 1).toInt(nullptr, 16);
            model.sendRawGroupData(channel, groupId, op.mid(at + 1, eq - at - 1).toInt(), QByteArray(1, char(v)));
            continue;
        }
        const int mode = op.mid(1, 1).toInt();
        const int groupId = op.mid(3, 4).toInt(nullptr, 16);
        ValueGroup* group = modes.group(mode, groupId);
        if (what == 'k') {
            // The key may be longer than one character: in "k0.1001#-1=2" the = is at 10, so two
            // characters from index 8 give -1.
            const int key = op.mid(8, eq - 8).toInt();
            model.sendValueKeyed(channel, group, key, QByteArray(1, char(v)));
            continue;
        }
        // Set before sending, because these two writes take their bytes from the value. A keyed
        // write has left the loop body by now: it carries its own byte and does not change the
        // stored value.
        modes.value(mode, groupId)->setValue(v);
        if (what == 'g')
            model.sendValue(channel, group);
        else
            model.sendSingleValue(channel, modes.value(mode, groupId));
    }
}

} // namespace

class CtrlWritesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerCommMetaTypes(); }

    void groupWritePayload_data();
    void groupWritePayload();
    void singleValueWritePayload_data();
    void singleValueWritePayload();
    void keyedAndRawWritePayloads();
    void coalescing_data();
    void coalescing();
    void sameGroupOnAnotherFrameChannelIsKept();
    void burstWhileAWriteIsInFlightLeavesTwoWrites();
    void writesNeedAnOpenEnabledChannel();
    void openingAWindowEnablesItsPanelsChannels_data();
    void openingAWindowEnablesItsPanelsChannels();
    void sendHandlerReplacesTheGroupWrite();
    void resendSendsEveryGroupOfEveryModeInOrder();
    void resetAtDefaultsStillSendsOnce();
    void resetModeSendsItsGroupsOnceEach();
    void resetAllModesSendsEveryMode();
    void resetCurrentModeSendsOnlyThatMode();
    void resetValuesTouchesOnlyTheListedValues();
    void resetKeepsAChannelThatWasSwitchedOff();
};

void CtrlWritesTest::groupWritePayload_data()
{
    // A group payload is the group id, then the mode key, both as little-endian 32-bit words, then
    // the values in the order they were appended. Here 7 in two bytes gives 0700 and 1.5 as a
    // 32-bit float gives 0000c03f. The rows differ in the mode key alone.
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("payload");
    // Group 0x1001 of mode id 2, sequence number 0x3000: a 2-byte int 7 and a float 1.5.
    QTest::newRow("effects channel sends the mode id") << 6 << "01100000 02000000 0700 0000c03f";
    QTest::newRow("eq channel sends the mode id") << 5 << "01100000 02000000 0700 0000c03f";
    QTest::newRow("audio toolkit sends the sequence number") << 17 << "01100000 00300000 0700 0000c03f";
}

void CtrlWritesTest::groupWritePayload()
{
    QFETCH(int, channel);
    QFETCH(QString, payload);
    auto mode = std::make_shared<ModeContext>(2, 0x3000, QStringLiteral("M"), std::vector<int>{0x1001});
    ValueGroup* group = createValueGroup(mode->registry(), 0x1001);
    createIntValue(mode->registry(), 7)->appendTo(group, 2);
    createDoubleValue(mode->registry(), 1.5)->appendTo(group, 4);

    CtrlTestModel model;
    model.openAndHold(channel);
    model.sendValue(channel, group);
    const auto pending = model.pendingCommands();
    QCOMPARE(pending.size(), size_t(1));
    const auto& cmd = pending.front().cmd;
    QCOMPARE(cmd->type(), CCT_SendBuffer);
    QCOMPARE(cmd->channel(), channel);
    QCOMPARE(cmd->timeoutMs(), 1000);
    QCOMPARE(cmd->postDelayMs(), 100);
    // Two header words of four bytes, then two bytes for the int and four for the float.
    QCOMPARE(static_cast<SendBufferCommCmd&>(*cmd).size(), 8 + 6);
    QCOMPARE(payloadOf(cmd).toHex(), hex(payload).toHex());
}

void CtrlWritesTest::singleValueWritePayload_data()
{
    QTest::addColumn<bool>("isDouble");
    // One double column serves both kinds of value; the int rows are cast in the test. 300 is
    // 0x012c, sent low byte first as 2c010000, and -2 becomes feffffff in two's complement.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("payload");
    // Group 0x3000, value id 5.
    QTest::newRow("double 0.5 as float32") << true << 0.5 << "00300000 05000000 0000003f";
    QTest::newRow("double -2.25 as float32") << true << -2.25 << "00300000 05000000 000010c0";
    QTest::newRow("int as int32") << false << 300.0 << "00300000 05000000 2c010000";
    QTest::newRow("negative int as int32") << false << -2.0 << "00300000 05000000 feffffff";
}

void CtrlWritesTest::singleValueWritePayload()
{
    QFETCH(bool, isDouble);
    QFETCH(double, value);
    QFETCH(QString, payload);
    auto mode = std::make_shared<ModeContext>(1, 0x3001, QStringLiteral("M"), std::vector<int>{0x3000});
    ValueGroup* group = createValueGroup(mode->registry(), 0x3000);
    // The casts give both branches one type, which the conditional operator needs.
    Value* v = isDouble ? static_cast<Value*>(createDoubleValue(mode->registry(), value))
                        : static_cast<Value*>(createIntValue(mode->registry(), int(value)));
    // A 1-byte field still goes out as four bytes.
    v->appendTo(group, isDouble ? 8 : 1)->setId(5);

    CtrlTestModel model;
    model.openAndHold(8);
    model.sendSingleValue(8, v);
    const auto pending = model.pendingCommands();
    QCOMPARE(pending.size(), size_t(1));
    QCOMPARE(pending.front().cmd->channel(), 8);
    // The second word is the value id 5. Neither the mode id 1 nor the sequence number 0x3001
    // appears, so a single-value write does not name its mode.
    QCOMPARE(payloadOf(pending.front().cmd).toHex(), hex(payload).toHex());
}

void CtrlWritesTest::keyedAndRawWritePayloads()
{
    Modes modes;
    CtrlTestModel model;
    model.openAndHold(5);
    // The key 3 is not part of the payload. The header holds group 0x1002 and mode id 1, and the
    // three given bytes follow as they are, although the group's own image is one byte long.
    model.sendValueKeyed(5, modes.group(1, 0x1002), 3, QByteArray::fromHex("aabbcc"));
    // Raw data needs no ValueGroup: both ids go out as passed, so 0x3002 becomes 02300000.
    model.sendRawGroupData(5, 0x4001, 0x3002, QByteArray::fromHex("0102"));
    QCOMPARE(pendingPayloads(model), hexList({"02100000 01000000 aabbcc", "01400000 02300000 0102"}));

    CtrlTestModel atk;
    atk.openAndHold(17);
    // Keyed writes follow the same channel rule as group writes: on 17 the second word is mode 2's
    // sequence number 0x12, not its id 0.
    atk.sendValueKeyed(17, modes.group(2, 0x1001), -1, QByteArray::fromHex("ff"));
    QCOMPARE(pendingPayloads(atk), hexList({"01100000 12000000 ff"}));
}

// A newer write replaces a waiting one when kind, group, mode key and, for keyed writes, the key
// all agree. A difference in one of them appends an entry. The rows change one of these at a time.
void CtrlWritesTest::coalescing_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("pending");

    QTest::newRow("same group and mode: replaced by the newer image")
        << 6 << "g0.1001=1 g0.1001=2" << QStringList{"01100000 00000000 02"};
    // Another write in between prevents merging. The device must see the writes in the order they
    // were made, so the older image of A stays in front of B and the new one goes behind it.
    QTest::newRow("A then B then A: three entries")
        << 6 << "g0.1001=1 g0.1002=2 g0.1001=3"
        << QStringList{"01100000 00000000 01", "02100000 00000000 02", "01100000 00000000 03"};
    QTest::newRow("same group in another mode: appended")
        << 6 << "g0.1001=1 g1.1001=2" << QStringList{"01100000 00000000 01", "01100000 01000000 02"};
    QTest::newRow("single value replaces the same value")
        << 8 << "s0.1001=1 s0.1001=2" << QStringList{"01100000 01000000 02000000"};
    // A single value is a different kind of write from an image of its group, so neither stands in
    // for the other, in whichever order they come.
    QTest::newRow("single value keeps a group write")
        << 8 << "g0.1001=1 s0.1001=2" << QStringList{"01100000 00000000 01", "01100000 01000000 02000000"};
    QTest::newRow("group write keeps a single value")
        << 8 << "s0.1001=1 g0.1001=2" << QStringList{"01100000 01000000 01000000", "01100000 00000000 02"};
    QTest::newRow("keyed write replaces the same key")
        << 5 << "k0.1001#3=1 k0.1001#3=2" << QStringList{"01100000 00000000 02"};
    // Both payloads start with the same header, so the keys 3 and 4 cannot be told apart from the
    // bytes; the queue has to compare the key itself.
    QTest::newRow("keyed write of another key: appended")
        << 5 << "k0.1001#3=1 k0.1001#4=2" << QStringList{"01100000 00000000 01", "01100000 00000000 02"};
    // Key -1 is a key like the others, not a sign for the whole group. Taking it for a group write
    // would drop the waiting image.
    QTest::newRow("gain key -1 keeps a pending group write")
        << 5 << "g0.1001=1 k0.1001#-1=2" << QStringList{"01100000 00000000 01", "01100000 00000000 02"};
    QTest::newRow("group write keeps a pending keyed write")
        << 5 << "k0.1001#-1=1 g0.1001=2" << QStringList{"01100000 00000000 01", "01100000 00000000 02"};
    // Key 1 equals the value id 1 on purpose: equal numbers must not make two kinds of write
    // match.
    QTest::newRow("keyed write keeps a single value of the same id")
        << 5 << "s0.1001=1 k0.1001#1=2" << QStringList{"01100000 01000000 01000000", "01100000 00000000 02"};
    // Modes 0 and 2 both have id 0. Comparing ids would lose the write for mode 0; the sequence
    // numbers 0x10 and 0x12 keep them apart.
    QTest::newRow("audio toolkit: modes sharing an id are kept apart by sequence number")
        << 17 << "g0.1001=1 g2.1001=2" << QStringList{"01100000 10000000 01", "01100000 12000000 02"};
    QTest::newRow("audio toolkit: same mode replaced")
        << 17 << "g0.1001=1 g0.1001=2" << QStringList{"01100000 10000000 02"};
    QTest::newRow("raw data with the same two ids replaced")
        << 17 << "r1001@5=1 r1001@5=2" << QStringList{"01100000 05000000 02"};
    QTest::newRow("raw data with another mode key appended")
        << 17 << "r1001@5=1 r1001@6=2" << QStringList{"01100000 05000000 01", "01100000 06000000 02"};
}

void CtrlWritesTest::coalescing()
{
    QFETCH(int, channel);
    QFETCH(QString, script);
    QFETCH(QStringList, pending);
    Modes modes;
    CtrlTestModel model;
    // The open stays in flight, so every write waits on the list.
    model.openAndHold(channel);
    runScript(model, modes, channel, script);
    QCOMPARE(pendingPayloads(model), hexList(pending));
    // The one pushed command is the open, which shows that none of the scripted writes slipped
    // past the list.
    QCOMPARE(model.sink().pushed.size(), size_t(1));
}

void CtrlWritesTest::sameGroupOnAnotherFrameChannelIsKept()
{
    Modes modes;
    CtrlTestModel model;
    model.openAndHold(6);
    // Opening window 6 enables channel 5 too. The two payloads are identical, so the frame channel
    // has to count when the queue looks for a write to replace.
    model.sendValue(5, modes.group(0, 0x1001));
    model.sendValue(6, modes.group(0, 0x1001));
    const auto pending = model.pendingCommands();
    QCOMPARE(pending.size(), size_t(2));
    QCOMPARE(pending[0].cmd->channel(), 5);
    QCOMPARE(pending[1].cmd->channel(), 6);
}

void CtrlWritesTest::burstWhileAWriteIsInFlightLeavesTwoWrites()
{
    auto mode = std::make_shared<ModeContext>(0, 0x3000, QStringLiteral("M"), std::vector<int>{0x1001});
    ValueGroup* group = createValueGroup(mode->registry(), 0x1001);
    IntValue* value = createIntValue(mode->registry(), 0);
    value->appendTo(group, 4);
    CtrlTestModel model;
    // Each edit sends the whole group, which is what makes the loop below a burst of writes.
    group->addChangeHandler([&model](ValueGroup* g, Value*) { model.sendValue(6, g); });
    // Nothing may be in flight here, or the first edit would wait on the list and be overwritten
    // by the second.
    QVERIFY(model.openIdle(6));
    const size_t pushedBefore = model.sink().pushed.size();

    for (int i = 1; i <= 1001; ++i)
        value->setValue(i);
    // The first edit went out; the other thousand collapsed into one.
    QCOMPARE(model.sink().pushed.size(), pushedBefore + 1);
    QCOMPARE(payloadOf(model.lastPushed()).toHex(), hex("01100000 00000000 01000000").toHex());
    // Edits 2 to 1001 each replaced the one waiting write, so the last value is left: 1001 is
    // 0x3e9, or e9030000 low byte first.
    QCOMPARE(pendingPayloads(model), hexList({"01100000 00000000 e9030000"}));
    // Finishing the first write sends the waiting one. The second completion finds the list empty,
    // so nothing stays in flight.
    model.completeInFlight();
    QCOMPARE(payloadOf(model.lastPushed()).toHex(), hex("01100000 00000000 e9030000").toHex());
    model.completeInFlight();
    QCOMPARE(model.sink().pushed.size(), pushedBefore + 2);
    QCOMPARE(model.inFlight(), 0);
}

// Takes the two conditions apart: first a channel that is enabled but not open, then one that is
// open but switched off. Each of the four kinds of write is tried in both cases, and a refused
// write is dropped, not kept for later.
void CtrlWritesTest::writesNeedAnOpenEnabledChannel()
{
    Modes modes;
    ValueGroup* group = modes.group(0, 0x1001);
    CtrlTestModel closed;
    closed.setSendEnabled(6, true);
    closed.sendValue(6, group);
    closed.sendSingleValue(6, modes.value(0, 0x1001));
    closed.sendValueKeyed(6, group, 1, QByteArray(1, 'x'));
    closed.sendRawGroupData(6, 0x1001, 0, QByteArray(1, 'x'));
    QVERIFY(closed.sink().pushed.empty());
    QVERIFY(closed.pendingCommands().empty());

    CtrlTestModel model;
    model.openAndHold(6);
    // Comes after the open, because opening window 6 enables the channel by itself.
    model.setSendEnabled(6, false);
    model.sendValue(6, group);
    model.sendSingleValue(6, modes.value(0, 0x1001));
    model.sendValueKeyed(6, group, 1, QByteArray(1, 'x'));
    model.sendRawGroupData(6, 0x1001, 0, QByteArray(1, 'x'));
    // A channel never opened sends nothing either.
    model.sendValue(9, group);
    QVERIFY(model.pendingCommands().empty());
    // An edit made while sending was off is not remembered.
    model.setSendEnabled(6, true);
    QVERIFY(model.pendingCommands().empty());
}

void CtrlWritesTest::openingAWindowEnablesItsPanelsChannels_data()
{
    QTest::addColumn<int>("window");
    // The channel named in the write, which can differ from the one the window was opened with: a
    // window may hold panels that write on other channels.
    QTest::addColumn<int>("frameChannel");
    QTest::addColumn<bool>("sent");
    QTest::newRow("eq window, eq groups") << 5 << 5 << true;
    QTest::newRow("eq window, effect modules") << 5 << 6 << true;
    QTest::newRow("effects window, its own modules") << 6 << 6 << true;
    QTest::newRow("effects window, eq and drc groups") << 6 << 5 << true;
    QTest::newRow("aec window, call settings") << 8 << 8 << true;
    QTest::newRow("aec window, eq groups") << 8 << 5 << true;
    QTest::newRow("multi-channel form, eq chain") << kMultiChannel << 5 << true;
    QTest::newRow("audio toolkit window, its own channel") << 17 << 17 << true;
    // The rows expecting false show that channel 5 is enabled for particular windows and not by
    // every open.
    QTest::newRow("audio toolkit window, not channel 5") << 17 << 5 << false;
    QTest::newRow("record window, not channel 5") << 9 << 5 << false;
}

void CtrlWritesTest::openingAWindowEnablesItsPanelsChannels()
{
    QFETCH(int, window);
    QFETCH(int, frameChannel);
    QFETCH(bool, sent);
    Modes modes;
    CtrlTestModel model;
    model.openAndHold(window);
    model.sendValue(frameChannel, modes.group(0, 0x1001));
    QCOMPARE(model.pendingCommands().size(), size_t(sent ? 1 : 0));
}

void CtrlWritesTest::sendHandlerReplacesTheGroupWrite()
{
    Modes modes;
    ValueGroup* group = modes.group(0, 0x1001);
    CtrlTestModel model;
    model.openAndHold(5);
    QByteArray seen;
    int calls = 0;
    // With a handler set, sendValue calls it and queues no image of its own. The keyed write
    // inside does not lead back to the handler, so calls stays at 1 and 77 is the only payload
    // waiting.
    group->setSendHandler([&](ValueGroup* g) {
        ++calls;
        seen = g->bytes();
        model.sendValueKeyed(5, g, 7, QByteArray::fromHex("77"));
    });
    // Changed quietly: the handler must still see the rebuilt image.
    modes.value(0, 0x1001)->setNotifyMuted(true);
    modes.value(0, 0x1001)->setValue(9);
    model.sendValue(5, group);
    QCOMPARE(calls, 1);
    QCOMPARE(seen.toHex(), QByteArray("09"));
    QCOMPARE(pendingPayloads(model), hexList({"01100000 00000000 77"}));
}

void CtrlWritesTest::resendSendsEveryGroupOfEveryModeInOrder()
{
    Modes modes;
    CtrlTestModel model;
    model.openAndHold(6);
    // Resending walks this list in order and, within a mode, the groups as they were created. All
    // values are still 0 and go out all the same, since a resend does not depend on a change.
    model.m_modes[6] = {modes.modes[0], modes.modes[1]};
    model.resendChannelValues(6);
    QCOMPARE(pendingPayloads(model), hexList({"01100000 00000000 00", "02100000 00000000 00", "01100000 01000000 00",
                                              "02100000 01000000 00"}));
}

void CtrlWritesTest::resetAtDefaultsStillSendsOnce()
{
    Modes modes;
    CtrlTestModel model;
    model.openAndHold(6);
    // The value is already 0 and no change handler is installed, so the write can come only from
    // the reset itself. A reset that relied on change notifications would send nothing here.
    model.resetValueGroup(6, modes.group(0, 0x1002));
    QCOMPARE(pendingPayloads(model), hexList({"02100000 00000000 00"}));
}

void CtrlWritesTest::resetModeSendsItsGroupsOnceEach()
{
    Modes modes;
    CtrlTestModel model;
    // As the panels do: every change sends the group.
    for (const auto& mode : modes.modes) {
        for (const auto& group : mode->registry()->groups())
            group->addChangeHandler([&model](ValueGroup* g, Value*) { model.sendValue(6, g); });
    }
    // Done before the open: the handlers fire, but the closed model drops their writes, so the
    // list starts empty for the reset.
    for (int m = 0; m < 2; ++m) {
        modes.value(m, 0x1001)->setValue(5);
        modes.value(m, 0x1002)->setValue(6);
    }
    model.openAndHold(6);
    model.resetMode(6, modes.modes[1].get());
    // Sent once each after the reset, not once per value on the way; mode 0 untouched.
    QCOMPARE(pendingPayloads(model), hexList({"01100000 01000000 00", "02100000 01000000 00"}));
    QCOMPARE(modes.value(0, 0x1001)->value(), 5);
}

void CtrlWritesTest::resetAllModesSendsEveryMode()
{
    Modes modes;
    CtrlTestModel model;
    model.openAndHold(6);
    model.m_modes[6] = {modes.modes[0], modes.modes[1]};
    // No handler is attached, so this edit queues nothing. It gives the reset one value to bring
    // back to 0, while the groups already at their default are sent as well.
    modes.value(1, 0x1002)->setValue(4);
    model.resetAllModes(6);
    QCOMPARE(pendingPayloads(model), hexList({"01100000 00000000 00", "02100000 00000000 00", "01100000 01000000 00",
                                              "02100000 01000000 00"}));
    QCOMPARE(modes.value(1, 0x1002)->value(), 0);
}

void CtrlWritesTest::resetCurrentModeSendsOnlyThatMode()
{
    Modes modes;
    CtrlTestModel model;
    model.openAndHold(6);
    // Without modes or a current mode for the channel, the call does nothing.
    model.resetCurrentMode(6);
    QVERIFY(model.pendingCommands().empty());
    model.m_modes[6] = {modes.modes[0], modes.modes[1]};
    model.m_currentMode[6] = 1;
    model.resetCurrentMode(6);
    QCOMPARE(pendingPayloads(model), hexList({"01100000 01000000 00", "02100000 01000000 00"}));
}

void CtrlWritesTest::resetValuesTouchesOnlyTheListedValues()
{
    auto mode = std::make_shared<ModeContext>(0, 0x10, QStringLiteral("M"), std::vector<int>{0x1001});
    ValueGroup* group = createValueGroup(mode->registry(), 0x1001);
    // The number given at creation is the default a reset returns to: 1 for a and 2 for b.
    IntValue* a = createIntValue(mode->registry(), 1);
    IntValue* b = createIntValue(mode->registry(), 2);
    a->appendTo(group, 1);
    b->appendTo(group, 1);
    a->setValue(8);
    b->setValue(9);
    CtrlTestModel model;
    model.openAndHold(6);
    model.resetValues(6, group, {a});
    QCOMPARE(a->value(), 1);
    QCOMPARE(b->value(), 9);
    // The write still covers the whole group: a is back at 1 and b keeps its edited 9, hence 01
    // 09.
    QCOMPARE(pendingPayloads(model), hexList({"01100000 00000000 0109"}));
}

// A reset must leave the send switch as it found it. If it ended by simply enabling the channel, a
// channel that was switched off would start sending after the first reset.
void CtrlWritesTest::resetKeepsAChannelThatWasSwitchedOff()
{
    Modes modes;
    CtrlTestModel model;
    model.openAndHold(6);
    model.setSendEnabled(6, false);
    model.resetValueGroup(6, modes.group(0, 0x1001));
    QVERIFY(model.pendingCommands().empty());
    QVERIFY(!model.sendingAllowed(6));
}

QTEST_MAIN(CtrlWritesTest)
#include "tst_ctrl_writes.moc"
