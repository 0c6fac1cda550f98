#pragma once

#include "comm/TransportWorker.h"

#include <QLocalSocket>

#include <memory>

// Worker of the proxy transport: a client of the local socket served by the
// program that holds the device link. Opening waits for the connection (an
// absent server is a failed open); a reopen reconnects a lost connection; a
// malformed packet drops the connection, since the stream cannot be trusted
// after it. A connection that ends ends the wait of the command in flight.
class CommandProxyThread : public TransportWorker
{
    Q_OBJECT
public:
    CommandProxyThread(std::shared_ptr<TransportQueues> queues, const CommTiming& timing);
    ~CommandProxyThread() override;

protected:
    bool openLink(const QString& name, int baudRate) override;
    bool reopenLink() override;
    void closeLink() override;
    bool restartLink() override;
    QIODevice* link() const override;
    bool linkUp() const override;
    bool flushLink(int waitMs) override;
    void packetRejected() override;
    void logIncoming(const QByteArray& bytes) override;

private:
    void on_socketConnected();
    void on_socketDisconnected();
    void on_socketError(QLocalSocket::LocalSocketError error);
    bool connectSocket();

    std::unique_ptr<QLocalSocket> m_socket;
    QString m_serverName;
};
