// The proxy link ending while a command waits for its reply: a peer played by
// hand closes the connection, goes away or sends what cannot be split, and the
// command must end at once as failed rather than sit out the whole reply wait.
#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"
#include "comm/CommThread.h"
#include "support/TransportRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QtTest>

#include <memory>

using transportrig::Rig;

namespace {

constexpr int kChannel = 6;
constexpr int kToken = 9;
constexpr int kTimeoutMs = 1000;

std::shared_ptr<CommCmd> changeModeCommand(int mode)
{
    return std::make_shared<OnlineChangeModeCommCmd>(kChannel, mode, 0, kToken, kTimeoutMs);
}

// How a proxy peer lets the link go while a command waits for its reply.
enum class PeerLoss {
    ClosesConnection, // closes the connection, keeps serving
    GoesAway,         // closes the connection and stops serving
    SendsMalformed,   // a packet that cannot be split: the tool drops the connection
    AnswersThenCloses, // the reply, then at once the end of the connection
};

// A proxy peer played by hand on the test thread: the first command it receives
// meets the loss under test; every later one is answered "OK".
class ScriptedProxy : public QObject
{
public:
    explicit ScriptedProxy(PeerLoss loss)
        : m_loss(loss)
    {
        connect(&m_server, &QLocalServer::newConnection, this, &ScriptedProxy::accept);
    }
    bool listen()
    {
        const QString name = QString("sonark-scripted-proxy-%1").arg(QCoreApplication::applicationPid());
        QLocalServer::removeServer(name);
        return m_server.listen(name);
    }
    QString name() const { return m_server.serverName(); }
    int commands() const { return m_commands; }
    int connections() const { return m_connections; }

private:
    void accept()
    {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            ++m_connections;
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    }
    void read(QLocalSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        while (buffer.size() >= 4) {
            const qint64 size = qint64(quint8(buffer[0])) | qint64(quint8(buffer[1])) << 8
                | qint64(quint8(buffer[2])) << 16 | qint64(quint8(buffer[3])) << 24;
            if (buffer.size() < size + 4)
                return;
            buffer.remove(0, int(size + 4));
            if (++m_commands == 1) {
                loseLink(socket);
                return;
            }
            answer(socket);
        }
    }
    static void answer(QLocalSocket* socket)
    {
        // size 6, kind 2, "OK"
        socket->write(QByteArray::fromHex("06000000020000004f4b"));
        socket->flush();
    }
    void loseLink(QLocalSocket* socket)
    {
        switch (m_loss) {
        case PeerLoss::ClosesConnection:
            socket->disconnectFromServer();
            break;
        case PeerLoss::GoesAway:
            socket->disconnectFromServer();
            m_server.close();
            break;
        case PeerLoss::SendsMalformed:
            // size 2: shorter than a reply header
            socket->write(QByteArray::fromHex("0200000002000000"));
            socket->flush();
            break;
        case PeerLoss::AnswersThenCloses:
            answer(socket);
            socket->disconnectFromServer();
            break;
        }
    }

    PeerLoss m_loss;
    QHash<QLocalSocket*, QByteArray> m_buffers;
    int m_commands = 0;
    int m_connections = 0;
    // Last: its sockets go first and still find the buffers when they disconnect.
    QLocalServer m_server;
};

} // namespace

Q_DECLARE_METATYPE(PeerLoss)

class TestProxyLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every packet is dumped; keep the test log readable.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    // A proxy link lost while a command waits for its reply ends that wait at
    // once with the command failed, instead of sitting out the whole reply wait;
    // the next command goes out on a fresh connection when the peer still serves.
    void proxyLinkLostEndsTheReplyWait_data()
    {
        QTest::addColumn<PeerLoss>("loss");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("nextResult");
        QTest::addColumn<int>("connections");
        QTest::newRow("peer-closes-connection")
            << PeerLoss::ClosesConnection << int(CCRT_Timeout) << int(CCRT_ChangeMode) << 2;
        QTest::newRow("peer-goes-away") << PeerLoss::GoesAway << int(CCRT_Timeout) << int(CCRT_Timeout) << 1;
        QTest::newRow("malformed-packet-drops-connection")
            << PeerLoss::SendsMalformed << int(CCRT_Timeout) << int(CCRT_ChangeMode) << 2;
        // The reply that came before the end still answers; the next write finds no link
        // (a reopen connects again).
        QTest::newRow("reply-then-close")
            << PeerLoss::AnswersThenCloses << int(CCRT_ChangeMode) << int(CCRT_Timeout) << 1;
    }
    void proxyLinkLostEndsTheReplyWait()
    {
        QFETCH(PeerLoss, loss);
        QFETCH(int, result);
        QFETCH(int, nextResult);
        QFETCH(int, connections);
        ScriptedProxy proxy(loss);
        QVERIFY(proxy.listen());
        CommTiming timing = transportrig::shortTiming();
        timing.proxyReplyWaitMs = 8000;
        // Declared after the peer: the thread and its worker stop before the peer goes.
        Rig rig(Rig::Factory::PerThread, timing);
        transportrig::selectTransport(*rig.thread, CommThread::Transport::Proxy);
        rig.thread->pushCommand(std::make_shared<OpenPortCommCmd>(kChannel, proxy.name(), 0, kToken, 30000));
        QTRY_COMPARE(rig.recorder->outcomes.size(), 1);
        QCOMPARE(rig.recorder->outcomes.last().result, int(CCRT_OpenPort));

        QElapsedTimer clock;
        clock.start();
        rig.thread->pushCommand(changeModeCommand(1));
        QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->outcomes.size(), 2, timing.proxyReplyWaitMs + 5000);
        const qint64 tookMs = clock.elapsed();
        QCOMPARE(proxy.commands(), 1);
        QCOMPARE(rig.recorder->outcomes.last().result, result);
        QVERIFY2(tookMs < timing.proxyReplyWaitMs / 2,
                 qPrintable(QString("the lost link was noticed after %1 ms (reply wait %2 ms)")
                                .arg(tookMs)
                                .arg(timing.proxyReplyWaitMs)));

        rig.thread->pushCommand(changeModeCommand(1));
        QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->outcomes.size(), 3, timing.proxyReplyWaitMs + 5000);
        QCOMPARE(rig.recorder->outcomes.last().result, nextResult);
        QCOMPARE(proxy.connections(), connections);
        QTest::qWait(100);
        QCOMPARE(rig.recorder->outcomes.size(), 3);
    }
};

QTEST_MAIN(TestProxyLink)
#include "tst_proxylink.moc"
