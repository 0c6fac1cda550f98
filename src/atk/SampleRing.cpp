/*
 * Moves samples between one writer and one reader without a lock: the writer advances m_write, the
 * reader m_read, and each looks at the other's position to learn how much it may copy. The
 * positions keep growing and are masked only to index the storage, so a full ring stays distinct
 * from an empty one.
 */
#include "atk/SampleRing.h"

#include <algorithm>
#include <cstring>

namespace atk {

int SampleRing::nextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

SampleRing::SampleRing(int minElements)
    : m_data(minElements > 0 ? size_t(nextPowerOfTwo(minElements)) : 0)
{
    m_mask = m_data.empty() ? 0 : m_data.size() - 1;
}

int SampleRing::readAvailable() const
{
    return int(m_write.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire));
}

int SampleRing::writeAvailable() const
{
    return capacity() - readAvailable();
}

int SampleRing::write(const int16_t* src, int count, int frame)
{
    if (!src || count <= 0 || frame <= 0 || m_data.empty())
        return 0;
    const size_t w = m_write.load(std::memory_order_relaxed);
    const size_t r = m_read.load(std::memory_order_acquire);
    int n = std::min(count, capacity() - int(w - r));
    // Rounds down to whole frames: with 7 samples free and a frame of 2, 6 are written.
    n -= n % frame;
    if (n <= 0)
        return 0;
    // With a capacity of 8, w = 14 and n = 4, at is 6: two samples go to the end and two to the
    // start.
    const size_t at = w & m_mask;
    const size_t first = std::min(size_t(n), m_data.size() - at);
    std::memcpy(m_data.data() + at, src, first * sizeof(int16_t));
    std::memcpy(m_data.data(), src + first, (size_t(n) - first) * sizeof(int16_t));
    // Stored after both copies, so a reader that sees the new position also sees the samples.
    m_write.store(w + size_t(n), std::memory_order_release);
    return n;
}

int SampleRing::read(int16_t* dst, int count, int frame)
{
    if (!dst || count <= 0 || frame <= 0 || m_data.empty())
        return 0;
    const size_t r = m_read.load(std::memory_order_relaxed);
    const size_t w = m_write.load(std::memory_order_acquire);
    int n = std::min(count, int(w - r));
    n -= n % frame;
    if (n <= 0)
        return 0;
    const size_t at = r & m_mask;
    const size_t first = std::min(size_t(n), m_data.size() - at);
    std::memcpy(dst, m_data.data() + at, first * sizeof(int16_t));
    std::memcpy(dst + first, m_data.data(), (size_t(n) - first) * sizeof(int16_t));
    m_read.store(r + size_t(n), std::memory_order_release);
    return n;
}

void SampleRing::flush()
{
    m_read.store(m_write.load(std::memory_order_acquire), std::memory_order_release);
}

} // namespace atk
