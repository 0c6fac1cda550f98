/*
 * Tests how a JSON chip configuration is applied to one channel of the model and written back out.
 * The tests build fresh ChipCfgTestModel objects, mostly pass JSON to parseChipConfig, and read
 * back the channel's version, sdk name, EQ groups, constraints and modes, while QSignalSpy counts
 * the signals. The last argument of parseChipConfig selects whether the current context is closed
 * for the new data. Refused data must leave the channel, the connection and the signals untouched.
 * The export tests send the result of buildOfflineUiSettings through JSON text into a second
 * model, and the resource tests load the same kind of data from a path.
 */
#include "model/GlobalModel.h"
#include "support/ChipCfgTestModel.h"
#include "values/ModeContext.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

namespace {

// JSON has no hexadecimal numbers, so the ids are decimal here and hexadecimal in the checks: 8193
// is 0x2001, 8194 is 0x2002, 8449 is 0x2101, 12288 is 0x3000 and 12289 is 0x3001. Several tests
// share this text and count on its two EQ groups, two constraints and two modes, so an edit here
// also changes their expected values.
const char* const kTwoModes = R"({
    "version": "0.7.2.0", "sdk": "ZQ21N",
    "eq_groups": [{"id": 8193, "count": 10, "tips": "x"}, {"id": 8194, "count": 5}],
    "constraints": [{"type": 1, "args": [[0, 8449], [1, 8449]]}, {"type": 2, "args": [[0, 8449]]}],
    "modes": [{"id": 0, "seq": 12288, "name": "music", "groups": [8193, 8449]},
              {"id": 1, "seq": 12289, "name": "call", "groups": [8194, 8449]}]
})";

// Keeps the order in which the model holds the modes, so one vector comparison checks count, order
// and values together. A channel without modes gives an empty vector.
std::vector<int> modeSeqs(ChipCfgTestModel& m, int channel)
{
    std::vector<int> seqs;
    for (const auto& mode : m.modes(channel))
        seqs.push_back(mode->seq());
    return seqs;
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows of a test from the slot with the same
// name plus _data, so the two names of such a pair must change together.
class TestCtrlChipConfig : public QObject
{
    Q_OBJECT
private slots:
    void fillsTheChannelModelInOrder();
    void dataWithoutModesStillFinishesTheSync();
    void versionFlags_data();
    void versionFlags();
    void zq32nFlagIsNeverClearedByAConfiguration();
    void eqGroupWithoutCountHasNoSegments();
    void refusedDataLeavesTheModelAsItWas_data();
    void refusedDataLeavesTheModelAsItWas();
    void closeFirstClosesTheContextAndDropsPendingCommands();
    void secondConfigurationReplacesRatherThanDuplicates();
    void exportThenImportGivesTheSameModel();
    void exportKeepsAVariantVersionText();
    void exportOfAnEmptyChannelHasEmptyLists();
    void chipResourceBuildsTheZq33nModel();
    void unreadableResourceLeavesTheModel_data();
    void unreadableResourceLeavesTheModel();
};

void TestCtrlChipConfig::fillsTheChannelModelInOrder()
{
    ChipCfgTestModel m;
    QSignalSpy query(&m, &GlobalModel::infoInitialQueryFinished);
    QSignalSpy sync(&m, &GlobalModel::infoInitialSyncFinished);
    QString error;
    // No openAndHold comes first, so this also shows that a configuration can be applied without a
    // connection.
    QVERIFY(m.parseChipConfig(5, jsonObject(kTwoModes), &error, false));
    QVERIFY(error.isEmpty());
    QCOMPARE(m.versions()[5], (EQVer{0, 7, 2, 0}));
    QCOMPARE(m.sdkNames()[5], QStringLiteral("ZQ21N"));
    QCOMPARE(m.eqGroupIds(5), (std::vector<int>{0x2001, 0x2002}));
    QCOMPARE(m.m_eqGroupCount[5], 2);
    QCOMPARE(m.eqGroupSegmentCount(5, 0x2001), 10);
    QCOMPARE(m.eqGroupSegmentCount(5, 0x2002), 5);
    QCOMPARE(m.constraints(5).size(), size_t(2));
    QCOMPARE(m.constraints(5)[0].type, 1);
    QCOMPARE(m.constraints(5)[0].args, (std::vector<std::pair<int, int>>{{0, 0x2101}, {1, 0x2101}}));
    QCOMPARE(modeSeqs(m, 5), (std::vector<int>{0x3000, 0x3001}));
    QCOMPARE(m.modes(5)[1]->name(), QStringLiteral("call"));
    QCOMPARE(m.modes(5)[1]->id(), 1);
    // 0x2101 is not among the eq_groups of the input, yet the mode keeps it: the group list of a
    // mode is not filtered by the EQ list.
    QCOMPARE(m.modes(5)[1]->groupIds(), (std::vector<int>{0x2002, 0x2101}));
    QCOMPARE(m.currentMode(5), 0);
    QCOMPARE(query.count(), 1);
    QCOMPARE(sync.count(), 1);
    // The first argument of the signal is the channel, which ties the notice to the channel that
    // was configured.
    QCOMPARE(sync.at(0).at(0).toInt(), 5);
}

void TestCtrlChipConfig::dataWithoutModesStillFinishesTheSync()
{
    ChipCfgTestModel m;
    QSignalSpy sync(&m, &GlobalModel::infoInitialSyncFinished);
    QString error;
    // Version, sdk, constraints and modes are all absent. Only eq_groups is needed for the data to
    // be accepted, and the end of the sync must still be signalled or a listener would go on
    // waiting.
    QVERIFY(m.parseChipConfig(5, jsonObject(R"({"eq_groups": [{"id": 8193, "count": 4}]})"), &error, false));
    QCOMPARE(m.eqGroupIds(5), std::vector<int>{0x2001});
    QVERIFY(m.modes(5).empty());
    QCOMPARE(sync.count(), 1);
}

void TestCtrlChipConfig::versionFlags_data()
{
    QTest::addColumn<QString>("sdk");
    QTest::addColumn<QString>("version");
    QTest::addColumn<EQVer>("parsed");
    QTest::addColumn<bool>("zq33nV0711");
    QTest::addColumn<bool>("micEffect");
    QTest::newRow("zq33n-0.7.1.1") << "ZQ33N" << "0.7.1.1" << EQVer{0, 7, 1, 1} << true << false;
    QTest::newRow("three-parts-is-zero") << "ZQ33N" << "0.7.1" << EQVer{} << false << false;
    // The flag needs both the sdk name and the version: the right version under another sdk leaves
    // it off.
    QTest::newRow("other-sdk") << "ZQ32N" << "0.7.1.1" << EQVer{0, 7, 1, 1} << false << false;
    QTest::newRow("sdk-case-matters") << "zq33n" << "0.7.1.1" << EQVer{0, 7, 1, 1} << false << false;
    // The last part is not a number: 0.7.1.0, and the variant flag.
    QTest::newRow("mic-effect") << "ZQ33N" << "0.7.1.1_mic_effect" << EQVer{0, 7, 1, 0} << false << true;
    QTest::newRow("mic-effect-case-sensitive") << "ZQ33N" << "0.7.1.1_MIC_EFFECT" << EQVer{0, 7, 1, 0} << false
                                               << false;
}

void TestCtrlChipConfig::versionFlags()
{
    QFETCH(QString, sdk);
    QFETCH(QString, version);
    QFETCH(EQVer, parsed);
    QFETCH(bool, zq33nV0711);
    QFETCH(bool, micEffect);
    ChipCfgTestModel m;
    QJsonObject data;
    data.insert("sdk", sdk);
    data.insert("version", version);
    // An empty list is enough to be accepted, while a missing one is refused, so the row data must
    // carry this key even though no group matters here.
    data.insert("eq_groups", QJsonArray());
    QString error;
    QVERIFY(m.parseChipConfig(5, data, &error, false));
    QCOMPARE(m.versions()[5], parsed);
    QCOMPARE(m.sdkIsZq33nV0711(), zq33nV0711);
    QCOMPARE(m.micEffectVersion(), micEffect);
}

// The first configuration sets the flag and the second names another sdk on the same model. The
// flag stays set, so it tells that such an sdk was seen at some time, not that it is the current
// one.
void TestCtrlChipConfig::zq32nFlagIsNeverClearedByAConfiguration()
{
    ChipCfgTestModel m;
    QString error;
    QVERIFY(m.parseChipConfig(5, jsonObject(R"({"sdk": "ZQ32N", "eq_groups": []})"), &error, false));
    QVERIFY(m.sdkIsZq32n());
    QVERIFY(m.parseChipConfig(5, jsonObject(R"({"sdk": "ZQ21N", "eq_groups": []})"), &error, false));
    QVERIFY(m.sdkIsZq32n());
}

void TestCtrlChipConfig::eqGroupWithoutCountHasNoSegments()
{
    ChipCfgTestModel m;
    QString error;
    QVERIFY(m.parseChipConfig(5, jsonObject(R"({"eq_groups": [{"id": 8195}]})"), &error, false));
    QCOMPARE(m.eqGroupIds(5), std::vector<int>{0x2003});
    // Looks into the map before asking for the count, because a result of 0 alone would not tell a
    // stored zero from a group that has no entry.
    QCOMPARE(m.m_eqSegmentCounts[5].count(0x2003), size_t(1));
    QCOMPARE(m.eqGroupSegmentCount(5, 0x2003), 0);
}

void TestCtrlChipConfig::refusedDataLeavesTheModelAsItWas_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("message");
    // The modes in this row are well formed, so the missing eq_groups list alone causes the
    // refusal.
    QTest::newRow("no-eq-groups") << R"({"sdk": "X", "modes": [{"id": 0, "seq": 1, "name": "m", "groups": []}]})"
                                  << "'eq_groups' Invalid";
    QTest::newRow("eq-groups-not-array") << R"({"eq_groups": {"id": 1}})" << "'eq_groups' Invalid";
    // The first group is valid and the second is not. This proves that the whole list is checked
    // before any of it is stored; otherwise group 0x2001 would arrive with 3 segments.
    QTest::newRow("negative-id") << R"({"eq_groups": [{"id": 8193, "count": 3}, {"id": -1, "count": 3}]})"
                                 << "Invalid EQ Group Config";
    QTest::newRow("negative-count") << R"({"eq_groups": [{"id": 8193, "count": -2}]})" << "Invalid EQ Group Config";
    QTest::newRow("count-above-255") << R"({"eq_groups": [{"id": 8193, "count": 256}]})"
                                     << "Invalid EQ Group Config";
}

void TestCtrlChipConfig::refusedDataLeavesTheModelAsItWas()
{
    QFETCH(QString, json);
    QFETCH(QString, message);
    ChipCfgTestModel m;
    m.openAndHold(5);
    QString error;
    QVERIFY(m.parseChipConfig(5, jsonObject(kTwoModes), &error, false));
    const int token = m.commToken();
    // Keeps the address of the first mode. Equal values could also come from modes that were
    // rebuilt, but the same address shows that the list was not touched.
    const ModeContext* firstMode = m.modes(5)[0].get();
    QSignalSpy closed(&m, &GlobalModel::infoCurrentContextClosed);
    QSignalSpy sync(&m, &GlobalModel::infoInitialSyncFinished);

    // Passes true, so closing is asked for. The data must be checked before the context is closed,
    // since a refused configuration may not cost the user the open connection.
    QVERIFY(!m.parseChipConfig(5, jsonObject(json.toUtf8().constData()), &error, true));
    QCOMPARE(error, message);
    QCOMPARE(m.sdkNames()[5], QStringLiteral("ZQ21N"));
    QCOMPARE(m.eqGroupIds(5), (std::vector<int>{0x2001, 0x2002}));
    QCOMPARE(m.constraints(5).size(), size_t(2));
    QCOMPARE(m.modes(5).size(), size_t(2));
    QCOMPARE(m.modes(5)[0].get(), firstMode);
    QCOMPARE(m.commToken(), token);
    QVERIFY(!m.closed());
    QCOMPARE(closed.count(), 0);
    QCOMPARE(sync.count(), 0);
}

void TestCtrlChipConfig::closeFirstClosesTheContextAndDropsPendingCommands()
{
    ChipCfgTestModel m;
    m.openAndHold(5);
    // The open is still held in flight, so this query cannot go out and waits in the queue. That
    // gives the close something to drop.
    m.fireQueryVersion(5);
    QCOMPARE(m.pendingCommands().size(), size_t(1));
    const int token = m.commToken();
    QSignalSpy closed(&m, &GlobalModel::infoCurrentContextClosed);
    QString error;
    QVERIFY(m.parseChipConfig(5, jsonObject(kTwoModes), &error, true));
    QCOMPARE(closed.count(), 1);
    // The token moves on by one with the close, so commands made before it carry an older number
    // than the model's current one.
    QCOMPARE(m.commToken(), token + 1);
    QVERIFY(m.closed());
    QCOMPARE(m.inFlight(), 0);
    QVERIFY(m.pendingCommands().empty());
    // Offline: nothing is sent.
    const size_t pushed = m.sink().pushed.size();
    m.fireQueryVersion(5);
    QCOMPARE(m.sink().pushed.size(), pushed);
}

void TestCtrlChipConfig::secondConfigurationReplacesRatherThanDuplicates()
{
    ChipCfgTestModel m;
    QString error;
    // The first call closes and the second does not, so the second list meets a channel that is
    // already filled. If it were appended, there would be four groups, four constraints and four
    // modes.
    QVERIFY(m.parseChipConfig(5, jsonObject(kTwoModes), &error, true));
    // As the ZQ33N 0.7.1.1 answer of a first connection does: without closing.
    QVERIFY(m.parseChipConfig(5, jsonObject(kTwoModes), &error, false));
    QCOMPARE(m.eqGroupIds(5), (std::vector<int>{0x2001, 0x2002}));
    QCOMPARE(m.m_eqGroupCount[5], 2);
    QCOMPARE(m.constraints(5).size(), size_t(2));
    QCOMPARE(modeSeqs(m, 5), (std::vector<int>{0x3000, 0x3001}));
}

void TestCtrlChipConfig::exportThenImportGivesTheSameModel()
{
    ChipCfgTestModel a;
    QString error;
    // EQ ids deliberately out of numeric order: the model's order is kept.
    QVERIFY(a.parseChipConfig(5, jsonObject(R"({
        "version": "0.8.1.0", "sdk": "ZQ32N",
        "eq_groups": [{"id": 8210, "count": 6}, {"id": 8193, "count": 10}, {"id": 8212, "count": 16}],
        "constraints": [{"type": 3, "args": [[0, 8449]]}, {"type": 1, "args": [[0, 8449], [1, 8449]]},
                        {"type": 7, "args": []}],
        "modes": [{"id": 0, "seq": 12288, "name": "音乐EQ", "groups": [8193, 8449]},
                  {"id": 1, "seq": 40000, "name": "", "groups": [8210, 8212, 8449]}]
    })"), &error, false));
    // The input covers the edge cases of an export: a name outside ASCII, an empty name, a
    // constraint without arguments, and EQ ids 0x2012, 0x2001, 0x2014 that are not sorted.
    const QJsonObject exported = a.buildOfflineUiSettings(5);
    QVERIFY(!exported.contains("readme"));
    QVERIFY(!exported.value("eq_groups").toArray().at(0).toObject().contains("tips"));
    // Through the file form, as the main window writes and reads it.
    QJsonObject file;
    file.insert("ver", 1);
    file.insert("channel", 5);
    file.insert("data", exported);
    // Goes through real JSON text instead of handing over the object, so that text encoding and
    // number formatting are part of the round trip.
    const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(file).toJson()).object();

    ChipCfgTestModel b;
    QVERIFY(b.parseChipConfig(5, reread.value("data").toObject(), &error, true));
    QCOMPARE(b.versions()[5], (EQVer{0, 8, 1, 0}));
    QCOMPARE(b.sdkNames()[5], QStringLiteral("ZQ32N"));
    QCOMPARE(b.eqGroupIds(5), (std::vector<int>{0x2012, 0x2001, 0x2014}));
    // A std::map compares by key and says nothing about order, which is why the id list above is
    // checked separately.
    QCOMPARE(b.m_eqSegmentCounts[5], (std::map<int, int>{{0x2012, 6}, {0x2001, 10}, {0x2014, 16}}));
    QCOMPARE(b.constraints(5).size(), size_t(3));
    for (size_t i = 0; i < 3; ++i) {
        QCOMPARE(b.constraints(5)[i].type, a.constraints(5)[i].type);
        QCOMPARE(b.constraints(5)[i].args, a.constraints(5)[i].args);
    }
    QCOMPARE(b.modes(5).size(), size_t(2));
    for (size_t i = 0; i < 2; ++i) {
        QCOMPARE(b.modes(5)[i]->id(), a.modes(5)[i]->id());
        QCOMPARE(b.modes(5)[i]->seq(), a.modes(5)[i]->seq());
        QCOMPARE(b.modes(5)[i]->name(), a.modes(5)[i]->name());
        QCOMPARE(b.modes(5)[i]->groupIds(), a.modes(5)[i]->groupIds());
    }
    // Exporting the second model must give an equal object. This catches a field that is written
    // but not read back, even if no check above names it.
    QCOMPARE(b.buildOfflineUiSettings(5), exported);
}

void TestCtrlChipConfig::exportKeepsAVariantVersionText()
{
    ChipCfgTestModel m;
    QString error;
    QVERIFY(m.parseChipConfig(5, jsonObject(R"({"version": "0.7.1.1_mic_effect", "eq_groups": []})"), &error,
                              false));
    QCOMPARE(m.buildOfflineUiSettings(5).value("version").toString(), QStringLiteral("0.7.1.1_mic_effect"));
    // A device answering another version afterwards: the text no longer applies.
    m.m_versions[5] = EQVer{0, 7, 3, 0};
    QCOMPARE(m.buildOfflineUiSettings(5).value("version").toString(), QStringLiteral("0.7.3.0"));
}

void TestCtrlChipConfig::exportOfAnEmptyChannelHasEmptyLists()
{
    ChipCfgTestModel m;
    // Nothing was ever stored for channel 6. The export still has all its keys, with empty arrays
    // in place of missing ones, and a missing eq_groups would make the result unfit for import.
    const QJsonObject data = m.buildOfflineUiSettings(6);
    QCOMPARE(data.value("version").toString(), QStringLiteral("0.0.0.0"));
    QCOMPARE(data.value("sdk").toString(), QString());
    QVERIFY(data.value("eq_groups").isArray() && data.value("eq_groups").toArray().isEmpty());
    QVERIFY(data.value("modes").isArray() && data.value("modes").toArray().isEmpty());
    QVERIFY(data.value("constraints").isArray() && data.value("constraints").toArray().isEmpty());
}

void TestCtrlChipConfig::chipResourceBuildsTheZq33nModel()
{
    ChipCfgTestModel m;
    m.openAndHold(5);
    const int token = m.commToken();
    QSignalSpy sync(&m, &GlobalModel::infoInitialSyncFinished);
    QVERIFY(m.loadChipConfigResource(5, QStringLiteral(":/res/eqconfigs/xv6_0711.json")));
    QCOMPARE(m.sdkNames()[5], QStringLiteral("ZQ33N"));
    QCOMPARE(m.versions()[5], (EQVer{0, 7, 1, 1}));
    QVERIFY(m.sdkIsZq33nV0711());
    QVERIFY(!m.modes(5).empty());
    QCOMPARE(sync.count(), 1);
    // Applied without closing: the connection goes on.
    QVERIFY(!m.closed());
    QCOMPARE(m.commToken(), token);
}

void TestCtrlChipConfig::unreadableResourceLeavesTheModel_data()
{
    QTest::addColumn<QByteArray>("content");
    // A null array stands for a file that is not there; the test tells it apart with isNull and
    // writes nothing.
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not-json") << QByteArray("{\"data\": {\"eq_groups\": [");
    // Readable JSON with a data object, refused only because eq_groups is missing.
    QTest::newRow("data-without-eq-groups") << QByteArray("{\"data\": {\"sdk\": \"ZQ33N\"}}");
}

void TestCtrlChipConfig::unreadableResourceLeavesTheModel()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("chip.json");
    if (!content.isNull())
        QVERIFY(writeTestFile(path, content));
    ChipCfgTestModel m;
    QString error;
    // Fills the channel first, so that a failed load has something it could damage. The spy is
    // created afterwards and therefore counts only signals of the load.
    QVERIFY(m.parseChipConfig(5, jsonObject(kTwoModes), &error, false));
    QSignalSpy sync(&m, &GlobalModel::infoInitialSyncFinished);
    QVERIFY(!m.loadChipConfigResource(5, path));
    QCOMPARE(m.modes(5).size(), size_t(2));
    QCOMPARE(m.sdkNames()[5], QStringLiteral("ZQ21N"));
    QCOMPARE(sync.count(), 0);
}

QTEST_MAIN(TestCtrlChipConfig)
#include "tst_ctrl_chipconfig.moc"
