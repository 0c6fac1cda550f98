#pragma once

#include "comm/FeedTarget.h"

#include <QObject>

// The production feed target: every call becomes a signal. The controller
// connects these to its own feedLogData, feedRawData and feedRemoteKeyPress
// signals (signal to signal); receivers on the GUI thread get them queued,
// in the order each feed thread delivered them.
class FeedRelay : public QObject, public FeedTarget
{
    Q_OBJECT
public:
    explicit FeedRelay(QObject* parent = nullptr);

    void feedLogData(std::shared_ptr<QByteArray> text) override;
    void feedRawData(int stream, std::shared_ptr<QByteArray> data) override;
    void feedRemoteKeyPress(int channel, int key) override;

signals:
    void logData(std::shared_ptr<QByteArray> text);
    void rawData(int stream, std::shared_ptr<QByteArray> data);
    void remoteKeyPress(int channel, int key);
};
