/*
 * Tests dumping a node graph to JSON and loading it back. buildChain fills a fixture tab with a
 * six-node graph; good loads are compared through shapeOf and a second dump, while refused loads
 * must return false and leave the shape, the scene items and the registry's group count as they
 * were. ScriptedPrompt stands in for the user: it answers dialogs in the order queued and records
 * what was asked, so tests that look at questions create it before calling loadGraph. The UI scale
 * outlives a single test, which is why cleanup() puts it back.
 */
#include "platform/ScriptedPrompt.h"
#include "platform/UiScale.h"
#include "support/GraphContextFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QSpinBox>
#include <QtTest>

using namespace graphfixture;

namespace {

// Source → EQ (5 sections) → CrossOver 3 bands → Mixer of 3 → Reverb → Sink, with a
// retitled node and group ids.
void buildChain(Tab& t)
{
    // The order of the add() calls fixes the indexes used in "conns": source 0, EQ 1, CrossOver 2,
    // Mixer 3, Reverb 4, Sink 5. Tests below rely on these numbers, so a node inserted here shifts
    // them.
    AtkNodeItem* source = t.add(1, 10, 20);
    AtkNodeItem* eq = t.add(4, 120, 20, 5);
    AtkNodeItem* cross = t.add(9, 240, -5);
    AtkNodeItem* mixer = t.add(37, 380, 20);
    AtkNodeItem* reverb = t.add(12, 500, 20);
    AtkNodeItem* sink = t.add(2, 640, 20);
    reverb->setTitle(QStringLiteral("room"));
    reverb->setGroupId(0x1a);
    mixer->setGroupId(0x2345);
    t.link(source, 0, eq, 0);
    t.link(eq, 0, cross, 0);
    // The CrossOver outputs are linked in the order 2, 0, 1 and go to inputs 0, 2, 1. A dump that
    // kept the linking order, or swapped input and output, would therefore not match the expected
    // arrays.
    t.link(cross, 2, mixer, 0);
    t.link(cross, 0, mixer, 2);
    t.link(cross, 1, mixer, 1);
    t.link(mixer, 0, reverb, 0);
    t.link(reverb, 0, sink, 0);
}

QJsonDocument parse(const char* text)
{
    // Text that does not parse gives a null document, not an error, so a typo in a test's JSON
    // shows up as a refused load.
    return QJsonDocument::fromJson(QByteArray(text));
}

} // namespace

class TestAtkGraphJson : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this after a failed test or data row too, so a scale of 1.5 cannot leak into the
    // next one.
    void cleanup() { setUiScale(1.0); }

    void roundTripKeepsTheGraph()
    {
        Tab a;
        buildChain(a);
        const QJsonObject dumped = a.context->dumpGraph();
        Tab b;
        b.add(1, 0, 0); // replaced by the load
        ScriptedPrompt prompt;
        QVERIFY(b.context->loadGraph(QJsonDocument(dumped)));
        // The EQ's section count travels in the dump, so loading has nothing to ask;
        // refusedCountHalfWayLeavesTheGraph shows the opposite case.
        QVERIFY(prompt.asks().isEmpty());
        QCOMPARE(shapeOf(b), shapeOf(a));
        QCOMPARE(b.sceneNodeItems(), 6);
        // The second dump also covers what the shape's node tuple (kind, x, y, title, group id)
        // leaves out, such as "extra".
        QCOMPARE(b.context->dumpGraph(), dumped);
        QCOMPARE(AudioToolkitGraphViewContext::segmentCount(b.item(1)), 5);
        // Connections in node order, then by output port.
        const QJsonArray conns = dumped.value("conns").toArray();
        QCOMPARE(conns.size(), 7);
        // An entry is [from node, output, to node, input]. Entries 0 and 1 are source to EQ and EQ
        // to CrossOver, so 2 to 4 are the CrossOver's links sorted by output, although output 2
        // was linked first.
        QCOMPARE(conns.at(2).toArray(), (QJsonArray{2, 0, 3, 2}));
        QCOMPARE(conns.at(3).toArray(), (QJsonArray{2, 1, 3, 1}));
        QCOMPARE(conns.at(4).toArray(), (QJsonArray{2, 2, 3, 0}));
        // A titled node is stored with its title, not the shown group suffix.
        QCOMPARE(dumped.value("nodes").toArray().at(4).toObject().value("title").toString(), QString("room"));
        QCOMPARE(dumped.value("nodes").toArray().at(4).toObject().value("gid").toInt(), 0x1a);
    }

    // The example document of the format: every node with all five keys.
    void sourceToSinkDocument()
    {
        Tab t;
        AtkNodeItem* source = t.add(1, 10, 20);
        AtkNodeItem* sink = t.add(2, 200, 20);
        t.link(source, 0, sink, 0);
        // Inside the raw string \n stays two characters; the JSON parser turns it into the line
        // break that the captions contain.
        const QJsonDocument expected = parse(R"({
            "conns": [ [0, 0, 1, 0] ],
            "nodes": [
                { "extra": [], "gid": 0, "pos": [10, 20],  "title": "Source\n16", "ty": 1 },
                { "extra": [], "gid": 0, "pos": [200, 20], "title": "Sink\n16",   "ty": 2 }
            ]})");
        QVERIFY(expected.isObject());
        QCOMPARE(t.context->dumpGraph(), expected.object());

        Tab u;
        QVERIFY(u.context->loadGraph(expected));
        QCOMPARE(shapeOf(u), shapeOf(t));
        QCOMPARE(u.item(1)->pos(), QPointF(200, 20));
    }

    void negativePositionStaysInTheJson()
    {
        Tab t;
        t.add(1, -5, 20);
        const QJsonArray pos = t.context->dumpGraph().value("nodes").toArray().at(0).toObject().value("pos").toArray();
        QCOMPARE(pos, (QJsonArray{-5, 20}));
    }

    void scaledLoadKeepsUnscaledPositions()
    {
        setUiScale(1.5);
        Tab t;
        QVERIFY(t.context->loadGraph(parse(R"({"nodes": [{"ty": 12, "pos": [101, 33]}], "conns": []})")));
        // 101 * 1.5 = 151.5 and 33 * 1.5 = 49.5. The half must survive: a position cut to 151
        // would give 151 / 1.5 = 100.67 and read back as 100.
        QCOMPARE(t.item(0)->pos(), QPointF(151.5, 49.5));
        QCOMPARE(t.item(0)->unscaledX(), 101);
        QCOMPARE(t.item(0)->unscaledY(), 33);
        QCOMPARE(t.item(0)->title(), t.item(0)->caption()); // no "title": the caption
    }

    void emptyDocumentEmptiesTheGraphAndScrollsAway()
    {
        Tab t;
        buildChain(t);
        // A viewport much smaller than the scene gives the scroll bars a range. Without one, value
        // and maximum would both be 0 and the comparisons below would prove nothing; the maximum()
        // > 0 check guards that.
        t.context->view()->resize(400, 300);
        QVERIFY(t.context->loadGraph(parse(R"({"nodes": [], "conns": []})")));
        QVERIFY(t.nodes().empty());
        QCOMPARE(t.sceneNodeItems(), 0);
        // Centred on 99999 + half the viewport: clamped at the scene's bottom-right.
        QScrollBar* h = t.context->view()->horizontalScrollBar();
        QScrollBar* v = t.context->view()->verticalScrollBar();
        QVERIFY(h->maximum() > 0);
        QCOMPARE(h->value(), h->maximum());
        QCOMPARE(v->value(), v->maximum());
    }

    void badDocumentsLeaveTheGraph_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString invalid("invalid config");
        const QString unknownTitle("found unknown nodes");
        const QString unknown("found unknown nodes in config file, you may need to upgrade current software");
        // Both kinds of refusal show one warning; isUnknown picks which title and text the row
        // expects. For an invalid document the two are the same string.
        auto row = [&](const char* name, const char* json, bool isUnknown) {
            QTest::newRow(name) << QByteArray(json) << (isUnknown ? unknownTitle : invalid)
                                << (isUnknown ? unknown : invalid);
        };
        row("not json", "this is not json", false);
        row("an array", "[1, 2]", false);
        row("no conns", R"({"nodes": []})", false);
        row("no nodes", R"({"conns": []})", false);
        // The first node is good and the second is not, so this row also catches a loader that
        // replaces the graph before it has read the whole document.
        row("pos of one", R"({"nodes": [{"ty": 1, "pos": [1, 2]}, {"ty": 2, "pos": [3]}], "conns": []})", false);
        row("pos of three", R"({"nodes": [{"ty": 1, "pos": [1, 2, 3]}], "conns": []})", false);
        row("pos not numbers", R"({"nodes": [{"ty": 1, "pos": ["a", "b"]}], "conns": []})", false);
        row("pos huge", R"({"nodes": [{"ty": 1, "pos": [1e300, 0]}], "conns": []})", false);
        row("node not an object", R"({"nodes": [7], "conns": []})", false);
        row("kind 0", R"({"nodes": [{"ty": 1, "pos": [0, 0]}, {"ty": 0, "pos": [0, 0]}], "conns": []})", true);
        row("kind 59", R"({"nodes": [{"ty": 59, "pos": [0, 0]}], "conns": []})", true);
        row("no kind", R"({"nodes": [{"pos": [0, 0]}], "conns": []})", true);
        // The two bad counts are reported differently: -1 counts as an unknown node, 256 as an
        // invalid document.
        row("negative count", R"({"nodes": [{"ty": 3, "pos": [0, 0], "extra": [-1]}], "conns": []})", true);
        row("count beyond a byte", R"({"nodes": [{"ty": 3, "pos": [0, 0], "extra": [256]}], "conns": []})", false);
        // The rows below replace %1 with the list's content. Node 0 has one output and no input,
        // node 1 takes the link, so [0, 0, 1, 0] would be the valid connection and each row
        // departs from it.
        const char* two = R"({"nodes": [{"ty": 1, "pos": [0, 0]}, {"ty": 2, "pos": [9, 0]}], "conns": [%1]})";
        auto conn = [&](const char* name, const char* conns) {
            QTest::newRow(name) << QString(two).arg(conns).toUtf8() << invalid << invalid;
        };
        conn("conn of three", "[0, 0, 1]");
        conn("conn of five", "[0, 0, 1, 0, 0]");
        conn("conn not numbers", R"(["0", 0, 1, 0])");
        conn("conn fraction", "[0, 0.5, 1, 0]");
        conn("conn not an array", "5");
        conn("conn to a missing node", "[0, 0, 2, 0]");
        conn("conn from a negative node", "[-1, 0, 1, 0]");
        conn("conn from a missing output", "[0, 1, 1, 0]");
        conn("conn to a missing input", "[0, 0, 1, 1]");
        conn("conn into an output", "[1, 0, 0, 0]");
        // The first entry is valid alone, so the refusal has to come from the second one finding
        // its ports occupied.
        conn("port taken twice", "[0, 0, 1, 0], [0, 0, 1, 0]");
        // One node more than a configuration file's graph block holds.
        QByteArray many(R"({"conns": [], "nodes": [)");
        // The first node goes in without a leading comma, the other 32767 with one, which keeps
        // the array valid JSON; the row must fail on the count alone.
        for (int i = 0; i < 32768; ++i)
            many += i ? R"(, {"ty": 1, "pos": [0, 0]})" : R"({"ty": 1, "pos": [0, 0]})";
        QTest::newRow("32768 nodes") << (many + "]}") << invalid << invalid;
        QTest::newRow("conn to an embedded editor")
            << QByteArray(R"({"nodes": [{"ty": 1, "pos": [0, 0]}, {"ty": 50, "pos": [9, 0]}], "conns": [[0, 0, 1, 0]]})")
            << invalid << invalid;
        QTest::newRow("conn from kind 57")
            << QByteArray(R"({"nodes": [{"ty": 57, "pos": [0, 0]}, {"ty": 2, "pos": [9, 0]}], "conns": [[0, 0, 1, 0]]})")
            << invalid << invalid;
    }
    void badDocumentsLeaveTheGraph()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Tab t;
        buildChain(t);
        const Shape before = shapeOf(t);
        // An equal shape could also come from a graph that was torn down and rebuilt, so the node
        // list is kept for comparison as well.
        const auto nodesBefore = t.nodes();
        const size_t groupsBefore = t.mode->registry()->groups().size();
        ScriptedPrompt prompt;
        QVERIFY(!t.context->loadGraph(QJsonDocument::fromJson(json)));
        QCOMPARE(prompt.asks().size(), 1);
        QCOMPARE(prompt.asks().front().kind, Prompt::Kind::Warning);
        QCOMPARE(prompt.asks().front().title, title);
        QCOMPARE(prompt.asks().front().text, text);
        QCOMPARE(shapeOf(t), before);
        QVERIFY(t.nodes() == nodesBefore);
        QCOMPARE(t.sceneNodeItems(), 6);
        // Nodes made before the failure must not leave value groups behind in the registry.
        QCOMPARE(t.mode->registry()->groups().size(), groupsBefore);
    }

    // The second EQ's count is asked and refused: the first one, already made, goes too.
    void refusedCountHalfWayLeavesTheGraph()
    {
        Tab t;
        buildChain(t);
        const Shape before = shapeOf(t);
        const size_t groupsBefore = t.mode->registry()->groups().size();
        ScriptedPrompt prompt;
        // Answers are used in order: the kind 3 node has no "extra" and gets 3 from this dialog,
        // then the kind 4 node with an empty "extra" is cancelled. With the final warning that
        // makes three asks.
        prompt.answerDialog([](QDialog* d) {
            d->findChild<QSpinBox*>("boxSegCount")->setValue(3);
            return int(QDialog::Accepted);
        });
        prompt.answerCancel();
        QVERIFY(!t.context->loadGraph(parse(R"({"nodes": [{"ty": 12, "pos": [0, 0]}, {"ty": 3, "pos": [0, 0]},
            {"ty": 4, "pos": [0, 0], "extra": []}], "conns": []})")));
        QCOMPARE(prompt.asks().size(), 3);
        QCOMPARE(prompt.asks().at(2).kind, Prompt::Kind::Warning);
        QCOMPARE(prompt.asks().at(2).title, QString("found unknown nodes"));
        QCOMPARE(shapeOf(t), before);
        QCOMPARE(t.sceneNodeItems(), 6);
        QCOMPARE(t.mode->registry()->groups().size(), groupsBefore);
    }

    void extraKeysAreIgnored()
    {
        Tab t;
        QVERIFY(t.context->loadGraph(parse(R"({"version": 2, "nodes": [{"ty": 19, "pos": [4, 5], "extra": [2],
            "colour": "red", "gid": 4660, "title": "dyn"}], "conns": []})")));
        // The tuple is kind, x, y, title, group id. 4660 is 0x1234, which is why the shown title
        // below ends in (0x1234) while the stored one stays "dyn".
        QCOMPARE(shapeOf(t).nodes, (QList<std::tuple<int, int, int, QString, int>>{{19, 4, 5, "dyn", 4660}}));
        QCOMPARE(AudioToolkitGraphViewContext::segmentCount(t.item(0)), 2);
        QCOMPARE(t.item(0)->titleItem()->toPlainText(), QString("dyn\n(0x1234)"));
    }
};

QTEST_MAIN(TestAtkGraphJson)
#include "tst_atk_graph_json.moc"
