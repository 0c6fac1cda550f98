#include "devsim/DeviceProfile.h"

#include "devsim/DeviceBytes.h"
#include "devsim/DeviceState.h"

namespace devsim {

namespace {

// Below the asynchronous link's reply wait of 1 s, so nothing times out.
constexpr int kSlowWriteMs = 600;

void setIdentity(ChannelState& s, const QByteArray& sdk, quint8 a, quint8 b, quint8 c, quint8 d)
{
    s.sdkName = sdk;
    s.version[0] = a;
    s.version[1] = b;
    s.version[2] = c;
    s.version[3] = d;
}

Mode mode(const QByteArray& name, quint32 seq, QVector<quint16> groups)
{
    Mode m;
    m.name = name;
    m.seq = seq;
    m.groupIds = std::move(groups);
    return m;
}

// The bytes of a literal, without the terminating zero: no length to keep in step.
template <int N>
QByteArray literal(const char (&bytes)[N])
{
    return QByteArray(bytes, N - 1);
}

// n CPUs, used and total RAM in bytes, then one load percentage per CPU.
QByteArray sysInfoRecord()
{
    return words({2, 1024 * 1024, 4096 * 1024, 37, 1});
}

void standard(DeviceState& st)
{
    ChannelState& eq = st.channel(5);
    setIdentity(eq, "SONARK-SIM", 1, 0, 0, 0);
    eq.eqGroups = {{0x2001, 10}, {0x2002, 10}, {0x2003, 8}};
    eq.modes = {mode("MUSIC_EQ", 0x3000, {0x2001, 0x2002}), mode("CALL_EQ", 0x3001, {0x2003})};
    eq.sysInfoSupported = true;
    eq.sysInfo = sysInfoRecord();

    ChannelState& eff = st.channel(6);
    setIdentity(eff, "SONARK-SIM", 1, 0, 0, 0);
    eff.eqGroups = {{0x1009, 10}};
    eff.modes = {mode("Music", 0x3000, {0x1001, 0x1002, 0x1009}), mode("Movie", 0x3001, {0x1001, 0x1003})};
    eff.sysInfoSupported = true;
    eff.sysInfo = sysInfoRecord();
    // The effects configuration file (id 2) of these modes and groups as the tool builds
    // it, in flash so that "Save Config To Device" can rewrite it.
    eff.files[2] = QByteArray::fromHex(
        "020100000000300201fd5401104000640000005000000046000000d00700003c000000b40000006400000064000000000000"
        "006400000046000000983a0000f40100000a00000050460000504600005f2d021004006400000018a20910ac00000000000a"
        "000000ff0300000000020019000000000000003333b3000100020035000000000000003333b3000200020071000000000000"
        "003333b30003000200f0000000000000003333b30004000200fd010000000000003333b300050002003a040000000000003333"
        "b30006000200fb080000000000003333b3000700020015130000000000003333b300080002008a280000000000003333b30009"
        "000200f0550000000000003333b30001305800fd5401104000640000005000000046000000d00700003c000000b40000006400"
        "000064000000000000006400000046000000983a0000f40100000a0000005046000050460000ffa103100c0000000000640000"
        "0064000000ffff0c00054d75736963054d6f766965");

    ChannelState& aec = st.channel(8);
    setIdentity(aec, "SONARK-SIM", 1, 0, 0, 0);
    aec.eqGroups = {{0x2003, 8}};
    aec.modes = {mode("AEC", 0x3000, {0x3000, 0x2003})};

    ChannelState& rec = st.channel(9);
    rec.recordCount = 2;
    rec.packageLengths = {516, 516};

    ChannelState& touch = st.channel(10);
    // 0.0.2.0 is the firmware that answers the analog-configuration query.
    setIdentity(touch, "SONARK-SIM", 0, 0, 2, 0);
    touch.touchConfigSupported = true;
    touch.touchConfig = QByteArray("\x03\x03\x03\x00\x07\x07", 6);
    // Two keys that report touch (10), release (11) and a single (0) or double click (4).
    touch.files[-1] = literal("\x01K1\x00\x03\x0a\x0b\x00K2\x00\x03\x0a\x0b\x04");
    // Record index 0 is the stream of raw touch readings.
    touch.recordCount = 1;

    st.channel(11);

    ChannelState& atk = st.channel(17);
    setIdentity(atk, "SONARK-SIM", 1, 0, 0, 0);
    atk.modes = {mode("Default", 0x1000, {}), mode("Voice", 0x1001, {})};
    // The audio-toolkit configuration file a device with the toolkit carries: version
    // 1.0.0.0, mode "Default" (0x1000) with Source -> Reverb (group 0x1001) -> Sink and an
    // empty "Voice" (0x1001). Placed in flash so that the tool can rewrite it.
    atk.files[3] = QByteArray::fromHex(
        "0201000000fdff130002001016001c0001101b006e0001011020000000104e005a9201104800000000001400000082000000"
        "640000007017000064000000f00000009600000000000000960000000a000000140000003c0000000000000010270000f401"
        "0000000000002003000001100000faff460000000045789cfbff9f8f81dd25352db134a784352c3f3339f5cf7f4d06660606"
        "462e06112029c09302a21918984e806826a010100229968cc49c1c863fff814c060059950e35");
    atk.sysInfoSupported = true;
    atk.sysInfo = sysInfoRecord();

    st.channel(18);
    st.placeFileInFlash(17, 3, 0x4000);
    st.placeFileInFlash(6, 2, 0x6000);

    ChannelState& var = st.channel(19);
    var.recordCount = 1;

    ChannelState& mic = st.channel(32);
    mic.recordCount = 1;
    mic.packageLengths = {516};
}

} // namespace

QStringList DeviceProfile::names()
{
    return {QStringLiteral("standard"), QStringLiteral("zq33n-0711"), QStringLiteral("zq32n"),
            QStringLiteral("many-groups"), QStringLiteral("resend"), QStringLiteral("zq51n"),
            QStringLiteral("slow")};
}

bool DeviceProfile::apply(const QString& name, DeviceState& state)
{
    if (!names().contains(name))
        return false;
    DeviceState st;
    standard(st);
    if (name == QLatin1String("zq33n-0711")) {
        setIdentity(st.channel(5), "ZQ33N", 0, 7, 1, 1);
    } else if (name == QLatin1String("zq32n")) {
        for (int ch : {5, 6, 8, 17})
            setIdentity(st.channel(ch), "ZQ32N", 0, 7, 2, 0);
    } else if (name == QLatin1String("many-groups")) {
        // More than 16 ids in both lists, so the tool has to page its range queries.
        ChannelState& eq = st.channel(5);
        eq.eqGroups.clear();
        QVector<quint16> ids;
        for (quint16 i = 0; i < 40; ++i) {
            eq.eqGroups.append({quint16(0x2001 + i), quint8(1 + i % 10)});
            ids.append(quint16(0x2001 + i));
        }
        eq.modes = {mode("MUSIC_EQ", 0x3000, ids), mode("CALL_EQ", 0x3001, ids.mid(0, 3))};
    } else if (name == QLatin1String("resend")) {
        st.reboot();
    } else if (name == QLatin1String("zq51n")) {
        // A touch chip without the random-touch run.
        setIdentity(st.channel(10), "ZQ51N", 0, 0, 2, 0);
    } else if (name == QLatin1String("slow")) {
        // Long enough per step that a write to the device can be cut by hand.
        st.setSlowWrites(kSlowWriteMs);
    }
    state = st;
    return true;
}

} // namespace devsim
