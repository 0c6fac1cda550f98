/*
 * Runs the reverse translation parser over small JSON texts and compares the maps it builds. A
 * second test looks names up on a model before and after its table is loaded; a name without an
 * entry comes back unchanged.
 */
#include "model/ChipConfigJson.h"
#include "model/GlobalModel.h"
#include "support/ChipCfgTestModel.h"

#include <QtTest>

using Table = std::map<QString, QString>;
// Lets the map travel through QVariant, which addColumn and QFETCH need for a type of one's own.
Q_DECLARE_METATYPE(Table)

class TestCtrlRevTrans : public QObject
{
    Q_OBJECT
private slots:
    void tableWalk_data();
    void tableWalk();
    void embeddedTableTranslatesTheModeNames();
};

void TestCtrlRevTrans::tableWalk_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Table>("expected");
    // The walk stops at the three-item element, so the valid pair d/e behind it is not reached.
    QTest::newRow("third-has-three-items")
        << QByteArray(R"([["音乐EQ", "MUSIC_EQ"], ["通话EQ", "CALL_EQ"], ["a", "b", "c"], ["d", "e"]])")
        << Table{{"音乐EQ", "MUSIC_EQ"}, {"通话EQ", "CALL_EQ"}};
    QTest::newRow("later-pair-replaces") << QByteArray(R"([["x", "one"], ["x", "two"]])") << Table{{"x", "two"}};
    QTest::newRow("non-array-element-ends") << QByteArray(R"([["x", "1"], "y", ["z", "2"]])") << Table{{"x", "1"}};
    QTest::newRow("one-item-ends") << QByteArray(R"([["x"], ["z", "2"]])") << Table{};
    QTest::newRow("not-an-array") << QByteArray(R"({"x": "1"})") << Table{};
    // The text fails to parse as a whole, so even the complete first pair is lost.
    QTest::newRow("malformed") << QByteArray(R"([["x", "1"],)") << Table{};
}

void TestCtrlRevTrans::tableWalk()
{
    QFETCH(QByteArray, json);
    QFETCH(Table, expected);
    QCOMPARE(ChipConfigJson::parseReverseTranslations(json), expected);
}

void TestCtrlRevTrans::embeddedTableTranslatesTheModeNames()
{
    ChipCfgTestModel m;
    QCOMPARE(m.reverseTranslate(QStringLiteral("音乐EQ")), QStringLiteral("音乐EQ"));
    m.loadReverseTranslations();
    QCOMPARE(m.reverseTranslate(QStringLiteral("音乐EQ")), QStringLiteral("MUSIC_EQ"));
    QCOMPARE(m.reverseTranslate(QStringLiteral("歌曲EQ段数")), QStringLiteral("Song EQ segments"));
    QCOMPARE(m.reverseTranslate(QStringLiteral("not in the table")), QStringLiteral("not in the table"));
}

QTEST_MAIN(TestCtrlRevTrans)
#include "tst_ctrl_revtrans.moc"
