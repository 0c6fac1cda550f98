/*
 * Turns each feed call into a signal emitted on the calling feed thread; the shared pointer is
 * moved along, so the bytes are not copied.
 */
#include "comm/FeedRelay.h"

#include "comm/CommMetaTypes.h"

FeedRelay::FeedRelay(QObject* parent)
    : QObject(parent)
{
    // The signals carry shared byte arrays across threads.
    registerCommMetaTypes();
}

void FeedRelay::feedLogData(std::shared_ptr<QByteArray> text)
{
    emit logData(std::move(text));
}

void FeedRelay::feedRawData(int stream, std::shared_ptr<QByteArray> data)
{
    emit rawData(stream, std::move(data));
}

void FeedRelay::feedRemoteKeyPress(int channel, int key)
{
    emit remoteKeyPress(channel, key);
}
