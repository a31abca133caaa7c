#pragma once

#include <map>
#include <memory>
#include <mutex>

/**
    A read-only table shared by every user in the process (any preparing
    thread; the table is read from any thread). Each call site keeps its own
    cache: the table for a key is made by make() on its first request,
    immutable afterwards and released with its last user; a later request
    makes it again. make() returns a std::shared_ptr<Table const> and may
    throw, in which case nothing is cached. Throws what make() throws and
    std::bad_alloc.
*/
template <typename Table, typename Key, typename Make>
std::shared_ptr<Table const> sharedTable(Key const& key, Make const& make)
{
    static std::mutex lock;
    static std::map<Key, std::weak_ptr<Table const>> tables;
    std::lock_guard<std::mutex> guard(lock);
    auto& entry = tables[key];
    if (auto shared = entry.lock())
        return shared;
    std::shared_ptr<Table const> made = make();
    entry = made;
    return made;
}
