/*
 * Tests how group constraints are read from their two sources, the binary description file and the
 * JSON chip configuration, and how they reach the group value linker. The file tests put
 * constraints into the model first and then call parseConstraintsFile, so that replacing them on
 * success and keeping them on failure can both be seen. The JSON test calls ChipConfigJson::parse
 * directly, without a model. The linker test installs a callback and applies a whole
 * configuration.
 */
#include "model/ChipConfigJson.h"
#include "model/GlobalModel.h"
#include "model/GroupValueLinker.h"
#include "support/ChipCfgTestModel.h"

#include <QtTest>

namespace {

using Pairs = std::vector<std::pair<int, int>>;

} // namespace

class TestCtrlConstraints : public QObject
{
    Q_OBJECT
private slots:
    void descriptionFileRecords_data();
    void descriptionFileRecords();
    void truncatedFileKeepsThePreviousConstraints_data();
    void truncatedFileKeepsThePreviousConstraints();
    void chipConfigurationReadsMissingArgumentsAsZero();
    void linkerSeesTheNewModesAndConstraints();
};

// A record is a 16-bit type, a 16-bit pair count and then that many pairs of 16-bit values, all
// low byte first. In 0200 0100 0000 0121 the type is 2, the count is 1 and the pair is (0,
// 0x2101). Up to three bytes left at the end cannot hold another four-byte header and are ignored.
void TestCtrlConstraints::descriptionFileRecords_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<std::vector<int>>("types");
    QTest::addColumn<std::vector<Pairs>>("args");
    // type 2, n 1, (0, 0x2101), then 2 trailing bytes
    QTest::newRow("one-record-two-trailing") << hexBytes("0200 0100 0000 0121 ffff") << std::vector<int>{2}
                                             << std::vector<Pairs>{{{0, 0x2101}}};
    QTest::newRow("three-trailing") << hexBytes("0300 0100 0100 0221 aabbcc") << std::vector<int>{3}
                                    << std::vector<Pairs>{{{1, 0x2102}}};
    QTest::newRow("two-records") << hexBytes("0100 0200 0000 0121 0100 0121  0200 0000")
                                 << std::vector<int>{1, 2} << std::vector<Pairs>{{{0, 0x2101}, {1, 0x2101}}, {}};
    // Values are read without a sign: ffff gives 65535 and 0080 gives 0x8000, where a signed read
    // would give negative numbers.
    QTest::newRow("unsigned-values") << hexBytes("0700 0100 ffff 0080") << std::vector<int>{7}
                                     << std::vector<Pairs>{{{0xFFFF, 0x8000}}};
    QTest::newRow("empty") << QByteArray() << std::vector<int>{} << std::vector<Pairs>{};
    QTest::newRow("three-bytes") << hexBytes("010001") << std::vector<int>{} << std::vector<Pairs>{};
}

void TestCtrlConstraints::descriptionFileRecords()
{
    QFETCH(QByteArray, file);
    QFETCH(std::vector<int>, types);
    QFETCH(std::vector<Pairs>, args);
    ChipCfgTestModel m;
    // An old entry that occurs in no row. Even the rows without records must remove it, because an
    // empty file is a success that clears the list.
    m.m_constraints[6] = {GroupConstraint{9, {{9, 9}}}};
    QVERIFY(m.parseConstraintsFile(6, file));
    QCOMPARE(m.constraints(6).size(), types.size());
    for (size_t i = 0; i < types.size(); ++i) {
        QCOMPARE(m.constraints(6)[i].type, types[i]);
        QCOMPARE(m.constraints(6)[i].args, args[i]);
    }
}

void TestCtrlConstraints::truncatedFileKeepsThePreviousConstraints_data()
{
    QTest::addColumn<QByteArray>("file");
    // The count asks for two pairs, which is 8 bytes, but only 6 follow.
    QTest::newRow("pairs-cut") << hexBytes("0200 0200 0000 0121 0100");
    // The first record is complete. It must not be stored either, since the file counts as a
    // whole.
    QTest::newRow("second-record-cut") << hexBytes("0200 0100 0000 0121 0300 0100 0000");
    // 65535 pairs would need 262140 bytes and 4 are there, so the count has to be checked against
    // the remaining length.
    QTest::newRow("huge-count") << hexBytes("0200 ffff 0000 0121");
}

void TestCtrlConstraints::truncatedFileKeepsThePreviousConstraints()
{
    QFETCH(QByteArray, file);
    ChipCfgTestModel m;
    m.m_constraints[5] = {GroupConstraint{1, {{0, 0x2101}, {1, 0x2101}}}};
    QVERIFY(!m.parseConstraintsFile(5, file));
    QCOMPARE(m.constraints(5).size(), size_t(1));
    QCOMPARE(m.constraints(5)[0].type, 1);
    QCOMPARE(m.constraints(5)[0].args, (Pairs{{0, 0x2101}, {1, 0x2101}}));
}

void TestCtrlConstraints::chipConfigurationReadsMissingArgumentsAsZero()
{
    ChipConfig config;
    QString error;
    QVERIFY(ChipConfigJson::parse(jsonObject(R"({"eq_groups": [], "constraints": [
        {"type": 2, "args": [[4], [], [1, 2]]}, {"args": [[3, 4]]}, {"type": 3}]})"),
                                  &config, &error));
    QCOMPARE(config.constraints.size(), size_t(3));
    QCOMPARE(config.constraints[0].type, 2);
    // Each missing number becomes 0 and the pair itself stays: [4] gives (4, 0) and [] gives (0,
    // 0). Dropping short pairs would shift the ones behind them.
    QCOMPARE(config.constraints[0].args, (Pairs{{4, 0}, {0, 0}, {1, 2}}));
    QCOMPARE(config.constraints[1].type, 0);
    QCOMPARE(config.constraints[1].args, (Pairs{{3, 4}}));
    QCOMPARE(config.constraints[2].args, Pairs{});
}

void TestCtrlConstraints::linkerSeesTheNewModesAndConstraints()
{
    size_t linkedModes = 0;
    std::vector<GroupConstraint> linked;
    int calls = 0;
    // The callback copies what it is given, so the checks can run after the configuration call has
    // returned.
    setGroupValueLinker([&](const std::vector<GroupConstraint>& c, const std::vector<std::shared_ptr<ModeContext>>& m) {
        ++calls;
        linked = c;
        linkedModes = m.size();
    });
    ChipCfgTestModel m;
    QString error;
    QVERIFY(m.parseChipConfig(5, jsonObject(R"({"eq_groups": [],
        "constraints": [{"type": 1, "args": [[0, 8449], [1, 8449]]}],
        "modes": [{"id": 0, "seq": 1, "name": "a", "groups": [8449]}, {"id": 1, "seq": 2, "name": "b", "groups": [8449]}]})"),
                              &error, false));
    // The linker is set through a free function and not per model, and the lambda refers to locals
    // of this test, so it is taken out once the configuration has been applied.
    setGroupValueLinker(nullptr);
    QCOMPARE(calls, 1);
    QCOMPARE(linkedModes, size_t(2));
    QCOMPARE(linked.size(), size_t(1));
    QCOMPARE(linked[0].args, (Pairs{{0, 0x2101}, {1, 0x2101}}));
}

QTEST_MAIN(TestCtrlConstraints)
#include "tst_ctrl_constraints.moc"
