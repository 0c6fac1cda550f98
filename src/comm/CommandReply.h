#pragma once

#include <QByteArray>

// A reply or acknowledgement handed from a transport worker to the command
// thread (made with make_shared, passed as a shared pointer).
struct CommandReply
{
    static constexpr int kStatusOk = 0;
    static constexpr int kStatusUnknownCommand = 1; // the device answered exactly "ER"
    static constexpr int kStatusWriteFailed = 2;    // the write (or the open) failed
    // Not from the device: the link went while a reply was awaited (reply queue only).
    static constexpr int kStatusLinkLost = 3;

    int seq = 0;        // from the reply packet; 0 in acknowledgements and proxy replies
    int status = kStatusOk;
    QByteArray data;    // reply data; empty in acknowledgements
};
