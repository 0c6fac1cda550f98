/*
 * Tracks consumed bytes with a start offset; pointers from data() do not survive append() or
 * clear().
 */
#include "comm/ByteQueue.h"

void ByteQueue::append(const char* bytes, int n)
{
    if (!bytes || n <= 0)
        return;
    // With 100 stored bytes, compaction needs an offset of at least 50.
    if (m_start > 0 && m_start >= m_bytes.size() / 2) {
        m_bytes.remove(0, m_start);
        m_start = 0;
    }
    m_bytes.append(bytes, n);
}

void ByteQueue::consume(int n)
{
    if (n <= 0)
        return;
    if (n >= size()) {
        clear();
        return;
    }
    m_start += n;
}

void ByteQueue::clear()
{
    m_bytes.clear();
    m_start = 0;
}
