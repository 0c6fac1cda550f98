/*
 * Keeps one constant row of functions, timing members and log texts for each threaded transport,
 * and finds a row by its kind. The table has static storage, so a returned pointer stays valid
 * while transports use it.
 */
#include "comm/TransportProfile.h"

#include "comm/AsyncFrame.h"
#include "comm/BluetoothFrame.h"
#include "comm/BluetoothSerialThread.h"
#include "comm/CommandProxyThread.h"
#include "comm/PhySerialThread.h"
#include "comm/ProxyPacket.h"

namespace {

// Gives the worker classes one common signature so that their makers fit the table. The caller
// owns the new object.
template <typename Worker>
TransportWorker* makeWorker(std::shared_ptr<TransportQueues> queues, const CommTiming& timing)
{
    return new Worker(std::move(queues), timing);
}

bool buildProxyPacket(int channel, int seq, const QByteArray& payload, QByteArray* frame)
{
    Q_UNUSED(seq)
    *frame = ProxyPacket::buildCommand(channel, payload);
    return true;
}

// Rows are filled by position and must follow the field order of TransportProfile. Of the two
// flags, checksSequence comes first: the proxy row has it false and restarts after a time-out, the
// other two do the reverse.
const TransportProfile kProfiles[] = {
    {CommThread::Transport::Bluetooth, "bluetooth", &BluetoothFrame::build, BluetoothFrame::kHeaderSize,
     &makeWorker<BluetoothSerialThread>, &CommTiming::bluetoothReplyWaitMs, &CommTiming::bluetoothResends, true, false,
     nullptr, nullptr, nullptr, nullptr},
    {CommThread::Transport::Async, "async", &AsyncFrame::build, AsyncFrame::kHeaderSize,
     &makeWorker<PhySerialThread>, &CommTiming::asyncReplyWaitMs, &CommTiming::asyncResends, true, false,
     "on write buffer:", "got reply:", "ignore mismatch seq: reply:", "command timeout"},
    {CommThread::Transport::Proxy, "proxy", &buildProxyPacket, ProxyPacket::kCommandHeaderSize,
     &makeWorker<CommandProxyThread>, &CommTiming::proxyReplyWaitMs, &CommTiming::proxyResends, false, true,
     "proxy on_writeBuffer:", "commthread get reply:", nullptr, "proxy timeout"},
};

} // namespace

const TransportProfile* transportProfile(CommThread::Transport transport)
{
    for (const TransportProfile& p : kProfiles) {
        if (p.transport == transport)
            return &p;
    }
    return nullptr;
}
