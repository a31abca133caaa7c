/*
 * Keeps ids and colours in two parallel arrays, with every lookup going through the binary search
 * in indexOf. Construction sorts the ids once; afterwards only colour values change.
 */
#include "ui/toolkit/core/WMKColorPalette.h"

#include <algorithm>

namespace juce
{

// The colours get their full size up front, because a vector of atomics cannot grow: its elements
// cannot be moved.
WMKColorPalette::WMKColorPalette(std::vector<std::pair<std::int32_t, std::uint32_t>> const& entries)
    : colours(entries.size())
{
    ids.reserve(entries.size());
    for (auto const& entry : entries)
        ids.push_back(entry.first);
    std::sort(ids.begin(), ids.end());
    // indexOf needs sorted ids, so this pass must follow the sort.
    for (auto const& entry : entries)
        colours[static_cast<std::size_t>(indexOf(entry.first))].store(entry.second, std::memory_order_relaxed);
}

std::vector<std::pair<std::int32_t, std::uint32_t>> WMKColorPalette::entries() const
{
    std::vector<std::pair<std::int32_t, std::uint32_t>> result;
    result.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        result.emplace_back(ids[i], colours[i].load(std::memory_order_relaxed));
    return result;
}

std::optional<std::uint32_t> WMKColorPalette::find(std::int32_t id) const noexcept
{
    std::ptrdiff_t const index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    return colours[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
}

bool WMKColorPalette::store(std::int32_t id, std::uint32_t colour) noexcept
{
    std::ptrdiff_t const index = indexOf(id);
    if (index < 0)
        return false;
    colours[static_cast<std::size_t>(index)].store(colour, std::memory_order_relaxed);
    return true;
}

std::ptrdiff_t WMKColorPalette::indexOf(std::int32_t id) const noexcept
{
    auto const found = std::lower_bound(ids.begin(), ids.end(), id);
    // The end test must precede the dereference. With ids 3, 7 and 9, looking up 7 gives 1, while
    // 8 and 10 give -1.
    if (found == ids.end() || *found != id)
        return -1;
    return found - ids.begin();
}

} // namespace juce
