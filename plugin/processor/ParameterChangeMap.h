#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

/**
    The parameter changes that learned MIDI makes in one host block, ordered
    by sample position and, at one position, in the order they were added
    (audio thread). Its storage is allocated once, so adding never allocates;
    a block with more changes than that keeps the first ones.
*/
class ParameterChangeMap
{
public:
    struct Change
    {
        int32_t position;
        /** Normalised. */
        float value;
        int32_t index;
    };

    static constexpr std::size_t kCapacity = 4096;

    ParameterChangeMap() { mChanges.reserve(kCapacity); }

    void clear() noexcept { mChanges.clear(); }

    /** Inserts after every change at the same or an earlier position; false when full. */
    bool add(int32_t position, float value, int32_t index) noexcept
    {
        if (mChanges.size() == mChanges.capacity())
            return false;
        auto at = mChanges.end();
        while (at != mChanges.begin() && (at - 1)->position > position)
            --at;
        mChanges.insert(at, Change{position, value, index});
        return true;
    }

    std::span<Change const> changes() const noexcept { return mChanges; }
    bool empty() const noexcept { return mChanges.empty(); }

private:
    std::vector<Change> mChanges;
};
