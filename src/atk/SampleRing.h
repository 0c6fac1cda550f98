#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace atk {

// Lock-free ring of 16-bit samples for one writer thread and one reader thread
// (an audio callback on one side, the caller on the other). The element count is
// a power of two. Reads and writes move whole frames of `frame` samples, so a
// partial transfer never shifts the channel order of what follows.
class SampleRing
{
public:
    // Storage for at least minElements samples, rounded up to a power of two.
    explicit SampleRing(int minElements);
    SampleRing(const SampleRing&) = delete;
    SampleRing& operator=(const SampleRing&) = delete;

    static int nextPowerOfTwo(int n);

    int capacity() const { return int(m_data.size()); }
    int readAvailable() const;
    int writeAvailable() const;

    // Copy up to count samples, a whole number of frames; return the samples copied.
    int write(const int16_t* src, int count, int frame = 1);
    int read(int16_t* dst, int count, int frame = 1);
    // Drop everything readable (reader side, or while the reader is idle).
    void flush();

private:
    std::vector<int16_t> m_data;
    size_t m_mask = 0;
    // Monotonic positions; the difference is the fill level.
    std::atomic<size_t> m_write{0};
    std::atomic<size_t> m_read{0};
};

} // namespace atk
