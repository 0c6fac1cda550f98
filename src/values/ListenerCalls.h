#pragma once

#include <vector>

// Calls every listener of an id-keyed map in ascending id order. Listeners may add
// or remove listeners of the same map while they run: the ids present at the start
// are called, skipping those removed meanwhile.
template <typename Map, typename... Args>
void callListenersInIdOrder(const Map& listeners, Args... args)
{
    std::vector<typename Map::key_type> ids;
    ids.reserve(listeners.size());
    for (const auto& entry : listeners)
        ids.push_back(entry.first);
    for (const auto& id : ids) {
        auto it = listeners.find(id);
        if (it == listeners.end())
            continue;
        const typename Map::mapped_type listener = it->second;
        if (listener)
            listener(args...);
    }
}
