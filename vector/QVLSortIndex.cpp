#include "vector/QVLSortIndex.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{

/**
    A NaN would break the strict weak ordering that std::sort relies on, and its
    unguarded inner loops could then run past the index array. Ranking NaN after
    every number keeps the ordering strict; on NaN-free values every comparison
    answers exactly as the plain < or > does.
*/
template <typename T>
void sortIndex(T const* values, int* indices, unsigned int n, bool ascending)
{
    std::iota(indices, indices + n, 0);
    auto nanAfter = [values](int p, int q) { return std::isnan(values[q]) && ! std::isnan(values[p]); };
    if (ascending)
        std::sort(indices, indices + n, [=](int p, int q) { return values[p] < values[q] || nanAfter(p, q); });
    else
        std::sort(indices, indices + n, [=](int p, int q) { return values[p] > values[q] || nanAfter(p, q); });
}

} // namespace

void vQVL_sortIndex(float const* values, int* indices, unsigned int n, bool ascending)
{
    sortIndex(values, indices, n, ascending);
}

void vQVL_sortIndex(double const* values, int* indices, unsigned int n, bool ascending)
{
    sortIndex(values, indices, n, ascending);
}
