// What the loaders of chip configurations, offline firmware images and configuration
// images refuse beyond what the device holds, and the messages they give.
#include "model/ChipConfig.h"
#include "model/ChipConfigJson.h"
#include "model/OfflineConfigReader.h"
#include "values/ConfigFile.h"
#include "values/ConfigFileLoaderActions.h"
#include "values/ConfigImageParser.h"
#include "values/Crc16.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <QtTest>

namespace {

// The bytes come out little-endian on whatever host the test runs, so 0x4000 becomes 00 40. The
// cast keeps only the low 16 bits of the argument.
QByteArray u16(int v)
{
    char b[2];
    qToLittleEndian<quint16>(quint16(v), b);
    return QByteArray(b, 2);
}

// The length field counts the content alone, not the four bytes of tag and length before it. An
// empty content therefore still gives a 4-byte block, which the offsets in the expected messages
// rely on.
QByteArray block(int tag, const QByteArray& content)
{
    return u16(tag) + u16(content.size()) + content;
}

// An item of a mode block: CRC over id, length and image, then those.
QByteArray item(int groupId, const QByteArray& image)
{
    // An item with an empty image still has four covered bytes, two for the id and two for a
    // length of 0. With the checksum in front it takes 6 bytes.
    const QByteArray covered = u16(groupId) + u16(image.size()) + image;
    return u16(crc16(reinterpret_cast<const uint8_t*>(covered.constData()), covered.size())) + covered;
}

const QByteArray kHeader = QByteArray::fromHex("0200070200"); // format 2, version 0.7.2.0

// The mode number serves as the tag of its block. Items get the ids 0x4000, 0x4001 and so on,
// while repeatFirst gives all of them 0x4000. With itemsPerMode 0 the result is a row of bare
// 4-byte blocks, the shortest way to reach a high number of modes.
QByteArray modeBlocks(int modes, int itemsPerMode, bool repeatFirst = false)
{
    QByteArray out = kHeader;
    for (int m = 0; m < modes; ++m) {
        QByteArray items;
        for (int i = 0; i < itemsPerMode; ++i)
            items += item(repeatFirst ? 0x4000 : 0x4000 + i, QByteArray());
        out += block(m, items);
    }
    return out;
}

// Text that is not valid JSON gives an empty object here instead of an error, so a typo in a row
// reaches the parser as data without keys and shows up as an unexpected result there.
QJsonObject dataWith(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// The ids wrap after 254 while seq goes on: m = 255 gets id 0 and seq 255. A repeatedId of 0 or
// more fills the group list with that one id; the default of -1 numbers the groups from 0x4000, so
// they are distinct.
QJsonObject modesOf(int modes, int groupsPerMode, int repeatedId = -1)
{
    QJsonArray list;
    for (int m = 0; m < modes; ++m) {
        QJsonArray groups;
        for (int g = 0; g < groupsPerMode; ++g)
            groups.append(repeatedId >= 0 ? repeatedId : 0x4000 + g);
        list.append(QJsonObject{{"id", m % 255}, {"seq", m}, {"name", "m"}, {"groups", groups}});
    }
    return QJsonObject{{"eq_groups", QJsonArray()}, {"modes", list}};
}

// The ids differ and a count of 10 is accepted, so only the number of groups can make the parser
// refuse this data.
QJsonObject eqGroupsOf(int count)
{
    QJsonArray groups;
    for (int i = 0; i < count; ++i)
        groups.append(QJsonObject{{"id", 0x2000 + i}, {"count", 10}});
    return QJsonObject{{"eq_groups", groups}};
}

// A configuration image with one case record for mode 1, group 0x1001.
QByteArray caseImage(const QStringList& names, int images, bool twoEntries = false)
{
    // The block starts with the number of entries, followed by three 16-bit values for an entry,
    // the first two being mode and group. One entry makes 2 + 6 bytes, and the zero byte appended
    // below brings it to 9.
    QByteArray index = u16(twoEntries ? 2 : 1) + u16(1) + u16(0x1001) + u16(0);
    if (twoEntries)
        index += u16(1) + u16(0x1001) + u16(0);
    index += QByteArray(twoEntries ? 2 : 1, '\0'); // no case lists
    // The number of names and the length of a name take one byte each. The length is that of the
    // UTF-8 bytes, not of the characters, and an empty name is just a zero byte.
    QByteArray nameBlock(1, char(names.size()));
    for (const QString& n : names)
        nameBlock += char(n.toUtf8().size()) + n.toUtf8();
    QByteArray imageBlock = u16(images);
    // An image is its 16-bit length, here 1, and one byte holding the low eight bits of its index:
    // image 3 is 01 00 03.
    for (int i = 0; i < images; ++i)
        imageBlock += u16(1) + QByteArray(1, char(i));
    QByteArray out = kHeader + block(0xFFF7, index);
    // Without names the block is left out altogether rather than written with a count of 0. The
    // parser accepts such an image, as the 255 images in caseImageRefusals() show.
    if (!names.isEmpty())
        out += block(0xFFF6, nameBlock);
    return out + block(0xFFF8, imageBlock);
}

// Receives what ConfigFile loads. It knows one mode, sequence 1, holding group 0x1001, which is
// the pair that caseImage() writes; any other sequence finds a null mode. The remaining hooks do
// nothing or report success, so they cannot stop a read.
class OneMode : public ConfigFileLoaderActions
{
public:
    OneMode() : mode(std::make_shared<ModeContext>(1, QStringLiteral("m")))
    {
        createValueGroup(mode->registry(), 0x1001);
    }
    void addMode(int) override {}
    bool setModeName(unsigned, const QString&) override { return true; }
    bool loadModeGraph(unsigned, const uchar*, int*, int) override { return true; }
    std::shared_ptr<ModeContext> findMode(int seq) override { return seq == 1 ? mode : nullptr; }
    bool checkPassword(const QString&) override { return true; }
    std::shared_ptr<ModeContext> mode;
};

} // namespace

// Qt Test runs a test slot once for each row of the slot with the same name and _data at its end,
// so the two names must be changed together.
class TestLoaderLimits : public QObject
{
    Q_OBJECT
private slots:
    void chipConfigRefusals_data();
    void chipConfigRefusals();
    void chipConfigAtTheLimitsIsAccepted();
    void offlineImageRefusals_data();
    void offlineImageRefusals();
    void offlineImageAtTheLimitsIsAccepted();
    void caseImageRefusals_data();
    void caseImageRefusals();
    void repeatedCaseNamesGetNamesOfTheirOwn();
};

void TestLoaderLimits::chipConfigRefusals_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QString>("error");
    const QString eq = QStringLiteral("Invalid EQ Group Config");
    // The numbers are written as JSON doubles: 8e12 is whole but does not fit an int, so it has to
    // be refused before it is converted.
    QTest::newRow("id beyond int") << dataWith(R"({"eq_groups": [{"id": 8e12}]})") << eq;
    // 8193 is 0x2001, an id the parser takes in chipConfigAtTheLimitsIsAccepted(), so the count
    // alone is at fault in this row.
    QTest::newRow("count beyond int") << dataWith(R"({"eq_groups": [{"id": 8193, "count": 1e10}]})") << eq;
    QTest::newRow("count 256") << dataWith(R"({"eq_groups": [{"id": 8193, "count": 256}]})") << eq;
    QTest::newRow("id beyond 16 bits") << dataWith(R"({"eq_groups": [{"id": 65536}]})") << eq;
    QTest::newRow("fractional id") << dataWith(R"({"eq_groups": [{"id": 8193.5}]})") << eq;
    QTest::newRow("negative count") << dataWith(R"({"eq_groups": [{"id": 8193, "count": -1}]})") << eq;
    QTest::newRow("256 EQ groups") << eqGroupsOf(256) << QStringLiteral("256 EQ groups, at most 255");
    QTest::newRow("256 modes") << modesOf(256, 1) << QStringLiteral("256 modes, at most 255");
    QTest::newRow("256 groups in a mode") << modesOf(1, 256) << QStringLiteral("Mode m lists 256 groups, at most 255");
    // This list is both too long and full of repeats. Expecting the message about the length fixes
    // the order of the two checks: the count comes before the search for duplicates.
    QTest::newRow("1000 groups in a mode") << modesOf(1, 1000, 0x1001)
                                           << QStringLiteral("Mode m lists 1000 groups, at most 255");
    QTest::newRow("group listed twice") << modesOf(1, 2, 0x1001) << QStringLiteral("Mode m lists group 0x1001 twice");
    QTest::newRow("group id beyond int") << dataWith(R"({"eq_groups": [], "modes": [{"groups": [1e10]}]})")
                                         << QStringLiteral("Invalid Mode Config");
    QTest::newRow("seq beyond 16 bits") << dataWith(R"({"eq_groups": [], "modes": [{"seq": 70000}]})")
                                        << QStringLiteral("Invalid Mode Config");
    QTest::newRow("constraint argument beyond int")
        << dataWith(R"({"eq_groups": [], "constraints": [{"type": 1, "args": [[0, 1e10]]}]})")
        << QStringLiteral("Invalid Constraint Config");
}

void TestLoaderLimits::chipConfigRefusals()
{
    QFETCH(QJsonObject, data);
    QFETCH(QString, error);
    ChipConfig config;
    // The marker shows that a refused parse leaves the caller's object as it was; a parser that
    // filled it while still checking would lose this value.
    config.sdk = QStringLiteral("kept");
    QString message;
    QVERIFY(!ChipConfigJson::parse(data, &config, &message));
    QCOMPARE(message, error);
    QCOMPARE(config.sdk, QStringLiteral("kept"));
}

void TestLoaderLimits::chipConfigAtTheLimitsIsAccepted()
{
    // One object takes all three parses, so a list left over from an earlier one would show in the
    // sizes below.
    ChipConfig config;
    QString error;
    QVERIFY2(ChipConfigJson::parse(modesOf(255, 255), &config, &error), qPrintable(error));
    QCOMPARE(int(config.modes.size()), 255);
    QCOMPARE(int(config.modes.back().groups.size()), 255);
    QVERIFY2(ChipConfigJson::parse(eqGroupsOf(255), &config, &error), qPrintable(error));
    QCOMPARE(int(config.eqGroups.size()), 255);
    // Absent numbers still read as 0, numbers of another type too.
    QVERIFY(ChipConfigJson::parse(dataWith(R"({"eq_groups": [{"id": 8193}, {"id": "x", "count": 3}]})"), &config,
                                  &error));
    // Only these two pairs remain of the 255 groups parsed before, so a successful parse replaces
    // the list instead of adding to it.
    QCOMPARE(config.eqGroups, (std::vector<std::pair<int, int>>{{8193, 0}, {0, 3}}));
}

void TestLoaderLimits::offlineImageRefusals_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("error");
    // Blocks of 4 bytes after the 5 header bytes: the 256th mode starts at 5 + 255 * 4.
    QTest::newRow("256 empty modes") << modeBlocks(256, 0) << QStringLiteral("mode block at offset 1025: more than 255 modes");
    // The message equals that of the 256-mode row because reading stops at the first mode too
    // many, however many follow.
    QTest::newRow("16382 empty modes") << modeBlocks(16382, 0)
                                       << QStringLiteral("mode block at offset 1025: more than 255 modes");
    QTest::newRow("256 groups in a mode") << modeBlocks(1, 256)
                                          << QStringLiteral("mode block at offset 5: 256 groups, at most 255");
    // The first item starts at 5 + 4 = 9 and takes 6 bytes, so offset 15 is the second item: the
    // message points at the repeat, not at the first use.
    QTest::newRow("group listed twice") << modeBlocks(1, 2, true)
                                        << QStringLiteral("group 0x4000 at offset 15: listed twice in its mode");
}

void TestLoaderLimits::offlineImageRefusals()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, error);
    ChipConfig model;
    model.sdk = QStringLiteral("kept");
    QString message;
    QVERIFY(!OfflineConfigReader::readModel(image, &model, &message));
    QCOMPARE(message, error);
    QCOMPARE(model.sdk, QStringLiteral("kept"));
}

void TestLoaderLimits::offlineImageAtTheLimitsIsAccepted()
{
    ChipConfig model;
    QString error;
    QVERIFY2(OfflineConfigReader::readModel(modeBlocks(255, 0), &model, &error), qPrintable(error));
    QCOMPARE(int(model.modes.size()), 255);
    QVERIFY2(OfflineConfigReader::readModel(modeBlocks(1, 255), &model, &error), qPrintable(error));
    QCOMPARE(int(model.modes.front().groups.size()), 255);
}

void TestLoaderLimits::caseImageRefusals_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("error");
    // The index block at 5 takes 4 + 9 bytes, so the case images start at 18.
    QTest::newRow("256 case images") << caseImage({}, 256) << QStringLiteral("0xFFF8 block at offset 18: 256 case images, at most 255");
    QTest::newRow("32766 case images") << caseImage({}, 32766)
                                       << QStringLiteral("0xFFF8 block at offset 18: 32766 case images, at most 255");
    QTest::newRow("one group listed twice") << caseImage({}, 1, true)
                                            << QStringLiteral("0xFFF7 block at offset 5: mode 1, group 0x1001 listed twice");
}

void TestLoaderLimits::caseImageRefusals()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, error);
    ConfigImageContent content;
    QString message;
    QVERIFY(!ConfigImageParser::parse(image, &content, &message));
    QCOMPARE(message, error);
    // The accepted limit is tried right after a refusal and with the same objects, so a failed
    // parse must not spoil the next one.
    QVERIFY(ConfigImageParser::parse(caseImage({}, 255), &content, &message));
    QCOMPARE(int(content.cases.front().images.size()), 255);
}

void TestLoaderLimits::repeatedCaseNamesGetNamesOfTheirOwn()
{
    OneMode actions;
    // The file keeps working with the actions object during read(), so that object is declared
    // first and outlives it.
    ConfigFile file(&actions);
    const QStringList names{"a", "a", "a_2", "a", "", "snap_4"};
    QVERIFY2(file.read(caseImage(names, 6), true, false), qPrintable(file.errorString()));
    QStringList got;
    for (const auto& c : actions.mode->registry()->findGroup(0x1001)->cases())
        got << c.first;
    // The second "a" becomes a_2, so the given "a_2" finds its name taken and becomes a_2_2, and
    // the next "a" moves on to a_3. The empty name at index 4 becomes snap_4, which pushes the
    // given "snap_4" to snap_4_2. The order of the cases stays that of the image.
    QCOMPARE(got, (QStringList{"a", "a_2", "a_2_2", "a_3", "snap_4", "snap_4_2"}));
}

// The class with Q_OBJECT is defined in this .cpp file, so the moc output has to be included after
// it.
QTEST_MAIN(TestLoaderLimits)
#include "tst_loader_limits.moc"
