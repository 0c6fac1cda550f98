/*
 * Exercises nodes on their own, without a graph context: ports and links, buffers, the table of
 * kinds, and the editors of kinds without parameters. A link is a pair of records, one on the
 * output port and one on the input port, and the tests check that connecting and disconnecting
 * keep the two in step. Buffers come from init() for outputs and prepareInputs() for inputs, sized
 * by the formats set before. A port index out of range makes connect() return false, but makes
 * inputConnection(), outputFormat() and disconnectOutput() throw.
 */
#include "atk/AtkNode.h"
#include "atk/AtkNodeKind.h"
#include "atk/AtkNodeKinds.h"
#include "atk/AudioDeviceIO.h"
#include "platform/ScriptedPrompt.h"

#include <QtTest>

#include <functional>
#include <memory>
#include <set>
#include <vector>

using namespace atk;

// Lets QTest::addColumn() and QFETCH() carry the type. The macro specialises a template and must
// stand outside any other namespace.
Q_DECLARE_METATYPE(atk::AtkSampleFormat)

namespace {

using NodeMaker = std::function<std::shared_ptr<AtkNode>()>;

struct Formats
{
    std::vector<AtkSampleFormat> in;
    std::vector<AtkSampleFormat> out;
};

std::vector<AtkSampleFormat> formatsOf(const AtkNode& node, bool inputs)
{
    std::vector<AtkSampleFormat> list;
    const int n = inputs ? node.inputCount() : node.outputCount();
    for (int i = 0; i < n; ++i)
        list.push_back(inputs ? node.inputFormat(i) : node.outputFormat(i));
    return list;
}

// n = 0 gives an empty list, which stands for a side without ports. n must not be negative, as the
// cast to size_t would turn it into a huge size.
std::vector<AtkSampleFormat> repeat(const AtkSampleFormat& f, int n)
{
    return std::vector<AtkSampleFormat>(size_t(n), f);
}

} // namespace

// Placed after the alias it names, and outside the unnamed namespace as the macro requires.
Q_DECLARE_METATYPE(NodeMaker)
Q_DECLARE_METATYPE(std::vector<atk::AtkSampleFormat>)

class TestAtkNode : public QObject
{
    Q_OBJECT
private slots:
    void freshNodeHasFreeDefaultPorts()
    {
        AtkNode node(99, 2, 3);
        QCOMPARE(node.typeId(), 99);
        QCOMPARE(node.inputCount(), 2);
        QCOMPARE(node.outputCount(), 3);
        QCOMPARE(node.framesPerBlock(), 512);
        QCOMPARE(node.inputFormat(1), kFormatDefault);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(node.outputFormat(2), (AtkSampleFormat{2, 1, 0}));
        QCOMPARE(node.inputConnection(0).state, 0);
        QVERIFY(!node.inputConnection(0).peer);
        QVERIFY(!node.outputBuffer(0));
        QVERIFY(!node.item());
        QVERIFY(!node.param());
        QVERIFY_EXCEPTION_THROWN(node.inputConnection(2), std::out_of_range);
        QVERIFY_EXCEPTION_THROWN(node.outputFormat(-1), std::out_of_range);
    }

    void emptySideCountsAsConnected()
    {
        AtkNode source(1, 0, 1), sink(2, 1, 0);
        // A node with no inputs has none left open, so the answer is true; its one output is still
        // free.
        QVERIFY(source.allInputsConnected());
        QVERIFY(!source.allOutputsConnected());
        QVERIFY(sink.allOutputsConnected());
        QVERIFY(!sink.allInputsConnected());
    }

    void connectWritesBothRecords()
    {
        AtkNode a(1, 0, 2), b(2, 3, 0);
        // Since the ports have different numbers, 1 and 2, records that mixed up own port and peer
        // port would show.
        QVERIFY(a.connect(1, &b, 2));
        const AtkConnection out = a.outputConnection(1);
        const AtkConnection in = b.inputConnection(2);
        QCOMPARE(out.state, int(AtkConnection::OnOutput));
        QCOMPARE(out.peer, &b);
        QCOMPARE(out.peerPort, 2);
        QCOMPARE(in.state, int(AtkConnection::OnInput));
        QCOMPARE(in.peer, &a);
        QCOMPARE(in.peerPort, 1);
        QCOMPARE(a.outputConnection(0).state, 0);
    }

    void connectRefusesTakenOrMissingPorts_data()
    {
        QTest::addColumn<int>("outPort");
        QTest::addColumn<int>("inPort");
        QTest::addColumn<bool>("useOtherSource");
        // a:0 -> b:0 is already linked.
        QTest::newRow("output already taken") << 0 << 1 << false;
        // Here the link comes from the second source, so its output is free and only b:0 is taken.
        QTest::newRow("input already taken") << 0 << 0 << true;
        // a has outputs 0 and 1, so 2 is one past the end; in the next row the same holds for b's
        // inputs.
        QTest::newRow("output out of range") << 2 << 1 << false;
        QTest::newRow("input out of range") << 1 << 2 << false;
        QTest::newRow("negative output") << -1 << 1 << false;
    }
    void connectRefusesTakenOrMissingPorts()
    {
        QFETCH(int, outPort);
        QFETCH(int, inPort);
        QFETCH(bool, useOtherSource);
        AtkNode a(1, 0, 2), other(1, 0, 1), b(2, 2, 0);
        QVERIFY(a.connect(0, &b, 0));
        AtkNode& from = useOtherSource ? other : a;
        // other has a single output, so port 0 is used whatever the row says.
        QVERIFY(!from.connect(useOtherSource ? 0 : outPort, &b, inPort));
        // Nothing changed: the first link is intact on both ends, the rest free.
        QCOMPARE(b.inputConnection(0).peer, &a);
        QCOMPARE(b.inputConnection(0).state, 2);
        QCOMPARE(a.outputConnection(0).peer, &b);
        QCOMPARE(a.outputConnection(1).state, 0);
        QCOMPARE(b.inputConnection(1).state, 0);
        QCOMPARE(other.outputConnection(0).state, 0);
        // Output 1 is free, so the null peer alone is the reason for the refusal.
        QVERIFY(!a.connect(1, nullptr, 0));
    }

    void disconnectClearsOnlyState_data()
    {
        // The column picks one of four calls, made from either end; each must free both records.
        QTest::addColumn<int>("how");
        QTest::newRow("from the input end") << 0;
        QTest::newRow("from the output end") << 1;
        QTest::newRow("disconnectAll downstream") << 2;
        QTest::newRow("disconnectAll upstream") << 3;
    }
    void disconnectClearsOnlyState()
    {
        QFETCH(int, how);
        AtkNode a(1, 0, 1), b(2, 1, 0);
        QVERIFY(a.connect(0, &b, 0));
        switch (how) {
        case 0: b.disconnectInput(0); break;
        case 1: a.disconnectOutput(0); break;
        case 2: b.disconnectAll(); break;
        case 3: a.disconnectAll(); break;
        }
        QCOMPARE(a.outputConnection(0).state, 0);
        QCOMPARE(b.inputConnection(0).state, 0);
        // The old peer and port stay readable.
        QCOMPARE(b.inputConnection(0).peer, &a);
        QCOMPARE(b.inputConnection(0).peerPort, 0);
        QCOMPARE(a.outputConnection(0).peer, &b);
        // Free again: a new link is accepted.
        QVERIFY(a.connect(0, &b, 0));
    }

    void disconnectingAFreePortChangesNothing()
    {
        AtkNode a(1, 0, 2), b(2, 1, 0), c(2, 1, 0);
        QVERIFY(a.connect(0, &b, 0));
        // a:1 and c:0 were never linked, so both calls must leave the link from a:0 to b:0 alone.
        a.disconnectOutput(1);
        c.disconnectInput(0);
        QCOMPARE(a.outputConnection(0).state, 1);
        QCOMPARE(b.inputConnection(0).state, 2);
        QCOMPARE(c.inputConnection(0).state, 0);
        // A port that does not exist throws, whereas a free one is quietly accepted.
        QVERIFY_EXCEPTION_THROWN(a.disconnectOutput(5), std::out_of_range);
    }

    void initAllocatesZeroedOutputBuffers_data()
    {
        QTest::addColumn<AtkSampleFormat>("format");
        QTest::addColumn<int>("bytes");
        // Size is 512 frames times channels times bytes per sample: 512 x 2 x 2 = 2048, 512 x 2 x
        // 4 = 4096 and 512 x 1 x 2 = 1024.
        QTest::newRow("16-bit stereo") << kFormatS16 << 2048;
        QTest::newRow("32-bit stereo") << kFormatS32 << 4096;
        QTest::newRow("default mono") << kFormatDefault << 1024;
    }
    void initAllocatesZeroedOutputBuffers()
    {
        QFETCH(AtkSampleFormat, format);
        QFETCH(int, bytes);
        AtkNode node(5, 0, 2);
        node.setOutputFormat(1, format);
        QVERIFY(node.init());
        // Holding the first buffer keeps it alive, so the new one cannot reuse its address and the
        // pointer comparison below is sound.
        const auto first = node.outputBuffer(1);
        QVERIFY(first);
        QCOMPARE(first->size, bytes);
        QCOMPARE(first->data, QByteArray(bytes, '\0'));
        // The fill makes a reused buffer visible, as its data would no longer be zero.
        first->data.fill('\x55');
        // Every init makes a new zeroed buffer.
        QVERIFY(node.init());
        QVERIFY(node.outputBuffer(1) != first);
        QCOMPARE(node.outputBuffer(1)->data, QByteArray(bytes, '\0'));
    }

    void prepareInputsGivesAnOwnBufferOnlyOnAFormatMismatch()
    {
        AtkNode up(1, 0, 2), down(2, 2, 0);
        up.setOutputFormat(0, kFormatS16);
        up.setOutputFormat(1, kFormatS32);
        down.setInputFormat(0, kFormatS16);
        down.setInputFormat(1, kFormatS16);
        QVERIFY(up.connect(0, &down, 0));
        QVERIFY(up.connect(1, &down, 1));
        // Runs after the links and formats are set, since the result depends on how each input
        // compares with the output linked to it. Input 0 matches and gets no buffer; input 1 takes
        // 16-bit from a 32-bit output and gets one in its own format, 512 x 2 x 2 = 2048 bytes.
        down.prepareInputs();
        QVERIFY(!down.inputBuffer(0));
        QVERIFY(down.inputBuffer(1));
        QCOMPARE(down.inputBuffer(1)->size, 2048);
        QCOMPARE(down.inputBuffer(1)->data, QByteArray(2048, '\0'));
    }

    void kindTableHasOneSoundRowPerClass()
    {
        std::set<QString> names;
        int previousId = 0;
        for (int k = 0; k < int(AtkNodeKind::Count); ++k) {
            const NodeKindSpec& kindRow = nodeKindSpec(AtkNodeKind(k));
            // Rows are looked up by enum value, so a row must sit at the index of its own kind.
            QCOMPARE(int(kindRow.kind), k);
            QVERIFY2(kindRow.typeId >= 1 && kindRow.typeId <= 36, kindRow.className);
            // Ids rise in table order; only kind 32 has two classes.
            QVERIFY2(kindRow.typeId == previousId + 1 || (kindRow.typeId == 32 && previousId == 32), kindRow.className);
            previousId = kindRow.typeId;
            QVERIFY2(names.insert(QString::fromLatin1(kindRow.className)).second, kindRow.className);
        }
        QCOMPARE(previousId, 36);
        // 36 ids plus the second class of id 32.
        QCOMPARE(int(AtkNodeKind::Count), 37);
    }

    void kindsHaveTheirPortsAndFormats_data()
    {
        QTest::addColumn<NodeMaker>("make");
        QTest::addColumn<int>("typeId");
        QTest::addColumn<std::vector<AtkSampleFormat>>("in");
        QTest::addColumn<std::vector<AtkSampleFormat>>("out");
        const auto S16 = kFormatS16, S32 = kFormatS32, D = kFormatDefault;
        // Each lambda is wrapped in NodeMaker because the value streamed in must have the column's
        // exact type.
        QTest::newRow("source") << NodeMaker([] { return std::make_shared<AtkSourceNode>(); }) << 1
                                << repeat(S16, 0) << repeat(S16, 1);
        QTest::newRow("sink") << NodeMaker([] { return std::make_shared<AtkSinkNode>(); }) << 2
                              << repeat(S16, 1) << repeat(S16, 0);
        QTest::newRow("merge band w2 x3") << NodeMaker([] { return std::make_shared<AtkMergeBandNode>(2, 3); })
                                          << 6 << repeat(S16, 3) << repeat(S16, 1);
        QTest::newRow("merge band w4 x2") << NodeMaker([] { return std::make_shared<AtkMergeBandNode>(4, 2); })
                                          << 6 << repeat(S32, 2) << repeat(S32, 1);
        // Width 3 is neither 2 nor 4 and leaves the ports at the default format, unlike the
        // duplication node below, which turns 3 into 32-bit.
        QTest::newRow("merge band w3 keeps default")
            << NodeMaker([] { return std::make_shared<AtkMergeBandNode>(3, 2); }) << 6 << repeat(D, 2)
            << repeat(D, 1);
        QTest::newRow("clip") << NodeMaker([] { return std::make_shared<AtkClipNode>(); }) << 7 << repeat(S32, 1)
                              << repeat(S16, 1);
        QTest::newRow("ext") << NodeMaker([] { return std::make_shared<AtkExtNode>(); }) << 8 << repeat(S16, 1)
                             << repeat(S32, 1);
        QTest::newRow("duplication w2 x2")
            << NodeMaker([] { return std::make_shared<AtkDuplicationNode>(2, 2); }) << 10 << repeat(S16, 1)
            << repeat(S16, 2);
        QTest::newRow("duplication w4 x3")
            << NodeMaker([] { return std::make_shared<AtkDuplicationNode>(4, 3); }) << 10 << repeat(S32, 1)
            << repeat(S32, 3);
        QTest::newRow("duplication w3 is 32-bit")
            << NodeMaker([] { return std::make_shared<AtkDuplicationNode>(3, 1); }) << 10 << repeat(S32, 1)
            << repeat(S32, 1);
        // A count of -4 is treated as 0, so the input exists and the output list is empty.
        QTest::newRow("duplication negative count has no outputs")
            << NodeMaker([] { return std::make_shared<AtkDuplicationNode>(2, -4); }) << 10 << repeat(S16, 1)
            << repeat(S16, 0);
    }
    void kindsHaveTheirPortsAndFormats()
    {
        QFETCH(NodeMaker, make);
        QFETCH(int, typeId);
        QFETCH(std::vector<AtkSampleFormat>, in);
        QFETCH(std::vector<AtkSampleFormat>, out);
        const auto node = make();
        QCOMPARE(node->typeId(), typeId);
        QVERIFY(formatsOf(*node, true) == in);
        QVERIFY(formatsOf(*node, false) == out);
        // Parameterless kinds: no group, no editor widget, no parameter set.
        QCOMPARE(node->groupId(), 0);
        // With no group to hold it, the id is dropped and reads back as 0.
        node->setGroupId(0x1234);
        QCOMPARE(node->groupId(), 0);
        QVERIFY(!node->editorWidget());
        QVERIFY(!node->param());
    }

    void endsAndDuplicationAllocateNothingOnInit()
    {
        AtkSourceNode source;
        AtkSinkNode sink;
        AtkDuplicationNode dup(2, 2);
        AtkClipNode clip;
        // init() succeeds for all four, so success does not mean that an output buffer exists. Of
        // these, only the clip node has one afterwards, 512 x 2 x 2 = 2048 bytes.
        for (AtkNode* node : std::vector<AtkNode*>{&source, &sink, &dup, &clip})
            QVERIFY(node->init());
        QVERIFY(!source.outputBuffer(0));
        QVERIFY(!dup.outputBuffer(0));
        QVERIFY(!dup.outputBuffer(1));
        QVERIFY(clip.outputBuffer(0));
        QCOMPARE(clip.outputBuffer(0)->size, 2048);
    }

    // The source holds an input device and the sink an output device; constructing the nodes must
    // neither open nor start them.
    void endsHoldAnUnopenedStereoDeviceEnd()
    {
        AtkSourceNode source;
        AtkSinkNode sink;
        QVERIFY(source.device()->isInput());
        QVERIFY(!sink.device()->isInput());
        for (const auto& device : {source.device(), sink.device()}) {
            QCOMPARE(device->channels(), 2);
            QCOMPARE(device->ringBytes(), 524288);
            QVERIFY(!device->isOpen());
            QVERIFY(!device->isRunning());
        }
    }

    void converterEditorsAreInformationBoxes_data()
    {
        QTest::addColumn<bool>("clip");
        QTest::addColumn<QString>("text");
        QTest::newRow("clip") << true << "bit-width convert, 32bit to 16bit (with saturation)";
        QTest::newRow("ext") << false << "bit-width convert, 16bit extend to 32bit";
    }
    void converterEditorsAreInformationBoxes()
    {
        QFETCH(bool, clip);
        QFETCH(QString, text);
        // Must exist before showEditor(), so that it can record the message box.
        ScriptedPrompt prompt;
        std::unique_ptr<AtkNode> node;
        if (clip)
            node = std::make_unique<AtkClipNode>();
        else
            node = std::make_unique<AtkExtNode>();
        node->showEditor();
        QCOMPARE(prompt.asks().size(), 1);
        QCOMPARE(prompt.asks().first().kind, Prompt::Kind::Information);
        QCOMPARE(prompt.asks().first().title, QString("Information"));
        QCOMPARE(prompt.asks().first().text, text);
    }

    void otherParameterlessEditorsShowNothing()
    {
        ScriptedPrompt prompt;
        AtkSourceNode source;
        AtkSinkNode sink;
        AtkMergeBandNode merge(2, 2);
        AtkDuplicationNode dup(2, 2);
        for (AtkNode* node : std::vector<AtkNode*>{&source, &sink, &merge, &dup}) {
            node->showEditor();
            // Renaming must not raise a prompt either, so it is done before the one check at the
            // end.
            node->setName("renamed");
        }
        QVERIFY(prompt.asks().isEmpty());
    }
};

// The .moc include brings in the code generated for the Q_OBJECT class, which is defined in a
// source file and not in a header.
QTEST_MAIN(TestAtkNode)
#include "tst_atk_node.moc"
