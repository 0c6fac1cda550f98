#pragma once

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>
#include <QtGlobal>

namespace devsim {

struct EqGroup
{
    quint16 id = 0;
    quint8 validPoints = 0;
};

struct Mode
{
    QByteArray name;        // UTF-8, sent with a terminating zero
    quint32 seq = 0;
    QVector<quint16> groupIds;
};

struct ValueWrite
{
    quint32 groupId = 0;
    quint32 modeKey = 0;    // mode id, or the mode's sequence number on channel 17
    QByteArray bytes;       // everything after the two words
};

struct MicInfo
{
    quint16 analogMask = 0x3;
    quint16 digitalMask = 0x1;
    quint8 channelCount = 2;
    quint8 reserved = 0;
    quint32 rateMask = 0x1FF;  // bit i: 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 Hz
    quint32 sampleRate = 16000;
    quint16 micGainMax = 30;
    quint16 micGain = 10;
    quint16 dacGainMax = 20;
    quint16 dacGain = 5;
    bool running = false;
    bool scanning = false;
    bool digitalSelected = false;
    quint32 selectedMic = 0;

    QByteArray record() const; // the 24-byte answer to the information query
};

// Everything one channel of the firmware knows. Plain data: tests read and edit it freely
// under SimulatedDevice::editState.
struct ChannelState
{
    QByteArray sdkName;            // up to 16 bytes, zero-padded on the wire
    quint8 version[4] = {0, 0, 0, 0};

    bool passwordRequired = false;
    QByteArray password;           // UTF-8 bytes the device accepts

    QVector<EqGroup> eqGroups;
    QVector<Mode> modes;
    quint32 currentMode = 0;
    QVector<quint32> modeChanges;  // every accepted mode change, in order

    QMap<QPair<quint32, quint32>, QByteArray> values; // (mode key, group id) -> last bytes
    QVector<ValueWrite> writeLog;

    QMap<qint32, QByteArray> files;            // file id -> content
    QMap<qint32, quint32> declaredFileSizes;    // set by a size write, bounds the content writes
    bool fileWriteSupported = true;
    bool missingFileAnswersEr = false;          // else a missing file has size 0
    qint64 failContentWriteAtOffset = -1;       // a content write at this offset gets "FAIL"

    quint32 recordCount = 0;
    QVector<quint32> packageLengths;
    QSet<int> recording;                         // record indices started and not stopped
    // Starts of each record index (record start, microphone test or scan start): a
    // stream's sequence numbers and positions begin at 0 again at each.
    QMap<int, quint32> streamStarts;

    MicInfo mic;

    bool sysInfoSupported = false;
    QByteArray sysInfo;
    bool touchConfigSupported = false;
    QByteArray touchConfig;                      // six bytes
    bool keyTouched = false;                     // a finger on the touch key: its readings drop

    QMap<QPair<int, int>, int> ioLevels;         // (port, bit) -> level
    QVector<QByteArray> ioLog;

    bool needsResend = false;
    bool inResync = false;
    int resyncStarts = 0;
    int resyncFinishes = 0;
    QVector<quint32> resendCounters;             // n of every resend query
    QVector<quint32> sysInfoCounters;            // n of every system-information query
};

struct FlashPlacement
{
    quint32 address = 0;
    quint32 size = 0;
    int aliasChannel = -1; // the channel whose file this flash region holds
    qint32 aliasFileId = 0;
};

struct FlashState
{
    QByteArray memory = QByteArray(64 * 1024, char(0xFF));
    quint32 eraseUnit = 0x1000;
    QMap<qint32, FlashPlacement> placements; // by file id (the flash chain runs on channel 18)
    int erases = 0;
    int writes = 0;
};

// The firmware's command handling: answers one unframed request.
class DeviceState
{
public:
    // The answer to one request; `data` is what goes back framed.
    QByteArray execute(quint32 channel, const QByteArray& payload);

    ChannelState& channel(int ch) { return m_channels[ch]; }
    ChannelState channelCopy(int ch) const { return m_channels.value(ch); }
    bool hasChannel(int ch) const { return m_channels.contains(ch); }
    QList<int> channels() const { return m_channels.keys(); }

    FlashState& flash() { return m_flash; }
    const FlashState& flash() const { return m_flash; }

    // Puts a file of `channel` into flash at `address` so that the flash chain can rewrite it.
    void placeFileInFlash(int channel, qint32 fileId, quint32 address);

    // Firmware restart: asks for all values again.
    void reboot();

    // A slow flash: the answers to file writes and flash reads, erases and writes leave
    // this much later (0: at once).
    void setSlowWrites(int delayMs) { m_slowWriteMs = delayMs; }
    int slowWriteDelayMs(const QByteArray& payload) const;

    static QByteArray ok() { return QByteArrayLiteral("OK"); }
    static QByteArray er() { return QByteArrayLiteral("ER"); }
    static QByteArray no() { return QByteArrayLiteral("NO"); }
    static QByteArray fail() { return QByteArrayLiteral("FAIL"); }

    // Command words and the lengths their payloads must have.
    struct Command
    {
        quint32 word;
        int baseLength;       // fixed part in bytes
        int lengthWordIndex;  // word whose value adds trailing bytes, or -1
        int trailingPad;      // bytes after those (the password's zero)
        QByteArray (DeviceState::*handler)(ChannelState&, const QByteArray&);
    };
    static const Command* findCommand(const QByteArray& payload);

private:
    QByteArray ioLevel(ChannelState& s, const QByteArray& p);
    QByteArray valueWrite(ChannelState& s, const QByteArray& p);

    QByteArray queryResend(ChannelState& s, const QByteArray& p);
    QByteArray queryVersion(ChannelState& s, const QByteArray& p);
    QByteArray passwordRequired(ChannelState& s, const QByteArray& p);
    QByteArray passwordValid(ChannelState& s, const QByteArray& p);
    QByteArray fileSize(ChannelState& s, const QByteArray& p);
    QByteArray fileContent(ChannelState& s, const QByteArray& p);
    QByteArray validPoints(ChannelState& s, const QByteArray& p);
    QByteArray changeMode(ChannelState& s, const QByteArray& p);
    QByteArray sysInfo(ChannelState& s, const QByteArray& p);
    QByteArray writeFileSize(ChannelState& s, const QByteArray& p);
    QByteArray writeFileContent(ChannelState& s, const QByteArray& p);
    QByteArray prepareWrite(ChannelState& s, const QByteArray& p);
    QByteArray eraseFlash(ChannelState& s, const QByteArray& p);
    QByteArray writeFlash(ChannelState& s, const QByteArray& p);
    QByteArray readFlash(ChannelState& s, const QByteArray& p);
    QByteArray resyncFinished(ChannelState& s, const QByteArray& p);
    QByteArray resyncStart(ChannelState& s, const QByteArray& p);
    QByteArray modeCount(ChannelState& s, const QByteArray& p);
    QByteArray modeName(ChannelState& s, const QByteArray& p);
    QByteArray modeGroupCount(ChannelState& s, const QByteArray& p);
    QByteArray modeGroupRange(ChannelState& s, const QByteArray& p);
    QByteArray eqGroupCount(ChannelState& s, const QByteArray& p);
    QByteArray eqGroupRange(ChannelState& s, const QByteArray& p);
    QByteArray modeSeq(ChannelState& s, const QByteArray& p);
    QByteArray recordCount(ChannelState& s, const QByteArray& p);
    QByteArray startRecord(ChannelState& s, const QByteArray& p);
    QByteArray stopRecord(ChannelState& s, const QByteArray& p);
    QByteArray packageLength(ChannelState& s, const QByteArray& p);
    QByteArray micInfo(ChannelState& s, const QByteArray& p);
    QByteArray micSetGain(ChannelState& s, const QByteArray& p);
    QByteArray micSetRate(ChannelState& s, const QByteArray& p);
    QByteArray micSelect(ChannelState& s, const QByteArray& p);
    QByteArray micSwitch(ChannelState& s, const QByteArray& p); // start, stop, scan on and off
    QByteArray touchConfig(ChannelState& s, const QByteArray& p);

    void mirrorFlashIntoFiles(quint32 address, quint32 length);

    QMap<int, ChannelState> m_channels;
    FlashState m_flash;
    int m_slowWriteMs = 0;
};

} // namespace devsim
