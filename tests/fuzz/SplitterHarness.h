#pragma once

// A splitter fed the same stream twice: whole, and in chunks whose sizes come from
// the input's first bytes. Both must give the same packets and bad counts (for a
// splitter that drops its whole buffer on a bad packet, up to that packet), and no
// step may fail to consume bytes.
#include "FuzzSupport.h"

#include "comm/IncomingPacket.h"
#include "comm/PacketSplitter.h"

#include <QString>

#include <vector>

namespace fuzzsplit {

struct Step
{
    SplitResult result;
    int channel;
    int seq;
    QByteArray data;
    bool operator==(const Step& o) const
    {
        return result == o.result && channel == o.channel && seq == o.seq && data == o.data;
    }
};

template<typename Splitter>
void drain(Splitter& s, std::vector<Step>* steps)
{
    // Each Frame or Bad consumes at least one byte: more steps than bytes is a loop.
    for (int guard = s.buffered() + 1; guard >= 0; --guard) {
        IncomingPacket packet;
        const int before = s.buffered();
        const SplitResult r = s.next(&packet);
        if (r == SplitResult::NeedMore)
            return;
        FUZZ_CHECK(s.buffered() < before);
        if (r == SplitResult::Frame)
            steps->push_back({r, packet.channel, packet.seq, packet.data});
        else
            steps->push_back({r, -1, -1, QByteArray()});
    }
    FUZZ_CHECK(!"splitter loop does not end");
}

template<typename Splitter>
int run(const uint8_t* data, size_t size, bool badEndsStream)
{
    FuzzInput in(data, size);
    const QByteArray sizes = in.take(8);
    const QByteArray stream = in.rest();

    Splitter whole;
    std::vector<Step> wholeSteps;
    whole.append(stream);
    drain(whole, &wholeSteps);

    Splitter chunked;
    std::vector<Step> chunkSteps;
    int pos = 0;
    for (int i = 0; pos < stream.size(); ++i) {
        const int n = sizes.isEmpty() ? 1 : 1 + quint8(sizes.at(i % sizes.size())) % 64;
        chunked.append(stream.constData() + pos, std::min(n, int(stream.size()) - pos));
        pos += n;
        drain(chunked, &chunkSteps);
    }

    size_t compare = std::min(wholeSteps.size(), chunkSteps.size());
    if (badEndsStream) {
        for (size_t i = 0; i < compare; ++i) {
            if (wholeSteps[i].result == SplitResult::Bad || chunkSteps[i].result == SplitResult::Bad) {
                compare = i;
                break;
            }
        }
    } else {
        FUZZ_CHECK(wholeSteps.size() == chunkSteps.size());
        FUZZ_CHECK(whole.buffered() == chunked.buffered());
        FUZZ_CHECK(whole.badCount() == chunked.badCount());
    }
    for (size_t i = 0; i < compare; ++i)
        FUZZ_CHECK(wholeSteps[i] == chunkSteps[i]);
    return 0;
}

} // namespace fuzzsplit
