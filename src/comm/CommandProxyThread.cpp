/*
 * Drives a local socket client for the transport worker. Opening, reopening and restarting all end
 * in connectSocket, which waits a bounded time for the server name stored by the last open. Socket
 * signals report a lost connection through linkLost, and received bytes are cleared whenever a
 * connection is replaced, so a partial packet never runs into the next stream.
 */
#include "comm/CommandProxyThread.h"

#include "comm/ProxySplitter.h"

#include <QDebug>

CommandProxyThread::CommandProxyThread(std::shared_ptr<TransportQueues> queues, const CommTiming& timing)
    : TransportWorker(std::move(queues), timing, std::make_unique<ProxySplitter>())
{
}

CommandProxyThread::~CommandProxyThread() = default;

bool CommandProxyThread::openLink(const QString& name, int baudRate)
{
    // A local socket has no baud rate.
    Q_UNUSED(baudRate)
    if (!m_socket) {
        m_socket = std::make_unique<QLocalSocket>();
        // Connected once, when the socket is made; later opens reuse the socket, and connecting
        // again would run each handler twice.
        connect(m_socket.get(), &QLocalSocket::readyRead, this, &CommandProxyThread::on_readReady);
        connect(m_socket.get(), &QLocalSocket::connected, this, &CommandProxyThread::on_socketConnected);
        connect(m_socket.get(), &QLocalSocket::disconnected, this, &CommandProxyThread::on_socketDisconnected);
        connect(m_socket.get(), &QLocalSocket::errorOccurred, this, &CommandProxyThread::on_socketError);
    }
    m_serverName = name;
    m_socket->abort();
    clearReceiveBuffer();
    return connectSocket();
}

bool CommandProxyThread::reopenLink()
{
    if (!m_socket)
        return false;
    clearReceiveBuffer();
    // A live connection is kept and only the received bytes are dropped; restartLink, in contrast,
    // replaces even a live one.
    if (m_socket->state() == QLocalSocket::ConnectedState)
        return true;
    m_socket->abort();
    return connectSocket();
}

bool CommandProxyThread::restartLink()
{
    if (!m_socket)
        return false;
    // The proxy answers on the connection a command came on: a late answer goes with the old one.
    qDebug() << "proxy: reconnecting after a command without reply";
    m_socket->abort();
    clearReceiveBuffer();
    return connectSocket();
}

void CommandProxyThread::closeLink()
{
    if (m_socket)
        m_socket->abort();
    // From here link returns null and linkUp false, and a reopen fails until openLink makes a new
    // socket.
    m_socket.reset();
}

QIODevice* CommandProxyThread::link() const
{
    return m_socket.get();
}

bool CommandProxyThread::linkUp() const
{
    return m_socket && m_socket->state() == QLocalSocket::ConnectedState;
}

bool CommandProxyThread::flushLink(int waitMs)
{
    if (!linkUp())
        return false;
    // Hands the buffered bytes to the system at once, before the base class gets its turn with the
    // time limit.
    m_socket->flush();
    return TransportWorker::flushLink(waitMs);
}

void CommandProxyThread::packetRejected()
{
    qWarning() << "proxy: malformed packet, connection dropped";
    // Packets are found by their size field alone, with no start marker, so after a bad one there
    // is no place to pick the stream up again.
    clearReceiveBuffer();
    if (m_socket)
        m_socket->abort();
}

void CommandProxyThread::logIncoming(const QByteArray& bytes)
{
    qDebug().noquote() << "proxy on_readyRead curBuf:" << bytes.toHex(' ');
}

void CommandProxyThread::on_socketConnected()
{
    qDebug() << "connected";
}

void CommandProxyThread::on_socketDisconnected()
{
    qDebug() << "proxy: disconnected";
    linkLost();
}

void CommandProxyThread::on_socketError(QLocalSocket::LocalSocketError error)
{
    qDebug() << "err =" << int(error);
    // An error that leaves the connection up (a wait that timed out) loses nothing.
    if (!linkUp())
        linkLost();
}

bool CommandProxyThread::connectSocket()
{
    m_socket->connectToServer(m_serverName, QIODevice::ReadWrite);
    if (m_socket->waitForConnected(timing().proxyConnectWaitMs))
        return true;
    qDebug() << "proxy: no server" << m_serverName << m_socket->errorString();
    // Puts the socket back to unconnected; connectToServer refuses to start while an earlier
    // attempt is pending.
    m_socket->abort();
    return false;
}
