#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <utility>

/**
    A map from the small keys 0 ≤ key < Size to values, kept in a flat array
    (the owner's thread). It answers the part of std::map's interface the
    stages use (find, at, operator[], emplace, erase, size, iteration in key
    order over (key, value) pairs), but a lookup is an index and a flag, and
    nothing allocates: the stages look their parameters up in every block on
    the audio thread.

    at() throws std::out_of_range "map::at:  key not found" for a key that is
    not present, as a map does; operator[] and emplace() throw the same for a
    key outside 0 … Size−1, which has no room (a map would have allocated).
    Erasing a key puts a default value in its place.
*/
template <typename Mapped, int Size>
class QVLFlatMap
{
public:
    static_assert(Size > 0);
    using value_type = std::pair<int, Mapped>;

    template <bool Const>
    class Iterator
    {
    public:
        using Map = std::conditional_t<Const, QVLFlatMap const, QVLFlatMap>;
        using iterator_category = std::forward_iterator_tag;
        using value_type = QVLFlatMap::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, value_type const&, value_type&>;
        using pointer = std::conditional_t<Const, value_type const*, value_type*>;

        Iterator() = default;
        Iterator(Map* map, int index) noexcept : mMap(map), mIndex(index) { skipAbsent(); }
        /** A mutable iterator converts to a constant one. */
        operator Iterator<true>() const noexcept { return {mMap, mIndex}; }

        reference operator*() const noexcept { return mMap->mEntries[static_cast<size_t>(mIndex)]; }
        pointer operator->() const noexcept { return &**this; }
        Iterator& operator++() noexcept
        {
            ++mIndex;
            skipAbsent();
            return *this;
        }
        Iterator operator++(int) noexcept
        {
            Iterator const before = *this;
            ++*this;
            return before;
        }
        bool operator==(Iterator const& other) const noexcept { return mIndex == other.mIndex; }

    private:
        void skipAbsent() noexcept
        {
            while (mIndex < Size && !mMap->mPresent[static_cast<size_t>(mIndex)])
                ++mIndex;
        }

        Map* mMap = nullptr;
        int mIndex = Size;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    QVLFlatMap() noexcept
    {
        for (int key = 0; key < Size; ++key)
            mEntries[static_cast<size_t>(key)].first = key;
    }

    iterator begin() noexcept { return {this, 0}; }
    iterator end() noexcept { return {this, Size}; }
    const_iterator begin() const noexcept { return {this, 0}; }
    const_iterator end() const noexcept { return {this, Size}; }

    bool contains(int key) const noexcept { return inRange(key) && mPresent[static_cast<size_t>(key)]; }
    iterator find(int key) noexcept { return contains(key) ? iterator{this, key} : end(); }
    const_iterator find(int key) const noexcept { return contains(key) ? const_iterator{this, key} : end(); }

    Mapped& at(int key) { return entry(checkedPresent(key)).second; }
    Mapped const& at(int key) const { return mEntries[static_cast<size_t>(checkedPresent(key))].second; }

    /** The value of key, made present with a default value if it was not. */
    Mapped& operator[](int key)
    {
        int const index = checkedRange(key);
        mPresent[static_cast<size_t>(index)] = true;
        return entry(index).second;
    }

    /** Makes key present with value unless it already is; the iterator points at key's entry. */
    std::pair<iterator, bool> emplace(int key, Mapped value)
    {
        int const index = checkedRange(key);
        bool const inserted = !mPresent[static_cast<size_t>(index)];
        if (inserted)
        {
            entry(index).second = std::move(value);
            mPresent[static_cast<size_t>(index)] = true;
        }
        return {iterator{this, index}, inserted};
    }

    /** Removes key; returns how many entries went (0 or 1). */
    size_t erase(int key)
    {
        if (!contains(key))
            return 0;
        mPresent[static_cast<size_t>(key)] = false;
        entry(key).second = Mapped{};
        return 1;
    }

    size_t size() const noexcept
    {
        size_t count = 0;
        for (bool present : mPresent)
            count += present ? 1 : 0;
        return count;
    }
    bool empty() const noexcept { return size() == 0; }

private:
    static bool inRange(int key) noexcept { return key >= 0 && key < Size; }

    static int checkedRange(int key)
    {
        if (!inRange(key))
            throw std::out_of_range("map::at:  key not found");
        return key;
    }

    int checkedPresent(int key) const
    {
        if (!contains(key))
            throw std::out_of_range("map::at:  key not found");
        return key;
    }

    value_type& entry(int index) noexcept { return mEntries[static_cast<size_t>(index)]; }

    std::array<value_type, Size> mEntries{};
    std::array<bool, Size> mPresent{};
};
