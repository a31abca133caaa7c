#pragma once

#include <map>
#include <memory>
#include <mutex>

/**
    An object shared by every user in the process (any preparing thread). Each
    call site keeps its own cache: the object for a key is made by make() on
    its first request and released with its last user; a later request makes
    it again. make() returns a std::shared_ptr<T> and may throw, in which case
    nothing is cached. What the object allows its users to do at once is its
    own affair. Throws what make() throws and std::bad_alloc.
*/
template <typename T, typename Key, typename Make>
std::shared_ptr<T> sharedObject(Key const& key, Make const& make)
{
    static std::mutex lock;
    static std::map<Key, std::weak_ptr<T>> objects;
    std::lock_guard<std::mutex> guard(lock);
    auto& entry = objects[key];
    if (auto shared = entry.lock())
        return shared;
    std::shared_ptr<T> made = make();
    entry = made;
    return made;
}

/**
    A read-only table shared by every user in the process (any preparing
    thread; the table is read from any thread), cached per call site as
    sharedObject does: immutable once made. make() returns a
    std::shared_ptr<Table const>. Throws what make() throws and
    std::bad_alloc.
*/
template <typename Table, typename Key, typename Make>
std::shared_ptr<Table const> sharedTable(Key const& key, Make const& make)
{
    return sharedObject<Table const>(key, make);
}
