#pragma once

#include <cmath>

namespace juce
{
/**
    The ids of the editor's menu items: an action a (1 to 29) and a value v
    packed as the Cantor pair (a + v)(a + v + 1) / 2 + v, so every menu of the
    editor can close into one result handler that decodes the id. Ids of items
    that carry their own function are -1.
*/
namespace MenuId
{
struct Decoded
{
    int action = 0;
    int value = 0;
};

constexpr int encode(int action, int value) noexcept
{
    return (action + value) * (action + value + 1) / 2 + value;
}

/** The action and value of an id; ids 0 and below decode to action 0. */
inline Decoded decode(int id) noexcept
{
    if (id <= 0)
        return {};
    // Single precision is exact enough for every id the menus hand out.
    auto const w = static_cast<int>(std::floor((std::sqrt(8.0f * static_cast<float>(id) + 1.0f) - 1.0f) * 0.5f));
    int const value = id - w * (w + 1) / 2;
    return {w - value, value};
}
} // namespace MenuId
} // namespace juce
