#pragma once

#include <functional>
#include <utility>

// Runs its function once when it leaves scope (if one is set).
class ScopeGuard
{
public:
    explicit ScopeGuard(std::function<void()> onExit) : m_onExit(std::move(onExit)) {}
    ~ScopeGuard()
    {
        if (m_onExit)
            m_onExit();
    }

    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    std::function<void()> m_onExit;
};
