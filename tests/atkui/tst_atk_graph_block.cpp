/*
 * Writes graphs to their binary block and reads blocks back, comparing exact bytes in one
 * direction and the rebuilt graph in the other. A block holds the tag FC FF, a 16-bit length, the
 * nodes, the connections and then an optional run of titles; connections refer to nodes by their
 * position in the block. The round trips go from one Tab through blockOf and readBlock into a
 * second, empty Tab. Damaged blocks must leave the target as it was, and a graph too large for the
 * format must write nothing. The last part sends a block through a whole configuration file, with
 * TabActions as the receiving editor.
 */
#include "platform/ScriptedPrompt.h"
#include "platform/UiScale.h"
#include "support/GraphContextFixture.h"

#include "atk/AtkParamNodeKinds.h"
#include "values/ConfigFile.h"
#include "values/ConfigFileLoaderActions.h"
#include "values/ValueGroup.h"

#include <QBuffer>
#include <QtTest>

#include <vector>

using namespace graphfixture;

namespace {

// Reads a whole block (tag and length included) into a fresh context, from a heap copy
// of exactly those bytes so that any read past the end is caught.
bool readBlock(Tab& t, const QByteArray& block, int* endPos = nullptr)
{
    // The vector has exactly the size of the block, so a memory checker sees a read one byte too
    // far, which spare capacity in a QByteArray could hide.
    std::vector<unsigned char> bytes(block.begin(), block.end());
    const unsigned char* data = bytes.empty() ? nullptr : bytes.data();
    // Reading starts behind the tag and length, and the end comes from the byte count. The length
    // field is not looked at here, which is why the hand-written bad blocks can leave it at 00 00.
    int pos = 4;
    const bool ok = t.context->readGraphBlock(data, &pos, int(bytes.size()));
    if (endPos)
        *endPos = pos;
    return ok;
}

// A refused write gives an empty array, never a partial block, so a caller can test for failure
// with isEmpty().
QByteArray blockOf(const Tab& t)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    return t.context->writeGraphBlock(&buffer) ? out : QByteArray();
}

// After the header come two nodes of 8 bytes: group id, kind, x, y and an extra length of 0. 0A 00
// is x = 10 and C8 00 is x = 200. Then one connection, node 0 port 0 to node 1 port 0, and two
// zero title lengths. The length 18 00 is 24, the 28 bytes less the 4 of the header.
const char* kSourceToSink = "FC FF 18 00 02 00 00 01 0A 00 14 00 00 00 00 02 C8 00 14 00 00 01 00 00 01 00 00 00";

// The editor's side of a configuration read: one graph view context per mode.
class TabActions : public ConfigFileLoaderActions
{
public:
    // The contexts are kept in the order the modes arrive. The index passed to setModeName and
    // loadModeGraph is a position in that list, while findMode searches by the mode's own number,
    // so the two must not be mixed up.
    void addMode(int seq) override
    {
        auto mode = std::make_shared<ModeContext>(seq, QStringLiteral("Mode %1").arg(seq));
        contexts.push_back(std::make_unique<AudioToolkitGraphViewContext>(mode, &model));
    }
    bool setModeName(unsigned index, const QString& name) override
    {
        if (index >= contexts.size())
            return false;
        contexts[index]->mode()->setName(name);
        return true;
    }
    // The index is tested first, so an unknown mode fails without touching the read position.
    bool loadModeGraph(unsigned index, const uchar* data, int* pos, int end) override
    {
        return index < contexts.size() && contexts[index]->readGraphBlock(data, pos, end);
    }
    std::shared_ptr<ModeContext> findMode(int seq) override
    {
        for (const auto& c : contexts)
            if (c->mode()->seq() == seq)
                return c->mode();
        return {};
    }
    bool checkPassword(const QString&) override { return true; }

    // Declared before the contexts, which hold a pointer to it, so it is destroyed after them.
    CtrlTestModel model;
    std::vector<std::unique_ptr<AudioToolkitGraphViewContext>> contexts;
};

} // namespace

class TestAtkGraphBlock : public QObject
{
    Q_OBJECT
private slots:
    // Puts the global scale back even when a failed check has left a test early; otherwise later
    // positions would be multiplied by 1.5.
    void cleanup() { setUiScale(1.0); }

    void sourceToSinkBytes()
    {
        // The order of the add calls fixes the node numbers used in the connection, so the source
        // has to be added first to match the expected bytes.
        Tab t;
        AtkNodeItem* source = t.add(1, 10, 20);
        AtkNodeItem* sink = t.add(2, 200, 20);
        t.link(source, 0, sink, 0);
        QCOMPARE(blockOf(t).toHex(' ').toUpper(), hex(kSourceToSink).toHex(' ').toUpper());

        Tab u;
        int end = 0;
        QVERIFY(readBlock(u, hex(kSourceToSink), &end));
        // The read position must end at 28, the full size. A reader that stopped early would leave
        // a file reader in the wrong place for what follows.
        QCOMPARE(end, 28);
        QCOMPARE(shapeOf(u), shapeOf(t));
        QCOMPARE(u.sceneNodeItems(), 2);
        QCOMPARE(u.item(1)->pos(), QPointF(200, 20));
    }

    void theReadGraphIsFittedWithAllItsItems()
    {
        // A title far wider than its node: the view shows all of it, not the nodes alone.
        Tab t;
        AtkNodeItem* source = t.add(1, 1000, 500);
        AtkNodeItem* sink = t.add(2, 1200, 500);
        // 120 wide letters reach far beyond the 90-unit sink. A fit computed from the nodes alone
        // would cut the title off.
        sink->setTitle(QString(120, QLatin1Char('w')));
        t.link(source, 0, sink, 0);
        Tab u;
        QVERIFY(readBlock(u, blockOf(t)));
        AudioToolkitGraphicsView* view = u.context->view();
        // The visible viewport is mapped back into scene coordinates, where it can be compared
        // directly with the rectangles of the title and the node.
        const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
        QVERIFY(shown.contains(u.item(1)->titleItem()->sceneBoundingRect()));
        QVERIFY(shown.contains(u.item(0)->sceneBoundingRect()));
    }

    void scaledReadKeepsUnscaledPositions()
    {
        // The scale is set before the block is read, as positions are multiplied while the items
        // are placed: 11 times 1.5 is 16.5 and 21 times 1.5 is 31.5.
        setUiScale(1.5);
        Tab t;
        QVERIFY(readBlock(t, hex("FC FF 0A 00 01 00 00 01 0B 00 15 00 00 00")));
        QCOMPARE(t.item(0)->pos(), QPointF(16, 31)); // 16.5 and 31.5, truncated
        // The unscaled value has to be kept apart from the scaled one. Dividing the truncated 16
        // by 1.5 gives 10.67, which would come back as 10, and the node would drift with each load
        // and save.
        QCOMPARE(t.item(0)->unscaledX(), 11);
        QCOMPARE(t.item(0)->unscaledY(), 21);
        QCOMPARE(t.item(0)->title(), t.item(0)->caption()); // no title section
    }

    void negativePositionIsWrittenAsZero()
    {
        Tab t;
        // A position has two bytes in the block, and -5 stored there as it is would read back as
        // 65531. It is clamped to 0 instead, while y = 20 is written as 14 00.
        t.add(1, -5, 20);
        QCOMPARE(blockOf(t), hex("FC FF 0B 00 01 00 00 01 00 00 14 00 00 00 00"));
    }

    void groupIdAndSegmentCount()
    {
        Tab t;
        AtkNodeItem* eq = t.add(3, 1, 2, 12);
        // A group id with two different bytes shows the byte order: 0x1234 is written as 34 12. In
        // the second node, x = 300 likewise becomes 2C 01.
        eq->setGroupId(0x1234);
        t.add(58, 300, 2, 3);
        // gid 34 12, kind 03, x, y, extra 01 0C; gid 0, kind 3A, extra 01 03; no connections; captions.
        const QByteArray expected =
            hex("FC FF 16 00 02 34 12 03 01 00 02 00 01 0C 00 00 3A 2C 01 02 00 01 03 00 00 00");
        QCOMPARE(blockOf(t), expected);
        Tab u;
        QVERIFY(readBlock(u, expected));
        QCOMPARE(shapeOf(u), shapeOf(t));
        QCOMPARE(AudioToolkitGraphViewContext::segmentCount(u.item(0)), 12);
        QCOMPARE(AudioToolkitGraphViewContext::segmentCount(u.item(1)), 3);
    }

    void titles_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("lengthBytes");
        // Lengths below 128 take one byte. Above that, the first byte holds the low seven bits
        // with the top bit set, and the second holds the rest: 200 is 72 + 128, hence C8 01. The
        // second byte uses all eight bits, so FF FF is 127 + 255 x 128 = 32767, the largest
        // length.
        QTest::newRow("caption") << 0 << hex("00");
        QTest::newRow("7 bytes") << 7 << hex("07");
        QTest::newRow("127 bytes") << 127 << hex("7F");
        QTest::newRow("128 bytes") << 128 << hex("80 01");
        QTest::newRow("200 bytes") << 200 << hex("C8 01");
        QTest::newRow("32767 bytes") << 32767 << hex("FF FF");
    }
    void titles()
    {
        QFETCH(int, length);
        QFETCH(QByteArray, lengthBytes);
        Tab t;
        AtkNodeItem* reverb = t.add(12, 0, 0);
        // Length 0 stands for a title equal to the caption. It is written as a single 00 with no
        // text, and the reader then keeps the caption the new item already has.
        const QString title = length ? QString(length, QLatin1Char('t')) : reverb->caption();
        reverb->setTitle(title);
        const QByteArray block = blockOf(t);
        // 01 | node 00 00 0C 00 00 00 00 00 | 00 connections | title from offset 14
        QCOMPARE(block.mid(4, 10), hex("01 00 00 0C 00 00 00 00 00 00"));
        QCOMPARE(block.mid(14, lengthBytes.size()), lengthBytes);
        QCOMPARE(block.mid(14 + lengthBytes.size()), length ? QByteArray(length, 't') : QByteArray());
        // The length field is little-endian and leaves out its own 4-byte header. The casts stop a
        // byte above 7F from being widened as a negative char.
        QCOMPARE(uint8_t(block[2]) | (uint8_t(block[3]) << 8), block.size() - 4);
        Tab u;
        QVERIFY(readBlock(u, block));
        QCOMPARE(u.item(0)->title(), title);
    }

    void nonAsciiTitleCountsBytes()
    {
        Tab t;
        // Six characters, but seven bytes in UTF-8, since the last one takes two. The stored
        // length must be 07; a count of characters would cut the text in the middle of a letter.
        t.add(12, 0, 0)->setTitle(QStringLiteral("Hall \u00e9"));
        const QByteArray block = blockOf(t);
        QCOMPARE(block.mid(14), hex("07") + QByteArray("Hall \xc3\xa9"));
        Tab u;
        QVERIFY(readBlock(u, block));
        QCOMPARE(u.item(0)->title(), QStringLiteral("Hall \u00e9"));
    }

    // Every cut of a block: false and nothing built, except the cut right after the
    // connections (a block without titles keeps the captions).
    void everyTruncationIsRefused()
    {
        Tab t;
        AtkNodeItem* source = t.add(1, 10, 20);
        // A count of 200 is above the dialog's limit of 32 but still fits the one extra byte, so
        // this node takes 9 bytes where the others take 8.
        AtkNodeItem* eq = t.add(3, 100, 20, 200);
        AtkNodeItem* sink = t.add(2, 300, 20);
        eq->setTitle(QString(150, QLatin1Char('e')));
        eq->setGroupId(0x77);
        t.link(source, 0, eq, 0);
        t.link(eq, 0, sink, 0);
        const QByteArray block = blockOf(t);
        QVERIFY(!block.isEmpty());
        // 1 + 8 + 9 + 8 node bytes, 1 + 8 connection bytes after the 4-byte header.
        const int titlesAt = 4 + 1 + 8 + 9 + 8 + 1 + 8;
        ScriptedPrompt prompt;
        // Starts at 4 because readBlock begins behind the header. A new Tab for each cut makes
        // sure that what is counted was built by this read.
        for (int cut = 4; cut <= block.size(); ++cut) {
            Tab u;
            const bool ok = readBlock(u, block.left(cut));
            // titlesAt is 39. A block cut there has no title section at all and is valid. At 40
            // the first title is present but the other two are missing, so the block is refused
            // again.
            const bool whole = cut == titlesAt || cut == block.size();
            QVERIFY2(ok == whole, qPrintable(QString("cut at %1").arg(cut)));
            QCOMPARE(u.nodes().size(), whole ? size_t(3) : size_t(0));
            QCOMPARE(u.sceneNodeItems(), whole ? 3 : 0);
        }
        QVERIFY(prompt.asks().isEmpty()); // cut blocks are refused without a dialog
    }

    void badBlocksAddNothing_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("unknownWarning");
        // Kinds 0 and 59 lie directly outside 1 to 58, and C8 01 is kind 200 in the two-byte form.
        // These three rows expect the warning; the others are refused silently.
        QTest::newRow("kind 0") << hex("FC FF 00 00 01 00 00 00 00 00 00 00 00 00") << true;
        QTest::newRow("kind 59") << hex("FC FF 00 00 01 00 00 3B 00 00 00 00 00 00") << true;
        QTest::newRow("two-byte kind 200") << hex("FC FF 00 00 01 00 00 C8 01 00 00 00 00 00 00") << true;
        QTest::newRow("extra longer than the block") << hex("FC FF 00 00 01 00 00 03 00 00 00 00 05 0C") << false;
        // FF 7F is a node count of 16383, far more than the remaining bytes could hold.
        QTest::newRow("node count beyond the bytes") << hex("FC FF 00 00 FF 7F 00 00 01 00 00 00 00 00") << false;
        QTest::newRow("title beyond the end")
            << hex("FC FF 00 00 01 00 00 0C 00 00 00 00 00 00 05 61 62") << false;
        // A source and a sink without connections. The rows below append their own connection
        // section and no titles, which is allowed, so the refusal must come from the connections.
        const char* two = "FC FF 00 00 02 00 00 01 00 00 00 00 00 00 00 02 00 00 00 00 00 ";
        // Only nodes 0 and 1 exist, so 2 is the first invalid node number. In the next row the
        // port is wrong instead: the source has one output, numbered 0.
        QTest::newRow("connection to a missing node") << hex((QByteArray(two) + "01 00 00 02 00").constData()) << false;
        QTest::newRow("connection from a missing port") << hex((QByteArray(two) + "01 00 01 01 00").constData()) << false;
        QTest::newRow("port taken twice") << hex((QByteArray(two) + "02 00 00 01 00 00 00 01 00").constData()) << false;
        QTest::newRow("connection cut") << hex((QByteArray(two) + "01 00 00 01").constData()) << false;
        QTest::newRow("connection count beyond the bytes")
            << hex((QByteArray(two) + "FF 7F 00 00 01 00").constData()) << false;
        // Kind 37 in hex is 55, a node with no inputs, so the connection finds no port to end at.
        QTest::newRow("connection to an embedded editor")
            << hex("FC FF 00 00 02 00 00 01 00 00 00 00 00 00 00 37 00 00 00 00 00 01 00 00 01 00") << false;
    }
    void badBlocksAddNothing()
    {
        QFETCH(QByteArray, block);
        QFETCH(bool, unknownWarning);
        Tab t;
        // One node is present beforehand, so the checks below also show that a failed read does
        // not remove what was already there.
        t.add(12, 0, 0);
        ScriptedPrompt prompt;
        QVERIFY(!readBlock(t, block));
        QCOMPARE(t.nodes().size(), size_t(1));
        QCOMPARE(t.sceneNodeItems(), 1);
        // Groups must be undone along with nodes. In the row with the title beyond the end, a
        // reverb node is read correctly before the failure, and its group must not stay in the
        // registry.
        QCOMPARE(t.mode->registry()->groups().size(), size_t(1));
        QCOMPARE(prompt.asks().size(), unknownWarning ? 1 : 0);
        if (unknownWarning)
            QCOMPARE(prompt.asks().front().text,
                     QString("found unknown nodes in config file, you may need to upgrade current software"));
    }

    void zeroExtraAsksForTheCount()
    {
        Tab t;
        ScriptedPrompt prompt;
        prompt.answerCancel();
        // 13 in hex is kind 19, which needs a count, and its extra length is 0, so the dialog
        // opens during the read. Cancelling makes no node, and the reader treats that like an
        // unknown kind: it warns and refuses the whole block.
        QVERIFY(!readBlock(t, hex("FC FF 00 00 01 00 00 13 00 00 00 00 00 00")));
        QVERIFY(t.nodes().empty());
        QCOMPARE(prompt.asks().size(), 2); // the dialog, then the warning
        QCOMPARE(prompt.asks().at(0).kind, Prompt::Kind::Dialog);
        QCOMPARE(prompt.asks().at(1).title, QString("found unknown nodes"));
    }

    // The configuration file carries the block through its callbacks; the values land in
    // the groups the read graph made.
    void configurationFileCarriesTheGraph()
    {
        Tab t;
        AtkNodeItem* source = t.add(1, 10, 20);
        AtkNodeItem* reverb = t.add(12, 100, 20);
        AtkNodeItem* sink = t.add(2, 200, 20);
        reverb->setGroupId(0x1001);
        reverb->setTitle(QStringLiteral("hall"));
        t.link(source, 0, reverb, 0);
        t.link(reverb, 0, sink, 0);
        ValueGroup* group = static_cast<atk::AtkReverbNode*>(reverb->node().get())->parameterSet()->valueGroup();
        // The values are changed through the group's byte image, and the same image is compared
        // after the read, so the test needs no knowledge of the individual fields.
        QByteArray image = group->toBytes();
        image[0] = 1;
        QVERIFY(group->fromBytes(image));

        // The callback holds a reference to t, so t has to outlive the writer. It writes the graph
        // block when the file asks for it, straight to the device it is given.
        ConfigFile writer({ConfigFileMode{t.mode, [&t](QIODevice* d) { t.context->writeGraphBlock(d); }}},
                          hex("01000002"), QString(), false);
        std::unique_ptr<QIODevice> out = writer.write();
        QVERIFY2(out, qPrintable(writer.errorString()));
        // The device is in fact a QBuffer, whose data() returns all the bytes whatever the current
        // position is, so no rewind is needed before the read.
        auto* buffer = qobject_cast<QBuffer*>(out.get());
        QVERIFY(buffer);

        TabActions actions;
        ConfigFile reader(&actions);
        QVERIFY2(reader.read(buffer->data(), true, true), qPrintable(reader.errorString()));
        QCOMPARE(actions.contexts.size(), size_t(1));
        AudioToolkitGraphViewContext& read = *actions.contexts.front();
        QCOMPARE(read.mode()->seq(), 3);
        QCOMPARE(read.graph()->nodes().size(), size_t(3));
        // Nodes keep their written order, so the reverb is at index 1, between source and sink.
        auto* readReverb = dynamic_cast<atk::AtkReverbNode*>(read.graph()->nodes()[1].get());
        QVERIFY(readReverb);
        QCOMPARE(readReverb->groupId(), 0x1001);
        QCOMPARE(dynamic_cast<AtkNodeItem*>(readReverb->item())->title(), QString("hall"));
        QCOMPARE(readReverb->parameterSet()->valueGroup()->toBytes(), image);
        // The peer pointer must be the reverb of the new graph, which shows that connections are
        // rebuilt between the nodes just read.
        QCOMPARE(read.graph()->nodes()[0]->outputConnection(0).peer, readReverb);
    }

    // What 16-bit lengths and varints cannot hold is refused, with nothing written.
    void writerRefusals_data()
    {
        QTest::addColumn<QList<int>>("titleBytes");
        QTest::addColumn<bool>("ok");
        // 32767 is the largest two-byte title length. For 32768 the second byte would have to hold
        // 256.
        QTest::newRow("32767-byte title") << QList<int>{32767} << true;
        QTest::newRow("32768-byte title") << QList<int>{32768} << false;
        // 1 + 2 x 8 + 1 connection count + 2 x 2 title lengths + titles
        QTest::newRow("block of 65535") << QList<int>{32767, 32746} << true;
        QTest::newRow("block of 65536") << QList<int>{32767, 32747} << false;
    }
    void writerRefusals()
    {
        QFETCH(QList<int>, titleBytes);
        QFETCH(bool, ok);
        Tab t;
        // One reverb node is added for each entry, with a title of that many one-byte letters, so
        // characters and bytes are the same number here.
        for (int bytes : titleBytes)
            t.add(12, 0, 0)->setTitle(QString(bytes, QLatin1Char('x')));
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QString error;
        QCOMPARE(t.context->writeGraphBlock(&buffer, &error), ok);
        // The error text is set exactly when the write is refused.
        QCOMPARE(error.isEmpty(), ok);
        if (!ok) {
            // All limits have to be checked before the first byte goes out, or a refused graph
            // would leave a partial block in the file.
            QVERIFY(out.isEmpty());
            return;
        }
        QCOMPARE(uint8_t(out[2]) | (uint8_t(out[3]) << 8), out.size() - 4);
        Tab u;
        QVERIFY(readBlock(u, out));
        QCOMPARE(shapeOf(u), shapeOf(t));
    }
};

// Supplies main() with the application object the view and its items need; the moc include has to
// follow the test class, as that class is defined here.
QTEST_MAIN(TestAtkGraphBlock)
#include "tst_atk_graph_block.moc"
