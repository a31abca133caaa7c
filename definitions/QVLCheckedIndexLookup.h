#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

/**
    Indexed lookups that fail with the texts this system's failures carry on
    every platform (any thread, as the container allows): past the end of a
    fixed array std::out_of_range("array::at"), past the end of a vector
    std::out_of_range("vector"). The counterparts of the map lookup in
    QVLCheckedLookup.h, which they outrank for arrays and vectors; a negative
    index is past the end.
*/
template <typename T, std::size_t N, std::integral Index>
T& checkedAt(std::array<T, N>& array, Index index)
{
    if (std::cmp_less(index, 0) || std::cmp_greater_equal(index, N))
        throw std::out_of_range("array::at");
    return array[static_cast<std::size_t>(index)];
}

template <typename T, std::size_t N, std::integral Index>
T const& checkedAt(std::array<T, N> const& array, Index index)
{
    return checkedAt(const_cast<std::array<T, N>&>(array), index);
}

template <typename T, typename Allocator, std::integral Index>
T& checkedAt(std::vector<T, Allocator>& vector, Index index)
{
    if (std::cmp_less(index, 0) || std::cmp_greater_equal(index, vector.size()))
        throw std::out_of_range("vector");
    return vector[static_cast<std::size_t>(index)];
}

template <typename T, typename Allocator, std::integral Index>
T const& checkedAt(std::vector<T, Allocator> const& vector, Index index)
{
    return checkedAt(const_cast<std::vector<T, Allocator>&>(vector), index);
}
