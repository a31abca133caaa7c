#pragma once

#include <stdexcept>

/**
    Map lookup that fails like a standard map's `at`, with the text this
    system's failures carry on every platform (any thread, as the map allows):
    a missing key throws std::out_of_range("map::at:  key not found").
*/
template <typename Map, typename Key>
auto& checkedAt(Map& map, Key const& key)
{
    auto const found = map.find(key);
    if (found == map.end())
        throw std::out_of_range("map::at:  key not found");
    return found->second;
}
