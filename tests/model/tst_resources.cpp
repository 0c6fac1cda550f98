/*
 * Checks the chip descriptions built into the program as resources, from the ini lists that name
 * them to the model that parses them. sdkList() turns a list into SDK, version and path, which
 * feed both the check of the list itself and one test row per description. A row first examines
 * the JSON by hand and then hands its data to a model. The reverse translation table is loaded
 * once in initTestCase(), which also registers the resources and so has to run before any of the
 * lists is read; Qt Test calls it ahead of the data slots.
 */
#include "model/GlobalModel.h"
#include "support/ChipCfgTestModel.h"
#include "values/ModeContext.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QtTest>

#include <set>

namespace {

// The group ids that have a panel, and the EQ curves among them.
const std::set<int> kPanelGroupIds = {0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007, 0x1008,
                                      0x1009, 0x100B, 0x2001, 0x2011, 0x2101, 0x2102, 0x2103, 0x2104,
                                      0x2002, 0x2012, 0x2003, 0x2013, 0x2014, 0x2015, 0x2021, 0x2201,
                                      0x2202, 0x2203, 0x2204, 0x2205, 0x2206, 0x2207, 0x3000};
// A subset of kPanelGroupIds. A mode that lists one of these also needs an entry for it in the
// eq_groups of the same description.
const std::set<int> kEqGroupIds = {0x1009, 0x2001, 0x2002, 0x2003, 0x2011, 0x2012, 0x2013, 0x2014, 0x2015, 0x2021};

// One version listed under an SDK. The two names come from the ini list and are later compared
// with those inside the file at path.
struct ListedDescription
{
    QString sdk;
    QString version;
    QString path;
};

// The SDK list as the main window walks it: sorted keys of "sdks", of each SDK's
// section, then "desc" of each version's section beside the list file.
std::vector<ListedDescription> sdkList(const QString& iniPath, QStringList* versionSections)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    std::vector<ListedDescription> out;
    const QString dir = QFileInfo(iniPath).path();
    ini.beginGroup("sdks");
    QStringList sdks;
    for (const QString& key : ini.allKeys())
        sdks << ini.value(key).toString();
    // Keys are looked up relative to the open group, so it must be closed before the section of an
    // SDK is opened.
    ini.endGroup();
    for (const QString& sdk : sdks) {
        ini.beginGroup(sdk);
        QStringList versions;
        for (const QString& key : ini.allKeys())
            versions << ini.value(key).toString();
        // Closed before the lookup of the description below, which would otherwise search for
        // sdk/version/desc instead of version/desc.
        ini.endGroup();
        for (const QString& version : versions) {
            // Repeats are kept on purpose: the caller compares the number of names with the number
            // of distinct ones.
            versionSections->append(version);
            out.push_back({sdk, version, dir + "/" + ini.value(version + "/desc").toString()});
        }
    }
    return out;
}

// Looks at UTF-16 units, which is enough because both halves of a surrogate pair lie above 0x7F
// too. An empty text gives false.
bool hasNonAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return true;
    }
    return false;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sdkListsNameEveryDescription_data();
    void sdkListsNameEveryDescription();
    void descriptionsAreStartable_data();
    void descriptionsAreStartable();
    void zq33nDescriptionCarriesItsVersion();
    void reverseTableParsesWhole();

private:
    // Maps a text as the descriptions write it to its ASCII name, for example 音乐EQ to MUSIC_EQ.
    // Filled once and only read afterwards.
    std::map<QString, QString> m_reverse;
};

void TestResources::initTestCase()
{
    // Qt needs this explicit call when resources are linked in from a static library; without it
    // the ":/res" paths may not exist.
    Q_INIT_RESOURCE(configs);
    ChipCfgTestModel m;
    m.loadReverseTranslations();
    m_reverse = m.m_reverseTranslations;
    // A failure in initTestCase() makes Qt Test skip the other tests, so none of them runs with an
    // empty table.
    QVERIFY(!m_reverse.empty());
}

void TestResources::sdkListsNameEveryDescription_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("sdkCount");
    // The number is that of distinct SDK names, so it changes when an SDK joins the list but not
    // when one gains a version.
    QTest::newRow("eq") << ":/res/eqconfigs/main.ini" << 10;
    QTest::newRow("effects") << ":/res/effconfigs/main.ini" << 2;
}

void TestResources::sdkListsNameEveryDescription()
{
    QFETCH(QString, ini);
    QFETCH(int, sdkCount);
    QVERIFY(QFile::exists(ini));
    QStringList sections;
    const std::vector<ListedDescription> list = sdkList(ini, &sections);
    std::set<QString> sdks;
    for (const ListedDescription& d : list) {
        sdks.insert(d.sdk);
        QVERIFY2(QFile::exists(d.path), qPrintable(d.path));
    }
    QCOMPARE(int(sdks.size()), sdkCount);
    // Version sections are shared by all SDKs of a list: a repeated name would give
    // two versions one description.
    QCOMPARE(int(std::set<QString>(sections.begin(), sections.end()).size()), sections.size());
}

void TestResources::descriptionsAreStartable_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("sdk");
    QTest::addColumn<QString>("version");
    // The number beside a list is the channel that its descriptions must declare: 5 for the EQ
    // list, 6 for the effects list.
    for (const auto& list : {std::make_pair(QStringLiteral(":/res/eqconfigs/main.ini"), 5),
                             std::make_pair(QStringLiteral(":/res/effconfigs/main.ini"), 6)}) {
        QStringList sections;
        for (const ListedDescription& d : sdkList(list.first, &sections))
            QTest::newRow(qPrintable(d.path)) << d.path << list.second << d.sdk << d.version;
    }
}

void TestResources::descriptionsAreStartable()
{
    QFETCH(QString, path);
    QFETCH(int, channel);
    QFETCH(QString, sdk);
    QFETCH(QString, version);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    QCOMPARE(parseError.error, QJsonParseError::NoError);
    const QJsonObject top = doc.object();
    QVERIFY(top.contains("ver"));
    // A missing channel reads as -1 and so matches neither list, where the usual default of 0
    // would look like a real number.
    QCOMPARE(top.value("channel").toInt(-1), channel);
    QVERIFY(top.value("data").isObject());
    const QJsonObject data = top.value("data").toObject();
    // The file must name the same SDK and version as the list entry that led to it, which catches
    // an entry pointing at the wrong description.
    QCOMPARE(data.value("sdk").toString(), sdk);
    QCOMPARE(data.value("version").toString(), version);
    QVERIFY(!data.value("readme").toString().isEmpty());

    std::set<int> eqEntries;
    for (const QJsonValue& g : data.value("eq_groups").toArray()) {
        const QJsonObject group = g.toObject();
        // A missing id reads as 0, which is not in the set, and a missing count reads as 0 and
        // fails the range of 1 to 32. Absent values therefore need no test of their own.
        const int id = group.value("id").toInt();
        QVERIFY2(kEqGroupIds.count(id), qPrintable(QString::number(id, 16)));
        QVERIFY(group.value("count").toInt() >= 1 && group.value("count").toInt() <= 32);
        const QString tips = group.value("tips").toString();
        // ASCII texts pass as they are; any other text must be a key of the reverse table.
        QVERIFY2(!hasNonAscii(tips) || m_reverse.count(tips), qPrintable(tips));
        eqEntries.insert(id);
    }
    std::set<int> seqs;
    for (const QJsonValue& entry : data.value("modes").toArray()) {
        const QJsonObject mode = entry.toObject();
        const QString name = mode.value("name").toString();
        QVERIFY2(!hasNonAscii(name) || m_reverse.count(name), qPrintable(name));
        const int seq = mode.value("seq").toInt(-1);
        // In the images that tst_loader_limits.cpp builds, a mode's number is its block tag and
        // 0xFFF6 to 0xFFF8 tag other blocks, so a mode has to stay below them. A missing seq reads
        // as -1 and fails.
        QVERIFY(seq >= 0 && seq < 0xFFF6);
        // The insertion reports false for a number already present, so two modes with one seq fail
        // here.
        QVERIFY(seqs.insert(seq).second);
        for (const QJsonValue& id : mode.value("groups").toArray()) {
            QVERIFY2(kPanelGroupIds.count(id.toInt()), qPrintable(QString::number(id.toInt(), 16)));
            if (kEqGroupIds.count(id.toInt()))
                QVERIFY2(eqEntries.count(id.toInt()), qPrintable(QString::number(id.toInt(), 16)));
        }
    }
    QVERIFY(!seqs.empty());

    ChipCfgTestModel m;
    QString error;
    QVERIFY2(m.parseChipConfig(channel, data, &error, true), qPrintable(error));
    // The numbers in seqs are distinct, so equal sizes mean that the model neither dropped nor
    // merged a mode.
    QCOMPARE(m.modes(channel).size(), seqs.size());
    // Mode ids are the mode indices: the mode change sends the index.
    for (size_t i = 0; i < m.modes(channel).size(); ++i)
        QCOMPARE(m.modes(channel)[i]->id(), int(i));
}

void TestResources::zq33nDescriptionCarriesItsVersion()
{
    QFile file(":/res/eqconfigs/xv6_0711.json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject data = QJsonDocument::fromJson(file.readAll()).object().value("data").toObject();
    QCOMPARE(data.value("sdk").toString(), QStringLiteral("ZQ33N"));
    QCOMPARE(data.value("version").toString(), QStringLiteral("0.7.1.1"));
}

// The table is a map, so the comparison of sizes fails not only when loading stops early but also
// when two pairs share a key.
void TestResources::reverseTableParsesWhole()
{
    QFile file(":/res/revtrans.json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray pairs = QJsonDocument::fromJson(file.readAll()).array();
    QVERIFY(!pairs.isEmpty());
    // Every element is a pair, so the walk reads them all.
    QCOMPARE(int(m_reverse.size()), pairs.size());
    QCOMPARE(m_reverse.at(QStringLiteral("音乐EQ")), QStringLiteral("MUSIC_EQ"));
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
