/*
 * Checks how AtkNodeContext keeps its nodes, orders them for processing and starts and stops a
 * graph. Nodes are made through the context or added to it and then connected port by port;
 * start() examines the connections before a run thread exists and reports a refusal through its
 * error text. The ordering test uses recording nodes whose names show the sequence, while the
 * start and stop tests run real source and sink nodes.
 */
#include "atk/AtkNodeContext.h"
#include "atk/AtkNodeKinds.h"
#include "atk/AtkParamNodeKinds.h"
#include "atk/AtkNodeRunThread.h"
#include "support/AtkRecordingNode.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QtTest>

#include <memory>

using namespace atk;

namespace {

// Gives the context a mode of its own, whose registry the context then uses for its nodes' values.
std::shared_ptr<AtkNodeContext> makeContext()
{
    return std::make_shared<AtkNodeContext>(std::make_shared<ModeContext>(1, QStringLiteral("mode")));
}

// Plain pointers let two node lists be compared by identity and order in one QCOMPARE.
std::vector<AtkNode*> raw(const std::vector<std::shared_ptr<AtkNode>>& list)
{
    std::vector<AtkNode*> out;
    for (const auto& n : list)
        out.push_back(n.get());
    return out;
}

} // namespace

class TestAtkContext : public QObject
{
    Q_OBJECT
private slots:
    void createNodeAppendsInCreationOrder()
    {
        auto ctx = makeContext();
        QVERIFY(ctx->valueRegistry() == ctx->mode()->registry());
        auto src = ctx->createNode<AtkSourceNode>();
        auto dup = ctx->createNode<AtkDuplicationNode>(4, 3);
        auto sink = ctx->createNode<AtkSinkNode>();
        QCOMPARE(int(ctx->nodes().size()), 3);
        QVERIFY(ctx->nodes()[0] == src);
        QVERIFY(ctx->nodes()[1] == dup);
        QCOMPARE(dup->outputCount(), 3);
        QVERIFY(ctx->nodes()[2] == sink);
    }

    // Given no mode, the context supplies one along with its registry, so a node with parameters
    // can still register its value group there. The echo node adds one group with a block of 28
    // bytes.
    void aGraphWithoutModeStillHasARegistry()
    {
        AtkNodeContext ctx(nullptr);
        QVERIFY(ctx.mode());
        QVERIFY(ctx.valueRegistry());
        auto echo = ctx.createNode<AtkEchoNode>();
        QCOMPARE(ctx.valueRegistry()->groups().size(), size_t(1));
        QCOMPARE(echo->parameterSet()->valueGroup()->toBytes().size(), 28);
    }

    void removeNodeKeepsTheOthersInOrder()
    {
        auto ctx = makeContext();
        auto a = ctx->createNode<AtkClipNode>();
        auto b = ctx->createNode<AtkExtNode>();
        auto c = ctx->createNode<AtkClipNode>();
        auto d = ctx->createNode<AtkSinkNode>();
        ctx->removeNode(b);
        QCOMPARE(raw(ctx->nodes()), (std::vector<AtkNode*>{a.get(), c.get(), d.get()}));
        // The local pointer still keeps the removed node alive, so this passes a valid node that
        // the list no longer has. The call must change nothing.
        ctx->removeNode(b); // not there any more
        QCOMPARE(int(ctx->nodes().size()), 3);
    }

    // The number selects the graph built in the test; 0 builds none and leaves the context empty.
    void startRefusesAGraphThatCannotRun_data()
    {
        QTest::addColumn<int>("graph");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << 0 << "Empty graph";
        QTest::newRow("source output unconnected") << 1 << "Not all input/output connected";
        QTest::newRow("sink input unconnected") << 2 << "Not all input/output connected";
        QTest::newRow("duplication into mixer and back") << 3 << "Circle found";
    }
    void startRefusesAGraphThatCannotRun()
    {
        QFETCH(int, graph);
        QFETCH(QString, error);
        auto ctx = makeContext();
        if (graph == 1) {
            ctx->createNode<AtkSourceNode>();
        } else if (graph == 2) {
            auto src = ctx->createNode<AtkSourceNode>();
            auto sink = ctx->createNode<AtkSinkNode>();
            // A second sink without a connection: one open port is enough to refuse a graph that
            // otherwise could run.
            ctx->createNode<AtkSinkNode>();
            QVERIFY(src->connect(0, sink.get(), 0));
        } else if (graph == 3) {
            // Each port of both nodes is connected, so the graph gets past the connection check
            // and is refused for its circle alone.
            auto dup = ctx->createNode<AtkDuplicationNode>(2, 2);
            auto mix = ctx->createNode<AtkMixerNode>(2, 2, 2);
            QVERIFY(dup->connect(0, mix.get(), 0));
            QVERIFY(dup->connect(1, mix.get(), 1));
            QVERIFY(mix->connect(0, dup.get(), 0));
        }
        // Starts with other text to prove that start() replaces it with the reason.
        QString text = "untouched";
        QVERIFY(!ctx->start(&text));
        QCOMPARE(text, error);
        QVERIFY(!ctx->isRunning());
    }

    // Nodes whose inputs are all served wait in a first-in, first-out queue. In the two chains
    // both sources are ready at once, so A-sink queues behind B-src and the chains interleave
    // instead of running one after the other.
    void processingOrderIsKahnFifo_data()
    {
        QTest::addColumn<int>("graph");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("source to sink") << 0 << QStringList{"src", "sink"};
        QTest::newRow("two chains interleaved") << 1 << QStringList{"A-src", "B-src", "A-sink", "B-sink"};
        QTest::newRow("join waits for its last input") << 2 << QStringList{"s1", "s2", "dup", "x", "merge", "out"};
    }
    void processingOrderIsKahnFifo()
    {
        QFETCH(int, graph);
        QFETCH(QStringList, order);
        // Declared before the context so that it outlives the nodes, which are given its address.
        AtkCallLog log;
        auto ctx = makeContext();
        auto make = [&](const QString& name, int in, int out) {
            auto n = std::make_shared<AtkRecordingNode>(&log, name, in, out);
            ctx->addNode(n);
            return n;
        };
        if (graph == 0) {
            auto src = make("src", 0, 1);
            auto sink = make("sink", 1, 0);
            QVERIFY(src->connect(0, sink.get(), 0));
        } else if (graph == 1) {
            auto as = make("A-src", 0, 1);
            auto bs = make("B-src", 0, 1);
            auto ak = make("A-sink", 1, 0);
            auto bk = make("B-sink", 1, 0);
            QVERIFY(as->connect(0, ak.get(), 0));
            QVERIFY(bs->connect(0, bk.get(), 0));
        } else {
            // Created out of order on purpose: the list order only breaks ties.
            auto out = make("out", 1, 0);
            auto merge = make("merge", 3, 1);
            auto s1 = make("s1", 0, 1);
            auto dup = make("dup", 1, 2);
            auto x = make("x", 1, 1);
            auto s2 = make("s2", 0, 1);
            QVERIFY(s1->connect(0, dup.get(), 0));
            QVERIFY(dup->connect(0, x.get(), 0));
            QVERIFY(dup->connect(1, merge.get(), 0));
            QVERIFY(x->connect(0, merge.get(), 1));
            QVERIFY(s2->connect(0, merge.get(), 2));
            QVERIFY(merge->connect(0, out.get(), 0));
        }
        QStringList names;
        for (AtkNode* n : ctx->processingOrder())
            names << static_cast<AtkRecordingNode*>(n)->name();
        QCOMPARE(names, order);
    }

    // Starting a running graph returns false without giving a reason, so a caller can't rely on
    // the error text after each failed start. The run in progress must go on with the same thread
    // object.
    void secondStartLeavesTheErrorAlone()
    {
        auto ctx = makeContext();
        auto src = ctx->createNode<AtkSourceNode>();
        auto sink = ctx->createNode<AtkSinkNode>();
        QVERIFY(src->connect(0, sink.get(), 0));
        QString error = "before";
        QVERIFY(ctx->start(&error));
        QVERIFY(ctx->isRunning());
        QCOMPARE(error, QString("before"));
        AtkNodeRunThread* thread = ctx->runThread();
        QVERIFY(!ctx->start(&error));
        QCOMPARE(error, QString("before"));
        QCOMPARE(ctx->runThread(), thread);
        QVERIFY(ctx->stop());
        QVERIFY(!ctx->isRunning());
        // A stopped graph starts again.
        QVERIFY(ctx->start(&error));
        QVERIFY(ctx->stop());
    }

    // Nothing here calls stop(): the end of the event loop has to stop the graph. The quit goes
    // through a zero timer because quit() has no effect before exec() is running.
    void leavingTheEventLoopStopsARunningGraph()
    {
        auto ctx = makeContext();
        auto src = ctx->createNode<AtkSourceNode>();
        auto sink = ctx->createNode<AtkSinkNode>();
        QVERIFY(src->connect(0, sink.get(), 0));
        QString error;
        QVERIFY(ctx->start(&error));
        QTimer::singleShot(0, qApp, [] { qApp->quit(); });
        qApp->exec();
        QVERIFY(!ctx->isRunning());
    }

    // stop() on an idle graph succeeds and must return within less than one poll interval, so it
    // may not wait even once.
    void stopOnAnIdleGraphReturnsAtOnce()
    {
        auto ctx = makeContext();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(ctx->stop());
        QVERIFY(timer.elapsed() < AtkNodeContext::kStopPollMs);
        QVERIFY(!ctx->isRunning());
    }

    // Connecting a 16-bit output to a 32-bit input is accepted both by connect() and by start(),
    // so differing formats are no reason for a refusal.
    void formatsAreNotComparedAtStart()
    {
        auto ctx = makeContext();
        auto src = ctx->createNode<AtkSourceNode>(); // 16-bit out
        auto clip = ctx->createNode<AtkClipNode>();  // 32-bit in
        auto sink = ctx->createNode<AtkSinkNode>();
        QVERIFY(src->connect(0, clip.get(), 0));
        QVERIFY(clip->connect(0, sink.get(), 0));
        QString error;
        QVERIFY(ctx->start(&error));
        QVERIFY(ctx->stop());
        // The mismatched port got a buffer of its own from its 32-bit format.
        QVERIFY(clip->inputBuffer(0));
        // Looked at after stop(), so the buffers must outlast the run.
        QCOMPARE(clip->inputBuffer(0)->size, 4096);
        QVERIFY(!sink->inputBuffer(0));
    }
};

QTEST_MAIN(TestAtkContext)
#include "tst_atk_context.moc"
