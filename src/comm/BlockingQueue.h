#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

// Unbounded FIFO between threads. Each queue has its own lock; no operation
// holds two, and waiters are woken after the lock is released.
template <typename T>
class BlockingQueue
{
public:
    void push(T value)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(std::move(value));
        }
        m_ready.notify_one();
    }

    // Waits until an element is there and takes the oldest.
    T pop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_items.empty(); });
        return takeFront();
    }

    // Waits at most timeoutMs; false when the queue is still empty then.
    bool popFor(T* out, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto timeout = std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
        if (!m_ready.wait_for(lock, timeout, [this] { return !m_items.empty(); }))
            return false;
        T value = takeFront();
        if (out)
            *out = std::move(value);
        return true;
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.clear();
    }

    int size() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_items.size());
    }

private:
    T takeFront()
    {
        T value = std::move(m_items.front());
        m_items.pop_front();
        return value;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<T> m_items;
};
