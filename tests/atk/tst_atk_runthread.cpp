/*
 * Exercises the run thread of a node graph with nodes that write their init, first process, finish
 * and destruction into a shared call log. Chain builds a small graph inside a context, and the
 * tests start and stop it through that context or hand bare nodes to a thread directly. Order is
 * then checked from the log entries and pace from the pass counter. The log has to outlive the
 * nodes, so each test declares it before them.
 */
#include "atk/AtkNodeContext.h"
#include "atk/AtkNodeRunThread.h"
#include "support/AtkRecordingNode.h"
#include "values/ModeContext.h"

#include <QtTest>

#include <memory>

using namespace atk;

namespace {

// Source -> middle -> sink, all recording into log; the middle one may refuse init.
struct Chain
{
    explicit Chain(AtkCallLog* log, bool middleInitOk = true)
        : ctx(std::make_shared<AtkNodeContext>(std::make_shared<ModeContext>(3, QStringLiteral("m"))))
    {
        auto src = std::make_shared<AtkRecordingNode>(log, "src", 0, 1);
        auto mid = std::make_shared<AtkRecordingNode>(log, "mid", 1, 1, middleInitOk);
        auto sink = std::make_shared<AtkRecordingNode>(log, "sink", 1, 0);
        // Created sink first: the run follows the processing order, not the list.
        ctx->addNode(sink);
        ctx->addNode(mid);
        ctx->addNode(src);
        // The 32-bit output feeds a 16-bit input, so the formats on this link differ; the first
        // test relies on that to see a separate input buffer on the middle node.
        src->setOutputFormat(0, kFormatS32);
        mid->setInputFormat(0, kFormatS16);
        src->connect(0, mid.get(), 0);
        mid->connect(0, sink.get(), 0);
        middle = mid.get();
    }
    std::shared_ptr<AtkNodeContext> ctx;
    // Not owned: it stays valid after the constructor because ctx shares ownership of the node.
    AtkNode* middle = nullptr;
};

} // namespace

class TestAtkRunThread : public QObject
{
    Q_OBJECT
private slots:
    void runInitsPreparesProcessesThenFinishesInOrder()
    {
        AtkCallLog log;
        Chain chain(&log);
        QString error;
        QVERIFY(chain.ctx->start(&error));
        // Each node's process call counts as one, so 9 means three full passes. The log still
        // shows a single process entry per node, because later calls add no entry.
        QTRY_VERIFY_WITH_TIMEOUT(log.processPasses.load() >= 9, 5000);
        // Still running until asked to stop.
        QVERIFY(chain.ctx->runThread()->isRunning());

        QElapsedTimer timer;
        timer.start();
        QVERIFY(chain.ctx->stop());
        QVERIFY2(timer.elapsed() < 2000, "stop must return within a bound");
        QVERIFY(!chain.ctx->isRunning());

        QCOMPARE(log.entries(), (QStringList{"src:init", "mid:init", "sink:init", "src:process", "mid:process",
                                             "sink:process", "src:finish", "mid:finish", "sink:finish"}));
        // prepareInputs ran after init: the 16-bit input fed by a 32-bit output has its own buffer.
        QVERIFY(chain.middle->inputBuffer(0));
        QCOMPARE(chain.middle->inputBuffer(0)->size, 2048);
    }

    void passesArePacedNotSpinning()
    {
        AtkCallLog log;
        Chain chain(&log);
        QString error;
        QVERIFY(chain.ctx->start(&error));
        QTest::qWait(300);
        QVERIFY(chain.ctx->stop());
        // Three nodes per pass, one pass per ~11.6 ms: a spinning loop does millions.
        const int passes = log.processPasses.load() / 3;
        // 300 ms at 11.6 ms a pass is about 25 passes; the wide bounds leave room for a loaded
        // machine.
        QVERIFY2(passes >= 1 && passes < 200, qPrintable(QString::number(passes)));
    }

    void aRefusedInitEndsTheThreadAtOnce()
    {
        AtkCallLog log;
        AtkRecordingNode src(&log, "src", 0, 1), mid(&log, "mid", 1, 1, false), sink(&log, "sink", 1, 0);
        // The thread gets raw pointers in processing order and is declared after the nodes, so it
        // is destroyed before them.
        AtkNodeRunThread thread({&src, &mid, &sink});
        // The spy records on the emitting thread, so no event loop is needed and the count is
        // complete once wait returns.
        QSignalSpy message(&thread, &AtkNodeRunThread::infoMessage);
        thread.start();
        QVERIFY(thread.wait(5000));
        QCOMPARE(message.count(), 1);
        QCOMPARE(message.first().first().toString(),
                 QString("failed to init execute, do you have mic/spearks in your system?"));
        // Nothing after the refusal: no init of later nodes, no pass, no finish.
        QCOMPARE(log.entries(), (QStringList{"src:init", "mid:init"}));
        QCOMPARE(log.processPasses.load(), 0);
    }

    void aGraphWhoseRunEndedStaysRunningUntilStop()
    {
        AtkCallLog log;
        Chain chain(&log, false);
        QString error;
        QVERIFY(chain.ctx->start(&error));
        QVERIFY(chain.ctx->runThread()->wait(5000));
        // The context's running state follows start and stop, not the thread. start succeeded
        // because the refusal comes later, on the thread.
        QVERIFY(chain.ctx->isRunning());
        QVERIFY(chain.ctx->stop());
        QVERIFY(!chain.ctx->isRunning());
        QCOMPARE(log.entries(), (QStringList{"src:init", "mid:init"}));
    }

    void destroyingARunningContextStopsItsThreadFirst()
    {
        AtkCallLog log;
        QPointer<AtkNodeRunThread> thread;
        {
            Chain chain(&log);
            QString error;
            QVERIFY(chain.ctx->start(&error));
            thread = chain.ctx->runThread();
            QTRY_VERIFY(log.processPasses.load() > 0);
        }
        // Thread joined and deleted before the nodes went away.
        QVERIFY(thread.isNull());
        const QStringList entries = log.entries();
        const int lastFinish = entries.lastIndexOf(QRegularExpression(".*:finish"));
        const int firstDestroyed = entries.indexOf(QRegularExpression(".*:destroyed"));
        QVERIFY(lastFinish >= 0);
        // Being greater than a valid index also rules out -1, so a missing destroyed entry fails
        // here too.
        QVERIFY(firstDestroyed > lastFinish);
        QCOMPARE(entries.filter(":destroyed").size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestAtkRunThread)
#include "tst_atk_runthread.moc"
